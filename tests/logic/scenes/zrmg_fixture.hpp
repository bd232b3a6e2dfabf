// An actor world for the zr alley and crossing scenes: a ZRPL player made by
// the factory, BBOT robots with their controllers, lent to a recording host.
#pragma once

#include <memory>
#include <string_view>

#include "logic/actors/players/zrpl.hpp"
#include "logic/actors/robots/bbot.hpp"
#include "logic/actors/world.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask::test {

// Actors are handed around as row numbers and looked up in host.world on each access, so a test
// can go on adding robots and still use the rows it has.
struct ZrWorld {
    FakeHost host;
    size_t player = 0;

    explicit ZrWorld(Vec3 pos = {200, 300, 0}, bool with_world = true)
    {
        host.number_generic_lines();
        // Without a world the constructor stops here, and w() and all the accessors built on it
        // must not be called, because they dereference host.world unchecked.
        if (!with_world) return;
        ActorWorld w;
        w.anims = any_anims();
        w.idle_variety_off = true;
        Actor p = new_actor(true, "ZRPL", "qj");
        p.position = pos;
        p.sprite_size = {150, 150};
        if (auto c = make_player_controller(p)) p.controller = std::move(c);
        player = push_actor(w, std::move(p));
        w.player = player;
        host.world = std::move(w);
    }

    ActorWorld& w() { return *host.world; }
    Actor& p() { return w().actors[player]; }
    // The cast result is dereferenced without a check, so this is valid only while the player
    // still has its ZRPL controller; a test that swaps the controller must not call it afterwards.
    ZrplController& zrpl() { return *controller_as<ZrplController>(p().controller.get()); }

    size_t robot(std::string_view name, Vec3 pos, std::array<int16_t, 2> size = {150, 150})
    {
        Actor a = new_actor(true, "BBOT", name);
        a.position = pos;
        a.sprite_size = size;
        a.controller = std::make_unique<BbotController>(0.5f, 0, 0);
        return push_actor(w(), std::move(a));
    }
    Actor& actor(size_t row) { return w().actors[row]; }
    BbotController& bbot(size_t row) { return *controller_as<BbotController>(actor(row).controller.get()); }
    // An actor with no current animation reads as an empty string.
    std::string anim(size_t row) { return actor(row).anim.current.value_or(""); }
};

}  // namespace vask::test
