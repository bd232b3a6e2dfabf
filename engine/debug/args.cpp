/*
 * Turns the text of scripted-input options into timed, typed inputs, and such inputs back into
 * readable text. An option's argument has the form value@time: parse_scripted_inputs splits it,
 * sends the halves through the time and input parsers, and keeps the entry when both succeed.
 * Numbers in times, points and sizes pass through one float reader, so they share its refusal of
 * units, infinities and NaN. One time reader serves both the parsed time and the reason for a
 * refusal, so the two cannot disagree. Nothing is kept between calls.
 */
#include "engine/debug/args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.hpp"

namespace vask {

namespace {

namespace in = debug_input;
namespace act = debug_action;

std::string point_text(const DebugPoint& p)
{
    return fmt::format("{}, {}", p.x, p.y);
}

std::string keys_text(const std::vector<KeyCode>& keys)
{
    std::string out = "[";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        out += key_name(keys[i]);
    }
    return out + "]";
}

}  // namespace

// --- Parsed values ---------------------------------------------------------------------------

std::string debug_action_text(const DebugAction& action)
{
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            // The lambda is instantiated once per alternative and keeps just the matching return.
            // A new action type needs its own branch, or its instantiation runs off the end
            // without a string.
            if constexpr (std::is_same_v<A, act::Win>) return "Win";
            if constexpr (std::is_same_v<A, act::Lose>) return "Lose";
            // The ? format quotes and escapes the text, so a quote or line break inside the step
            // cannot blur where it ends.
            if constexpr (std::is_same_v<A, act::Event>) return fmt::format("Event({:?})", a.step);
            if constexpr (std::is_same_v<A, act::Shot>) return fmt::format("Shot({:?})", a.path);
            if constexpr (std::is_same_v<A, act::Quit>) return "Quit";
            if constexpr (std::is_same_v<A, act::Scroll>) return fmt::format("Scroll({})", a.pixels);
            if constexpr (std::is_same_v<A, act::Resize>) return fmt::format("Resize({}, {})", a.width, a.height);
        },
        action);
}

std::string debug_input_text(const DebugInput& input)
{
    return std::visit(
        [](const auto& i) -> std::string {
            using I = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<I, in::Click>) return fmt::format("Click({})", point_text(i.at));
            if constexpr (std::is_same_v<I, in::Down>) return fmt::format("Down({})", point_text(i.at));
            if constexpr (std::is_same_v<I, in::Up>) return fmt::format("Up({})", point_text(i.at));
            if constexpr (std::is_same_v<I, in::Move>) return fmt::format("Move({})", point_text(i.at));
            if constexpr (std::is_same_v<I, in::Key>) return fmt::format("Key({})", key_name(i.key));
            if constexpr (std::is_same_v<I, in::Chord>) return fmt::format("Chord({})", keys_text(i.keys));
            // Nests the action's own text: a --cheat win reads World(Win).
            if constexpr (std::is_same_v<I, in::World>) return fmt::format("World({})", debug_action_text(i.action));
        },
        input);
}

namespace {

// NonFinite is kept apart from NotANumber for read_debug_time: "inf" and "nan" are spelled like
// scene names, and as such would be waited for instead of refused.
enum class NumberKind : uint8_t { Finite, NonFinite, NotANumber };

// A decimal floating-point number with an optional sign, as a whole text.
NumberKind read_float(std::string_view text, float& value)
{
    // from_chars takes no "+"; a second sign after it is still refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return NumberKind::NotANumber;
    }
    if (text.empty()) return NumberKind::NotANumber;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The whole text must be used up: "5s" stops before the s. Tested ahead of the range, so
    // "1e99x" is no number rather than one too large.
    if (ptr != end) return NumberKind::NotANumber;
    // from_chars leaves value untouched for a number such as 1e99, so callers may read it just
    // when the kind is Finite.
    if (ec == std::errc::result_out_of_range) return NumberKind::NonFinite;
    if (ec != std::errc()) return NumberKind::NotANumber;
    return std::isfinite(value) ? NumberKind::Finite : NumberKind::NonFinite;
}

}  // namespace

std::optional<float> parse_debug_float(std::string_view text)
{
    // Infinities, NaN and numbers beyond the float range are numbers that no
    // schedule, point or size can use.
    float value = 0.0f;
    if (read_float(text, value) != NumberKind::Finite) return std::nullopt;
    return value;
}

namespace {

constexpr std::string_view kTimeForms =
    "not a time: seconds (5), +seconds, a scene (menu01) or a scene and seconds (menu01+2)";

// Scene names are file names of the game's own ("menu01", "dgmgc02"); a name
// with anything else ("@" from "@+1") can never start, so waiting for it would
// keep the run going for ever.
bool is_scene_name(std::string_view name)
{
    // True for an empty name as well. read_debug_time passes none, as it deals with empty text and
    // a leading + before it gets here.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// The time of `text`, or why there is none in `why`.
std::optional<DebugTime> read_debug_time(std::string_view text, std::string& why)
{
    // The general text stands for every refusal unless a negative number or a bad scene name
    // replaces it further down.
    why = kTimeForms;
    if (text.empty()) return std::nullopt;
    auto offset_after = [&](std::string_view number) -> std::optional<float> {
        auto offset = parse_debug_float(number);
        if (!offset) return std::nullopt;
        // Before the start, or before the anchor: either would fire at once
        // and look like a run that works.
        if (*offset < 0.0f) {
            why = "not a time: times are never negative";
            return std::nullopt;
        }
        return offset;
    };
    // Must come before read_float, which would drop the sign and take "+5" for the plain time 5.
    if (text.front() == '+') {
        auto offset = offset_after(text.substr(1));
        if (!offset) return std::nullopt;
        return DebugTime{true, std::string(), *offset};
    }
    float seconds = 0.0f;
    switch (read_float(text, seconds)) {
        case NumberKind::Finite:
            if (seconds < 0.0f) {
                why = "not a time: times are never negative";
                return std::nullopt;
            }
            return DebugTime{false, std::string(), seconds};
        case NumberKind::NonFinite:
            return std::nullopt;
        case NumberKind::NotANumber:
            break;
    }
    // "1s" or "2.5sec": a number with a unit, not a scene; as a scene name it
    // would wait for an activation that never comes.
    if (const char c = text.front(); (c >= '0' && c <= '9') || c == '.' || c == '-') return std::nullopt;
    // Splits at the first +: "Menu01+2" gives the name Menu01 and the offset 2. "menu01+" leaves
    // an empty number and is refused.
    const size_t plus = text.find('+');
    const std::string_view name = text.substr(0, plus);
    if (!is_scene_name(name)) {
        why = fmt::format("not a time: {:?} is not a scene name (letters, digits, _ and -, as in menu01+2)", name);
        return std::nullopt;
    }
    // Lower-cased because activation records hold lower-case names and activation_time compares
    // them exactly.
    if (plus == std::string_view::npos) return DebugTime{true, to_ascii_lower(text), 0.0f};
    auto offset = offset_after(text.substr(plus + 1));
    if (!offset) return std::nullopt;
    return DebugTime{true, to_ascii_lower(name), *offset};
}

}  // namespace

std::optional<DebugTime> parse_debug_time(std::string_view text)
{
    std::string why;
    return read_debug_time(text, why);
}

std::optional<std::string> debug_time_problem(std::string_view text)
{
    std::string why;
    // The result decides, not the string: after a success why still holds the general text.
    if (read_debug_time(text, why)) return std::nullopt;
    return why;
}

std::optional<DebugPoint> parse_point(std::string_view text)
{
    // Splits at the first comma, so "1,2,3" fails on "2,3" as a number. Spaces around either
    // number are dropped. The point is not held to the picture's bounds.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto x = parse_debug_float(trim_ascii_space(text.substr(0, comma)));
    auto y = parse_debug_float(trim_ascii_space(text.substr(comma + 1)));
    if (!x || !y) return std::nullopt;
    return DebugPoint{*x, *y};
}

std::optional<KeyCode> debug_key(std::string_view name)
{
    static constexpr std::pair<std::string_view, KeyCode> kNamed[] = {
        {"up", KeyCode::ArrowUp},       {"down", KeyCode::ArrowDown}, {"left", KeyCode::ArrowLeft},
        {"right", KeyCode::ArrowRight}, {"space", KeyCode::Space},    {"enter", KeyCode::Enter},
        {"return", KeyCode::Enter},     {"esc", KeyCode::Escape},     {"escape", KeyCode::Escape},
        {"alt", KeyCode::AltLeft},
    };
    for (const auto& [n, key] : kNamed)
        if (iequals(name, n)) return key;
    // What is not in the table can just be a single letter or digit. This also refuses the empty
    // name, which the index below relies on.
    if (name.size() != 1) return std::nullopt;
    const char c = to_ascii_lower(name)[0];
    // Relies on KeyA to KeyZ being consecutive in KeyCode: "c" or "C" is KeyA + 2.
    if (c >= 'a' && c <= 'z')
        return static_cast<KeyCode>(static_cast<uint16_t>(KeyCode::KeyA) + static_cast<uint16_t>(c - 'a'));
    // The digits need the same run from Digit0: "7" is Digit0 + 7.
    if (c >= '0' && c <= '9')
        return static_cast<KeyCode>(static_cast<uint16_t>(KeyCode::Digit0) + static_cast<uint16_t>(c - '0'));
    return std::nullopt;
}

// GCC 12 takes the key vector of a Chord moved through the variant for
// uninitialised once this function is inlined into its callers; it is not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::optional<DebugInput> parse_debug_input(std::string_view option, std::string_view value)
{
    // Shared by the four pointer options: it parses the point and leaves make to wrap it in the
    // option's own type.
    auto point_input = [&](auto make) -> std::optional<DebugInput> {
        auto p = parse_point(value);
        if (!p) return std::nullopt;
        return DebugInput{make(*p)};
    };
    if (option == "--click") return point_input([](DebugPoint p) { return in::Click{p}; });
    if (option == "--down") return point_input([](DebugPoint p) { return in::Down{p}; });
    if (option == "--up") return point_input([](DebugPoint p) { return in::Up{p}; });
    if (option == "--move") return point_input([](DebugPoint p) { return in::Move{p}; });
    if (option == "--key") {
        // A lone "+" is not taken for a chord; it goes to debug_key as a single name and is
        // refused there.
        if (value.size() > 1 && value.find('+') != std::string_view::npos) {
            in::Chord chord;
            size_t start = 0;
            while (true) {
                const size_t plus = value.find('+', start);
                // For "alt+enter" the first pass takes three characters from 0, the second
                // everything from 4. When no + is left, npos as the length means the rest of the
                // text.
                auto key = debug_key(value.substr(start, plus == std::string_view::npos ? plus : plus - start));
                // One unknown part refuses the whole chord. So does an empty one, as in "alt+" or
                // "a++b".
                if (!key) return std::nullopt;
                chord.keys.push_back(*key);
                if (plus == std::string_view::npos) break;
                start = plus + 1;
            }
            return DebugInput{std::move(chord)};
        }
        auto key = debug_key(value);
        if (!key) return std::nullopt;
        return DebugInput{in::Key{*key}};
    }
    // The path is taken as it stands, even when empty, so this option never fails here; the same
    // holds for --event.
    if (option == "--shot") return DebugInput{in::World{act::Shot{std::string(value)}}};
    if (option == "--cheat") {
        if (iequals(value, "win")) return DebugInput{in::World{act::Win{}}};
        if (iequals(value, "lose")) return DebugInput{in::World{act::Lose{}}};
        return std::nullopt;
    }
    if (option == "--event") return DebugInput{in::World{act::Event{std::string(value)}}};
    if (option == "--scroll") {
        auto pixels = parse_decimal<int32_t>(value, true);
        if (!pixels) return std::nullopt;
        return DebugInput{in::World{act::Scroll{*pixels}}};
    }
    if (option == "--resize") {
        // "800x600" gives 800 and 600. The separator is a lower-case x, and a second one fails as
        // part of the height.
        const size_t x = value.find('x');
        if (x == std::string_view::npos) return std::nullopt;
        auto w = parse_debug_float(value.substr(0, x));
        auto h = parse_debug_float(value.substr(x + 1));
        // A window needs at least one pixel each way; smaller sizes would
        // round to an empty window that nothing can be drawn into.
        if (!w || !h || *w < 1.0f || *h < 1.0f) return std::nullopt;
        return DebugInput{in::World{act::Resize{*w, *h}}};
    }
    return std::nullopt;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string_view input_value_expected(std::string_view option)
{
    if (option == "--key")
        return "not a key: up, down, left, right, space, enter, esc, alt, a letter or a digit, or keys joined by + "
               "(alt+enter)";
    if (option == "--cheat") return "not win or lose";
    if (option == "--scroll") return "not a whole number of pixels";
    if (option == "--resize") return "not a size <width>x<height> of at least one pixel each way";
    // Meant for the four pointer options. --shot and --event accept any text and so never ask for
    // a message.
    return "not a point x,y in the game's 640 x 480 picture";
}

std::vector<TimedDebugInput> parse_scripted_inputs(const CommandLine& line, std::string* errors)
{
    std::vector<TimedDebugInput> out;
    for (const auto& [option, arg] : line.inputs) {
        const size_t at = arg.rfind('@');
        if (at == std::string::npos) continue;
        auto time = parse_debug_time(std::string_view(arg).substr(at + 1));
        // Skipped without a message, like a missing @ above: check_command_line has its own line
        // for both, and one here would repeat it.
        if (!time) continue;
        auto input = parse_debug_input(option, std::string_view(arg).substr(0, at));
        // The time was good, so the fault lies in the value, which check_command_line does not
        // look at. It is reported here, provided the caller passed a string for it.
        if (!input) {
            if (errors) *errors += fmt::format("ignored {} {}: {}\n", option, arg, input_value_expected(option));
            continue;
        }
        out.push_back(TimedDebugInput{std::move(*time), std::move(*input)});
    }
    // Reads this field alone, not line.singles, so a usable value must have been picked before, as
    // use_first_usable_values does. An unreadable time adds no quit. The result follows the order
    // of line.inputs with the quit last; it is not sorted by time.
    if (const auto& quit_at = line.quit_at) {
        if (auto time = parse_debug_time(*quit_at))
            out.push_back(TimedDebugInput{std::move(*time), in::World{act::Quit{}}});
    }
    return out;
}

}  // namespace vask
