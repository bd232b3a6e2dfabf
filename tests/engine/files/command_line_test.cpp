/*
 * Checks how the program's arguments and environment become settings. Single options go to fields
 * of their own, where the first occurrence counts, while scripted inputs are collected as name and
 * value pairs in the order given. Help and version requests are answered by a separate function
 * that reads the same arguments. The last test joins the command line with the environment
 * switches and reads the result back from the world.
 */
#include "engine/files/command_line.hpp"

#include <gtest/gtest.h>

#include "engine/files/start_options.hpp"
#include "platform/app.hpp"

namespace vask {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, every_option_is_read_by_its_first_occurrence)
{
    // The second --scene is read but changes nothing, so zrbg01 stays.
    const CommandLine line = read_command_line(Args{"vask", "--scene", "zrbg01", "--scene", "kfbg01", "--at", "2.5",
                                                    "--hitboxes", "--click", "1,2@3", "--trace-events"});
    EXPECT_EQ(line.scene, "zrbg01");
    EXPECT_EQ(line.at, "2.5");
    EXPECT_TRUE(line.hitboxes);
    EXPECT_FALSE(line.no_focus_pause);
    EXPECT_EQ(line.trace_events, std::nullopt);  // last: no value
    EXPECT_EQ(line.data, std::nullopt);
    EXPECT_EQ(line.inputs, (std::vector<std::pair<std::string, std::string>>{{"--click", "1,2@3"}}));
    // The raw arguments are kept in full, the program name and the repeated option included.
    EXPECT_EQ(line.args.size(), 11u);
}

TEST(CommandLineTest, scripted_inputs_keep_their_order_and_may_repeat)
{
    const CommandLine line =
        read_command_line(Args{"vask", "--key", "a@1", "--quit-at", "4", "--key", "b@2", "--event", "scene x@3"});
    // The --quit-at between the two keys goes to its own field and leaves no gap in this list.
    EXPECT_EQ(line.inputs, (std::vector<std::pair<std::string, std::string>>{
                               {"--key", "a@1"}, {"--key", "b@2"}, {"--event", "scene x@3"}}));
    EXPECT_EQ(line.quit_at, "4");
}

TEST(CommandLineTest, an_option_never_takes_another_options_name_as_its_value)
{
    // Both --scene and --key are followed by another option, so they end up without a value. The
    // option that follows is still read normally: --quit-at gets 4 and --at gets 3.
    const CommandLine line = read_command_line(Args{"vask", "--scene", "--quit-at", "4", "--key", "--at", "3"});
    EXPECT_EQ(line.scene, std::nullopt);
    EXPECT_EQ(line.quit_at, "4");
    EXPECT_EQ(line.at, "3");
    // An input without a value is dropped, not stored with an empty one.
    EXPECT_TRUE(line.inputs.empty());
}

TEST(CommandLineTest, help_and_version_are_answered_wherever_they_stand_but_not_as_a_value)
{
    // The last form puts --help after another option and its value, so the search cannot stop at
    // the first argument.
    for (const Args& args : {Args{"vask", "--help"}, Args{"vask", "-h"}, Args{"vask", "--data", "x", "--help"}}) {
        const auto text = help_or_version(args);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->starts_with("usage: vask")) << *text;
        // Every option the program knows has its line.
        for (std::string_view name : kSingleOptions) EXPECT_NE(text->find(name), std::string::npos) << name;
        for (std::string_view name : kInputOptions) EXPECT_NE(text->find(name), std::string::npos) << name;
        for (std::string_view name : kFlagOptions) EXPECT_NE(text->find(name), std::string::npos) << name;
    }
    const auto version = help_or_version(Args{"vask", "--version"});
    ASSERT_TRUE(version.has_value());
    EXPECT_TRUE(version->starts_with("vask ")) << *version;
    // Here -h@1 is the value of --event, so it must not bring up the help text.
    EXPECT_EQ(help_or_version(Args{"vask", "--event", "-h@1"}), std::nullopt);
    EXPECT_EQ(help_or_version(Args{"vask", "--data", "x"}), std::nullopt);
}

TEST(StartOptionsTest, the_environment_switches_are_read_once_into_the_world)
{
    ProcessEnv env;
    env.args = {"vask", "--no-focus-pause"};
    env.vars = {{"VASK_ACTOR_TRACE", ""}, {"VASK_NO_CHARS", "1"}};
    const StartOptions start = read_start_options(env);
    EXPECT_TRUE(start.switches.actor_trace);
    EXPECT_TRUE(start.switches.no_chars);
    // Switches whose variables are not in the environment stay off.
    EXPECT_FALSE(start.switches.look_trace);
    EXPECT_FALSE(start.switches.box_debug);
    EXPECT_TRUE(start.command_line.no_focus_pause);
    EXPECT_EQ(start.debug_config_dir, std::nullopt);

    World world;
    world.insert_resource(start);
    // Reads the options back through the world, so the switches are taken from the inserted
    // resource and not from the environment again.
    EXPECT_TRUE(start_options(world).switches.actor_trace);
}

}  // namespace
}  // namespace vask
