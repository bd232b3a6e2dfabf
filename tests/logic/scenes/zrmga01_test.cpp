/*
 * These cases drive the BoatCrossing scene through its public steps (enter, update, input,
 * scroll_done, finish) and compare its base, its crossing state, the boat actors and the host's
 * call record with worked values. Most of them go through Crossing::enter, which starts the scene
 * in Lives mode and empties the record, and then overwrite single fields to set up the situation
 * under test. Lives and checkpoint_lives together decide what a crossing scores, so several cases
 * set one and let the other keep its value from enter.
 */
#include "logic/scenes/zrmga01.hpp"

#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "tests/logic/scenes/zrmg_fixture.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// The boat crossing with the player boat at (300, 400) and its ten boat
// robots (100 x 60): "boatbot01" and "boatbot02" four each, "boatbot03" two.
struct Crossing : test::ZrWorld {
    explicit Crossing(bool with_world = true) : ZrWorld({300, 400, 0}, with_world)
    {
        if (!with_world) return;
        for (const auto& [name, count] :
             {std::pair{"boatbot01", 4}, std::pair{"boatbot02", 4}, std::pair{"boatbot03", 2}})
            for (int n = 0; n < count; ++n) boats.push_back(robot(name, {0, 0, 0}, {100, 60}));
    }
    // The mode has to be set before scene.enter runs. Clearing the calls afterwards means a later
    // trace or count holds only what the test itself caused, not the sounds loaded and pointer
    // moves made on entry.
    void enter()
    {
        scene.base_mut().mode = SceneMode::Lives;
        scene.enter(host);
        host.clear_calls();
    }
    BoatCrossing scene;
    // b and s refer into scene, so scene must stay declared before them: members are initialised
    // in declaration order.
    SceneBase& b = scene.base_mut();
    BoatCrossingState& s = scene.state_mut();
    std::vector<size_t> boats;  // rows: boatbot01 0..3, boatbot02 0..3, boatbot03 0..1

    Actor& boat(size_t i) { return actor(boats[i]); }
};

// One draw picks the first lane's side, and the lanes then alternate. Each lane draws its speed as
// 0.25 * (draw + 1), then whether it has a second boat, then a pair, repeated while that pair is
// taken, and a spacing only if there is a second boat. Pair n covers boats 2n and 2n + 1, so pair
// 4 is boats 8 and 9.
TEST(BoatCrossing, lanes_take_four_different_pairs_alternate_their_side_and_space_a_second_boat)
{
    Crossing t;
    t.host.view = ViewOffset{0, -100};
    t.host.random_queue = {
        1,              // lane 0 starts at the left edge
        3, 1, 0, 1,     // lane 0: speed 1.0, two boats, pair 0 (boatbot01 0-1), the second at -2 w
        0, 0, 0, 2,     // lane 1: speed 0.25, one boat, pair 0 taken, pair 2 (boatbot02 0)
        1, 1, 4, 2,     // lane 2: speed 0.5, two boats, pair 4 (boatbot03 0-1), the second at -3.5 w
        2, 0, 2, 4, 1,  // lane 3: speed 0.75, one boat, pairs 2 and 4 taken, pair 1 (boatbot01 2)
    };
    t.boat(7).active = true;  // switched off by the new layout
    t.scene.layout_boat_lanes(t.host);
    // All 18 queued numbers must be used; a leftover would mean that a lane skipped a draw and the
    // later lanes read shifted values.
    EXPECT_TRUE(t.host.random_queue.empty());
    EXPECT_EQ(t.s.lane_pairs, (std::array<int16_t, 4>{0, 2, 4, 1}));

    struct Expect {
        size_t boat;
        float x, y;
        uint16_t heading;
        int16_t dir, lane;
        float speed;
    };
    // y = 85 lane + 100 + 50 with the view 100 down; z = -(h / 2 + vy + y).
    const Expect expected[] = {
        {0, -100, 150, 8192, 1, 1, 1.0f}, {1, -200, 150, 8192, 1, 1, 1.0f}, {4, 640, 235, 0, 0, 2, 0.25f},
        {8, -100, 320, 8192, 1, 3, 0.5f}, {9, -350, 320, 8192, 1, 3, 0.5f}, {2, 640, 405, 0, 0, 4, 0.75f},
    };
    // For boat 0 the height is 60 and the view -100, so z is -(30 - 100 + 150) = -80. The lane
    // kept in upper_y counts from 1, while the y formula counts from 0.
    for (const Expect& e : expected) {
        const Actor& a = t.boat(e.boat);
        EXPECT_TRUE(a.active && a.visible) << e.boat;
        EXPECT_EQ(a.position.x, e.x) << e.boat;
        EXPECT_EQ(a.position.y, e.y) << e.boat;
        EXPECT_EQ(a.position.z, -(30 - 100 + e.y)) << e.boat;
        EXPECT_EQ(a.heading, e.heading) << e.boat;
        EXPECT_EQ(a.spin_angles[0], e.heading == 8192 ? 14336 : 2048) << e.boat;
        EXPECT_EQ(t.anim(t.boats[e.boat]), "walk") << e.boat;
        const BbotController& c = t.bbot(t.boats[e.boat]);
        EXPECT_EQ(c.walk_dir, e.dir) << e.boat;
        EXPECT_EQ(c.upper_y, e.lane) << e.boat;
        EXPECT_EQ(c.speed, e.speed) << e.boat;
    }
    // Boats 3 and 5 are the unused partners in lanes with a single boat; 6 and 7 belong to pair 3,
    // which was never drawn.
    for (const size_t idle : {3, 5, 6, 7}) EXPECT_FALSE(t.boat(idle).active || t.boat(idle).visible) << idle;
}

TEST(BoatCrossing, the_pair_draw_gives_up_on_a_source_that_repeats_for_ever)
{
    Crossing t;
    // With zeros only, lane 0 takes pair 0 and lane 1 then draws the same taken pair each time, so
    // the redraw loop needs a limit to end.
    t.host.random_queue.assign(5000, 0);
    t.scene.layout_boat_lanes(t.host);
    EXPECT_LT(t.host.random_draws, 5000u);
}

// The worth is 100 - 25 * (checkpoint_lives - lives), never more than 100 even when lives were
// gained, as with 3 and 5. For 2, 0 and a score of 10 it is 50, giving 60. The total is held
// between 0 and 32000: 5, 0 and 10 would give 10 - 25 = -15 and ends at 0.
TEST(BoatCrossing, a_crossing_is_worth_100_less_25_for_each_life_lost_since_the_last)
{
    struct Case {
        int16_t checkpoint, lives, score, expected;
    };
    // A crossing worth less than nothing takes points away, but the score stays at 0 or more.
    const Case cases[] = {
        {5, 5, 0, 100}, {5, 3, 0, 50},        {5, 1, 0, 0},  {5, 0, 0, 0},   {3, 5, 0, 100},
        {2, 0, 10, 60}, {5, 5, 31950, 32000}, {5, 0, 10, 0}, {5, 0, 40, 15},
    };
    for (const Case& c : cases) {
        Crossing t;
        t.enter();
        t.s.checkpoint_lives = c.checkpoint;
        t.b.lives = c.lives;
        t.b.score = c.score;
        t.scene.score_hit(t.host);
        EXPECT_EQ(t.b.score, c.expected) << c.checkpoint << " " << c.lives << " " << c.score;
        // Scoring moves the checkpoint to the current lives, so a lost life is charged to one
        // crossing only.
        EXPECT_EQ(t.s.checkpoint_lives, c.lives);
    }
}

TEST(BoatCrossing, enter_puts_the_pointer_on_the_boat_and_holds_the_game_for_2_5_s)
{
    Crossing t;
    t.host.view = ViewOffset{0, -40};
    t.w().scroll = {0, -40};
    const std::unique_ptr<SceneLogic> logic = create_scene_logic("zrmga01");
    ASSERT_NE(dynamic_cast<BoatCrossing*>(logic.get()), nullptr);
    logic->enter(t.host);
    // This is the boat's centre on screen: 300 + 150 / 2 = 375 across and 400 - 40 + 150 / 2 = 435
    // down.
    EXPECT_EQ(t.host.trace_of({"move_pointer"}), (Trace{"move_pointer(375, 435)"}));
    EXPECT_EQ(t.zrpl().player.target_x, 375);
    EXPECT_EQ(t.zrpl().player.target_y, 435);
    EXPECT_EQ(t.zrpl().start_x, 300);
    EXPECT_EQ(t.zrpl().start_y, 400);
    EXPECT_EQ(t.host.trace_of({"load_sound_bank"}), (Trace{"load_sound_bank(powerups)", "load_sound_bank(props)",
                                                           "load_sound_bank(zrmga)", "load_sound_bank(qj)"}));
    const SceneBase& b = logic->base();
    EXPECT_EQ(b.lives, 5);
    EXPECT_EQ(b.intro_time, 2.5f);
    EXPECT_TRUE(b.has_players);
    EXPECT_EQ(t.w().scene_state.intro_time, 2.5f);
    EXPECT_EQ(t.w().scene_state.lives, 5);
}

TEST(BoatCrossing, horns_and_cars_sound_every_3_to_5_s)
{
    Crossing t;
    t.enter();
    t.s.horn_clock = 0;
    t.s.horn_interval = 3;
    // 3000 ms brings the clock exactly to the interval of 3 s, which is not enough; the sound
    // needs the clock to go past it, as the next 16 ms do.
    t.scene.update(t.host, 3000);
    EXPECT_EQ(t.host.count("play_sound"), 0u);
    t.host.random_queue = {1, 3};
    t.scene.update(t.host, 16);
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(car01, zrmga, false)"}));
    EXPECT_EQ(t.s.horn_interval, 4);
    // The clock restarts from 0 and does not carry the 16 ms over.
    EXPECT_EQ(t.s.horn_clock, 0);
}

TEST(BoatCrossing, the_opening_pause_yields_to_input_only_when_the_boat_allows_it)
{
    struct Case {
        const char* what;
        bool exposed;
        bool key;
        float intro_after;
    };
    const Case cases[] = {
        {"click, not exposed", false, false, 2.5f},
        {"key, not exposed", false, true, 2.5f},
        {"click, exposed", true, false, 0},
        {"key, exposed", true, true, 0},
    };
    for (const Case& c : cases) {
        Crossing t;
        t.enter();
        // exposed_flag alone decides whether input may cut the pause short; click and key behave
        // alike.
        t.zrpl().exposed_flag = c.exposed ? 1 : 0;
        if (c.key)
            t.scene.key_down(t.host, InputEvent{0, 0, 0, kKeySpace});
        else
            t.scene.button_down(t.host, InputEvent{});
        EXPECT_EQ(t.b.intro_time, c.intro_after) << c.what;
        // The key press that ends the pause is used up by it and does not also reach the boat as
        // an action.
        EXPECT_EQ(t.host.count("player_action_key"), 0u) << c.what;
    }

    // After the pause, space presses the boat's action key and dismisses.
    Crossing t;
    t.enter();
    t.b.intro_time = 0;
    t.scene.key_down(t.host, InputEvent{0, 0, 0, kKeySpace});
    t.scene.key_down(t.host, InputEvent{0, 0, 0, 'q'});
    EXPECT_EQ(t.host.count("player_action_key"), 1u);
}

TEST(BoatCrossing, after_a_crossing_scroll_the_lanes_are_new_and_the_boat_waits_at_the_bottom)
{
    Crossing t;
    t.enter();
    t.host.view = ViewOffset{0, -200};
    t.b.powerup = PowerupKind::Speed;
    t.b.powerup_time = 4;
    t.b.intro_time = 0;
    t.b.lives = 4;
    t.p().position.y = 700;
    t.p().walker_walking = true;
    t.zrpl().exposed_flag = 1;
    const uint32_t draws = t.host.random_draws;
    t.scene.scroll_done(t.host);
    EXPECT_EQ(t.b.powerup_time, 0);
    // Even the shortest layout takes 13 draws, one for the side and at least three for each of
    // four lanes, so more than 8 can be asked for without fixing the exact number.
    EXPECT_GT(t.host.random_draws, draws + 8);  // a new layout
    EXPECT_EQ(t.p().position.y, 620);           // 420 on screen
    EXPECT_FALSE(t.p().walker_walking);
    EXPECT_EQ(t.zrpl().start_y, 620);
    // The pointer goes 25 above the boat's centre on screen.
    EXPECT_EQ(t.host.trace_of({"move_pointer"}), (Trace{"move_pointer(375, 470)"}));
    // Lives went from 5 on entry to 4, so the crossing is worth 100 - 25.
    EXPECT_EQ(t.b.score, 75);
    // With the flag cleared, input cannot skip the new pause that starts here.
    EXPECT_EQ(t.zrpl().exposed_flag, 0);
    EXPECT_EQ(t.b.intro_time, 2.5f);
    EXPECT_EQ(t.w().scene_state.intro_time, 2.5f);
}

TEST(BoatCrossing, finishing_records_a_win_and_a_round_mode_loss_with_the_crossing_sum)
{
    {
        Crossing t;
        t.enter();
        t.b.mode = SceneMode::None;  // no life bonus on top
        t.b.lives = 3;
        t.scene.finish(t.host, true);
        EXPECT_TRUE(t.b.result_recorded);
        EXPECT_EQ(t.b.score, 50);
        // A recorded result is not scored again. The checkpoint is now 3, equal to the lives, so
        // another crossing sum would have added a full 100.
        t.scene.finish(t.host, true);
        EXPECT_EQ(t.b.score, 50);
    }
    {
        Crossing t;
        t.enter();
        t.b.mode = SceneMode::Rounds;
        t.s.checkpoint_lives = 2;
        t.b.score = 300;
        t.scene.finish(t.host, false);
        EXPECT_EQ(t.b.lives, 0);
        // The loss sets lives to 0 before the sum is taken, so both lives since the checkpoint of
        // 2 are charged: 100 - 2 * 25 = 50 on top of 300.
        EXPECT_EQ(t.b.score, 300 + 100 - 50);
        EXPECT_TRUE(t.b.result_recorded);
        EXPECT_EQ(t.s.checkpoint_lives, 0);
    }
    {
        // A round lost after five lives went since the last crossing: 100 - 125
        // would leave a negative best score; it is held at 0.
        Crossing t;
        t.enter();
        t.b.mode = SceneMode::Rounds;
        t.s.checkpoint_lives = 5;
        t.b.score = 20;
        t.scene.finish(t.host, false);
        EXPECT_EQ(t.b.score, 0);
        EXPECT_TRUE(t.b.result_recorded);
    }
    {
        Crossing t;
        t.enter();
        // The mode is still Lives from enter(). A loss here ends the game and starts the 2.5 s end
        // time but leaves the result unrecorded, unlike a loss in Rounds mode.
        t.scene.finish(t.host, false);
        EXPECT_EQ(t.b.lives, 0);
        EXPECT_TRUE(t.b.game_over);
        EXPECT_FALSE(t.b.result_recorded);
        EXPECT_EQ(t.b.end_time, 2.5f);
        EXPECT_TRUE(t.host.bars_half_requested);
        EXPECT_TRUE(t.scene.finished());
    }
}

TEST(BoatCrossing, without_an_actor_world_the_harbour_still_sounds)
{
    Crossing t(false);
    t.enter();
    EXPECT_FALSE(t.b.has_players);
    // With an interval of 0, the first 16 ms are enough to set off a sound.
    t.s.horn_interval = 0;
    t.scene.update(t.host, 16);
    EXPECT_EQ(t.host.count("play_sound"), 1u);
    t.scene.scroll_done(t.host);
    t.scene.pointer_moved(t.host, 10, 10);
    // Scoring needs no actors: scroll_done still adds the full 100, as no life was lost, and the
    // pointer move changes nothing.
    EXPECT_EQ(t.b.score, 100);
}

}  // namespace
}  // namespace vask
