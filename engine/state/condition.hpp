// The condition language of scene objects, hotspots and start steps: "from",
// "user", "level", "result", "options", "completed" and "condition", each
// negated by a leading "!". Every text gives true or false.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vask {

class World;
struct GameState;

using ConditionQuestion = std::function<uint8_t(int32_t a, int32_t b)>;
using LevelQuestion = std::function<std::optional<int16_t>()>;

// Never fails: every text gives true or false.
bool eval_condition(const GameState& state, const ConditionQuestion& condition, const LevelQuestion& level,
                    std::string_view text);
// eval_condition on a copy of the world's GameState, the questions through the hooks.
bool check_condition(World& world, std::string_view text);

}  // namespace vask
