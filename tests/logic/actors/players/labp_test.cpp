/*
 * Runs LABP actors through whole frames and checks what steering, robots, crevices, restarts,
 * pick-ups, the goal and the lasso do to them. A test builds a Lab, places objects or robots
 * around the player, sometimes presets controller fields, and then advances with frames or until.
 * Results are read from the actor, its controller, the fake host's record and the calls queued in
 * the world's output. That output piles up over the frames, so a test that wants only the later
 * calls has to clear it first.
 */
#include "logic/actors/players/labp.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::count_calls;
using test::PlayerWorld;

struct Lab : PlayerWorld {
    // Position is the top left corner of the player's box; his centre lies 75 right of it and 75
    // below. The default (100, 100) therefore gives the centre (175, 175), around which the tests
    // place their objects.
    explicit Lab(int16_t mode = 0, Vec3 pos = {100, 100, 0}) : PlayerWorld("LABP", mode, pos) {}
    LabpController& labp() { return kind<LabpController>(); }
};

TEST(LabpWalk, walks_to_the_pointer_and_stands_there)
{
    Lab t;  // centre (175, 175)
    player_steer_to(t.w, t.host, 375, 175);
    EXPECT_TRUE(t.a().walker_walking);
    // -1 means that no side for sliding past obstacles has been chosen yet; a new walk has to
    // begin in that state.
    EXPECT_EQ(t.labp().walk_side, -1);
    t.until([&] { return !t.a().walker_walking; });
    // The walk runs along x, so the stopping distance shows there and gets the wider tolerance,
    // while y must hardly drift.
    EXPECT_NEAR(t.a().position.x + 75, 375, 10);
    EXPECT_NEAR(t.a().position.y + 75, 175, 2);
    EXPECT_EQ(t.anim(), "idle1");
    EXPECT_EQ(test::events_of(t.w), (std::vector<std::string>{"walk", "walkgrid", "run"}));
}

TEST(LabpWalk, random_walks_over_a_walk_mask_keep_headings_in_range_and_the_centre_off_blocked_cells)
{
    Lab t(0, {255, 255, 0});
    // A 64 x 48 mask with a border and scattered blocks, the start cell free.
    t.w.mask_width = 64;
    t.w.mask_height = 48;
    t.w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
    // A fixed seed and raw mt19937 output give the same mask and the same targets on every run.
    std::mt19937 rng(7);
    auto& mask = *t.w.walk_mask;
    // The border is blocked, and so is about one inner cell in nine. Columns and rows 30 to 36
    // stay free because the start centre, (330, 330), lies in cell (33, 33). Border cells draw no
    // random number, so reordering this condition would change the mask and all later targets.
    for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 64; ++c)
            if (r == 0 || c == 0 || r == 47 || c == 63 || (rng() % 9 == 0 && (c < 30 || c > 36 || r < 30 || r > 36)))
                mask[r * 64 + c] = 1;
    // A cell is 10 pixels wide, so (330, 330) reads index 33 * 64 + 33. The sign tests must come
    // first, as a float of -1 or less has no defined conversion to size_t.
    const auto free_at = [&](float x, float y) {
        return x >= 0 && y >= 0 && mask[static_cast<size_t>(y / 10) * 64 + static_cast<size_t>(x / 10)] == 0;
    };
    int standing = 0;
    float travelled = 0;
    for (int f = 0; f < 6000; ++f) {
        const Vec3 before = t.a().position;
        // A new target every 150 frames, or 2.4 s, makes 40 targets in the run, and walks may be
        // cut short by the next one.
        if (f % 150 == 0) {
            // The pointer is in screen space; the view follows the player.
            const int32_t x = static_cast<int32_t>(rng() % 640), y = static_cast<int32_t>(rng() % 480);
            player_steer_to(t.w, t.host, x, y);
        }
        update_actors(t.w, t.host, 16.0f);
        const Actor& a = t.a();
        // A full turn is 16384 units, so a heading ends at 16383 and the shortest turn never
        // exceeds half of that, 8192.
        ASSERT_LE(a.heading, 16383);
        ASSERT_LE(std::abs(int32_t{a.walker_turn}), 8192);
        ASSERT_TRUE(free_at(a.position.x + 75, a.position.y + 75)) << "frame " << f;
        travelled += std::hypot(a.position.x - before.x, a.position.y - before.y);
        standing = a.walker_walking ? 0 : standing + 1;
        // He gets 80 frames, 1.28 s, after stopping to finish a turn; only then does a remaining
        // turn count as stuck.
        if (standing > 80) {
            ASSERT_EQ(a.walker_turn, 0) << "a turn left pending after the walk, frame " << f;
        }
    }
    EXPECT_GT(travelled, 5000.0f) << "the player must get around, not stick";
}

TEST(LabpRobots, a_shock_freezes_the_player_and_restarts_him_at_the_robots_restart_point)
{
    Lab t(1, {100, 100, 0});
    const size_t robot = t.add_robot("LBOT", {125, 125, 0});  // its centre (175, 175) is the player's
    t.w.actors[robot].script_name = "jelly3";
    t.host.random_queue = {1};
    t.frames(1);
    EXPECT_TRUE(t.a().frozen);
    EXPECT_EQ(t.anim(), "shock");
    EXPECT_EQ(t.w.actors[robot].anim.current, "attack");
    EXPECT_EQ(t.labp().restart_point, 3);
    EXPECT_EQ(t.labp().player.voice, "qjzapped");
    t.frames(5);
    // The total covers all six frames, so a shock that started again on a later frame would raise
    // it.
    EXPECT_EQ(t.host.trace_of({"play_sound"}).size(), 2u) << "one shock for as long as he is frozen";

    t.until([&] { return t.w.scene_state.lives == 2; });
    EXPECT_EQ(t.a().position, (Vec3{1202, 519, 0}));
    EXPECT_EQ(t.a().heading, 0);
    EXPECT_FALSE(t.a().frozen);
    // The view is 320 - 1202 = -882 across and 240 - 519 = -279 down, measured from the restart
    // position.
    EXPECT_EQ(t.host.view, (ViewOffset{-882, -279}));
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "SetIntro(2.5)"}));
}

TEST(LabpRobots, the_last_life_ends_the_game_without_a_restart)
{
    Lab t(1);
    t.w.scene_state.lives = 1;
    t.add_robot("LBOT", {125, 125, 0});
    t.until([&] { return t.w.scene_state.lives == 0; });
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "GameOver"}));
    EXPECT_TRUE(t.a().frozen);
}

TEST(LabpCrevices, stepping_into_a_crevice_loses_balance_once_and_a_strong_powerup_protects)
{
    Lab t;
    t.object("CREV", 150, 150, 50, 50);
    t.frames(100);
    EXPECT_EQ(t.host.count("play_sound"), 1u) << "qjlosingbalance once while he stays inside";
    // losing_balance ends with the slip, but in_crevice stays set while he stands inside, which
    // keeps the slip from starting again.
    EXPECT_FALSE(t.labp().losing_balance) << "over when the slip ends";
    EXPECT_TRUE(t.labp().in_crevice);
    player_steer_to(t.w, t.host, 100, 175);  // steering works again
    EXPECT_TRUE(t.a().walker_walking);

    Lab strong;
    strong.object("CREV", 150, 150, 50, 50);
    // The robot shares his centre, so this one run shows the power-up holding off both the slip
    // and the shock.
    strong.add_robot("LBOT", {125, 125, 0});
    strong.w.scene_state.powerup_time = 5;
    strong.w.scene_state.powerup_kind = 5;
    strong.frames(10);
    EXPECT_FALSE(strong.labp().losing_balance);
    EXPECT_FALSE(strong.a().frozen);
}

TEST(LabpRestart, puts_the_player_back_and_the_view_so_that_he_is_not_right_of_or_below_the_centre)
{
    struct Case {
        float x, y;
        ViewOffset view;
    };
    // The offset is 320 - x and 240 - y, capped at 0. (300, 200) would give (20, 40) and becomes
    // (0, 0); (500, 600) gives (-180, -360).
    for (const Case& c : {Case{300, 200, {0, 0}}, Case{500, 600, {-180, -360}}}) {
        Lab t;
        const size_t robot = t.add_robot("LBOT", {600, 600, 0});
        start_actor_anim(t.w, t.host, robot, "walk", 0);
        t.labp().start_x = c.x;
        t.labp().start_y = c.y;
        t.labp().start_heading = 4096;
        // Going idle is what carries out the restart: it takes the three start values set above
        // and also resets the view, the intro time and the robots.
        actor_go_idle(t.w, t.host, t.row);
        EXPECT_EQ(t.a().position, (Vec3{c.x, c.y, 0}));
        EXPECT_EQ(t.a().heading, 4096);
        EXPECT_EQ(t.host.view, c.view);
        EXPECT_EQ(t.w.scroll[0], c.view.x);
        EXPECT_EQ(t.w.scene_state.intro_time, 2.5f);
        EXPECT_EQ(t.w.actors[robot].anim.current, "idle1") << "the robots go idle";
    }
}

TEST(LabpPickUps, keys_open_their_doors_and_make_them_walkable_and_passing_an_open_door_scores)
{
    Lab t;
    t.w.mask_width = 64;
    t.w.mask_height = 48;
    // Every cell starts blocked, so each cell the door opens shows up.
    t.w.walk_mask = std::vector<uint8_t>(64 * 48, 1);
    const ObjectId key = t.object("LKEY", 160, 160, 30, 30, "key2", 1);
    const ObjectId door = t.object("LADD", 300, 100, 40, 100, "door");  // taller than wide
    const ObjectId other = t.object("LADD", 400, 100, 100, 40, "other");
    // The key has number 1, which only the first door carries in field 748. Field 744 goes from 0
    // to 1 when a door opens and to 2 once he has passed it.
    t.host.object(door)->fields = {{744, 0}, {748, 1}};
    t.host.object(other)->fields = {{744, 0}, {748, 2}};
    t.frames(1);
    EXPECT_EQ(call_names(t.w),
              (std::vector<std::string>{"Emitter { x: 175, y: 175, colour: 2 }", "SetField { offset: 2176, value: 1 }",
                                        "SetField { offset: 2182, value: 1 }",
                                        "FloatScore { points: 100, x: 100, y: 100 }"}));
    EXPECT_TRUE(t.host.object(key)->hidden);
    EXPECT_EQ(t.host.object(door)->fields[744], 1);
    EXPECT_EQ(t.host.object(other)->fields[744], 0);
    EXPECT_TRUE(t.host.sound_playing("getkey"));
    // The door is unblocked 20 narrower on each side and 30 longer at both ends: column 32, rows 7..23.
    const auto& mask = *t.w.walk_mask;
    // Across, 300 + 20 and 340 - 20 meet at 320, column 32. Down, 100 - 30 = 70 and 200 + 30 = 230
    // give rows 7 and 23, the last one included.
    for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 64; ++c)
            EXPECT_EQ(mask[r * 64 + c], (c == 32 && r >= 7 && r <= 23) ? 0 : 1) << c << "," << r;

    t.w.output.clear();
    t.a().position = {245, 75, 0};  // centre (320, 150) inside the open door
    t.frames(1);
    EXPECT_EQ(t.host.object(door)->fields[744], 2);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Score"}));
}

TEST(LabpPickUps, parts_and_powerups_are_taken_when_their_centre_is_touched)
{
    Lab t;
    t.object("PART", 160, 160, 30, 30, "gear");    // no item number
    t.object("PRUP", 100, 100, 10, 10, "far", 5);  // centre (105, 105) inside the player
    t.object("PART", 400, 400, 30, 30, "away", 2);
    t.frames(1);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Emitter { x: 175, y: 175, colour: 0 }", "ClearMessages",
                                                         "Emitter { x: 105, y: 105, colour: 1 }", "PowerUp(5)"}));
    EXPECT_TRUE(t.host.object_named("gear")->hidden);
    EXPECT_FALSE(t.host.object_named("away")->hidden);
}

TEST(LabpGoal, reaching_the_rope_wins)
{
    Lab t;
    t.object("ROPE", 420, 150, 20, 50);
    setup_players(t.w, t.host, true);
    EXPECT_TRUE(t.labp().has_goal);
    // The target lies beyond the rope. Walking all the way would bring his left edge to about 425,
    // so a stop with x between 270 and 420 must come from the rope.
    player_steer_to(t.w, t.host, 500, 175);
    t.until([&] { return test::count_calls<PlayerCall::Win>(t.w) > 0; });
    EXPECT_FALSE(t.a().walker_walking);
    EXPECT_EQ(t.anim(), "idle1");
    EXPECT_LT(t.a().position.x, 420.0f);
    EXPECT_GT(t.a().position.x + 150, 420.0f);
}

TEST(LabpLasso, a_throw_ends_in_the_rope_idle_with_its_swing_sound_and_every_end_is_reported)
{
    Lab t(2);
    start_actor_anim(t.w, t.host, t.row, "attack02", 1);
    t.until([&] { return t.anim() == "ropeidle"; });
    EXPECT_TRUE(t.host.sound_playing("lassoswing"));
    // The size is asserted first because element 0 is read next; get_if then gives null if the
    // entry is of another kind.
    ASSERT_EQ(t.w.output.size(), 1u);
    const auto* ended = std::get_if<ActorOutput::AnimEnded>(&t.w.output[0].value);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->anim, "attack02");
}

}  // namespace
}  // namespace vask
