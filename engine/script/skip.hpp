// Skipping the rest of a running script when the player asks for it.
#pragma once

namespace vask {

class World;

// Skips the running script once, and only after it has stepped: in a scene
// without its own logic whose name holds "t0", the bars close and the scene
// whose name is this one's without its last three bytes plus "00" follows;
// anywhere else the script jumps to its closing run of transitions, scene
// changes and scripts (unless it ends in a movie, which is left to play out).
// The caption on screen ends without its signal when the skip is carried out.
void skip_script(World& world);

}  // namespace vask
