// The cb area's lasso game, played on a background larger than the screen.
// The user draws a loop with the pointer around robots that run at the
// character; a trail that crosses itself closes the loop, the character turns
// and throws, and the caught robots die and score. Ten removals end a wave:
// the character walks to a ladder, the view scrolls to the next screen and
// the character walks to that screen's ladder. Ladder 16 wins; five lives.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

enum class LassoPhase : int16_t {
    Waiting = 0,   // opening pause, messages or bars still running
    Ready = 1,     // the lasso swings; pointer movement draws the trail
    Throwing = 2,  // the loop closed; the character turns and throws
    WaveOver = 3,  // ten robots removed; the character walks to the wave's ladder
    Moving = 4,    // the view scrolls; the character walks to the next screen's ladder
};

// One straight piece of the drawn trail, in screen pixels.
struct TrailSegment {
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int16_t length = 0;  // truncated Euclidean length
    bool operator==(const TrailSegment&) const = default;
};

inline constexpr size_t kLassoRobots = 10;
inline constexpr int16_t kLassoTrailMax = 600;
inline constexpr int16_t kLassoLastLadder = 16;
inline constexpr uint16_t kLadderNumberKey = 746;

struct LassoState {
    std::array<std::optional<size_t>, kLassoRobots> robot_rows{};  // 0..7 "orbot", 8..9 "jellybot"
    std::deque<TrailSegment> trail;                                // oldest first
    std::vector<ObjectId> spawn_points;                            // at most 10
    std::optional<ObjectId> caught_part;
    std::optional<ObjectId> caught_powerup;
    int16_t last_x = -1, last_y = -1;  // previous pointer position, screen pixels
    float release_time = 0;            // s to the next release attempt
    float throw_distance = 0;          // pixels from the character's centre to the target
    float pickup_time = 0;             // s to the next pickup reveal step
    LassoPhase phase = LassoPhase::Waiting;
    int16_t trail_length = 0;
    int16_t ladder = 0;  // ladder walked to next; even at the start of a wave
    int16_t waves_done = 0;
    int16_t caught = 0;   // robots caught in the current wave
    int16_t removed = 0;  // robots that finished dying in the current wave
    int16_t throw_points = 0;
    int16_t pickups_shown = 0;  // reveal steps of the current wave (0..2)
    bool canvas_on = false;
    bool first_enter = true;
    // A ladder walk was started and its arrival not yet taken.
    bool awaiting_arrival = false;
};

// The trail on its own: the loop test without any scene around it.
// Appends a segment from (last_x, last_y) to (x, y), drops the oldest
// segments past 600 pixels and reports whether the newest segment crossed an
// older one on screen; on a crossing the segments before the crossed one go.
bool add_trail_segment(LassoState& s, int16_t x, int16_t y);
// The start points of the trail's segments, oldest first.
std::vector<std::pair<int16_t, int16_t>> trail_polygon(const LassoState& s);
// Non-zero winding test; an empty polygon contains nothing.
bool polygon_contains(const std::vector<std::pair<int16_t, int16_t>>& vertices, float px, float py);

class LassoGame final : public BasicSceneLogic {
public:
    LassoGame();

    const LassoState& state() const { return s_; }
    LassoState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    // The runner calls this once, in the frame in which the view's scroll ends.
    void scroll_done(EngineHost& host) override;
    // Animation ends and actor events ("walk" arrivals) of the actors.
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view anim) override;
    void leave(EngineHost& host) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    // cbmgc01.cpp: the frame step, the wave and the pickups.
    void on_actor_anim(ActorWorld* w, EngineHost& host, std::string_view actor, std::string_view anim);
    void player_died(ActorWorld& w, EngineHost& host);
    void reveal_pickups(EngineHost& host);
    // cbmgc01_loop.cpp: the trail, the capture and the throw.
    void lasso_ready(ActorWorld* w, EngineHost& host);
    void capture(ActorWorld& w, EngineHost& host, int32_t x, int32_t y);
    void turn_player_to(ActorWorld& w, EngineHost& host, float tx, float ty);
    void throw_lasso(ActorWorld& w, EngineHost& host);
    void resolve_lasso(ActorWorld* w, EngineHost& host);
    void draw_trail(EngineHost& host) const;
    // cbmgc01_robots.cpp: releases, touches, retreats and the ladders.
    void collect_spawn_points(EngineHost& host);
    void release_robot_step(ActorWorld& w, EngineHost& host, float s);
    void robot_hit_test(ActorWorld& w, EngineHost& host);
    void retire_robots(ActorWorld& w, EngineHost& host);
    void halt_robots(ActorWorld& w, EngineHost& host);
    void robot_removed(ActorWorld& w, EngineHost& host);
    std::vector<std::pair<float, float>> rope_points(EngineHost& host) const;
    void walk_to_ladder(ActorWorld& w, EngineHost& host);
    void fill_status(ActorWorld& w, EngineHost& host) const;

    LassoState s_;
};

// Every cell free, 64 cells a side of 12 pixels from (-64, -64): x and y from
// -64 to 704. The lasso game walks everything on it.
WalkMap open_lasso_walk_map();

std::unique_ptr<SceneLogic> new_cbmgc01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
