// Clicking a 3D character: a left press that no hotspot takes is matched
// against the characters on screen; the player walks up to the nearest one
// hit, turns to it, and then its line (a flow step such as a script start) runs.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace vask {

class World;
struct Actor;
struct GameState;

// The scene's 3D camera as the hit test projects with it.
struct ActorCamera {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int16_t tilt = 0;  // whole degrees; 181 and more count as tilt - 360
    float focal = 600.0f;
};

// Whether the scene point (x, y) lies in the actor's click box, moved on
// screen by as much as the actor has walked from where its record placed it.
bool object_hit_test(const ActorCamera& camera, std::pair<float, float> point, const Actor& actor);

// Every frame: a left press that neither the user interface, the scene logic
// nor a visible hotspot took picks the nearest clickable character under the
// pointer and starts its line.
void click_actor(World& world);

// Actor `row`'s line: asks the actor world (which first walks the player up
// and turns it, unless `arrived`) and sends a line that came back as a flow
// step, unless it is empty, " " or "0".
void run_object_line(World& world, size_t row, bool arrived);

// A line condition, with the scene-condition and level questions unanswered
// (no scene logic is asked while the actor world is out).
bool actor_line_condition(const GameState& state, std::string_view text);

}  // namespace vask
