/*
 * Turns command-line options into timed inputs, screenshots and start settings, and plays them
 * into the running world. DebugPlugin::build reads the arguments once; each `value@time` option is
 * parsed, then put in one of two queues, the first sorted by clock time and the second chained
 * from anchor to anchor. In PreUpdate play_debug_input takes out what is due: pointer and key
 * inputs change the input resources at once, while world actions go to a list that
 * send_debug_action empties in Update. DebugInputs carries the state between the two, including
 * the releases owed from the previous run and the time the last anchored input fired.
 */
#include "engine/debug.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>

#include "engine/flow.hpp"
#include "engine/game_dir.hpp"
#include "engine/game_state.hpp"
#include "engine/logic_host.hpp"
#include "engine/trace.hpp"
#include "engine/ui.hpp"
#include "engine/vfs.hpp"
#include "platform/app.hpp"
#include "platform/base/arith.hpp"
#include "platform/base/text.hpp"
#include "platform/base/utf8_path.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/screenshot.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

constexpr std::string_view kLog = "vask::debug";

namespace in = debug_input;
namespace act = debug_action;

// The ten options that carry one scripted input as "value@time".
constexpr std::string_view kInputOptions[] = {"--click", "--down",  "--up",    "--move",   "--key",
                                              "--shot",  "--cheat", "--event", "--scroll", "--resize"};

// A whole text of ASCII digits with an optional sign, in range of T.
template <class T>
std::optional<T> parse_decimal(std::string_view text, bool allow_minus)
{
    bool negative = false;
    // The sign is taken off first so that the digit test sees the number alone; a second sign, as
    // in "+-5", then fails that test.
    if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The empty check is needed because all_of is true for an empty range: without it a lone "+"
    // would read as 0.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Past every 32-bit value: stop before the 64-bit sum could overflow.
        if (value > int64_t{1} << 40) return std::nullopt;
    }
    // Negating in 64 bits lets "-2147483648" through for int32_t, although 2147483648 itself would
    // not fit.
    if (negative) value = -value;
    // The loop's limit is far wider than the smaller types, so "40000" as int16_t gets this far
    // and is refused here.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
}

std::string point_text(const DebugPoint& p)
{
    // The default float format is the shortest text that reads back as the same value, so 320.0f
    // prints as "320" and 1.5f as "1.5".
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

// The first occurrence of the name wins, and the argument after it is returned as it stands, even
// when it is an option itself: `--at --burst 3` gives "--burst" for `--at`. A name at the very end
// has no value and counts as absent. The match is exact, so `--at=3` is not found.
std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name)
{
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

std::optional<std::string> find_arg_value(std::string_view name)
{
    return find_arg_value(process_env().args, name);
}

// --- Parsed values ---------------------------------------------------------------------------

std::string debug_action_text(const DebugAction& action)
{
    // The branches use `if constexpr` because the visitor is compiled once per action type, and a
    // member such as `step` exists in just one of them.
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, act::Win>) return "Win";
            if constexpr (std::is_same_v<A, act::Lose>) return "Lose";
            // {:?} quotes and escapes the text, so a step containing a quote or a line break still
            // gives one unambiguous line in the log and the trace.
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
            if constexpr (std::is_same_v<I, in::World>) return fmt::format("World({})", debug_action_text(i.action));
        },
        input);
}

namespace {

// NonFinite is kept apart from NotANumber for parse_debug_time: "inf" must be refused there,
// whereas text that is no number at all goes on to be read as a scene name.
enum class NumberKind : uint8_t { Finite, NonFinite, NotANumber };

// A decimal floating-point number with an optional sign, as a whole text.
NumberKind read_float(std::string_view text, float& value)
{
    // from_chars takes no "+"; a second sign after it is still refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return NumberKind::NotANumber;
    }
    // Covers both an empty argument and a lone "+", whose sign has been removed by now.
    if (text.empty()) return NumberKind::NotANumber;
    const char* end = text.data() + text.size();
    // from_chars does not depend on the locale and skips no leading space; the general format
    // takes "2.5" and "1e3", and also "inf" and "nan".
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The end is compared before the error code, so trailing characters make the text no number
    // whatever the digits before them were. For a value out of range, such as "1e99", from_chars
    // still moves past the whole number, so it passes here and is classed by the next line.
    if (ptr != end) return NumberKind::NotANumber;
    if (ec == std::errc::result_out_of_range) return NumberKind::NonFinite;
    if (ec != std::errc()) return NumberKind::NotANumber;
    // "inf" and "nan" are read without an error code, so they have to be caught by value.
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

std::optional<DebugTime> parse_debug_time(std::string_view text)
{
    // front() below needs at least one character.
    if (text.empty()) return std::nullopt;
    // This must come before read_float, which accepts a leading "+" and would turn "+1.5" into the
    // absolute time 1.5. The empty scene in the result marks the previous anchored input as the
    // anchor.
    if (text.front() == '+') {
        auto offset = parse_debug_float(text.substr(1));
        if (!offset) return std::nullopt;
        return DebugTime{true, std::string(), *offset};
    }
    float seconds = 0.0f;
    // A number takes precedence over a scene name, so "12" is a clock time even if a scene were
    // called that. Only text that is no number falls out of the switch to the scene forms below.
    switch (read_float(text, seconds)) {
        case NumberKind::Finite:
            return DebugTime{false, std::string(), seconds};
        case NumberKind::NonFinite:
            return std::nullopt;
        case NumberKind::NotANumber:
            break;
    }
    const size_t plus = text.find('+');
    // A bare scene name means an offset of zero from its activation. The name is lower-cased to
    // keep the rule DebugTime sets for `scene`.
    if (plus == std::string_view::npos) return DebugTime{true, to_ascii_lower(text), 0.0f};
    auto offset = parse_debug_float(text.substr(plus + 1));
    if (!offset) return std::nullopt;
    // "Menu01+1" is split at its first "+" into scene "menu01" and offset 1.
    return DebugTime{true, to_ascii_lower(text.substr(0, plus)), *offset};
}

std::optional<DebugPoint> parse_point(std::string_view text)
{
    // Only the first comma splits, so in "1,2,3" the second part is "2,3", which the number parser
    // refuses. Points outside the 640 x 480 view are not refused here.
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
    // Every name longer than one letter is in the table above, so anything else must be a single
    // character; this also refuses the empty name before it is indexed below.
    if (name.size() != 1) return std::nullopt;
    const char c = to_ascii_lower(name)[0];
    // Relies on KeyCode listing KeyA to KeyZ without gaps in alphabetical order: "c" becomes KeyA
    // + 2. Digit0 to Digit9 need the same for the digits below.
    if (c >= 'a' && c <= 'z')
        return static_cast<KeyCode>(static_cast<uint16_t>(KeyCode::KeyA) + static_cast<uint16_t>(c - 'a'));
    if (c >= '0' && c <= '9')
        return static_cast<KeyCode>(static_cast<uint16_t>(KeyCode::Digit0) + static_cast<uint16_t>(c - '0'));
    return std::nullopt;
}

std::optional<DebugInput> parse_debug_input(std::string_view option, std::string_view value)
{
    // The four pointer options differ only in the type they build, which `make` supplies; an
    // unusable point gives no input for any of them.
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
        // The size test keeps a lone "+" out of the chord path; it goes to debug_key as a single
        // key name and is refused there.
        if (value.size() > 1 && value.find('+') != std::string_view::npos) {
            in::Chord chord;
            size_t start = 0;
            while (true) {
                const size_t plus = value.find('+', start);
                // "alt+enter" gives "alt" from 0 to the "+" at 3, then "enter" from 4 to the end.
                // Without a further "+" the length passed is npos, which takes the rest of the
                // text. One unknown or empty piece refuses the whole chord, so "alt+" gives no
                // input rather than a single key.
                auto key = debug_key(value.substr(start, plus == std::string_view::npos ? plus : plus - start));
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
    // The path is taken unchecked, as is the step of `--event`; whether it can be used shows only
    // when the action is carried out.
    if (option == "--shot") return DebugInput{in::World{act::Shot{std::string(value)}}};
    if (option == "--cheat") {
        if (iequals(value, "win")) return DebugInput{in::World{act::Win{}}};
        if (iequals(value, "lose")) return DebugInput{in::World{act::Lose{}}};
        return std::nullopt;
    }
    if (option == "--event") return DebugInput{in::World{act::Event{std::string(value)}}};
    if (option == "--scroll") {
        // The minus sign is allowed here because a scroll can go both ways.
        auto pixels = parse_decimal<int32_t>(value, true);
        if (!pixels) return std::nullopt;
        return DebugInput{in::World{act::Scroll{*pixels}}};
    }
    if (option == "--resize") {
        // "800x600" is split at the "x" into width 800 and height 600.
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

std::vector<TimedDebugInput> parse_scripted_inputs(std::span<const std::string> args, std::string* errors)
{
    std::vector<TimedDebugInput> out;
    // Every adjacent pair of arguments is tried, and `i + 1 < size` stays correct for an empty
    // list, where `size - 1` would wrap around.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& option = args[i];
        const std::string& arg = args[i + 1];
        const size_t at = arg.rfind('@');
        if (at == std::string::npos) continue;
        auto time = parse_debug_time(std::string_view(arg).substr(at + 1));
        if (!time) continue;
        // Pairs come from the whole command line, so any other option whose value happens to end
        // in "@" and a time is passed over without a message.
        if (std::find(std::begin(kInputOptions), std::end(kInputOptions), option) == std::end(kInputOptions)) continue;
        auto input = parse_debug_input(option, std::string_view(arg).substr(0, at));
        if (!input) {
            if (errors) *errors += fmt::format("ignored {} {}\n", option, arg);
            continue;
        }
        out.push_back(TimedDebugInput{std::move(*time), std::move(*input)});
    }
    // The quit is appended last, which matters for an anchored time: `--quit-at +2` then counts
    // two seconds from the moment the last of the other anchored inputs fired.
    if (auto quit_at = find_arg_value(args, "--quit-at")) {
        if (auto time = parse_debug_time(*quit_at))
            out.push_back(TimedDebugInput{std::move(*time), in::World{act::Quit{}}});
    }
    return out;
}

// --- Scripted inputs -------------------------------------------------------------------------

DebugInputs schedule_debug_inputs(std::vector<TimedDebugInput> inputs)
{
    // Absolute inputs can be sorted by time. Anchored ones keep their command-line order, because
    // their due times are not known yet and each may depend on the one before it.
    DebugInputs out;
    for (TimedDebugInput& t : inputs) {
        if (t.time.anchored)
            out.anchored.push_back(AnchoredDebugInput{std::move(t.time.scene), t.time.seconds, std::move(t.input)});
        else
            out.absolute.emplace_back(t.time.seconds, std::move(t.input));
    }
    // The sort must be stable: inputs given for the same time, such as a `--down` and an `--up`
    // both at 1, have to play in command-line order.
    std::stable_sort(out.absolute.begin(), out.absolute.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

namespace {

// The next due input, taken out of the schedule; none when nothing is due yet.
std::optional<DebugInput> next_due_input(DebugInputs& inputs, float clock)
{
    // The list is sorted, so the front is the earliest; if it is not due, no other absolute input
    // is. When both queues have something due, the absolute one goes first.
    if (!inputs.absolute.empty() && inputs.absolute.front().first <= clock) {
        DebugInput input = std::move(inputs.absolute.front().second);
        inputs.absolute.erase(inputs.absolute.begin());
        return input;
    }
    // Only the front of the anchored queue is looked at. A later entry waits for it even if its
    // own scene is already active, which keeps the script in sequence.
    if (inputs.anchored.empty()) return std::nullopt;
    const AnchoredDebugInput& front = inputs.anchored.front();
    float anchor = inputs.last_anchor;
    if (!front.scene.empty()) {
        // An activation from before the previous anchored input fired belongs
        // to an earlier visit; the input waits for the next one.
        auto activated = activation_time(front.scene, inputs.last_anchor);
        if (!activated) return std::nullopt;
        anchor = *activated;
    }
    // With menu01 activated at 10.0, "menu01+1" is held back until the clock reaches 11.0.
    if (anchor + front.seconds > clock) return std::nullopt;
    // The anchor is the time the input really fired, not the time it was due. If it was due at
    // 11.0 and played at 11.02, a following "+1" is due at 12.02.
    inputs.last_anchor = clock;
    // The input is moved out before pop_front destroys the entry that holds it; `front` must not
    // be used after that.
    DebugInput input = std::move(inputs.anchored.front().input);
    inputs.anchored.pop_front();
    return input;
}

}  // namespace

namespace {

// Scripted points are in the 640 x 480 picture; the platform's own pointer
// follows them through the window's 4:3 viewport, so that interface buttons
// (the launcher's) answer scripted clicks as they answer the mouse.
void move_platform_cursor(World& world, float x, float y)
{
    auto* position = world.get_resource<CursorPosition>();
    const auto entity = primary_window(world);
    // Without a cursor resource or a primary window the script still runs; just this pointer stays
    // where it was.
    if (!position || !entity) return;
    const WindowResolution& res = world.get<const Window>(*entity).resolution;
    const auto vp = letterbox_viewport(res.physical_width, res.physical_height);
    if (!vp) return;
    // The viewport is in physical pixels and the cursor position in logical ones, hence the
    // division by the scale factor.
    const float sf = res.effective_scale_factor();
    // For a viewport 1200 wide starting at x = 200 and a scale factor of 2, x = 320 is the middle
    // of the picture: 200 + 0.5 * 1200 = 800 physical, so 400 logical.
    position->position = glm::vec2((static_cast<float>(vp->x) + x / 640.0f * static_cast<float>(vp->width)) / sf,
                                   (static_cast<float>(vp->y) + y / 480.0f * static_cast<float>(vp->height)) / sf);
}

}  // namespace

void play_debug_input(World& world)
{
    auto& inputs = world.resource<DebugInputs>();
    auto& mouse = world.resource<ButtonInput<MouseButton>>();
    auto& keys = world.resource<ButtonInput<KeyCode>>();
    auto& cursor = world.resource<DebugCursor>();
    // Releases owed by the previous run come before any new press. A click is thus held from one
    // run of this system to the next, and the same button can be pressed afresh in this run.
    if (inputs.release_left) {
        inputs.release_left = false;
        mouse.release(MouseButton::Left);
    }
    // exchange empties the list while handing over its keys, so that presses made below start a
    // new list for the next run.
    for (KeyCode k : std::exchange(inputs.keys_to_release, {})) keys.release(k);
    const float clock = world.resource<const DebugClock>().seconds;

    // Plays due inputs until one of them is something other than a move. If a move, a click and a
    // key are all due, the move and the click play in this run and the key in the next, so a press
    // and a release due at the same time never fall into one run and cancel out.
    while (auto input = next_due_input(inputs, clock)) {
        log_info(kLog, "debug input: {}", debug_input_text(*input));
        const bool go_on = std::visit(
            [&](auto& i) {
                using I = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<I, in::Click>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    mouse.press(MouseButton::Left);
                    // A click owes its own release, paid at the start of the next run. Down leaves
                    // no such note: the button stays pressed until an Up input, or the release of
                    // a later click.
                    inputs.release_left = true;
                } else if constexpr (std::is_same_v<I, in::Down>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    mouse.press(MouseButton::Left);
                } else if constexpr (std::is_same_v<I, in::Up>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    mouse.release(MouseButton::Left);
                } else if constexpr (std::is_same_v<I, in::Move>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    // Moves alone let the loop go on, since they change no button or key state
                    // that another input could hide.
                    return true;
                } else if constexpr (std::is_same_v<I, in::Key>) {
                    keys.press(i.key);
                    inputs.keys_to_release.push_back(i.key);
                } else if constexpr (std::is_same_v<I, in::Chord>) {
                    // All keys of a chord go down in the same run, in the order written, and are
                    // released together in the next one.
                    for (KeyCode k : i.keys) {
                        keys.press(k);
                        inputs.keys_to_release.push_back(k);
                    }
                } else {
                    // The action waits here for send_debug_action. Moving it out is why the
                    // visitor takes the input by non-const reference.
                    inputs.actions.push_back(std::move(i.action));
                }
                return false;
            },
            *input);
        if (!go_on) return;
    }
}

namespace {

// The scene logic lent out for one call. Calling into it needs an engine host
// over the world, which the logic runner does not provide yet: until then the
// action only checks that a logic is there.
void with_scene_logic(World& world, std::string_view what)
{
    auto logic = take_scene_logic(world);
    if (!logic) return;
    log_debug(kLog, "debug action {}: no engine host for the scene logic yet", what);
    put_scene_logic(world, std::move(logic));
}

void resize_window(World& world, float width, float height)
{
    auto entity = primary_window(world);
    if (!entity) return;
    Window* window = world.find<Window>(*entity);
    if (!window) return;
    // The requested size is in logical pixels: 800 wide at a factor of 1.5 becomes 1200 physical
    // pixels.
    const float factor = window->resolution.effective_scale_factor();
    window->resolution.physical_width = saturating_cast<uint32_t>(width * factor);
    window->resolution.physical_height = saturating_cast<uint32_t>(height * factor);
}

}  // namespace

void send_debug_action(World& world)
{
    auto* inputs = world.get_resource<DebugInputs>();
    if (!inputs || inputs->actions.empty()) return;
    // The list is taken out before anything runs, because the actions get the whole world: one
    // queued meanwhile goes into the fresh list and waits for the next run instead of changing the
    // vector being walked.
    const std::vector<DebugAction> actions = std::exchange(inputs->actions, {});
    for (const DebugAction& action : actions) {
        // One text serves the log and the trace, so a line such as `debug Event("scene menu01")`
        // can be matched between them.
        const std::string text = debug_action_text(action);
        log_info(kLog, "debug action: {}", text);
        trace_event(fmt::format("debug {}", text));
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, act::Win> || std::is_same_v<A, act::Lose> ||
                              std::is_same_v<A, act::Scroll>) {
                    with_scene_logic(world, text);
                } else if constexpr (std::is_same_v<A, act::Event>) {
                    run_flow_step(world, a.step);
                } else if constexpr (std::is_same_v<A, act::Shot>) {
                    request_screenshot(world, path_from_utf8(a.path));
                } else if constexpr (std::is_same_v<A, act::Quit>) {
                    // Quitting is only a message, so actions after it in the list are still
                    // carried out.
                    world.write_message(AppExit{0});
                } else if constexpr (std::is_same_v<A, act::Resize>) {
                    resize_window(world, a.width, a.height);
                }
            },
            action);
    }
}

void install_debug_inputs(App& app, DebugInputs inputs)
{
    // play_debug_input fetches this resource without checking for it, so the resource and the
    // systems have to be installed together.
    app.insert_resource(std::move(inputs));
    // Scripted input comes after the platform's own input has been collected and before the
    // systems that read it, so that a press is seen in the same frame it is made.
    app.add_systems(PreUpdate, system("play_debug_input", play_debug_input)
                                   .after(kCollectInput)
                                   .before(kUpdateInteractions)
                                   .before("read_movie_input"));
    app.add_systems(Update, system("send_debug_action", send_debug_action).before("update_logic_host"));
}

// --- Screenshots -----------------------------------------------------------------------------

float parse_screenshot_at(const std::optional<std::string>& text)
{
    // A missing time and one that is not a finite number both fall back to 2 seconds.
    if (!text) return 2.0f;
    return parse_debug_float(*text).value_or(2.0f);
}

uint32_t parse_burst(const std::optional<std::string>& text)
{
    if (!text) return 1;
    std::string_view t = *text;
    if (!t.empty() && t.front() == '-') return 1;
    return parse_decimal<uint32_t>(t, false).value_or(1);
}

std::string screenshot_file_name(std::string_view prefix, uint32_t burst, uint32_t taken)
{
    // A single shot uses the prefix unchanged as its file name; numbers are added only for a
    // burst.
    if (burst < 2) return std::string(prefix);
    const size_t dot = prefix.rfind('.');
    // With a burst, "run.png" gives "run_0.png", "run_1.png" and so on; a prefix without a dot,
    // such as "run", gets the extension "png".
    const std::string_view stem = dot == std::string_view::npos ? prefix : prefix.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "png" : prefix.substr(dot + 1);
    return fmt::format("{}_{}.{}", stem, taken, extension);
}

void take_debug_screenshots(World& world)
{
    auto& plan = world.resource<ScreenshotPlan>();
    const float clock = world.resource<const DebugClock>().seconds;
    // One picture is requested per run, so a burst spreads over consecutive runs from `at`
    // onwards.
    if (clock >= plan.at && plan.taken < plan.burst) {
        const std::string name = screenshot_file_name(plan.prefix, plan.burst, plan.taken);
        plan.taken += 1;
        plan.done = true;
        plan.last_shot = clock;
        request_screenshot(world, path_from_utf8(name));
        return;
    }
    // Reached with `done` set once the burst is complete. With `at` 2, a burst of 1 and a shot
    // taken at 2.0, the exit is asked for when the clock has passed 3.0, which leaves the request
    // a second to finish.
    if (plan.done && clock - plan.last_shot > 1.0f) world.write_message(AppExit{0});
}

// --- State jump and start presets ------------------------------------------------------------

AppState debug_state_for(std::string_view text)
{
    // The names are matched exactly, case included. "playing" enters through Loading, the state
    // for which apply_debug_state opens the game data; any unknown name means Intro.
    if (text == "launcher") return AppState::Launcher;
    if (text == "loading" || text == "playing") return AppState::Loading;
    return AppState::Intro;
}

void apply_debug_state(World& world, AppState state)
{
    if (state == AppState::Loading) {
        if (auto folder = find_game_dir(process_env())) {
            auto vfs = open_game_data(*folder);
            // A folder that passes the search and still cannot be read is worth
            // saying so: the run goes on without game data.
            if (vfs)
                world.insert_resource(std::move(*vfs));
            else
                log_error(kLog, "could not open game folder: {}", vfs.error());
        }
    }
    // The state is set whether or not game data was found and opened.
    world.resource<NextState<AppState>>().set(state);
}

namespace {

AreaProgress area_record(std::array<int16_t, kGameCount> completed, std::array<int16_t, kGameCount> best)
{
    AreaProgress area;
    area.completed = completed;
    area.best_score = best;
    area.collected_count = {5, 3, 0, 2, 5, 0, 0};
    return area;
}

AreaProgress full_area()
{
    return area_record({1, 1, 1, 1, 1, 1, 1}, {100, 100, 100, 100, 100, 100, 100});
}
AreaProgress no_bg_area()
{
    return area_record({1, 1, 1, 1, 1, 1, 0}, {100, 100, 100, 100, 100, 100, 0});
}
// Differs from no_bg_area in the last game's best score: here it is 100 although the game is not
// marked completed, there both are 0.
AreaProgress all_but_bg_area()
{
    return area_record({1, 1, 1, 1, 1, 1, 0}, {100, 100, 100, 100, 100, 100, 100});
}

}  // namespace

std::optional<ProgressBlock> progress_preset(std::string_view name)
{
    const std::string n = to_ascii_lower(name);
    ProgressBlock block;
    if (n == "fresh") return block;
    if (n == "complete" || n == "unlocked" || n == "ending") {
        // "complete" and "ending" start from full areas, "unlocked" from areas whose last game is
        // neither completed nor scored. "ending" then reopens the last game of area 0 alone,
        // leaving one game to finish.
        const AreaProgress area = n == "unlocked" ? no_bg_area() : full_area();
        for (auto& a : block.areas) a = area;
        if (n == "ending") block.areas[0] = all_but_bg_area();
        return block;
    }
    constexpr std::string_view kAlmost = "almost:";
    if (n.starts_with(kAlmost)) {
        const std::string_view digits = std::string_view(n).substr(kAlmost.size());
        auto area = parse_decimal<int32_t>(digits, false);
        // The number indexes `areas` below, so it must be under kAreaCount. "almost:2" fills area
        // 2 but for its last game and leaves the other areas at their defaults.
        if (!area || *area < 0 || *area >= kAreaCount) return std::nullopt;
        block.areas[static_cast<size_t>(*area)] = all_but_bg_area();
        return block;
    }
    return std::nullopt;
}

// Each character sets the option at its own position, and anything but a digit leaves that option
// alone: "1x3" sets the first to 1 and the third to 3. Options past the end of the text keep their
// values and surplus characters are ignored.
void apply_options_text(std::array<int16_t, 4>& options, std::string_view text)
{
    for (size_t i = 0; i < options.size() && i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9') options[i] = static_cast<int16_t>(text[i] - '0');
}

std::optional<int16_t> parse_debug_user(std::string_view text)
{
    auto n = parse_decimal<int16_t>(text, true);
    // Slots run from 0 to 5; "6" and "-1" give none, and the caller then keeps the current user.
    if (!n || *n < 0 || *n > 5) return std::nullopt;
    return n;
}

bool apply_debug_start_options(World& world, std::span<const std::string> args)
{
    GameState* state = world.get_resource<GameState>();
    // False means "not ready, call again": the game state or its users path is not there yet.
    // Every later return is true, so the options are applied once.
    if (!state || !state->users_path) return false;
    const auto options = find_arg_value(args, "--options");
    const auto user = find_arg_value(args, "--user");
    const auto preset = find_arg_value(args, "--progress");
    // Without a start option the step leaves no trace, so runs that do not
    // use them keep the trace of the game alone.
    if (!options && !user && !preset) return true;

    if (options) apply_options_text(state->option_values, *options);
    if (user) {
        if (auto slot = parse_debug_user(*user)) {
            // The slot is set before load_user, which gets nothing but the state to tell it which
            // user is meant.
            state->user_slot = *slot;
            load_user(*state);
        }
    }
    if (preset) {
        auto block = progress_preset(*preset);
        if (!block) {
            log_warn(kLog, "debug: unknown progress preset {}", *preset);
        } else if (!debug_config_dir()) {
            // Without the private debug folder the users file is the real one;
            // a preset must never overwrite a player's progress.
            log_warn(kLog, "debug: progress preset {} not applied: no debug configuration folder", *preset);
        } else {
            // The preset comes after the user has been loaded, so it replaces the loaded progress
            // and not the other way round; saving then puts it in the users file as well.
            state->progress_block = *block;
            save_user(*state);
            log_info(kLog, "debug: progress preset {}", *preset);
        }
    }
    // Read after all changes, so the trace shows the values in force, including when a user or
    // preset was refused.
    const auto& o = state->option_values;
    trace_event(fmt::format("start options [{}, {}, {}, {}] user {}", o[0], o[1], o[2], o[3], state->user_slot));
    return true;
}

// --- The plugin ------------------------------------------------------------------------------

void DebugPlugin::build(App& app) const
{
    // Arguments set on the plugin replace those of the process. The copy is needed because systems
    // added below run after this function has returned.
    const std::vector<std::string> argv = args ? *args : process_env().args;

    app.init_resource<DebugCursor>();
    app.init_resource<DebugClock>();
    app.add_systems(First, system("tick_debug_clock", tick_debug_clock).after("update_time"));

    // The plan and the system that reads it are added together, since take_debug_screenshots
    // expects the resource to exist.
    if (auto prefix = find_arg_value(argv, "--screenshot")) {
        ScreenshotPlan plan;
        plan.prefix = *prefix;
        plan.at = parse_screenshot_at(find_arg_value(argv, "--at"));
        plan.burst = parse_burst(find_arg_value(argv, "--burst"));
        app.insert_resource(std::move(plan));
        app.add_systems(Update, system("take_debug_screenshots", take_debug_screenshots));
    }

    std::string errors;
    auto inputs = parse_scripted_inputs(argv, &errors);
    if (!errors.empty()) std::cerr << errors << std::flush;
    // Without scripted inputs neither the resource nor the two systems are installed.
    if (!inputs.empty()) install_debug_inputs(app, schedule_debug_inputs(std::move(inputs)));

    if (auto path = find_arg_value(argv, "--trace-events")) {
        // open_trace_file returns an error text on failure; the state changes are then not traced,
        // but the run goes on.
        if (auto error = open_trace_file(path_from_utf8(*path))) {
            std::cerr << fmt::format("--trace-events {}: {}\n", *path, *error) << std::flush;
        } else {
            app.add_systems(Update, system("trace_state_changes", trace_state_changes));
        }
    }

    // Tried on each Update until it reports success. The lambda owns its copy of the arguments,
    // and `mutable` lets `done` keep its value from one run to the next.
    app.add_systems(Update, system("apply_debug_start_options", [argv, done = false](World& world) mutable {
                        if (!done) done = apply_debug_start_options(world, argv);
                    }));

    if (std::find(argv.begin(), argv.end(), "--hitboxes") != argv.end())
        log_debug(kLog, "--hitboxes: the hitbox overlay is not built yet");

    if (auto state = find_arg_value(argv, "--state")) {
        const AppState target = debug_state_for(*state);
        // The target is captured by value because the system runs at startup, when this function's
        // locals are gone.
        app.add_systems(Startup,
                        system("apply_debug_state", [target](World& world) { apply_debug_state(world, target); }));
    }
}

}  // namespace vask
