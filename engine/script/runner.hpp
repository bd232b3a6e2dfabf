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

#include "engine/core/script_status.hpp"
#include "gamedata/qj3.hpp"
#include "platform/entity.hpp"

namespace vask {

class World;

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
