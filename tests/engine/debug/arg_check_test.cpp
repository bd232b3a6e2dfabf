/*
 * Runs whole argument vectors through check_command_line and compares the complete list of
 * messages, text and order included, with what a user should read. A second table puts the same
 * vectors through read_command_line and first_usable_value, so that the checker and the code that
 * consumes the options cannot drift apart on which value counts. The last steps follow a repeated
 * option through use_first_usable_values into the scripted inputs and the start options.
 */
#include "engine/debug/arg_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/args.hpp"
#include "engine/files/command_line.hpp"

namespace vask {
namespace {

using Lines = std::vector<std::string>;

// The messages are compared as exact text, so rewording one, or a list of accepted values inside
// one, has to be matched here. They come in command-line order, and a stray word gets a message of
// its own: --screenshoot a.png gives one for the option and one for a.png.
TEST(CommandLineCheck, every_option_and_value_that_will_not_be_used_is_named)
{
    // In most rows the first argument is the program's name, which is never reported. The row with
    // no arguments at all shows that even the name may be missing.
    struct Case {
        std::vector<std::string> args;
        // The whole expected report: an empty list means that not one message may appear.
        Lines lines;
    } cases[] = {
        // A sound command line has nothing to say.
        {{"vask",
          "--data",
          "/g",
          "--scene",
          "menu01",
          "--config-dir",
          "/c",
          "--no-focus-pause",
          "--hitboxes",
          "--state",
          "playing",
          "--user",
          "2",
          "--options",
          "-1-0",
          "--progress",
          "almost:3",
          "--screenshot",
          "s",
          "--at",
          "1.5",
          "--burst",
          "3",
          "--quit-at",
          "menu01+2",
          "--trace-events",
          "t.txt",
          "--click",
          "320,240@1",
          "--key",
          "esc@menu01+0.5",
          "--shot",
          "a.png@+1"},
         {}},
        {{}, {}},
        {{"vask", "--screenshoot", "a.png"},
         {"ignored --screenshoot: unknown option", "ignored a.png: not an option, nor the value of one"}},
        {{"vask", "-h"}, {"ignored -h: unknown option"}},
        {{"vask", "--data", "/g", "--pack", "/g", "out.exe"},
         {"ignored --pack: it must come first (vask --pack <game folder> <output.exe>)",
          "ignored /g: not an option, nor the value of one", "ignored out.exe: not an option, nor the value of one"}},
        {{"vask", "--quit-at", "5s"},
         {"ignored --quit-at 5s: not a time: seconds (5), +seconds, a scene (menu01) or a scene and seconds "
          "(menu01+2)"}},
        // Times that would fire at once, or never, and look like a run that works.
        {{"vask", "--quit-at", "-1"}, {"ignored --quit-at -1: not a time: times are never negative"}},
        {{"vask", "--quit-at", "menu01+-0.5"}, {"ignored --quit-at menu01+-0.5: not a time: times are never negative"}},
        {{"vask", "--quit-at", "@+1"},
         {"ignored --quit-at @+1: not a time: \"@\" is not a scene name (letters, digits, _ and -, as in menu01+2)"}},
        {{"vask", "--shot", "a.png@-2"}, {"ignored --shot a.png@-2: -2 is not a time: times are never negative"}},
        {{"vask", "--key", "esc@+-1"}, {"ignored --key esc@+-1: +-1 is not a time: times are never negative"}},
        {{"vask", "--click", "1,1@menu 01+1"},
         {"ignored --click 1,1@menu 01+1: menu 01+1 is not a time: \"menu 01\" is not a scene name (letters, "
          "digits, _ and -, as in menu01+2)"}},
        {{"vask", "--click", "320,240@1s"},
         {"ignored --click 320,240@1s: 1s is not a time: seconds (5), +seconds, a scene (menu01) or a scene and "
          "seconds (menu01+2)"}},
        {{"vask", "--click", "320,240"}, {"ignored --click 320,240: no @time"}},
        // A bad value of a scripted input is parse_scripted_inputs' to report.
        {{"vask", "--click", "x@1"}, {}},
        {{"vask", "--progress", "--data", "/g"}, {"ignored --progress: it needs a value before --data"}},
        {{"vask", "--progress", "everything"},
         {"ignored --progress everything: not a preset: fresh, complete, unlocked, ending or almost:<area 0-4>"}},
        {{"vask", "--data"}, {"ignored --data: it needs a value"}},
        {{"vask", "--data", "/a", "--data", "/b"}, {"ignored --data /b: only the first --data counts"}},
        {{"vask", "--at", "2s", "--burst", "-1"},
         {"ignored --at 2s: not a number of seconds (2 is used)", "ignored --burst -1: not a count (1 is used)"}},
        {{"vask", "--state", "menu"}, {"ignored --state menu: not launcher, loading or playing"}},
        {{"vask", "--user", "6"}, {"ignored --user 6: not a user slot from 0 to 5"}},
        {{"vask", "--options", "11111"},
         {"ignored --options 11111: not up to four characters, digits setting story, music, captions and sound"}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the printed
    // vector tells which row it was.
    for (const auto& c : cases) EXPECT_EQ(check_command_line(c.args), c.lines) << ::testing::PrintToString(c.args);
}

// The check and the consumers agree on which value counts: the first the
// option can use, so a rejected value neither counts as "the first" nor hides
// a good one behind it.
TEST(CommandLineCheck, a_rejected_value_does_not_count_as_the_first)
{
    // The same text is expected whether the usable time stands before 5s, after it or nowhere: a
    // rejected value is reported for what is wrong with it, not as a repeat.
    const std::string bad_time =
        "ignored --quit-at 5s: not a time: seconds (5), +seconds, a scene (menu01) or a scene and seconds (menu01+2)";
    // Each row ties two results to one vector: what is reported, and which value is used in spite
    // of it.
    struct Case {
        std::vector<std::string> args;
        // The one option that is looked up. The messages still cover the whole vector, as in the
        // row that looks up --at and also expects a complaint about --burst.
        std::string option;
        // Empty when no occurrence is usable, as with a lone --quit-at 5s; a default is not filled
        // in at this level.
        std::optional<std::string> used;
        Lines lines;
    } cases[] = {
        {{"vask", "--quit-at", "5s", "--quit-at", "4"}, "--quit-at", "4", {bad_time}},
        {{"vask", "--quit-at", "4", "--quit-at", "5s"}, "--quit-at", "4", {bad_time}},
        {{"vask", "--quit-at", "4", "--quit-at", "6"},
         "--quit-at",
         "4",
         {"ignored --quit-at 6: only the first --quit-at counts"}},
        {{"vask", "--quit-at", "5s"}, "--quit-at", std::nullopt, {bad_time}},
        {{"vask", "--state", "menu", "--state", "loading"},
         "--state",
         "loading",
         {"ignored --state menu: not launcher, loading or playing"}},
        // The message names the value really used, a later one before the default.
        {{"vask", "--at", "x", "--at", "4.5", "--burst", "0x", "--burst", "3"},
         "--at",
         "4.5",
         {"ignored --at x: not a number of seconds (4.5 is used)", "ignored --burst 0x: not a count (3 is used)"}},
        {{"vask", "--burst", "0x", "--burst", "y", "--burst", "3", "--burst", "5"},
         "--burst",
         "3",
         {"ignored --burst 0x: not a count (3 is used)", "ignored --burst y: not a count (3 is used)",
          "ignored --burst 5: only the first --burst counts"}},
        {{"vask", "--user", "6", "--user", "2"}, "--user", "2", {"ignored --user 6: not a user slot from 0 to 5"}},
        {{"vask", "--options", "xyz", "--options", "0-1"},
         "--options",
         "0-1",
         {"ignored --options xyz: not up to four characters, digits setting story, music, captions and sound"}},
        {{"vask", "--progress", "all", "--progress", "almost:2", "--progress", "fresh"},
         "--progress",
         "almost:2",
         {"ignored --progress all: not a preset: fresh, complete, unlocked, ending or almost:<area 0-4>",
          "ignored --progress fresh: only the first --progress counts"}},
    };
    for (const auto& c : cases) {
        // Names the row for both expectations below, which would otherwise fail without saying
        // which vector they had.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(check_command_line(c.args), c.lines);
        // The line is read straight from the arguments, with the rejected values still in it, so
        // the choice is first_usable_value's own. For --burst 0x, y, 3, 5 it passes over two
        // values and stops at 3; the 5 is usable but comes too late.
        const CommandLine line = read_command_line(c.args);
        EXPECT_EQ(first_usable_value(line, c.option), c.used);
    }
    // The run ends at the usable time.
    const std::vector<std::string> args = {"vask", "--quit-at", "5s", "--quit-at", "4"};
    // Not const, because the next call changes it in place. That call has to come before
    // parse_scripted_inputs, which takes its quit time from the line as it finds it.
    CommandLine line = read_command_line(args);
    use_first_usable_values(line);
    const auto inputs = parse_scripted_inputs(line, nullptr);
    // Exactly one input: the rejected 5s must not leave a second quit behind. It is an ASSERT
    // because the next line indexes the list.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].time, parse_debug_time("4"));

    // The start options the game reads are the usable ones too.
    CommandLine start =
        read_command_line(std::vector<std::string>{"vask", "--user", "9", "--user", "3", "--options", "abc",
                                                   "--options", "1", "--progress", "most", "--progress", "ending"});
    // Each option has a bad value first: 9 is above the last user slot, abc holds no digit, and
    // most is no preset. The second values should be left in their places.
    use_first_usable_values(start);
    // The fields still hold text here; turning 3 into a slot number is a later step.
    EXPECT_EQ(start.user, "3");
    EXPECT_EQ(start.options, "1");
    EXPECT_EQ(start.progress, "ending");
}

}  // namespace
}  // namespace vask
