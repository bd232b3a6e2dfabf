/*
 * Runs the falling rocks climb against a fake host and checks how rocks are dropped, moved, struck
 * against the climber and cleared away. Climb adds two characters and enters the scene; tests then
 * plant rocks or set the clock through the mutable state and call update with a frame time in ms.
 * Results are read from that same state and from the host's call trace. Random draws come from a
 * queue in the order interval, slot, x, so it must be filled before the update that uses it.
 */
#include "logic/scenes/bcmgb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/actors/world.hpp"
#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// The characters are added before enter, because that is when the scene looks up its climber.
// Clearing the calls afterwards keeps the loading done by enter out of later traces. The default
// body has y 300, past the 200 line, so rocks may drop.
struct Climb {
    FakeHost host;
    FallingRocksGame scene;
    ObjectId robot = 0, climber = 0;

    explicit Climb(ObjectRect body = {200, 300, 100, 150})
    {
        host.scene = "bcmgb01";
        host.number_generic_lines();
        robot = host.add_object({.name = "stalagbot", .tag = "CHAR", .state_two = true});
        climber = host.add_object({.name = "qj", .tag = "CHAR", .state_one = true, .bounds = body});
        scene.enter(host);
        host.clear_calls();
    }
    ClimbState& s() { return scene.state_mut(); }
    // A rock of 40 x 40 falling at (x, y) in slot k, with its sprite.
    FallingRock& rock(size_t k, float x, float y)
    {
        // A reference into the scene's own slot: tests keep the result and watch later updates
        // change it.
        FallingRock& r = s().rocks[k];
        r.sprite = host.add_object({.name = "rock", .listed = false, .sprite = true});
        r.x = x;
        r.y = y;
        r.z = 9999.0f;
        r.width = 40;
        r.height = 40;
        r.falling = true;
        return r;
    }
};

// Both characters carry the CHAR tag. The climber is the one with state_one set, not the first one
// added.
TEST(FallingRocksGame, the_factory_builds_it_and_the_climber_is_the_players_object)
{
    std::unique_ptr<SceneLogic> made = create_scene_logic("bcmgb01");
    ASSERT_NE(dynamic_cast<FallingRocksGame*>(made.get()), nullptr);
    EXPECT_EQ(made->base().area, 2);

    FakeHost host;
    host.add_object({.name = "stalagbot", .tag = "CHAR", .state_two = true});
    const ObjectId climber = host.add_object({.name = "qj", .tag = "CHAR", .state_one = true});
    FallingRocksGame scene;
    scene.enter(host);
    EXPECT_EQ(scene.state().climber, climber);
    EXPECT_EQ(host.trace_of({"load_char_anim"}), (Trace{fmt::format("load_char_anim({}, jump4)", climber),
                                                        fmt::format("load_char_anim({}, jump5)", climber)}));
    EXPECT_EQ(host.sound_banks, (Trace{"gadgets", "bcmga", "qj", "stalagbot"}));
    EXPECT_EQ(scene.base().lives, 5);

    FakeHost empty;
    FallingRocksGame alone;
    alone.enter(empty);
    EXPECT_EQ(alone.state().climber, std::nullopt);
    EXPECT_EQ(empty.count("load_char_anim"), 0u);
    alone.update(empty, 5000.0f);  // no climber: no rocks, no strikes
    EXPECT_EQ(empty.count("spawn_sceneart_anim"), 0u);
    // The clock counts seconds, so a 5000 ms frame reads 5.0. It is past the 2 s interval yet not
    // reset, since a drop needs a climber.
    EXPECT_EQ(alone.state().rock_clock, 5.0f);
}

// The frame is added to the clock before the comparison: 1.99 + 0.016 = 2.006 reaches the 2 s
// interval, 1.97 + 0.016 = 1.986 does not.
TEST(FallingRocksGame, a_rock_drops_once_the_climber_is_below_200_and_the_interval_has_run)
{
    struct Case {
        float climber_y;
        float clock;
        bool drops;
    };
    const Case cases[] = {
        {250, 1.99f, true},
        {201, 1.99f, true},
        {200, 1.99f, false},  // the climber must be lower than the line
        {250, 1.97f, false},  // 2 s before the first rock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "climber y " << c.climber_y << " clock " << c.clock);
        Climb t({200, c.climber_y, 100, 150});
        t.s().rock_clock = c.clock;
        t.host.random_queue = {3, 7, 120};
        t.scene.update(t.host, 16.0f);
        if (!c.drops) {
            EXPECT_EQ(t.host.count("spawn_sceneart_anim"), 0u);
            // With the climber at y 200 the clock runs on to 2.006 without a reset, so the rock
            // stays due.
            EXPECT_NEAR(t.s().rock_clock, c.clock + 0.016f, 1e-5);
            EXPECT_EQ(t.s().rock_interval, 2.0f);
            continue;
        }
        // Interval 3 % 5 + 1, slot 7 % 3, x 120 % 500 + 50; then 16 ms of fall at 0.25 px/ms.
        EXPECT_EQ(t.s().rock_interval, 4.0f);
        EXPECT_EQ(t.s().rock_clock, 0.0f);
        const FallingRock& r = t.s().rocks[1];
        ASSERT_TRUE(r.sprite.has_value());
        EXPECT_EQ(t.host.object(*r.sprite)->art, "rock1");
        EXPECT_EQ(t.host.trace_of({"spawn_sceneart_anim"}), (Trace{"spawn_sceneart_anim(rock1, 8, 0, 0, 0, 0)"}));
        EXPECT_TRUE(r.falling);
        EXPECT_FALSE(t.host.object(*r.sprite)->hidden);
        EXPECT_EQ(r.x, 170.0f);
        EXPECT_EQ(r.y, 4.0f);
        EXPECT_EQ(r.z, 9999.0f);
        EXPECT_EQ(t.host.object(*r.sprite)->depth, 9999.0f);
        EXPECT_FALSE(t.s().rocks[0].sprite || t.s().rocks[2].sprite);
    }
}

// The interval is drawn once, then slots until one is not falling: 3 % 3 = 0 and 5 % 3 = 2 are
// taken, 4 % 3 = 1 is free. The 0 ms frame leaves the clock at exactly 2.0, so reaching the
// interval is enough.
TEST(FallingRocksGame, the_slot_is_drawn_again_while_it_holds_a_falling_rock_and_a_resting_rock_is_reused)
{
    Climb t;
    t.rock(0, 100, 100);
    FallingRock& resting = t.rock(1, 0, 600);
    resting.falling = false;
    const ObjectId reused = *resting.sprite;
    t.rock(2, 400, 100);
    t.s().rock_clock = 2.0f;
    t.host.random_queue = {0, 3, 5, 4, 10};  // interval 1; slots 0, 2, then 1; x 60
    t.scene.update(t.host, 0.0f);
    EXPECT_EQ(t.host.random_draws, 5u);
    EXPECT_EQ(t.host.count("spawn_sceneart_anim"), 0u);
    EXPECT_EQ(t.s().rocks[1].sprite, reused);
    EXPECT_TRUE(t.s().rocks[1].falling);
    EXPECT_EQ(t.s().rocks[1].x, 60.0f);
    EXPECT_EQ(t.s().rocks[1].y, -40.0f);
    EXPECT_EQ(t.s().rock_interval, 1.0f);
}

// Drawing slots until one is free could not end here, so it must not start. The clock still
// restarts, with an interval of 2 % 5 + 1 = 3, so the missed drop is not made up at once.
TEST(FallingRocksGame, with_all_three_rocks_falling_only_the_interval_is_drawn_again)
{
    Climb t;
    for (size_t k = 0; k < 3; ++k) t.rock(k, 50.0f + 150.0f * k, 0);
    t.s().rock_clock = 2.0f;
    t.host.random_queue = {2};
    t.scene.update(t.host, 0.0f);
    EXPECT_EQ(t.host.random_draws, 1u);
    EXPECT_EQ(t.s().rock_interval, 3.0f);
    EXPECT_EQ(t.s().rock_clock, 0.0f);
    EXPECT_EQ(t.host.count("spawn_sceneart_anim"), 0u);
}

// In 100 ms the ordinary fall is 100 * 0.25 = 25 pixels. Of these cases only Speed with time left
// slows it, to 0.1 px/ms and so 10 pixels.
TEST(FallingRocksGame, rocks_fall_a_quarter_pixel_a_ms_slower_under_the_slowing_powerup_and_stop_below_the_screen)
{
    struct Case {
        PowerupKind kind;
        float powerup_time;
        float y;
    };
    const Case cases[] = {
        {PowerupKind::Slomo, 0, 125},
        {PowerupKind::Speed, 5.0f, 110},
        {PowerupKind::Speed, 0, 125},  // ended
        {PowerupKind::Stop, 5.0f, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " for " << c.powerup_time);
        Climb t({0, 300, 10, 10});  // out of the rocks' way
        t.scene.base_mut().powerup = c.kind;
        t.scene.base_mut().powerup_time = c.powerup_time;
        const FallingRock& r = t.rock(0, 500, 100);
        t.scene.update(t.host, 100.0f);
        EXPECT_FLOAT_EQ(r.y, c.y);
        EXPECT_EQ(t.host.trace_of({"move_object_to"}),
                  (Trace{fmt::format("move_object_to({}, 500, {})", *r.sprite, c.y)}));
    }

    Climb t({0, 300, 10, 10});
    // The rock must pass 480, not just reach it: 470 + 40 * 0.25 = 480 keeps falling, and 4 ms
    // more makes 481.
    const FallingRock& low = t.rock(0, 500, 470);
    t.scene.update(t.host, 40.0f);  // 470 + 10 still on screen
    EXPECT_TRUE(low.falling);
    t.scene.update(t.host, 4.0f);  // 481
    EXPECT_FALSE(low.falling);
    EXPECT_TRUE(t.host.object(*low.sprite)->hidden);
    t.scene.update(t.host, 100.0f);
    EXPECT_EQ(low.y, 481.0f);
}

// The 0 ms frame keeps each rock where its case puts it. Vertically 281 + 40 = 321 crosses the
// line and 280 + 40 = 320 does not. Sideways the line runs from 230 to 270, 30 pixels inside the
// body at both ends: 190 + 40 = 230 misses, 191 hits, 269 hits, 270 misses.
TEST(FallingRocksGame, a_rock_strikes_where_it_overlaps_the_climbers_grip_line)
{
    // Climber (200, 300) 100 x 150: the grip line is y 320; rocks are 40 x 40.
    struct Case {
        float x, y;
        int16_t view_y;
        int16_t phase;  // 0: no strike
    };
    // The phase tells the side: at x 230 the rock's centre is 250, level with the climber's, and
    // gives 1; at 229 it lies to the left and gives 2. A view y of -100 moves the grip line to 220
    // for the rocks, so y 200 hits and 300 misses.
    const Case cases[] = {
        {230, 300, 0, 1}, {230, 280, 0, 0}, {230, 281, 0, 1},    {230, 320, 0, 1},
        {230, 321, 0, 0}, {190, 300, 0, 0}, {191, 300, 0, 2},    {269, 300, 0, 1},
        {270, 300, 0, 0}, {229, 300, 0, 2}, {230, 200, -100, 1}, {230, 300, -100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " view " << c.view_y);
        Climb t;
        t.host.view = {0, c.view_y};
        t.rock(0, c.x, c.y);
        t.scene.update(t.host, 0.0f);
        EXPECT_EQ(t.s().bounce_phase, c.phase);
        if (c.phase == 0) {
            EXPECT_EQ(t.s().bounce_rock, -1);
            EXPECT_EQ(t.host.count("play_sound"), 0u);
            continue;
        }
        EXPECT_EQ(t.s().bounce_rock, 0);
        // A nonzero value in this field also blocks strikes, so the hit keeps the same rock from
        // striking again on the next frame.
        EXPECT_EQ(t.host.object(t.climber)->fields[kClimberJumpField], 5);
        EXPECT_EQ(
            t.host.trace_of({"set_object_field", "stop_sound", "play_sound", "play_char_anim"}),
            (Trace{fmt::format("set_object_field({}, 1022, 5)", t.climber), "stop_sound(climbing01)",
                   "play_sound(hit01, bcmga, false)", fmt::format("play_char_anim({}, lostgrip, 1)", t.climber)}));
    }
}

TEST(FallingRocksGame, no_strike_while_the_climber_is_already_jumping_or_falling)
{
    Climb t;
    t.host.object(t.climber)->fields[kClimberJumpField] = 2;
    t.rock(0, 230, 300);
    t.scene.update(t.host, 0.0f);
    EXPECT_EQ(t.s().bounce_rock, -1);
    EXPECT_EQ(t.host.count("play_char_anim"), 0u);
}

// The rise and the fall back each end once their time passes 0.15 s, so each takes two 100 ms
// frames. The frame that ends a phase still moves the rock at that phase's speed: 285 - 15 = 270,
// then 270 + 25 = 295.
TEST(FallingRocksGame, a_struck_rock_bounces_up_then_falls_back_then_falls_again)
{
    Climb t;
    const FallingRock& r = t.rock(0, 230, 300);
    t.scene.update(t.host, 0.0f);
    ASSERT_EQ(t.s().bounce_phase, 1);
    struct Step {
        float y, z;
        int16_t phase;
    };
    const Step steps[] = {
        {285, 9999, 1},  // up 0.15 px/ms
        {270, 0, 3},     // past 0.15 s: falling back, drawn behind
        {295, 0, 3},     // down 0.25 px/ms
        {320, 0, 0},     // past 0.15 s: the bounce ends
        {345, 0, 0},     // an ordinary fall again
    };
    for (const Step& s : steps) {
        t.scene.update(t.host, 100.0f);
        EXPECT_FLOAT_EQ(r.y, s.y);
        EXPECT_EQ(r.z, s.z);
        EXPECT_EQ(t.s().bounce_phase, s.phase);
        EXPECT_EQ(t.host.object(*r.sprite)->depth, s.z);
    }
    EXPECT_EQ(t.s().bounce_rock, -1);
    // At y 320 the rock crosses the grip line again, but the climber's jump field still holds 5,
    // so no second hit sounds.
    EXPECT_EQ(t.host.count("play_sound"), 1u);
}

// A hit is worth 25, and every fifth adds 25 more than the fifth before it: hit 5 gives 50 (100 to
// 150), hit 10 gives 75 (250 to 325), hit 15 gives 100 (425 to 525).
TEST(FallingRocksGame, every_fifth_hit_in_a_row_adds_a_growing_bonus_and_a_lost_life_restarts_the_row)
{
    Climb t;
    auto hit = [&] { apply_player_call(t.scene, t.host, PlayerCall{PlayerCall::Score{}}); };
    std::vector<int16_t> scores;
    for (int i = 0; i < 15; ++i) {
        hit();
        scores.push_back(t.scene.base().score);
    }
    EXPECT_EQ(scores, (std::vector<int16_t>{25, 50, 75, 100, 150, 175, 200, 225, 250, 325, 350, 375, 400, 425, 525}));
    for (int i = 0; i < 4; ++i) hit();
    apply_player_call(t.scene, t.host, PlayerCall{PlayerCall::LoseLife{}});
    hit();
    EXPECT_EQ(t.scene.base().streak, 1);
    EXPECT_EQ(t.scene.base().score, 525 + 5 * 25);

    // The fifth hit in a row is worth 50, and 31990 + 50 = 32040 is held at 32000, within the
    // range of int16_t.
    t.scene.base_mut().score = 31990;
    t.scene.base_mut().streak = 4;
    hit();
    EXPECT_EQ(t.scene.base().score, 32000);
}

// Rocks at rest stay visible. A hidden rock keeps its sprite in the slot, ready for reuse by a
// later drop.
TEST(FallingRocksGame, a_lost_life_takes_the_falling_rocks_away_and_restarts_the_clock)
{
    Climb t;
    const FallingRock& falling = t.rock(0, 100, 100);
    FallingRock& resting = t.rock(1, 300, 500);
    resting.falling = false;
    t.s().rock_clock = 1.5f;
    t.scene.base_mut().powerup = PowerupKind::Speed;
    t.scene.base_mut().powerup_time = 4.0f;
    t.scene.lose_life(t.host);
    EXPECT_EQ(t.scene.base().lives, 4);
    EXPECT_EQ(t.scene.base().powerup_time, 0.0f);
    EXPECT_FALSE(falling.falling);
    EXPECT_TRUE(t.host.object(*falling.sprite)->hidden);
    EXPECT_FALSE(t.host.object(*resting.sprite)->hidden);
    EXPECT_EQ(t.s().rock_clock, 0.0f);
}

TEST(FallingRocksGame, the_scroll_freezes_only_while_the_first_climber_field_is_set_and_the_second_is_not)
{
    struct Case {
        int32_t a, b;
        bool frozen;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {-3, 0, true}, {1, 1, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        Climb t({0, 100, 10, 10});
        t.host.object(t.climber)->fields[kClimberFreezeField] = c.a;
        t.host.object(t.climber)->fields[kClimberReleaseField] = c.b;
        // The fields are already set here, but motion_frozen answers from what the last update
        // read.
        EXPECT_FALSE(t.scene.motion_frozen());  // read at the update
        t.scene.update(t.host, 16.0f);
        EXPECT_EQ(t.scene.motion_frozen(), c.frozen);
    }

    // The wall-climbing player's controller knows neither field: they read 0,
    // so with the real climber the scroll never freezes.
    ActorWorld w;
    Actor climber = new_actor(true, "PLAY", "qj");
    climber.mode = 1;
    if (auto kind = make_player_controller(climber)) climber.controller = std::move(kind);
    EXPECT_EQ(climber.controller->get_field(kClimberFreezeField), 0.0f);
    EXPECT_EQ(climber.controller->get_field(kClimberReleaseField), 0.0f);
}

TEST(FallingRocksGame, leave_removes_the_rock_sprites_and_resume_restarts_their_animations)
{
    Climb t;
    // The ids are copied first because leave empties the slots. Slot 1 has no sprite and must be
    // skipped by both calls.
    const ObjectId a = *t.rock(0, 100, 100).sprite;
    FallingRock& resting = t.rock(2, 300, 500);
    resting.falling = false;
    const ObjectId b = *resting.sprite;

    t.scene.resume_anims(t.host);
    EXPECT_EQ(t.host.trace_of({"show_and_restart_anim"}),
              (Trace{fmt::format("show_and_restart_anim({})", a), fmt::format("show_and_restart_anim({})", b)}));

    t.scene.leave(t.host);
    EXPECT_EQ(t.host.trace_of({"hide_object", "remove_object"}),
              (Trace{fmt::format("hide_object({}, true)", a), fmt::format("remove_object({})", a),
                     fmt::format("hide_object({}, true)", b), fmt::format("remove_object({})", b)}));
    for (const FallingRock& r : t.s().rocks) EXPECT_FALSE(r.sprite.has_value());
}

}  // namespace
}  // namespace vask
