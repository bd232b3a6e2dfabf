#include <gtest/gtest.h>

#include <vector>

#include "engine/files/game_dir.hpp"

namespace vask {
namespace {

TEST(FindArgValue, takes_the_value_of_the_first_occurrence_that_has_one)
{
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        std::optional<std::string> value;
    } cases[] = {
        {{"vask", "--data", "/games/zrr"}, "/games/zrr"},
        {{"vask", "--data", "a", "--data", "b"}, "a"},
        {{"vask", "--data", "--data"}, std::nullopt},              // an option's name is never a value
        {{"vask", "--data", "--scene", "x", "--data", "y"}, "y"},  // the first without a value does not count
        {{"vask", "--data"}, std::nullopt},                        // last argument: no value
        {{"vask", "--DATA", "x"}, std::nullopt},                   // exact match only
        {{"vask", "--data=x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_arg_value(c.args, "--data"), c.value) << ::testing::PrintToString(c.args);
}

}  // namespace
}  // namespace vask
