/*
 * Registers nothing, so adding this plugin leaves the app unchanged.
 */
#include "engine/hub.hpp"

#include "platform/app.hpp"

namespace vask {

void HubPlugin::build(App&) const {}

}  // namespace vask
