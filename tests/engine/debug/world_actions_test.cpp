// The harness's world actions that reach the scene logic: Win, Lose and Scroll.
#include <gtest/gtest.h>

#include "engine/debug/input.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/world_engine/view.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

// Appends each outcome to a vector owned by the test through a plain pointer, so that vector has
// to outlive the logic.
class FinishRecorder final : public BasicSceneLogic {
public:
    explicit FinishRecorder(std::vector<bool>* finished) : BasicSceneLogic(new_scene_base(0, 0)), finished_(finished) {}
    void enter(EngineHost&) override {}
    void finish(EngineHost& host, bool won) override
    {
        finished_->push_back(won);
        // A win is stored as 1 and a loss as 2, so after Win and then Lose the game state must
        // hold 2.
        host.set_last_result(won ? 1 : 2);
    }

private:
    std::vector<bool>* finished_;
};

class WorldActions : public WorldEngineTest {
protected:
    void send(std::vector<DebugAction> actions)
    {
        world().resource<DebugInputs>().actions = std::move(actions);
        // One call works through the whole queue in order, which is why a single send can cover
        // several actions.
        send_debug_action(world());
    }
};

TEST_F(WorldActions, win_lose_and_scroll_reach_the_scene_logic_through_a_host)
{
    world().init_resource<DebugInputs>();
    std::vector<bool> finished;
    put_scene_logic(world(), std::make_unique<FinishRecorder>(&finished));
    send({debug_action::Win{}, debug_action::Lose{}, debug_action::Scroll{-30}});
    EXPECT_EQ(finished, (std::vector<bool>{true, false}));
    EXPECT_EQ(last_game_result(world().resource<const GameState>()), 2);
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, -30.0f);
    // This check also removes the logic from the world and destroys it with the temporary, so the
    // second half runs without one.
    EXPECT_TRUE(take_scene_logic(world()));  // put back after each action

    // Without a scene logic the actions are gone and nothing happens.
    send({debug_action::Win{}, debug_action::Scroll{10}});
    // Still -30: had the second scroll been applied, 10 or -20 would stand here.
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, -30.0f);
    EXPECT_TRUE(world().resource<const DebugInputs>().actions.empty());
}

}  // namespace
}  // namespace vask::test
