#include "engine/debug/trace.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "base/arith.hpp"
#include "base/escape.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "engine/scene/components.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

std::atomic<uint32_t> g_millis{0};

struct TraceSink {
    std::mutex lock;
    std::FILE* file = nullptr;
    std::string path;     // for the one warning when lines are lost
    bool failed = false;  // a write failed; later lines are not reported again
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

}  // namespace

void tick_debug_clock(World& world)
{
    const auto& game = world.resource<const Time<Virtual>>();
    // Game time, and real time while the game stands still, so scripted
    // inputs keep their schedule through pauses.
    const float delta = game.is_paused() ? world.resource<const Time<Real>>().delta_secs() : game.delta_secs();
    auto& clock = world.resource<DebugClock>();
    clock.seconds += delta;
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
    errno = 0;
    std::FILE* f = open_file(path, "wb");
    if (!f) return IoError::from_errno(path_text(path)).code.message();
    auto& sink = trace_sink();
    std::lock_guard guard(sink.lock);
    if (sink.file) std::fclose(sink.file);
    sink.file = f;
    sink.path = path_text(path);
    sink.failed = false;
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

std::string trace_line(uint32_t millis, std::string_view text)
{
    return fmt::format("{:8.2f} {}", static_cast<float>(millis) / 1000.0f, text);
}

void trace_event(std::string text)
{
    auto& sink = trace_sink();
    std::lock_guard guard(sink.lock);
    if (!sink.file) return;
    // One event, one line, whatever names from the game's files it holds.
    const std::string line = trace_line(debug_millis(), escape_controls(text)) + "\n";
    // Each line is flushed so that a run that ends abruptly keeps its trace.
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), sink.file) == line.size();
    if ((std::fflush(sink.file) == 0 && written) || sink.failed) return;
    // A run compared by its trace must not pass for complete: said once, as
    // every later line would fail the same way.
    sink.failed = true;
    const IoError error = IoError::from_errno(sink.path);
    log_warn("vask::debug", "--trace-events {}: {}: the trace is incomplete", sink.path,
             reason_after(error, sink.path));
}

void record_activation(std::string_view name)
{
    {
        auto& list = activation_list();
        std::lock_guard guard(list.lock);
        list.list.push_back(Activation{to_ascii_lower(name), static_cast<float>(debug_millis()) / 1000.0f});
    }
    trace_event(fmt::format("activate {}", name));
}

std::vector<Activation> activations()
{
    auto& list = activation_list();
    std::lock_guard guard(list.lock);
    return list.list;
}

std::optional<float> activation_time(std::string_view scene, float not_before)
{
    auto& list = activation_list();
    std::lock_guard guard(list.lock);
    for (const Activation& a : list.list)
        if (a.scene == scene && a.seconds >= not_before) return a.seconds;
    return std::nullopt;
}

void trace_state_changes(World& world)
{
    // A re-entry of the same state (one movie after another) is a change too.
    if (!world.resource_changed<State<AppState>>()) return;
    const auto* state = world.get_resource<const State<AppState>>();
    const auto* scene = world.get_resource<const CurrentScene>();
    trace_event(fmt::format("state {} ({})", app_state_name(state->get()), scene ? scene->name : std::string()));
}

}  // namespace vask
