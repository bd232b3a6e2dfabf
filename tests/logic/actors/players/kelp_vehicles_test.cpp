// The KELP player's boat (mode 1) and helicopter (mode 2).
#include <gtest/gtest.h>

#include "logic/actors/players/kelp.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::count_calls;
using test::PlayerWorld;

// A boat at (100, 200): hull from x 170 to 175 across, top y 275, waterline 310,
// the pointer held on the waterline so that it does not steer.
struct River : PlayerWorld {
    River() : PlayerWorld("KELP", 1, {100, 200, 0})
    {
        // The waterline lies 110 below the boat's y, so 200 + 110 = 310 is the pointer position
        // that causes no steering.
        kelp().player.target_y = 310;
        // With three lives a death leaves some over, so the boat resumes instead of ending the
        // game.
        w.scene_state.lives = 3;
    }
    KelpController& kelp() { return kind<KelpController>(); }
};

TEST(KelpRowing, the_waterline_follows_the_pointer_from_10_pixels_away_at_a_speed_by_distance)
{
    struct Case {
        int32_t target;
        float dy;
    };
    // Distances are measured from the waterline at 310: 319 is 9 away and ignored, 320 is 10 away
    // and moves the boat by 1, and 510 or 110, both 200 away, move it by 3. A fresh boat for each
    // case keeps one step from shifting the next distance.
    for (const Case& c : {Case{319, 0}, Case{320, 1}, Case{300, -1}, Case{510, 3}, Case{110, -3}}) {
        River t;
        t.kelp().player.target_y = c.target;
        t.frames(1);
        EXPECT_EQ(t.a().position.y - 200, c.dy) << c.target;
    }
}

TEST(KelpRowing, grazing_an_obstacle_by_up_to_10_pixels_pushes_the_boat_off_and_more_sinks_it)
{
    struct Case {
        const char* tag;
        float y0, y1;
        float dy;
        bool crash;
    };
    // The hull spans y 275 to 310. A rock ending at 285 overlaps its top by 10 and pushes the boat
    // down 10; one ending at 286 overlaps by 11 and sinks it. From below, a rock starting at 300
    // overlaps by 10 and pushes up, and one starting at 299 sinks it. CREV objects follow the same
    // rule as 2DOB.
    const Case cases[] = {
        {"2DOB", 200, 285, 10, false}, {"2DOB", 200, 286, 0, true},   {"2DOB", 300, 400, -10, false},
        {"2DOB", 299, 400, 0, true},   {"CREV", 200, 285, 10, false}, {"CREV", 299, 400, 0, true},
    };
    for (const Case& c : cases) {
        River t;
        // From x 150 to 200 the obstacle covers the whole hull across, so only the vertical
        // overlap decides the outcome.
        const ObjectId rock = t.object(c.tag, 150, c.y0, 50, c.y1 - c.y0, "Rock2");
        t.frames(1);
        EXPECT_EQ(t.kelp().crashed, c.crash) << c.tag << " " << c.y0 << ".." << c.y1;
        if (!c.crash) {
            EXPECT_EQ(t.a().position.y - 200, c.dy) << c.tag << " " << c.y0 << ".." << c.y1;
            continue;
        }
        EXPECT_EQ(t.kelp().sunk_on, rock);
        EXPECT_EQ(t.anim(), "death1");
        EXPECT_TRUE(t.host.sound_playing("boatbump"));
        // Only the start of the clip name is compared, which leaves the choice of pain clip open.
        EXPECT_EQ(t.kelp().player.voice.substr(0, 6), "qjpain");
    }
    River hidden;
    // These are the bounds of the 200 to 286 case above, which sinks the boat when the rock is
    // visible.
    hidden.host.add_object({.name = "rock1", .tag = "2DOB", .hidden = true, .bounds = ObjectRect{150, 200, 50, 86}});
    hidden.frames(1);
    EXPECT_FALSE(hidden.kelp().crashed) << "a hidden rock is no obstacle";
}

TEST(KelpRowing, a_sinking_boat_drifts_toward_the_rock_and_its_death_costs_a_life)
{
    River t;
    t.host.sounds.push_back("rowloop");
    const ObjectId rock = t.object("2DOB", 150, 200, 40, 86, "rock1");  // its middle 170 left of the boat's 175
    t.host.object(rock)->z = 5;
    // The frame that detects the crash does not move the boat yet, so the ten frames below account
    // for the whole drift of 24 pixels upward.
    t.frames(1);
    ASSERT_TRUE(t.kelp().crashed);
    EXPECT_FALSE(t.host.sound_playing("rowloop"));
    t.frames(10);
    // 2.4 pixels a frame: left until the boat's middle (175) no longer lies right of the rock's (170), up throughout.
    EXPECT_NEAR(t.a().position.x, 100 - 2 * 2.4, 1e-3);
    EXPECT_NEAR(t.a().position.y, 200 - 10 * 2.4, 1e-3);
    // Afloat, z is minus the waterline, as with -430 in the banks test. A sinking boat leaves that
    // rule and takes its depth from the rock, whose z is 5.
    EXPECT_EQ(t.a().position.z, -5.0f);
    // The death animation's end reaches the KELP controller: a life is lost and rowing resumes.
    t.until([&] { return !t.kelp().crashed; });
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife"}));
    EXPECT_EQ(t.w.scene_state.lives, 2);
    EXPECT_EQ(t.anim(), "idle1");
}

TEST(KelpRowing, a_gator_on_screen_sinks_the_boat_and_its_bite_costs_a_life)
{
    River t;
    const size_t gator = t.add_robot("KBOT", {120, 200, 0});
    t.frames(1);
    ASSERT_TRUE(t.kelp().crashed);
    // A gator is recorded by its actor row in hit_gator and a rock by its object id in sunk_on.
    // Only one is set by a crash here, and it goes with the animation: death2 for a gator, death1
    // for a rock.
    EXPECT_EQ(t.kelp().hit_gator, gator);
    EXPECT_FALSE(t.kelp().sunk_on);
    EXPECT_EQ(t.anim(), "death2");
    EXPECT_EQ(t.w.actors[gator].anim.current, "attack");
    t.until([&] { return t.w.scene_state.lives == 2; });
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife"}));

    River off;
    off.add_robot("KBOT", {120, 200, 0});
    off.w.scroll = {0, -400};  // the gator lies below the screen
    // The pointer is in screen coordinates, so it must follow the scroll: 310 - 400 = -90 keeps it
    // on the waterline and the boat does not steer.
    off.kelp().player.target_y = -90;
    off.frames(1);
    EXPECT_FALSE(off.kelp().crashed);
}

TEST(KelpRowing, a_gate_scores_once_when_the_boat_passes_wholly_inside_and_nudges_it_otherwise)
{
    River t;
    const ObjectId gate = t.object("LADD", 150, 250, 50, 100, "gate");
    // The gate spans y 250 to 350 and the hull, 275 to 310, fits inside. Field 744 of the gate is
    // set to 1 on passing, and three frames inside it still give a single Score.
    t.frames(3);
    EXPECT_EQ(t.host.object(gate)->fields[744], 1);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Score"}));
    EXPECT_EQ(t.kelp().player.voice.substr(0, 7), "qjlaugh");

    River part;
    // This gate starts at 280, 5 below the hull's top at 275, so the boat is moved down 5 and
    // nothing is scored in that frame.
    part.object("LADD", 150, 280, 50, 100, "gate");
    part.frames(1);
    EXPECT_EQ(part.a().position.y, 205.0f) << "moved 5 into the gate";
    EXPECT_TRUE(call_names(part.w).empty());
}

TEST(KelpRowing, the_current_carries_the_boat_off_the_left_edge_to_win_once_the_view_stands)
{
    River t;
    t.a().position.x = 0;
    t.host.scroll_speed_value = 0.1f;
    // A pending scroll holds the boat at x 0; the current takes hold only once this is cleared.
    t.host.scroll_is_pending = true;
    t.frames(5);
    EXPECT_EQ(t.a().position.x, 0.0f);
    t.host.scroll_is_pending = false;
    t.host.sounds = {"slide", "rowloop"};
    t.until([&] { return count_calls<PlayerCall::Win>(t.w) > 0; });
    EXPECT_LE(t.a().position.x, -150.0f);
    // The win comes in the first frame at or beyond -150, so the boat may overshoot by less than 2
    // pixels.
    EXPECT_GT(t.a().position.x, -152.0f);
    EXPECT_TRUE(t.host.sounds.empty());
    scroll_players(t.w, t.host, 10.0f, 3.0f);
    EXPECT_LE(t.a().position.x, -160.0f) << "the boat moves with the view";
}

TEST(KelpRowing, the_boat_stays_between_the_banks)
{
    River high;
    high.a().position.y = 20;  // top at 95
    // In both halves the pointer sits on the boat's own waterline (20 + 110 = 130, 330 + 110 =
    // 440), so the whole movement comes from the clamp. It keeps the hull's top at 100 or more and
    // the waterline at 430 or less.
    high.kelp().player.target_y = 130;
    high.frames(1);
    EXPECT_EQ(high.a().position.y, 25.0f);
    River low;
    low.a().position.y = 330;  // waterline 440
    low.kelp().player.target_y = 440;
    low.frames(1);
    EXPECT_EQ(low.a().position.y, 320.0f);
    EXPECT_EQ(low.a().position.z, -430.0f);
}

// ---- the helicopter ---------------------------------------------------------------------

struct Cave : PlayerWorld {
    Cave() : PlayerWorld("KELP", 2, {600, 190, 0}, {150, 100})
    {
        // While this is set the helicopter hovers in place; the first click clears it.
        w.scene_state.start_pending = true;
        host.scroll_is_pending = true;  // the level scrolls past
    }
    KelpController& kelp() { return kind<KelpController>(); }
};

TEST(KelpChopper, waits_for_the_first_click_then_climbs_while_the_button_is_held)
{
    Cave t;
    t.frames(5);
    EXPECT_EQ(t.a().position.y, 190.0f);
    player_click_at(t.w, t.host, InputEvent{300, 200, 0, 0});
    EXPECT_FALSE(t.w.scene_state.start_pending);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"SetRoundOver(false)"}));
    EXPECT_EQ(t.anim(), "walk");
    t.frames(10);
    EXPECT_NEAR(t.a().position.y, 190 - 10 * 1.6, 1e-3);
    // The alternate click ends the climb. Sinking runs at the same 1.6 pixels a frame as climbing,
    // so ten frames each way bring the helicopter back to 190.
    player_alt_click(t.w, t.host, InputEvent{300, 200, 0, 0});
    EXPECT_EQ(t.anim(), "walk2");
    t.frames(10);
    EXPECT_NEAR(t.a().position.y, 190, 1e-3);
}

TEST(KelpChopper, a_crash_falls_through_its_two_animations_and_restarts_the_helicopter_further_back)
{
    Cave t;
    t.w.scene_state.start_pending = false;
    t.w.scroll = {-1000, 0};
    t.host.sounds = {"chopperloop"};
    t.kelp().climbing = true;
    const size_t floater = t.add_robot("KBOT", {800, 100, 0});
    const size_t gone = t.add_robot("KBOT", {900, 600, 0});
    // Holding the climb flies the helicopter out of the top of the cave. At 1.6 a frame it takes
    // 129 frames to get from 190 past -15.
    t.until([&] { return t.kelp().crashed; });
    EXPECT_LT(t.a().position.y, -15.0f);
    EXPECT_EQ(t.anim(), "fall1");
    EXPECT_TRUE(t.host.sound_playing("choppercrash"));
    EXPECT_FALSE(t.host.sound_playing("chopperloop"));
    t.until([&] { return t.anim() == "fall2"; });
    // Cleared between the two fall animations so that the call list checked at the end holds only
    // what the restart itself emits.
    t.w.output.clear();
    t.until([&] { return !t.kelp().crashed; });
    EXPECT_GT(t.host.trace_of({"set_view_offset"}).size(), 0u);

    EXPECT_EQ(t.w.scene_state.lives, 2);
    EXPECT_EQ(t.a().position.y, 190.0f);
    // Helicopter and view shift by the same 640, so its place on screen is unchanged: 600 - 1000
    // and 1240 - 1640 are both -400. The queued scroll is then the full 1640 back to zero.
    EXPECT_EQ(t.a().position.x, 600.0f + 640);
    EXPECT_EQ(t.w.scroll[0], -1640.0f);
    EXPECT_EQ(t.host.scroll_queued, 1640);
    EXPECT_EQ(t.w.actors[floater].position.y, 355.0f) << "gators on screen go back to the water";
    EXPECT_EQ(t.w.actors[gone].position.y, 600.0f);
    EXPECT_TRUE(t.host.sound_playing("chopperloop"));
    // The restart waits for a click again, just like the first start.
    EXPECT_TRUE(t.w.scene_state.start_pending);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "SetIntro(2.5)", "SetRoundOver(true)"}));
}

TEST(KelpChopper, a_restart_at_the_end_of_the_level_moves_neither_the_helicopter_nor_the_view)
{
    Cave t;
    t.w.scroll = {-7680, 0};
    // Going idle runs the restart directly, without a crash. At -7680 the step back of 640 is not
    // taken, yet the scroll over the whole level is queued again.
    actor_go_idle(t.w, t.host, t.row);
    EXPECT_EQ(t.a().position.x, 600.0f);
    EXPECT_EQ(t.w.scroll[0], -7680.0f);
    EXPECT_EQ(t.host.scroll_queued, 7680);
}

TEST(KelpChopper, caves_crash_the_helicopter_and_a_strong_powerup_keeps_gators_away)
{
    Cave t;
    t.w.scene_state.start_pending = false;
    t.object("CREV", 700, 250, 50, 50);  // inside the lower part of the box
    t.frames(1);
    EXPECT_TRUE(t.kelp().crashed);

    Cave strong;
    strong.w.scene_state.start_pending = false;
    strong.w.scene_state.powerup_kind = 5;
    strong.w.scene_state.powerup_time = 3;
    strong.add_robot("KBOT", {620, 200, 0});
    strong.frames(3);
    EXPECT_FALSE(strong.kelp().crashed);
    // The kind stays 5 and only the time runs out, so protection depends on the remaining time and
    // not on the kind alone.
    strong.w.scene_state.powerup_time = 0;
    strong.frames(1);
    EXPECT_TRUE(strong.kelp().crashed);
}

TEST(KelpChopper, the_final_drift_wins_once_and_the_helicopter_lands_for_the_crawl)
{
    Cave t;
    t.w.scene_state.start_pending = false;
    t.host.scroll_is_pending = false;
    t.host.scroll_speed_value = 0.5f;
    t.a().position = {-100, 250, 0};
    t.host.sounds = {"chopperloop", "slide"};
    t.until([&] { return t.a().position.x <= -150; });
    // The extra frames show that Win is not repeated while the helicopter goes on down to 315 and
    // starts to crawl.
    t.frames(200);
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 1u);
    EXPECT_EQ(t.a().position.y, 315.0f);
    EXPECT_EQ(t.anim(), "crawl");
    EXPECT_TRUE(t.host.sound_playing("slime"));
    EXPECT_FALSE(t.host.sound_playing("chopperloop"));
}

TEST(KelpChopper, view_scrolls_carry_the_helicopter_and_score_every_250_pixels)
{
    Cave t;
    t.a().position.x = 6200;
    // The first mark is at x 6150. Moving 40 leaves the helicopter at 6160, short of it; 20 more
    // reach 6140, which scores and lowers the mark by 250 to 5900. The 600 after that pass both
    // 5900 and 5650, yet score once, since a call handles one mark at most.
    scroll_players(t.w, t.host, 40.0f, 0.0f);
    EXPECT_EQ(count_calls<PlayerCall::Score>(t.w), 0u);
    scroll_players(t.w, t.host, 20.0f, 0.0f);
    EXPECT_EQ(count_calls<PlayerCall::Score>(t.w), 1u);
    EXPECT_EQ(t.kelp().score_mark, 5900.0f);
    scroll_players(t.w, t.host, 600.0f, 0.0f);
    EXPECT_EQ(count_calls<PlayerCall::Score>(t.w), 2u) << "at most one a call";

    Cave start;
    setup_players(start.w, start.host, true);
    EXPECT_EQ(start.host.scroll_queued, 7680);
    EXPECT_EQ(start.anim(), "walk");
}

}  // namespace
}  // namespace vask
