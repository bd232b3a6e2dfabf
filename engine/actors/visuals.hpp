// The actors mirrored onto the 3D characters that show them: once a frame,
// after the logic step, each linked entity takes its actor's placement,
// visibility, box camera, outfit, held item, material sets, eye blinks and a
// pose sampled and cross-faded from the actor's animations. The mirror only
// writes the engine side; the actor world is never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/actors/world.hpp"

namespace vask {

class World;

// One animation layer of an actor: a loop count of 0 or less loops for ever.
struct VisualLayer {
    std::string_view name;
    float time = 0.0f;  // seconds
    int32_t loops = 0;
    float weight = 0.0f;
};

// What the mirror needs of one actor, borrowed from it for one frame.
struct ActorVisual {
    std::optional<VisualLayer> current;   // weight: anim_blend_factor
    std::optional<VisualLayer> previous;  // the blend source, weight fading 1 -> 0
    std::vector<VisualLayer> talk;        // "talk", leading entry first
    std::string_view name;
    std::optional<std::string_view> outfit;
    std::optional<std::string_view> held_item;
    bool walker = false;
    float camera_distance = 0.0f, model_lift = 0.0f;
    int16_t camera_pitch = 0;  // 1/16384 turn
    Vec3 position;
    float scale = 1.0f;
    int16_t tilt_a = 0, tilt_b = 0;
    uint16_t heading = 0;
    bool visible = true;  // shown and not hidden
    bool eyes_closed = false;
    bool extra_meshes = true, material_a = false, material_b = false, shadow = true;
};

std::vector<ActorVisual> snapshot_actors(const std::vector<Actor>& actors);

// Time at which a layer's animation of `duration` seconds is sampled: its
// last frame once a counted animation has played out, else wrapped.
float layer_sample_time(float time, int32_t loops, float duration);

// The box camera's pitch in degrees from 1/16384 turns: whole degrees, above
// 180 taken below zero, held within +-89.5.
float box_pitch_degrees(int16_t pitch);

// Every frame while Playing (after the logic step, before the characters
// animate): every entity with ActorLink, Placement and visibility takes the
// snapshot of its actor.
void sync_actor_visuals(World& world);

}  // namespace vask
