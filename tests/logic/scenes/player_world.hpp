// A fake host lending an actor world with a player actor of a kind made by
// the real factory, for the scenes that drive their own player.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "logic/actors/players/player.hpp"
#include "logic/actors/world.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask::test {

inline Actor made_actor(std::string_view tag, std::string_view name, Vec3 pos, int16_t mode = 0)
{
    Actor a = new_actor(true, tag, name);
    a.position = pos;
    a.mode = mode;
    a.sprite_size = {100, 150};
    if (auto c = make_player_controller(a)) a.controller = std::move(c);
    return a;
}

// The world of a scene: every animation exists, no idle variety (it would
// draw random numbers of its own).
inline ActorWorld scene_world()
{
    ActorWorld w;
    w.anims.all_exist = true;
    w.anims.default_length = 1.0f;
    w.idle_variety_off = true;
    return w;
}

// Adds a player actor as the world's player; answers its row.
inline size_t add_player(ActorWorld& w, std::string_view tag, std::string_view name, Vec3 pos, int16_t mode = 0)
{
    const size_t row = push_actor(w, made_actor(tag, name, pos, mode));
    w.player = row;
    return row;
}

inline const PlayerState& player_state_of(ActorWorld& w, size_t row)
{
    return player_hooks(*w.actors[row].controller)->player_state();
}

inline void post(ActorWorld& w, size_t row, PlayerCall::Value call)
{
    w.output.push_back({ActorOutput::Player{row, PlayerCall{std::move(call)}}});
}

}  // namespace vask::test
