// What the process was started with, read once into the world: the command
// line (files/command_line.hpp), the configuration folders it leads to, and
// the environment's debug switches. The entry stores the process's ProcessEnv
// at start; StartOptions is the world's copy of what the game reads from it,
// so frame code never asks the process again.
#pragma once

#include <filesystem>
#include <optional>

#include "engine/files/game_dir.hpp"

namespace vask {

class World;

// The environment variables that switch on debug output; set with any value.
struct EnvSwitches {
    bool actor_trace = false;  // VASK_ACTOR_TRACE: the logic runner traces the actors twice a second
    bool look_trace = false;   // VASK_LOOK_TRACE: actor visuals trace blinks
    bool box_debug = false;    // VASK_BOX_DEBUG: item boxes log their placement
    bool no_chars = false;     // VASK_NO_CHARS: scenes spawn no characters
};

// Resource: the process's start, read once.
struct StartOptions {
    CommandLine command_line;
    // debug_config_dir of the start (the debug folder made then), and the
    // user's configuration folder.
    std::optional<std::filesystem::path> debug_config_dir;
    std::optional<std::filesystem::path> native_config_dir;
    EnvSwitches switches;
};

// Reads everything from `env`; makes the debug configuration folder when the
// command line asks for one.
StartOptions read_start_options(const ProcessEnv& env);

// The world's StartOptions; when absent, read from process_env() and inserted
// (the entry inserts them at start; apps built by tests get them on first use).
const StartOptions& start_options(World& world);

}  // namespace vask
