// An actor's own script: commands that animate, idle, turn and walk the
// actor and wait for its events; the rest goes to the engine.
#pragma once

#include <string_view>
#include <vector>

#include "logic/actors/world.hpp"

namespace vask {

void add_actor_script(ActorWorld& w, std::string_view name, std::vector<ScriptCommand> commands);
void start_actor_script(ActorWorld& w, EngineHost& host, size_t row);
// Runs from pc until a command waits, the script ends or 4096 commands ran.
void run_actor_script(ActorWorld& w, EngineHost& host, size_t row);
void stop_actor_script(ActorWorld& w, EngineHost& host, size_t row);
// Counts an Idle wait down by dt ms; true while it still waits.
bool tick_idle_wait(ActorWorld& w, EngineHost& host, size_t row, float dt);

}  // namespace vask
