/*
 * Keeps a debug clock and writes timestamped events to an optional trace file. tick_debug_clock
 * publishes the clock as a global millisecond count, which trace_event and record_activation use
 * as their time without needing the world. The trace file and the activation list each sit behind
 * their own mutex. DebugPlugin starts the clock in every run and adds the state trace and the
 * timed quit only when their arguments are given and usable.
 */
#include "engine/trace.hpp"

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "engine/debug.hpp"
#include "engine/game_state.hpp"
#include "engine/scene.hpp"
#include "platform/app.hpp"
#include "platform/base/arith.hpp"
#include "platform/base/files.hpp"
#include "platform/base/text.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

// Atomic so that it can be read without a lock. Relaxed order is enough because no other data is
// published through it.
std::atomic<uint32_t> g_millis{0};

struct TraceSink {
    std::mutex lock;
    std::FILE* file = nullptr;
};
TraceSink& trace_sink()
{
    static TraceSink sink;
    return sink;
}

struct ActivationList {
    std::mutex lock;
    std::vector<Activation> list;
};
ActivationList& activation_list()
{
    static ActivationList list;
    return list;
}

// --quit-at's time and whether it was reached.
struct DebugQuit {
    float seconds = 0.0f;
    bool sent = false;
};

void send_debug_quit(World& world)
{
    auto& quit = world.resource<DebugQuit>();
    // The sent flag keeps the quit to a single message, as the system goes on running after the
    // time is reached.
    if (quit.sent || world.resource<const DebugClock>().seconds < quit.seconds) return;
    quit.sent = true;
    log_info("vask::debug", "debug action: Quit");
    trace_event("debug Quit");
    world.write_message(AppExit{0});
}

}  // namespace

void tick_debug_clock(World& world)
{
    const auto& game = world.resource<const Time<Virtual>>();
    // Game time, and real time while the game stands still, so scripted
    // inputs keep their schedule through pauses.
    const float delta = game.is_paused() ? world.resource<const Time<Real>>().delta_secs() : game.delta_secs();
    auto& clock = world.resource<DebugClock>();
    clock.seconds += delta;
    // From seconds to whole milliseconds, 12.5 giving 12500; a value too large for 32 bits stops
    // at the limit.
    set_debug_millis(saturating_cast<uint32_t>(clock.seconds * 1000.0f));
}

uint32_t debug_millis()
{
    return g_millis.load(std::memory_order_relaxed);
}
void set_debug_millis(uint32_t millis)
{
    g_millis.store(millis, std::memory_order_relaxed);
}

std::optional<std::string> open_trace_file(const std::filesystem::path& path)
{
    // Cleared so that an error left by an earlier call is not reported for this one.
    errno = 0;
    std::FILE* f = open_file(path, "wb");
    if (!f) return IoError::from_errno(path_text(path)).code.message();
    auto& sink = trace_sink();
    std::lock_guard guard(sink.lock);
    // The old file is closed only once the new one is open, so a failed open leaves a running
    // trace as it was.
    if (sink.file) std::fclose(sink.file);
    sink.file = f;
    return std::nullopt;
}

void close_trace_file()
{
    auto& sink = trace_sink();
    std::lock_guard guard(sink.lock);
    if (sink.file) std::fclose(sink.file);
    sink.file = nullptr;
}

bool trace_open()
{
    auto& sink = trace_sink();
    std::lock_guard guard(sink.lock);
    return sink.file != nullptr;
}

// The time is right-aligned in eight columns with two decimals: 12340 ms gives "   12.34".
std::string trace_line(uint32_t millis, std::string_view text)
{
    return fmt::format("{:8.2f} {}", static_cast<float>(millis) / 1000.0f, text);
}

void trace_event(std::string text)
{
    auto& sink = trace_sink();
    // Held until the flush, so lines from different threads do not mix. The mutex is not
    // recursive: calling trace_open or trace_event from inside would block.
    std::lock_guard guard(sink.lock);
    if (!sink.file) return;
    const std::string line = trace_line(debug_millis(), text) + "\n";
    // Each line is flushed so that a run that ends abruptly keeps its trace.
    std::fwrite(line.data(), 1, line.size(), sink.file);
    std::fflush(sink.file);
}

void record_activation(std::string_view name)
{
    {
        auto& list = activation_list();
        std::lock_guard guard(list.lock);
        // Recorded even when no trace file is open. The list holds the name in lower case, while
        // the trace line keeps it as given.
        list.list.push_back(Activation{to_ascii_lower(name), static_cast<float>(debug_millis()) / 1000.0f});
    }
    // Called after the block above has released the list's lock, so the two locks are never held
    // together here.
    trace_event(fmt::format("activate {}", name));
}

std::vector<Activation> activations()
{
    auto& list = activation_list();
    std::lock_guard guard(list.lock);
    // Copied while the lock is held, so the caller can walk the result as new activations arrive.
    return list.list;
}

void trace_state_changes(World& world)
{
    struct Seen {
        std::optional<AppState> last;
    };
    auto& seen = world.init_resource<Seen>();
    const auto* state = world.get_resource<const State<AppState>>();
    // The first state seen is also reported, because last starts empty and equals no state.
    if (!state || seen.last == state->get()) return;
    seen.last = state->get();
    const auto* scene = world.get_resource<const CurrentScene>();
    trace_event(fmt::format("state {} ({})", app_state_name(state->get()), scene ? scene->name : std::string()));
}

std::optional<float> parse_quit_seconds(std::string_view text)
{
    float value = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // The whole text must be one number: "12.5" passes, while "12.5s" and "1e3" stop early and are
    // refused. The finite check is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

void DebugPlugin::build(App& app) const
{
    app.init_resource<DebugCursor>();
    app.init_resource<DebugClock>();
    // Runs after the time update so that it adds this frame's delta, not the last one's.
    app.add_systems(First, system("tick_debug_clock", tick_debug_clock).after("update_time"));
    if (auto path = find_arg_value("--trace-events")) {
        if (auto error = open_trace_file(*path)) {
            std::cerr << fmt::format("--trace-events {}: {}\n", *path, *error);
        } else {
            app.add_systems(Update, system("trace_state_changes", trace_state_changes));
        }
    }
    if (auto quit_at = find_arg_value("--quit-at")) {
        if (auto seconds = parse_quit_seconds(*quit_at)) {
            // Inserted together with its system, which expects the resource to exist.
            app.insert_resource(DebugQuit{*seconds, false});
            app.add_systems(Update, system("send_debug_quit", send_debug_quit));
        }
    }
}

}  // namespace vask
