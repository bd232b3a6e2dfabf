#include "engine/script.hpp"

#include <fmt/format.h>

#include "engine/caption.hpp"
#include "engine/transition.hpp"
#include "engine/vfs.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {
constexpr std::string_view kLog = "vask::script";
}

void start_script(World& world, std::string_view name, std::string_view argument)
{
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs || !vfs_exists(*vfs, fmt::format("Scripts/{}.qj3", name))) {
        log_warn(kLog, "script {} not found", name);
        return;
    }
    log_debug(kLog, "script {} {}: no script runner yet", name, argument);
}

bool script_is_running(World&)
{
    return false;
}

void ScriptPlugin::build(App& app) const
{
    app.init_resource<PendingScript>();
    app.add_plugin<TransitionPlugin>();
    app.add_plugin<CaptionPlugin>();
}

}  // namespace vask
