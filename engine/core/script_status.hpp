// The script runner's state as every room sees it: the running (or last
// finished) script, what it waits for, and the two questions others ask of
// it: whether a script runs, and the signal a finishing subsystem gives a
// script waiting for it. The runner itself is script/runner.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gamedata/qj3.hpp"
#include "platform/entity.hpp"

namespace vask {

class World;

// What the script waits for before its next command. The runner tests the
// wait once per frame; signal_script ends Signal and Anim2d, a skip any.
namespace waits {
struct None {};
// Milliseconds left; ends at 0 or less.
struct Timer {
    float remaining_ms = 0.0f;
};
// Ends when the sound entity is gone or no longer plays.
struct Sound {
    Entity entity;
};
// Ends on a report of `actor` with this name made after report number
// `after`, after `countdown` seconds, or without an actor world or actor.
struct ActorReport {
    std::string report;
    size_t actor = 0;
    uint64_t after = 0;
    float countdown = 30.0f;
};
// Ends when the pending scroll is back to exactly 0.
struct Scroll {};
// Ends at the next frame.
struct NextFrame {};
// Ended by signal_script with the keyword of the command that set it.
struct Signal {};
// Ends as soon as any of these no longer plays its frame animation.
struct Anim2d {
    std::vector<Entity> entities;
};
}  // namespace waits

using ScriptWait = std::variant<waits::None, waits::Timer, waits::Sound, waits::ActorReport, waits::Scroll,
                                waits::NextFrame, waits::Signal, waits::Anim2d>;

// The running (or last finished) script. A finished runner stays in the world,
// reported as not running, until the next start replaces it or Playing is
// entered again.
struct ScriptRunner {
    std::string name;  // as the flow step named it; first word of every log line
    std::vector<ScriptCommand> commands;
    std::vector<std::string> caption_lines;   // the text table caption commands index
    std::string keyword;                      // keyword of the command last begun; signals are compared with it
    std::optional<std::string> return_scene;  // where "scene dummy" goes: the flow step's second word
    std::optional<std::string> character;     // the actor that actor commands address
    ScriptWait wait;
    size_t pc = 0;                     // the next command
    std::optional<Entity> last_sound;  // the sound of the last "sound" line; "queuesound" chains behind it
    bool done = false;
    bool control = false;  // last value of "control"
    bool skipped = false;  // a script is skipped at most once
    bool stepped = false;  // has run at least one step; a skip before that does nothing
};

// Present only while the runner is out of the world for a step.
struct ScriptStepping {};

// True while a script steps, or a runner exists that has not finished.
bool script_is_running(const World& world);

// A finishing subsystem's signal ("transition", "caption", "fade"): ends a
// Signal or Anim2d wait of a running script whose current keyword equals the
// name (ASCII case ignored). True when it released a wait.
bool signal_script(World& world, std::string_view name);

}  // namespace vask
