/*
 * Routes log lines from named loggers through one shared chain of sinks: a logger drops lines
 * below its level, CleanLineSink escapes what is left and passes it on to the console and to the
 * live LogCaptures. A single Registry, built on first use, holds the sinks, the loggers and the
 * current level. Its mutex guards the loggers and the level, while the sinks lock for themselves.
 * Code holding that mutex must not call log_target, log_level or set_log_level, which take it
 * again.
 */
#include "platform/log.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "base/escape.hpp"
#include "base/text.hpp"

namespace vask {
namespace {

// Every sink behind it gets each line with its control characters escaped:
// names and texts read from damaged files must not split a line or send
// control codes to the terminal, whichever module logs them.
class CleanLineSink final : public spdlog::sinks::dist_sink_mt {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        const std::string_view text(msg.payload.data(), msg.payload.size());
        if (!has_controls(text)) return spdlog::sinks::dist_sink_mt::sink_it_(msg);
        const std::string clean = escape_controls(text);
        spdlog::details::log_msg copy = msg;
        // The payload only points into clean, so clean has to outlive the forwarded call below.
        copy.payload = spdlog::string_view_t(clean.data(), clean.size());
        spdlog::sinks::dist_sink_mt::sink_it_(copy);
    }
};

struct Registry {
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
    LogLevel level = LogLevel::info;

    Registry() : sinks(std::make_shared<CleanLineSink>())
    {
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        console->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ %n: %v");
        sinks->add_sink(console);
        if (const char* env = std::getenv("VASK_LOG")) {
            if (auto parsed = parse_log_level(env)) {
                level = *parsed;
            } else {
                // Printed directly, since a log call here would enter registry() again while its
                // static instance is still being built.
                std::fprintf(stderr, "VASK_LOG: unknown level \"%s\", using info\n", env);
            }
        }
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

std::optional<LogLevel> parse_log_level(std::string_view name)
{
    static constexpr std::pair<std::string_view, LogLevel> names[] = {
        {"trace", LogLevel::trace},  {"debug", LogLevel::debug}, {"info", LogLevel::info}, {"warn", LogLevel::warn},
        {"warning", LogLevel::warn}, {"error", LogLevel::err},   {"off", LogLevel::off},
    };
    for (const auto& [text, level] : names) {
        if (iequals(name, text)) return level;
    }
    return std::nullopt;
}

std::shared_ptr<spdlog::logger> log_target(std::string_view target)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.loggers.find(target);
    if (found != r.loggers.end()) return found->second;
    // Still under the lock of the lookup above, so two threads asking for a new target end up with
    // the same logger.
    auto logger = std::make_shared<spdlog::logger>(std::string(target), r.sinks);
    logger->set_level(r.level);
    r.loggers.emplace(std::string(target), logger);
    return logger;
}

LogLevel log_level()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.level;
}

void set_log_level(LogLevel level)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.level = level;
    for (auto& [name, logger] : r.loggers) logger->set_level(level);
}

void fatal_error(std::string_view message)
{
    auto logger = log_target("vask");
    // At level off (6) even critical (5) is filtered out, so the message then goes straight to
    // stderr, escaped by hand because it bypasses CleanLineSink.
    if (logger->should_log(LogLevel::critical)) {
        logger->critical("{}", message);
        logger->flush();
    } else {
        const std::string clean = escape_controls(message);
        std::fprintf(stderr, "fatal: %s\n", clean.c_str());
    }
    std::fflush(stderr);
    std::abort();
}

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<LogLine> lines;

    std::vector<LogLine> snapshot()
    {
        std::lock_guard lock(mutex_);
        return lines;
    }
    void reset()
    {
        std::lock_guard lock(mutex_);
        lines.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        // base_sink already holds mutex_ here, so it must not be locked again. Name and text are
        // copied because msg only views them for the length of the call.
        lines.push_back(LogLine{msg.level, std::string(msg.logger_name.begin(), msg.logger_name.end()),
                                std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}
};

LogCapture::LogCapture(LogLevel level) : sink_(std::make_shared<Sink>()), previous_level_(log_level())
{
    // Lower means more detailed: under info (2) a trace capture (0) lowers the level, while an err
    // capture (4) changes nothing and still records info lines.
    if (level < previous_level_) set_log_level(level);
    registry().sinks->add_sink(sink_);
}

LogCapture::~LogCapture()
{
    registry().sinks->remove_sink(sink_);
    // Each capture restores the level it found, so nested ones must end in reverse order; a
    // set_log_level call made meanwhile is undone too.
    set_log_level(previous_level_);
}

std::vector<LogLine> LogCapture::lines() const
{
    return sink_->snapshot();
}

void LogCapture::clear()
{
    sink_->reset();
}

std::size_t LogCapture::count(LogLevel level, std::string_view target, std::string_view text_part) const
{
    std::size_t n = 0;
    for (const LogLine& line : lines()) {
        // The level must match exactly, an empty text_part matches any text, and control
        // characters have to be given in escaped form, as captures sit behind CleanLineSink.
        if (line.level == level && line.target == target && line.text.find(text_part) != std::string::npos) ++n;
    }
    return n;
}

std::size_t LogCapture::count_text(std::string_view text) const
{
    std::size_t n = 0;
    for (const LogLine& line : lines()) {
        if (line.text == text) ++n;
    }
    return n;
}

}  // namespace vask
