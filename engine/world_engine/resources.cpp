/*
 * Puts default-constructed resources into the world, so that later lookups through world.resource,
 * such as play_logic_sound reading SoundBankCache, find them present. It has to run before those
 * operations. What already exists keeps its contents, so a second call resets nothing.
 */
#include "engine/world_engine/resources.hpp"

#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/random.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/view.hpp"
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

}  // namespace vask
