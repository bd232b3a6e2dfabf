// The pending requests that modules leave for the flow and for the next scene:
// flow steps as messages, the requested movie, and the post that the next
// scene activation sends.
#pragma once

#include <optional>
#include <string>

namespace vask {

// The message carrying one flow step: one line of a verb and its arguments
// ("scene menu01", "script trans3 world01", "movie mintro").
struct FlowStep {
    std::string text;
};

struct MovieRequest {
    std::optional<std::string> requested;  // the movie to start
    bool boot_chain = true;                // the logo movies are still running
    bool over_scene = false;               // the requested movie plays over the running scene
};

// The flow text the next scene activation posts (a script name, or "movie NAME").
struct PendingScript {
    std::string text;
};

}  // namespace vask
