// The logic's random numbers, which the engine's own random choices share.
#pragma once

#include <cstdint>

namespace vask {

class World;

// seed = seed * 214013 + 2531011, answer (seed >> 16) & 0x7fff.
struct RandomSeed {
    uint32_t seed = 1;
};

// The next of the logic's random numbers (0 to 32767); the engine's own
// random choices (the item popup's voice) draw from the same sequence.
uint32_t logic_random(World& world);

}  // namespace vask
