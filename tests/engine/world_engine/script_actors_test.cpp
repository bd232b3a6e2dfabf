// The script runner's actor commands on the actor world: the waits they ask
// for, and what a missing actor, animation or world gives.
#include <gtest/gtest.h>

#include "engine/world_engine/script_actors.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

// Runs single actor commands against a small actor world and compares the wait each one returns
// with the expected one. SetUp builds that world and moves it into the fixture's slot; the tests
// then go through run and read the effects back by actor index. An empty result means there was no
// world to act on, which differs from NoWait, where the script simply goes on.
class ScriptCommands : public WorldEngineTest {
protected:
    void SetUp() override
    {
        WorldEngineTest::SetUp();
        Actor lab = new_actor(true, "LABP", "lab");
        lab.position = {100, 100, 0};
        lab.sprite_size = {50, 50};  // its feet at (125, 115): inside the default 4 x 4 walk map
        ActorWorld w;
        w.anims.all_exist = true;  // every animation the scripts name exists
        // The push order fixes the indices: qj is actor 0 and lab is actor 1. The expected waits
        // and the checks on actors() rely on it.
        push_actor(w, new_actor(false, "CHAR", "qj"));
        push_actor(w, std::move(lab));
        slot().world = std::move(w);
    }
    // The default seq of 9 comes back as the third value of each expected ActorReportWait.
    std::optional<ActorCommandOutcome> run(ScriptCommand c, std::string_view who, uint64_t seq = 9)
    {
        return run_actor_script_command(world(), c, who, seq);
    }
};

TEST_F(ScriptCommands, waits_for_the_reports_of_the_commands_it_started)
{
    // A walker given "walkgrid 3 2 Run" walks to the 0-based cell and runs.
    auto out = run(cmd::WalkGrid{3, 2, std::string("Run")}, "LAB");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, ActorCommandOutcome(ActorReportWait{"walkgrid", 1, 9, 30.0f}));
    // The script counts cells from 1, so 3 2 is stored as {2, 1}.
    EXPECT_EQ(actors().actors[1].walk_cell, (std::array<int16_t, 2>{2, 1}));
    EXPECT_TRUE(actors().actors[1].walker_fast);
    EXPECT_EQ(actors().awaited_event, "walkgrid");

    struct Case {
        const char* what;
        ScriptCommand command;
        const char* who;
        ActorCommandOutcome want;
    };
    // The rows run in order on one world, so each command starts from what the earlier ones left.
    const Case cases[] = {
        {"startwalk never waits", cmd::StartWalk{3, 2, std::string("run")}, "lab", NoWait{}},
        {"anim with a count waits for its end", cmd::Anim{"wave", 1}, "qj", ActorReportWait{"anim", 0, 9, 30.0f}},
        {"anim without a count loops and does not wait", cmd::Anim{"wave", 0}, "qj", NoWait{}},
        {"startanim never waits", cmd::StartAnim{"wave", 2}, "qj", NoWait{}},
        {"a walker's run waits for walk", cmd::Run{400, 300}, "lab", ActorReportWait{"walk", 1, 9, 30.0f}},
        {"a walker's rotate waits when it turns", cmd::Rotate{90}, "lab", ActorReportWait{"rotate", 1, 9, 30.0f}},
        {"moveto on a char mover places it for the next frame", cmd::MoveTo{5, 6, 7}, "qj", NextFrameWait{}},
        {"moveto on a walker waits for its report", cmd::MoveTo{5, 6, 7}, "lab",
         ActorReportWait{"moveto", 1, 9, 30.0f}},
        {"a command for nobody", cmd::Walk{1, 2}, "nobody", NoWait{}},
    };
    for (const Case& c : cases) {
        auto got = run(c.command, c.who);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(*got, c.want) << c.what;
    }
    // Both actors got the same moveto: qj's position changed at once, while lab only stored the
    // target it has to reach.
    EXPECT_EQ(actors().actors[0].position.x, 5.0f);
    EXPECT_EQ(actors().actors[1].moveto_target, (std::array<int16_t, 2>{5, 6}));
}

TEST_F(ScriptCommands, rotate_on_a_walker_truncates_degrees_to_headings)
{
    // 45 degrees are 2048 heading units, so a quarter turn is 4096, and the sign is kept.
    for (auto [degrees, heading] : {std::pair{45, 2048}, std::pair{-90, -4096}, std::pair{-45, -2048}}) {
        actors().actors[1].heading = 0;
        actors().actors[1].walker_turn = 0;
        run(cmd::Rotate{degrees}, "lab");
        // The turn may still be held in walker_turn, so the sum is compared. The cast folds it
        // into signed 16 bits, where 63488 reads as -2048.
        EXPECT_EQ(int16_t(actors().actors[1].heading + actors().actors[1].walker_turn), heading) << degrees;
    }
}

TEST_F(ScriptCommands, missing_actors_animations_and_worlds)
{
    actors().anims.all_exist = false;
    LogCapture log(LogLevel::debug);
    // A count of 1 would normally wait for the end, but no report can come from an animation that
    // never starts.
    EXPECT_EQ(run(cmd::Anim{"dance", 1}, "qj"), ActorCommandOutcome(NoWait{}));
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::world_engine", "script: qj has no anim dance"));
    EXPECT_EQ(run(cmd::Walk{1, 2}, "ghost"), ActorCommandOutcome(NoWait{}));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine", "script: no actor ghost for Walk"));

    // Terrain sets a flag of the world, so it needs no actor of that name.
    EXPECT_EQ(run(cmd::Terrain{false}, "anyone"), ActorCommandOutcome(NoWait{}));
    EXPECT_FALSE(actors().grid_during_scripts);

    // This comes last because the checks above need the world.
    slot().world.reset();
    EXPECT_FALSE(run(cmd::Walk{1, 2}, "qj"));
}

}  // namespace
}  // namespace vask::test
