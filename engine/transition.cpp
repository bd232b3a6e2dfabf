/*
 * Registers the transition state, which starts at 0, with the app.
 */
#include "engine/transition.hpp"

#include "platform/app.hpp"

namespace vask {

void TransitionPlugin::build(App& app) const
{
    app.init_resource<TransitionBars>();
}

}  // namespace vask
