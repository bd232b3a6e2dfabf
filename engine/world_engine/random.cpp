/*
 * Steps the shared seed once per call and answers with bits 16 to 30.
 */
#include "engine/world_engine/random.hpp"

#include "platform/app.hpp"

namespace vask {

uint32_t logic_random(World& world)
{
    uint32_t& seed = world.resource<RandomSeed>().seed;
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7fffu;
}

}  // namespace vask
