#pragma once

// One structured log. Loggers are named by target ("vask", "vask::scene", ...) and all write to the
// same sinks, so a test can capture every line whatever module wrote it.
//
// The level comes from VASK_LOG ("trace", "debug", "info", "warn", "error", "off"); INFO when unset.

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

using LogLevel = spdlog::level::level_enum;

// The logger of a target, created on first use. Cheap enough to call at every log site; cache the
// pointer in hot loops.
std::shared_ptr<spdlog::logger> log_target(std::string_view target);

// The level every logger uses. Set from VASK_LOG at first use; tests may change it.
LogLevel log_level();
void set_log_level(LogLevel level);

// Parses a level name as VASK_LOG accepts it; nullopt for anything else.
std::optional<LogLevel> parse_log_level(std::string_view name);

template <class... Args>
void log_trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log_target(target)->trace(format, std::forward<Args>(args)...);
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log_target(target)->debug(format, std::forward<Args>(args)...);
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log_target(target)->info(format, std::forward<Args>(args)...);
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log_target(target)->warn(format, std::forward<Args>(args)...);
}
template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    log_target(target)->error(format, std::forward<Args>(args)...);
}

// Stops the program: a broken internal invariant or a configuration error. The message goes to the
// log (target "vask", level critical) and to stderr, then the process aborts.
[[noreturn]] void fatal_error(std::string_view message);

template <class... Args>
[[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args)
{
    fatal_error(fmt::format(format, std::forward<Args>(args)...));
}

struct LogLine {
    LogLevel level;
    std::string target;
    std::string text;
};

// Captures every log line written while it lives (all targets). Lowers the log level to `level`
// for its lifetime so DEBUG lines can be asserted on, and restores the previous level after.
// Captures nest; each sees the lines written during its own lifetime.
class LogCapture {
public:
    explicit LogCapture(LogLevel level = LogLevel::trace);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    void clear();

    // Lines at `level` from `target` whose text contains `text_part`.
    std::size_t count(LogLevel level, std::string_view target, std::string_view text_part) const;
    bool contains(LogLevel level, std::string_view target, std::string_view text_part) const
    {
        return count(level, target, text_part) > 0;
    }
    // Lines whose text equals `text` exactly, any level and target.
    std::size_t count_text(std::string_view text) const;

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
    LogLevel previous_level_;
};

}  // namespace vask
