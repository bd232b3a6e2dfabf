// The requests and reports through which the scene, the logic runner and the
// user interface talk to each other: what the pointer is over, what the
// interface let through this frame, and what the logic asks of the interface.
// The interface itself is screens/ui.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace vask {

class World;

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
// that update_ui refreshes every frame. Inserted by the user interface's plugin.
struct UiRequest {
    std::optional<std::string> dialog_text;
    std::optional<std::tuple<int16_t, int16_t, uint8_t>> item_popup;
    uint8_t scene_change = 0;
};

// ---- what the scene runtime calls ----

// Replaces HoverInfo when the report differs from it.
void write_hover_info(World& world, const HoverInfo& info);
// Empties HoverInfo.
void clear_hover_info(World& world);
// Whether this frame's left press reaches the scene (the gate's scene_click).
bool ui_passes_scene_click(World& world);

// ---- shared by the interface and the logic runner's HUD ----

// The overlay camera's offset from its home position: (x - 320, -240 - y) of
// the first 2D camera with render layers; (0, 0) without one.
std::pair<float, float> camera_view_offset(World& world);

}  // namespace vask
