/*
 * Drives one character through turns, walks, a climb, contacts and a clicked approach, and checks
 * what it reports. A test builds a CharWorld, sets the actor's fields by hand, gives an order such
 * as turn_actor_to_degrees or move_actor_to, and steps time with update_actors or run_frames. An
 * order just sets up state; heading and position change in the frames after it. Results are read
 * from the actor's row and from w.output, which keeps growing until a test clears it, so event
 * lists cover the whole run so far.
 */
#include "logic/actors/char.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "logic/actors/grid.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

using test::add_char;
using test::events_of;

// A world with one character "mira" that knows the moving animations.
struct CharWorld {
    FakeHost host;
    ActorWorld w;
    size_t row = 0;
    CharWorld()
    {
        // The lengths are stored under the character's name, so they must match the name given to
        // add_char on the next step.
        w.anims = test::anims_for("mira", {{"idle1", 2.0f}, {"walk", 1.0f}, {"run", 1.0f}, {"rotate", 1.0f}});
        row = add_char(w, "mira");
    }
    // Looks the row up anew on each call, because add_char may grow w.actors and leave an older
    // reference dangling.
    Actor& a() { return w.actors[row]; }
};

TEST(TurnActor, turns_in_sub_steps_ends_in_idle_and_reports_rotate)
{
    CharWorld t;
    // A turn of zero is refused outright: the call answers false and puts nothing in the output,
    // so a caller must not wait for a rotate event.
    EXPECT_FALSE(turn_actor_to_degrees(t.w, t.host, t.row, 0)) << "already facing there";
    EXPECT_TRUE(t.w.output.empty());

    ASSERT_TRUE(turn_actor_to_degrees(t.w, t.host, t.row, 90));
    EXPECT_EQ(t.a().char_turn_target, 4096);
    EXPECT_EQ(t.a().anim.current, "rotate");
    EXPECT_FALSE(t.a().turn_settled);
    // 8 sub-steps of dt per frame: 4096 / (8 x 16) = 32 frames, ending within 500 of the goal.
    const int frames = test::run_frames(t.w, t.host, 16.0f, 100, [&] { return t.a().char_turn == 0; });
    // With 128 steps a frame, 28 frames cover 3584 and leave 512, still above the 500 threshold;
    // frame 29 reaches 3712 and leaves 384, which ends the turn. The remainder is not made up, so
    // the heading stays short of 4096.
    EXPECT_EQ(frames, 29);
    EXPECT_GT(t.a().heading, 4096 - 500);
    EXPECT_EQ(t.a().anim.current, "idle1");
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"rotate"}));
    EXPECT_TRUE(t.a().turn_settled);

    // The same request while turning switches to 16 sub-steps.
    ASSERT_TRUE(turn_actor_to_degrees(t.w, t.host, t.row, 270));
    EXPECT_FALSE(t.a().fast_turn);
    // No frame runs between the two requests, so the first turn is still pending when the second
    // one asks for the same goal. That repetition is what sets fast_turn.
    ASSERT_TRUE(turn_actor_to_degrees(t.w, t.host, t.row, 270));
    EXPECT_TRUE(t.a().fast_turn);
}

TEST(TurnActor, a_dancer_keeps_dancing_but_still_reports)
{
    CharWorld t;
    t.a().name = "QjDance";
    // The actor now has a new name, so rotate needs a length under it; the entry is in lower case
    // although the name has capitals.
    add_anim_length(t.w.anims, "qjdance", "rotate", 1.0f);
    ASSERT_TRUE(turn_actor_to_degrees(t.w, t.host, t.row, 180));
    test::run_frames(t.w, t.host, 16.0f, 200, [&] { return t.a().char_turn == 0; });
    EXPECT_EQ(t.a().anim.current, "rotate");
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"rotate"}));
}

TEST(SteerActor, walks_off_grid_at_walk_speed_and_arrives_within_the_radius)
{
    CharWorld t;
    t.a().uses_grid = 0;
    // Without this the first frames would go into turning, and the distance checked after a single
    // frame would not be a full walking step.
    t.a().heading = heading_from_vector(-1, 0);  // already facing the goal (-x)
    ASSERT_TRUE(move_actor_to(t.w, t.host, t.row, -1000, 0));
    EXPECT_EQ(t.a().anim.current, "walk");
    EXPECT_FLOAT_EQ(t.a().arrive_distance, 25.0f) << "half the radius, at least 25";
    update_actors(t.w, t.host, 16.0f);
    EXPECT_NEAR(t.a().position.x, -0.15f * 16, 1e-3);

    // The same point again: run at 0.3 per ms.
    ASSERT_TRUE(move_actor_to(t.w, t.host, t.row, -1000, 0));
    EXPECT_TRUE(t.a().running);
    EXPECT_EQ(t.a().anim.current, "run");
    const float before = t.a().position.x;
    update_actors(t.w, t.host, 16.0f);
    EXPECT_NEAR(t.a().position.x - before, -0.3f * 16, 1e-3);

    test::run_frames(t.w, t.host, 16.0f, 1000, [&] { return !t.a().walking; });
    // Running covers 4.8 units a frame and the walk ends at the first position within 25 of the
    // goal, so x stops between -975 and about one step beyond it, -979.8; the extra 1 is slack.
    EXPECT_GT(t.a().position.x, -1000 + 25 - 0.3f * 16 - 1);
    EXPECT_LE(t.a().position.x, -1000 + 25 + 1e-3);
    // Two move orders went out, yet the events appear once: repeating the goal speeds up the walk
    // in progress and does not start a second one to report.
    EXPECT_EQ(events_of(t.w), (std::vector<std::string>{"walk", "walkgrid", "run"}));
    EXPECT_EQ(t.w.output.back().kind(), 41);
    EXPECT_EQ(t.a().anim.current, "idle1");
}

TEST(SteerActor, a_walk_that_starts_and_ends_in_one_grid_cell_is_refused)
{
    CharWorld t;
    t.w.walk_maps[0] = grid_walk_map_wide(std::vector<uint8_t>(24, 0));
    t.w.walk_maps[0].half = 32;
    t.w.walk_maps[0].cell_size = 10;
    // Both slots hold the same map, so the result does not depend on which one walk_map_index
    // selects.
    t.w.walk_maps[1] = t.w.walk_maps[0];
    EXPECT_FALSE(move_actor_to(t.w, t.host, t.row, -3, -3));  // x, z in -10..0: the start cell
    EXPECT_FALSE(t.a().walking);
    EXPECT_TRUE(move_actor_to(t.w, t.host, t.row, 100, 0));
    EXPECT_TRUE(t.a().walking);
    EXPECT_FALSE(t.a().char_path.empty());
}

TEST(SteerActor, finds_a_way_round_a_wall_on_the_grid_and_reaches_the_goal_cell)
{
    CharWorld t;
    WalkMap m;
    m.half = 32;
    m.cell_size = 10;
    // A wall across x = 50..60 for z -100..100, with the way open further along z.
    for (int j = 22; j < 42; ++j) m.cells[37 * 64 + j] = 1;
    t.w.walk_maps = {m, m};
    t.a().position = {5, 0, 5};
    ASSERT_TRUE(move_actor_to(t.w, t.host, t.row, 105, 5));
    // The straight line at z = 5 runs into the wall, so a path with just the goal in it would mean
    // that the wall was ignored.
    EXPECT_GE(t.a().char_path.size(), 2u);
    test::run_frames(t.w, t.host, 16.0f, 3000, [&] { return !t.a().walking; });
    EXPECT_FALSE(t.a().walking);
    const auto [c, r] = walk_cell_of_point(t.w.walk_maps[t.w.walk_map_index], t.a().position.x, t.a().position.z);
    // The goal (105, 5) lies in column 32 + 10 = 42 and row 32 + 0 = 32. A walk ends within a
    // radius of its goal, not on it, hence the allowance of 3 cells either way.
    EXPECT_LE(std::abs(c - 42), 3);
    EXPECT_LE(std::abs(r - 32), 3);
}

TEST(CharFrame, a_climb_rises_with_the_distance_walked_and_ends_at_the_height)
{
    CharWorld t;
    t.a().uses_grid = 0;
    t.a().climbing = true;
    t.a().climb_height = 100;
    t.a().heading = heading_from_vector(0, 1);  // a climb does not turn
    ASSERT_TRUE(move_actor_to(t.w, t.host, t.row, 0, 400));
    // The frame time works out at about 1333 ms, which at 0.075 per ms is 100 units. That is a
    // quarter of the 400 to go, so y should be a quarter of climb_height, 25.
    update_actors(t.w, t.host, 1000.0f / 0.075f * 100 / 1000);  // 100 units
    EXPECT_NEAR(t.a().position.y, 25, 1.0);
    test::run_frames(t.w, t.host, 16.0f, 2000, [&] { return !t.a().walking; });
    // The walk may end short of the goal by its arrival radius, but the height must still come out
    // at exactly climb_height, not at the share walked.
    EXPECT_FLOAT_EQ(t.a().position.y, 100);
    EXPECT_FALSE(t.a().climbing);
}

TEST(Contacts, one_new_contact_a_frame_and_gone_once_apart)
{
    CharWorld t;
    t.a().tracks_contacts = 1;
    const size_t b = add_char(t.w, "b", {60, 0, 0});
    const size_t c = add_char(t.w, "c", {-60, 0, 0});
    // Stands at the same x and z but 5 higher, and must not turn up in the contacts below:
    // nearness on the ground is not enough.
    add_char(t.w, "high", {0, 5, 0});
    update_actors(t.w, t.host, 16.0f);
    ASSERT_EQ(t.a().contacts.size(), 1u);
    update_actors(t.w, t.host, 16.0f);
    EXPECT_EQ(t.a().contacts, (std::vector<WalkTarget>{WalkTarget::actor(b), WalkTarget::actor(c)}));
    // Touching needs a distance below the sum of the radii; at exactly 100 the two count as apart
    // and the contact is dropped.
    t.w.actors[b].position.x = 100;  // exactly the sum of the radii
    update_actors(t.w, t.host, 16.0f);
    EXPECT_EQ(t.a().contacts, (std::vector<WalkTarget>{WalkTarget::actor(c)}));
}

TEST(Contacts, a_new_contact_ends_the_frames_check_before_old_ones_are_dropped)
{
    for (const bool object : {false, true}) {
        CharWorld t;
        t.a().tracks_contacts = 1;
        const size_t b = add_char(t.w, "b", {60, 0, 0});
        update_actors(t.w, t.host, 16.0f);
        ASSERT_EQ(t.a().contacts, (std::vector<WalkTarget>{WalkTarget::actor(b)}));

        t.w.actors[b].position.x = 500;  // apart now, while something new touches
        if (object) t.w.touchables.push_back({42, -60, 0, 0, 20, 1, 0, 0});
        const WalkTarget fresh =
            object ? WalkTarget::of_object(42) : WalkTarget::actor(add_char(t.w, "c", {-60, 0, 0}));
        update_actors(t.w, t.host, 16.0f);
        // b is 500 away by now but still listed: finding the new contact ended this frame's check
        // before the old ones were looked at. The next frame finds nothing new and drops b.
        EXPECT_EQ(t.a().contacts, (std::vector<WalkTarget>{WalkTarget::actor(b), fresh})) << object;
        update_actors(t.w, t.host, 16.0f);
        EXPECT_EQ(t.a().contacts, (std::vector<WalkTarget>{fresh})) << object;
    }
}

TEST(Contacts, a_blocking_object_stops_a_walk_and_reports_the_arrival_unless_it_lets_walkers_pass)
{
    for (const uint8_t flags : {0, 1}) {
        CharWorld t;
        t.a().tracks_contacts = 1;
        t.a().uses_grid = 0;
        t.a().heading = heading_from_vector(-1, 0);
        t.w.touchables.push_back({42, -200, 0, 0, 20, 2, 0, flags});
        ASSERT_TRUE(move_actor_to(t.w, t.host, t.row, -1000, 0));
        // 300 frames at 2.4 units cover 720, enough to pass the object at -200 but not to reach
        // -1000. The walker let through is therefore still walking when the frames run out.
        test::run_frames(t.w, t.host, 16.0f, 300, [&] { return !t.a().walking; });
        const bool stopped = t.a().position.x > -200;
        EXPECT_EQ(stopped, flags == 0);
        if (flags == 0) {
            // The order named a bare point, but the arrival carries the object that stopped the
            // walk as its target.
            const auto& arrived = std::get<ActorOutput::Arrived>(t.w.output.back().value);
            EXPECT_EQ(arrived.target, WalkTarget::of_object(42));
            EXPECT_EQ(t.a().anim.current, "idle1");
        }
    }
}

TEST(ApproachActor, a_click_walks_the_player_over_and_reports_the_arrival_there)
{
    CharWorld t;
    const size_t player = t.row;
    t.w.player = player;
    t.a().uses_grid = 0;
    t.a().tracks_contacts = 1;
    const size_t other = add_char(t.w, "bo", {500, 0, 0});
    t.w.actors[other].click_line = "Welcome";
    t.w.actors[other].alt_line = "Hmm";
    const auto yes = [](std::string_view) { return true; };
    const auto no = [](std::string_view) { return false; };

    // When the predicate refuses, the answer is alt_line at once and no walk begins; click_line is
    // kept for an approach that is carried through.
    EXPECT_EQ(approach_actor(t.w, t.host, other, false, no), "Hmm") << "an h line answers at once";
    EXPECT_FALSE(t.a().walking);
    t.host.script_is_running = true;
    EXPECT_FALSE(approach_actor(t.w, t.host, other, false, yes));
    t.host.script_is_running = false;

    // The empty answer here does not mean refusal: the walk has begun and the line is held back
    // until the player stands there. While a script runs the answer is empty too, so walking tells
    // the two apart.
    EXPECT_FALSE(approach_actor(t.w, t.host, other, false, yes));
    EXPECT_TRUE(t.a().walking);
    EXPECT_FLOAT_EQ(t.a().arrive_distance, 100.0f);
    test::run_frames(t.w, t.host, 16.0f, 2000, [&] { return !t.a().walking; });
    ASSERT_FALSE(t.w.output.empty());
    const auto& arrived = std::get<ActorOutput::Arrived>(t.w.output.back().value);
    EXPECT_EQ(arrived.target, WalkTarget::actor(other));
    EXPECT_EQ(arrived.row, player);

    // Standing there, a second click turns the clicked one toward the player and answers.
    t.w.output.clear();
    t.w.actors[other].heading = 8192;
    EXPECT_EQ(approach_actor(t.w, t.host, other, true, yes), "Welcome");
    EXPECT_NE(t.w.actors[other].char_turn, 0);
}

}  // namespace
}  // namespace vask
