/*
 * Drives walkers by single steps, by whole frames and by route requests. walk_actor_to plans a way
 * over the walk mask and sets the walking state; walker_walk_step then moves the walker toward its
 * current way point, goes on to the next one and raises the arrival events. Straight moves and
 * turns in place keep their own state and are stepped by update_actors. The tests set these fields
 * by hand or let the calls set them, then read positions, animations and events.
 */
#include "logic/actors/walker.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

using test::events_of;

struct WalkerWorld {
    FakeHost host;
    ActorWorld w;
    size_t row = 0;
    WalkerWorld()
    {
        w.anims = test::anims_for("bot", {{"idle1", 2.0f}, {"walk", 1.0f}, {"run", 1.0f}, {"rotate", 1.0f}});
        row = test::add_walker(w, "KBOT", "bot", {100, 100, 0});
    }
    Actor& a() { return w.actors[row]; }
};

TEST(WalkerWalkStep, moves_by_whole_pixels_at_the_speed_factor_and_twice_as_fast_when_fast)
{
    WalkerWorld t;
    t.a().walker_walking = true;
    t.a().heading = 0;                 // along -x
    t.a().waypoint = {-1000, 215, 0};  // level with the feet
    std::vector<float> xs;
    for (int f = 0; f < 5; ++f) {
        walker_walk_step(t.w, t.host, t.row, 16.0f, 0.05f, default_controller());
        xs.push_back(t.a().position.x);
    }
    // 0.8 pixel a frame: four of five frames move one pixel.
    EXPECT_EQ(xs.back(), 96.0f);
    int moves = 0;
    for (size_t i = 0; i < xs.size(); ++i) moves += xs[i] != (i ? xs[i - 1] : 100.0f);
    EXPECT_EQ(moves, 4);

    t.a().walker_fast = true;
    // Drops the leftover fraction so the fast run starts on a whole pixel: 5 * 1.6 = 8, from 96 to
    // 88.
    t.a().step_carry = {0, 0};
    for (int f = 0; f < 5; ++f) walker_walk_step(t.w, t.host, t.row, 16.0f, 0.05f, default_controller());
    EXPECT_EQ(t.a().position.x, 88.0f);
}

TEST(WalkerWalkStep, takes_the_next_way_point_within_15_pixels_and_reports_the_arrival)
{
    WalkerWorld t;
    Actor& a = t.a();
    a.feet_centred = true;  // feet at (175, 175)
    a.walker_walking = true;
    // The way is stored back to front: the index counts down and entry 0 is the goal.
    a.walker_path = {{175 - 14, 175, 0}, {175 - 16, 175, 0}};
    a.walker_path_index = 1;
    a.waypoint = a.walker_path[1];
    a.heading = 0;
    walker_walk_step(t.w, t.host, t.row, 1.0f, 0.05f, default_controller());
    EXPECT_EQ(a.walker_path_index, 1) << "16 pixels away is not there yet";
    // That is 161, 14 pixels from the feet. At 0.05 pixel a step the walker itself hardly moves,
    // so the way point decides the outcome.
    a.waypoint = {175 - 15 + 1, 175, 0};
    walker_walk_step(t.w, t.host, t.row, 1.0f, 0.05f, default_controller());
    EXPECT_EQ(a.walker_path_index, 0);
    walker_walk_step(t.w, t.host, t.row, 1.0f, 0.05f, default_controller());
    EXPECT_FALSE(a.walker_walking);
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"walk", "walkgrid", "run"}));

    t.w.output.clear();
    a.walker_walking = true;
    a.quiet_walk = true;
    a.final_facing = 90;
    walker_walk_step(t.w, t.host, t.row, 1.0f, 0.05f, default_controller());
    EXPECT_TRUE(events_of(t.w).empty());
    // 90 degrees of 360 is 4096 of 16384 steps, counted from heading 0.
    EXPECT_EQ(a.walker_turn, 4096);
    EXPECT_EQ(a.anim.current, "rotate");
}

TEST(WalkerMoveTo, moves_one_axis_a_frame_and_scrolls_only_leftward)
{
    WalkerWorld t;
    Actor& a = t.a();
    a.moving_straight = true;
    // Speed 0 still moves one pixel a frame: two frames on x, then one on y.
    a.moveto_speed = 0;
    a.moveto_target = {98, 101};
    a.moveto_scrolls = 1;
    std::vector<std::pair<float, float>> seen;
    for (int f = 0; f < 4; ++f) {
        update_actors(t.w, t.host, 16.0f);
        seen.emplace_back(a.position.x, a.position.y);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<float, float>>{{99, 100}, {98, 100}, {98, 101}, {98, 101}}));
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"moveto"}));
    EXPECT_EQ(t.host.trace_of({"queue_scroll"}), (std::vector<std::string>{"queue_scroll(-1)", "queue_scroll(-1)"}));

    a.moving_straight = true;
    // 0.09 * 30 is 2.7, cut to 2 whole pixels, and a move to the right asks for no scroll.
    a.moveto_speed = 0.09f;
    a.moveto_target = {200, 101};
    t.host.clear_calls();
    update_actors(t.w, t.host, 30.0f);
    EXPECT_EQ(a.position.x, 100.0f) << "2 pixels at 0.09 x 30 ms";
    EXPECT_EQ(t.host.count("queue_scroll"), 0u);
}

TEST(WalkActorTo, walks_through_the_mask_window_and_refuses_targets_outside_it)
{
    WalkerWorld t;
    // The mask's 64 by 48 cells of 10 pixels make a window of 640 by 480.
    t.w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
    t.w.mask_width = 64;
    t.w.mask_height = 48;
    t.a().position = {100, 100, 0};
    // The 50 by 50 sprite puts the centre at 125, 125, so the first target is 700 pixels away and
    // the second 275.
    t.a().sprite_size = {50, 50};
    EXPECT_FALSE(walk_actor_to(t.w, t.host, t.row, 825, 125, true)) << "700 pixels right is beyond the window";
    EXPECT_FALSE(t.a().feet_centred);

    ASSERT_TRUE(walk_actor_to(t.w, t.host, t.row, 400, 125, true));
    EXPECT_TRUE(t.a().feet_centred);
    EXPECT_TRUE(t.a().walker_fast);
    EXPECT_EQ(t.a().anim.current, "walk");
    test::run_frames(t.w, t.host, 16.0f, 500, [&] { return !t.a().walker_walking && t.a().walker_turn == 0; });
    EXPECT_NEAR(t.a().position.x + 25, 400, 15);
    EXPECT_NEAR(t.a().position.y + 25, 125, 15);
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"walk", "walkgrid", "run"}));
}

TEST(WalkActorTo, without_a_detour_allowed_only_a_straight_way_walks)
{
    WalkerWorld t;
    t.w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
    t.w.mask_width = 64;
    t.w.mask_height = 48;
    // A wall at x 300..309 from y 0 to 300.
    for (int y = 0; y < 30; ++y) (*t.w.walk_mask)[y * 64 + 30] = 1;
    t.a().position = {100, 100, 0};
    t.a().sprite_size = {50, 50};
    EXPECT_FALSE(walk_actor_to(t.w, t.host, t.row, 400, 125, false));
    EXPECT_FALSE(t.a().walker_walking);
    // At 250 the straight way ends before the wall. No frame runs in this test, so the last
    // request still starts from the same place.
    EXPECT_TRUE(walk_actor_to(t.w, t.host, t.row, 250, 125, false));
    EXPECT_TRUE(walk_actor_to(t.w, t.host, t.row, 400, 125, true));
    EXPECT_GE(t.a().walker_path.size(), 2u);
}

TEST(TurnWalker, turns_in_place_and_reports_rotate)
{
    WalkerWorld t;
    // The last argument is the tolerance: the walker already faces within 100 steps of 50, so no
    // turn starts.
    EXPECT_FALSE(turn_walker_to(t.w, t.host, t.row, 50, 100));
    ASSERT_TRUE(turn_walker_to(t.w, t.host, t.row, 4096, 100));
    EXPECT_EQ(t.a().anim.current, "rotate");
    test::run_frames(t.w, t.host, 16.0f, 100, [&] { return t.a().walker_turn == 0; });
    EXPECT_NEAR(t.a().heading, 4096, 100);
    EXPECT_EQ(t.a().anim.current, "idle1");
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"rotate"}));
}

TEST(SubstituteMoveAnim, replaces_only_the_exact_moving_names)
{
    EXPECT_EQ(substitute_move_anim("idle1", "stand", "swim"), "stand");
    EXPECT_EQ(substitute_move_anim("walk", "stand", "swim"), "swim");
    EXPECT_EQ(substitute_move_anim("Walk", "stand", "swim"), "Walk");
}

}  // namespace
}  // namespace vask
