// The host's one way to change the actor behind an object: through the
// actor-world scope (take, change, deliver the queued outfit changes, put
// back), only while the actor is reachable (reachable_row).
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "platform/ecs.hpp"

namespace vask {

// Runs op(ActorWorld&, EngineHost&, row) in the actor-world scope when the
// entity's actor is reachable; the scope's result (false / none otherwise).
template <class Op>
auto with_entity_actor(World& world, Entity entity, Op&& op)
{
    const std::optional<size_t> row = reachable_row(world, entity);
    using Out = decltype(with_actor_world(world, [&](ActorWorld& w, EngineHost& h) { return op(w, h, size_t{0}); }));
    if (!row) return Out{};
    return with_actor_world(world, [&](ActorWorld& w, EngineHost& h) { return op(w, h, *row); });
}

// The same for an object id.
template <class Op>
auto with_object_actor(World& world, ObjectId object, Op&& op)
{
    using Out = decltype(with_entity_actor(world, Entity{}, std::forward<Op>(op)));
    const auto e = object_entity(world, object);
    if (!e) return Out{};
    return with_entity_actor(world, *e, std::forward<Op>(op));
}

}  // namespace vask
