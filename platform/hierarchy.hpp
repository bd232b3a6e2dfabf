#pragma once

// Parent/child relation between entities. The renderer derives global transforms and inherited
// visibility from it; despawning an entity detaches it from its parent, and despawn_recursive
// removes the whole subtree. Keep the two sides consistent by going through these functions
// (or the matching Commands) rather than editing the components directly.

#include <vector>

#include "platform/entity.hpp"

namespace vask {

class World;

struct Parent {
    Entity entity;
};

// In the order the children were attached.
struct Children {
    std::vector<Entity> entities;
};

// Makes `child` the last child of `parent`, detaching it from any previous parent. Refused (false)
// when either is not alive, when they are the same entity, or when `parent` lies below `child`
// (that would make a loop).
bool set_parent(World& world, Entity child, Entity parent);

// Detaches `child` from its parent; the child becomes a root. False when it had no parent.
bool remove_parent(World& world, Entity child);

// The children of `entity` (empty when none); a copy, so the caller may change the hierarchy while
// walking it.
std::vector<Entity> children_of(World& world, Entity entity);

// The nearest ancestor chain from `entity`'s parent up to the root.
std::vector<Entity> ancestors_of(World& world, Entity entity);

}  // namespace vask
