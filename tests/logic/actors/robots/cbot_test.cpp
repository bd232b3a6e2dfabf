/*
 * Runs a clam robot, built from a scene record, through frames of a RobotWorld and checks its
 * vertical patrol, its bite loop and its one-time setup. The tests add actors, advance time, then
 * read the actor, the controller and the calls logged by the fake host. Scripted random numbers
 * have to be queued before the setup draws them.
 */
#include "logic/actors/robots/cbot.hpp"

#include <gtest/gtest.h>

#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask {
namespace {

using test::RobotWorld;

TEST(CbotClam, moves_up_and_down_between_its_limits_and_turns_at_each)
{
    RobotWorld t;
    const size_t c = t.add({.tag = "CBOT", .y = 120, .mode = 2, .speed = 0.5f, .param1 = 100, .param2 = 150});
    auto& ctl = t.ctl<CbotController>(c);
    // Speed 0.5 over 20 ms gives whole pixels, so the limits can be compared exactly.
    t.frame(20.0f);  // one pixel a frame
    EXPECT_EQ(t.actor(c).anim.current, "murder") << "its first-call setup";
    EXPECT_EQ(t.actor(c).position.y, 119.0f) << "starts upward";

    std::vector<std::pair<float, uint16_t>> turns;
    float lo = 119, hi = 119;
    int16_t dir = ctl.walk_dir;
    for (int f = 0; f < 200; ++f) {
        t.frame(20.0f);
        lo = std::min(lo, t.actor(c).position.y);
        hi = std::max(hi, t.actor(c).position.y);
        if (ctl.walk_dir != dir) {
            dir = ctl.walk_dir;
            turns.push_back({t.actor(c).position.y, t.actor(c).extra_u16[1]});
        }
    }
    EXPECT_EQ(lo, 100.0f);
    EXPECT_EQ(hi, 150.0f);
    // From 119 the clam needs 19 steps to reach 100 and 50 for each crossing after that, so 200
    // frames leave room for the three turns checked here.
    ASSERT_GE(turns.size(), 3u);
    EXPECT_EQ(turns[0], (std::pair<float, uint16_t>{100.0f, 0x2000}));
    EXPECT_EQ(turns[1], (std::pair<float, uint16_t>{150.0f, 0}));
    EXPECT_EQ(turns[2], (std::pair<float, uint16_t>{100.0f, 0x2000}));
}

TEST(CbotClam, stays_put_without_limits_and_bites_louder_as_the_player_comes_level)
{
    RobotWorld t;
    const size_t p = t.add_player(0, 500, "qj", 100, 40);
    const size_t c = t.add({.tag = "CBOT", .y = 100, .mode = 2, .height = 60});
    t.frame();
    EXPECT_EQ(t.actor(c).position.y, 100.0f);
    // Middles 520 and 130: 390 apart, step 6 - 3.
    EXPECT_EQ(t.host.trace_of({"play_sound", "set_sound_volume"}),
              (std::vector<std::string>{"play_sound(clambite, zrmga, true)", "set_sound_volume(clambite, 225)"}));
    t.host.clear_calls();
    // The player's middle is now 110 + 20 = 130, level with the clam's, which gives full volume.
    // The loop is already playing, so only its volume is set again.
    t.actor(p).position.y = 110;
    t.frame();
    EXPECT_EQ(t.host.trace_of({"play_sound", "set_sound_volume"}),
              (std::vector<std::string>{"set_sound_volume(clambite, 255)"}));
}

TEST(CbotSetup, puts_a_mode_1_clam_out_of_step_and_ends_every_animation_in_idle)
{
    RobotWorld t;
    t.host.random_queue = {5};
    const size_t c = t.add({.tag = "CBOT", .mode = 1});
    setup_robot_controller(t.w, t.host, c);
    setup_robot_controller(t.w, t.host, c);
    EXPECT_EQ(t.host.random_draws, 1u) << "runs once";
    EXPECT_EQ(t.actor(c).next_idle, 6.0f);
    EXPECT_EQ(t.actor(c).idle_base, 1.0f);

    start_actor_anim(t.w, t.host, c, "attack", 1);
    // 70 frames of 16 ms are 1.12 s, past the one-second attack.
    t.frames(70);
    EXPECT_EQ(t.actor(c).anim.current, "idle1");
    EXPECT_TRUE(t.w.output.empty()) << "a clam reports no animation ends";
}

}  // namespace
}  // namespace vask
