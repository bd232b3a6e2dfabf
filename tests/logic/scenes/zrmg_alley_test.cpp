/*
 * Each case builds a fresh ZrWorld, calls the alley's free operations directly on its host, and
 * then reads the actor rows, the player's controller flags and the calls the host recorded. The
 * return value and the effect are checked separately: false or nullopt stands for a missing world,
 * while an operation that finds a world but declines to act still returns true or a contained
 * false. Random results are fixed by filling host.random_queue before the call.
 */
#include "logic/scenes/zrmg_alley.hpp"

#include <gtest/gtest.h>

#include "tests/logic/scenes/zrmg_fixture.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

TEST(AlleyOperations, the_scene_state_copy_carries_the_eight_values_and_the_view)
{
    test::ZrWorld t;
    t.host.view = ViewOffset{-3, -40};
    SceneBase b = new_scene_base(0, 4);
    b.intro_time = 1.5f;
    b.powerup_time = 4;
    b.powerup = PowerupKind::Strong;
    b.lives = 3;
    b.crossings = 2;
    b.started = true;
    b.game_over = true;
    b.round_over = true;
    publish_scene_state(b, t.host);
    const SceneState& s = t.w().scene_state;
    EXPECT_EQ(t.w().scroll, (std::array<float, 2>{-3, -40}));
    EXPECT_EQ(s.intro_time, 1.5f);
    EXPECT_EQ(s.powerup_time, 4);
    // The kind is published as a plain number, and Strong arrives as 5.
    EXPECT_EQ(s.powerup_kind, 5);
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.crossings, 2);
    EXPECT_TRUE(s.scripts_enabled && s.hold && s.start_pending);
    // The optional third argument takes the place of b.intro_time, which was 1.5f, in the
    // published copy.
    publish_scene_state(b, t.host, 2.5f);
    EXPECT_EQ(t.w().scene_state.intro_time, 2.5f);
}

TEST(AlleyOperations, without_a_world_every_operation_reports_it_and_touches_nothing)
{
    test::ZrWorld t({0, 0, 0}, false);
    BlastShot shot;
    SodaStock stock;
    EXPECT_EQ(zrmgb01_hit_player(t.host, false, 0, 0), std::nullopt);
    EXPECT_EQ(zrpl_player_is_hit(t.host), std::nullopt);
    EXPECT_FALSE(zrpl_pain_voice(t.host));
    EXPECT_FALSE(reset_bbot_robot(t.host, 0));
    EXPECT_FALSE(zrpl_end_crazyrun(t.host));
    EXPECT_FALSE(zrpl_center_target(t.host));
    EXPECT_FALSE(reset_bbot_attachments(t.host));
    EXPECT_FALSE(zrpl_fire_blast(t.host, shot));
    EXPECT_FALSE(zrpl_set_crazyrun(t.host, true));
    EXPECT_FALSE(zrpl_throw_can(t.host, stock));
    EXPECT_FALSE(shot.active);
    EXPECT_EQ(stock.left, 6);
    // Looking for the world and reading the view are the two calls allowed here; any other
    // recorded call fails the test.
    EXPECT_TRUE(t.host.trace_without({"take_actor_world", "get_view_offset"}).empty());
}

TEST(AlleyOperations, the_player_operations_need_a_zrpl_player_where_they_read_its_flags)
{
    // A player of another kind: no hit, no voice, no blast; the run and the throw still go.
    test::ZrWorld t;
    t.p().controller = std::make_unique<CharController>();
    // A contained false means there was a world but no hit, unlike the nullopt of the case without
    // a world.
    EXPECT_EQ(zrmgb01_hit_player(t.host, false, 300, 420), std::optional<bool>(false));
    EXPECT_EQ(zrpl_player_is_hit(t.host), std::optional<bool>(false));
    EXPECT_TRUE(zrpl_pain_voice(t.host));
    // The true above reports only that a world was there; zero draws show that no voice was
    // picked.
    EXPECT_EQ(t.host.random_draws, 0u);
    BlastShot shot;
    EXPECT_TRUE(zrpl_fire_blast(t.host, shot));
    EXPECT_FALSE(shot.active);
    EXPECT_TRUE(zrpl_set_crazyrun(t.host, true));
    EXPECT_EQ(t.anim(t.player), "crazyrun");
    SodaStock stock;
    EXPECT_TRUE(zrpl_throw_can(t.host, stock));
    EXPECT_EQ(stock.left, 5);

    // A ZRPL player busy blasting does not fire again; a hit one neither runs nor throws.
    test::ZrWorld u;
    u.zrpl().front_kill = true;
    // The assignment resets shot and passes that same object on, so the next check sees what this
    // call did to it.
    EXPECT_TRUE(zrpl_fire_blast(u.host, shot = BlastShot{}));
    EXPECT_FALSE(shot.active);
    u.zrpl().is_hit = true;
    EXPECT_TRUE(zrpl_set_crazyrun(u.host, true));
    EXPECT_TRUE(zrpl_throw_can(u.host, stock = SodaStock{}));
    EXPECT_EQ(stock.left, 6);
    EXPECT_EQ(u.host.count("play_sound"), 0u);
}

TEST(AlleyOperations, the_pain_voice_draws_one_of_fourteen_and_the_crazy_run_ends_only_itself)
{
    // The voice number is r % 14 + 1, so 0 gives qjpain1, 13 gives qjpain14, 14 wraps to qjpain1
    // and 27 to qjpain14.
    for (const uint32_t r : {0u, 13u, 14u, 27u}) {
        test::ZrWorld t;
        t.host.random_queue = {r};
        zrpl_pain_voice(t.host);
        const std::string name = "qjpain" + std::to_string(r % 14 + 1);
        EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(" + name + ", qj, false)"}));
        EXPECT_EQ(t.zrpl().player.voice, name);
        EXPECT_EQ(t.host.random_draws, 1u);
    }
    // The run is started here in mixed case, while zrpl_set_crazyrun leaves "crazyrun"; both
    // spellings have to count as the run. A throw in progress must survive.
    for (const char* anim : {"CrazyRun", "throw1"}) {
        test::ZrWorld t;
        start_actor_anim(t.w(), t.host, t.player, anim, 0);
        zrpl_end_crazyrun(t.host);
        EXPECT_EQ(t.anim(t.player), std::string(anim) == "throw1" ? "throw1" : "walk") << anim;
    }
}

}  // namespace
}  // namespace vask
