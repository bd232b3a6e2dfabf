// Services the player controllers share (and a few robots use): voice
// variants, the calls a player raises for its scene, pick-ups, scene object
// rectangles, and free movement toward a pointer point with sliding along
// obstacles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/actors/queries.hpp"
#include "logic/actors/world.hpp"

namespace vask {

// Powerup kinds as the actors read them from the scene state.
inline constexpr uint16_t kPowerupPlayerSpeed = 0;  // the players walk faster
inline constexpr uint16_t kPowerupStrong = 5;       // robots and crevices cannot hurt the player

// True while a powerup of this kind runs (its time is not 0).
bool powerup_running(const ActorWorld& w, uint16_t kind);

// ---- calls to the scene ----------------------------------------------------------

// Queues LoseLife for the row and takes one of the world's lives; true when none are left.
bool lose_player_life(ActorWorld& w, size_t row);
// Queues an Emitter at the rectangle's centre (division toward zero) plus the view scroll.
void emit_effect_at(ActorWorld& w, size_t row, const ObjectBox& rect, int16_t colour);
// Emitter (colour 1), PowerUp with the object's number (0 without one), then hides the object.
void pick_up_powerup(ActorWorld& w, EngineHost& host, size_t row, const ObjectInfo& object, const ObjectBox& rect);
// Emitter (colour 0), "vt4c", hides the object; an item number below 15 not yet owned in
// the area (clamped to 0..4) is marked owned and Collect is queued.
void pick_up_item(ActorWorld& w, EngineHost& host, size_t row, const ObjectInfo& object, const ObjectBox& rect,
                  int16_t area);

// ---- scene objects ------------------------------------------------------------------

// The object's bounds as (x, y, x + w, y + h), each saturated to i16; none without bounds.
std::optional<ObjectBox> object_bounds_i16(EngineHost& host, ObjectId object);
// The object with its rectangle from object_bounds_i16; none (the object is dropped) without bounds.
std::optional<ObjectEntry> object_rect(EngineHost& host, const ObjectInfo& object);
// The scene objects whose tag matches without ASCII case and that have bounds, in list order.
std::vector<ObjectEntry> collect_tagged_objects(EngineHost& host, std::string_view tag);
// Strict overlap on both axes.
bool boxes_overlap(const ObjectBox& a, const ObjectBox& b);
// left <= x < right and top <= y < bottom.
bool box_contains(const ObjectBox& b, int32_t x, int32_t y);
// An actor's picture rectangle (x, y, x + w, y + h) with its position truncated to i16.
ObjectBox actor_box(const Actor& a);

// ---- small accessors ----------------------------------------------------------------

// The row's controller's field; 0.0 when the row has no controller.
float actor_controller_field(const ActorWorld& w, size_t row, uint16_t key);
void advance_actor_anim(ActorWorld& w, size_t row, float dt_s);
// Clears the walk-mask cells under a rectangle in pixels (10-pixel cells, bounds inclusive).
void unblock_walk_rect(ActorWorld& w, const ObjectBox& rect);

// ---- voices ----------------------------------------------------------------------------

// A random variant "{name}{n}" from the world's own bank, remembered nowhere.
void play_world_variant(ActorWorld& w, EngineHost& host, std::string_view name, int32_t count);
// Plays name from bank (not looping) and remembers it in voice.
void play_remembered_sound(std::string& voice, EngineHost& host, std::string_view name, std::string_view bank);
// "porvicpain01".."porvicpain05" from bank "porv", remembered in voice.
void play_pain_voice_variant(std::string& voice, EngineHost& host);
// A remembered voice line that is still playing: optional comments wait for it.
bool voice_playing(const std::string& voice, EngineHost& host);

// ---- free movement ---------------------------------------------------------------------

// The centre of a walker's picture.
std::pair<float, float> actor_centre(const Actor& a);

// The heading that faces along (vx, vy) in screen space, in whole degrees.
uint16_t heading_toward(float vx, float vy);
// Shortest signed turn from `heading` to `target`, in -8191..8192.
int32_t shortest_turn_to(int32_t target, int32_t heading);

// Starts a run toward the pointer point (x, y) minus the view scroll. Refused
// when the point is within 10 of the current way point (with ignore_repeat) or
// within 25 of the actor's centre. Animations start through `kind`.
bool walk_to_point(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y, bool ignore_repeat,
                   Controller& kind);
// Turns toward the way point and ends the walk within 10 of it (or at once
// with stop_now): "idle1", then the kind's walk_finished.
void free_move_step(ActorWorld& w, EngineHost& host, size_t row, float dt, bool stop_now, Controller& kind);
// Up to n steps of s heading units toward the pending turn; true when it ended.
bool player_turn_steps(ActorWorld& w, EngineHost& host, size_t row, float s, int32_t n, bool standing,
                       Controller& kind);

// Whether a move is blocked, given the probe point ahead and the new centre.
using BlockedTest = std::function<bool(const ActorWorld& w, float px, float py, float cx, float cy)>;
// Moves d along the heading; when the probe p ahead is blocked, tries
// deviations of 15..135 degrees, the side remembered in `side` (-1 none,
// 0 positive, 1 negative). The heading itself never changes.
void move_forward_sliding(ActorWorld& w, size_t row, float d, float p, int16_t& side, const BlockedTest& blocked);

}  // namespace vask
