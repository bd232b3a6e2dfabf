// The controller of plain characters as the engine runs it: footstep loops by
// gait, and whole walks and idle stretches stepped frame by frame with the
// logic's random numbers from seed 1, so the same run always ends alike.
#include <gtest/gtest.h>

#include <cmath>

#include "logic/actors/char.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask::test {
namespace {

ActorWorld footstep_world()
{
    ActorWorld w;
    w.walk_sound = "wloop";
    w.run_sound = "rloop";
    w.sound_bank = "bank";
    w.anims = anims_for("bob", {{"walk", 1},
                                {"carrywalk", 1},
                                {"rotate", 1},
                                {"run", 1},
                                {"run2", 1},
                                {"flagwalk", 1},
                                {"idle1", 1},
                                {"wave", 1}});
    add_char(w, "bob");
    return w;
}

TEST(CharControllerFootsteps, each_started_animation_switches_to_the_loop_of_its_gait)
{
    struct Case {
        const char* anim;
        std::vector<std::string> sounds;
    };
    const std::vector<Case> cases = {
        {"walk", {"stop_sound(wloop)", "stop_sound(rloop)", "play_sound(wloop, bank, true)"}},
        {"CarryWalk", {"stop_sound(wloop)", "stop_sound(rloop)", "play_sound(wloop, bank, true)"}},
        {"rotate", {"stop_sound(wloop)", "stop_sound(rloop)", "play_sound(wloop, bank, true)"}},
        {"run", {"stop_sound(wloop)", "stop_sound(rloop)", "play_sound(rloop, bank, true)"}},
        {"flagwalk", {"stop_sound(wloop)", "stop_sound(rloop)", "play_sound(rloop, bank, true)"}},
        {"idle1", {"stop_sound(wloop)", "stop_sound(rloop)"}},
        {"wave", {"stop_sound(wloop)", "stop_sound(rloop)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anim);
        ActorWorld w = footstep_world();
        FakeHost host;
        start_actor_anim(w, host, 0, c.anim, 0);
        EXPECT_EQ(host.trace_of({"stop_sound", "play_sound"}), c.sounds);
    }
    // A hidden character walks silently.
    ActorWorld w = footstep_world();
    w.actors[0].hidden = true;
    FakeHost host;
    start_actor_anim(w, host, 0, "walk", 0);
    EXPECT_TRUE(host.trace_of({"stop_sound", "play_sound"}).empty());
}

TEST(CharControllerWalk, a_walk_turns_toward_the_goal_arrives_within_its_radius_and_reports_once)
{
    ActorWorld w;
    w.walk_sound = "wloop";
    w.sound_bank = "bank";
    w.anims = anims_for("bob", {{"walk", 1}, {"idle1", 2}});
    const size_t bob = add_char(w, "bob", {0, 0, 0});
    w.actors[bob].uses_grid = 0;  // straight to the goal, no walk grid
    FakeHost host;
    ASSERT_TRUE(move_actor_to(w, host, bob, 300, 400));
    const int frames = run_frames(w, host, 16, 2000, [&] { return !w.actors[bob].walking; });
    ASSERT_LT(frames, 2000);
    const Actor& a = w.actors[bob];
    EXPECT_LE(std::hypot(a.position.x - 300, a.position.z - 400), a.arrive_distance);
    // First a turn in place of 5780 heading steps, down to the 500 threshold at
    // 8 x 16 a frame (42 frames); then 500 units at 0.15 per ms, 16 ms a frame,
    // less the arrival radius (198 frames), with a few small corrections.
    const float turning = std::ceil((5780.0f - 500.0f) / (8 * 16));
    EXPECT_NEAR(frames, turning + (500 - a.arrive_distance) / (0.15f * 16), 8);
    EXPECT_EQ(events_of(w), (std::vector<std::string>{"walk", "walkgrid", "run"}));
    EXPECT_TRUE(anim_is(a.anim, "idle1"));
    EXPECT_EQ(host.trace_of({"play_sound"}), (std::vector<std::string>{"play_sound(wloop, bank, true)"}));
    EXPECT_EQ(host.count("stop_sound"), 2u);
}

TEST(CharControllerIdle, seed_1_picks_the_same_idles_every_run)
{
    auto run = [] {
        ActorWorld w;
        w.anims = anims_for("bob", {{"idle1", 1}, {"idle2", 1}, {"idle3", 1}, {"idle4", 1}});
        add_char(w, "bob");
        FakeHost host;
        std::vector<std::string> played;
        for (int f = 0; f < 60 * 60; ++f) {
            update_actors(w, host, 16);
            for (const std::string& call : host.trace_of({"say_line", "play_sound"})) played.push_back(call);
            host.clear_calls();
        }
        return played;
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);
    ASSERT_GE(first.size(), 3u);
    for (const std::string& call : first)
        EXPECT_TRUE(call.starts_with("say_line(idle2") || call.starts_with("say_line(idle3") ||
                    call.starts_with("say_line(idle4"))
            << call;
}

}  // namespace
}  // namespace vask::test
