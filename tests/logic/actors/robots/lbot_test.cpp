/*
 * Checks how a robot that follows a script or roams freely reacts to the end of its death
 * animation, to walking, to being sent idle and to lookup by type. Some tests run whole frames;
 * others call a single controller step directly, so that nothing else in the frame interferes. The
 * mode decides much of the outcome, such as whether a dead robot is removed or returns to idle.
 * What the robot tells others is read from the world's output, as robot calls or as script events.
 */
#include "logic/actors/robots/lbot.hpp"

#include <gtest/gtest.h>

#include "logic/actors/script.hpp"
#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask {
namespace {

using test::events_of;
using test::RobotWorld;

TEST(LbotDeath, removes_a_released_robot_and_only_idles_one_that_walks_its_script)
{
    struct Case {
        int16_t mode;
        bool removed;
    };
    for (const Case& k : {Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(k.mode);
        RobotWorld t;
        const size_t r = t.add({.tag = "LBOT", .name = "orbot", .mode = k.mode});
        t.actor(r).frozen = true;  // caught in the loop
        start_actor_anim(t.w, t.host, r, "death", 1);
        // 1.12 s, enough for the one-second death animation to end and its handler to run.
        t.frames(70);
        const Actor& a = t.actor(r);
        if (k.removed) {
            EXPECT_FALSE(a.active);
            EXPECT_FALSE(a.visible);
            EXPECT_FALSE(a.frozen);
            // A removal is reported by the robot call alone; the script gets no animation event,
            // unlike in mode 0 below.
            EXPECT_EQ(t.robot_calls(), (std::vector<RobotCall>{RobotCall{RobotCall::Removed{}}}));
            EXPECT_TRUE(events_of(t.w).empty());
        } else {
            EXPECT_TRUE(a.active);
            EXPECT_EQ(a.anim.current, "idle1");
            EXPECT_TRUE(t.robot_calls().empty());
            EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"anim"}));
        }
    }
}

TEST(LbotWalkStep, stands_while_the_player_is_frozen_or_robots_are_stopped_and_halves_when_slowed)
{
    struct Case {
        const char* name;
        bool player_frozen;
        uint16_t powerup;
        float moved;
    };
    // 0.05 pixels a millisecond over 100 steps of 16 ms is 80. Slowing halves that to 40, where
    // the GBOT walker keeps only a quarter.
    for (const Case& k : {Case{"free", false, 0, 80}, Case{"player frozen", true, 0, 0}, Case{"stopped", false, 4, 0},
                          Case{"slowed", false, 1, 40}}) {
        SCOPED_TRACE(k.name);
        RobotWorld t;
        const size_t p = t.add_player(2000, 0);
        const size_t r = t.add({.tag = "LBOT", .x = 300, .y = 100, .speed = 0.05f});
        Actor& a = t.actor(r);
        t.actor(p).frozen = k.player_frozen;
        if (k.powerup) t.w.scene_state = {.powerup_time = 5, .powerup_kind = k.powerup};
        a.walker_walking = true;
        // The feet are level with the target, so all movement is along x, and the distance is too
        // great to arrive.
        a.waypoint = {-100000, walker_feet_point(t.w, r).second, 0};
        for (int f = 0; f < 100; ++f) t.ctl<LbotController>(r).walk_step(t.w, t.host, r, 16.0f);
        EXPECT_NEAR(300 - a.position.x, k.moved, 1.0f);
    }
}

TEST(LbotWalkStep, scales_its_loop_with_the_distance_to_the_player_in_mode_0)
{
    RobotWorld t;
    // Both sprites have the default size, so their middles are exactly as far apart as their
    // positions, 400 - 100 = 300.
    t.add_player(300, 400);
    const size_t r = t.add({.tag = "LBOT", .x = 300, .y = 100});
    t.actor(r).walker_walking = true;
    t.actor(r).waypoint = {-100000, 0, 0};
    t.ctl<LbotController>(r).walk_step(t.w, t.host, r, 16.0f);
    // 300 pixels away: step 6 - 3, volume 225.
    EXPECT_EQ(t.host.trace_of({"play_sound", "set_sound_volume"}),
              (std::vector<std::string>{"play_sound(robotloop, zrmga, true)", "set_sound_volume(robotloop, 225)"}));
}

TEST(LbotWalkFinished, stops_its_kinds_walking_loop_in_mode_2)
{
    struct Case {
        int16_t kind;
        const char* loop;
    };
    for (const Case& k : {Case{0, "spider"}, Case{1, "robojelly"}}) {
        RobotWorld t;
        const size_t r = t.add({.tag = "LBOT", .mode = 2, .param1 = k.kind});
        auto& c = t.ctl<LbotController>(r);
        c.move_sound = 1;
        // Pretends the loop is already playing, in step with move_sound, so that the finish has
        // something to stop. The record's param1 selects which of the two loops that is.
        t.host.sounds.push_back(k.loop);
        with_controller(t.w, r, [&](Controller* taken) { taken->walk_finished(t.w, t.host, r); });
        EXPECT_EQ(c.move_sound, 0);
        EXPECT_TRUE(t.host.sounds.empty()) << k.loop;
        // One finished walk sends all three events in this order, so a script waiting for any of
        // these movements can go on.
        EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"walk", "walkgrid", "run"}));
    }
}

TEST(LbotGoIdle, puts_the_robot_back_at_its_start_and_restarts_its_script)
{
    RobotWorld t;
    const size_t r = t.add({.tag = "LBOT", .x = 50, .y = 60, .heading = 100});
    Actor& a = t.actor(r);
    // Everything set from here on differs from the record, so the checks can tell a real return to
    // the start from values left alone.
    a.position = {300, 300, 0};
    a.heading = 5000;
    a.walker_walking = true;
    a.quiet_walk = true;
    // Both commands have been issued. A restart has to show the first one's 3.0 s as 3000 ms, with
    // the position back at 1; going on from here could not give that.
    a.script = ActorScript{"patrol", {cmd::Idle{3.0f}, cmd::Idle{9.0f}}, std::string("walk"), 2, 0};
    actor_go_idle(t.w, t.host, r);
    EXPECT_EQ(a.position, (Vec3{50, 60, 0}));
    EXPECT_EQ(a.heading, 100);
    EXPECT_FALSE(a.walker_walking);
    EXPECT_FALSE(a.quiet_walk);
    ASSERT_TRUE(a.script);
    EXPECT_EQ(a.script->pc, 1u) << "ran again from its first command";
    EXPECT_EQ(a.script->awaited, "idle");
    EXPECT_EQ(a.script->idle_time, 3000.0f);
}

TEST(LbotLookup, answers_only_for_lbot_controllers)
{
    RobotWorld t;
    const size_t l = t.add({.tag = "LBOT"});
    const size_t k = t.add({.tag = "KBOT"});
    const size_t c = test::add_char(t.w, "glimp");
    EXPECT_EQ(lbot_controller(t.w, l), &t.ctl<LbotController>(l));
    EXPECT_EQ(lbot_controller(std::as_const(t.w), l), &t.ctl<LbotController>(l));
    EXPECT_EQ(lbot_controller(t.w, k), nullptr);
    EXPECT_EQ(lbot_controller(t.w, c), nullptr);
    // While the callback runs, the controller is held outside its actor, so the lookup finds an
    // empty place. Code called from a controller has to expect null even for its own row.
    with_controller(t.w, l, [&](Controller*) { EXPECT_EQ(lbot_controller(t.w, l), nullptr) << "taken out"; });
}

}  // namespace
}  // namespace vask
