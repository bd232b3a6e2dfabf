// The script command interpreter: carries out the commands of the running
// script on the engine (scene objects, frame animations, sounds, captions,
// transitions, game variables, flow steps) and, for the commands that move
// characters, on the actor world.
#pragma once

namespace vask {

class World;
struct ScriptRunner;

// At most this many commands run in one step, so a script that never waits
// (one that ends in "loop") cannot hold up a frame.
inline constexpr int kCommandsPerStep = 256;

// Carries out commands from the runner's pc until one sets a wait, the script
// ends or kCommandsPerStep have run. The runner is out of the world meanwhile.
void step_script(World& world, ScriptRunner& runner);

// Update, Playing, last of the script set: ends the running script's wait
// when it is over, then steps the script.
void run_script_system(World& world);

}  // namespace vask
