// Scripts. The runner that carries out script commands comes later; the flow
// already hands it the steps "script NAME ARG".
#pragma once

#include <string>
#include <string_view>

namespace vask {

class App;
class World;

// The flow text the next scene activation posts (a script name, or "movie NAME").
struct PendingScript {
    std::string text;
};

// Starts "Scripts/{}.qj3" as the one running script. Until the runner
// exists: WARN "script {} not found" for a missing script, else DEBUG.
void start_script(World& world, std::string_view name, std::string_view argument);

// True while a script runs.
bool script_is_running(World& world);

// Adds TransitionPlugin and CaptionPlugin.
struct ScriptPlugin {
    void build(App& app) const;
};

}  // namespace vask
