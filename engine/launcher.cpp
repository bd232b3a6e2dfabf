/*
 * The build is empty: adding this plugin changes nothing in App.
 */
#include "engine/launcher.hpp"

#include "platform/app.hpp"

namespace vask {

void LauncherPlugin::build(App&) const {}

}  // namespace vask
