// Lending the actor world: nesting, taking and putting inside a scope, the
// outfit queue and the report log.
#include <gtest/gtest.h>

#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

Actor actor(bool walker, std::string tag, std::string name)
{
    return new_actor(walker, tag, name);
}

class ActorSlot : public WorldEngineTest {};

TEST_F(ActorSlot, a_scope_lends_the_world_once_and_nested_reaches_find_none)
{
    put_actors(std::nullopt, actor(false, "CHAR", "qj"));
    const ActorWorld* outer = nullptr;
    const bool ran = with_actor_world(world(), [&](ActorWorld& w, EngineHost& host) {
        outer = &w;
        EXPECT_TRUE(slot().lent);
        EXPECT_EQ(actor_world_ref(world()), nullptr);
        // Everything that reaches for the world from inside finds none...
        EXPECT_FALSE(with_actor_world(world(), [](ActorWorld&, EngineHost&) {}));
        EXPECT_FALSE(host.take_actor_world());
        // ...and a world put in meanwhile loses to the lent one.
        ActorWorld other;
        push_actor(other, actor(false, "CHAR", "a"));
        push_actor(other, actor(false, "CHAR", "b"));
        host.put_actor_world(std::move(other));
    });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(slot().world);
    // Lent in place, not moved: the logic worked on the slot's own world.
    EXPECT_EQ(outer, &*slot().world);
    EXPECT_FALSE(slot().lent);
    ASSERT_EQ(actors().actors.size(), 1u);
    EXPECT_EQ(actors().actors[0].name, "qj");
    EXPECT_EQ(slot().takes, 1u);  // the failed take still counts

    // With no world the scope runs nothing and answers none.
    slot().world.reset();
    EXPECT_FALSE(with_actor_world(world(), [](ActorWorld&, EngineHost&) { return 1; }));
    WorldEngine h = host();
    EXPECT_FALSE(h.take_actor_world());
    EXPECT_EQ(slot().takes, 2u);
}

TEST_F(ActorSlot, the_engine_side_writers_leave_a_lent_world_in_place)
{
    // A scene change reached from inside a call (taking the world to suspend
    // it, resetting the slot, putting a built one in) must not pull the
    // world from under the call; afterwards the lent one is back.
    put_actors(std::nullopt, actor(false, "CHAR", "qj"));
    slot().scene = "old";
    with_actor_world(world(), [&](ActorWorld& w, EngineHost&) {
        EXPECT_FALSE(take_slot_world(slot()));
        reset_actor_slot(world());
        EXPECT_TRUE(slot().lent);
        EXPECT_EQ(slot().scene, "");
        ActorWorld other;
        push_actor(other, actor(false, "CHAR", "a"));
        put_slot_world(slot(), std::move(other));
        put_slot_world(slot(), std::nullopt);
        ASSERT_EQ(w.actors.size(), 1u);
        EXPECT_EQ(w.actors[0].name, "qj");
    });
    EXPECT_FALSE(slot().lent);
    ASSERT_TRUE(slot().world);
    EXPECT_EQ(actors().actors[0].name, "qj");
    // Not lent, the same writers act.
    EXPECT_TRUE(take_slot_world(slot()));
    EXPECT_FALSE(slot().world);
}

TEST_F(ActorSlot, take_and_put_move_the_world_and_count_only_takes)
{
    put_actors(std::nullopt, actor(false, "CHAR", "qj"));
    WorldEngine h = host();
    auto taken = h.take_actor_world();
    ASSERT_TRUE(taken);
    EXPECT_FALSE(h.take_actor_world());
    h.put_actor_world(std::move(*taken));
    EXPECT_TRUE(slot().world);
    EXPECT_EQ(actor_slot_counters(world()), std::pair(2u, 0u));
}

TEST_F(ActorSlot, outfit_changes_wait_while_the_world_is_out_and_arrive_in_order)
{
    put_actors(std::nullopt, actor(false, "CHAR", "qj"), actor(false, "CHAR", "oskel"));
    const ObjectId qj = add_character("qj", 0).index;
    const ObjectId oskel = add_character("oskel", 1).index;
    with_actor_world(world(), [&](ActorWorld& w, EngineHost& h) {
        h.set_char_model(qj, "suit");
        h.set_char_model(qj, " coat ");
        h.set_char_model(oskel, "Models\\People\\x\\hat");
        slot().pending.push_back(PendingActorEvent{7, std::string("lost")});  // a row the world lacks
        EXPECT_EQ(w.actors[0].outfit_model, people_model_path("qj", ""));     // nothing applied yet
    });
    EXPECT_TRUE(slot().pending.empty());
    EXPECT_EQ(actors().actors[0].outfit_model, "models\\people\\qj\\coat_model");
    EXPECT_EQ(actors().actors[1].outfit_model, "Models\\People\\x\\hat");

    // With the world at hand the change is immediate; blanks give the base look.
    WorldEngine h = host();
    h.set_char_model(qj, "  ");
    EXPECT_EQ(actors().actors[0].outfit_model, std::nullopt);
    EXPECT_TRUE(actors().actors[0].outfit_changed);
}

TEST_F(ActorSlot, the_report_log_keeps_the_last_64_and_keeps_counting)
{
    for (int i = 0; i < 65; ++i) report_actor_event(slot(), 3, fmt::format("r{}", i + 1));
    ASSERT_EQ(slot().reports.size(), 64u);
    EXPECT_EQ(slot().reports.front().seq, 2u);
    EXPECT_EQ(slot().reports.front().text, "r2");
    EXPECT_EQ(slot().reports.back().seq, 65u);
    EXPECT_EQ(slot().report_seq, 65u);
}

}  // namespace
}  // namespace vask::test
