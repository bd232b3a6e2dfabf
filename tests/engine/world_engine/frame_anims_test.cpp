// Frame animations steered by the logic, and animated sprites from scene art.
#include <gtest/gtest.h>

#include "engine/core/components.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

class FrameAnims : public WorldEngineTest {
protected:
    // Looks the component up again on each call, so a check after a host call reads the current
    // state.
    FrameAnim& wheel() { return world().get<FrameAnim>(entity(object("wheel"))); }
};

TEST_F(FrameAnims, restarting_picks_the_start_of_the_range_or_keeps_a_counted_frame)
{
    WorldEngine h = host();
    const ObjectId id = object("wheel");
    struct Case {
        const char* what;
        std::optional<std::pair<size_t, size_t>> range;
        bool backwards;
        int32_t step_limit;
        size_t current, want;
    };
    // The wheel has frames 0 to 5. Range {2, 9} is cut to {2, 5}, so it starts at 2 forwards and
    // at 5 backwards; in {7, 9} both ends fall to 5. With a step limit the current frame 4 stays.
    const Case cases[] = {
        {"whole list", std::nullopt, false, 0, 4, 0},
        {"whole list backwards", std::nullopt, true, 0, 1, 5},
        {"range clipped to the frames", std::pair<size_t, size_t>{2, 9}, false, 0, 0, 2},
        {"range clipped, backwards", std::pair<size_t, size_t>{2, 9}, true, 0, 0, 5},
        {"range past the frames", std::pair<size_t, size_t>{7, 9}, false, 0, 0, 5},
        {"a step limit keeps the frame", std::nullopt, false, 3, 4, 4},
    };
    for (const Case& c : cases) {
        FrameAnim& a = wheel();
        a.range = c.range;
        a.backwards = c.backwards;
        a.step_limit = c.step_limit;
        a.current = c.current;
        // Both are set to the opposite of what is expected below, so that the checks prove
        // restart_anim changed them.
        a.playing = false;
        a.rewinding = 1;
        h.restart_anim(id);
        EXPECT_EQ(wheel().current, c.want) << c.what;
        EXPECT_TRUE(h.anim_playing(id)) << c.what;
        EXPECT_TRUE(h.anim_playing_again(id)) << c.what;
        EXPECT_EQ(wheel().rewinding, 0) << c.what;
        // The remaining steps are refilled from the limit, which is 3 in the one case that has it.
        if (c.step_limit > 0) {
            EXPECT_EQ(wheel().steps_left, 3) << c.what;
        }
    }
}

TEST_F(FrameAnims, ranges_steps_back_stops_and_modes)
{
    WorldEngine h = host();
    const ObjectId id = object("wheel");
    // Negative ends become 0, and an end before its start is raised to the start, so (4, 2) gives
    // {4, 4}.
    h.set_anim_range(id, -3, -10);
    EXPECT_EQ(wheel().range, (std::pair<size_t, size_t>{0, 0}));
    h.set_anim_range(id, 4, 2);
    EXPECT_EQ(wheel().range, (std::pair<size_t, size_t>{4, 4}));
    // Stored as {3, 8} although the last frame is 5: the range is cut when the animation restarts,
    // not when it is set.
    h.set_anim_range(id, 3, 8);

    // Zero steps still mark the animation as rewinding but leave it stopped; a positive count also
    // starts it.
    h.step_anim_back(id, 0);
    EXPECT_FALSE(h.anim_playing(id));
    EXPECT_EQ(wheel().rewinding, 1);
    EXPECT_EQ(wheel().rewind_steps, 0);
    h.step_anim_back(id, 2);
    EXPECT_TRUE(h.anim_playing(id));
    EXPECT_EQ(wheel().rewind_steps, 2);

    // Values other than zero, so that the reset of frame and wait by stop_anim shows. The range
    // has to survive the stop.
    wheel().current = 5;
    wheel().wait = 1.5f;
    h.stop_anim(id);
    EXPECT_EQ(h.anim_frame(id), 0u);  // not the range start
    EXPECT_FALSE(h.anim_playing(id));
    EXPECT_EQ(wheel().wait, 0.0f);
    EXPECT_EQ(wheel().range, (std::pair<size_t, size_t>{3, 8}));

    h.set_anim_mode(id, true, true);
    EXPECT_TRUE(h.anim_reversed(id));
    EXPECT_TRUE(wheel().hold);
    h.set_anim_speed(id, 24.0f);
    EXPECT_EQ(h.anim_rate(id), 24.0f);

    // Showing and restarting starts from frame 0 even with a step limit.
    h.set_object_hidden(id, true);
    // A plain restart would keep frame 4 here because of the step limit. The range {3, 8} and the
    // backwards mode are still set too, and neither moves the start away from 0.
    wheel().current = 4;
    wheel().step_limit = 2;
    h.show_and_restart_anim(id);
    EXPECT_FALSE(h.object_hidden(id));
    EXPECT_EQ(h.anim_frame(id), 0u);
    EXPECT_TRUE(h.anim_playing(id));

    // Objects without a frame animation answer zero.
    const ObjectId crate = object("crate");
    EXPECT_EQ(h.anim_frame(crate), 0u);
    EXPECT_EQ(h.anim_rate(crate), 0.0f);
    EXPECT_FALSE(h.anim_playing(crate));
    // Nothing to check afterwards: the call only has to return for an object that has no
    // FrameAnim.
    h.restart_anim(crate);
}

TEST_F(FrameAnims, spawned_animations_skip_missing_frames_and_wait_to_be_started)
{
    WorldEngine h = host();
    // Set before spawning, because the view offset goes into the position. The centre is x = 10 +
    // 8 / 2 = 14 and y = -(20 + 30 + 6 / 2) = -53, with y turned to point up.
    world().resource<CurrentScene>().view_y = 30;
    // The count 3 tries t01, t02 and t03. A rate of 0 is replaced by 15 frames per second, while
    // the 8.0 further down is kept.
    const auto id = h.spawn_sceneart_anim("t", 3, 0.0f, 10, 20, 0);
    ASSERT_TRUE(id);
    const Entity e = entity(*id);
    const FrameAnim& a = world().get<const FrameAnim>(e);
    EXPECT_EQ(a.frames.size(), 2u);  // t01 and t03
    EXPECT_EQ(a.fps, 15.0f);
    EXPECT_FALSE(a.playing);
    EXPECT_TRUE(a.hold);
    EXPECT_EQ(h.sprite_size(*id), (SpriteSize{8, 6}));
    const Transform& t = world().get<const Transform>(e);
    EXPECT_EQ(t.translation.x, 14.0f);
    EXPECT_EQ(t.translation.y, -53.0f);
    EXPECT_EQ(h.find_object("t"), std::nullopt);
    EXPECT_EQ(world().resource<const SceneObjectList>().added().back(), e);

    // A count of zero and a name without a single frame both give no object at all, rather than an
    // empty animation.
    EXPECT_EQ(h.spawn_sceneart_anim("t", 0, 5.0f, 0, 0, 0), std::nullopt);
    EXPECT_EQ(h.spawn_sceneart_anim("missing", 4, 5.0f, 0, 0, 0), std::nullopt);
    EXPECT_EQ(world().get<const FrameAnim>(entity(*h.spawn_sceneart_anim("wheel", 6, 8.0f, 0, 0, 0))).fps, 8.0f);
}

}  // namespace
}  // namespace vask::test
