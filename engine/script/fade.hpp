// Sprites that scripts fade out: fifteen steps of alpha, at most one a frame,
// then the sprite is hidden at full alpha and the script hears "fade".
#pragma once

#include <cstdint>

namespace vask {

class World;

// On a sprite entity from the "fade" command until the fade completes.
struct Fade {
    float elapsed = 0.0f;  // milliseconds since the fade began, a whole number
    int16_t step = 0;      // 0..15; alpha is 1 - step / 15
};

// Update, Playing, in the script set before the runner: advances every fade by
// the frame's milliseconds (at most 100); a fade that reaches step 15 is
// removed, its sprite hidden with alpha back at 1, and "fade" is signalled.
void fade_system(World& world);

}  // namespace vask
