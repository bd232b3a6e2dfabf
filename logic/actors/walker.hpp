// Flat actors of the 640 x 480 minigame screens: walks through the walk mask
// or the walk grid, straight moves, turning in place and the frame step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/actors/world.hpp"
#include "logic/actors/path.hpp"

namespace vask {

// The point a walker stands on, from its picture's top-left corner.
std::pair<float, float> walker_feet_point(const ActorWorld& w, size_t row);
// Sets the walker's turn toward a screen point and returns it.
int16_t aim_actor_at(ActorWorld& w, size_t row, float x, float y);
// Signed remainder of 16384 brought into -8192..8192.
int32_t normalised_turn(int32_t target, int32_t heading);

bool walk_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float y, bool allow_path);
bool start_walker_walk(ActorWorld& w, EngineHost& host, size_t row, int32_t gc, int32_t gr, size_t slot, float dx,
                       float dy, bool allow_path, Controller& kind);
std::optional<std::vector<PathPoint>> find_walker_path(const ActorWorld& w, size_t row, size_t slot, float dx, float dy,
                                                       int32_t gc, int32_t gr);
void set_walker_path(ActorWorld& w, size_t row, size_t slot, float dx, float dy, const std::vector<PathPoint>& path);
// 0-based cell of slot `slot`.
bool walk_walker_to_cell(ActorWorld& w, EngineHost& host, size_t row, int32_t column, int32_t cell_row, size_t slot,
                         bool run);
bool turn_walker_to(ActorWorld& w, EngineHost& host, size_t row, int16_t heading, int16_t speed);
void set_walker_turn(ActorWorld& w, size_t row, uint16_t heading);
void step_actor_moveto(ActorWorld& w, EngineHost& host, size_t row, float dt);

// The shared steps; `kind` is the calling controller (its animation starts
// and its own turn step are used).
void walker_turn_step(ActorWorld& w, EngineHost& host, size_t row, float step, Controller& kind);
void walker_walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt, float speed_factor, Controller& kind);
void walker_walk_finished(ActorWorld& w, EngineHost& host, size_t row, Controller& kind);
void walker_frame_step(ActorWorld& w, EngineHost& host, size_t row, float dt, Controller& kind);
std::string substitute_move_anim(std::string_view name, std::string_view idle_name, std::string_view moving_name);

}  // namespace vask
