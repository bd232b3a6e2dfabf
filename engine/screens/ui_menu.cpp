/*
 * Opens, steers and closes the in-game menu held in UiState. Opening pauses the world and builds
 * the rows; pointer and keys then move the selection, and activating a row resumes, shows the help
 * page or asks for confirmation. A confirmed row waits in `pending` until the dialog's yes calls
 * carry_out_menu_action. Closing takes two steps: request_menu_close hides the menu and sets a
 * flag, and update_ui later calls toggle_game_menu, which removes it and ends the pause.
 */
#include "engine/screens/ui_menu.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/files/vfs.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/screens/ui.hpp"
#include "engine/screens/ui_dialog.hpp"
#include "engine/screens/ui_sounds.hpp"
#include "engine/script/runner.hpp"
#include "engine/state/pause.hpp"
#include "engine/world_engine/sounds.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

// y0, y1 of the five rows.
constexpr std::array<std::pair<int32_t, int32_t>, 5> kRowSpans{
    {{133, 163}, {178, 208}, {225, 255}, {272, 302}, {319, 349}}};

void stop_help_voices(World& world)
{
    for (const char* name : {"helpa", "helpb", "helpc"}) stop_sound_entities(world, name);
}

void send_step(World& world, FlowStep step)
{
    world.write_message(std::move(step));
}

// The help page of the scene's area and game ("Sceneart/zrmga00.omt" for
// zrmga01), or none: every miss is silent here.
std::optional<std::pair<Handle<Image>, std::pair<float, float>>> load_help_page(World& world)
{
    std::string name = current_scene_name(world);
    const size_t cut = name.find_last_not_of("0123456789");
    // For "zrmga01" cut is 4, so the name becomes "zrmga". For an empty name npos + 1 wraps to 0,
    // equals the size and gives none.
    if (cut + 1 == name.size()) return std::nullopt;  // no trailing digit
    name.resize(cut == std::string::npos ? 0 : cut + 1);
    const std::string path = fmt::format("Sceneart/{}00.omt", name);
    const Vfs* vfs = world.get_resource<const Vfs>();
    if (!vfs || !vfs_exists(*vfs, path)) return std::nullopt;
    auto archive = load_omt_cached(world.resource<OmtCache>(), *vfs, path);
    if (!archive) return std::nullopt;
    auto image = canvas_to_image(*archive, "background");
    if (!image) return std::nullopt;
    const std::pair<float, float> size{static_cast<float>(image->width), static_cast<float>(image->height)};
    return std::pair{world.resource<Assets<Image>>().add(std::move(*image)), size};
}

GameMenu new_menu(World& world)
{
    GameMenu menu;
    menu.items = read_text_table(world, "Text/menu1");
    // All rows take the width of the fifth label, centred on 640 pixels: a width of 200 gives x
    // from 220 to 420. With fewer than five lines the width of an empty text is used.
    const int32_t w = text_width(world, menu.items.size() >= 5 ? menu.items[4] : std::string{});
    const int32_t x0 = (640 - w) / 2;
    for (size_t i = 0; i < kRowSpans.size(); ++i) menu.rows[i] = {x0, kRowSpans[i].first, x0 + w, kRowSpans[i].second};
    return menu;
}

}  // namespace

// Opens or closes at once, depending on whether a menu is present. Pause and resume both use
// kPauseMenu and must stay paired, so the menu should not be dropped elsewhere without resuming.
void toggle_game_menu(World& world)
{
    if (current_scene_name(world) != "menu01") refresh_scene(world);
    UiState& ui = world.resource<UiState>();
    if (ui.menu) {
        resume_world(world, kPauseMenu);
        // Noted before the reset, which destroys the menu and its image.
        const bool had_help = world.resource<UiState>().menu->image.has_value();
        world.resource<UiState>().menu.reset();
        if (had_help) stop_help_voices(world);
        const bool dialog = world.resource<const UiState>().dialog_text.has_value();
        halt_player_for_ui(world, dialog, script_is_running(world));
        return;
    }
    pause_world(world, kPauseMenu);
    // A drag in progress is cancelled before the menu takes over the pointer.
    call_scene_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.cancel_drag(host); });
    GameMenu menu = new_menu(world);
    UiState& now = world.resource<UiState>();
    now.menu = std::move(menu);
    // Highlights the row already under the pointer, without waiting for it to move.
    menu_hover(world, now.cursor_pos.first, now.cursor_pos.second);
}

std::optional<uint16_t> menu_row_at(const GameMenu& menu, float x, float y)
{
    const int32_t px = saturating_cast<int32_t>(x), py = saturating_cast<int32_t>(y);
    for (uint16_t i = 0; i < menu.rows.size(); ++i) {
        const auto& r = menu.rows[i];
        // Right and lower edges are excluded: the first row covers y 133 to 162, and 163 to 177
        // belong to no row.
        if (r[0] <= px && px < r[2] && r[1] <= py && py < r[3]) return i;
    }
    return std::nullopt;
}

void menu_hover(World& world, float x, float y)
{
    UiState& ui = world.resource<UiState>();
    if (!ui.menu || ui.menu->image) return;
    const uint16_t before = ui.menu->selected;
    // Leaving the rows clears the selection silently, including one made with the keys.
    ui.menu->selected = menu_row_at(*ui.menu, x, y).value_or(kNoChoice);
    if (ui.menu->selected != before && ui.menu->selected != kNoChoice) play_hover_sound(world);
}

void menu_select_next(World& world)
{
    UiState& ui = world.resource<UiState>();
    if (!ui.menu) return;
    uint16_t& s = ui.menu->selected;
    // Wraps from 4 to 0; with nothing selected it starts at 0.
    s = (s == kNoChoice || s >= 4) ? 0 : static_cast<uint16_t>(s + 1);
    play_hover_sound(world);
}

void menu_select_previous(World& world)
{
    UiState& ui = world.resource<UiState>();
    if (!ui.menu) return;
    uint16_t& s = ui.menu->selected;
    // Wraps from 0 to 4; with nothing selected it also starts at 0, not at the last row.
    s = s == 0 ? 4 : s == kNoChoice ? 0 : static_cast<uint16_t>(s - 1);
    play_hover_sound(world);
}

// Row 0 closes the menu and row 1 shows help, both at once. Rows 2 to 4 only record themselves and
// open a confirmation: yes leads to carry_out_menu_action, no closes the menu.
void activate_menu_item(World& world, uint16_t row)
{
    play_click_sound(world);
    if (row > 4) return;
    if (row == 0) {
        request_menu_close(world);
        return;
    }
    if (row == 1) {
        auto page = load_help_page(world);
        // Without a help page the click sound is the only effect, and the script is not started.
        if (!page) return;
        if (auto& menu = world.resource<UiState>().menu) {
            menu->image = std::move(page->first);
            menu->image_size = page->second;
            menu->close_with_image = 0;
        }
        send_step(world, FlowStep::script("help2"));
        return;
    }
    if (auto& menu = world.resource<UiState>().menu) {
        menu->pending = row;
        // The box is hidden while the confirmation is shown, but the menu still exists and the
        // world stays paused.
        menu->visible = 0;
    }
    show_dialog_text(world, text_line(world, row == 2 ? 45 : 44));
}

void carry_out_menu_action(World& world)
{
    const auto& menu = world.resource<const UiState>().menu;
    const uint16_t pending = menu ? menu->pending : 0;
    const std::string scene = current_scene_name(world);
    if (pending == 2) {
        clear_scene_base_flag(world);
        // The second boss fight starts over from the first.
        send_step(world, FlowStep::script("trans6", scene == "dgmgc02" ? "dgmgc01" : scene));
    } else if (pending == 3) {
        // From "zrmga01" this goes to "zrload01". A scene without an area code sends no step, yet
        // the menu still closes.
        if (auto step = area_load_step(scene)) send_step(world, std::move(*step));
    } else if (pending == 4) {
        send_step(world, FlowStep::scene("menu01"));
    }
    request_menu_close(world);
}

// Removes the page and stops its voices; the menu itself stays unless close_with_image is set.
void close_help_page(World& world)
{
    auto& menu = world.resource<UiState>().menu;
    if (!menu || !menu->image) return;
    menu->image.reset();
    const bool close_menu = menu->close_with_image != 0;
    stop_help_voices(world);
    if (close_menu) request_menu_close(world);
}

void request_menu_close(World& world)
{
    UiState& ui = world.resource<UiState>();
    // Only a request: the menu stays present, and its pause in force, until update_ui serves the
    // flag.
    ui.menu_close_requested = 1;
    if (!ui.menu) return;
    ui.menu->visible = 0;
    if (ui.menu->image) {
        // The image goes now, so toggle_game_menu will later find no help page; the voices must
        // therefore be stopped here.
        ui.menu->image.reset();
        stop_help_voices(world);
    }
}

bool menu_is_open(World& world)
{
    const UiState* ui = world.get_resource<const UiState>();
    // A world without UiState counts as having no menu.
    return ui && ui->menu;
}

void update_cursor_visibility(World& world)
{
    // A running script hides the game's pointer, unless the menu is open over it.
    const bool visible = !script_is_running(world) || menu_is_open(world);
    world.resource<UiState>().cursor_visible = visible ? 1 : 0;
}

void refresh_scene(World& world)
{
    world.write_message(FormRelayout{});
    call_scene_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.resume_anims(host); });
}

}  // namespace vask
