/*
 * Checks the table of hooks through which engine parts call each other, and how the game behaves
 * when a hook is empty. One test reads the full game's table and compares each slot's owner; the
 * others build smaller apps or load a scene logic by hand, then ask conditions or run a flow step
 * to see who answers.
 */
#include "engine/core/hooks.hpp"

#include <gtest/gtest.h>

#include "engine/flow/steps.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/screens/ui_menu.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "platform/app.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

TEST(HooksTest, each_slot_is_filled_by_its_owner)
{
    auto app = test::make_game_app();
    const GameHooks hooks = game_hooks(app->world());
    // The slot compares equal to the function it holds, and also carries the name of the plugin
    // that filled it.
    EXPECT_EQ(hooks.focus_changed, &refresh_scene);
    EXPECT_EQ(hooks.focus_changed.owner, "UiPlugin");
    EXPECT_EQ(hooks.change_blocked.owner, "LogicHostPlugin");
    EXPECT_EQ(hooks.scene_visited.owner, "ScenePlugin");
    EXPECT_EQ(hooks.start_script.owner, "ScriptPlugin");
    EXPECT_EQ(hooks.play_sound.owner, "ScriptPlugin");
    EXPECT_EQ(hooks.scene_function.owner, "LogicHostPlugin");
    EXPECT_EQ(hooks.refresh_hub.owner, "HubPlugin");
    EXPECT_EQ(hooks.music_on.owner, "MusicPlugin");
}

TEST(HooksTest, empty_slots_have_their_fallbacks)
{
    World bare;
    const GameHooks none = game_hooks(bare);
    EXPECT_FALSE(none.ask);
    EXPECT_FALSE(none.logic_condition);

    App app;
    app.init_state(AppState::Playing);
    app.add_plugin<FlowPlugin>();
    app.add_plugin<ScenePlugin>();
    World& world = app.world();
    EXPECT_FALSE(check_condition(world, "condition 1"));
    // An unanswered condition counts as false before the negation is applied, so "!" turns it into
    // true.
    EXPECT_TRUE(check_condition(world, "!condition 1"));
    EXPECT_FALSE(check_condition(world, "level 0"));
}

// The smallest scene logic that can be loaded: it holds the base state and does nothing on entry.
struct LevelScene final : SceneLogic {
    SceneBase state;
    const SceneBase& base() const override { return state; }
    SceneBase& base_mut() override { return state; }
    void enter(EngineHost&) override {}
};

TEST(HooksTest, the_level_question_reads_the_loaded_scene_logic)
{
    auto app = test::make_game_app();
    World& world = app->world();
    // With no scene logic loaded there is no round to compare, so even level 0 is refused.
    EXPECT_FALSE(check_condition(world, "level 0"));
    auto logic = std::make_unique<LevelScene>();
    logic->state.round = 3;
    put_scene_logic(world, std::move(logic));
    EXPECT_TRUE(check_condition(world, "level 3"));
    EXPECT_TRUE(check_condition(world, "condition 1"));  // the scene logic's own answer (its default: yes)
    // Taking hands the logic over and leaves the place empty, so a second take finds nothing.
    EXPECT_TRUE(take_scene_logic(world));
    EXPECT_FALSE(take_scene_logic(world));
}

TEST(HooksTest, without_a_dialog_hook_the_quit_question_ends_the_app)
{
    App app;
    app.add_message<AppExit>();
    app.init_state(AppState::Intro);
    app.add_plugin<FlowPlugin>();
    app.add_plugin<ScenePlugin>();
    app.update();
    run_flow_step(app.world(), "exit");
    // The exit step is carried out by this update; the exit code is read after it.
    app.update();
    EXPECT_EQ(app.exit_code(), 0);
}

}  // namespace
}  // namespace vask
