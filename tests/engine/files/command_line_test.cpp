#include "engine/files/command_line.hpp"

#include <gtest/gtest.h>

#include "engine/files/start_options.hpp"
#include "platform/app.hpp"

namespace vask {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, every_option_is_read_by_its_first_occurrence)
{
    const CommandLine line = read_command_line(Args{"vask", "--scene", "zrbg01", "--scene", "kfbg01", "--at", "2.5",
                                                    "--hitboxes", "--click", "1,2@3", "--trace-events"});
    EXPECT_EQ(line.scene, "zrbg01");
    EXPECT_EQ(line.at, "2.5");
    EXPECT_TRUE(line.hitboxes);
    EXPECT_FALSE(line.no_focus_pause);
    EXPECT_EQ(line.trace_events, std::nullopt);  // last: no value
    EXPECT_EQ(line.data, std::nullopt);
    EXPECT_EQ(line.inputs, (std::vector<std::pair<std::string, std::string>>{{"--click", "1,2@3"}}));
    EXPECT_EQ(line.args.size(), 11u);
}

TEST(CommandLineTest, scripted_inputs_keep_their_order_and_may_repeat)
{
    const CommandLine line =
        read_command_line(Args{"vask", "--key", "a@1", "--quit-at", "4", "--key", "b@2", "--event", "scene x@3"});
    EXPECT_EQ(line.inputs, (std::vector<std::pair<std::string, std::string>>{
                               {"--key", "a@1"}, {"--key", "b@2"}, {"--event", "scene x@3"}}));
    EXPECT_EQ(line.quit_at, "4");
}

TEST(StartOptionsTest, the_environment_switches_are_read_once_into_the_world)
{
    ProcessEnv env;
    env.args = {"vask", "--no-focus-pause"};
    env.vars = {{"VASK_ACTOR_TRACE", ""}, {"VASK_NO_CHARS", "1"}};
    const StartOptions start = read_start_options(env);
    EXPECT_TRUE(start.switches.actor_trace);
    EXPECT_TRUE(start.switches.no_chars);
    EXPECT_FALSE(start.switches.look_trace);
    EXPECT_FALSE(start.switches.box_debug);
    EXPECT_TRUE(start.command_line.no_focus_pause);
    EXPECT_EQ(start.debug_config_dir, std::nullopt);

    World world;
    world.insert_resource(start);
    EXPECT_TRUE(start_options(world).switches.actor_trace);
}

}  // namespace
}  // namespace vask
