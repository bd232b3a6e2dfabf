// The script runner: one script of "Scripts/{}.qj3" at a time, command by
// command, each frame after the sound queue and the fades. Only the flow
// starts scripts ("script NAME ARG"); a scene change ends the running one,
// which goes on in the next scene only through PendingScript.
//
// While run_script_system (or a skip) carries out commands, the runner is
// out of the world and ScriptStepping stands in for it, so a flow step run
// by a command cannot start a second script meanwhile.
//
// Log target "vask::script". The harness's event trace gets "script NAME
// started", "script NAME waits: COMMAND" for each command that waits, and
// "script NAME finished".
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

// The last value of the "blending" command.
struct ScriptBlending {
    bool on = false;
};

// The flow's "script NAME SECOND": starts "Scripts/{NAME}.qj3" unless a script
// runs or steps (DEBUG "script {} ignored: another script is running"). A
// missing or unparsable file starts nothing (WARN "script {} not found", after
// ERROR "script {}: {}" for a line that does not parse). The first commands
// run at the next run of run_script_system.
void start_script(World& world, std::string_view name, std::string_view second);

// True while a script steps, or a runner exists that has not finished.
bool script_is_running(const World& world);

// A finishing subsystem's signal ("transition", "caption", "fade"): ends a
// Signal or Anim2d wait of a running script whose current keyword equals the
// name (ASCII case ignored). True when it released a wait.
bool signal_script(World& world, std::string_view name);

// Ends the script: done, no wait, the actor world told ("script {} finished").
void finish_script(ScriptRunner& runner, World& world);

// Sets the wait, first releasing an actor the old wait was waiting on.
void set_script_wait(ScriptRunner& runner, World& world, ScriptWait wait);

// The game clock's frame time as script timers and fades count it: whole
// milliseconds, at most 100 a frame. The clock's absence stops the program.
float script_frame_ms(const World& world);

// OnEnter(Playing), after the scene loads: removes the runner, finished or not.
void drop_script_runner(World& world);

// The first entity, in query order, with a SceneObject of this name (ASCII
// case ignored); every such entity counts, not only the scene's object list.
std::optional<Entity> find_named_entity(World& world, std::string_view name);

// The caption table of a script: the lines of the first "Text/{}.qj3" among
// the candidates that reads (empty names skipped). A file that reads but is no
// line file, or no file at all, gives an empty table.
std::vector<std::string> first_caption_file(World& world, const std::vector<std::string>& candidates);

// The name with its last byte raised by one, no carry ("zr01" -> "zr02",
// "zr09" -> "zr0:"); invalid UTF-8 that results becomes U+FFFD.
std::string next_name(std::string_view name);

}  // namespace vask
