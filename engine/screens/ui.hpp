// The user interface over a playing scene: its state and the texts it lays
// out for the HUD each frame. The requests and reports through which the
// scene, the logic runner and the interface talk are core/ui_requests.hpp.
//
// The frame system,
// the dialog, the menu, the item popup and the pictures are ui_frame.hpp,
// ui_dialog.hpp, ui_menu.hpp, ui_popup.hpp and ui_images.hpp, the plugin
// ui_plugin.hpp.
//
// Log target "vask::ui".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/flow_requests.hpp"
#include "engine/core/ui_requests.hpp"
#include "logic/scene_logic.hpp"
#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class World;

inline constexpr uint16_t kNoChoice = 0xFFFF;
// The dialog kind of a dialog opened with a text only.
inline constexpr uint8_t kNoQuestion = 255;

// Where the item popup's voice chain stands: no voice, the congratulation
// `name` (then `next` of `bank`), or the item's own name voice.
namespace popup {
struct None {
    bool operator==(const None&) const = default;
};
struct Congrats {
    std::string name, bank, next;
    bool operator==(const Congrats&) const = default;
};
struct Name {
    std::string voice;
    bool operator==(const Name&) const = default;
};
}  // namespace popup
using UiPopup = std::variant<popup::None, popup::Congrats, popup::Name>;

// The trace form: None, Congrats { name: "a", bank: "b", next: "c" }, Name("a").
std::string popup_debug(const UiPopup& popup);

// The in-game menu, present in UiState while it is open.
struct GameMenu {
    std::vector<std::string> items;                // lines of "Text/menu1"; the first five label the rows
    std::optional<Handle<Image>> image;            // the help page, shown over the menu
    std::pair<float, float> image_size{0, 0};      // its width and height
    uint8_t close_with_image = 0;                  // closing the help page closes the menu
    std::array<std::array<int32_t, 4>, 5> rows{};  // x0, y0, x1, y1, end-exclusive, screen pixels
    uint16_t selected = kNoChoice;
    uint16_t pending = 0;  // row whose action waits for the confirmation dialog's yes
    uint8_t visible = 1;   // the menu box is drawn
};

// The interface's whole state. Reset on entering and leaving Playing, except
// the pointer position.
struct UiState {
    std::string label_text;
    int16_t label_x = -1, label_y = -1;  // -1 in either: no anchor
    uint8_t label_visible = 0;
    std::optional<std::string> dialog_text;  // a dialog is open exactly while present
    uint16_t dialog_choice = kNoChoice;      // highlighted button: 0 yes, 1 no
    uint8_t dialog_kind = kNoQuestion;       // question kind 0..8, or kNoQuestion
    std::optional<GameMenu> menu;
    HoverInfo hover;  // the last hover report seen, to notice changes
    UiPopup popup;
    float popup_y = 0.0f;
    float popup_blink_time = 0.0f;  // seconds
    std::optional<std::pair<int16_t, int16_t>> popup_item;
    uint16_t popup_phase = 0;  // 0 hidden, 1 rising, 2 up, 3 falling
    int16_t popup_x = 0, popup_top = 0;
    uint8_t popup_frame = 0;  // 0 "news01", 1 "news02"
    int16_t best = -1;        // -1 hides the left hover panel
    int16_t collected = -1;   // -1 hides the right hover panel
    uint16_t item_total = 5;
    int16_t area = 0;
    std::pair<float, float> cursor_pos{0.0f, 0.0f};  // screen pixels
    uint8_t menu_close_requested = 0;
    uint8_t cursor_visible = 0;  // the game's own pointer picture is shown
};

// ---- shared by the interface's parts and the HUD ----

// Line n of "Text/generic" (the second table of SceneTexts); empty when the
// texts are not loaded or the table is shorter.
std::string text_line(World& world, size_t n);
// Width in pixels of the text in glyph set 1 of the game font.
int32_t text_width(World& world, std::string_view text);

// Left edges and widths of the two dialog button labels: (x1, w1, x2, w2).
std::array<int32_t, 4> layout_dialog_buttons(World& world);

// The interface's HUD texts for this frame, and whether they replace the
// scene logic's own HUD (a pending scene change).
std::pair<std::vector<HudDrawItem>, bool> layout_menu_text(World& world);

// The current scene's name in ASCII lower case; empty without a scene.
std::string current_scene_name(World& world);
// The step "scene {area}load01" for a name that starts with an area code (ASCII case
// ignored), the way back from a game to its area; none otherwise.
std::optional<FlowStep> area_load_step(std::string_view name);

// UiState back to its default, keeping the pointer position.
void reset_ui_state_keep_cursor(UiState& state);

}  // namespace vask
