/*
 * Checks the event trace, a text file with one timed line per event, and the debug clock that
 * supplies its times. Most tests set the clock by hand in a bare world and read back the captured
 * lines; two run the full game to see the clock advance and state changes being written. Scene
 * activations are also kept in a list that can be searched by name and time.
 */
#include "engine/core/trace.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/flow_requests.hpp"
#include "engine/debug/tracing.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/pause.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

TEST(TraceTest, lines_carry_the_time_in_eight_columns_with_two_decimals)
{
    // Milliseconds become seconds, padded on the left to eight columns: 1250 gives "    1.25". The
    // longer 12345678 is rounded to 12345.68 and just fills the width.
    EXPECT_EQ(trace_line(1250, "event scene menu01"), "    1.25 event scene menu01");
    EXPECT_EQ(trace_line(12345678, "x"), "12345.68 x");
    EXPECT_EQ(trace_line(0, ""), "    0.00 ");
}

TEST(TraceTest, nothing_is_written_without_a_trace_file_and_a_bad_path_opens_nothing)
{
    World world;
    // With no trace open this call must simply do nothing.
    trace_event(world, "dropped");
    const auto missing = std::filesystem::path(test::test_config_dir()) / "no" / "such" / "trace.txt";
    // The result is an optional error, so having a value means that opening failed. The folders in
    // the path do not exist and are not created.
    const auto error = open_trace_file(world, missing);
    EXPECT_TRUE(error.has_value());
    EXPECT_FALSE(trace_open(world));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// A flow step read from a damaged file may hold any byte; the trace keeps one
// line per event, so runs compare line by line.
TEST(TraceTest, control_characters_in_an_event_are_escaped)
{
    using namespace std::string_literals;
    World world;
    test::TraceCapture trace(world);
    world.insert_resource(DebugClock{1.0f, 1000});
    // The s suffix keeps the zero byte inside the string; a plain literal would end there and the
    // test would miss the rest.
    trace_event(world, "event scene a\nb\0c\x1b"s);
    EXPECT_EQ(trace.raw_lines(), std::vector<std::string>{"    1.00 event scene a\\nb\\x00c\\x1b"});
}

#ifndef _WIN32
// A trace that cannot be written (a full disk) is said once, not per line and not never.
TEST(TraceTest, a_trace_that_cannot_be_written_is_reported_once)
{
    LogCapture log;
    World world;
    // On Linux this device opens normally but fails each write with "no space left", so the error
    // appears after a successful open.
    ASSERT_FALSE(open_trace_file(world, "/dev/full").has_value());
    for (int i = 0; i < 5; ++i) trace_event(world, "event scene menu01");
    // Buffered text may not reach the device until the file is closed, so the warning is counted
    // after this call.
    close_trace_file(world);
    ASSERT_EQ(log.count(LogLevel::warn, "vask::debug", "--trace-events"), 1u);
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::debug",
                             "--trace-events /dev/full: No space left on device: the trace is incomplete"));

    // A new trace file is reported again if it fails too.
    ASSERT_FALSE(open_trace_file(world, "/dev/full").has_value());
    trace_event(world, "x");
    close_trace_file(world);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::debug", "--trace-events"), 2u);
}
#endif

TEST(TraceTest, activations_are_listed_lower_cased_and_traced_as_given)
{
    World world;
    test::TraceCapture trace(world);
    world.insert_resource(DebugClock{2.5f, 2500});
    record_activation(world, "ZRbg01");
    const auto list = activations(world);
    ASSERT_EQ(list.size(), 1u);
    // The list folds the name for lookups, while the trace line below keeps the spelling it was
    // given.
    EXPECT_EQ(list.back().scene, "zrbg01");
    EXPECT_FLOAT_EQ(list.back().seconds, 2.5f);
    EXPECT_EQ(trace.raw_lines(), std::vector<std::string>{"    2.50 activate ZRbg01"});
}

TEST(TraceTest, the_debug_clock_follows_game_time_and_real_time_while_paused)
{
    auto app = test::make_game_app();
    test::step(*app, 10);
    World& world = app->world();
    const float start = world.resource<const DebugClock>().seconds;
    // Ten steps of 16 ms make 0.160 seconds.
    EXPECT_NEAR(start, 0.160f, 1e-4);
    pause_world(world, kPauseMovie);
    test::step(*app, 5);
    // Game time stands still during the pause, but the clock goes on with real time: five more
    // steps add 0.080 seconds, 240 ms in all.
    EXPECT_NEAR(world.resource<const DebugClock>().seconds, start + 0.080f, 1e-4);
    EXPECT_NEAR(static_cast<double>(debug_millis(world)), 240.0, 1.0);
}

TEST(TraceTest, state_changes_are_traced_with_the_scene_name)
{
    auto app = test::make_game_app();
    test::TraceCapture trace(app->world());
    app->add_systems(Update, system("trace_state_changes", trace_state_changes));
    test::step(*app, 2);
    app->world().resource<MovieRequest>().boot_chain = false;
    app->world().resource<CurrentScene>().name = "menu01";
    test::enter_state(*app, AppState::Loading);
    test::step(*app, 2);
    // Entering the state the game is already in is traced again.
    test::enter_state(*app, AppState::Launcher);
    // The second entry changes nothing in the state value, so tracing that merely compared old and
    // new states would lose this line.
    test::enter_state(*app, AppState::Launcher);
    test::step(*app, 2);
    // Playing is in the list although the test did not enter it: the game moves on from Loading by
    // itself during the steps.
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"state Intro ()", "start options [1, 1, 1, 1] user 0",
                                                       "state Loading (menu01)", "state Playing (menu01)",
                                                       "state Launcher (menu01)", "state Launcher (menu01)"}));
}

TEST(TraceTest, an_activation_is_found_only_at_or_after_the_time_asked)
{
    World world;
    world.insert_resource(DebugClock{1.0f, 1000});
    record_activation(world, "TraceRevisit");
    // Just the milliseconds move on here and seconds stays at 1.0, so the 3.0 found below shows
    // that the recorded time comes from millis.
    world.resource<DebugClock>().millis = 3000;
    record_activation(world, "tracerevisit");
    EXPECT_EQ(activation_time(world, "tracerevisit", 0.0f), 1.0f);
    // The limit is inclusive: an activation at exactly 1.0 still counts.
    EXPECT_EQ(activation_time(world, "tracerevisit", 1.0f), 1.0f);
    // The first activation lies before 1.5 and is passed over, so the second one, at 3.0, is
    // returned.
    EXPECT_EQ(activation_time(world, "tracerevisit", 1.5f), 3.0f);
    EXPECT_FALSE(activation_time(world, "tracerevisit", 3.5f).has_value());
    // The name asked for is not folded, so callers must pass it in lower case.
    EXPECT_FALSE(activation_time(world, "TraceRevisit", 0.0f).has_value());  // names are kept lower-cased
}

}  // namespace
}  // namespace vask
