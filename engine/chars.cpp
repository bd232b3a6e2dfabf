/*
 * Holds an empty plugin; build adds no systems or resources.
 */
#include "engine/chars.hpp"

#include "platform/app.hpp"

namespace vask {

void CharsPlugin::build(App&) const {}

}  // namespace vask
