/*
 * Keeps a two-way link between entities: the child's Parent names its parent, and the parent's
 * Children lists the child. set_parent checks for loops with ancestors_of, undoes an old link
 * through remove_parent, then writes both sides; remove_parent clears both sides. The two query
 * functions return copies, so their results stay valid while the components change.
 */
#include "platform/hierarchy.hpp"

#include <algorithm>

#include "platform/ecs.hpp"

namespace vask {

bool set_parent(World& world, Entity child, Entity parent)
{
    if (child == parent || !world.is_alive(child) || !world.is_alive(parent)) return false;
    // Walks up from the new parent. With A above B above C, set_parent(A, C) finds A among the
    // ancestors of C and is refused before anything has changed.
    for (Entity up : ancestors_of(world, parent)) {
        if (up == child) return false;
    }
    if (const Parent* old = world.find<const Parent>(child)) {
        // Already attached there: nothing is written, so the child keeps its place among its
        // siblings.
        if (old->entity == parent) return true;
        // Must run before the new Parent is written, since remove_parent reads the old one to find
        // the list that holds the child. The old pointer is not to be used after this.
        remove_parent(world, child);
    }
    world.insert(child, Parent{parent});
    if (Children* children = world.find<Children>(parent)) {
        children->entities.push_back(child);
    } else {
        world.insert(parent, Children{{child}});
    }
    return true;
}

bool remove_parent(World& world, Entity child)
{
    const Parent* parent = world.find<const Parent>(child);
    if (!parent) return false;
    // The sibling list is edited before Parent is removed, because the parent pointer refers to
    // that very component. A list that becomes empty stays on the parent as an empty Children.
    if (Children* siblings = world.find<Children>(parent->entity)) std::erase(siblings->entities, child);
    world.remove<Parent>(child);
    return true;
}

std::vector<Entity> children_of(World& world, Entity entity)
{
    if (const Children* children = world.find<const Children>(entity)) return children->entities;
    return {};
}

std::vector<Entity> ancestors_of(World& world, Entity entity)
{
    // Nearest first: for C under B under A the result is B, A. A root gives an empty result, and
    // the starting entity is not included unless the links form a loop.
    std::vector<Entity> out;
    const Parent* p = world.find<const Parent>(entity);
    while (p) {
        // A hand-made loop would never end; set_parent refuses them, so stop if one shows up.
        if (std::find(out.begin(), out.end(), p->entity) != out.end()) break;
        out.push_back(p->entity);
        p = world.find<const Parent>(p->entity);
    }
    return out;
}

}  // namespace vask
