/*
 * Answers from the world's resources whether a script runs, and releases a wait by replacing it
 * with None.
 */
#include "engine/core/script_status.hpp"

#include "base/text.hpp"
#include "platform/app.hpp"

namespace vask {

bool script_is_running(const World& world)
{
    if (world.has_resource<ScriptStepping>()) return true;
    const auto* runner = world.get_resource<const ScriptRunner>();
    return runner && !runner->done;
}

bool signal_script(World& world, std::string_view name)
{
    const auto* peek = world.get_resource<const ScriptRunner>();
    // A finished runner stays in the world with its keyword, so done is ruled out first.
    if (!peek || peek->done || !iequals(peek->keyword, name)) return false;
    if (!std::holds_alternative<waits::Signal>(peek->wait) && !std::holds_alternative<waits::Anim2d>(peek->wait))
        return false;
    world.resource<ScriptRunner>().wait = waits::None{};
    return true;
}

}  // namespace vask
