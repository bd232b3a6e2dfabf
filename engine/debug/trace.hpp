// The test harness's time line and record: a debug clock that keeps running
// while the game is paused, the event trace file of --trace-events, and the
// list of scene activations that scripted inputs wait for. Trace lines come
// from code without the world, so the clock's milliseconds, the trace file and
// the activation list are process-wide, each behind its own lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vask {

class App;
class World;

// Seconds since start: game time, and real time while the game is paused.
struct DebugClock {
    float seconds = 0.0f;
};

// The harness's pointer in the 640 x 480 view; none while it does not steer.
struct DebugCursor {
    std::optional<std::pair<float, float>> point;
};

// First: adds the frame's time to DebugClock and publishes its milliseconds.
void tick_debug_clock(World& world);

// The clock's milliseconds as last published (saturated to u32).
uint32_t debug_millis();
void set_debug_millis(uint32_t millis);

// Opens (creates or truncates) the trace file, replacing any open one. On
// failure the error text, and nothing is traced.
std::optional<std::string> open_trace_file(const std::filesystem::path& path);
void close_trace_file();
bool trace_open();

// One line "{seconds:8.2f} {text}" when a trace file is open; else nothing.
void trace_event(std::string text);

// The line as it goes into the file, without its line end.
std::string trace_line(uint32_t millis, std::string_view text);

struct Activation {
    std::string scene;  // ASCII-lower-cased
    float seconds = 0.0f;
};

// Appends (name lower-cased, clock seconds) and traces "activate {}".
void record_activation(std::string_view name);
std::vector<Activation> activations();

// The time of the first activation of `scene` (lower-case) at or after
// `not_before` seconds, in recording order; none when there is none yet.
std::optional<float> activation_time(std::string_view scene, float not_before);

// Traces "state {} ({})" whenever AppState changed since it last ran.
void trace_state_changes(World& world);

}  // namespace vask
