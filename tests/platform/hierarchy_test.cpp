/*
 * Checks that the two sides of a parent link, the child's Parent and the parent's list of
 * children, agree after moves, refused moves and despawns. Links are made directly with set_parent
 * or queued through Commands, which take effect at the flush.
 */
#include "platform/hierarchy.hpp"

#include <gtest/gtest.h>

#include "platform/ecs.hpp"

namespace vask {
namespace {

struct Label {
    int id = 0;
};

TEST(Hierarchy, parents_and_children_stay_consistent_when_moved_and_despawned)
{
    World world;
    const Entity root = world.spawn(Label{0});
    const Entity a = world.spawn(Label{1});
    const Entity b = world.spawn(Label{2});
    const Entity leaf = world.spawn(Label{3});
    ASSERT_TRUE(set_parent(world, a, root));
    ASSERT_TRUE(set_parent(world, b, root));
    ASSERT_TRUE(set_parent(world, leaf, a));
    EXPECT_EQ(children_of(world, root), (std::vector<Entity>{a, b}));
    // Ancestors come nearest first, while children are listed in the order they were attached.
    EXPECT_EQ(ancestors_of(world, leaf), (std::vector<Entity>{a, root}));

    // Loops and self-parenting are refused and change nothing.
    EXPECT_FALSE(set_parent(world, root, leaf));
    EXPECT_FALSE(set_parent(world, a, a));
    // A refused call leaves no half-made link. Accepting it would have closed the loop root, a,
    // leaf, root.
    EXPECT_FALSE(world.has<Parent>(root));

    // Moving a child takes it out of its old parent's list.
    ASSERT_TRUE(set_parent(world, leaf, b));
    EXPECT_TRUE(children_of(world, a).empty());
    EXPECT_EQ(children_of(world, b), (std::vector<Entity>{leaf}));

    // A plain despawn leaves the parent's list and turns the children into roots.
    ASSERT_TRUE(world.despawn(b));
    EXPECT_EQ(children_of(world, root), (std::vector<Entity>{a}));
    EXPECT_TRUE(world.is_alive(leaf));
    EXPECT_FALSE(world.has<Parent>(leaf));
    // b is dead by now, and a dead entity is refused as a parent.
    EXPECT_FALSE(set_parent(world, leaf, b));
}

TEST(Hierarchy, recursive_despawn_removes_the_subtree_only)
{
    World world;
    const Entity keeper = world.spawn(Label{0});
    const Entity top = world.spawn(Label{1});
    Commands commands = world.commands();
    const Entity mid = commands.spawn(Label{2}).set_parent(top).id();
    const Entity low = commands.spawn(Label{3}).id();
    // Both entities are only reserved here, so the link must be applied after the two spawns
    // queued before it.
    commands.entity(mid).add_child(low);
    const Entity side = commands.spawn(Label{4}).set_parent(keeper).id();
    world.flush_commands();
    ASSERT_EQ(ancestors_of(world, low), (std::vector<Entity>{mid, top}));
    // Puts the whole subtree beside side, so the despawn must also take top out of keeper's list.
    ASSERT_TRUE(set_parent(world, top, keeper));

    commands.despawn_recursive(top);
    world.flush_commands();
    EXPECT_FALSE(world.is_alive(top));
    EXPECT_FALSE(world.is_alive(mid));
    EXPECT_FALSE(world.is_alive(low));
    EXPECT_TRUE(world.is_alive(side));
    EXPECT_EQ(children_of(world, keeper), (std::vector<Entity>{side}));
    EXPECT_EQ(world.query<Label>().count(), 2u);
    EXPECT_FALSE(world.despawn_recursive(top));
}

}  // namespace
}  // namespace vask
