// The user interface over a playing scene: its state and the resources
// through which the scene, the logic runner and the interface talk to each
// other, and the texts it lays out for the HUD each frame.
//
// This header is the interface's side that others read; the frame system,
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

#include "logic/scene_logic.hpp"
#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class World;

inline constexpr uint16_t kNoChoice = 0xFFFF;
// The dialog kind of a dialog opened with a text only.
inline constexpr uint8_t kNoQuestion = 255;

// Read by a scene's form objects: lay yourselves out again from the records.
struct FormRelayout {};

// What the scene's click system reports about the thing under the pointer.
// The scene writes it only when the report changes and empties it after a
// click ran a flow step.
struct HoverInfo {
    std::optional<std::string> text;
    std::optional<std::pair<int16_t, int16_t>> anchor;  // the scene writes (-1, -1)
    // Best score, items collected (-1: none), game index, area of a game hotspot.
    std::optional<std::array<int16_t, 4>> figures;
    bool operator==(const HoverInfo&) const = default;
};

// What the interface let through this frame, published at the end of every
// update_ui frame. The logic runner reads the bytes by position: menu_open
// holds the logic's frame, scene_click lets a left press through,
// scene_idle a release, no_menu pointer movement, pointer_free keys, and busy
// keeps presses from the scene. All 0 outside Playing.
struct UiInputGate {
    uint8_t menu_open = 0;
    uint8_t scene_click = 0;
    uint8_t scene_idle = 0;
    uint8_t no_menu = 0;
    uint8_t pointer_free = 0;
    uint8_t busy = 0;
    bool operator==(const UiInputGate&) const = default;
};

// The logic's requests to the interface: a yes/no dialog's text, an item
// popup (bank, item, owned), and a copy of the game state's scene-change flag
// that update_ui refreshes every frame. Registered by the logic runner.
struct UiRequest {
    std::optional<std::string> dialog_text;
    std::optional<std::tuple<int16_t, int16_t, uint8_t>> item_popup;
    uint8_t scene_change = 0;
};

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
    std::vector<std::string> items;            // lines of "Text/menu1"; the first five label the rows
    std::optional<Handle<Image>> image;        // the help page, shown over the menu
    std::pair<float, float> image_size{0, 0};  // its width and height
    uint8_t close_with_image = 0;              // closing the help page closes the menu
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

// ---- what the scene runtime calls ----

// Replaces HoverInfo when the report differs from it.
void write_hover_info(World& world, const HoverInfo& info);
// Empties HoverInfo.
void clear_hover_info(World& world);
// Whether this frame's left press reaches the scene (the gate's scene_click).
bool ui_passes_scene_click(World& world);

// ---- shared by the interface's parts and the HUD ----

// The overlay camera's offset from its home position: (x - 320, -240 - y) of
// the first 2D camera with render layers; (0, 0) without one.
std::pair<float, float> camera_view_offset(World& world);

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
// "scene {area}load01" for a name that starts with an area code (ASCII case
// ignored), the way back from a game to its area; none otherwise.
std::optional<std::string> area_load_step(std::string_view name);

// UiState back to its default, keeping the pointer position.
void reset_ui_state_keep_cursor(UiState& state);

}  // namespace vask
