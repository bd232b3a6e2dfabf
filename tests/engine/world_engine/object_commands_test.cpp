// Object commands by name: recognition, numbered members and the rows that
// reach the actor, the frame animation, the hotspot and the placement.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/components.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

class ObjectCommands : public WorldEngineTest {
protected:
    // The base SetUp must run first, since it creates the app whose world holds the slot. The
    // actor world is built by hand here because all_exist is set on it before it moves into the
    // slot. The character is then linked to row 0, the only actor.
    void SetUp() override
    {
        WorldEngineTest::SetUp();
        Actor qj = new_actor(false, "CHAR", "qj");
        ActorWorld w;
        w.anims.all_exist = true;
        push_actor(w, std::move(qj));
        slot().world = std::move(w);
        qj_ = add_character("qj", 0).index;
    }
    // A new host for each command is enough, because the effects are read back from the world.
    void run(ObjectId object, std::string_view name, std::vector<float> args = {})
    {
        WorldEngine h = host();
        h.object_command(object, name, args);
    }
    Actor& qj() { return actors().actors[0]; }

    ObjectId qj_ = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
};

TEST_F(ObjectCommands, unknown_names_are_logged_with_their_arguments)
{
    LogCapture log(LogLevel::debug);
    // Names must match exactly, including case and a trailing space. A field name needs a
    // hexadecimal key of at most 16 bits, so "field10000" is one digit too long, and a sign or
    // underscore without digits is no key.
    const std::vector<std::pair<std::string, std::vector<float>>> unknown = {
        {"VT4C", {}},    {"vt4c ", {1}}, {"field", {}},  {"field__", {}}, {"field10000", {}},
        {"field-1", {}}, {"field+", {}}, {"fieldg", {}}, {"vt", {}},
    };
    for (const auto& [name, args] : unknown) {
        log.clear();
        run(qj_, name, args);
        EXPECT_EQ(log.count(LogLevel::debug, "vask::world_engine", "not implemented"), 1u) << name;
    }
    log.clear();
    run(qj_, "VT4C");
    // Arguments are logged as a list: [] when there are none, and whole numbers with one decimal,
    // so 1 appears as 1.0.
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine",
                             fmt::format("object_command({}, VT4C, []) not implemented", qj_)));
    run(qj_, "vt4c ", {1, 2.5f});
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine", "vt4c , [1.0, 2.5]) not implemented"));

    // Known names that do nothing are not logged.
    log.clear();
    for (const char* quiet : {"apply_scroll", "screen_offset", "vt198"}) run(qj_, quiet, {1, 2});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ObjectCommands, field_names_reach_the_member_of_their_hexadecimal_key)
{
    int value = 0;
    // Five spellings of key 0x3a0: either case of the digits, a leading underscore or plus, and a
    // repeated prefix. The value grows each time, so a spelling that did nothing would leave the
    // previous number and fail.
    for (const char* name : {"field3a0", "field_3a0", "field3A0", "field+3a0", "fieldfield3a0"}) {
        ++value;
        run(qj_, name, {static_cast<float>(value)});
        EXPECT_EQ(qj().anim.blend_setting, static_cast<float>(value)) << name;  // member 928
        // The crate has no actor to take the key, so the value is stored in its ObjFields.
        run(object("crate"), name, {static_cast<float>(value)});
        EXPECT_EQ(world().get<const ObjFields>(entity(object("crate"))).values.at(0x3a0), value) << name;
    }
    // What the actor accepts is not stored a second time on its entity.
    EXPECT_EQ(world().find<const ObjFields>(entity(qj_)), nullptr);
    // Not taken by the actor: kept on the object.
    run(qj_, "field1234", {5});
    EXPECT_EQ(world().get<const ObjFields>(entity(qj_)).values.at(0x1234), 5);
}

TEST_F(ObjectCommands, the_walk_and_turn_rows_clear_or_set_by_their_value)
{
    qj().walking = true;
    // Only a zero clears the walk: 1 leaves it running, and the call without arguments counts as 0
    // and ends it in both flags.
    run(qj_, "field454", {1});  // member 1108 through the actor's fields
    EXPECT_TRUE(qj().walking);
    run(qj_, "field454");
    EXPECT_FALSE(qj().walking);
    EXPECT_FALSE(qj().walker_walking);
    qj().char_turn = 40;
    run(qj_, "field650", {0});
    EXPECT_EQ(qj().char_turn, 0);

    struct Case {
        std::vector<float> args;
        bool shown;
    };
    // Only 3 or NaN hides. 2.9 must not be rounded up to 3, and a missing argument shows the
    // actor. The three flags have to change together.
    for (const Case& c : {Case{{3}, false}, Case{{2.9f}, true}, Case{{}, true}, Case{{nan}, false}}) {
        run(qj_, "state", c.args);
        EXPECT_EQ(qj().visible, c.shown);
        EXPECT_EQ(qj().active, c.shown);
        EXPECT_EQ(qj().hidden, !c.shown);
    }
    // Any value but zero turns the shadow on. NaN is not equal to zero, so it counts as on, while
    // a missing argument counts as zero.
    for (const Case& c : {Case{{nan}, true}, Case{{}, false}, Case{{1}, true}, Case{{0}, false}}) {
        run(qj_, "shadow", c.args);
        EXPECT_EQ(qj().shadow, c.shown);
    }
}

TEST_F(ObjectCommands, placing_by_command_on_an_actor_and_on_a_placement)
{
    qj().position = {1, 2, 3};
    // The arguments are x, y, z and heading. The heading is kept in 14 bits, so -1 becomes 16383.
    run(qj_, "vt174", {50, 0, 3, -1});
    EXPECT_EQ(qj().position.x, 50.0f);
    EXPECT_EQ(qj().position.y, 2.0f);  // y 0 keeps it
    EXPECT_EQ(qj().position.z, 3.0f);
    EXPECT_EQ(qj().heading, 16383);
    // Missing arguments count as 0, which resets z and the heading. NaN is not 0, so it does
    // replace y.
    run(qj_, "vt174", {5, nan});
    EXPECT_TRUE(std::isnan(qj().position.y));
    EXPECT_EQ(qj().position.z, 0.0f);
    EXPECT_EQ(qj().heading, 0);

    const Entity box = add_box("PROP", "key3", 2, 0, 1, 1);
    // A box has no actor, so the same command writes its Placement by the same rules: y 0 keeps
    // the 1 it was created with.
    run(box.index, "vt174", {50, 0, 3, -1});
    const Placement& p = world().get<const Placement>(box);
    EXPECT_EQ(p.x, 50.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(p.c, 16383.0f);
}

TEST_F(ObjectCommands, outfit_flags_only_with_an_outfit)
{
    // Without an outfit model the first two commands change nothing, while "vtb0" sets
    // outfit_changed all the same.
    qj().outfit_model.reset();
    qj().outfit_changed = false;
    run(qj_, "vt12c");
    run(qj_, "vt11c");
    EXPECT_FALSE(qj().host_flag_2);
    EXPECT_FALSE(qj().outfit_changed);
    run(qj_, "vtb0");
    EXPECT_TRUE(qj().outfit_changed);
    qj().outfit_model = "m";
    run(qj_, "vt12c");
    EXPECT_TRUE(qj().host_flag_2);
    run(qj_, "vt120");
    EXPECT_FALSE(qj().outfit_changed);
    run(qj_, "vt124");
    EXPECT_TRUE(qj().host_flag_1);
    // The same command is sent in two modes. In mode 2 the 0.5 has to stay; in mode 3 the 9 is
    // written.
    qj().mode = 2;
    qj().anim.blend_setting = 0.5f;
    run(qj_, "type3_field3a0", {9});
    EXPECT_EQ(qj().anim.blend_setting, 0.5f);
    qj().mode = 3;
    run(qj_, "type3_field3a0", {9});
    EXPECT_EQ(qj().anim.blend_setting, 9.0f);
}

TEST_F(ObjectCommands, frame_animation_and_hotspot_rows)
{
    const ObjectId wheel = object("wheel");
    // One command does two things: it sets the direction and starts the animation.
    run(wheel, "field_ea", {1});
    FrameAnim& a = world().get<FrameAnim>(entity(wheel));
    EXPECT_TRUE(a.backwards);
    EXPECT_TRUE(a.playing);
    // The value is inverted: 0 turns looping on and 1 turns it off.
    run(wheel, "field2c6", {0});
    EXPECT_TRUE(a.looping);
    run(wheel, "field2c6", {1});
    EXPECT_FALSE(a.looping);
    a.current = 4;
    run(wheel, "vtb4");
    EXPECT_FALSE(a.playing);
    EXPECT_EQ(a.current, 0u);

    const ObjectId crate = object("crate");
    // Set directly, as no pointer moves in this test.
    world().get<Hotspot>(entity(crate)).hovered = true;
    run(crate, "clear_hover");
    EXPECT_FALSE(world().get<const Hotspot>(entity(crate)).hovered);

    const Entity box = add_box("PROP", "key3", 2, 0);
    // The sound played carries the box's own name, which props.omt holds as "key3".
    run(box.index, "e0_vt4c");
    EXPECT_EQ(sounds(), std::vector<std::string>{"key3"});
}

TEST_F(ObjectCommands, walking_by_command_picks_the_grid_or_the_point)
{
    LogCapture log(LogLevel::debug);
    const ObjectId crate = object("crate");
    // The fifth argument decides: 5 asks for a grid walk, while 0 or a missing one walks to the
    // point. The crate has no actor, so neither moves anything, and the log line shows which way
    // was taken.
    run(crate, "vt180", {10, 20, 0, 0, 5});
    EXPECT_TRUE(
        log.contains(LogLevel::debug, "vask::world_engine", fmt::format("char_walk_grid({}, 0, 5): no walk", crate)));
    log.clear();
    run(crate, "vt180", {10, 20, 0, 0, 0});
    run(crate, "vt180", {10, 20});
    EXPECT_TRUE(log.lines().empty());  // the point walk is silent without an actor
}

TEST_F(ObjectCommands, script_step_back_plays_the_current_animation_once_more)
{
    // With no current animation the command falls back to "idle1" and plays it for a single loop.
    qj().anim.current.reset();
    run(qj_, "script_step_back");
    EXPECT_EQ(qj().anim.current, "idle1");
    EXPECT_EQ(qj().anim.loops, 1);
}

}  // namespace
}  // namespace vask::test
