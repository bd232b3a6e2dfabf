// The test harness's command line: scripted inputs ("--click 320,240@1.5",
// "--key enter@menu01+2"), world actions, and the numbers, times, points and
// keys they are written with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/files/command_line.hpp"
#include "platform/keycodes.hpp"

namespace vask {

// When a scripted input is due: at a debug-clock time, or `seconds` after an
// anchor. The anchor is the activation of `scene` (lower-case), or with an
// empty scene the moment the previous anchored input fired.
struct DebugTime {
    bool anchored = false;
    std::string scene;
    float seconds = 0.0f;

    bool operator==(const DebugTime&) const = default;
};

// A point in the 640 x 480 view.
struct DebugPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const DebugPoint&) const = default;
};

namespace debug_action {
struct Win {
    bool operator==(const Win&) const = default;
};
struct Lose {
    bool operator==(const Lose&) const = default;
};
struct Event {
    std::string step;  // one flow step
    bool operator==(const Event&) const = default;
};
struct Shot {
    std::string path;  // the extension picks the image format
    bool operator==(const Shot&) const = default;
};
struct Quit {
    bool operator==(const Quit&) const = default;
};
struct Scroll {
    int32_t pixels = 0;
    bool operator==(const Scroll&) const = default;
};
struct Resize {
    float width = 0.0f;  // logical pixels, at least 1 each
    float height = 0.0f;
    bool operator==(const Resize&) const = default;
};
}  // namespace debug_action

// A scripted world action, carried out by send_debug_action with the whole world.
using DebugAction = std::variant<debug_action::Win, debug_action::Lose, debug_action::Event, debug_action::Shot,
                                 debug_action::Quit, debug_action::Scroll, debug_action::Resize>;

namespace debug_input {
struct Click {
    DebugPoint at;
    bool operator==(const Click&) const = default;
};
struct Down {
    DebugPoint at;
    bool operator==(const Down&) const = default;
};
struct Up {
    DebugPoint at;
    bool operator==(const Up&) const = default;
};
struct Move {
    DebugPoint at;
    bool operator==(const Move&) const = default;
};
struct Key {
    KeyCode key = KeyCode::Unidentified;
    bool operator==(const Key&) const = default;
};
struct Chord {
    std::vector<KeyCode> keys;
    bool operator==(const Chord&) const = default;
};
struct World {
    DebugAction action;
    bool operator==(const World&) const = default;
};
}  // namespace debug_input

// One scripted input.
using DebugInput = std::variant<debug_input::Click, debug_input::Down, debug_input::Up, debug_input::Move,
                                debug_input::Key, debug_input::Chord, debug_input::World>;

// "Win", "Event(\"scene menu01\")", "Resize(800, 600)"; the log and the trace use this form.
std::string debug_action_text(const DebugAction& action);
// "Click(320, 240)", "Chord([AltLeft, Enter])", "World(Quit)".
std::string debug_input_text(const DebugInput& input);

// A decimal floating-point number with an optional sign; none for anything
// else, and for infinities and NaN, which no time, point or size can use.
std::optional<float> parse_debug_float(std::string_view text);

// "12" or "2.5": absolute; "+1.5": after the previous anchored input;
// "menu01+1": after menu01's activation (name lower-cased); "menu01": at it.
// None when unusable (a non-number after "+", an empty text, a text that
// starts like a number but is not one, such as "5s", a negative number, a
// scene name with other characters than letters, digits, "_" and "-").
std::optional<DebugTime> parse_debug_time(std::string_view text);
// Why parse_debug_time refuses `text` ("not a time: times are never
// negative"); none when it takes it.
std::optional<std::string> debug_time_problem(std::string_view text);

// "x,y", split at the first comma, each side trimmed.
std::optional<DebugPoint> parse_point(std::string_view text);

// The key of a harness key name ("up", "space", "enter", "esc", "alt", "a".."z",
// "0".."9"; ASCII case ignored); none for any other text.
std::optional<KeyCode> debug_key(std::string_view name);

// The input of one scripted-input option (`--click`, `--key`, ...) with its
// value text; none for an unusable value or an option that is not one of them.
std::optional<DebugInput> parse_debug_input(std::string_view option, std::string_view value);
// What a value of the scripted-input option must be, for the message that refuses one.
std::string_view input_value_expected(std::string_view option);

struct TimedDebugInput {
    DebugTime time;
    DebugInput input;

    bool operator==(const TimedDebugInput&) const = default;
};

// Every scripted input of the command line, in command-line order, then the
// quit of --quit-at. Each unusable value of a known option adds one line
// "ignored {} {}\n" to `errors`.
std::vector<TimedDebugInput> parse_scripted_inputs(const CommandLine& line, std::string* errors);

// A whole text of ASCII digits with an optional "+" (and "-" when allowed),
// in the range of T; none for anything else.
template <class T>
std::optional<T> parse_decimal(std::string_view text, bool allow_minus)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Past every 32-bit value: stop before the 64-bit sum could overflow.
        if (value > int64_t{1} << 40) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
}

}  // namespace vask
