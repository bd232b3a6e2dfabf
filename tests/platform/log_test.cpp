/*
 * Checks logging through LogCapture, which collects lines while it is alive so that their level,
 * target and final text can be compared. The level is shared by the whole program: a capture
 * changes it and puts it back at its end, so captures have to be nested by scope.
 */
#include "platform/log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vask {
namespace {

TEST(Log, captures_level_target_and_text_of_every_logger)
{
    LogCapture capture;
    log_info("vask::scene", "scene {}: {} records", "menu01", 12);
    log_target("vask::actors")->warn("{}: missing model", "Zandor");
    log_debug("vask", "event not handled: {}", 3);

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::info);
    EXPECT_EQ(lines[0].target, "vask::scene");
    EXPECT_EQ(lines[0].text, "scene menu01: 12 records");
    EXPECT_TRUE(capture.contains(LogLevel::warn, "vask::actors", "Zandor: missing model"));
    // Level, target and text must all match: the text exists, but under another target.
    EXPECT_FALSE(capture.contains(LogLevel::warn, "vask::scene", "Zandor"));
    EXPECT_EQ(capture.count_text("event not handled: 3"), 1u);

    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
}

// Names from damaged files reach log lines from many modules; every line is
// one line of plain text whatever it holds.
TEST(Log, control_characters_in_a_line_are_escaped_for_every_target)
{
    using namespace std::string_literals;
    LogCapture capture;
    // The s suffix keeps the full length. As a plain C string the argument would end at its
    // leading zero byte.
    log_warn("vask::scene", "scene {}: unknown record {}", "menu01", "\0\nA\x1b"s);
    log_info("vask::script", "script {} finished", "a\tb\xff");
    // The bytes c3 a9 are valid UTF-8 and stay as they are, while ff above can never occur in
    // UTF-8 and is escaped.
    log_info("vask::scene", "scene {}: fine", "caf\xc3\xa9");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "scene menu01: unknown record \\x00\\nA\\x1b");
    EXPECT_EQ(lines[1].text, "script a\\tb\\xff finished");
    EXPECT_EQ(lines[2].text, "scene caf\xc3\xa9: fine");
}

TEST(Log, the_level_filters_lines_and_captures_restore_it)
{
    const LogLevel before = log_level();
    set_log_level(LogLevel::info);
    {
        LogCapture outer(LogLevel::info);
        log_debug("vask::test", "hidden");
        log_info("vask::test", "shown");
        {
            LogCapture inner;  // lowers to trace while alive
            log_debug("vask::test", "detail");
            EXPECT_EQ(inner.lines().size(), 1u);
        }
        log_debug("vask::test", "hidden again");
        EXPECT_EQ(outer.count_text("shown"), 1u);
        // A line reaches every capture alive, so the outer one also gets the detail logged under
        // the inner one's lower level.
        EXPECT_EQ(outer.count_text("detail"), 1u);
        EXPECT_EQ(outer.count_text("hidden"), 0u);
        EXPECT_EQ(outer.count_text("hidden again"), 0u);
    }
    EXPECT_EQ(log_level(), LogLevel::info);
    // Puts back the level found at the start, so later tests in the same process are not affected.
    set_log_level(before);
}

TEST(Log, parses_the_level_names_of_the_environment_variable)
{
    EXPECT_EQ(parse_log_level("debug"), LogLevel::debug);
    EXPECT_EQ(parse_log_level("WARN"), LogLevel::warn);
    EXPECT_EQ(parse_log_level("error"), LogLevel::err);
    EXPECT_EQ(parse_log_level("off"), LogLevel::off);
    // An unknown or empty name gives no level at all, which callers can tell apart from "off".
    EXPECT_EQ(parse_log_level("loud"), std::nullopt);
    EXPECT_EQ(parse_log_level(""), std::nullopt);
}

}  // namespace
}  // namespace vask
