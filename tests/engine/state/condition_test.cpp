#include "engine/state/condition.hpp"

#include <gtest/gtest.h>

#include "engine/core/hooks.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/state/game_state.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

const ConditionQuestion kUndecided = [](int32_t, int32_t) -> uint8_t { return 2; };
const LevelQuestion kNoLevel = []() -> std::optional<int16_t> { return std::nullopt; };

GameState user2_story_on()
{
    GameState state = game_state_default();
    state.user_slot = 2;
    return state;
}

TEST(ConditionTest, texts_and_their_results)
{
    struct Case {
        const char* text;
        bool result;
    };
    const Case cases[] = {
        {"", true},
        {" \t \r\n", true},
        {"0", true},
        {"00", false},
        {"user2", false},
        {"!0", true},
        {"!", true},
        {"!user2", true},
        {"! user 2", true},
        {"USER 2", true},
        {"user 2 3 4", true},
        {"user", false},
        {"user +2x", true},
        {"user\u00a02", false},  // only ASCII separators split words
        {"level 3", false},
        {"!level 3", true},
        {"condition 1", false},
        {"!condition 1", true},
        {"options 4 2", true},
        {"options 0 1", true},
        {"options 3 0", false},
        {"options 1000000000 0", true},  // an id outside 16 bits reads 0
        {"result 0", true},
        {"completed 0 0", false},
        {"completed 5 0", false},
        {"completed 0 -1", false},
        {"completed -1 0", false},
        {"from", true},
        {"from menu01", false},
        {"bogus 1", false},
        {"!bogus 1", true},
    };
    const GameState state = user2_story_on();
    for (const Case& c : cases) EXPECT_EQ(eval_condition(state, kUndecided, kNoLevel, c.text), c.result) << c.text;
}

TEST(ConditionTest, questions_receive_their_arguments_and_decide)
{
    const GameState state = user2_story_on();
    int32_t seen_a = 0, seen_b = 0;
    const ConditionQuestion yes = [&](int32_t a, int32_t b) -> uint8_t {
        seen_a = a;
        seen_b = b;
        return 1;
    };
    EXPECT_TRUE(eval_condition(state, yes, kNoLevel, "condition 7"));
    EXPECT_EQ(seen_a, 7);
    EXPECT_EQ(seen_b, -1);
    EXPECT_TRUE(eval_condition(state, yes, kNoLevel, "Condition"));
    EXPECT_EQ(seen_a, -1);
    const ConditionQuestion no = [](int32_t, int32_t) -> uint8_t { return 0; };
    EXPECT_FALSE(eval_condition(state, no, kNoLevel, "condition 1 2"));

    const LevelQuestion level3 = []() -> std::optional<int16_t> { return 3; };
    EXPECT_TRUE(eval_condition(state, kUndecided, level3, "level 3"));
    EXPECT_FALSE(eval_condition(state, kUndecided, level3, "level 2"));
}

TEST(ConditionTest, from_compares_the_previous_scene_ignoring_case)
{
    GameState state = user2_story_on();
    state.previous_scene = "World01";
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "from WORLD01"));
    EXPECT_FALSE(eval_condition(state, kUndecided, kNoLevel, "from world0"));
    EXPECT_FALSE(eval_condition(state, kUndecided, kNoLevel, "from"));
}

TEST(ConditionTest, game_values_compare_as_signed_16_bit)
{
    GameState state = user2_story_on();
    state.vars[kVarLastResult] = 65535;
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "result -1"));
    EXPECT_FALSE(eval_condition(state, kUndecided, kNoLevel, "result 65535"));
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "options 5 -1"));
}

TEST(ConditionTest, completed_needs_the_flag_and_the_threshold_while_story_is_on)
{
    GameState state = user2_story_on();
    auto at = [&](size_t index, int16_t v) { ASSERT_TRUE(state.progress_block.set_flat_value(index, v)); };
    at(0, 1);  // area 0, mga completed
    at(14, 4);
    EXPECT_FALSE(eval_condition(state, kUndecided, kNoLevel, "completed 0 0"));
    at(14, 5);
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "completed 0 0"));
    at(36 + 2, 1);  // area 1, mgb: threshold 0
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "completed 1 2"));
    // Index 35 (area 1, game -1) reads entry 35 of area 0 and the entry 14 after it.
    at(35, 1);
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "completed 1 -1"));
    // Near the end of the block the value past it reads 0.
    at(4 * 36 + 33, 1);
    EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, "completed 4 33"));

    state.option_values[0] = 0;  // Story off: everything counts as completed
    for (const char* text : {"completed 0 0", "completed 3 4", "completed 9 9", "completed -1 0"})
        EXPECT_TRUE(eval_condition(state, kUndecided, kNoLevel, text)) << text;
}

TEST(ConditionTest, check_condition_asks_the_world)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    World& world = app->world();
    world.resource<GameState>().user_slot = 4;
    EXPECT_TRUE(check_condition(world, "user 4"));
    EXPECT_FALSE(check_condition(world, "condition 1"));
    EXPECT_FALSE(check_condition(world, "level 0"));

    World bare;
    EXPECT_TRUE(check_condition(bare, "user 0"));
    EXPECT_FALSE(check_condition(bare, "condition 1"));
}

}  // namespace
}  // namespace vask
