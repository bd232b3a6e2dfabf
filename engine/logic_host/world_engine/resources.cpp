/*
 * Gives the world its default-valued logic resources and draws the logic's random numbers, which
 * step the seed kept in RandomSeed.
 */
#include "engine/logic_host/world_engine/resources.hpp"

#include "engine/logic_host/world_engine/actor_slot.hpp"
#include "engine/logic_host/world_engine/scene_objects.hpp"
#include "platform/app.hpp"

namespace vask {

void add_world_engine_resources(World& world)
{
    world.init_resource<RandomSeed>();
    world.init_resource<NamedValues>();
    world.init_resource<SoundBankCache>();
    world.init_resource<Talkers>();
    world.init_resource<BarsRequest>();
    world.init_resource<BarsHalfRequest>();
    world.init_resource<DragAnchors>();
    world.init_resource<PendingScroll>();
    world.init_resource<ScrollDelta>();
    world.init_resource<KeyHistory>();
    world.init_resource<SceneObjectList>();
    world.init_resource<ActorWorldSlot>();
}

uint32_t logic_random(World& world)
{
    uint32_t& seed = world.resource<RandomSeed>().seed;
    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. From seed 1 the new seed
    // is 2745024, and the shift and mask below give 41.
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7fffu;
}

}  // namespace vask
