/*
 * Runs one interface frame: update_ui takes in requested dialogs, popups and hover reports, then
 * serves a pending menu close or goes on to popup, keys, left button and pointer movement. Keys
 * are routed by the state at that moment, but the mouse is routed by what was open when the
 * frame's input began. The frame ends by publishing UiInputGate, which tells the scene what input
 * it may use. All steps share UiState, so their order matters.
 */
#include "engine/screens/ui_frame.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/screens/ui.hpp"
#include "engine/screens/ui_answers.hpp"
#include "engine/screens/ui_dialog.hpp"
#include "engine/screens/ui_menu.hpp"
#include "engine/screens/ui_popup.hpp"
#include "engine/screens/ui_sounds.hpp"
#include "engine/script/runner.hpp"
#include "engine/script/skip.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/pause.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

// Puts the hover figures back to the defaults of UiState; -1 hides a panel.
void reset_figures(UiState& ui)
{
    ui.best = -1;
    ui.collected = -1;
    ui.item_total = 5;
    ui.area = 0;
}

void take_hover(World& world)
{
    const HoverInfo& info = world.resource<const HoverInfo>();
    UiState& ui = world.resource<UiState>();
    // Only a changed report is applied, so an unchanged hover leaves the label and figures as they
    // are.
    if (info == ui.hover) return;
    ui.hover = info;
    if (info.text && !info.text->empty()) {
        ui.label_text = *info.text;
        ui.label_visible = 1;
        // A report without an anchor leaves the label at its former position.
        if (info.anchor) std::tie(ui.label_x, ui.label_y) = *info.anchor;
    } else {
        ui.label_visible = 0;
        reset_figures(ui);
    }
    if (info.figures) {
        const auto [best, collected, game, area] = *info.figures;
        ui.best = best;
        ui.collected = collected;
        // With collected at -1 the area is 0 and item_total stays. Figures of best 12, collected
        // 3, game 1, area 2 give a total of 3 and area 2; a game number not listed below keeps the
        // former total.
        ui.area = collected == -1 ? int16_t{0} : area;
        if (collected != -1) {
            if (game == 0 || game == 4) ui.item_total = 5;
            if (game == 1) ui.item_total = 3;
            if (game == 3) ui.item_total = 2;
        }
    } else if (info.text) {
        reset_figures(ui);
    }
}

// The first state that applies takes the key: menu, dialog, script, scene logic, then the step
// back from the scene. Several of them swallow it without acting, so a lower one must not be
// reached by accident.
void press_escape(World& world)
{
    const UiState& ui = world.resource<const UiState>();
    if (ui.menu) {
        // Escape does nothing while a help page or a confirmation lies over the menu.
        if (!ui.menu->image && !ui.dialog_text) toggle_game_menu(world);
        return;
    }
    if (ui.dialog_text) return;
    if (script_is_running(world)) {
        // A script running together with scene logic is not skipped, and the menu does not open
        // either.
        if (!scene_logic_present(world)) skip_script(world);
        return;
    }
    if (scene_logic_present(world)) {
        if (!transition_active(world)) toggle_game_menu(world);
        return;
    }
    if (auto step = escape_step(current_scene_name(world))) world.write_message(std::move(*step));
}

void press_menu_key(World& world, KeyCode key)
{
    const UiState& ui = world.resource<const UiState>();
    if (!ui.menu || ui.dialog_text) return;
    // update_ui sends Escape elsewhere, so every other key, bound or not, closes the help page.
    if (ui.menu->image) {
        close_help_page(world);
        return;
    }
    switch (key) {
        case KeyCode::Enter:
        case KeyCode::NumpadEnter:
        case KeyCode::Space:
            if (ui.menu->selected != kNoChoice) activate_menu_item(world, ui.menu->selected);
            break;
        case KeyCode::ArrowDown:
        case KeyCode::ArrowRight:
            menu_select_next(world);
            break;
        case KeyCode::ArrowUp:
        case KeyCode::ArrowLeft:
            menu_select_previous(world);
            break;
        default:
            break;
    }
}

void click_menu(World& world)
{
    const UiState& ui = world.resource<const UiState>();
    if (!ui.menu) return;
    if (ui.menu->image) {
        close_help_page(world);
        return;
    }
    if (auto row = menu_row_at(*ui.menu, ui.cursor_pos.first, ui.cursor_pos.second)) activate_menu_item(world, *row);
}

// The pointer in screen pixels; whether it moved since the last frame.
bool track_cursor(World& world)
{
    const auto point = cursor_logic_pos(world);
    // Without a pointer position the last one is kept and no movement is reported.
    if (!point) return false;
    const CurrentScene& scene = world.resource<const CurrentScene>();
    // Taking off the view offset gives screen pixels: x 700 with view_x 100 becomes 600.
    const std::pair<float, float> screen{point->first - scene.view_x, point->second - scene.view_y};
    auto& cursor = world.resource<UiState>().cursor_pos;
    const bool moved = screen != cursor;
    cursor = screen;
    return moved;
}

}  // namespace

std::optional<FlowStep> escape_step(std::string_view scene)
{
    const std::string name = to_ascii_lower(scene);
    if (name == "menu01") return FlowStep::exit();
    if (name == "menu02" || name == "menu03" || name == "world01") return FlowStep::scene("menu01");
    // Must come before area_load_step: "zrload01" also starts with an area code and would lead
    // back to itself. A game such as "zrmga01" fails this test and goes to "zrload01".
    if (name.size() >= 8 && name.compare(2, 6, "load01") == 0) return FlowStep::scene("world01");
    return area_load_step(name);
}

void update_ui(World& world)
{
    // Capped at 100 ms, so after a stall of two seconds the popup moves on by only a tenth of a
    // second.
    const float frame_ms = std::min(world.resource<const Time<Real>>().delta_secs(), 0.1f) * 1000.0f;

    const std::optional<std::string> requested = world.resource<const UiRequest>().dialog_text;
    // Only a text that differs from the open one is shown, otherwise the dialog would be reset and
    // traced on each frame.
    if (requested && world.resource<const UiState>().dialog_text != requested) show_dialog_text(world, *requested);
    start_requested_popup(world);
    const GameState* game = world.get_resource<const GameState>();
    world.resource<UiRequest>().scene_change = game && game->scene_changing ? 1 : 0;
    take_hover(world);

    // Serves a close asked for earlier, clearing the request as it is read. The frame then ends
    // early, so its keys and clicks reach neither the interface nor, with scene_click left unset,
    // the scene.
    if (std::exchange(world.resource<UiState>().menu_close_requested, 0)) {
        // The check is needed because toggling with no menu would open one.
        if (menu_is_open(world)) toggle_game_menu(world);
        const UiState& ui = world.resource<const UiState>();
        UiInputGate gate;
        gate.menu_open = ui.menu ? 1 : 0;
        gate.busy = ui.menu || ui.dialog_text || script_is_running(world) ? 1 : 0;
        world.resource<UiInputGate>() = gate;
        update_cursor_visibility(world);
        return;
    }

    // Taken before any input is handled. A click that closes a dialog is thus still counted as the
    // dialog's, and a menu opened by Escape does not receive a click of the same frame.
    const bool script = script_is_running(world);
    const bool logic = scene_logic_present(world);
    const bool dialog_at_start = world.resource<const UiState>().dialog_text.has_value();
    const bool menu_at_start = menu_is_open(world);
    // A dialog takes no mouse input while a script runs.
    const bool dialog_active = dialog_at_start && !script;

    // The popup's motion stands still under an open menu, but its voices are stepped regardless.
    if (!menu_at_start) step_popup_motion(world, frame_ms);
    step_popup_voices(world);
    if (const auto& menu = world.resource<const UiState>().menu; menu && menu->image)
        for (const char* name : {"helpa", "helpb", "helpc"}) keep_playing_sounds(world, name);

    const bool moved = track_cursor(world);

    // Copied: a key's handling may change the input resources.
    const std::vector<KeyCode> keys = world.resource<const ButtonInput<KeyCode>>().get_just_pressed();
    for (const KeyCode key : keys) {
        if (key == KeyCode::Escape)
            press_escape(world);
        else
            press_menu_key(world, key);
    }

    const bool pressed = world.resource<const ButtonInput<MouseButton>>().just_pressed(MouseButton::Left);
    if (pressed) {
        if (dialog_active)
            dialog_click(world);
        else if (menu_at_start)
            click_menu(world);
        else if (script && !logic)
            skip_script(world);
    }

    if (moved) {
        if (dialog_active) {
            dialog_hover(world);
        } else if (menu_at_start) {
            const auto cursor = world.resource<const UiState>().cursor_pos;
            menu_hover(world, cursor.first, cursor.second);
        }
    }

    const bool menu_now = menu_is_open(world);
    const bool dialog_inactive = !dialog_active;
    UiInputGate gate;
    // The menu counts as open both in the frame it opens and in the one it closes.
    gate.menu_open = menu_now || menu_at_start ? 1 : 0;
    gate.scene_click = pressed && dialog_inactive && !menu_at_start && !script ? 1 : 0;
    gate.scene_idle = !dialog_at_start && !menu_at_start && !script ? 1 : 0;
    // Unlike scene_click and scene_idle, this and pointer_free do not look at the script, so both
    // can be 1 while one runs.
    gate.no_menu = dialog_inactive && !menu_at_start ? 1 : 0;
    gate.pointer_free = dialog_inactive && !menu_now && !menu_at_start ? 1 : 0;
    gate.busy = script || dialog_active || menu_now || menu_at_start ? 1 : 0;
    world.resource<UiInputGate>() = gate;
    update_cursor_visibility(world);
}

void reset_ui_state(World& world)
{
    reset_ui_state_keep_cursor(world.resource<UiState>());
    world.resource<HoverInfo>() = HoverInfo{};
}

void reset_ui(World& world)
{
    // Must precede the reset, which drops the menu and with it the sign that its pause is still
    // held.
    if (world.resource<const UiState>().menu) resume_world(world, kPauseMenu);
    reset_ui_state_keep_cursor(world.resource<UiState>());
    world.resource<UiInputGate>() = UiInputGate{};
}

}  // namespace vask
