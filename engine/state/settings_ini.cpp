// settings.ini's text, apart from the world so the fuzz target can take it alone.
#include <fmt/format.h>

#include <limits>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/settings.hpp"
#include "gamedata/qj3.hpp"

namespace vask {

// Writes the numbers as they are stored, under keys that apply_settings_text matches without
// regard to case, so saved values read back unchanged.
std::string settings_text(const GameState& state)
{
    return fmt::format("[Settings]\nStory={}\nMusic={}\nCaptions={}\nSound={}\nUser={}\n", state.option_values[0],
                       state.option_values[1], state.option_values[2], state.option_values[3], state.user_slot);
}

namespace {

// Works on whole UTF-8 characters. " a b " gives "a b": begin stops at 1, and end moves to 2 after
// the a and to 4 after the b. A text of white space alone gives an empty view.
std::string_view trim_white(std::string_view s)
{
    // Leading: skip whole White_Space characters.
    size_t begin = 0;
    while (begin < s.size()) {
        const size_t n = white_space_at(s, begin);
        if (n == 0) break;
        begin += n;
    }
    // Trailing: find the end after the last character that is not white space.
    size_t end = begin;
    size_t pos = begin;
    while (pos < s.size()) {
        const size_t n = white_space_at(s, pos);
        if (n == 0) {
            pos += decode_utf8_at(s, pos).size;
            end = pos;
        } else {
            pos += n;
        }
    }
    return s.substr(begin, end - begin);
}

// An optional sign, one or more decimal digits and nothing else, in the i64 range.
std::optional<int64_t> parse_strict_i64(std::string_view s)
{
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Catches a sign with no digits after it.
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    // Accumulate negatively so that the i64 minimum is reachable.
    int64_t value = 0;
    for (char c : s) {
        const int digit = c - '0';
        // Tests before multiplying, so the step below cannot overflow. At -922337203685477580 a
        // further digit 8 reaches exactly the minimum, while a 9 is refused.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so without a minus sign it is out of range.
        if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

}  // namespace

// Each line stands alone: one without "=", such as "[Settings]", with an unknown key or with a bad
// number is skipped and leaves its field as it was. When a key is repeated, the last usable line
// wins.
void apply_settings_text(GameState& state, std::string_view text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Moved on before the checks below, so that continue always advances. After the last line
        // start is text.size() + 1, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim_white(line.substr(0, eq));
        const auto value = parse_strict_i64(trim_white(line.substr(eq + 1)));
        if (!value) continue;
        // Wraps to 16 bits instead of refusing large numbers: 65535 becomes -1 and 70000 becomes
        // 4464.
        const auto v16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(*value) & 0xFFFF));
        if (iequals(key, "story"))
            state.option_values[0] = v16;
        else if (iequals(key, "music"))
            state.option_values[1] = v16;
        else if (iequals(key, "captions"))
            state.option_values[2] = v16;
        else if (iequals(key, "sound"))
            state.option_values[3] = v16;
        else if (iequals(key, "user"))
            state.user_slot = v16;
        if (end == text.size()) break;
    }
}

}  // namespace vask
