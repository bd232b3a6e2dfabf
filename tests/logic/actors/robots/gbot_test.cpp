/*
 * Exercises one controller in several modes: a boxer that draws lots between swinging, advancing
 * and retreating, a robot that falls to be caught, a guard that fells a player beside it, and
 * plain walking. Many tests set the attack, timer or recovery by hand, run the frame that acts on
 * it and read the outcome from the actor, the robot calls and the logged sounds. The action timer
 * has two uses: when it runs out a boxer decides, but with attack at 1 the swing resolves instead.
 * Queued random numbers must stand in the order in which the controller draws them.
 */
#include "logic/actors/robots/gbot.hpp"

#include <gtest/gtest.h>

#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask {
namespace {

using test::events_of;
using test::RobotWorld;

// The boxing ring: the player's fighter "vrills" on the left, the robot on the right.
struct Ring {
    RobotWorld t;
    size_t vrills = 0, bot = 0;
    // The default places are 150 pixels apart, inside the 200 within which an attack decision
    // swings. Tests that move only the robot measure from 150.
    explicit Ring(float bot_x = 300, float vrills_x = 150)
    {
        t.w.sound_bank = "dgmgc";
        vrills = t.add_player(vrills_x, 200, "vrills");
        bot = t.add({.tag = "GBOT", .name = "scurvybot", .x = bot_x, .y = 200, .mode = 10});
    }
    GbotController& c() { return t.ctl<GbotController>(bot); }
    Actor& a() { return t.actor(bot); }
    // One decision: the timer runs out this frame.
    void decide()
    {
        // A frame lasts 16 ms, so 1 ms is sure to run out in it. Set attack before calling,
        // because it selects what the expiry does.
        c().action_timer = 0.001f;
        t.frame();
    }
};

TEST(GbotBoxing, decides_to_attack_advance_or_retreat_with_the_odds_of_its_skill)
{
    constexpr int kDecisions = 20000;
    for (const int16_t difficulty : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(difficulty);
        Ring r;
        // A fixed seed for each difficulty gives the same counts on every run, so the tolerance
        // below cannot fail now and then by chance.
        r.t.host.random_seed = 12345u + static_cast<uint32_t>(difficulty);
        r.c().difficulty = difficulty;
        std::array<int, 4> counts{};
        for (int i = 0; i < kDecisions; ++i) {
            // The previous decision leaves its attack, and possibly a new position and animation,
            // behind. Without this reset the rounds would not be independent samples of the same
            // situation.
            r.c().attack = 0;
            r.a().position.x = 300;  // within 200 of the opponent: the attack decision swings
            play_actor_anim(r.t.w, r.t.host, r.bot, "idle1", 0);
            r.decide();
            ++counts[static_cast<size_t>(r.c().attack)];
        }
        // Skill stops counting at 3. Difficulty 0 gives 0.2 attack, 0.3 advance and 0.5 retreat; 3
        // and 4 both give 0.5, 0.3 and 0.2. The shares add up to one, which is why no round may
        // end with attack at 0.
        const double k = difficulty == 4 ? 3 : difficulty;
        EXPECT_EQ(counts[0], 0);
        EXPECT_NEAR(counts[1] / double{kDecisions}, (2 + k) / 10, 0.015);
        EXPECT_NEAR(counts[2] / double{kDecisions}, 0.3, 0.015);
        EXPECT_NEAR(counts[3] / double{kDecisions}, (5 - k) / 10, 0.015);
    }
}

TEST(GbotBoxing, the_attack_decision_swings_close_up_and_waits_or_closes_in_from_afar)
{
    struct Case {
        const char* name;
        float bot_x;
        bool vrills_down;
        int16_t difficulty;
        // The robot advances when this draw is not above its difficulty: at 0 a draw of 0 advances
        // and 1 waits, at 2 a draw of 2 advances and 3 waits.
        uint32_t draw;  // of five, when far
        int16_t attack;
        float timer;
    };
    for (const Case& k : {
             // The opponent is at 150, so 350 is exactly 200 away and still close, while 351 is
             // far. With the opponent down, the queued 0 would mean an advance from afar, yet the
             // robot waits. The wait shrinks from 1.0 s at skill 0 to 0.6 s at skill 2.
             Case{"close", 350, false, 0, 0, 1, 0.366f},
             Case{"opponent down", 350, true, 0, 0, 0, 1.0f},
             Case{"far, waits", 351, false, 0, 1, 0, 1.0f},
             Case{"far, advances", 351, false, 0, 0, 2, 0.5f},
             Case{"far, skilled waits shorter", 351, false, 2, 3, 0, 0.6f},
             Case{"far, skilled advances", 351, false, 2, 2, 2, 0.5f},
         }) {
        SCOPED_TRACE(k.name);
        Ring r(k.bot_x);
        r.c().difficulty = k.difficulty;
        r.t.actor(r.vrills).frozen = k.vrills_down;
        r.t.host.random_queue = {9, k.draw};  // 9 of ten: the attack decision at any skill
        r.decide();
        EXPECT_EQ(r.c().attack, k.attack);
        EXPECT_FLOAT_EQ(r.c().action_timer, k.timer);
        // A decision to advance only sets attack in this frame. The walk animation starts later,
        // so idle1 is still expected for attack 2.
        EXPECT_EQ(r.a().anim.current, k.attack == 1 ? "attack" : "idle1");
    }
}

TEST(GbotBoxing, a_swing_lands_within_190_pixels_of_a_standing_opponent)
{
    struct Case {
        float bot_x;
        bool vrills_down;
        bool lands;
    };
    // 340 is 190 pixels from the opponent, the limit itself, and still lands; half a pixel more
    // misses. A frozen opponent is missed even from 150.
    for (const Case& k : {Case{340, false, true}, Case{340.5f, false, false}, Case{300, true, false}}) {
        SCOPED_TRACE(k.bot_x);
        Ring r(k.bot_x);
        r.t.actor(r.vrills).frozen = k.vrills_down;
        r.c().attack = 1;
        // The draw of 1 picks swipe2, the sound of a miss. A hit makes a robot call and plays
        // nothing itself.
        r.t.host.random_queue = {1};
        r.decide();
        if (k.lands) {
            EXPECT_EQ(r.t.robot_calls(), (std::vector<RobotCall>{RobotCall{RobotCall::VrillsHit{}}}));
            EXPECT_EQ(r.t.host.count("play_sound"), 0u);
        } else {
            EXPECT_TRUE(r.t.robot_calls().empty());
            EXPECT_EQ(r.t.host.trace_of({"play_sound"}),
                      (std::vector<std::string>{"play_sound(swipe2, dgmgc, false)"}));
        }
        EXPECT_EQ(r.c().attack, 0);
        EXPECT_EQ(r.c().action_timer, 0.5f);
    }
}

TEST(GbotBoxing, advances_to_125_pixels_from_the_opponent_and_retreats_to_350)
{
    struct Case {
        int16_t attack;
        float stop;
    };
    // With the opponent at 150, the advance ends 125 pixels away at 275 and the retreat 200 away
    // at 350. The exact comparison below also shows that the last step does not overshoot.
    for (const Case& k : {Case{2, 275}, Case{3, 350}}) {
        Ring r(300);
        r.c().attack = k.attack;
        r.c().action_timer = 100;  // no decision meanwhile
        r.t.frame();
        EXPECT_EQ(r.a().anim.current, "walk");
        r.t.frames(60);
        EXPECT_EQ(r.a().position.x, k.stop);
        EXPECT_EQ(r.a().anim.current, "idle1");
    }
}

TEST(GbotBoxing, breaking_off_stops_only_an_advance_or_retreat)
{
    for (const int16_t attack : {0, 1, 2, 3}) {
        SCOPED_TRACE(attack);
        Ring r;
        r.c().attack = attack;
        r.c().action_timer = 3;
        play_actor_anim(r.t.w, r.t.host, r.bot, "walk", 0);
        // The first row names the robot whose attack is broken off, the second the actor sent back
        // to idle. Here both are the robot.
        gbot_break_attack(r.t.w, r.t.host, r.bot, r.bot);
        const bool breaks = attack >= 2;
        EXPECT_EQ(r.c().attack, breaks ? 0 : attack);
        EXPECT_EQ(r.c().action_timer, breaks ? 0.5f : 3.0f);
        EXPECT_EQ(r.a().anim.current, breaks ? "idle1" : "walk");
    }
    Ring r;
    r.c().attack = 2;
    r.t.actor(r.vrills).frozen = true;
    gbot_break_attack(r.t.w, r.t.host, r.bot, r.vrills);
    EXPECT_EQ(r.c().attack, 0);
    EXPECT_EQ(r.t.actor(r.vrills).anim.current, "idle1") << "the frozen second actor is left as it was";
    // The fighter was in idle1 already, so the name alone would not reveal a restart; the
    // unchanged elapsed time does.
    EXPECT_EQ(r.t.actor(r.vrills).anim.elapsed, 0.25f);
    gbot_break_attack(r.t.w, r.t.host, r.vrills, r.vrills);  // not a robot: nothing
}

TEST(GbotCatch, lands_then_falls_until_caught_or_missed)
{
    struct Case {
        const char* name;
        bool player;
        bool caught;
    };
    for (const Case& k : {Case{"caught", true, true}, Case{"no player", false, false}}) {
        SCOPED_TRACE(k.name);
        RobotWorld t;
        if (k.player) t.add_player(190, 300);
        const size_t g = t.add({.tag = "GBOT", .x = 200, .y = -50, .mode = 3, .width = 40}, false);
        auto& c = t.ctl<GbotController>(g);
        t.frames(5);
        EXPECT_EQ(t.actor(g).position.y, -50.0f) << "out of play until the scene shows it";
        t.actor(g).active = t.actor(g).visible = true;
        t.actor(g).shadow = false;
        // Queued just before the landing, whose sound takes the draw: 1 picks fall2.
        t.host.random_queue = {1};
        while (c.fall_state == 0) t.frame();
        EXPECT_EQ(t.actor(g).position.y, 19.0f);
        EXPECT_EQ(t.actor(g).anim.current, "jump");
        EXPECT_EQ(t.host.trace_of({"play_sound"}), (std::vector<std::string>{"play_sound(fall2, zrmga, false)"}));
        t.frames(30);
        // State 0 covers the drop into view, and the landing at 19 leaves it and plays the jump.
        // State 2 is the fall proper and 3 the finish, where the robot goes out of play whether it
        // was caught or not.
        EXPECT_EQ(c.fall_state, 2) << "the end of the jump starts the fall";
        EXPECT_EQ(t.actor(g).anim.current, "fall");
        EXPECT_TRUE(t.actor(g).shadow);
        t.frames(100);
        EXPECT_EQ(c.fall_state, 3);
        EXPECT_FALSE(t.actor(g).active);
        EXPECT_FALSE(t.actor(g).visible);
        const auto calls = t.robot_calls();
        ASSERT_EQ(calls.size(), 1u);
        if (k.caught) {
            const auto& fish = std::get<RobotCall::FishCaught>(calls[0].value);
            // The catch reports the robot's middle, 200 + 40 / 2 = 220, not its left edge.
            EXPECT_EQ(fish.x, 220);
            EXPECT_GE(fish.y, 305);
            EXPECT_LT(fish.y, 340);
        } else {
            EXPECT_EQ(calls[0], RobotCall{RobotCall::FishMissed{}});
            // With nobody to catch it, the robot has to fall to 480 before the miss is reported.
            EXPECT_GE(t.actor(g).position.y, 480.0f);
        }
    }
}

// A guard of the flag game and a player right beside it.
struct Yard {
    RobotWorld t;
    size_t player = 0, bot = 0;
    Yard()
    {
        t.w.sound_bank = "dgmga";
        player = t.add_player(150, 100);
        bot = t.add({.tag = "GBOT", .name = "guard", .x = 100, .y = 100, .mode = 0});
    }
    GbotController& c() { return t.ctl<GbotController>(bot); }
    Actor& a() { return t.actor(bot); }
    Actor& p() { return t.actor(player); }
};

TEST(GbotGuard, turns_to_a_player_in_reach_and_swings_after_its_delay)
{
    struct Case {
        const char* name;
        float flag;
        bool player_frozen;
        uint16_t powerup;
        float delay;  // seconds; 0: never swings
    };
    for (const Case& k : {Case{"plain", 0, false, 0, 1.25f}, Case{"flag carrier", 1, false, 0, 0.25f},
                          Case{"player down", 0, true, 0, 0}, Case{"robots stopped", 0, false, 4, 0}}) {
        SCOPED_TRACE(k.name);
        Yard y;
        // The guard asks the player's controller for field 1694. A value of 1 makes the player a
        // flag carrier and cuts the wait from 1.25 s to 0.25 s.
        y.p().controller = std::make_unique<test::FieldController>(1694, k.flag);
        y.p().frozen = k.player_frozen;
        if (k.powerup) y.t.w.scene_state = {.powerup_time = 100, .powerup_kind = k.powerup};
        int swing_frame = -1;
        for (int f = 0; f < 200 && swing_frame < 0; ++f) {
            y.t.frame();
            if (y.c().attack == 1) swing_frame = f;
        }
        if (k.delay == 0) {
            EXPECT_EQ(swing_frame, -1);
            // The delay must not even have begun, so a blocked guard does not save up time towards
            // a swing.
            EXPECT_EQ(y.c().attack_delay, 0.0f);
            continue;
        }
        // The swing can only start on a frame boundary, and 1.25 s is 78.1 frames of 16 ms, so
        // about two frames of slack are allowed.
        EXPECT_NEAR(static_cast<float>(swing_frame) * 0.016f, k.delay, 0.033f);
        EXPECT_EQ(y.a().anim.current, "attack");
        ASSERT_EQ(y.t.host.trace_of({"play_sound"}).size(), 1u);
        EXPECT_TRUE(y.t.host.trace_of({"play_sound"})[0].starts_with("play_sound(ctfswipe"));
        // Heading 8192 points right, where the player stands. The facing is checked only after the
        // long wait, so the test demands no finished turn within 0.25 s.
        if (k.delay > 1) {
            EXPECT_LT(std::abs(normalised_turn(y.a().heading, 8192)), 100) << "faces the player";
        }

        // The swing resolves 0.45 s later and fells the player; the swing's end frees the robot.
        y.t.frames(30);
        EXPECT_TRUE(y.p().frozen);
        EXPECT_EQ(y.p().anim.current, "slip");
        ASSERT_EQ(y.t.host.trace_of({"say_line"}).size(), 1u);
        EXPECT_TRUE(y.t.host.trace_of({"say_line"})[0].starts_with("say_line(qjpain"));
        // With the 30 frames above this makes 1.12 s, past the one-second attack animation whose
        // end resets attack.
        y.t.frames(40);
        EXPECT_EQ(y.c().attack, 0);
        EXPECT_EQ(y.a().anim.current, "idle1");
    }
}

TEST(GbotGuard, a_swing_spares_a_player_it_may_not_hurt)
{
    struct Case {
        const char* name;
        bool hold, hidden;
        uint16_t powerup;
        bool hits;
    };
    for (const Case& k : {Case{"open", false, false, 0, true}, Case{"game held", true, false, 0, false},
                          Case{"player hidden", false, true, 0, false}, Case{"protected", false, false, 5, false}}) {
        SCOPED_TRACE(k.name);
        Yard y;
        y.t.w.scene_state.hold = k.hold;
        y.p().hidden = k.hidden;
        // This replaces the whole scene state, including the hold set above, so a case can use
        // hold or a powerup but not both.
        if (k.powerup) y.t.w.scene_state = {.powerup_time = 100, .powerup_kind = k.powerup};
        // Starts at the moment the swing resolves, so the guard's delay plays no part and only the
        // conditions for a hit are tested.
        y.c().attack = 1;
        y.c().action_timer = 0.001f;
        y.t.frame();
        EXPECT_EQ(y.p().frozen, k.hits);
        // A guard's timer stays at zero after a swing, hit or not, whereas a boxer's restarts at
        // 0.5.
        EXPECT_EQ(y.c().action_timer, 0.0f);
    }
}

TEST(GbotGuard, gets_up_after_its_recovery_and_repeats_the_interrupted_command)
{
    Yard y;
    y.a().frozen = true;
    y.c().recovery = 5.0f;
    // Position 1 means the only command has already been issued, and the script is waiting for
    // "walk". Repeating it has to run command 0 again, which changes the awaited event to "idle".
    y.a().script = ActorScript{"path", {cmd::Idle{2.0f}}, std::string("walk"), 1, 0};
    y.t.w.scene_state = {.powerup_time = 100, .powerup_kind = 4};
    y.t.frames(100);
    EXPECT_EQ(y.c().recovery, 5.0f) << "the stop powerup holds the count";
    y.t.w.scene_state = {};
    // 312 frames of 16 ms take off 4.992 s and leave 0.008 s. The next frame would go below zero,
    // and the count is held at 0 instead.
    y.t.frames(312);
    EXPECT_GT(y.c().recovery, 0.0f);
    y.t.frame();
    EXPECT_EQ(y.c().recovery, 0.0f);
    EXPECT_EQ(y.a().anim.current, "getup") << "played although it is still down";
    EXPECT_EQ(y.t.host.trace_of({"play_sound"}), (std::vector<std::string>{"play_sound(getup, dgmga, false)"}));
    EXPECT_TRUE(y.a().frozen);
    y.t.frames(60);
    EXPECT_FALSE(y.a().frozen);
    EXPECT_EQ(y.a().anim.current, "idle1");
    ASSERT_TRUE(y.a().script);
    EXPECT_EQ(y.a().script->awaited, "idle");
    // Idle time is kept in milliseconds, so the 2.0 s command starts at 2000. More than 1900 left
    // means it was issued within the last tenth of a second.
    EXPECT_GT(y.a().script->idle_time, 1900.0f) << "the idle began again";
}

TEST(GbotGuard, a_recovery_count_that_lands_exactly_on_zero_still_gets_up)
{
    Yard y;
    y.a().frozen = true;
    y.c().recovery = 0.5f;
    // 500 ms takes 0.5 s to zero in one step without going below, so a controller that looked only
    // for a negative count would never get up.
    y.t.frame(500.0f);
    EXPECT_EQ(y.c().recovery, 0.0f);
    EXPECT_EQ(y.a().anim.current, "getup");
}

TEST(GbotWalk, walks_at_its_speed_a_quarter_of_it_slowed_and_not_at_all_stopped)
{
    struct Case {
        uint16_t powerup;
        float moved;
    };
    // The speed is in pixels per millisecond: 0.03 * 1600 ms = 48. Kind 1 leaves a quarter, 12,
    // and kind 4 nothing.
    for (const Case& k : {Case{0, 48}, Case{1, 12}, Case{4, 0}}) {
        SCOPED_TRACE(k.powerup);
        RobotWorld t;
        const size_t g = t.add({.tag = "GBOT", .x = 300, .y = 100, .mode = 2, .speed = 0.03f});
        if (k.powerup) t.w.scene_state = {.powerup_time = 100, .powerup_kind = k.powerup};
        Actor& a = t.actor(g);
        a.walker_walking = true;
        // The target lies at the height of the robot's feet and far to the left, so the movement
        // is purely sideways and the walk cannot finish during the test.
        a.waypoint = {-100000, walker_feet_point(t.w, g).second, 0};
        t.frames(100);
        EXPECT_NEAR(300 - a.position.x, k.moved, 1.0f);
    }
}

TEST(GbotAnimEnd, a_hit_boxer_counters_when_close_and_lucky_and_stands_otherwise)
{
    struct Case {
        const char* name;
        float bot_x;
        int16_t difficulty;
        std::deque<uint32_t> draws;
        int16_t attack;
        const char* anim;
    };
    for (const Case& k : {
             // The counter needs a distance of at most 210 and a first draw not above the
             // difficulty. At 200 it swings at once. At 210 the attack decision finds the opponent
             // far and takes a second draw, whose 0 means advance. At 211 nothing is drawn.
             Case{"close: swings", 350, 0, {0}, 1, "attack"},
             Case{"210 away: closes in", 360, 0, {0, 0}, 2, "hit"},
             Case{"211 away: stands", 361, 0, {}, 0, "idle1"},
             Case{"unlucky", 300, 0, {1}, 0, "idle1"},
             Case{"skilled", 300, 1, {1}, 1, "attack"},
         }) {
        SCOPED_TRACE(k.name);
        Ring r(k.bot_x);
        r.c().difficulty = k.difficulty;
        r.t.host.random_queue = k.draws;
        play_actor_anim(r.t.w, r.t.host, r.bot, "hit", 1);
        // The name arrives in capitals although "hit" was played: the robot must still recognise
        // it, and pass it on in the spelling it received.
        with_controller(r.t.w, r.bot, [&](Controller* c) { c->anim_ended(r.t.w, r.t.host, r.bot, "HIT"); });
        EXPECT_EQ(r.c().attack, k.attack);
        EXPECT_EQ(r.a().anim.current, k.anim);
        EXPECT_EQ(r.t.host.random_draws, k.draws.size());
        ASSERT_FALSE(r.t.w.output.empty());
        const auto* ended = std::get_if<ActorOutput::AnimEnded>(&r.t.w.output[0].value);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->anim, "HIT");
    }
}

TEST(GbotAnimEnd, the_end_of_a_swing_frees_the_robot_and_tells_its_script)
{
    RobotWorld t;
    const size_t g = t.add({.tag = "GBOT", .mode = 0});
    auto& c = t.ctl<GbotController>(g);
    c.attack = 1;
    t.actor(g).script = ActorScript{"path", {cmd::Idle{2.0f}}, std::string("walk"), 1, 0};
    with_controller(t.w, g, [&](Controller* k) { k->anim_ended(t.w, t.host, g, "attack"); });
    EXPECT_EQ(c.attack, 0);
    EXPECT_EQ(t.actor(g).anim.current, "idle1");
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"anim"}));

    t.w.output.clear();
    t.actor(g).frozen = true;
    play_actor_anim(t.w, t.host, g, "death", 1);
    with_controller(t.w, g, [&](Controller* k) { k->anim_ended(t.w, t.host, g, "death"); });
    EXPECT_EQ(t.actor(g).anim.current, "death") << "a felled robot stays down";
    EXPECT_EQ(t.w.output.size(), 1u) << "only the animation's end";
}

}  // namespace
}  // namespace vask
