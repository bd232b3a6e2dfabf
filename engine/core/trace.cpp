/*
 * Writes a time-stamped event file and records scene activations, both held in one TraceLog
 * resource. Opening a file or recording an activation creates that resource, so a log without a
 * file is normal: events are then dropped while activations still pile up for lookup. Closing
 * drops just the file.
 */
#include "engine/core/trace.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "base/arith.hpp"
#include "base/escape.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

void TraceLog::Closer::operator()(std::FILE* file) const
{
    if (file) std::fclose(file);
}

uint32_t debug_millis(const World& world)
{
    const auto* clock = world.get_resource<const DebugClock>();
    return clock ? clock->millis : 0;
}

std::optional<std::string> open_trace_file(World& world, const std::filesystem::path& path)
{
    // Cleared so that a code left by an earlier call is not read as this open's failure.
    errno = 0;
    std::FILE* f = open_file(path, "wb");
    if (!f) return IoError::from_errno(path_text(path)).code.message();
    auto& log = world.init_resource<TraceLog>();
    log.file.reset(f);
    log.path = path_text(path);
    // A warning given for the previous file must not silence the new one's.
    log.failed = false;
    return std::nullopt;
}

void close_trace_file(World& world)
{
    if (auto* log = world.get_resource<TraceLog>()) log->file.reset();
}

bool trace_open(const World& world)
{
    const auto* log = world.get_resource<const TraceLog>();
    return log && log->file;
}

std::string trace_line(uint32_t millis, std::string_view text)
{
    // 1234 ms gives 1.23, padded on the left to eight characters.
    return fmt::format("{:8.2f} {}", static_cast<float>(millis) / 1000.0f, text);
}

void trace_event(World& world, std::string text)
{
    auto* log = world.get_resource<TraceLog>();
    if (!log || !log->file) return;
    // One event, one line, whatever names from the game's files it holds.
    const std::string line = trace_line(debug_millis(world), escape_controls(text)) + "\n";
    // Each line is flushed so that a run that ends abruptly keeps its trace.
    errno = 0;
    // Kept rather than acted on at once, so that the flush below runs after a short write too.
    const bool written = std::fwrite(line.data(), 1, line.size(), log->file.get()) == line.size();
    if ((std::fflush(log->file.get()) == 0 && written) || log->failed) return;
    // A run compared by its trace must not pass for complete: said once, as
    // every later line would fail the same way.
    log->failed = true;
    const IoError error = IoError::from_errno(log->path);
    log_warn("vask::debug", "--trace-events {}: {}: the trace is incomplete", log->path,
             reason_after(error, log->path));
}

void record_activation(World& world, std::string_view name)
{
    const float seconds = static_cast<float>(debug_millis(world)) / 1000.0f;
    // Recorded even without a trace file. The record is lower-cased for exact lookup; the trace
    // line keeps the name's case.
    world.init_resource<TraceLog>().activations.push_back(Activation{to_ascii_lower(name), seconds});
    trace_event(world, fmt::format("activate {}", name));
}

std::vector<Activation> activations(const World& world)
{
    const auto* log = world.get_resource<const TraceLog>();
    return log ? log->activations : std::vector<Activation>{};
}

std::optional<float> activation_time(const World& world, std::string_view scene, float not_before)
{
    const auto* log = world.get_resource<const TraceLog>();
    if (!log) return std::nullopt;
    // The comparison is exact. With menu01 recorded at 3 and 9 seconds, a not_before of 5 gives 9.
    for (const Activation& a : log->activations)
        if (a.scene == scene && a.seconds >= not_before) return a.seconds;
    return std::nullopt;
}

}  // namespace vask
