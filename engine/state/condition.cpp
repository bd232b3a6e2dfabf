#include "engine/state/condition.hpp"

#include "base/text.hpp"
#include "engine/core/hooks.hpp"
#include "engine/state/game_state.hpp"
#include "gamedata/qj3.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

bool is_condition_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Entry 14 + g of area a for the first five games must reach these.
constexpr int16_t kCompletionThreshold[5] = {5, 3, 0, 2, 5};

bool completed(const GameState& state, int32_t a32, int32_t g32)
{
    const auto a = static_cast<int16_t>(static_cast<uint32_t>(a32));
    const auto g = static_cast<int16_t>(static_cast<uint32_t>(g32));
    const int32_t index = int32_t{a} * 36 + int32_t{g};
    const bool story_off = state.option(GameOption::Story) == 0;
    const auto flag =
        index >= 0 && index < 180 ? state.progress_block.flat_value(static_cast<size_t>(index)) : std::nullopt;
    if (!flag || *flag == 0) return story_off;
    if (story_off) return true;
    const int16_t threshold = g >= 0 && g <= 4 ? kCompletionThreshold[g] : 0;
    const int16_t value =
        index <= 165 ? state.progress_block.flat_value(static_cast<size_t>(index + 14)).value_or(0) : 0;
    return value >= threshold;
}

}  // namespace

bool eval_condition(const GameState& state, const ConditionQuestion& condition, const LevelQuestion& level,
                    std::string_view text)
{
    std::string_view words[3];
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size() && count < 3) {
        while (pos < text.size() && is_condition_separator(text[pos])) ++pos;
        const size_t start = pos;
        while (pos < text.size() && !is_condition_separator(text[pos])) ++pos;
        if (pos > start) words[count++] = text.substr(start, pos - start);
    }
    if (count == 0 || words[0] == "0") return true;
    std::string_view keyword = words[0];
    const bool negate = keyword.front() == '!';
    if (negate) keyword.remove_prefix(1);
    auto number = [&](size_t i, int32_t missing) { return i < count ? parse_int_lenient(words[i]) : missing; };
    const auto as_i16 = [](uint16_t v) { return int32_t{static_cast<int16_t>(v)}; };

    bool result = false;
    if (iequals(keyword, "from")) {
        result = iequals(state.previous_scene, count > 1 ? words[1] : std::string_view{});
    } else if (iequals(keyword, "user")) {
        result = int32_t{state.user_slot} == number(1, 0);
    } else if (iequals(keyword, "level")) {
        const auto value = level ? level() : std::nullopt;
        result = value && int32_t{*value} == number(1, 0);
    } else if (iequals(keyword, "result")) {
        result = int32_t{last_game_result(state)} == number(1, 0);
    } else if (iequals(keyword, "options")) {
        const int64_t id = int64_t{kVarFirstOption} + 2 * int64_t{number(1, 0)};
        // The id is computed in 32 bits; ids outside the 16-bit range read 0.
        const int32_t id32 = static_cast<int32_t>(static_cast<uint32_t>(id));
        const int32_t value =
            id32 >= 0 && id32 <= 65535 ? as_i16(lookup_game_var(state, static_cast<uint16_t>(id32))) : 0;
        result = value == number(2, 0);
    } else if (iequals(keyword, "completed")) {
        result = completed(state, number(1, 0), number(2, 0));
    } else if (iequals(keyword, "condition")) {
        result = condition && condition(number(1, -1), number(2, -1)) == 1;
    }
    return negate ? !result : result;
}

bool check_condition(World& world, std::string_view text)
{
    const auto* found = world.get_resource<const GameState>();
    const GameState state = found ? *found : game_state_default();
    const GameHooks hooks = game_hooks(world);
    ConditionQuestion condition = [&](int32_t a, int32_t b) -> uint8_t {
        return hooks.logic_condition ? hooks.logic_condition(world, a, b) : 2;
    };
    LevelQuestion level = [&]() -> std::optional<int16_t> {
        return hooks.logic_level ? hooks.logic_level(world) : std::nullopt;
    };
    return eval_condition(state, condition, level, text);
}

}  // namespace vask
