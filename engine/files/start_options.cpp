/*
 * Gathers the command line, configuration folders and debug switches from the process environment
 * and keeps them as a world resource, so later calls find them there.
 */
#include "engine/files/start_options.hpp"

#include "platform/app.hpp"

namespace vask {

StartOptions read_start_options(const ProcessEnv& env)
{
    StartOptions out;
    out.command_line = read_command_line(env.args);
    out.debug_config_dir = debug_config_dir(env);
    out.native_config_dir = native_config_dir(env);
    // Only presence counts: a value of "0" switches the trace on too.
    out.switches.actor_trace = env.var("VASK_ACTOR_TRACE") != nullptr;
    out.switches.look_trace = env.var("VASK_LOOK_TRACE") != nullptr;
    out.switches.box_debug = env.var("VASK_BOX_DEBUG") != nullptr;
    out.switches.no_chars = env.var("VASK_NO_CHARS") != nullptr;
    return out;
}

const StartOptions& start_options(World& world)
{
    if (const auto* options = world.get_resource<const StartOptions>()) return *options;
    world.insert_resource(read_start_options(process_env()));
    return world.resource<const StartOptions>();
}

}  // namespace vask
