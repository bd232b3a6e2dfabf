// Scene objects and logic sprites through the host: ids, names, ObjectInfo,
// the object under a point, placing, depths, fades, art, fields and dragging.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/components.hpp"
#include "engine/state/game_state.hpp"
#include "logic/actors/players/services.hpp"
#include "platform/render.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

class Objects : public WorldEngineTest {};

TEST_F(Objects, names_resolve_case_blind_over_the_scene_objects_only)
{
    WorldEngine h = host();
    // object() compares exactly while find_object_nth ignores case, so the three records count as
    // 0, 1 and 2 in one sequence, and 3 is past the end.
    const ObjectId first = object("crate"), upper = object("Crate"), second = object("crate", 1);
    EXPECT_EQ(h.find_object("CRATE"), first);
    EXPECT_EQ(h.find_object_nth("crate", 1), upper);
    EXPECT_EQ(h.find_object_nth("crate", 2), second);
    EXPECT_EQ(h.find_object_nth("crate", 3), std::nullopt);
    EXPECT_EQ(h.find_object("door"), object("door"));

    // Boxes and characters of the first list answer to their own names; what
    // was added later (spawned sprites, the actors' characters) never does.
    const Entity key = add_box("PROP", "key3", 2, 0);
    add_character("qj", std::nullopt);
    const auto sprite = h.spawn_sprite("sprite", 0, 0, 0);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(h.find_object("Key3"), key.index);
    EXPECT_EQ(h.find_object("qj"), std::nullopt);
    EXPECT_EQ(h.find_object("sprite"), std::nullopt);
    EXPECT_TRUE(h.object_bounds(*sprite));  // found by id all the same
}

TEST_F(Objects, ids_of_dead_or_removed_entities_reach_nothing)
{
    WorldEngine h = host();
    const auto sprite = h.spawn_sprite("sprite", 5, 5, 0);
    ASSERT_TRUE(sprite);
    h.remove_object(*sprite);
    EXPECT_FALSE(h.object_bounds(*sprite));
    // Unlike a scene object, a spawned sprite also leaves the list of added objects when it is
    // removed.
    EXPECT_TRUE(world().resource<const SceneObjectList>().added().empty());
    h.remove_object(*sprite);  // twice is harmless

    // A scene object stays listed when removed, but its id reaches nothing.
    const ObjectId crate = object("crate");
    h.remove_object(crate);
    EXPECT_FALSE(h.object_bounds(crate));
    EXPECT_FALSE(h.object_hidden(crate));
    // The dead entry is passed over, so the name now resolves to the next record that matches
    // without regard to case.
    EXPECT_EQ(h.find_object("crate"), object("Crate"));
    for (const ObjectInfo& info : h.scene_objects()) EXPECT_NE(info.object, crate);
    // Setters on a dead id have to return quietly; there is nothing left to read back.
    h.set_object_pos(crate, 1, 1);
    h.set_object_hidden(crate, true);
    EXPECT_FALSE(h.object_bounds(999999));
}

TEST_F(Objects, scene_objects_reports_items_numbers_only_for_item_boxes)
{
    // Row 0 is the player. The links below use these rows, so the order of the two actors matters.
    put_actors(0, new_actor(false, "CHAR", "qj"), new_actor(false, "CHAR", "oskel"));
    const Entity prop = add_box("PROP", "key3", 2, 0);
    const Entity part = add_box("PART", "gear", std::nullopt, 0);
    const Entity prup = add_box("PRUP", "star", 0, 0);
    const Entity broken = add_box("GEAR", "cog", -1, 0);
    const Entity player = add_box("PLAY", "hero", std::nullopt, 1);
    const Entity robot = add_box("KBOT", "bot", std::nullopt, 2);
    // Characters of the first list: the player's one is flagged.
    const Entity qj = world().spawn(Character{.name = "qj"}, ActorLink{0}, SceneEntity{});
    const Entity oskel = world().spawn(Character{.name = "oskel"}, ActorLink{1}, SceneEntity{});
    auto list = world().resource<SceneObjectList>().scene_objects();
    list.push_back(qj);
    list.push_back(oskel);
    world().resource<SceneObjectList>().reset(list);

    std::map<ObjectId, ObjectInfo> infos;
    for (ObjectInfo& i : host().scene_objects()) infos[i.object] = i;
    const std::optional<uint16_t> none;
    struct Case {
        Entity e;
        const char* tag;
        std::optional<uint16_t> number;
        bool collectible, state_one, state_two;
    };
    // The number comes from the box: -1 reads as 65535 in 16 bits, 0 is a real number, and a box
    // without one reports none. "PRUP" has a number and still is not collectible. Kind 1 sets
    // state_one and kind 2 state_two; for characters state_one marks the player, which is qj.
    const Case cases[] = {
        {prop, "PROP", 2, true, false, false},      {part, "PART", none, true, false, false},
        {prup, "PRUP", 0, false, false, false},     {broken, "GEAR", 65535, true, false, false},
        {player, "PLAY", none, false, true, false}, {robot, "KBOT", none, false, false, true},
        {qj, "CHAR", none, false, true, false},     {oskel, "CHAR", none, false, false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(infos.count(c.e.index)) << c.tag;
        const ObjectInfo& i = infos[c.e.index];
        EXPECT_EQ(i.tag, c.tag);
        EXPECT_EQ(i.number, c.number) << c.tag;
        EXPECT_EQ(i.collectible, c.collectible) << c.tag;
        EXPECT_EQ(i.state_one, c.state_one) << c.tag;
        EXPECT_EQ(i.state_two, c.state_two) << c.tag;
    }
    const ObjectInfo& crate = infos[object("crate")];
    EXPECT_EQ(crate.tag, "2DOB");
    EXPECT_EQ(crate.number, none);
    EXPECT_EQ(infos.size(), 5u + 8u);  // the wheel and the door are scene objects too

    // An actor's visibility flags decide while the world is at hand, the entity's otherwise.
    actors().actors[1].visible = false;
    EXPECT_TRUE(host().object_hidden(oskel.index));
    with_actor_world(world(), [&](ActorWorld&, EngineHost& h) { EXPECT_FALSE(h.object_hidden(oskel.index)); });
}

TEST_F(Objects, a_collectible_without_an_item_number_marks_no_item_owned)
{
    // As the game had it, a number 0 for every other object marked item 0 on any pick-up.
    put_actors(0, new_actor(true, "PLAY", "hero"));
    const Entity part = add_box("PART", "gear", std::nullopt, 0);
    const Entity key = add_box("PROP", "key3", 2, 0);
    // Takes the info from the host, as the logic would get it, rather than building one here.
    auto info_of = [&](Entity e) {
        for (const ObjectInfo& i : host().scene_objects())
            if (i.object == e.index) return i;
        ADD_FAILURE();
        return ObjectInfo{};
    };
    // Both are taken before the pick-ups, which hide the boxes.
    const ObjectInfo part_info = info_of(part), key_info = info_of(key);
    with_actor_world(world(), [&](ActorWorld& w, EngineHost& h) { pick_up_item(w, h, 0, part_info, {}, 1); });
    auto flags = [&]() { return world().resource<const GameState>().progress_block.areas[1].item_flags; };
    // Compared with an array of zeros, so a mark on any item in the area fails, not just one on
    // item 0.
    EXPECT_EQ(flags(), (std::array<int16_t, kAreaItemCount>{}));
    // The counterpart: the same call with number 2 has to set flag 2, which shows that the empty
    // result above is not simply a pick-up that did nothing.
    with_actor_world(world(), [&](ActorWorld& w, EngineHost& h) { pick_up_item(w, h, 0, key_info, {}, 1); });
    EXPECT_EQ(flags()[2], 1);
    EXPECT_TRUE(host().object_hidden(part.index));
}

TEST_F(Objects, the_object_under_a_point_is_the_nearest_then_the_earliest)
{
    WorldEngine h = host();
    const ObjectId first = object("crate"), under = object("crate", 1);
    // The point lies in both crates, (100, 50)-(140, 70) and (120, 60)-(160, 80), and both have
    // depth 10.
    EXPECT_EQ(h.object_at(130, 65), first);  // equal depths: record order
    // A smaller record depth is nearer, so 3 wins over 10.
    h.set_object_z(under, 3);
    EXPECT_EQ(h.object_at(130, 65), under);  // nearer
    h.set_object_hidden(under, true);
    EXPECT_EQ(h.object_at(130, 65), first);            // hidden objects are never hit
    EXPECT_EQ(h.object_at(260, 360), object("door"));  // edges included
    EXPECT_EQ(h.object_at(261, 360), std::nullopt);
    EXPECT_EQ(h.object_at(-1, -1), std::nullopt);
    // The point is on the screen; the view offset takes it into the scene.
    world().resource<CurrentScene>().view_x = 100;
    // 30 + 100 = 130 is the point from before. The second crate is still hidden, so the first one
    // is hit.
    EXPECT_EQ(h.object_at(30, 65), first);
}

TEST_F(Objects, placing_follows_the_components_in_their_order)
{
    WorldEngine h = host();
    const ObjectId crate = object("crate");
    // Remembered because placing must change x and y only; z holds the drawing depth.
    const float z = world().get<const Transform>(entity(crate)).translation.z;
    h.set_object_pos(crate, 100, 50);
    // The rectangle keeps its 40 x 20 size and becomes left 10, top 20, right 50, bottom 40. The
    // picture sits at its centre with y turned up: (10 + 20, -(20 + 10)) = (30, -30).
    h.move_object_to(crate, 10, 20);
    EXPECT_EQ(world().get<const SceneObject>(entity(crate)).rect, (Rect4{10, 20, 50, 40}));
    const Transform& t = world().get<const Transform>(entity(crate));
    EXPECT_EQ(t.translation, glm::vec3(30, -30, z));

    // Without rectangle or size the picture's centre is the point itself.
    const Entity bare = world().spawn(Transform::from_xyz(0, 0, 7), SceneEntity{});
    world().resource<SceneObjectList>().add(bare);
    h.set_object_pos(bare.index, 100, 50);
    EXPECT_EQ(world().get<const Transform>(bare).translation, glm::vec3(100, -50, 7));

    // Logic sprites move on the screen.
    const ObjectId sprite = *h.spawn_sprite("sprite", 0, 0, 0);
    h.set_object_pos(sprite, 7, 8);
    // ObjectRect holds position and size, unlike the Rect4 above, which holds two corners.
    EXPECT_EQ(h.object_bounds(sprite), (ObjectRect{7, 8, 40, 20}));
    h.move_object_by(sprite, 1, 2);
    EXPECT_EQ(h.object_bounds(sprite), (ObjectRect{8, 10, 40, 20}));
    h.move_object_by(crate, 1, 2);  // scene objects do not move by
    EXPECT_EQ(h.object_bounds(crate), (ObjectRect{10, 20, 40, 20}));

    // Boxes move by their placement; other placed entities (characters) do not.
    const Entity box = add_box("PROP", "key3", 2, 0, 1, 1);
    h.set_object_pos(box.index, 60, 70);
    // The z of 3 comes from add_box and is not touched by a two-dimensional move.
    EXPECT_EQ(h.object_position(box.index), (LogicPos3{60, 70, 3}));
    // Linked to row 0 while no actor world is in the slot yet; the link starts to count once
    // put_actors fills it below.
    const Entity qj = add_character("qj", 0, Placement{.x = 1, .y = 2, .z = 3});
    h.set_object_pos(qj.index, 60, 70);
    EXPECT_EQ(world().get<const Placement>(qj).x, 1.0f);

    // Actors: a walker moves, a 3D character does not; while the world is out neither.
    Actor walker = new_actor(true, "LABP", "lab");
    put_actors(std::nullopt, new_actor(false, "CHAR", "qj"), std::move(walker));
    const Entity lab = add_character("lab", 1);
    h.set_object_pos(qj.index, 60, 70);
    h.set_object_pos(lab.index, 60, 70);
    EXPECT_EQ(actors().actors[0].position.x, 0.0f);
    EXPECT_EQ(actors().actors[1].position.x, 60.0f);
    // While the callback runs, the actor world is not in the slot, so the host cannot follow the
    // link and the position stays at 60.
    with_actor_world(world(), [&](ActorWorld&, EngineHost& inner) { inner.set_object_pos(lab.index, 1, 1); });
    EXPECT_EQ(actors().actors[1].position.x, 60.0f);
    // This call sets all three coordinates and also moves the 3D character that set_object_pos
    // left alone.
    h.set_actor_pos(qj.index, 4, 5, 6);
    EXPECT_EQ(actors().actors[0].position.z, 6.0f);
    EXPECT_EQ(h.object_position(qj.index), (LogicPos3{4, 5, 6}));
}

TEST_F(Objects, depths_heights_and_fades)
{
    WorldEngine h = host();
    const ObjectId crate = object("crate");
    // Reads the drawing depth again on each call; larger values are nearer the viewer.
    auto z = [&] { return world().get<const Transform>(entity(crate)).translation.z; };
    // The two depth scales run in opposite directions: 9999 becomes -800 as a record depth but 800
    // as a logic depth. Logic depths above 9999 are capped, so 20000 gives 800 too.
    h.set_object_z(crate, 9999);  // record depth: far back
    EXPECT_EQ(z(), -800.0f);
    EXPECT_EQ(h.object_z(crate), 9999.0f);
    h.set_object_depth(crate, 9999);  // logic depth: near
    EXPECT_EQ(z(), 800.0f);
    h.set_object_depth(crate, 20000);
    EXPECT_EQ(z(), 800.0f);
    EXPECT_EQ(h.object_z(crate), 9999.0f);  // the record depth is left alone

    struct Case {
        bool on;
        uint32_t level;
        float alpha;
    };
    // The alpha is 1 - level / 15, so level 5 gives 2/3, and it stops at 0 for 20. The level
    // 0xffff is a special case that means opaque, not fully faded, and switching the fade off
    // ignores the level.
    for (const Case& c : {Case{true, 5, 2.0f / 3.0f}, Case{true, 20, 0.0f}, Case{true, 0, 1.0f},
                          Case{true, 0xffffu, 1.0f}, Case{false, 5, 1.0f}}) {
        h.set_object_fade(crate, c.on, c.level);
        EXPECT_NEAR(world().get<const Sprite>(entity(crate)).color.a, c.alpha, 1e-6) << c.on << " " << c.level;
    }
}

TEST_F(Objects, spawned_sprites_sit_on_the_screen_and_art_comes_from_the_scene_first)
{
    WorldEngine h = host();
    // Set before spawning: the sprite is given screen coordinates, so its centre in the scene is x
    // = 0 + 100 + 40 / 2 = 120 and y = -(0 + 20 / 2) = -10.
    world().resource<CurrentScene>().view_x = 100;
    const auto sprite = h.spawn_sprite("sprite", 0, 0, 9999);
    ASSERT_TRUE(sprite);
    const Transform& t = world().get<const Transform>(entity(*sprite));
    EXPECT_EQ(t.translation.x, 120.0f);
    EXPECT_EQ(t.translation.y, -10.0f);
    // Depth 9999 maps to 800; the narrow band above it leaves room for a small offset, so an exact
    // comparison would be too strict.
    EXPECT_GE(t.translation.z, 800.0f);
    EXPECT_LT(t.translation.z, 800.05f);
    EXPECT_EQ(h.sprite_size(*sprite), (SpriteSize{40, 20}));
    EXPECT_EQ(h.spawn_sprite("nothing", 0, 0, 0), std::nullopt);
    // A logic sprite has no record depth, so this answers 0 although it was spawned at 9999.
    EXPECT_EQ(h.object_z(*sprite), 0.0f);

    EXPECT_EQ(h.canvas_size("crate"), (CanvasSize{40, 20}));  // the scene's, not the shared 90 x 90
    EXPECT_EQ(h.canvas_size("shared"), (CanvasSize{16, 8}));
    EXPECT_EQ(h.canvas_size("nothing"), std::nullopt);
    EXPECT_EQ(h.spawn_sprite("shared", 0, 0, 0).has_value(), true);

    // New art for a sprite keeps its size and place.
    const ObjectId crate = object("crate");
    const auto before = world().get<const Sprite>(entity(crate)).image;
    // Unknown art leaves the old picture in place instead of clearing it.
    h.set_object_art(crate, "nothing");
    EXPECT_EQ(world().get<const Sprite>(entity(crate)).image, before);
    h.swap_object_art(crate, "sprite");
    EXPECT_NE(world().get<const Sprite>(entity(crate)).image, before);
    EXPECT_EQ(h.object_bounds(crate), (ObjectRect{100, 50, 40, 20}));

    // Sizes are limited to the largest signed 16-bit number, 32767, rather than wrapped. Only
    // logic sprites answer at all, which is why the crate gives nothing.
    world().get<LogicSprite>(entity(*sprite)).w = 70000;
    EXPECT_EQ(h.sprite_size(*sprite), (SpriteSize{32767, 20}));
    EXPECT_EQ(h.sprite_size(crate), std::nullopt);
}

// Gives values that no 32-bit integer can hold: one far too large for key 1 and NaN for the
// others.
class HighField final : public CharController {
public:
    float get_field(uint16_t key) const override { return key == 1 ? 1e12f : std::nanf(""); }
};

TEST_F(Objects, fields_names_and_dragging)
{
    WorldEngine h = host();
    const ObjectId crate = object("crate");
    // The name reported is the record's second name and not the one used for lookup; "Crate" was
    // written with an empty one.
    EXPECT_EQ(h.object_name(crate), "box12");
    EXPECT_EQ(h.object_name(object("Crate")), "");
    // A field that was not set reads as 0, and negative values come back unchanged.
    EXPECT_EQ(h.get_object_field(crate, 764), 0);
    h.set_object_field(crate, 764, -3);
    EXPECT_EQ(h.get_object_field(crate, 764), -3);

    Actor a = new_actor(false, "CHAR", "qj");
    // The controller goes in before the actor is moved into the slot, where it then answers field
    // reads for the linked character.
    set_actor_controller(a, std::make_unique<HighField>());
    put_actors(std::nullopt, std::move(a));
    const ObjectId qj = add_character("qj", 0).index;
    // 1e12 is held at the largest 32-bit integer. A plain cast of such a value, or of NaN, would
    // be undefined in C++.
    EXPECT_EQ(h.get_object_field(qj, 1), 2147483647);
    EXPECT_EQ(h.get_object_field(qj, 2), 0);  // NaN

    // Grab at a point, drag by the same offset, and the offset is taken once.
    h.drag_object(crate, 0, 0);  // never grabbed: stays
    EXPECT_EQ(h.object_bounds(crate), (ObjectRect{100, 50, 40, 20}));
    // The offset kept is the grab point minus the corner: (110 - 100, 55 - 50) = (10, 5). Dragging
    // to (200, 100) therefore puts the corner at (190, 95).
    h.grab_object(crate, 110, 55);
    h.drag_object(crate, 200, 100);
    EXPECT_EQ(h.object_bounds(crate), (ObjectRect{190, 95, 40, 20}));
    EXPECT_EQ(h.grab_offset(crate), (LogicPoint{10, 5}));
    EXPECT_EQ(h.grab_offset(crate), std::nullopt);
}

TEST_F(Objects, revealing_an_item_box_plays_its_sound_once_shows_it_and_turns_it)
{
    WorldEngine h = host();
    const Entity box = add_box("PROP", "key3", 2, 0);
    // Hidden first, so that the check on Visibility proves the reveal changed it.
    world().insert(box, Visibility::Hidden);
    h.reveal_object(box.index);
    h.reveal_object(box.index);  // its sound still plays: not again
    EXPECT_EQ(sounds(), std::vector<std::string>{"key3"});
    EXPECT_EQ(world().get<const Visibility>(box), Visibility::Inherited);
    EXPECT_TRUE(world().get<const Boxed3d>(box).spin);
    // Revealing only sets the spin flag; the angle starts to change when the app runs a frame.
    step(*app_);  // the boxes turn the revealed one
    EXPECT_GT(world().get<const Placement>(box).c, 0.0f);

    // An object that is not a box is simply shown again. The sound list stays as it was, so no
    // sound was added for the crate.
    const ObjectId crate = object("crate");
    h.hide_object(crate, true);
    EXPECT_TRUE(h.object_hidden(crate));
    h.reveal_object(crate);
    EXPECT_FALSE(h.object_hidden(crate));
    EXPECT_EQ(sounds(), std::vector<std::string>{"key3"});
}

TEST_F(Objects, hiding_a_character_keeps_its_actor_in_step)
{
    put_actors(std::nullopt, new_actor(false, "CHAR", "qj"));
    const Entity qj = add_character("qj", 0);
    // One call has to change three places, the actor's hidden and visible flags and the entity's
    // Visibility, since each can be the one consulted.
    host().set_object_hidden(qj.index, true);
    EXPECT_TRUE(actors().actors[0].hidden);
    EXPECT_FALSE(actors().actors[0].visible);
    EXPECT_EQ(world().get<const Visibility>(qj), Visibility::Hidden);
    EXPECT_TRUE(set_listed_character_shown(world(), qj, true));
    EXPECT_TRUE(actors().actors[0].visible);
    // The result tells whether the entity was a listed character; a bare entity gives false.
    EXPECT_FALSE(set_listed_character_shown(world(), world().spawn(SceneEntity{}), true));
}

}  // namespace
}  // namespace vask::test
