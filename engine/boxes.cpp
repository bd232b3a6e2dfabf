/*
 * Registers nothing: adding this plugin leaves the app as it was.
 */
#include "engine/boxes.hpp"

#include "platform/app.hpp"

namespace vask {

void BoxesPlugin::build(App&) const {}

}  // namespace vask
