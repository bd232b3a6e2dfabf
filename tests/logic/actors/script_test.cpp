/*
 * Runs actor scripts through walks, waits and events. A script is registered under a name,
 * start_actor_script or update_actors sets it going, and it works through its commands until one
 * has to wait. The script then holds the awaited event's name, and that event, raised by a frame
 * or by post_actor_event, lets it go on. When the commands run out, the script is dropped from the
 * actor.
 */
#include "logic/actors/script.hpp"

#include <gtest/gtest.h>

#include "logic/actors/char.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

using test::events_of;

struct ScriptWorld {
    FakeHost host;
    ActorWorld w;
    size_t row = 0;
    explicit ScriptWorld(bool walker = false)
    {
        w.anims = test::anims_for("mira", {{"idle1", 2.0f}, {"walk", 1.0f}, {"rotate", 1.0f}, {"wave", 0.5f}});
        row = walker ? test::add_walker(w, "KBOT", "mira", {100, 100, 0}) : test::add_char(w, "mira");
        w.actors[row].uses_grid = 0;
        // The tests register the script as patrol in lower case, so the lookup has to ignore case.
        w.actors[row].script_name = "Patrol";
    }
    Actor& a() { return w.actors[row]; }
    // Gives nullopt both without a script and for a script that is not waiting, so tests look at
    // the script itself where the two must be told apart.
    std::optional<std::string> awaited() const
    {
        const auto& s = w.actors[row].script;
        return s ? s->awaited : std::nullopt;
    }
};

TEST(ActorScript, walk_idle_and_anim_each_wait_for_their_event)
{
    ScriptWorld t;
    add_actor_script(t.w, "patrol", {cmd::Walk{100, 200}, cmd::Idle{2}, cmd::Anim{"wave", 1}, cmd::Anim{"wave", 0}});
    // The script starts at the first frame and stops at the walk.
    update_actors(t.w, t.host, 16.0f);
    ASSERT_EQ(t.awaited(), "walk");
    EXPECT_TRUE(t.a().walking);

    const int walk_frames = test::run_frames(t.w, t.host, 16.0f, 2000, [&] { return t.awaited() != "walk"; });
    EXPECT_LT(walk_frames, 2000);
    EXPECT_EQ(t.awaited(), "idle");

    // 2000 ms of frame time.
    const int idle_frames = test::run_frames(t.w, t.host, 20.0f, 500, [&] { return t.awaited() != "idle"; });
    EXPECT_EQ(idle_frames, 100);
    EXPECT_EQ(t.awaited(), "anim");
    EXPECT_EQ(t.a().anim.current, "wave");

    test::run_frames(t.w, t.host, 20.0f, 500, [&] { return !t.a().script; });
    EXPECT_FALSE(t.a().script) << "the endless wave does not wait, and the script ends";
    EXPECT_EQ(t.a().anim.current, "wave");
    EXPECT_EQ(t.a().anim.loops, 0);
}

TEST(ActorScript, commands_that_do_not_start_do_not_wait)
{
    ScriptWorld t;
    // Already facing 0 degrees, so the turn does not start; StartWalk never waits.
    t.a().heading = 0;
    // None of the four commands waits, so the single start call runs the script to its end and
    // drops it.
    add_actor_script(t.w, "patrol",
                     {cmd::Rotate{0}, cmd::StartWalk{3, 4, "RUN"}, cmd::MoveTo{1, 2, 3}, cmd::Climb{50}});
    start_actor_script(t.w, t.host, t.row);
    EXPECT_FALSE(t.a().script);
    EXPECT_TRUE(t.a().running) << "a run gait sets running even when no walk starts";
    EXPECT_TRUE(t.a().climbing);
    EXPECT_FLOAT_EQ(t.a().climb_height, 50);
    ASSERT_EQ(t.w.output.size(), 1u);
    EXPECT_EQ(t.w.output[0].kind(), 17) << "a character's MoveTo goes to the engine";
}

TEST(ActorScript, run_waits_for_run_on_a_character_and_for_walk_on_a_walker)
{
    ScriptWorld c;
    add_actor_script(c.w, "patrol", {cmd::Run{100, 200}});
    start_actor_script(c.w, c.host, c.row);
    EXPECT_EQ(c.awaited(), "run");
    EXPECT_TRUE(c.a().running);

    ScriptWorld k(true);
    k.w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
    k.w.mask_width = 64;
    k.w.mask_height = 48;
    add_actor_script(k.w, "patrol", {cmd::Run{400, 300}, cmd::MoveTo{5, 6, 0}});
    start_actor_script(k.w, k.host, k.row);
    EXPECT_EQ(k.awaited(), "walk");
    // The script awaits walk in lower case; event names match without regard to case. The same
    // call runs on into the MoveTo, which a walker carries out itself and waits for.
    post_actor_event(k.w, k.host, k.row, "WALK");
    EXPECT_EQ(k.awaited(), "moveto");
    EXPECT_TRUE(k.a().moving_straight);
    EXPECT_EQ(k.a().moveto_target, (std::array<int16_t, 2>{5, 6}));
}

TEST(ActorScript, a_loop_runs_4096_commands_and_stops_without_waiting)
{
    ScriptWorld t;
    add_actor_script(t.w, "patrol", {cmd::Block{2, 3}, cmd::Loop{}});
    start_actor_script(t.w, t.host, t.row);
    ASSERT_TRUE(t.a().script);
    EXPECT_FALSE(t.awaited());
    // Two commands a pass make 2048 passes in 4096 commands, so the run ends at the top of the
    // loop.
    EXPECT_EQ(t.a().script->pc, 0u);
    // Block counts from one: 2, 3 is column 1, row 2, stored at 1 * 64 + 2 = 66.
    EXPECT_EQ(t.w.walk_maps[t.w.walk_map_index].cells[1 * 64 + 2], 1);
    EXPECT_TRUE(t.w.output.empty());
}

TEST(ActorScript, stop_plays_idle_and_drops_the_script_and_unknown_names_start_nothing)
{
    ScriptWorld t;
    add_actor_script(t.w, "patrol", {cmd::Anim{"wave", 1}});
    start_actor_script(t.w, t.host, t.row);
    ASSERT_TRUE(t.a().script);
    stop_actor_script(t.w, t.host, t.row);
    EXPECT_FALSE(t.a().script);
    EXPECT_EQ(t.a().anim.current, "Idle1");

    t.a().script_name = "nothing";
    start_actor_script(t.w, t.host, t.row);
    EXPECT_FALSE(t.a().script);
}

TEST(ActorScript, walkers_start_their_script_only_while_scripts_are_enabled)
{
    ScriptWorld t(true);
    add_actor_script(t.w, "patrol", {cmd::Idle{1}});
    t.w.scene_state.scripts_enabled = false;
    // A frame while scripts are disabled does not use up the start; the first frame after enabling
    // begins the script.
    update_actors(t.w, t.host, 16.0f);
    EXPECT_FALSE(t.a().script);
    t.w.scene_state.scripts_enabled = true;
    update_actors(t.w, t.host, 16.0f);
    EXPECT_EQ(t.awaited(), "idle");
}

TEST(ObjectAnim, steps_the_script_back_so_the_interrupted_command_runs_again)
{
    ScriptWorld t;
    add_actor_script(t.w, "patrol", {cmd::Idle{5}, cmd::Anim{"wave", 1}});
    start_actor_script(t.w, t.host, t.row);
    // The counter already points past the Idle while the script waits for it.
    ASSERT_EQ(t.a().script->pc, 1u);
    object_anim(t.w, t.host, t.row, "wave");
    EXPECT_EQ(t.a().script->pc, 0u);
    EXPECT_EQ(t.awaited(), "anim");
    object_anim(t.w, t.host, t.row, "wave");
    // A second call while the first animation is awaited must not step back again, or the counter
    // would pass below the start.
    EXPECT_EQ(t.a().script->pc, 0u);
    post_actor_event(t.w, t.host, t.row, "anim");
    EXPECT_EQ(t.awaited(), "idle");
}

}  // namespace
}  // namespace vask
