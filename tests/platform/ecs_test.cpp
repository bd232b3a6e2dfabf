/*
 * Pins down the behaviour of the entity world: component storage, queries, resources, change
 * marks, deferred commands and messages. No two tests share a World, so the counts and indices
 * they expect start from an empty one. Direct calls act at once, while work given to Commands
 * waits for flush_commands, and messages age only when update_messages is called. Change checks
 * compare the tick of a write with the tick of the last run, so the tests move those ticks by
 * hand. Misuse that ends the program is checked in death tests.
 */
#include "platform/ecs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log.hpp"

namespace vask {
namespace {

struct Position {
    int x = 0;
};
struct Velocity {
    int dx = 0;
};
struct Tag {};
struct Name {
    std::string text;
};
struct Counter {
    int value = 0;
};
// The unique_ptr makes this type impossible to copy, so storing it and taking it back compiles
// only if the world moves values all the way through.
struct OnlyMovable {
    std::unique_ptr<int> value;
};

// Keeps the order and drops everything but the index. That is enough to tell entities apart within
// one World, since an index is not given out twice.
std::vector<std::uint32_t> indices(const std::vector<Entity>& entities)
{
    std::vector<std::uint32_t> out;
    for (Entity e : entities) out.push_back(e.index);
    return out;
}

TEST(World, components_can_be_inserted_read_replaced_and_removed)
{
    World world;
    const Entity e = world.spawn(Position{1}, Name{"crab"});
    EXPECT_TRUE(world.has<Position>(e));
    EXPECT_FALSE(world.has<Velocity>(e));
    EXPECT_EQ(world.get<Position>(e).x, 1);
    EXPECT_EQ(world.find<Velocity>(e), nullptr);

    world.insert(e, Position{5});
    EXPECT_EQ(world.get<const Position>(e).x, 5);

    world.insert(e, OnlyMovable{std::make_unique<int>(7)});
    // Taking moves the value out and removes the component in one step, so the entity no longer
    // has it afterwards.
    std::optional<OnlyMovable> taken = world.take<OnlyMovable>(e);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken->value, 7);
    EXPECT_FALSE(world.has<OnlyMovable>(e));

    EXPECT_TRUE(world.remove<Name>(e));
    // The result tells whether there was something to remove, so a repeated removal is false and
    // not an error.
    EXPECT_FALSE(world.remove<Name>(e));
    EXPECT_FALSE(world.has<Name>(e));
}

TEST(World, indices_are_never_reused_and_lookup_by_index_sees_only_live_entities)
{
    World world;
    const Entity a = world.spawn(Position{1});
    const Entity b = world.spawn(Position{2});
    ASSERT_TRUE(world.despawn(a));
    EXPECT_FALSE(world.despawn(a));
    const Entity c = world.spawn(Position{3});

    EXPECT_NE(c.index, a.index);
    EXPECT_GT(c.index, b.index);
    EXPECT_EQ(world.entity_at(a.index), std::nullopt);
    EXPECT_EQ(world.entity_at(b.index), b);
    EXPECT_EQ(world.entity_at(c.index), c);
    // An index that was never handed out gives an empty result, the same as one whose entity is
    // gone.
    EXPECT_EQ(world.entity_at(999), std::nullopt);
    EXPECT_FALSE(world.is_alive(a));
    EXPECT_FALSE(world.has<Position>(a));
    EXPECT_EQ(world.find<Position>(a), nullptr);
    EXPECT_FALSE(world.is_alive(Entity{}));
    EXPECT_EQ(world.entity_count(), 2u);
}

// Indices are never reused, so each scene's entities take new ones; the index
// of a component kind must not keep pages for all the entities that are gone.
TEST(World, the_sparse_index_lets_go_of_pages_its_entries_left)
{
    SparseIndex index;
    // Zero stands for "no entry", so the stored values start at 1. The page counts fit pages of
    // 1024 entries: 5000 / 1024 rounds up to 5, and clearing 0..4095 empties exactly four of them.
    for (std::uint32_t i = 0; i < 5000; ++i) index.set(i, i + 1);
    EXPECT_EQ(index.pages(), 5u);
    for (std::uint32_t i = 0; i < 4096; ++i) index.set(i, 0);
    EXPECT_EQ(index.pages(), 1u);  // 4096..4999 still there
    EXPECT_EQ(index.get(4500), 4501u);
    EXPECT_EQ(index.get(10), 0u);
    index.set(10, 7);
    EXPECT_EQ(index.get(10), 7u);
    index.set(10, 7);  // the same value again counts once
    // Had the repeated write raised the page's entry count to 2, this single clear would leave it
    // at 1 and the page would stay, giving 2 pages below.
    index.set(10, 0);
    EXPECT_EQ(index.pages(), 1u);
}

TEST(World, component_addresses_survive_other_structural_changes)
{
    World world;
    const Entity first = world.spawn(Position{42});
    // The raw pointer is taken before the 5000 spawns. Storage that moved its elements when
    // growing, or closed the gaps left by the despawns, would break the comparison at the end.
    Position* address = &world.get<Position>(first);
    std::vector<Entity> others;
    for (int i = 0; i < 5000; ++i) others.push_back(world.spawn(Position{i}));
    for (int i = 0; i < 5000; i += 2) world.despawn(others[i]);
    world.query<Position>().count();  // lets the storage tidy itself
    EXPECT_EQ(&world.get<Position>(first), address);
    EXPECT_EQ(address->x, 42);
}

TEST(Query, iterates_in_spawn_order_with_filters)
{
    World world;
    const Entity a = world.spawn(Position{0});
    const Entity b = world.spawn(Position{1}, Tag{});
    const Entity c = world.spawn(Position{2}, Velocity{1});
    const Entity d = world.spawn(Velocity{1});
    const Entity e = world.spawn(Position{4}, Velocity{2}, Tag{});
    // Velocity is added to the oldest entity last: iteration must still follow spawn order.
    world.insert(a, Velocity{3});
    // Removing and inserting again makes this the newest Velocity in the world, yet c must still
    // come between a and e.
    world.remove<Velocity>(c);
    world.insert(c, Velocity{4});

    EXPECT_EQ((indices(world.query<Position, Velocity>().entities())), indices({a, c, e}));
    EXPECT_EQ(indices(world.query<Velocity>().with<Tag>().entities()), indices({e}));
    EXPECT_EQ(indices(world.query<Velocity>().without<Position>().entities()), indices({d}));
    // An entity is dropped if it holds either listed kind: a and c have Velocity, b has Tag and e
    // has both, so nothing is left.
    EXPECT_EQ((indices(world.query<Position>().without<Velocity, Tag>().entities())), std::vector<std::uint32_t>{});
    EXPECT_EQ(indices(world.query<Position>().with<Tag>().without<Velocity>().entities()), indices({b}));
    // No Name was ever inserted in this world. Asking for such a kind, or filtering by it, matches
    // nothing and does not fail.
    EXPECT_EQ(world.query<Name>().count(), 0u);
    EXPECT_EQ(world.query<Position>().with<Name>().count(), 0u);
    EXPECT_EQ(world.query<Velocity>().first(), a);

    int sum = 0;
    world.query<Position, const Velocity>().each([&](Position& p, const Velocity& v) {
        p.x += v.dx;
        sum += p.x;
    });
    // In walk order a, c, e: 3 + 6 + 6 = 15. The 4 for c shows that the Velocity inserted last is
    // the one read, not the removed 1.
    EXPECT_EQ(sum, (0 + 3) + (2 + 4) + (4 + 2));
}

TEST(Query, callbacks_may_change_the_world_while_iterating)
{
    World world;
    std::vector<Entity> all;
    for (int i = 0; i < 6; ++i) all.push_back(world.spawn(Position{i}));

    std::vector<int> seen;
    world.query<Position>().each([&](Entity e, Position& p) {
        seen.push_back(p.x);
        // Despawn the next entity, and spawn a new one with the same component: the first is
        // skipped, the second is not visited in this walk.
        if (p.x % 2 == 0) world.despawn(all[static_cast<std::size_t>(p.x) + 1]);
        // The offset of 100 makes a wrongly visited newcomer stand out in the list of seen values.
        // p is read again on the next line, which relies on component addresses staying put during
        // a spawn.
        world.spawn(Position{100 + p.x});
        world.insert(e, Velocity{p.x});
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));
    // Entities 1, 3 and 5 were despawned by the visits to 0, 2 and 4, which leaves three old
    // entities beside the three spawned in the walk. Only the visited ones received a Velocity.
    EXPECT_EQ(world.query<Position>().count(), 3u + 3u);
    EXPECT_EQ((world.query<Position, Velocity>().count()), 3u);
}

TEST(Resources, insert_init_take_and_put_back)
{
    World world;
    EXPECT_EQ(world.get_resource<Counter>(), nullptr);
    world.init_resource<Counter>().value = 3;
    world.init_resource<Counter>();  // present: kept
    EXPECT_EQ(world.resource<Counter>().value, 3);

    // A taken resource is owned by the caller and absent from the world until it is inserted
    // again, so a second take comes back empty.
    std::optional<Counter> out = world.take_resource<Counter>();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->value, 3);
    EXPECT_FALSE(world.has_resource<Counter>());
    EXPECT_FALSE(world.take_resource<Counter>().has_value());

    out->value = 4;
    world.insert_resource(std::move(*out));
    EXPECT_EQ(world.resource<const Counter>().value, 4);

    world.insert_resource(OnlyMovable{std::make_unique<int>(9)});
    EXPECT_EQ(*world.resource<OnlyMovable>().value, 9);
    EXPECT_TRUE(world.remove_resource<OnlyMovable>());
    EXPECT_FALSE(world.remove_resource<OnlyMovable>());
}

using WorldDeathTest = ::testing::Test;

TEST_F(WorldDeathTest, a_missing_resource_stops_the_program_naming_the_type)
{
    // The statement runs in a child process and its error output is matched against a regular
    // expression, which is why the parentheses in the type name are escaped.
    EXPECT_DEATH(
        {
            World world;
            world.resource<Counter>();
        },
        "missing resource vask::\\(anonymous namespace\\)::Counter");
}

TEST_F(WorldDeathTest, a_missing_component_or_a_dead_entity_stops_the_program)
{
    EXPECT_DEATH(
        {
            World world;
            const Entity e = world.spawn(Position{});
            world.get<Velocity>(e);
        },
        "has no component .*Velocity");
    // The first entity of a new world has index 0, hence "0v1" in the message. A direct insert on
    // a dead entity is fatal, unlike a queued one, which is skipped when applied.
    EXPECT_DEATH(
        {
            World world;
            const Entity e = world.spawn();
            world.despawn(e);
            world.insert(e, Position{});
        },
        "insert .*Position on entity 0v1, which is not alive");
}

TEST(ChangeMarks, mutable_access_marks_and_const_access_does_not)
{
    World world;
    const Entity e = world.spawn(Position{});
    world.insert_resource(Counter{});
    // Take the spawn to be at tick t and each call to step by one: the last run becomes t + 1 and
    // the present t + 2. The spawn is then too old to count as a change, while any write from here
    // on is new enough.
    world.increment_change_tick();
    world.set_last_run_tick(world.change_tick());  // as if a system had just run
    world.increment_change_tick();

    EXPECT_FALSE(world.is_changed<Position>(e));
    EXPECT_FALSE(world.resource_changed<Counter>());
    world.get<const Position>(e);
    world.resource<const Counter>();
    world.query<const Position>().count();
    EXPECT_FALSE(world.is_changed<Position>(e));
    EXPECT_FALSE(world.resource_changed<Counter>());
    // The query names a mutable Position, but counting hands out no reference, so the component
    // must still be unmarked in the checks that follow.
    EXPECT_EQ(world.query<Position>().changed<Position>().count(), 0u);

    // Through a const World even a type written without const is only read, so these calls leave
    // no mark.
    const World& read_only = world;
    EXPECT_EQ(read_only.get<Position>(e).x, 0);
    EXPECT_EQ(read_only.resource<Counter>().value, 0);
    EXPECT_EQ(read_only.find<Velocity>(e), nullptr);
    EXPECT_FALSE(world.is_changed<Position>(e));
    EXPECT_FALSE(world.resource_changed<Counter>());

    // Both values were added before the last run, so the writes here make them changed but not
    // added.
    world.query<Position>().each([](Position& p) { p.x = 1; });
    world.resource<Counter>().value = 1;
    EXPECT_TRUE(world.is_changed<Position>(e));
    EXPECT_FALSE(world.is_added<Position>(e));
    EXPECT_TRUE(world.resource_changed<Counter>());
    EXPECT_FALSE(world.resource_added<Counter>());
    EXPECT_EQ(world.query<const Position>().changed<Position>().count(), 1u);
    EXPECT_EQ(world.query<const Position>().added<Position>().count(), 0u);
}

TEST(Commands, are_applied_in_order_when_flushed)
{
    World world;
    const Entity target = world.spawn(Counter{});
    Commands commands = world.commands();
    // The id is known as soon as the spawn is queued, so later commands can refer to an entity
    // that is not alive yet.
    const Entity spawned = commands.spawn(Position{1}, Name{"later"}).id();
    commands.insert(target, Position{2});
    // Works only between its neighbours in the queue: before the insert, or after the removal,
    // target has no Position and get would stop the program. In the right order it copies 2 into
    // the Counter.
    commands.queue([target](World& w) { w.get<Counter>(target).value = w.get<Position>(target).x; });
    commands.remove<Position>(target);

    // Reserved, not alive yet, and invisible to lookups until applied.
    EXPECT_FALSE(world.is_alive(spawned));
    EXPECT_EQ(world.entity_at(spawned.index), std::nullopt);
    EXPECT_FALSE(world.has<Position>(target));

    world.flush_commands();
    EXPECT_TRUE(world.is_alive(spawned));
    EXPECT_EQ(world.get<Name>(spawned).text, "later");
    EXPECT_EQ(world.get<Counter>(target).value, 2);
    EXPECT_FALSE(world.has<Position>(target));
    EXPECT_FALSE(world.has_pending_commands());
}

TEST(Commands, queued_while_applying_run_after_the_rest_and_dead_targets_are_skipped)
{
    World world;
    std::vector<int> order;
    const Entity doomed = world.spawn();
    Commands commands = world.commands();
    commands.queue([&](World& w) {
        order.push_back(1);
        // Queued while command 1 is being applied, so it lands behind command 2, which was already
        // waiting. The same flush still runs it.
        w.commands().queue([&](World&) { order.push_back(3); });
    });
    commands.despawn(doomed);
    commands.insert(doomed, Position{});  // entity gone by then: skipped, not fatal
    commands.queue([&](World&) { order.push_back(2); });
    {
        // The capture surrounds the flush because the skip is logged when the command is applied,
        // not when it is queued.
        LogCapture capture;
        world.flush_commands();
        EXPECT_TRUE(capture.contains(LogLevel::debug, "vask::ecs", "is gone; skipped"));
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(world.is_alive(doomed));
}

struct Step {
    int n = 0;
};
// Never registered by a test, so writing it takes the error path.
struct Unregistered {};

TEST(Messages, each_reader_sees_every_message_once_and_messages_live_two_updates)
{
    World world;
    world.register_message<Step>();
    MessageReader<Step> early;
    MessageReader<Step> late;

    world.write_message(Step{1});
    world.write_message(Step{2});
    EXPECT_EQ(early.read_all(world).size(), 2u);
    // Reading moves this reader's own position forward, so a second read finds nothing. The late
    // reader keeps its own position and still gets all three messages below.
    EXPECT_EQ(early.read_all(world).size(), 0u);

    world.update_messages();
    world.write_message(Step{3});
    EXPECT_EQ(early.unread(world), 1u);
    std::vector<int> seen;
    late.for_each(world, [&](const Step& s) { seen.push_back(s.n); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    world.update_messages();  // 1 and 2 have now lived through two updates
    MessageReader<Step> fresh;
    seen.clear();
    fresh.for_each(world, [&](const Step& s) { seen.push_back(s.n); });
    EXPECT_EQ(seen, (std::vector<int>{3}));
    // A reader that fell behind skips what is gone and still gets the rest once.
    ASSERT_NE(early.next(world), nullptr);
    EXPECT_EQ(early.next(world), nullptr);

    // Message 3 was written after the first update, so this third call is its second and removes
    // it.
    world.update_messages();
    EXPECT_TRUE(world.resource<const Messages<Step>>().empty());
    EXPECT_EQ(MessageReader<Step>{}.next(world), nullptr);
}

TEST(Messages, a_reader_may_write_more_of_the_same_type_while_holding_one)
{
    World world;
    world.register_message<Step>();
    world.write_message(Step{0});
    MessageReader<Step> reader;
    std::vector<int> seen;
    while (const Step* s = reader.next(world)) {
        // Each value below 3 writes ten of the next, giving 1 + 10 + 100 + 1000 messages, and the
        // loop ends because a 3 writes none. s is read again between the writes, so growing the
        // storage must not move a message already handed out.
        for (int i = 0; i < 10 && s->n < 3; ++i) world.write_message(Step{s->n + 1});
        seen.push_back(s->n);  // still valid after the writes above
    }
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.size(), 1u + 10u + 100u + 1000u);
}

TEST(Messages, writing_an_unregistered_type_logs_an_error_and_drops_it)
{
    World world;
    LogCapture capture;
    EXPECT_FALSE(world.write_message(Unregistered{}));
    EXPECT_TRUE(capture.contains(LogLevel::err, "vask::ecs", "Unregistered is not registered"));
    // Reading an unregistered type yields nothing and does not stop the program.
    EXPECT_EQ(MessageReader<Unregistered>{}.next(world), nullptr);
}

}  // namespace
}  // namespace vask
