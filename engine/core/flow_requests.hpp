// The pending requests that modules leave for the flow and for the next scene:
// flow steps as messages, the requested movie, and the post that the next
// scene activation sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vask {

// The message carrying one flow step. A step of the game's data (a hotspot's
// action, a menu line, the logic's request) is its written line of a verb and
// its arguments ("scene menu01", "script trans3 world01"), which the flow
// reads; a step engine code takes is made in parts (FlowStep::scene and the
// others) and carried out without text in between.
struct FlowStep {
    enum class Kind : uint8_t { Written, Scene, Movie, Script, Exit };

    std::string text;  // Written: the whole line
    Kind kind = Kind::Written;
    std::string name;    // Scene, Movie, Script: the one-word name
    std::string second;  // Script: where "scene dummy" in it goes; may be empty

    FlowStep() = default;
    // A written step.
    explicit FlowStep(std::string written) : text(std::move(written)) {}

    static FlowStep scene(std::string name) { return parts(Kind::Scene, std::move(name), {}); }
    static FlowStep movie(std::string name) { return parts(Kind::Movie, std::move(name), {}); }
    static FlowStep script(std::string name, std::string second = {})
    {
        return parts(Kind::Script, std::move(name), std::move(second));
    }
    static FlowStep exit() { return parts(Kind::Exit, {}, {}); }

    // The step as it would be written ("scene menu01"), as the log and the trace show it.
    std::string written() const
    {
        switch (kind) {
            case Kind::Written:
                return text;
            case Kind::Scene:
                return "scene " + name;
            case Kind::Movie:
                return "movie " + name;
            case Kind::Script:
                return second.empty() ? "script " + name : "script " + name + " " + second;
            case Kind::Exit:
                return "exit";
        }
        return text;
    }
    bool operator==(const FlowStep&) const = default;

private:
    static FlowStep parts(Kind kind, std::string name, std::string second)
    {
        FlowStep step;
        step.kind = kind;
        step.name = std::move(name);
        step.second = std::move(second);
        return step;
    }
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
