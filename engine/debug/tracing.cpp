#include "engine/debug/tracing.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "engine/core/components.hpp"
#include "engine/core/trace.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/time.hpp"

namespace vask {

void tick_debug_clock(World& world)
{
    const auto& game = world.resource<const Time<Virtual>>();
    // Game time, and real time while the game stands still, so scripted
    // inputs keep their schedule through pauses.
    const float delta = game.is_paused() ? world.resource<const Time<Real>>().delta_secs() : game.delta_secs();
    auto& clock = world.resource<DebugClock>();
    clock.seconds += delta;
    clock.millis = saturating_cast<uint32_t>(clock.seconds * 1000.0f);
}

void trace_state_changes(World& world)
{
    // A re-entry of the same state (one movie after another) is a change too.
    if (!world.resource_changed<State<AppState>>()) return;
    const auto* state = world.get_resource<const State<AppState>>();
    const auto* scene = world.get_resource<const CurrentScene>();
    trace_event(world, fmt::format("state {} ({})", app_state_name(state->get()), scene ? scene->name : std::string()));
}

}  // namespace vask
