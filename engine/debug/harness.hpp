// The test harness: the game driven unattended from the command line. Scripted
// pointer, key and world inputs at given times, screenshots, a jump into a
// chosen application state, start presets for the options, the user slot and
// the progress, and a timed quit. The debug clock, the event trace and the
// scene activations it runs on live in engine/trace.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "logic/progress.hpp"
#include "platform/keycodes.hpp"

namespace vask {

class App;
class World;
enum class AppState : uint8_t;

// The argument after the first argument equal to `name`; none when `name` is
// absent or is the last argument.
std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name);

// The same over the process's arguments (set_process_env, engine/game_dir.hpp).
std::optional<std::string> find_arg_value(std::string_view name);

// --- Parsed values ---------------------------------------------------------------------------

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
// None when unusable (a non-number after "+", an empty text).
std::optional<DebugTime> parse_debug_time(std::string_view text);

// "x,y", split at the first comma, each side trimmed.
std::optional<DebugPoint> parse_point(std::string_view text);

// The key of a harness key name ("up", "space", "enter", "esc", "alt", "a".."z",
// "0".."9"; ASCII case ignored); none for any other text.
std::optional<KeyCode> debug_key(std::string_view name);

// The input of one scripted-input option (`--click`, `--key`, ...) with its
// value text; none for an unusable value or an option that is not one of them.
std::optional<DebugInput> parse_debug_input(std::string_view option, std::string_view value);

struct TimedDebugInput {
    DebugTime time;
    DebugInput input;

    bool operator==(const TimedDebugInput&) const = default;
};

// Every scripted input of the command line, in command-line order, then the
// quit of --quit-at. Each unusable value of a known option adds one line
// "ignored {} {}\n" to `errors`.
std::vector<TimedDebugInput> parse_scripted_inputs(std::span<const std::string> args, std::string* errors);

// --- Scripted inputs -------------------------------------------------------------------------

struct AnchoredDebugInput {
    std::string scene;  // lower-case; empty: the previous anchored input
    float seconds = 0.0f;
    DebugInput input;
};

// The schedule of scripted inputs; it only shrinks.
struct DebugInputs {
    std::vector<std::pair<float, DebugInput>> absolute;  // by time; equal times in command-line order
    std::deque<AnchoredDebugInput> anchored;             // in command-line order
    std::vector<KeyCode> keys_to_release;                // pressed by the previous frame's inputs
    std::vector<DebugAction> actions;                    // waiting for send_debug_action
    float last_anchor = 0.0f;                            // clock time the last anchored input fired
    bool release_left = false;                           // a click pressed the left button last frame
};

// Splits the parsed inputs into the absolute list (sorted, stable) and the anchored queue.
DebugInputs schedule_debug_inputs(std::vector<TimedDebugInput> inputs);

// PreUpdate, after the platform's input and before the movie player's skip
// check: releases last frame's scripted buttons, then carries out the due
// inputs: any number of moves, and at most one other input per frame.
void play_debug_input(World& world);

// Update, exclusive, before the logic runner's step: carries out the world actions.
void send_debug_action(World& world);

// Inserts the schedule and registers the two systems above.
void install_debug_inputs(App& app, DebugInputs inputs);

// --- Screenshots -----------------------------------------------------------------------------

struct ScreenshotPlan {
    std::string prefix;  // the file name, or the pattern of a burst
    bool done = false;
    float last_shot = 0.0f;
    float at = 2.0f;
    uint32_t burst = 1;
    uint32_t taken = 0;
};

// --at: the seconds, 2.0 when absent or unusable.
float parse_screenshot_at(const std::optional<std::string>& text);
// --burst: an unsigned count with an optional "+", 1 when absent or unusable.
uint32_t parse_burst(const std::optional<std::string>& text);

// The name of shot `taken` (from 0): the prefix itself for a single shot, else
// "{stem}_{taken}.{extension}" (extension "png" when the prefix has no ".").
std::string screenshot_file_name(std::string_view prefix, uint32_t burst, uint32_t taken);

// Update: one screenshot per frame from `at` until the burst is taken, then the
// program ends a little over one second after the last one.
void take_debug_screenshots(World& world);

// --- State jump and start presets ------------------------------------------------------------

// --state: "launcher" is Launcher; "loading" and "playing" are Loading; anything else Intro.
AppState debug_state_for(std::string_view text);

// Startup: requests `state`; for Loading it opens the game folder first.
void apply_debug_state(World& world, AppState state);

// The block of a progress preset ("fresh", "complete", "unlocked", "ending",
// "almost:N"; ASCII case ignored); none for any other text.
std::optional<ProgressBlock> progress_preset(std::string_view name);

// --options: the first four characters set Story, Music, Captions and Sound
// (a digit sets its value; anything else leaves the option as it was).
void apply_options_text(std::array<int16_t, 4>& options, std::string_view text);

// --user: a signed decimal 16-bit number in 0..5; none otherwise.
std::optional<int16_t> parse_debug_user(std::string_view text);

// Once the users file is known, applies --options, --user and --progress (in
// that order) from `args`, traces "start options {} user {}" (when any of the
// three is given) and returns true; false, having done nothing, before that. The plugin's system calls it every
// frame until it returns true.
bool apply_debug_start_options(World& world, std::span<const std::string> args);

// --- The plugin ------------------------------------------------------------------------------

// Reads the arguments once (the process's, unless `args` is given) and
// registers what they ask for. Without any harness option it still installs
// the debug clock, the empty pointer and the start-option step.
struct DebugPlugin {
    std::optional<std::vector<std::string>> args;
    void build(App& app) const;
};

}  // namespace vask
