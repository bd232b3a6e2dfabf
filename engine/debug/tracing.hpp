// The harness's systems that keep its record: the debug clock and the state
// changes in the event trace.
#pragma once

namespace vask {

class World;

// First: adds the frame's time to DebugClock and publishes its milliseconds.
void tick_debug_clock(World& world);

// Traces "state {} ({})" whenever AppState changed since it last ran.
void trace_state_changes(World& world);

}  // namespace vask
