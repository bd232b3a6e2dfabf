/*
 * Tests characters from their angles and animations up to whole models spawned from scene records.
 * The first tests call the pure parts directly: rotations, placement, animation timing, pose
 * blending, material swaps and talk fades. The later ones use a fixture that writes model files,
 * parses a scene, spawns through queued commands and flushes them before looking at the entities.
 * Animation files are built and loaded in memory by a shared helper, so the timing and pose tests
 * run on data that went through the real loader.
 */
#include "engine/chars/chars.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/components.hpp"
#include "engine/files/start_options.hpp"
#include "granny/container.hpp"
#include "logic/actors/world.hpp"
#include "platform/hierarchy.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"
#include "tests/engine/support/model_fixture.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {
namespace {

using test::ModelWorld;

// A debug switch as the process's environment would set it at start.
void set_env_switch(World& world, bool EnvSwitches::*which, bool on)
{
    // The copy starts from the options in force, so putting it back changes this one switch and
    // leaves the rest alone.
    StartOptions start = start_options(world);
    start.switches.*which = on;
    world.insert_resource(std::move(start));
}

// Builds the file as bytes and loads it again, so the tests use models as the loader produces
// them. The result is shared because several characters may play the same file.
std::shared_ptr<const ModelFile> model_of(const GrannyNodePtr& root)
{
    const auto bytes = build_granny_file(root, false);
    auto file = parse_granny_file(bytes);
    EXPECT_TRUE(file);
    auto model = load_granny_model(*file);
    EXPECT_TRUE(model);
    return std::make_shared<const ModelFile>(std::move(model).value());
}

// Returns a default Entity when there is no parent, so a comparison with a real parent fails
// instead of reading a missing component.
Entity parent_of_entity(World& w, Entity e)
{
    const Parent* p = w.find<const Parent>(e);
    return p ? p->entity : Entity{};
}

::testing::AssertionResult same_turn(glm::quat a, glm::quat b)
{
    // The dot product of two equal unit rotations is 1 or -1, because q and -q turn the same way.
    // Comparing the components would reject half of the correct results.
    if (std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

TEST(Placement, rotations_from_the_games_angles)
{
    // There are 16384 units in a full turn, so 4096 is a quarter turn, and the sign is kept.
    EXPECT_NEAR(angle_radians(16384.0f), 6.2831853f, 1e-5);
    EXPECT_NEAR(angle_radians(-4096.0f), -1.5707963f, 1e-6);
    // Zero angles do not give the identity. This quaternion is a turn of 120 degrees about a
    // diagonal and swaps the axes in a cycle: x goes to z, y to x and z to y.
    const glm::quat base = placement_rotation(0, 0, 0);
    EXPECT_NEAR(base.x, -0.5f, 1e-6);
    EXPECT_NEAR(base.y, -0.5f, 1e-6);
    EXPECT_NEAR(base.z, -0.5f, 1e-6);
    EXPECT_NEAR(base.w, 0.5f, 1e-6);
    // Where the model's axes end up in the world.
    struct Case {
        // The angles go to placement_rotation in this order: tilt, roll, heading.
        float a, b, c;
        glm::vec3 model, world;
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0, 1}, {0, 1, 0}},     // the model's z is up
        {0, 0, 0, {1, 0, 0}, {0, 0, 1}},     // its x toward the viewer
        {0, 0, 0, {0, 1, 0}, {1, 0, 0}},     // its y to the right
        {0, 0, 4096, {1, 0, 0}, {1, 0, 0}},  // a quarter turn of heading about the vertical
        {0, 0, -4096, {1, 0, 0}, {-1, 0, 0}}, {0, 0, 8192, {0, 0, 1}, {0, 1, 0}},  // heading never tips the model over
        {4096, 0, 0, {0, 0, 1}, {0, 0, 1}},                                        // tilt a turns up toward the viewer
        {0, 4096, 0, {0, 0, 1}, {1, 0, 0}},                                        // roll b is applied negated
        {0, -4096, 0, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& k : cases) {
        // Turning a model axis and comparing where it lands checks the order and the sign of the
        // three turns, which comparing quaternions would make hard to read.
        const glm::vec3 got = placement_rotation(k.a, k.b, k.c) * k.model;
        EXPECT_NEAR(glm::distance(got, k.world), 0.0f, 1e-5) << k.a << " " << k.b << " " << k.c;
    }
    // A heading alone must agree with a placement whose tilt and roll are zero, since the held
    // item uses the one and the character the other.
    EXPECT_TRUE(same_turn(heading_rotation(1234), placement_rotation(0, 0, 1234)));
}

TEST(Placement, moves_the_character_its_shadow_and_its_held_item)
{
    World w;
    const Entity shadow = w.spawn(Transform{}, Visibility::Inherited);
    const Entity held = w.spawn(Transform{}, Visibility::Inherited);
    Character c;
    c.shadow_entity = shadow;
    c.held_entity = held;
    const Entity e =
        w.spawn(Placement{1000, 2000, 10, 20, 100, 4096, 2}, Transform{}, Visibility::Hidden, std::move(c));
    apply_placements(w);
    const Transform& t = w.get<const Transform>(e);
    // The game counts z away from the viewer and the world counts it toward the viewer, so 100
    // becomes -100.
    EXPECT_EQ(t.translation, glm::vec3(10, 20, -100));
    EXPECT_EQ(t.scale, glm::vec3(2));
    EXPECT_TRUE(same_turn(t.rotation, placement_rotation(1000, 2000, 4096)));
    EXPECT_EQ(w.get<const Transform>(shadow).translation, glm::vec3(10, 20, -100));
    // The shadow follows the position only and stays unturned, whatever the character's tilt, roll
    // and heading are.
    EXPECT_TRUE(same_turn(w.get<const Transform>(shadow).rotation, glm::quat(1, 0, 0, 0)));
    const Transform& h = w.get<const Transform>(held);
    EXPECT_EQ(h.scale, glm::vec3(1));  // the held item ignores tilt, roll and scale
    EXPECT_TRUE(same_turn(h.rotation, heading_rotation(4096)));
    // A hidden character hides its followers in the same frame.
    EXPECT_EQ(w.get<const Visibility>(shadow), Visibility::Hidden);
    EXPECT_EQ(w.get<const Visibility>(held), Visibility::Hidden);
    // Followers that are gone are skipped.
    w.despawn(held);
    w.insert(e, Visibility::Inherited);
    apply_placements(w);
    EXPECT_EQ(w.get<const Visibility>(shadow), Visibility::Inherited);
}

// A character of two joints with an "idle1" file.
Character animated_character()
{
    Character c;
    c.name = "kim";
    c.joint_names = {"root", "arm"};
    // The root rests at z 7, which differs from a default transform, so a test can tell whether
    // the rest pose was written.
    c.rest_pose = {Transform::from_xyz(0, 0, 7), Transform::from_xyz(0, 2, 0)};
    c.idle_animation = model_of(test::animation_node("idle1", 1.0f, {{"root", {{0, 0, 0}}}}));
    return c;
}

TEST(CharacterAnimation, counted_animations_repeat_then_return_to_idle_and_report_once)
{
    auto wave = model_of(test::animation_node("wave", 2.0f, {{"arm", {{0, 0, 0}, {2, 0, 0}}}}));
    Character c = animated_character();
    // Plays the two-second animation twice before the character returns to idle.
    set_character_anim(c, wave, 2, "wave");
    AnimEndQueue q;
    // Steps of 0.75 s through a 2 s animation. The third step reaches 2.25 and wraps to 0.25,
    // which keeps the excess instead of starting again at zero.
    const float want[] = {0.75f, 1.5f, 0.25f, 1.0f, 1.75f};
    for (float t : want) {
        EXPECT_TRUE(advance_character_anim(c, 0.75f, q));
        ASSERT_TRUE(c.current);
        EXPECT_NEAR(c.current->time, t, 1e-5);
        EXPECT_EQ(c.current->name, "wave");
    }
    // The wrap used up one of the two plays, so one is left.
    EXPECT_EQ(c.current->repeats, 1);
    EXPECT_FALSE(advance_character_anim(c, 0.75f, q));  // 2.5 > 2.0: ended, not posed this frame
    ASSERT_EQ(q.ended.size(), 1u);
    EXPECT_EQ(q.ended[0], (std::pair<std::string, std::string>{"kim", "wave"}));
    ASSERT_TRUE(c.current);
    EXPECT_EQ(c.current->name, "idle1");
    EXPECT_EQ(c.current->time, 0.0f);
    EXPECT_TRUE(c.current->looping);

    // Exactly the duration is still inside; loops never report.
    set_character_anim(c, wave, 1, "wave");
    // The end is reached only when the time goes past the duration, so 2.0 of 2.0 still poses the
    // character and reports nothing.
    EXPECT_TRUE(advance_character_anim(c, 2.0f, q));
    // A count of zero or below means an endless loop.
    for (int n : {0, -5}) {
        set_character_anim(c, wave, n, "wave");
        EXPECT_TRUE(c.current->looping);
        advance_character_anim(c, 10.0f, q);
        EXPECT_NEAR(c.current->time, std::fmod(10.0f, 2.0f), 1e-5);
    }
    // Still the one entry from above. The counted play that was replaced before its end has not
    // been reported either.
    EXPECT_EQ(q.ended.size(), 1u);

    // A zero-length loop wraps by a thousandth of a second.
    set_character_anim(c, model_of(test::animation_node("still", 0.0f, {{"arm", {{1, 0, 0}}}})), 0, "still");
    // Wrapping by the duration itself would divide by zero here. With the step of 0.001 s, 0.0025
    // leaves 0.0005.
    advance_character_anim(c, 0.0025f, q);
    EXPECT_NEAR(c.current->time, 0.0005f, 1e-6);

    // Without an idle file the character is left without animation.
    Character bare = animated_character();
    bare.idle_animation.reset();
    set_character_anim(bare, wave, 1, "wave");
    // 3.0 is past the 2.0 of the only play, so it ends and is reported although there is no idle
    // animation to go on with.
    advance_character_anim(bare, 3.0f, q);
    EXPECT_FALSE(bare.current);
    EXPECT_EQ(q.ended.back(), (std::pair<std::string, std::string>{"kim", "wave"}));
}

TEST(CharacterAnimation, poses_joints_with_tracks_and_keeps_the_rest_of_the_others)
{
    World w;
    Character c = animated_character();
    const Entity root = w.spawn(Transform{});
    const Entity arm = w.spawn(Transform{});
    // The joint entities must be in the same order as joint_names and rest_pose, since the three
    // lists are matched by index.
    c.joints = {root, arm};
    set_character_anim(c, model_of(test::animation_node("wave", 2.0f, {{"arm", {{0, 0, 0}, {4, 0, 0}}}})), 0, "wave");
    const Entity e = w.spawn(std::move(c));
    Character driven = animated_character();
    // Both joints of the second character point at this entity, so any pose written for it would
    // move it away from (9, 9, 9).
    const Entity other = w.spawn(Transform::from_xyz(9, 9, 9));
    driven.joints = {other, other};
    set_character_anim(driven, w.get<const Character>(e).current->file, 0, "wave");
    // ActorAnimated marks a character that animate_characters must leave alone. Without it, the
    // same animation would move this one as well.
    w.spawn(std::move(driven), ActorAnimated{});
    w.insert_resource(Time<Virtual>{});
    w.resource<Time<Virtual>>().advance_by(std::chrono::milliseconds(500));
    animate_characters(w);
    // Half a second into two seconds, on the way from 0 to 4, gives 1.
    EXPECT_NEAR(w.get<const Transform>(arm).translation.x, 1.0f, 1e-5);        // a quarter of the way
    EXPECT_EQ(w.get<const Transform>(root).translation, glm::vec3(0, 0, 7));   // no track: rest pose
    EXPECT_EQ(w.get<const Transform>(other).translation, glm::vec3(9, 9, 9));  // driven by its actor
    EXPECT_NEAR(w.get<const Character>(e).current->time, 0.5f, 1e-6);
}

// Blending works on each joint by itself: a joint mixes the layers that have a track for it, and a
// joint with no track keeps its rest pose.
TEST(CharacterAnimation, cross_fades_mix_layers_by_weight)
{
    auto a = model_of(test::animation_node("a", 1.0f, {{"arm", {{0, 0, 0}}}, {"leg", {{4, 0, 0}}}}));
    auto b = model_of(test::animation_node("b", 1.0f, {{"arm", {{10, 0, 0}}}}));
    const std::vector<std::string> names{"arm", "leg", "tail"};
    const std::vector<Transform> rest{Transform{}, Transform{}, Transform::from_xyz(5, 5, 5)};
    // Each layer holds a track group, a time and a weight. The track groups are pointers into a
    // and b, so both models have to outlive the layers.
    const PoseLayer layers[] = {{&a->animations[0].track_groups[0], 0.0f, 0.75f},
                                {&b->animations[0].track_groups[0], 0.0f, 0.25f}};
    std::vector<Transform> out;
    blend_pose_layers(names, rest, layers, out);
    // The arm is in both layers: 0.75 of 0 plus 0.25 of 10 gives 2.5.
    EXPECT_NEAR(out[0].translation.x, 2.5f, 1e-5);
    EXPECT_NEAR(out[1].translation.x, 4.0f, 1e-5);  // only one layer has the leg: its weight becomes all
    EXPECT_EQ(out[2].translation, glm::vec3(5, 5, 5));
    const PoseLayer silent[] = {{&b->animations[0].track_groups[0], 0.0f, 0.0f}};
    blend_pose_layers(names, rest, silent, out);
    // A weight of zero counts as no layer at all, so the arm falls back to its rest position and
    // not to the 10 of the track.
    EXPECT_EQ(out[0].translation, glm::vec3(0));
}

TEST(CharacterLooks, toggles_and_blinks_write_only_changed_materials)
{
    World w;
    auto& store = w.init_resource<Assets<StandardMaterial>>();
    auto m = [&] { return store.add(StandardMaterial{}); };
    ModelLook look;
    // The first set has all three materials and the second has only the normal one, which covers
    // the missing choices in both toggling and blinking.
    look.material_sets.push_back(MaterialSet{m(), m(), m(), 0});
    look.material_sets.push_back(MaterialSet{m(), std::nullopt, std::nullopt, 0});
    const Entity a = w.spawn(MeshMaterial3d{look.material_sets[0].normal});
    const Entity b = w.spawn(MeshMaterial3d{look.material_sets[1].normal});
    const Entity rigid = w.spawn(MeshMaterial3d{look.material_sets[0].normal});
    // A mesh group lists pairs of a mesh entity and an index into material_sets. Several groups
    // may point at the same set.
    look.mesh_groups.push_back(MeshGroup{{{a, 0}}, true});
    look.mesh_groups.push_back(MeshGroup{{{b, 1}, {b, 7}}, true});
    look.mesh_groups.push_back(MeshGroup{{{rigid, 0}}, false});

    // Toggling changes the sets and returns the swaps to make. The mesh entities do not change
    // until apply_material_swaps() is called.
    MaterialSwaps s = toggle_material_set(look);
    EXPECT_EQ(look.material_sets[0].current, 0);  // flipped twice: the first and the rigid group share it
    EXPECT_EQ(look.material_sets[1].current, 0);  // no alternate: unchanged
    // One swap for each listed pair, including those for which there is nothing to change: a, b
    // twice, and the rigid mesh.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].second, look.material_sets[1].normal);
    EXPECT_FALSE(s[2].second);  // set index outside the list
    // With the rigid group gone, only one group refers to the first set, so the next toggle flips
    // it once and it stays flipped.
    look.mesh_groups.pop_back();
    s = toggle_material_set(look);
    EXPECT_EQ(look.material_sets[0].current, 1);
    apply_material_swaps(w, s);
    EXPECT_EQ(w.get<const MeshMaterial3d>(a).material, *look.material_sets[0].alternate);

    const MaterialSwaps closed = blink_material_swaps(look, true);
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[0].second, look.material_sets[0].eyes_closed);
    // An empty swap means the mesh keeps what it has. That is why b still shows its normal
    // material after the swaps are applied.
    EXPECT_FALSE(closed[1].second);  // the set has no eyes-closed material
    apply_material_swaps(w, closed);
    EXPECT_EQ(w.get<const MeshMaterial3d>(a).material, *look.material_sets[0].eyes_closed);
    EXPECT_EQ(w.get<const MeshMaterial3d>(b).material, look.material_sets[1].normal);
    apply_material_swaps(w, blink_material_swaps(look, false));
    // Opening the eyes brings back the normal material, not the alternate one that was applied
    // before the blink.
    EXPECT_EQ(w.get<const MeshMaterial3d>(a).material, look.material_sets[0].normal);
}

TEST(CharacterLogicHelpers, talk_layers_and_trace_lines)
{
    TalkFade active{0, 1.0f, 0.0f, 0.05f, 0.0f};
    TalkFade fading{1, 0.8f, 0.05f, 2.0f, 0.0f};
    // The active fade comes first in the result and the fading ones follow, so the indexes below
    // depend on that order.
    const auto layers = talk_layers(&active, std::span<const TalkFade>(&fading, 1));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].name, "talk");
    // Both fades are caught half way, so each has half of its level: 1.0 gives 0.5 and 0.8 gives
    // 0.4.
    EXPECT_NEAR(layers[0].weight, 0.5f, 1e-6);
    EXPECT_NEAR(layers[1].weight, 0.4f, 1e-6);
    EXPECT_EQ(layers[1].time, 2.0f);
    EXPECT_EQ(layers[1].repeats, 0);
    // With no active fade and nothing fading out, there are no layers, and the null pointer is a
    // valid argument.
    EXPECT_TRUE(talk_layers(nullptr, {}).empty());

    std::vector<Actor> actors(2);
    actors[0].tag = "CHAR";
    actors[0].name = "kim";
    // The trace rounds to whole numbers, so these become 2, -2 and 301.
    actors[0].position = {1.6f, -2.4f, 300.5f};
    actors[0].heading = 4096;
    actors[0].anim.current = "idle1";
    actors[1].tag = "PLAY";
    actors[1].name = "zed";
    actors[1].hidden = true;
    actors[1].walker = true;
    actors[1].walker_walking = true;
    const auto lines = actor_trace_line(actors);
    EXPECT_EQ(lines[0], "CHAR:kim (2,-2,301) h4096 idle1");
    // An actor without an animation gets a dash in that place, and the flags follow after it.
    EXPECT_EQ(lines[1], "PLAY:zed (0,0,0) h0 - hidden walking");
}

// Fixture with one complete character, two outfits of which one cannot be read, an item to hold
// and a shadow picture. Tests spawn scenes from records and read the entities.
class SpawnedCharacters : public ::testing::Test {
protected:
    ModelWorld mw;
    void SetUp() override
    {
        mw.file("Models/People/kim/kim_model.GR2", build_granny_file(sample_model_tree(), false));
        mw.file("Models/People/kim/kim_model.omt", test::texture_archive({{"Body", {200, 0, 0}}}));
        mw.file("Models/People/kim/kim_idle1.GR2",
                build_granny_file(test::animation_node("idle1", 1.0f, {{"arm", {{0, 2, 0}, {1, 2, 0}}}}), false));
        mw.file("Models/People/kim/vest_model.GR2", build_granny_file(sample_model_tree(), false));
        // A file that exists but is not a model: 80 bytes of the value 1. It separates a load
        // failure from a file that is not there.
        mw.file("Models/People/kim/broken_Model.GR2", std::vector<uint8_t>(80, 1));
        mw.file("Models/Items/cup_model.GR2", build_granny_file(sample_model_tree(), false));
        // The shadow canvas: dark and opaque on the left, light on the right, transparent at the bottom.
        CanvasContent sh;
        sh.width = 2;
        sh.height = 2;
        sh.color_key = rgb555(0, 255, 0);
        // The pixels run row by row. The lower row has the key colour, which stands for
        // transparent.
        sh.values = {rgb555(16, 16, 16), rgb555(240, 240, 240), rgb555(0, 255, 0), rgb555(0, 255, 0)};
        mw.file("Models/People/sh/sh_model.omt", write_omt({{"Canv", 1, "shadow", write_canvas(sh)}}));
        mw.open();
    }

    // Replaces the current scene and runs the spawner, then flushes so the queued entities exist
    // when it returns. It does not itself remove what an earlier call spawned.
    void spawn(const std::vector<RecordBytes>& records)
    {
        auto parsed = parse_scene_file(write_scene(records));
        ASSERT_TRUE(parsed);
        CurrentScene scene;
        scene.name = "test01";
        scene.scene_file = std::move(*parsed);
        World& w = mw.world();
        w.insert_resource(std::move(scene));
        Commands commands = w.commands();
        spawn_characters(w, commands);
        w.flush_commands();
    }

    static RecordBytes camera()
    {
        CameraSpec cam;
        cam.camera_x = 1;
        cam.camera_y = 2;
        cam.camera_z = 3;
        cam.pitch = 350;
        cam.focal = 300;
        // The colours are written as unsigned 16-bit values, so -5 is stored by its bit pattern
        // and has to be read back as signed to end up at 0. Together with 300 it covers both ends
        // of the 0 to 255 range.
        cam.ambient_red = static_cast<uint16_t>(-5);
        cam.ambient_green = 300;
        cam.ambient_blue = 128;
        return write_camera(cam);
    }
    static RecordBytes character(std::string name, std::string condition = "", std::string outfit = "",
                                 std::string shadow = "")
    {
        CharRecord r;
        r.name = std::move(name);
        r.x = 10;
        r.y = 20;
        r.z = 30;
        // As a signed 16-bit value 0xC000 is -16384, which is exactly one full turn backwards.
        r.heading = static_cast<int16_t>(0xC000);
        // A scale of zero in the record is taken as 1, as the placement check shows.
        r.scale = 0;
        r.condition = std::move(condition);
        r.outfit = std::move(outfit);
        r.shadow = std::move(shadow);
        return write_char(r);
    }
};

TEST_F(SpawnedCharacters, become_models_with_camera_light_outfit_and_shadow)
{
    LogCapture log;
    // The camera and the spot are records 0 and 1, so kim is record 2. The ghost has no model file
    // and must leave only a warning behind.
    spawn({camera(), write_spot({}), character("kim", " Zero ", "vest", "sh"), character("ghost")});
    World& w = mw.world();
    const auto chars = w.query<const Character>().entities();
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::chars", "character ghost: no model"), 1u);
    const Entity e = chars[0];
    EXPECT_EQ(w.get<const RecordIndex>(e).index, 2u);
    EXPECT_TRUE(w.has<SceneEntity>(e));
    // The condition " Zero " hides the character, so blanks around the word and its case do not
    // matter.
    EXPECT_EQ(w.get<const Visibility>(e), Visibility::Hidden);
    const Placement& p = w.get<const Placement>(e);
    EXPECT_EQ(p.c, -16384.0f);  // a full turn backwards, not 49152
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_EQ(p.z, 30.0f);

    const Character& c = w.get<const Character>(e);
    EXPECT_EQ(c.name, "kim");
    EXPECT_EQ(c.joints.size(), 2u);
    // The root joint hangs on the character entity, so moving that entity carries the whole
    // skeleton along.
    EXPECT_EQ(parent_of_entity(w, c.joints[0]), e);
    ASSERT_TRUE(c.current);
    EXPECT_EQ(c.current->name, "idle1");
    EXPECT_TRUE(c.current->looping);
    // The outfit hangs on the base skeleton.
    ASSERT_TRUE(c.outfit);
    // The outfit is remembered as a lower-case path with backslashes and without an extension, not
    // as the short name in the record.
    EXPECT_EQ(*c.outfit, "models\\people\\kim\\vest_model");
    ASSERT_EQ(c.outfit_meshes.size(), 2u);
    // The outfit's mesh uses the joints of the base model, so it moves with the body and needs no
    // animation of its own.
    EXPECT_EQ(w.get<const SkinnedMesh>(c.outfit_meshes[0]).joints, c.joints);
    EXPECT_EQ(c.outfit_look.mesh_groups.size(), 2u);
    // The shadow: shown, black, opaque where the canvas is dark (red 16 and 247 after 5-bit storage).
    ASSERT_TRUE(c.shadow_entity);
    // The shadow is visible although the character is hidden, because apply_placements(), which
    // copies the visibility, has not run here.
    EXPECT_EQ(w.get<const Visibility>(*c.shadow_entity), Visibility::Inherited);
    EXPECT_TRUE(w.has<SceneEntity>(*c.shadow_entity));
    const auto* mat =
        w.resource<const Assets<StandardMaterial>>().get(w.get<const MeshMaterial3d>(*c.shadow_entity).material);
    const Image* img = w.resource<const Assets<Image>>().get(mat->base_color_texture);
    ASSERT_NE(img, nullptr);
    const auto& px = img->levels[0];
    // The opacity is 255 minus the red value: 255 - 16 is 239, and 255 - 247 is 8. The 240 became
    // 247 because five bits hold it as 30, which widens back to 247.
    EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 8)), (std::vector<uint8_t>{0, 0, 0, 239, 0, 0, 0, 8}));
    // This is the alpha byte of the first pixel in the lower row, which has the key colour.
    EXPECT_EQ(px[8 + 3], 0);

    // The camera: order 1, drawing over the scene, focal length 300, pitch 350 = -10 degrees.
    const auto cams = w.query<const Camera>().entities();
    ASSERT_EQ(cams.size(), 1u);
    const Camera& cam = w.get<const Camera>(cams[0]);
    EXPECT_EQ(cam.order, 1);
    EXPECT_EQ(cam.clear_color.kind, ClearKind::None);
    EXPECT_TRUE(w.has<SceneEntity>(cams[0]));
    const auto* persp = std::get_if<PerspectiveProjection>(&w.get<const Projection>(cams[0]).value);
    ASSERT_NE(persp, nullptr);
    // The 240 is half of the 480 lines of the picture, so a focal length of 300 gives a view of
    // about 77 degrees.
    EXPECT_NEAR(persp->fov, 2.0f * std::atan(240.0f / 300.0f), 1e-6);
    EXPECT_EQ(persp->near, 1.0f);
    EXPECT_EQ(persp->far, 20000.0f);
    const Transform& ct = w.get<const Transform>(cams[0]);
    // The camera's z is negated just like that of the characters, so both are in the same space.
    EXPECT_EQ(ct.translation, glm::vec3(1, 2, -3));
    EXPECT_TRUE(same_turn(ct.rotation, glm::angleAxis(-10.0f * 3.14159265f / 180.0f, glm::vec3(1, 0, 0))));
    const AmbientLight& light = w.resource<const AmbientLight>();
    // The ambient values are held to 0 to 255 before they are scaled: -5 gives 0 and 300 gives 1.
    EXPECT_EQ(light.color.r, 0.0f);
    EXPECT_EQ(light.color.g, 1.0f);
    EXPECT_NEAR(light.color.b, 128.0f / 255.0f, 1e-6);
}

TEST_F(SpawnedCharacters, nothing_without_char_records_or_with_vask_no_chars)
{
    // A camera record alone is not enough. Without a character to show, the 3D camera is not
    // created either.
    spawn({camera(), write_spot({})});
    EXPECT_EQ(mw.world().query<const Camera>().count(), 0u);
    set_env_switch(mw.world(), &EnvSwitches::no_chars, true);
    spawn({camera(), character("kim")});
    set_env_switch(mw.world(), &EnvSwitches::no_chars, false);
    EXPECT_EQ(mw.world().query<const Character>().count(), 0u);
    // The hiding word must match as a whole, so "zeros" leaves the character visible.
    spawn({camera(), character("kim", "zeros")});
    const auto chars = mw.world().query<const Character>().entities();
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(mw.world().get<const Visibility>(chars[0]), Visibility::Inherited);
    EXPECT_FALSE(mw.world().get<const Character>(chars[0]).shadow_entity);
}

TEST_F(SpawnedCharacters, focal_lengths_below_one_or_not_a_number_give_the_widest_view)
{
    // NaN needs its own case because every ordered comparison with it is false, and a plain test
    // for "below one" would let it through.
    for (float focal : {0.0f, -3.0f, std::nanf("")}) {
        CameraSpec cam;
        cam.focal = focal;
        cam.pitch = 181;
        spawn({write_camera(cam), character("kim")});
        // Entities from the earlier rounds of the loop may still be there, so the last camera is
        // the one this round made.
        const auto cams = mw.world().query<const Camera>().entities();
        ASSERT_FALSE(cams.empty());
        const auto& p = std::get<PerspectiveProjection>(mw.world().get<const Projection>(cams.back()).value);
        // All three values act like a focal length of 1, which gives a view of about 179.5
        // degrees.
        EXPECT_NEAR(p.fov, 2.0f * std::atan(240.0f), 1e-6) << focal;
        // A pitch above 180 is taken as the turn the other way, so 181 becomes -179.
        EXPECT_TRUE(same_turn(mw.world().get<const Transform>(cams.back()).rotation,
                              glm::angleAxis(-179.0f * 3.14159265f / 180.0f, glm::vec3(1, 0, 0))));
    }
}

TEST_F(SpawnedCharacters, outfits_and_held_items_are_replaced_on_request)
{
    spawn({camera(), character("kim")});
    World& w = mw.world();
    const Entity e = w.query<const Character>().entities().at(0);
    ModelStores stores = model_stores(w);
    // Runs one change on the character and flushes it. The pointer is fetched after the flush,
    // since the queued changes may move components and leave an older pointer dangling.
    auto with = [&](auto&& f) {
        Commands commands = w.commands();
        f(commands, w.get<Character>(e));
        w.flush_commands();
        return &w.get<Character>(e);
    };
    LogCapture log;
    Character* c = with([&](Commands& cmd, Character& ch) { apply_outfit(stores, cmd, e, ch, "vest"); });
    ASSERT_EQ(c->outfit_meshes.size(), 2u);
    // A copy, because the next call replaces the list inside the character.
    const auto first = c->outfit_meshes;
    c = with([&](Commands& cmd, Character& ch) { apply_outfit(stores, cmd, e, ch, "vest"); });
    EXPECT_FALSE(w.is_alive(first[0]));  // built again, the first meshes gone
    EXPECT_TRUE(w.is_alive(c->outfit_meshes[0]));
    // A name with a folder in it is looked up as its own path and not in kim's folder. The old
    // outfit comes off even though the new one is not found.
    c = with([&](Commands& cmd, Character& ch) { apply_outfit(stores, cmd, e, ch, "red\\vest"); });
    EXPECT_TRUE(c->outfit_meshes.empty());
    EXPECT_EQ(log.count(LogLevel::debug, "vask::chars", "outfit red/vest.GR2 not in the data"), 1u);
    // A missing outfit is logged at debug level, but a file that is there and cannot be read gets
    // a warning.
    c = with([&](Commands& cmd, Character& ch) { apply_outfit(stores, cmd, e, ch, "broken"); });
    EXPECT_EQ(log.count(LogLevel::warn, "vask::chars", "outfit Models/People/kim/broken_Model.GR2 could not be loaded"),
              1u);
    outfit_command(w, e, "vest");
    EXPECT_EQ(w.get<const Character>(e).outfit_meshes.size(), 2u);
    // A name of nothing but blanks takes the outfit off.
    outfit_command(w, e, "  ");
    EXPECT_TRUE(w.get<const Character>(e).outfit_meshes.empty());
    EXPECT_FALSE(w.get<const Character>(e).outfit);

    c = with([&](Commands& cmd, Character& ch) { attach_held_item(stores, cmd, ch, "cup"); });
    ASSERT_TRUE(c->held_entity);
    const Entity held = *c->held_entity;
    EXPECT_EQ(children_of(w, held).size(), 2u);  // the cup's root joint and its skinned mesh
    EXPECT_TRUE(w.has<SceneEntity>(held));
    // A new item replaces the old holder even when its model is not found, so the earlier handle
    // is dead afterwards.
    c = with([&](Commands& cmd, Character& ch) { attach_held_item(stores, cmd, ch, "nothing"); });
    EXPECT_FALSE(w.is_alive(held));
    ASSERT_TRUE(c->held_entity);  // the empty holder stays
    EXPECT_EQ(log.count(LogLevel::debug, "vask::chars", "held item nothing not found"), 1u);
    // Passing no name removes the holder too, unlike an unknown name, which leaves an empty one.
    c = with([&](Commands& cmd, Character& ch) { attach_held_item(stores, cmd, ch, std::nullopt); });
    EXPECT_FALSE(c->held_entity);
    EXPECT_FALSE(c->held_item);
}

}  // namespace
}  // namespace vask
