// The actors behind objects and their characters: screen points, animations,
// walks, turns, talking, the player operations and numbered members.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/components.hpp"
#include "engine/world_engine/talk.hpp"
#include "platform/render.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

// Remembers the animation requests that reach it.
class Recorder final : public CharController {
public:
    explicit Recorder(std::vector<std::pair<std::string, int32_t>>* log) : log_(log) {}
    void start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops) override
    {
        // Logged ahead of the base call, so a request is recorded whatever the base controller
        // makes of it. The log itself belongs to the fixture.
        log_->emplace_back(anim, loops);
        CharController::start_anim(w, host, row, anim, loops);
    }

private:
    std::vector<std::pair<std::string, int32_t>>* log_;
};

// Two actors to test against: row 0 is "qj", a 3D character whose controller records animation
// requests, and row 1 is "lab", a walker. Each also has a character object, through which the host
// addresses it.
class Actors : public WorldEngineTest {
protected:
    void SetUp() override
    {
        WorldEngineTest::SetUp();
        Actor qj = new_actor(false, "CHAR", "qj");
        set_actor_controller(qj, std::make_unique<Recorder>(&anims_));
        Actor lab = new_actor(true, "LABP", "lab");
        lab.position = {100, 200, 0};
        ActorWorld w;
        w.anims.all_exist = true;
        push_actor(w, std::move(qj));
        push_actor(w, std::move(lab));
        slot().world = std::move(w);
        // The second argument is the actor's row, so it must follow the order of the push_actor
        // calls above.
        qj_ = add_character("qj", 0).index;
        lab_ = add_character("lab", 1).index;
    }
    // Looked up afresh on every call, so a test may push another actor without being left with a
    // stale reference from a grown list.
    Actor& qj() { return actors().actors[0]; }
    Actor& lab() { return actors().actors[1]; }

    std::vector<std::pair<std::string, int32_t>> anims_;
    ObjectId qj_ = 0, lab_ = 0;
};

TEST_F(Actors, characters_project_through_the_scene_camera_and_flat_objects_use_their_rectangle)
{
    WorldEngine h = host();
    auto at = [&](float x, float y, float z) {
        // Each point gets a new character with a placement but no row in the actor world, so the
        // projection works from the placement.
        const Entity e = world().spawn(Character{.name = "c"}, Placement{.x = x, .y = y, .z = z}, SceneEntity{});
        world().resource<SceneObjectList>().add(e);
        return h.char_screen_pos(e.index);
    };
    // The screen centre is (320, 240) and the scale 600 / depth: x is 320 + 600 * 100 / 500 = 440.
    // In the next check y is 240 - 600 * 50 / 600 = 190, as model y points up and screen y down.
    EXPECT_EQ(at(100, 0, 500), (LogicPoint{440, 240}));
    EXPECT_EQ(at(0, 50, 600), (LogicPoint{320, 190}));
    EXPECT_EQ(at(0, 0, 5), std::nullopt);  // too near
    // The depth limits are inclusive: 10 and 4500 still project, while 5 and 4501 give no point.
    EXPECT_TRUE(at(0, 0, 10));
    EXPECT_TRUE(at(0, 0, 4500));
    EXPECT_EQ(at(0, 0, 4501), std::nullopt);
    // A camera tilted 10 degrees down (350 reads as -10).
    world().resource<CurrentScene>().scene_file->camera_pitch = 350;
    // Both factors are negative, so a is about +0.175 radians. The turned point has a depth of
    // about 485 and a height of about 126, which puts y near 84; a level camera would give 192.
    const float a = -10.0f * -0.017453292f;
    const float depth = std::cos(a) * 500 - std::sin(a) * 40, v = std::cos(a) * 40 + std::sin(a) * 500;
    const auto tilted = at(0, 40, 500);
    ASSERT_TRUE(tilted);
    EXPECT_FLOAT_EQ(tilted->y, 240.0f - 600.0f * v / depth);
    world().resource<CurrentScene>().scene_file.reset();
    // With no scene file there is no camera, so even the point that projected to (440, 240) has no
    // answer.
    EXPECT_EQ(at(100, 0, 500), std::nullopt);

    // Boxes and scene objects: the centre of their rectangle on the screen; sprites are on it already.
    world().resource<CurrentScene>().view_x = 50;
    const Entity box = add_box("PROP", "key3", 2, 0, 100, 100);
    // The view offset of 50 comes off the box's centre, 115 becoming 65, and off the crate's, 120
    // becoming 70. The sprite below keeps its x of 30 under the same view.
    EXPECT_EQ(h.char_screen_pos(box.index), (LogicPoint{65, 120}));
    EXPECT_EQ(h.char_screen_pos(object("crate")), (LogicPoint{70, 60}));
    const ObjectId sprite = *h.spawn_sprite("sprite", 10, 10, 0);
    EXPECT_EQ(h.char_screen_pos(sprite), (LogicPoint{30, 20}));
}

TEST_F(Actors, the_player_screen_point_is_a_walker_centre_minus_the_view)
{
    WorldEngine h = host();
    EXPECT_EQ(h.player_screen_pos(), std::nullopt);  // no player
    actors().player = 0;
    EXPECT_EQ(h.player_screen_pos(), std::nullopt);  // a 3D character
    actors().player = 1;
    world().resource<CurrentScene>().view_x = 40;
    // The walker at (100, 200) has its centre 75 further along both axes, at (175, 275); taking
    // the view's 40 off x leaves 135.
    EXPECT_EQ(h.player_screen_pos(), (LogicPoint{135, 275}));
    // The same player has a point outside the scope, but a nested host can't reach a lent world
    // and so answers none.
    with_actor_world(world(), [](ActorWorld&, EngineHost& inner) { EXPECT_FALSE(inner.player_screen_pos()); });
}

TEST_F(Actors, animation_counts_convert_and_missing_actors_fall_back_to_the_character)
{
    WorldEngine h = host();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fractions are cut off, values too large for int32_t stop at its maximum, and NaN becomes 0.
    // A bare cast of the last two would be undefined behaviour.
    for (float count : {2.7f, -1.0f, 3.0e10f, nan}) h.play_char_anim(qj_, "wave", count);
    EXPECT_EQ(anims_, (std::vector<std::pair<std::string, int32_t>>{
                          {"wave", 2}, {"wave", -1}, {"wave", 2147483647}, {"wave", 0}}));

    // An item box plays on its model's character; a missing file leaves it as it was.
    const Entity box = add_box("PROP", "key3", 2, 0);
    LogCapture log(LogLevel::debug);
    h.play_char_anim(box.index, "spin", 1);
    h.load_char_anim(box.index, "spin");
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine", "key3: no anim spin"));
    EXPECT_EQ(h.char_anim_name(box.index), std::nullopt);

    // The name comes from the actor, which the four requests above left on "wave".
    EXPECT_EQ(h.char_anim_name(qj_), "wave");
    EXPECT_EQ(h.char_anim_name(object("crate")), std::nullopt);
    // While the world is lent the lookup can't reach the actor and falls back to the character
    // object.
    with_actor_world(world(), [&](ActorWorld&, EngineHost& inner) {
        EXPECT_EQ(inner.char_anim_name(qj_), std::nullopt);  // the character has none of its own
    });
}

TEST_F(Actors, freezing_walking_and_turning_reach_only_reachable_actors)
{
    WorldEngine h = host();
    LogCapture log(LogLevel::debug);
    h.set_frozen(lab_, true);
    EXPECT_TRUE(lab().frozen);
    h.set_frozen(object("crate"), true);
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine",
                             fmt::format("set_frozen({}, true): not an actor", object("crate"))));
    // The row is in w, but the inner host can't get at it, so the request leaves lab frozen and is
    // logged as if there were no actor.
    with_actor_world(world(), [&](ActorWorld& w, EngineHost& inner) {
        inner.set_frozen(lab_, false);
        EXPECT_TRUE(w.actors[1].frozen);
    });
    EXPECT_TRUE(
        log.contains(LogLevel::debug, "vask::world_engine", fmt::format("set_frozen({}, false): not an actor", lab_)));

    // Cleared so that the line count below is exact: the single line is char_walk_grid's, which
    // shows that char_move_to logged nothing.
    log.clear();
    h.char_move_to(object("crate"), 1, 2);  // silent for objects without an actor
    h.char_walk_grid(object("crate"), 1, 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine",
                             fmt::format("char_walk_grid({}, 1, 1): no walk", object("crate"))));

    // A walker facing at once; a 3D character turning at speed 50 when none is given.
    h.char_turn_to(lab_, 16384 + 100, 0);
    // A full turn is 16384 units, so 16484 wraps to 100.
    EXPECT_EQ(lab().heading, 100);
    EXPECT_FALSE(h.actor_turning(lab_));
    h.char_turn_to(qj_, 4096, 0);
    EXPECT_EQ(qj().char_turn_speed, 50);
    EXPECT_TRUE(h.actor_turning(qj_));
    // Set by hand, so actor_walking is tested without a real walk.
    lab().walker_walking = true;
    EXPECT_TRUE(h.actor_walking(lab_));
    EXPECT_FALSE(h.actor_walking(qj_));
    EXPECT_FALSE(h.actor_walking(object("crate")));
}

TEST_F(Actors, lines_said_for_a_name_keep_it_talking_until_their_sounds_end)
{
    WorldEngine h = host();
    EXPECT_FALSE(h.say_line("absent", "bank1", "qj"));
    // A line whose sound can't be played must leave no talker behind, or the name would count as
    // talking with no sound to end it.
    EXPECT_TRUE(world().resource<const Talkers>().lines.empty());

    // The speaker is matched without regard to case: "QJ" reaches the actor "qj".
    ASSERT_TRUE(h.say_line("one", "bank1", "QJ"));
    ASSERT_TRUE(h.say_line("two", "bank2", "qj"));
    // A talk_state of 0 means the actor is talking; once its lines have ended the value is
    // something else.
    EXPECT_EQ(qj().anim.talk_state, 0u);
    EXPECT_TRUE(h.is_talking(qj_));
    ASSERT_EQ(world().resource<const ActorTalks>().talks.size(), 2u);

    // The talk ends when the last of the actor's lines has ended.
    const auto first = world().resource<const ActorTalks>().talks[0].first;
    const auto second = world().resource<const ActorTalks>().talks[1].first;
    // Despawning the sound's entity stands in for the sound ending. The second line is still
    // there, so the state has to stay 0.
    world().despawn(first);
    stop_finished_talkers(world());
    EXPECT_EQ(qj().anim.talk_state, 0u);
    world().despawn(second);
    stop_finished_talkers(world());
    EXPECT_NE(qj().anim.talk_state, 0u);

    // Talkers alone: a named object talks while a line for its name is listed (case aside).
    const Entity box = add_box("PROP", "Key3", 2, 0);
    EXPECT_FALSE(h.is_talking(box.index));
    // The entry has a default Entity and no sound behind it, which shows that the answer for an
    // object without an actor rests on the listed name.
    world().resource<Talkers>().lines.emplace_back(Entity{}, "KEY3");
    EXPECT_TRUE(h.is_talking(box.index));

    // Talking can also be switched on directly, with no line or sound for lab.
    h.set_object_talking(lab_, true);
    EXPECT_TRUE(h.is_talking(lab_));
}

TEST_F(Actors, player_operations_count_even_when_the_world_is_out)
{
    WorldEngine h = host();
    actors().player = 0;
    LogCapture log(LogLevel::debug);
    with_actor_world(world(), [&](ActorWorld&, EngineHost& inner) {
        inner.player_action_key();
        inner.strafe_player(1);
        inner.stop_climbing();
    });
    // The pair holds takes, then player operations. The three calls find no world, yet they are
    // counted, and none of them registers as a take.
    EXPECT_EQ(actor_slot_counters(world()), std::pair(0u, 3u));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine", "player_action_key: no actor world at hand"));

    h.toggle_player_flag();
    EXPECT_TRUE(qj().host_flag_1);
    h.toggle_player_flag();
    EXPECT_FALSE(qj().host_flag_1);

    // Climbing stops only from a climb animation.
    h.play_sound("one", "bank1", true);
    // Renames the newest sound, the one just started, so that a sound called "ropeclimb" is
    // playing for stop_climbing to find.
    world().get<SoundName>(world().query<const SoundName>().entities().back()).name = "ropeclimb";
    // Set on the animation state directly, bypassing the controller, so nothing is logged. Despite
    // its name, "ropeclimb" is not taken for a climb animation, and the sound plays on.
    set_anim(qj().anim, "ropeclimb", 0, 1);
    h.stop_climbing();
    EXPECT_TRUE(h.sound_playing("ropeclimb"));
    // The upper case name is recognised, so this time the actor goes to "idle1" and the sound
    // stops.
    set_anim(qj().anim, "CLIMBDOWN", 0, 1);
    anims_.clear();
    h.stop_climbing();
    EXPECT_EQ(anims_, (std::vector<std::pair<std::string, int32_t>>{{"idle1", 0}}));
    EXPECT_FALSE(h.sound_playing("ropeclimb"));
    // Three calls from the scope plus two stop_climbing calls; the one that changed nothing counts
    // as well, while the flag toggles don't.
    EXPECT_EQ(actor_slot_counters(world()).second, 5u);
}

TEST_F(Actors, footsteps_switch_between_the_worlds_loop_sounds)
{
    WorldEngine h = host();
    actors().player = 0;
    actors().walk_sound = "one";
    actors().run_sound = "two";
    // The loops come from these banks, so both are loaded before any footsteps are asked for.
    h.load_sound_bank("bank1");
    h.load_sound_bank("bank2");
    h.set_footsteps(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"one"});
    // Mode 1 is the walk loop, 2 the run loop and 0 silence. Comparing the whole list also proves
    // that the previous loop was stopped.
    h.set_footsteps(2);
    EXPECT_EQ(sounds(), std::vector<std::string>{"two"});
    h.set_footsteps(0);
    EXPECT_TRUE(sounds().empty());
    // A hidden player makes no footsteps, even when the walk loop is requested.
    qj().hidden = true;
    h.set_footsteps(1);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(Actors, numbered_members_go_to_the_actor_that_takes_them_else_to_the_object)
{
    WorldEngine h = host();
    Actor kbot = new_actor(true, "KBOT", "kbot");
    push_actor(actors(), std::move(kbot));
    const ObjectId kb = add_character("kbot", 2).index;
    LogCapture log(LogLevel::debug);
    // Reads what is stored on the object itself, bypassing the actor; an object without the
    // component gives an empty map.
    auto fields = [&](ObjectId id) -> std::map<uint32_t, int32_t> {
        const auto* f = world().find<const ObjFields>(entity(id));
        return f ? f->values : std::map<uint32_t, int32_t>{};
    };
    // logged means that an actor was found but refused the key, stored that the value ended up on
    // the object. The crate has no actor, so its value is stored without a log line.
    struct Case {
        const char* what;
        ObjectId object;
        uint16_t key;
        int32_t value;
        bool logged;
        bool stored;
    };
    const Case cases[] = {
        {"572 on a 3D character", qj_, 572, 0, false, false},
        {"1020 only for flat actors", qj_, 1020, 4, true, true},
        {"454 on a sprite", object("crate"), 454, 9, false, true},
        {"916 as a heading", qj_, 916, -1, false, false},
        {"1688 only for GBOT and LBOT", kb, 1688, 3, true, true},
    };
    for (const Case& c : cases) {
        log.clear();
        h.set_object_field(c.object, c.key, c.value);
        EXPECT_EQ(
            log.contains(LogLevel::debug, "vask::world_engine",
                         fmt::format("set_object_field({}, {}, {}): no such actor member", c.object, c.key, c.value)),
            c.logged)
            << c.what;
        EXPECT_EQ(fields(c.object).count(c.key), c.stored ? 1u : 0u) << c.what;
        // An actor's members are read from its controller, so only the sprite reads its value back.
        if (c.stored) {
            // For a refused key an actor's object reads back 0, although the value is stored on
            // it.
            EXPECT_EQ(h.get_object_field(c.object, c.key), c.object == object("crate") ? c.value : 0) << c.what;
        }
    }
    EXPECT_FALSE(qj().active);
    // The -1 written through key 916 wrapped round the 16384-unit turn to 16383.
    EXPECT_EQ(qj().heading, 16383);

    // While actor logic holds the world the value waits in the object, not lost.
    with_actor_world(world(), [&](ActorWorld&, EngineHost& inner) { inner.set_object_field(qj_, 572, 1); });
    // The loop's 0 through key 572 had made the actor inactive. The 1 written during the scope
    // doesn't reach it even after the world is back; it stays in the object's fields.
    EXPECT_FALSE(qj().active);
    EXPECT_EQ(fields(qj_).at(572), 1);
}

TEST_F(Actors, shadows_of_actors_and_item_boxes)
{
    WorldEngine h = host();
    h.set_shadow_shown(qj_, false);
    EXPECT_FALSE(qj().shadow);
    const Entity box = add_box("PROP", "key3", 2, 0);
    h.set_shadow_shown(box.index, false);
    // An actor's shadow is a flag on its row, whereas a box has a separate shadow entity that is
    // hidden through its Visibility.
    EXPECT_EQ(world().get<const Visibility>(*world().get<const Boxed3d>(box).shadow), Visibility::Hidden);
    h.set_shadow_shown(box.index, true);
    // Showing it again restores Inherited instead of forcing it visible, so the shadow goes back
    // to following its parent.
    EXPECT_EQ(world().get<const Visibility>(*world().get<const Boxed3d>(box).shadow), Visibility::Inherited);
}

}  // namespace
}  // namespace vask::test
