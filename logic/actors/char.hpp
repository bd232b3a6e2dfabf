// 3D characters: headings, turning and steering over the walk grid, and the
// per-frame update with contacts, arrivals and clicks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "logic/actors/world.hpp"

namespace vask {

// An angle in radians as a heading: turned back a quarter turn and truncated
// to whole degrees, as the game's characters face.
uint16_t heading_of_angle(float alpha);
uint16_t heading_from_vector(float dx, float dz);
// Degrees x 16384 / 360 in wrapping 32-bit arithmetic, truncated.
int32_t degrees_to_heading(int32_t degrees);
// Shortest signed turn from h to t, in -8191..8192; equal headings give 16384.
int16_t shortest_turn(int16_t h, int16_t t);

int16_t set_actor_turn(ActorWorld& w, size_t row, uint16_t target);
bool start_actor_turn(ActorWorld& w, EngineHost& host, size_t row, int16_t target, int16_t speed, Controller& kind);
bool turn_actor_to(ActorWorld& w, EngineHost& host, size_t row, int16_t target, int16_t speed);
bool turn_actor_to_degrees(ActorWorld& w, EngineHost& host, size_t row, int32_t degrees);
void char_turn_step(ActorWorld& w, EngineHost& host, size_t row, float step);

// column, cell_row: 1-based cells or -1 for none.
bool steer_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float z, const ApproachTarget& target,
                    int32_t column, int32_t cell_row, Controller& kind);
bool move_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float z);
bool run_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float z);
bool walk_actor_to_cell(ActorWorld& w, EngineHost& host, size_t row, int32_t column, int32_t cell_row, bool run);
std::pair<int32_t, int32_t> nearest_free_cell(const ActorWorld& w, size_t row, int32_t gc, int32_t gr, int32_t sc,
                                              int32_t sr, float tx, float tz);

// The frame update of a char mover (the CharController update for them).
void char_frame_update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms, Controller& kind);
void char_walk_finished(ActorWorld& w, EngineHost& host, size_t row);
// A click on actor `clicked`: the line to show now, or none.
std::optional<std::string> approach_actor(ActorWorld& w, EngineHost& host, size_t clicked, bool stay,
                                          const std::function<bool(std::string_view)>& condition_holds);
bool walk_player_to_target(ActorWorld& w, EngineHost& host, size_t player, const ApproachTarget& target);

}  // namespace vask
