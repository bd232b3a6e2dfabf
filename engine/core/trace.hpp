// The test harness's time line and record: a debug clock that keeps running
// while the game is paused, the event trace file of --trace-events, and the
// list of scene activations that scripted inputs wait for, all resources of
// the world. The harness's systems that keep them (debug/tracing.hpp) sit
// above every room that traces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vask {

class App;
class World;

// Seconds since start: game time, and real time while the game is paused;
// `millis` is the same time as the trace and the activation records read it,
// in whole milliseconds (saturated to u32).
struct DebugClock {
    float seconds = 0.0f;
    uint32_t millis = 0;
};

// The harness's pointer in the 640 x 480 view; none while it does not steer.
struct DebugCursor {
    std::optional<std::pair<float, float>> point;
};

// The clock's milliseconds (DebugClock's); 0 without the clock.
uint32_t debug_millis(const World& world);

struct Activation {
    std::string scene;  // ASCII-lower-cased
    float seconds = 0.0f;
};

// Resource: the trace file (none: nothing is traced; closed with the world)
// and the scene activations recorded so far.
struct TraceLog {
    struct Closer {
        void operator()(std::FILE* file) const;
    };
    std::unique_ptr<std::FILE, Closer> file;
    std::string path;     // for the one warning when lines are lost
    bool failed = false;  // a write failed; later lines are not reported again
    std::vector<Activation> activations;
};

// Opens (creates or truncates) the trace file, replacing any open one. On
// failure the error text, and nothing is traced.
std::optional<std::string> open_trace_file(World& world, const std::filesystem::path& path);
void close_trace_file(World& world);
bool trace_open(const World& world);

// One line "{seconds:8.2f} {text}" when a trace file is open; else nothing.
void trace_event(World& world, std::string text);

// The line as it goes into the file, without its line end.
std::string trace_line(uint32_t millis, std::string_view text);

// Appends (name lower-cased, clock seconds) and traces "activate {}".
void record_activation(World& world, std::string_view name);
std::vector<Activation> activations(const World& world);

// The time of the first activation of `scene` (lower-case) at or after
// `not_before` seconds, in recording order; none when there is none yet.
std::optional<float> activation_time(const World& world, std::string_view scene, float not_before);

}  // namespace vask
