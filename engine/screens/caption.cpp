/*
 * Gives the caption plugin an empty build: adding it registers nothing.
 */
#include "engine/caption.hpp"

#include "platform/app.hpp"

namespace vask {

void CaptionPlugin::build(App&) const {}

}  // namespace vask
