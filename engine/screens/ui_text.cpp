// The interface's words, drawn with the scene's HUD: the scene-change line,
// the dialog and its buttons, the hover label with its two figure panels, and
// the menu rows.
#include <fmt/format.h>

#include <algorithm>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/files/font.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/screens/ui.hpp"
#include "engine/script/runner.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

// Menu rows share the dialog's depth; layout_menu_text puts out one or the other, not both in a
// call.
constexpr int32_t kHudDepth = 10100;
constexpr int32_t kDialogDepth = 10300;
constexpr int32_t kSceneChangeDepth = 10501;

HudDrawItem item(std::string text, int32_t x, int32_t y, int32_t depth, bool highlight, HudAlign align)
{
    return HudDrawItem{std::move(text), x, y, depth, static_cast<uint8_t>(highlight ? 1 : 0), align};
}

// A coordinate of -1 in either axis means the label has no place of its own and goes centred at y
// 450. Otherwise label_x is the middle of the text: x 300 with a width of 80 starts at 260.
void add_label(World& world, const UiState& ui, std::vector<HudDrawItem>& out)
{
    if (ui.label_x == -1 || ui.label_y == -1) {
        out.push_back(item(ui.label_text, 0, 450, kHudDepth, false, HudAlign::Centre));
    } else {
        const int32_t w = text_width(world, ui.label_text);
        out.push_back(item(ui.label_text, ui.label_x - w / 2, ui.label_y, kHudDepth, false, HudAlign::Left));
    }
    if (ui.best != -1) {
        std::string label = text_line(world, 1);
        std::string number = fmt::format("{}", ui.best);
        // The number is centred under its label: widths 100 and 40 put it at 5 + 30 = 35. A number
        // wider than the label makes the offset negative and starts left of it.
        const int32_t lw = text_width(world, label), nw = text_width(world, number);
        out.push_back(item(std::move(label), 5, 5, kHudDepth, false, HudAlign::Left));
        out.push_back(item(std::move(number), 5 + (lw - nw) / 2, 29, kHudDepth, false, HudAlign::Left));
    }
    if (ui.collected != -1) {
        std::string label = text_line(world, static_cast<size_t>(34 + std::clamp<int32_t>(ui.area, 0, 4)));
        std::string number = fmt::format("{}*{}", ui.collected, ui.item_total);
        const int32_t lw = text_width(world, label), nw = text_width(world, number);
        // The label ends at x 635 whatever its width, so a width of 100 starts at 535.
        const int32_t left = 635 - lw;
        out.push_back(item(std::move(label), left, 5, kHudDepth, false, HudAlign::Left));
        out.push_back(item(std::move(number), left + (lw - nw) / 2, 29, kHudDepth, false, HudAlign::Left));
    }
}

}  // namespace

std::string text_line(World& world, size_t n)
{
    return generic_text_line(world, n);
}

int32_t text_width(World& world, std::string_view text)
{
    const uint32_t w = font_text_width(world.resource<const GameFont>(), text, 1);
    // Clamped before the cast so that a huge width cannot turn negative.
    return static_cast<int32_t>(std::min<uint32_t>(w, INT32_MAX));
}

std::array<int32_t, 4> layout_dialog_buttons(World& world)
{
    const int32_t w1 = text_width(world, text_line(world, 17));
    const int32_t w2 = text_width(world, text_line(world, 18));
    return {245 + (75 - w1) / 2, w1, 320 + (75 - w2) / 2, w2};
}

// Picks one layer of text by priority: the scene-change line, then the dialog, then the hover
// label when no menu is open, then the menu rows. An open help page gets no text. The flag in the
// result is true only while a scene is changing.
std::pair<std::vector<HudDrawItem>, bool> layout_menu_text(World& world)
{
    std::vector<HudDrawItem> out;
    const UiState* ui = world.get_resource<const UiState>();
    if (!ui) return {std::move(out), false};

    const GameState* game = world.get_resource<const GameState>();
    if (game && game->scene_changing) {
        const CurrentScene* scene = world.get_resource<const CurrentScene>();
        // The title menu changes scenes behind its own pictures.
        if (!scene || to_ascii_lower(scene->name) != "menu03")
            out.push_back(item(text_line(world, 4), 0, 450, kSceneChangeDepth, false, HudAlign::Centre));
        // Returned for menu03 too, with an empty list, so dialog, label and menu rows are left out
        // of every scene change.
        return {std::move(out), true};
    }

    // While a script runs the dialog text is held back, and the choice falls through to the label
    // or the menu.
    if (ui->dialog_text && !script_is_running(world)) {
        out.push_back(item(*ui->dialog_text, 0, 201, kDialogDepth, false, HudAlign::Centre));
        const auto [x1, w1, x2, w2] = layout_dialog_buttons(world);
        out.push_back(item(text_line(world, 17), x1, 260, kDialogDepth, ui->dialog_choice == 0, HudAlign::Left));
        out.push_back(item(text_line(world, 18), x2, 260, kDialogDepth, ui->dialog_choice == 1, HudAlign::Left));
    } else if (!ui->menu) {
        if (ui->label_visible) add_label(world, *ui, out);
    } else if (!ui->menu->image) {
        const GameMenu& menu = *ui->menu;
        // At most five rows are drawn, and rows[i] must hold the position that belongs to
        // items[i].
        const size_t n = std::min<size_t>(menu.items.size(), 5);
        for (size_t i = 0; i < n; ++i)
            out.push_back(item(menu.items[i], menu.rows[i][0], menu.rows[i][1] + 3, kDialogDepth, menu.selected == i,
                               HudAlign::Centre));
    }
    return {std::move(out), false};
}

}  // namespace vask
