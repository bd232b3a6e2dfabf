// The lasso screen's actors: the character "tamsrope" (centre 400, 300) as
// the player, then eight "orbot" and two "jellybot" robots out of play.
#pragma once

#include <utility>
#include <vector>

#include "logic/actors/players/player.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/world.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"
#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask::test {

struct LassoActors {
    ActorWorld world;
    // player and bots hold rows of world.actors, not pointers, so they stay valid when the struct
    // is moved out of lasso_actors().
    size_t player = 0;
    std::vector<size_t> bots;  // rows: orbot 0..7, jellybot 0..1
};

inline LassoActors lasso_actors()
{
    LassoActors out;
    ActorWorld& w = out.world;
    w.anims = any_anims();
    w.idle_variety_off = true;
    Actor p = new_actor(true, "LABP", "tamsrope");
    p.position = {350, 250, 0};
    p.sprite_size = {100, 100};
    p.mode = 2;
    // The controller is made from the actor itself, so its fields are filled in before this call,
    // and both steps come before p is moved into the world.
    if (auto c = make_player_controller(p)) p.controller = std::move(c);
    out.player = push_actor(w, std::move(p));
    w.player = out.player;
    for (int i = 0; i < 10; ++i) {
        // Rows follow the loop: bots[0] to bots[7] are orbots with param1 0, bots[8] and bots[9]
        // are jellybots with param1 1.
        const bool jelly = i >= 8;
        Actor a = read_tagged_actor_record("LBOT", robot_record({.tag = "LBOT",
                                                                 .name = jelly ? "jellybot" : "orbot",
                                                                 .mode = 2,
                                                                 .param1 = static_cast<int16_t>(jelly ? 1 : 0),
                                                                 .width = 40,
                                                                 .height = 40}));
        if (auto c = make_robot_controller(a)) a.controller = std::move(c);
        out.bots.push_back(push_actor(w, std::move(a)));
    }
    return out;
}

}  // namespace vask::test
