// A small scene for the engine host's tests, written with the scene, archive
// and sound writers and played by the real game app: sprites, an animation,
// spots, item boxes and characters, scene art and a shared art archive, and
// sound banks. The scene's objects are listed as the logic runner lists them
// when a scene's logic starts, so a WorldEngine over the app's world can be
// driven slot by slot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/world.hpp"
#include "platform/log.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {

// The scene "we01": record order
//   1 2DOB "crate"  (100, 50) 40 x 20, depth 10, second name "box12", hotspot (100, 50)-(140, 70)
//   2 2DOB "Crate"  (300, 200) 40 x 20, depth 10, hotspot (300, 200)-(340, 220)
//   3 ANIM "wheel"  (0, 0) 6 frames of 10 x 10, depth 5
//   4 SPOT "door"   (200, 300)-(260, 360)
//   5 2DOB "crate"  (120, 60) 40 x 20, depth 10 (a second "crate" under the first)
// Art "we01": crate 40 x 20, Crate, wheel01..06, t01 and t03 (8 x 6), sprite 40 x 20.
// Shared art qj3.omt: crate 90 x 90, shared 16 x 8.
// Sounds: we.omt (scene bank: "scenesnd", "both"), bank1.omt ("one", "both"),
// bank2.omt ("two", "both"), props.omt ("key3"), interface.omt ("ifacesnd").
const Vfs& world_engine_game();

class WorldEngineTest : public ::testing::Test {
protected:
    void SetUp() override;

    World& world() { return app_->world(); }
    WorldEngine host() { return WorldEngine(world()); }
    ObjectId id(Entity e) const { return e.index; }
    // The listed object named `name` (exactly), in record order.
    ObjectId object(std::string_view name, size_t nth = 0);
    Entity entity(ObjectId id);

    // An item box or person box listed after the scene's objects.
    Entity add_box(std::string tag, std::string name, std::optional<int16_t> number, uint8_t kind, float x = 0,
                   float y = 0);
    // A character listed after the scene's objects; linked to actor `row` when given.
    Entity add_character(std::string name, std::optional<size_t> row, Placement place = {});
    // Puts an actor world with these actors into the slot; `player` is the player's row.
    template <class... A>
    void put_actors(std::optional<size_t> player, A... list)
    {
        std::vector<Actor> v;
        (v.push_back(std::move(list)), ...);
        put_actor_list(std::move(v), player);
    }
    void put_actor_list(std::vector<Actor> actors, std::optional<size_t> player);
    ActorWorld& actors();
    ActorWorldSlot& slot() { return world().resource<ActorWorldSlot>(); }

    // Names of the sound entities, in spawn order.
    std::vector<std::string> sounds();

    std::unique_ptr<App> app_;
};

}  // namespace vask::test
