/*
 * Builds the scoring shell game through the factory, enters it and sends it the player's score
 * call. It checks that items already owned are hidden and counted, and that a hit's points depend
 * on the lives left.
 */
#include "logic/scenes/dgmgb01.hpp"

#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

TEST(ScoringShellGame, the_factory_builds_it_and_enter_hides_owned_items_and_loads_its_banks)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("dgmgb01");
    ASSERT_NE(dynamic_cast<ScoringShellGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 3);
    EXPECT_EQ(scene->base().game, 2);

    FakeHost host;
    host.add_object({.name = "boot2", .tag = "BOOT", .number = 1, .collectible = true});
    host.add_object({.name = "boot4", .tag = "BOOT", .number = 3, .collectible = true});
    // Item flags are indexed by the object's number, so flag 3 of area 3 marks boot4, whose number
    // is 3, and leaves boot2 visible.
    host.progress_block.areas[3].item_flags[3] = 1;
    scene->enter(host);
    EXPECT_EQ(scene->base().collected, 1);
    EXPECT_TRUE(host.object_named("boot4")->hidden);
    EXPECT_FALSE(host.object_named("boot2")->hidden);
    EXPECT_EQ(host.sound_banks, (Trace{"booty", "dgmgb", "qj"}));
}

TEST(ScoringShellGame, a_hit_is_worth_50_and_10_for_each_life_held_and_the_score_stops_at_32000)
{
    struct Case {
        int16_t lives, score, expected;
    };
    const Case cases[] = {
        {5, 0, 100}, {3, 100, 180}, {1, 0, 60}, {0, 0, 50}, {5, 31950, 32000}, {5, 32000, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " lives, score " << c.score);
        FakeHost host;
        ScoringShellGame scene;
        scene.enter(host);
        // Written after enter, so that the values enter sets up can't replace the case's own.
        scene.base_mut().lives = c.lives;
        scene.base_mut().score = c.score;
        apply_player_call(scene, host, PlayerCall{PlayerCall::Score{}});
        EXPECT_EQ(scene.base().score, c.expected);
    }
}

}  // namespace
}  // namespace vask
