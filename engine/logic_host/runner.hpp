// The logic runner: keeps the current scene's logic (logic_slot.hpp) and its
// actor world while a scene plays, steps both every frame with the pointer,
// the keys and the frame time, carries the actors' output to the engine, the
// scene logic or the log, and starts and ends the scene logic as Playing is
// entered and left.
//
// Log target "vask::logic_host".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "engine/logic_host/logic_slot.hpp"
#include "logic/scene_logic.hpp"
#include "platform/keycodes.hpp"

namespace vask {

class App;
class World;
struct SceneFile;

// The pointer as the logic step last saw it, logic pixels; none at a scene's start.
struct LastPointer {
    std::optional<std::pair<float, float>> point;
};

// ---- the frame ----

// Every frame while Playing: see the step's comments in runner_step.cpp.
void update_logic_host(World& world);

// The pointer in scene logic pixels (view offset included): the harness's
// point when it holds one, else the window's pointer through the scene camera.
std::optional<std::pair<float, float>> cursor_logic_pos(World& world);

// The character a key hands the logic: Enter 13, Space 32, arrows 6 to 9,
// Escape 27, letters in lower case, digits; none for any other key.
std::optional<uint32_t> key_char(KeyCode key);

// The transition hook, first in every frame: the logic's bars requests start
// transitions, BarsRequest then reports the bars' state, and every finished
// transition nobody waited on reaches the logic's on_transition.
void apply_transition_requests(World& world);

// Copies the scene status the controllers read (and the arrow keys held)
// into the actor world.
void hand_over_scene_state(World& world, const SceneLogic& logic);

// (take_actor_world calls, player calls) so far; a handler that changed
// neither left the players alone.
std::pair<uint32_t, uint32_t> actor_world_call_counts(World& world);

// ---- starting and ending ----

// The scene mode of the CAMR record: the f32 at bytes 162..165, held to the
// i16 range and truncated (NaN 0); 0 without a file or records.
int16_t scene_mode_of(const SceneFile* file);

// OnEnter(Playing), after the scene, its characters and boxes are spawned.
void start_scene_logic(World& world);
// OnExit(Playing), before the scene's entities are despawned.
void end_scene_logic(World& world);

// The hooks through which lower rooms reach the logic, its actors' sounds and
// talk (logic_condition, logic_level, after_movie, scene_function,
// sound_off, change_blocked, show_listed_object, speaker_talking,
// voice_talk); the resources the runner and the engine host share; and the
// runner's systems: the voice talks' end, scene start and end, and the frame
// chain logic step, actor visuals, canvas upload, HUD and logic sprites,
// while Playing.
struct LogicHostPlugin {
    void build(App& app) const;
};

}  // namespace vask
