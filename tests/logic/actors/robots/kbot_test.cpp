/*
 * Tests two kinds of robot run by the same controller: a gator that walks a fixed travel, bites
 * and turns round, and a paddler that starts to float when the player comes near. The setup takes
 * its random draws first, so a test either queues them in that order or runs the setup by hand and
 * then overwrites speed and travel. After that, frames carry the robot from one state to the next,
 * with the end of an animation letting the gator go on.
 */
#include "logic/actors/robots/kbot.hpp"

#include <gtest/gtest.h>

#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask {
namespace {

using test::RobotWorld;

TEST(KbotGator, walks_its_travel_bites_at_the_end_and_turns_round_when_the_kill_ends)
{
    RobotWorld t;
    t.host.random_queue = {0, 0, 2};  // delay, the unused draw, speed 0.65: two pixels a frame
    const size_t g = t.add({.tag = "KBOT", .x = 100, .mode = 0, .param1 = 1});
    auto& c = t.ctl<KbotController>(g);

    struct Turn {
        float x;
        uint16_t heading;
    };
    std::vector<Turn> turns;
    std::vector<int16_t> bite_states{0};
    float lo = 100, hi = 100;
    int16_t direction = c.direction;
    // A leg of 320 pixels at two a frame takes 160 frames and the 1.5 s kill about 94, so two legs
    // need some 510 of the 700.
    for (int f = 0; f < 700 && turns.size() < 2; ++f) {
        t.frame();
        // Recorded before the turn is looked at, because the return to 0 comes in the same frame
        // as the turn that ends the loop.
        if (c.bite_state != bite_states.back()) bite_states.push_back(c.bite_state);
        lo = std::min(lo, t.actor(g).position.x);
        hi = std::max(hi, t.actor(g).position.x);
        if (c.direction != direction) {
            direction = c.direction;
            turns.push_back({t.actor(g).position.x, t.actor(g).heading});
            // A turn refills the travel and clears the decision flag for the new leg.
            EXPECT_EQ(c.travel, 320.0f);
            EXPECT_EQ(c.mode_flag, 0);
        }
    }
    ASSERT_EQ(turns.size(), 2u) << "the gator turns after each kill";
    EXPECT_EQ(turns[0].x, 420.0f);
    EXPECT_EQ(turns[0].heading, 0);
    EXPECT_EQ(turns[1].x, 100.0f);
    EXPECT_EQ(turns[1].heading, 8192);
    EXPECT_EQ(lo, 100.0f);
    EXPECT_EQ(hi, 420.0f);
    // With its decision flag set from the record it never snaps halfway.
    EXPECT_EQ(bite_states, (std::vector<int16_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    EXPECT_EQ(t.host.count("play_sound"), 2u);
}

TEST(KbotGator, decides_once_halfway_between_a_snap_and_a_roar)
{
    struct Case {
        uint32_t draw;
        int16_t bite_state;
        const char* anim;
        const char* sound;
    };
    for (const Case& k : {Case{1, 1, "kill", "gatorsnap"}, Case{2, 4, "idle2", "gatorroar"}}) {
        SCOPED_TRACE(k.sound);
        RobotWorld t;
        const size_t g = t.add({.tag = "KBOT", .x = 100, .mode = 0});
        auto& c = t.ctl<KbotController>(g);
        // Run by hand so that the first frame neither overwrites the speed and travel below nor
        // takes the draw queued for the decision.
        setup_robot_controller(t.w, t.host, g);
        c.speed = 0.5f;
        // Half of the 320 travel is 160, so the next step crosses the mark and triggers the
        // decision.
        c.travel = 160.5f;
        t.host.random_queue = {k.draw};
        t.host.clear_calls();
        t.frame();
        EXPECT_EQ(c.bite_state, k.bite_state);
        EXPECT_EQ(c.mode_flag, 1);
        EXPECT_EQ(t.actor(g).anim.current, k.anim);
        EXPECT_EQ(t.host.trace_of({"play_sound"}),
                  (std::vector<std::string>{std::string("play_sound(") + k.sound + ", zrmga, false)"}));
        // The animation's end lets it walk on: the travel is not used up, so no turn.
        t.frames(100);
        EXPECT_EQ(c.bite_state, 0);
        EXPECT_EQ(c.direction, 0);
        EXPECT_LT(c.travel, 160.0f);
        EXPECT_EQ(t.actor(g).anim.current, "idle1");
    }
}

TEST(KbotGator, snaps_in_three_stages_while_the_kill_plays)
{
    RobotWorld t;
    const size_t g = t.add({.tag = "KBOT", .x = 100, .mode = 0, .param1 = 1});
    auto& c = t.ctl<KbotController>(g);
    setup_robot_controller(t.w, t.host, g);
    c.speed = 0.5f;
    c.travel = 1;
    // This step uses up the last pixel of travel and starts the kill. Its 10 ms do not count
    // towards the snap, or the 330 ms below would already pass the limit.
    t.frame(10.0f);
    ASSERT_EQ(c.bite_state, 1);
    t.frame(330.0f);
    EXPECT_EQ(c.bite_state, 1) << "0.33 s is not yet past 0.333";
    t.frame(10.0f);
    EXPECT_EQ(c.bite_state, 2);
    c.snap_time = 0;
    c.bite_state = 1;
    // Without the rewind, 0.34 s + 1.34 s would pass the kill's 1.5 s and end it before the third
    // stage could be seen.
    t.actor(g).anim.elapsed = 0;  // the kill is still playing
    t.frame(1340.0f);
    EXPECT_EQ(c.bite_state, 3) << "both steps can happen in one frame";
}

TEST(KbotPaddler, floats_once_the_player_is_within_reach_and_attacks_once_closer)
{
    RobotWorld t;
    t.host.random_queue = {0, 1, 0};  // delay, reach 200, speed 0.5
    const size_t p = t.add_player(700, 300);
    const size_t k = t.add({.tag = "KBOT", .x = 300, .y = 100, .mode = 2, .param1 = 1});
    auto& c = t.ctl<KbotController>(k);
    t.frame();
    EXPECT_EQ(c.reach, 200.0f);
    EXPECT_EQ(t.actor(k).position.y, 100.0f) << "the player is out of reach";

    // Now 150 away along x, inside the reach of 200. The player is also 200 lower, which makes the
    // direct distance 250, so only x can be what counts.
    t.actor(p).position.x = 450;
    t.host.clear_calls();
    t.frames(2);
    EXPECT_FLOAT_EQ(t.actor(k).position.y, 100.0f + 2 * 16 * 0.5f * 0.2f) << "floats down: its flag is set";
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (std::vector<std::string>{"play_sound(robopaddle, zrmga, false)",
                                                                         "play_sound(floatdown, zrmga, false)"}));
    EXPECT_EQ(c.attack_played, 0);

    // 0.67 * 200 is 134: 120 away is close enough to attack, while the 150 before was not.
    t.actor(p).position.x = 420;  // within 0.67 of the reach
    t.frame();
    EXPECT_EQ(c.attack_played, 1);
    EXPECT_EQ(t.actor(k).anim.current, "attack");
    t.actor(p).position.x = 900;
    const float y = t.actor(k).position.y;
    t.frame();
    EXPECT_GT(t.actor(k).position.y, y) << "once it attacked it keeps going";

    t.actor(k).position.y = 481;
    t.frame();
    EXPECT_EQ(t.actor(k).position.y, 481.0f) << "below the screen it stops";
}

}  // namespace
}  // namespace vask
