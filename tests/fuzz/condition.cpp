// The condition language of scene objects, hotspots and start steps from
// arbitrary text, over a game state drawn from the input too: every text gives
// true or false, the same twice, and a leading "!" on its keyword gives the
// opposite.
//
// Input: 40 bytes of game state (user slot, options, last result, the
// previous scene's number, progress values), then the condition text.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
// The condition language and the game state it reads are compiled in, with
// the progress block: the rest of the engine stays out of the fuzz build.
#include "engine/state/condition.cpp"
#include "engine/state/game_state.cpp"
#include "engine/core/hooks.cpp"
#include "logic/progress.cpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

constexpr size_t kStateBytes = 40;

vask::GameState state_from(const uint8_t* data)
{
    vask::GameState state = vask::game_state_default();
    state.user_slot = static_cast<int16_t>(vask::load_le<uint16_t>(data) % 8);
    for (size_t i = 0; i < 4; ++i) state.option_values[i] = static_cast<int16_t>(data[2 + i] % 4);
    vask::write_game_var(state, 492, vask::load_le<uint16_t>(data + 6));
    state.previous_scene = std::string("menu0") + static_cast<char>('0' + data[8] % 4);
    // Completed flags and the counts the completion thresholds compare.
    for (size_t i = 0; i < 15; ++i) {
        const size_t area = data[9 + 2 * i] % 5;
        const size_t entry = data[10 + 2 * i] % 36;
        state.progress_block.set_flat_value(area * 36 + entry, static_cast<int16_t>(data[9 + i] % 8));
    }
    return state;
}

// The text with "!" before its first word; none when the first word cannot
// take one (absent, "0", which is always true, or already negated).
std::optional<std::string> negated(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string_view::npos) return std::nullopt;
    const size_t end = text.find_first_of(" \t\n\r", start);
    const std::string_view word = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (word == "0" || word.front() == '!') return std::nullopt;
    std::string out(text);
    out.insert(start, 1, '!');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kStateBytes) return 0;
    const vask::GameState state = state_from(data);
    const std::string_view text(reinterpret_cast<const char*>(data + kStateBytes), size - kStateBytes);
    const uint8_t answer = data[39] % 3;
    const vask::ConditionQuestion condition = [&](int32_t, int32_t) { return answer; };
    const vask::LevelQuestion level = [&]() -> std::optional<int16_t> {
        if (data[38] % 4 == 0) return std::nullopt;
        return static_cast<int16_t>(data[38] % 7);
    };
    const bool result = vask::eval_condition(state, condition, level, text);
    if (vask::eval_condition(state, condition, level, text) != result) __builtin_trap();
    if (const auto opposite = negated(text)) {
        if (vask::eval_condition(state, condition, level, *opposite) == result) __builtin_trap();
    }
    // Without the logic's answers, "condition" and "level" are plain false.
    (void)vask::eval_condition(state, {}, {}, text);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::Seeds seeds;
    const char* texts[] = {"from menu01",   "!user 3", "level 2",        "result 1",     "options 1 0", "completed 2 4",
                           "condition 5 6", "0",       "  \tUSER\r\n 0", "!completed 0", "from"};
    for (const char* text : texts) {
        vask::fuzz::Bytes bytes(kStateBytes, 1);
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        seeds.emplace_back("condition-" + std::to_string(seeds.size()), bytes);
    }
    vask::fuzz::init_fuzz_target(argc, argv, 4096, {}, seeds);
    return 0;
}
