/*
 * Checks two movers that run on a time step: step_scroll, which plays a pending scroll out into
 * the view position, and move_oscillating_objects, which swings objects between two bounds and
 * takes a rider along. Both get the elapsed milliseconds as an argument and work on bare worlds,
 * so the results follow from the numbers given here alone.
 */
#include "engine/logic_host/scroll.hpp"

#include <gtest/gtest.h>

#include "engine/core/components.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/view.hpp"
#include "platform/app.hpp"
#include "platform/transform.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"

namespace vask {
namespace {

// One row of the table. start holds the remaining pixels, the speed in pixels per millisecond and
// the direction; ended needs one entry for each entry of times.
struct ScrollCase {
    const char* name;
    PendingScroll start;
    float view_x, view_y;
    std::vector<float> times;  // one step_scroll per entry; 0 is a paused or held frame
    std::vector<bool> ended;
    float remaining;  // after the last step
    float end_x, end_y;
};

TEST(StepScroll, plays_the_pending_scroll_out_along_its_direction)
{
    // In the first row 16 ms at 0.5 move 8 pixels and the next step the last 2, so only the second
    // one reports the end. With speed 0, 5000 ms at 0.01 move 50 pixels, so 100 take two steps.
    const std::vector<ScrollCase> cases = {
        {"two frames to the left", {10, 0.5f, 0}, 600, 0, {16, 16}, {false, true}, 0, 590, 0},
        {"already at the bound", {10, 0.5f, 0}, 0, 0, {16}, {true}, 0, 0, 0},
        {"direction 3 goes right", {5, 0.5f, 3}, 600, 0, {16}, {true}, 0, 605, 0},
        {"direction 1 goes up", {4, 0.5f, 1}, 0, 300, {16}, {true}, 0, 0, 296},
        {"direction 4 goes down", {4, 0.5f, 4}, 0, 300, {16}, {true}, 0, 0, 304},
        {"a negative amount turns back", {-6, 0.5f, 0}, 600, 0, {16}, {true}, 0, 606, 0},
        {"speed 0 counts as 0.01", {100, 0, 0}, 600, 0, {5000, 5000}, {false, true}, 0, 500, 0},
        {"a paused frame keeps it", {50, 0.5f, 0}, 600, 0, {0, 0}, {false, false}, 50, 600, 0},
        // A held frame waits too: the copter's level scroll is queued while the round is still frozen.
        {"held, then it moves on", {50, 0.5f, 0}, 600, 0, {0, 0, 16}, {false, false, false}, 42, 592, 0},
        {"held at the bound, it ends once time goes on", {10, 0.5f, 0}, 0, 0, {0, 16}, {false, true}, 0, 0, 0},
        {"nothing pending", {0, 0.5f, 0}, 600, 0, {16}, {false}, 0, 600, 0},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // The background leaves room on both sides of the starting points 600 and 300.
        world.insert_resource(CurrentScene{"s", std::nullopt, c.view_x, c.view_y, 1280, 960});
        world.insert_resource(c.start);
        world.insert_resource(ScrollDelta{});
        std::vector<bool> ended;
        for (float t : c.times) ended.push_back(step_scroll(world, t));
        EXPECT_EQ(ended, c.ended);
        EXPECT_FLOAT_EQ(world.resource<const PendingScroll>().remaining, c.remaining);
        EXPECT_FLOAT_EQ(world.resource<const CurrentScene>().view_x, c.end_x);
        EXPECT_FLOAT_EQ(world.resource<const CurrentScene>().view_y, c.end_y);
        // What moved is owed to the logic.
        EXPECT_FLOAT_EQ(world.resource<const ScrollDelta>().dx, c.view_x - c.end_x);
    }
}

TEST(OscillatingObjects, turn_at_their_bounds_and_carry_their_rider)
{
    World world;
    ActorWorld actors;
    for (int i = 0; i < 3; ++i) actors.actors.push_back(new_actor(false, "CHAR", "a"));
    world.insert_resource(test::slot_with(std::move(actors)));
    auto form = [&](float left, int32_t rider) {
        SceneObject o;
        o.kind = "FORM";
        o.rect = {left, 10, left + 20, 30};
        const Entity e =
            world.spawn(std::move(o), FormMotion{100, 200, 0.1f, 1.0f}, Transform::from_xyz(left + 10, 0, 0));
        // Riders are counted from 1, so 3 means rows[2], and 0 means nobody.
        world.insert(e, ObjFields{{{764, rider}}});
        return e;
    };
    const Entity carrier = form(195, 3);
    const Entity empty = form(150, 0);

    // 100 ms at 0.1 is a step of 10. The carrier would get from 195 to 205, so it stops at its
    // bound of 200 and turns; the other goes from 150 to 160.
    move_oscillating_objects(world, 100);
    EXPECT_EQ(world.get<const SceneObject>(carrier).rect[0], 200.0f);
    EXPECT_EQ(world.get<const SceneObject>(carrier).rect[2], 220.0f);
    EXPECT_EQ(world.get<const FormMotion>(carrier).direction, -1.0f);
    EXPECT_EQ(world.get<const Transform>(carrier).translation.x, 210.0f);
    EXPECT_EQ(world.get<const SceneObject>(empty).rect[0], 160.0f);

    move_oscillating_objects(world, 100);
    EXPECT_EQ(world.get<const SceneObject>(carrier).rect[0], 190.0f);
    const auto& rows = world.resource<const ActorWorldSlot>().world->actors;
    // The rider gets what the carrier really moved: 5 up to the bound in the first step, then 10
    // back.
    EXPECT_FLOAT_EQ(rows[2].position.x, 5.0f - 10.0f);
    EXPECT_EQ(rows[0].position.x, 0.0f);
    EXPECT_EQ(rows[1].position.x, 0.0f);
}

}  // namespace
}  // namespace vask
