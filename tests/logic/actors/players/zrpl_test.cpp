/*
 * Runs a ZRPL player in a small actor world and checks the calls it queues, its position,
 * animation and sounds. Mode 0 is the crossing game, with steering, cars and crevices to slip on;
 * mode 2 is the running game, where a crevice costs a life. Most tests set up a scene, step 16 ms
 * frames, then compare the queued calls in order. That output builds up across frames, so a later
 * comparison lists earlier calls too unless the test clears it.
 */
#include "logic/actors/players/zrpl.hpp"

#include <gtest/gtest.h>

#include <random>

#include "logic/actors/robots/bbot.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::count_calls;
using test::PlayerWorld;

// The 150 by 150 sprite of PlayerWorld puts his centre 75 right of and below his position, which
// explains most of the numbers below: position (300, 300) means centre (375, 375).
struct Road : PlayerWorld {
    explicit Road(int16_t mode = 0, Vec3 pos = {300, 300, 0}) : PlayerWorld("ZRPL", mode, pos) {}
    ZrplController& zrpl() { return kind<ZrplController>(); }
    // A patrolling car of the given group.
    size_t car(float x, float y, int16_t group)
    {
        const size_t r = add_robot("BBOT", {x, y, 0});
        // add_robot leaves the default controller in place, so it is replaced here; the crash
        // tests need a car with a group and a stop_mark.
        w.actors[r].controller = std::make_unique<BbotController>(0.5f, group, 0);
        return r;
    }
};

TEST(ZrplCrash, a_car_crashes_into_him_from_129_pixels_left_but_not_130)
{
    struct Case {
        float car_x;
        uint16_t powerup_kind;
        float powerup_time;
        bool crash;
    };
    // He stands at x 300. On the left a car at 171 (129 away) hits and one at 170 does not; on the
    // right 339 hits and 340 does not. Powerup kind 5 protects him while time remains: with 3 left
    // the car at 171 passes, with 0 it crashes.
    const Case cases[] = {{170, 0, 0, false}, {171, 0, 0, true}, {171, 5, 3, false},
                          {171, 5, 0, true},  {339, 0, 0, true}, {340, 0, 0, false}};
    for (const Case& c : cases) {
        Road t;
        t.car(c.car_x, 300, 4);
        t.w.scene_state.powerup_kind = c.powerup_kind;
        t.w.scene_state.powerup_time = c.powerup_time;
        t.frames(1);
        EXPECT_EQ(t.zrpl().is_hit, c.crash) << c.car_x << " powerup " << c.powerup_kind << "/" << c.powerup_time;
    }
}

TEST(ZrplCrash, stops_the_cars_group_until_the_crash_ends_then_costs_a_life_and_restarts_at_the_start)
{
    Road t(0, {300, 300, 0});
    const size_t car = t.car(200, 310, 4);
    // A car of another group, far from him. It shows that the mark left by a crash is the group of
    // the car that hit (4) and is written to cars outside that group as well.
    const size_t other = t.car(600, 0, 7);
    // Moved off the start before the first frame, so the restart checks below can tell the start
    // (300, 300) from the place of the crash.
    t.a().position = {320, 280, 0};
    t.a().heading = 1000;
    t.a().walker_walking = true;
    t.frames(1);
    ASSERT_TRUE(t.zrpl().is_hit);
    // The restart puts him at x 300, just 100 right of this car and so within the 129 that
    // crashes; left active, it could hit him again.
    t.w.actors[car].active = false;  // the car has passed
    EXPECT_TRUE(t.a().frozen);
    EXPECT_FALSE(t.a().walker_walking);
    EXPECT_EQ(t.anim(), "carcrash3");
    EXPECT_EQ(t.w.actors[car].anim.current, "hit");
    EXPECT_EQ(t.zrpl().crash_timer, 4);
    EXPECT_EQ(controller_as<BbotController>(t.w.actors[other].controller.get())->stop_mark, 4);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"SetField { offset: 2128, value: 4 }"}));

    // The lost life is the signal that the crash has run its course; the mark is cleared and the
    // restart done by the same frame.
    t.until([&] { return t.w.scene_state.lives == 2; });
    EXPECT_EQ(controller_as<BbotController>(t.w.actors[other].controller.get())->stop_mark, 0);
    EXPECT_EQ(call_names(t.w),
              (std::vector<std::string>{"SetField { offset: 2128, value: 4 }", "SetField { offset: 2128, value: 0 }",
                                        "LoseLife", "SetIntro(2.5)"}));
    EXPECT_EQ(t.a().position.x, 300.0f);
    EXPECT_EQ(t.a().position.y, 300.0f);
    // Depth follows the height on the screen: minus the sum of half the sprite (75) and y (300),
    // so -375.
    EXPECT_EQ(t.a().position.z, -(75.0f + 300.0f));
    EXPECT_EQ(t.a().heading, 12288);
    EXPECT_FALSE(t.a().frozen || t.zrpl().is_hit);
    EXPECT_EQ(t.anim(), "idle1");
}

TEST(ZrplCrash, the_last_life_hides_the_player_and_ends_the_game)
{
    // No crash is needed here: the end of the "death" animation is what takes the life. With one
    // life left it queues GameOver and no intro, and sounds still playing are stopped.
    Road t(2, {300, 300, 0});
    t.w.scene_state.lives = 1;
    t.host.sounds = {"robowalk", "canroll"};
    start_actor_anim(t.w, t.host, t.row, "death", 1);
    t.until([&] { return t.w.scene_state.lives == 0; });
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "GameOver"}));
    EXPECT_TRUE(t.a().hidden);
    EXPECT_FALSE(t.a().visible);
    EXPECT_TRUE(t.host.sounds.empty());
}

// ---- crossings ------------------------------------------------------------------------------

TEST(ZrplCrossing, arriving_at_the_top_with_a_clear_path_counts_a_crossing_and_scrolls_a_screen)
{
    struct Case {
        int16_t before;
        bool blocked_above;
        std::vector<std::string> calls;
        int32_t scroll;
    };
    // Ten crossings win. 8 becomes 9 and scrolls on by 480; 9 becomes 10 and wins without a
    // scroll; at 10 nothing more is counted. A blocked path neither counts nor scrolls.
    const std::vector<Case> cases = {
        {0, false, {"SetCrossings(1)"}, 480},
        {8, false, {"SetCrossings(9)"}, 480},
        {9, false, {"SetCrossings(10)", "Win"}, 0},
        {10, false, {}, 0},
        {3, true, {}, 0},
    };
    for (const Case& c : cases) {
        Road t(0, {300, 10, 0});  // centre (375, 85), at the top of the view
        // 64 by 48 cells over a 640 by 480 view makes a cell 10 pixels wide and high, so (375, 25)
        // falls in column 37 of row 2.
        t.w.mask_width = 64;
        t.w.mask_height = 48;
        t.w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
        if (c.blocked_above) (*t.w.walk_mask)[2 * 64 + 37] = 1;  // (375, 25) lies on the line up
        t.w.scene_state.crossings = c.before;
        // Called directly, without running a frame, so the calls and the queued scroll come from
        // this one arrival.
        t.a().controller->walk_finished(t.w, t.host, t.row);
        EXPECT_EQ(call_names(t.w), c.calls) << c.before;
        EXPECT_EQ(t.host.scroll_queued, c.scroll) << c.before;
        if (c.scroll != 0) {
            EXPECT_TRUE(t.a().walker_walking) << "he walks on out of the view";
            EXPECT_EQ(t.a().waypoint, (Vec3{375, -50, 0}));
        }
    }
    // Six pixels lower than the cases above, which is already too low to count as the top.
    Road low(0, {300, 16, 0});
    low.a().controller->walk_finished(low.w, low.host, low.row);
    EXPECT_TRUE(call_names(low.w).empty()) << "not at the top yet";
}

TEST(ZrplCrossing, a_walk_to_the_top_arrives_and_crosses)
{
    Road t(0, {300, 200, 0});  // centre (375, 275)
    player_steer_to(t.w, t.host, 375, 40);
    t.until([&] { return t.w.scene_state.crossings == 1; });
    // The fake host merely records the queued scroll, so the test marks it as pending by hand. The
    // 200 frames after it must not count the same arrival twice.
    t.host.scroll_is_pending = true;  // the engine scrolls the view now
    EXPECT_EQ(t.host.scroll_queued, 480);
    EXPECT_LE(t.a().position.y, 15.0f);
    t.frames(200);
    EXPECT_EQ(t.w.scene_state.crossings, 1);
    EXPECT_LE(t.a().heading, 16383);
}

TEST(ZrplWalk, random_steering_keeps_headings_in_range_and_never_walks_below_the_view)
{
    Road t(0, {300, 200, 0});
    // The constant seed repeats the same draws on each run. A new target every 100 frames gives 40
    // walks, some cut short by the next target.
    std::mt19937 rng(3);
    for (int f = 0; f < 4000; ++f) {
        if (f % 100 == 0)
            player_steer_to(t.w, t.host, static_cast<int32_t>(rng() % 640), static_cast<int32_t>(rng() % 480));
        update_actors(t.w, t.host, 16.0f);
        ASSERT_LE(t.a().heading, 16383);
        ASSERT_LE(t.a().position.y + 75, 480.0f) << "frame " << f;
    }
}

// ---- the running game -------------------------------------------------------------------------

TEST(ZrplRun, steers_within_110_to_460_and_runs_off_the_top_to_win)
{
    Road t(2, {500, 100, 0});
    // 575 is 500 plus half the sprite, so the clamp to 460 cannot come from steering.
    t.kind<ZrplController>().player.target_x = 575;  // 0 from his middle: no steering
    t.frames(1);
    EXPECT_EQ(t.a().position.x, 460.0f) << "clamped even without steering";
    t.host.scroll_speed_value = 0.1f;
    t.until([&] { return t.a().position.y <= -150; }, 2000);
    // The output is never cleared here, so the count is a running total: 1 on the frame he passes
    // -150, then one more for each of the two frames after it.
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 1u) << "in the frame he passes the top";
    t.frames(2);
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 3u) << "raised every frame above the top";
}

TEST(ZrplRun, a_crevice_hits_him_and_the_life_restarts_in_the_middle)
{
    Road t(2, {300, 300, 0});
    t.w.scroll = {0, -40};
    t.object("CREV", 350, 350, 50, 50);
    t.frames(1);
    EXPECT_TRUE(t.zrpl().is_hit);
    EXPECT_TRUE(t.a().frozen);
    EXPECT_EQ(t.anim(), "hit1");
    // Ten characters are compared, which leaves the rest of the voice name open.
    EXPECT_EQ(t.zrpl().player.voice.substr(0, 10), "porvicpain");
    t.until([&] { return t.w.scene_state.lives == 2; });
    EXPECT_EQ(t.a().position.x, (640 - 150) / 2);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "Helper { addr: 4276832, args: [] }",
                                                         "Helper { addr: 4276704, args: [] }", "SetIntro(2.5)"}));
    // The view stood at -40, so a scroll of 40 brings it back to 0 for the new life.
    EXPECT_EQ(t.host.scroll_queued, 40);
    EXPECT_EQ(t.host.cursor, (PointerPos{320, 280}));
    EXPECT_FALSE(t.zrpl().is_hit);
}

TEST(ZrplSlip, stepping_into_a_crevice_slips_once_and_stops_the_walk)
{
    Road t(0, {300, 300, 0});
    t.object("CREV", 350, 350, 50, 50);
    t.a().walker_walking = true;
    t.frames(1);
    EXPECT_TRUE(t.zrpl().slipping);
    EXPECT_FALSE(t.a().walker_walking);
    EXPECT_EQ(t.zrpl().player.voice, "qjlosingbalance");
    player_steer_to(t.w, t.host, 100, 100);
    EXPECT_FALSE(t.a().walker_walking) << "no steering while slipping";
    t.until([&] { return !t.zrpl().slipping; });
    // He still stands in the crevice, since the walk was stopped and steering refused. A single
    // sound after 30 more frames shows that he does not slip again on the spot.
    t.frames(30);
    EXPECT_EQ(t.host.count("play_sound"), 1u);
}

TEST(ZrplPickUps, cans_count_for_the_scene_and_props_and_powerups_are_taken)
{
    Road t(2, {300, 300, 0});  // mode 2 pick box (325, 380)-(400, 390)
    // The emitter appears at the object's centre: 330 + 5 and 385 + 5 give (335, 390). A can
    // queues no Collect, unlike the numbered item below, which also sets its flag in the progress
    // block.
    t.object("PROP", 330, 385, 10, 10, "can", 15);
    t.frames(1);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Emitter { x: 335, y: 390, colour: 4 }",
                                                         "Helper { addr: 4276704, args: [] }"}));
    EXPECT_TRUE(t.host.sound_playing("canspickup"));
    t.w.output.clear();
    t.object("PROP", 330, 385, 10, 10, "item", 3);
    t.frames(1);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Emitter { x: 335, y: 390, colour: 0 }", "Collect(3)"}));
    EXPECT_EQ(t.host.progress_block.areas[0].item_flags[3], 1);
    t.w.output.clear();
    t.object("PRUP", 330, 385, 10, 10, "crazy", 5);
    t.frames(1);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Emitter { x: 335, y: 390, colour: 1 }", "PowerUp(5)"}));
    EXPECT_EQ(t.anim(), "crazyrun");
}

TEST(ZrplHooks, scrolls_move_the_pointer_target_in_the_crossing_game_and_the_runner_in_the_running_game)
{
    Road t(0);
    // In the crossing game the scroll shifts the pointer target and the cursor by 480 and leaves
    // his position alone. In the running game below, a scroll of 5 moves the runner himself from
    // 300 to 295.
    scroll_players(t.w, t.host, 0.0f, 480.0f);
    EXPECT_EQ(t.zrpl().player.target_y, 720);
    EXPECT_EQ(t.host.cursor, (PointerPos{320, 720}));
    EXPECT_EQ(t.a().position.y, 300.0f);

    Road run(2);
    setup_players(run.w, run.host, true);
    EXPECT_EQ(run.host.scroll_queued, 6240);
    scroll_players(run.w, run.host, 0.0f, 5.0f);
    EXPECT_EQ(run.a().position.y, 295.0f);
}

}  // namespace
}  // namespace vask
