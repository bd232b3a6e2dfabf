// DebugPlugin: the test harness, the game driven unattended from the command
// line (scripted input, screenshots, a state jump, start presets, a timed quit
// and the event trace).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vask {

class App;

// Reads the command line (the start options', unless `args` is given) and
// registers what they ask for. Without any harness option it still installs
// the debug clock, the empty pointer and the start-option step.
struct DebugPlugin {
    std::optional<std::vector<std::string>> args;
    void build(App& app) const;
};

}  // namespace vask
