// Operations of the minigames whose player actor comes with the scene file
// (the flag and coin games, the beam, jump, climb and swing games): the scene
// lends its state to the players, passes pointer and clicks on to them, takes
// their calls each frame, and restacks the scene's objects by depth.
//
// restart, good_reaction, bad_reaction, restart_with_comment and
// quit_with_comment are SceneLogic's default bodies already ("qjgood4" /
// "qjgood6", "qjbad2" / "qjbad6", "script trans5 {area}load01"): a scene keeps
// them by not overriding.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/arith.hpp"
#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// The eight values the players read from the scene, copied into the world
// before every call into a player.
void copy_scene_state(ActorWorld& w, const SceneBase& b);

// The family's finish: a loss takes every life and ends the game (recorded
// like a win in mode 5); a win records the result unless it is recorded.
void finish_game(SceneBase& b, EngineHost& host, bool won);

// The player heads for (x, y). Nothing without an actor world.
void steer_player(const SceneBase& b, EngineHost& host, int32_t x, int32_t y);

// A click on the scene: ends the opening pause or messages as a click does;
// outside the opening pause the player also hears of it.
void click_through_player(SceneLogic& scene, EngineHost& host, const InputEvent& event);

// Puts the pointer on the centre of the player actor (or of the actor of
// `row`) on screen, so the first steering does not send it off toward a
// stale pointer.
void point_at_player(const ActorWorld& w, EngineHost& host);
void point_at_player_row(const ActorWorld& w, EngineHost& host, size_t row);

// Shown 2DOB and ANIM objects without a fixed depth get the depth of their
// lower edge on screen, so lower objects are drawn in front. With `with_refs`
// a 2DOB whose member 740 names another object is put just in front of it.
void restack_by_depth(EngineHost& host, bool with_refs);

// The first object marking the player's actor; sets has_players when found.
std::optional<ObjectId> find_player_object(SceneBase& b, EngineHost& host);

// One entry of kind 41 (animation ended), 46 (robot call) or 47 (player call).
using ActorOutputHandler = std::function<void(ActorWorld&, ActorOutput&)>;

// Walks the world's output queue: entries of kinds 41, 46 and 47 go to
// `take` in order, the others are put back in order at the end. With
// `repeat` a further pass runs while the last one took something, so calls
// raised while one is carried out are handled in the same frame; the scene
// state is copied before each pass.
void drain_world_output(ActorWorld& w, const SceneBase& b, bool repeat, const ActorOutputHandler& take);

// A player call apply_player_call left to the scene; the row is the player's.
using OwnPlayerCall = std::function<void(ActorWorld&, size_t row, const PlayerCall&)>;

// The family's frame: borrows the world, drops animation ends and robot
// calls, applies the player calls every scene understands and gives the rest
// to `own`; then the SceneBase update runs with the frame time.
void drain_player_calls(SceneLogic& scene, EngineHost& host, float dt_ms, bool repeat, const OwnPlayerCall& own);

// A Helper argument read as an integer: truncated and saturated to T, NaN
// and a missing argument give 0.
template <class T>
T helper_arg(const PlayerCall::Helper& call, size_t i)
{
    return i < call.args.size() ? saturating_cast<T>(call.args[i]) : T{0};
}

// The row of the scene's player actor, when the world has one.
std::optional<size_t> player_row(const ActorWorld& w);

}  // namespace vask
