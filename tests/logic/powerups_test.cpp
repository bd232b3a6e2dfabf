/*
 * Checks the pickups' timed effects and the sparkle emitter that decorates them. apply_powerup
 * ends whatever is running, then sets the new kind's clock, sound and sparkle time; end_powerup
 * undoes the effect and clears the sprites. spawn_sparkle chooses a sprite name and place from
 * host random numbers and puts the sprite in a free slot, while scene.update ages, removes and
 * spawns. Powerup time is in seconds, the emitter's clocks in milliseconds.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/base.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct Powerups : ::testing::Test {
    // The host has to come first: the initialisers of robot and rock below call it. They receive
    // ids 1 and 2, so the first sprite spawned on this host is object 3.
    FakeHost host;
    DefaultScene scene;
    SceneBase& b = scene.b();

    ObjectId robot = host.add_object({.name = "robot", .tag = "KBOT", .state_two = true});
    ObjectId rock = host.add_object({.name = "rock", .tag = "2DOB"});
};

TEST_F(Powerups, each_kind_sets_its_clocks_and_sparkles)
{
    struct Case {
        uint16_t kind;
        const char* sound;
        float time;
        float effect_time;
        int16_t colour;
        bool flash;
    };
    // For the kinds that sparkle, effect_time is the powerup time in milliseconds, such as 15 and
    // 15000 for kind 5. Kind 0 flashes and runs for 10 seconds without sparkling.
    for (const Case& c : {Case{0, "slomopickup", 10, 0, 1, true},
                          {1, "speedpickup", 10, 10000, 2, true},
                          {2, "1uppickup", 1.5f, 0, 1, false},
                          {3, "ptspickup", 1.5f, 0, 1, false},
                          {4, "stoppickup", 10, 10000, 4, true},
                          {5, "strongpickup", 15, 15000, 2, true}}) {
        // A fresh host and scene per case, because applying a kind over a running one would first
        // end it and add calls and state changes of its own.
        FakeHost h;
        DefaultScene s;
        apply_powerup(s.b(), h, c.kind);
        EXPECT_EQ(h.trace_of({"play_sound"}), Trace{fmt::format("play_sound({}, powerups, false)", c.sound)});
        EXPECT_EQ(static_cast<uint16_t>(s.b().powerup), c.kind);
        EXPECT_EQ(s.b().powerup_time, c.time) << c.kind;
        EXPECT_EQ(s.b().effect_time, c.effect_time) << c.kind;
        EXPECT_EQ(s.b().effect_colour, c.colour) << c.kind;
        EXPECT_EQ(s.b().powerup_flash, c.flash) << c.kind;
    }
}

TEST_F(Powerups, one_up_and_points_have_their_own_effects)
{
    apply_powerup(b, host, 2);
    EXPECT_EQ(b.powerup_text, "1UP");
    EXPECT_EQ(b.powerup_anim, 1.0f);

    // The points float starts at the emitter's position, converted to a 16-bit range: 123.9 loses
    // its fraction and -40000 stops at -32768 instead of wrapping.
    b.effect_x = 123.9f;
    b.effect_y = -40000.0f;
    b.score = 7;
    apply_powerup(b, host, 3);
    EXPECT_EQ(b.float_points, 100);
    EXPECT_EQ(b.pending_bonus, 100);
    EXPECT_EQ(b.float_x, 123);
    EXPECT_EQ(b.float_y, -32768);
    EXPECT_EQ(b.float_text, "+100");

    b.pending_bonus = 60;
    apply_powerup(b, host, 3);  // the second pts first pays out the first
    // The 60 points still pending go into the score, 7 + 60 = 67, before pending_bonus is set to
    // 100 again.
    EXPECT_EQ(b.score, 67);
    EXPECT_EQ(b.pending_bonus, 100);
}

TEST_F(Powerups, stop_freezes_the_robots_until_it_ends)
{
    apply_powerup(b, host, 4);
    EXPECT_TRUE(host.object(robot)->frozen);
    EXPECT_FALSE(host.object(rock)->frozen);
    // The lookup of the scene's objects freezes the robot, id 1, and passes over the rock.
    EXPECT_EQ(host.trace(),
              (Trace{"play_sound(stoppickup, powerups, false)", "scene_objects()", "set_frozen(1, true)"}));

    host.clear_calls();
    // A sprite is planted in slot 3 to show that ending the powerup also clears the sparkles,
    // after the robots are released.
    b.effects[3] = EffectSlot{1, 77};
    b.effect_count = 1;
    end_powerup(b, host);
    EXPECT_EQ(host.trace(),
              (Trace{"stop_sound(poweralarm)", "scene_objects()", "set_frozen(1, false)", "remove_object(77)"}));
    EXPECT_EQ(b.effect_time, 0.0f);
    EXPECT_EQ(b.effect_count, 0);
    EXPECT_EQ(b.powerup, PowerupKind::Stop);  // the kind stays; only the time says it is over
    EXPECT_EQ(b.powerup_time, 0.0f);
}

// The order matters: the old kind's flag and alarm are undone before the new sound starts. Done
// the other way round, the clean-up would wipe the clocks just set for the new kind.
TEST_F(Powerups, a_new_pickup_ends_the_running_one_first)
{
    apply_powerup(b, host, 5);
    b.alarm_played = true;
    host.clear_calls();
    apply_powerup(b, host, 1);
    EXPECT_EQ(host.trace(),
              (Trace{"toggle_player_flag()", "stop_sound(poweralarm)", "play_sound(speedpickup, powerups, false)"}));
    // Strong had switched the flag on, so a single toggle brings it back to off.
    EXPECT_FALSE(host.player_flag);
    EXPECT_FALSE(b.alarm_played);
    EXPECT_EQ(b.effect_time, 10000.0f);

    host.clear_calls();
    apply_powerup(b, host, 6);  // unknown kind: ends the speed powerup, nothing starts
    EXPECT_EQ(host.trace(), (Trace{"stop_sound(poweralarm)"}));
    EXPECT_EQ(b.powerup_time, 0.0f);
    EXPECT_EQ(b.effect_time, 0.0f);
}

TEST_F(Powerups, strong_ended_in_the_dark_phase_leaves_the_flag_alone)
{
    apply_powerup(b, host, 5);
    // The player flag follows powerup_flash while strong runs. In the dark phase it is off
    // already, and since the host offers a toggle here, one more call would leave it on after the
    // end.
    b.powerup_flash = false;
    host.player_flag = false;
    host.clear_calls();
    end_powerup(b, host);
    EXPECT_EQ(host.count("toggle_player_flag"), 0u);
    EXPECT_FALSE(host.player_flag);
}

// Sparkles: the random draws' order decides name and place.
struct Sparkles : Powerups {
    Sparkles()
    {
        // A round emitter position lets the offsets be read straight from the expected
        // coordinates.
        b.effect_x = 100;
        b.effect_y = 200;
    }
};

// The draws are used in order: digit (modulo 3, plus 1), quadrant (modulo 4), x offset and y
// offset (modulo 25, plus 10). For 4, 2, 30, 7 that gives digit 2, quadrant right and up, and
// offsets 15 and 17, so 115, 183. Changing the order of the draws would change names and places.
TEST_F(Sparkles, sparkle_takes_digit_quadrant_and_offsets_from_four_draws)
{
    struct Case {
        int16_t colour;
        uint32_t r1, r2, r3, r4;
        const char* spawn;
    };
    for (const Case& c : {Case{2, 4, 2, 30, 7, "spawn_sprite(sparkr2, 115, 183, 10199)"},
                          {1, 0, 0, 0, 0, "spawn_sprite(sparky1, 110, 210, 10199)"},
                          {3, 2, 1, 24, 24, "spawn_sprite(sparkg3, 66, 166, 10199)"},
                          {7, 5, 7, 9, 49, "spawn_sprite(sparkb3, 81, 234, 10199)"},
                          {-1, 1, 6, 0, 0, "spawn_sprite(sparky2, 110, 190, 10199)"}}) {
        FakeHost h;
        DefaultScene s;
        s.b().effect_x = 100;
        s.b().effect_y = 200;
        s.b().effect_colour = c.colour;
        h.random_queue = {c.r1, c.r2, c.r3, c.r4};
        spawn_sparkle(s.b(), h);
        EXPECT_EQ(h.trace(), (Trace{"host_random()", "host_random()", "host_random()", "host_random()", c.spawn}))
            << c.colour;
        EXPECT_EQ(s.b().effects[0], (EffectSlot{1, 1}));
        EXPECT_EQ(s.b().effect_count, 1);
    }
}

// Bubbles use one draw more than sparkles and keep the emitter's height: x moves by +2 and then by
// -28, while y stays at 200.
TEST_F(Sparkles, bubbles_spread_sideways_from_five_draws)
{
    b.effect_colour = 0;
    host.random_queue = {1, 3, 25, 4, 13};
    spawn_sparkle(b, host);
    EXPECT_EQ(host.trace_of({"spawn_sprite"}), Trace{"spawn_sprite(bubble2, 102, 200, 10199)"});
    host.random_queue = {0, 0, 19, 0, 9};
    spawn_sparkle(b, host);
    EXPECT_EQ(host.trace_of({"spawn_sprite"})[1], "spawn_sprite(bubble3, 72, 200, 10199)");
    EXPECT_EQ(b.effects[1].used, 1u);
}

TEST_F(Sparkles, speed_and_stop_sparkle_only_with_a_robot_in_sight_and_waste_one_draw)
{
    apply_powerup(b, host, 1);
    b.effect_x = 100;
    b.effect_y = 200;
    host.clear_calls();
    // The leading 999 is drawn and discarded; the other four give the same result as the first row
    // of the sparkle table. Dropping the unused draw would shift all later random results.
    host.random_queue = {999, 4, 2, 30, 7};
    spawn_sparkle(b, host);
    EXPECT_EQ(host.trace_of({"spawn_sprite"}), Trace{"spawn_sprite(sparkr2, 115, 183, 10199)"});
    EXPECT_EQ(host.random_draws, 5u);

    // With the robot hidden the check stops before the first draw. The count of 1 below is the
    // sparkle spawned earlier.
    host.object(robot)->hidden = true;
    host.clear_calls();
    spawn_sparkle(b, host);
    EXPECT_EQ(host.trace(), Trace{"scene_objects()"});
    EXPECT_EQ(b.effect_count, 1);
}

TEST_F(Sparkles, strong_sparkles_around_the_player_when_there_is_one)
{
    apply_powerup(b, host, 5);
    b.effect_x = 100;
    b.effect_y = 200;
    // The player's position takes the place of the emitter's point for that spawn and does not
    // overwrite it, so the second sparkle falls back to 100, 200 plus 10 each way.
    host.player_position = LogicPoint{300, 50};
    host.random_queue = {0, 0, 0, 0};
    spawn_sparkle(b, host);
    host.player_position.reset();
    host.random_queue = {0, 0, 0, 0};
    spawn_sparkle(b, host);
    EXPECT_EQ(host.trace_of({"spawn_sprite"}),
              (Trace{"spawn_sprite(sparkr1, 310, 60, 10199)", "spawn_sprite(sparkr1, 110, 210, 10199)"}));
}

TEST_F(Sparkles, full_slots_and_refused_spawns_add_nothing)
{
    b.effect_colour = 2;
    for (EffectSlot& slot : b.effects) slot = EffectSlot{1, 500};
    spawn_sparkle(b, host);
    // A full table is noticed before any random draw, so the random sequence does not advance.
    EXPECT_TRUE(host.calls.empty());

    b.effects = {};
    b.effects[0] = EffectSlot{1, 500};
    b.effect_count = 1;
    host.refuse_spawns = true;
    spawn_sparkle(b, host);
    // A slot is filled after the host has accepted the sprite; otherwise the table would hold an
    // entry with no object behind it.
    EXPECT_EQ(b.effects[1], EffectSlot{});
    EXPECT_EQ(b.effect_count, 1);
}

TEST_F(Sparkles, stop_removes_every_sprite_in_slot_order)
{
    // The higher slot is filled first to show that removal goes by slot number and not by the
    // order of filling.
    b.effects[4] = EffectSlot{1, 40};
    b.effects[1] = EffectSlot{1, 10};
    b.effect_age[4] = 33;
    b.effect_count = 2;
    b.effect_time = 500;
    b.effect_spawn = 3;
    stop_sparkles(b, host);
    EXPECT_EQ(host.trace(), (Trace{"remove_object(10)", "remove_object(40)"}));
    EXPECT_EQ(b.effects, (std::array<EffectSlot, kEffectSlots>{}));
    EXPECT_EQ(b.effect_age[4], 0.0f);
    EXPECT_EQ(b.effect_count, 0);
    EXPECT_EQ(b.effect_time, 0.0f);
    EXPECT_EQ(b.effect_spawn, 0.0f);

    host.clear_calls();
    // Stopping twice is harmless, as empty slots lead to no host call.
    stop_sparkles(b, host);
    EXPECT_TRUE(host.calls.empty());
}

// In a frame, ageing and removal come before spawning. A new sparkle therefore does not age in its
// first frame, and the slot freed at age 30 is reused at once by object 4. The emitter's 100 ms
// are used up by 20 + 10 + 20 + 50.
TEST_F(Sparkles, the_emitter_ages_spawns_and_stops_in_the_base_step)
{
    b.effect_colour = 1;
    b.effect_time = 100;
    b.effect_life = 30;
    b.effect_interval = 15;
    host.random_queue.assign(64, 0);
    scene.update(host, 20);  // spawn clock 20 > 15: one sparkle
    EXPECT_EQ(b.effect_count, 1);
    scene.update(host, 10);  // age 10, spawn clock 10: nothing new
    EXPECT_EQ(b.effect_count, 1);
    scene.update(host, 20);  // age 30: removed; spawn clock 30: a new one
    EXPECT_EQ(host.trace_of({"remove_object"}), Trace{"remove_object(3)"});
    EXPECT_EQ(b.effect_count, 1);
    EXPECT_EQ(b.effects[0].object, 4u);
    scene.update(host, 50);  // the emitter's time is over
    EXPECT_EQ(b.effect_time, 0.0f);
    EXPECT_EQ(b.effect_count, 0);
    EXPECT_EQ(host.trace_of({"remove_object"}), (Trace{"remove_object(3)", "remove_object(4)"}));
}

// The first frame has nothing to remove. The next two each remove the previous sparkle, since an
// age of 16 has passed a life of zero, and spawn its replacement: three spawns, two removals.
TEST_F(Sparkles, zero_life_and_interval_keep_one_sparkle_flickering)
{
    b.effect_colour = 1;
    b.effect_time = 1000;
    host.random_queue.assign(64, 0);
    for (int i = 0; i < 3; ++i) scene.update(host, 16);
    EXPECT_EQ(host.count("spawn_sprite"), 3u);
    EXPECT_EQ(host.count("remove_object"), 2u);
    EXPECT_EQ(b.effect_count, 1);
}

}  // namespace
}  // namespace vask
