// Item boxes: collectible items, and the players and robots of the minigames,
// drawn in the 2D scene as small 3D models, each in its own rectangle. Every
// box has its own 3D camera rendering one model (on the box's own render
// layer) into the box's own image, and a scene sprite showing that image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chars/models.hpp"
#include "platform/entity.hpp"
#include "platform/render.hpp"

namespace vask {

class App;
class World;

struct Boxed3d {
    std::string tag;
    std::string name;
    Entity model;   // the model's root, alone on the box's render layer
    Entity camera;  // the box's 3D camera
    std::optional<Entity> shadow;
    std::optional<int16_t> item_number;  // items: trailing digits of the name minus 1
    float width = 0;                     // logic pixels
    float height = 0;
    bool spin = false;  // turning about the vertical axis
    uint8_t kind = 0;   // 0 item, 1 player, 2 robot
};

// Render targets are bounded, whatever a record asks for.
inline constexpr uint32_t kMaxBoxTargetSide = 2048;

// The folder under Models/Items/ of an item tag (exactly four bytes, case matters).
std::optional<std::string> item_folder_for_tag(std::string_view tag);
// 1 for player tags, 2 for robot tags, none otherwise.
std::optional<uint8_t> person_kind_for_tag(std::string_view tag);
// "key3" -> 2; none without trailing digits or when they do not fit in i16.
std::optional<int16_t> item_number_from_name(std::string_view name);
// Camera tilt in degrees from 1/16384 turns: rounded down, above 180 wrapped, clamped to +-89.5.
float box_camera_tilt_degrees(int16_t value);

// OnEnter(Playing): a box for every item, player and robot record of the scene.
void spawn_boxed_models(World& world, Commands& commands);
// Every frame: places the box sprites, turns spinning models, switches box cameras.
void layout_boxed_models(World& world);

struct BoxesPlugin {
    void build(App& app) const;
};

}  // namespace vask
