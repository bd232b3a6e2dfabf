/*
 * Tests how scene records of items and persons become small 3D models shown inside 2D boxes, each
 * drawn by its own camera into an image that a sprite displays. The table test checks pure lookups
 * from tags, names and tilt values. The scene tests build model files in memory, spawn boxes from
 * written records through queued commands, then inspect the entities, and one of them also runs
 * the per-frame layout. The last test starts a whole game in a window and compares pixels, and is
 * skipped when no OpenGL context is available.
 */
#include "engine/chars/boxes.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/start_options.hpp"
#include "engine/flow/steps.hpp"
#include "engine/state/app_state.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/render_gl.hpp"
#include "platform/screenshot.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/time.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/model_fixture.hpp"
#include "tests/engine/support/scene_test_support.hpp"
#include "tests/support/gl_test_support.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {
namespace {

using test::ModelWorld;

// A debug switch as the process's environment would set it at start.
void set_switch(World& world, bool EnvSwitches::*which, bool on)
{
    // Works on a copy of the current options and puts the whole resource back, so the other
    // switches keep their values.
    StartOptions start = start_options(world);
    start.switches.*which = on;
    world.insert_resource(std::move(start));
}

// Tag lookups match the whole tag and its case: "boot" and "BOOTS" both find nothing although
// "BOOT" is known.
TEST(BoxTables, tags_item_numbers_and_tilts)
{
    EXPECT_EQ(item_folder_for_tag("BOOT"), "Booty");
    EXPECT_EQ(item_folder_for_tag("PRUP"), "PowerUps");
    EXPECT_EQ(item_folder_for_tag("LKEY"), "Keys");
    EXPECT_EQ(item_folder_for_tag("boot"), std::nullopt);
    EXPECT_EQ(item_folder_for_tag("BOOTS"), std::nullopt);
    EXPECT_EQ(person_kind_for_tag("KELP"), 1);
    EXPECT_EQ(person_kind_for_tag("KBOT"), 2);
    EXPECT_EQ(person_kind_for_tag("CHAR"), std::nullopt);

    // The digits at the end of a name count from one while the result counts from zero, so
    // "gear12" gives 11 and "key0" gives -1. The number must fit an int16_t before the one is
    // taken off: "x32767" gives 32766, but "x32768" gives nothing even though 32767 would fit.
    const std::pair<const char*, std::optional<int16_t>> numbers[] = {
        {"gear12", 11},
        {"key3", 2},
        {"key0", -1},
        {"gear", std::nullopt},
        {"gear99999", std::nullopt},
        {"x32767", 32766},
        {"x32768", std::nullopt},
        {"7", 6},
        {"", std::nullopt},
    };
    for (const auto& [name, want] : numbers) EXPECT_EQ(item_number_from_name(name), want) << name;

    // A full turn is 16384 units, so 2048 is 45 degrees. Tilts stop at 89.5 degrees either way,
    // short of looking straight down or up: 4551 is about 100 degrees and is held at 89.5. Values
    // past half a turn wrap first, so 12288, or 270 degrees, becomes -90 and then -89.5. The
    // smallest negative value, -1, is expected as a whole degree.
    const std::pair<int16_t, float> tilts[] = {{2048, 45.0f}, {-2048, -45.0f}, {4551, 89.5f}, {-4551, -89.5f},
                                               {0, 0.0f},     {-1, -1.0f},     {8192, 89.5f}, {12288, -89.5f}};
    for (const auto& [v, want] : tilts) EXPECT_EQ(box_camera_tilt_degrees(v), want) << v;
}

// Fixture with a small set of model files. Tests call spawn() with records and then read the
// resulting entities through boxes().
class BoxScene : public ::testing::Test {
protected:
    ModelWorld mw;
    void SetUp() override
    {
        // All files are added before mw.open(). "lost" and "gone", which a test asks for later,
        // have no file here on purpose.
        mw.file("Models/Items/Booty/coin_model.GR2", build_granny_file(test::upright_model_tree(), false));
        mw.file("Models/Items/Gear/gear12_model.GR2", build_granny_file(test::upright_model_tree(), false));
        mw.file("Models/People/zed/zed_model.GR2", build_granny_file(sample_model_tree(), false));
        mw.file("Models/People/zed/vest_Model.GR2", build_granny_file(sample_model_tree(), false));
        mw.file("Models/People/bot/bot_model.GR2", build_granny_file(sample_model_tree(), false));
        mw.file("Models/People/bot/bot_model.omt", test::texture_archive({{"Bodyc", {1, 2, 3}}}));
        mw.file(
            "Models/People/shadow/shadow_model.omt",
            test::texture_archive({}, {{"Canv", 9, "shadow", write_canvas({2, 2, 16, std::nullopt, {0, 0, 0, 0}})}}));
        mw.open();
    }

    // Writes the box fields into a plain record at their byte offsets. Left and top are floats at
    // 42 and 46, width and height are 16-bit values at 60 and 62, the tilt is at 56 and the camera
    // distance at 64.
    static RecordBytes item(std::string tag, std::string name, float left, float top, int16_t w, int16_t h,
                            int16_t tilt = 0, float distance = 16)
    {
        RecordBuilder r(write_plain_record(tag, 16, name));
        r.f32(38, 0).f32(42, left).f32(46, top).f32(50, 100).i16(54, 0).i16(56, tilt).i16(60, w).i16(62, h);
        r.f32(64, distance).f32(68, -1);
        return r.take();
    }
    static RecordBytes person(std::string tag, uint16_t version, std::string name, uint16_t state,
                              std::string outfit = "", uint16_t variant = 0)
    {
        RecordBuilder r(write_plain_record(tag, version, name));
        r.f32(38, 2).f32(42, 10).f32(46, 10).i16(60, 50).i16(62, 40).f32(64, 100).f32(68, 5);
        r.name(72, outfit).u16(112, state);
        // The variant takes bytes 122 and 123, so it is written only when the record of this
        // version has at least 124 bytes. For a shorter record the argument is ignored.
        if (r.bytes().size() >= 124) r.u16(122, variant);
        return r.take();
    }

    // Sends the records through the real writer and parser, so the spawner sees what it would get
    // from a scene file. The return type has to stay void because ASSERT_TRUE returns from the
    // function.
    void spawn(const std::vector<RecordBytes>& records, std::string name = "zrmga01")
    {
        auto parsed = parse_scene_file(write_scene(records));
        ASSERT_TRUE(parsed);
        CurrentScene scene;
        scene.name = std::move(name);
        scene.scene_file = std::move(*parsed);
        World& w = mw.world();
        w.insert_resource(std::move(scene));
        // The spawner only queues its work, so the boxes can be queried only after
        // flush_commands().
        Commands commands = w.commands();
        spawn_boxed_models(w, commands);
        w.flush_commands();
    }

    // The tests index this list by position and rely on it following the order of the records.
    std::vector<Entity> boxes() { return mw.world().query<const Boxed3d>().entities(); }
};

TEST_F(BoxScene, every_box_gets_its_own_camera_layer_and_bounded_image)
{
    LogCapture log;
    // Eight records follow the camera, and five of them become boxes: "lost" and "gone" have no
    // model, and the power-up has an empty name. The list also holds a box of size 0 by -4 and one
    // 5000 wide to reach both size limits.
    spawn({write_camera({}), item("BOOT", "coin", 100, 60, 100, 80, 2048, 10), item("GEAR", "gear12", 0, 0, 0, -4),
           item("PROP", "lost", 0, 0, 10, 10), item("PROP", "gone", 0, 0, 10, 10), item("PRUP", "", 0, 0, 10, 10),
           item("GEAR", "gear12", 0, 0, 5000, 20), person("PLAY", 18, "zed", 0, "vest"),
           person("GBOT", 23, "bot", 3, "", 2)});
    World& w = mw.world();
    const auto all = boxes();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::boxes", "PROP lost: no model Models/Items/Props/lost_model.GR2"), 1u);
    // The count of two covers "lost" and "gone", so the record with the empty name is passed over
    // without this warning.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::boxes", "no model"), 2u);

    struct Want {
        size_t record;
        // The record with the empty name takes no layer, which is why record 6 gets layer 5 and
        // not 6.
        uint32_t layer;
        // The image is twice the box in each direction, so 100 x 80 gives 200 x 160. A side below
        // one counts as one, turning 0 x -4 into 2 x 2, and a side is capped at 2048, which 5000
        // would exceed.
        uint32_t target_w, target_h;
    };
    // The failed models still used up layers 3 and 4.
    const Want want[] = {{1, 1, 200, 160}, {2, 2, 2, 2}, {6, 5, 2048, 40}, {7, 6, 100, 80}, {8, 7, 100, 80}};
    const auto& images = w.resource<const Assets<Image>>();
    for (size_t i = 0; i < all.size(); ++i) {
        const Boxed3d& b = w.get<const Boxed3d>(all[i]);
        EXPECT_EQ(w.get<const RecordIndex>(all[i]).index, want[i].record);
        const Camera& cam = w.get<const Camera>(b.camera);
        // Layer 1 gives order -3 and layer 7 gives -9, so no two box cameras share an order.
        EXPECT_EQ(cam.order, -2 - static_cast<int>(want[i].layer));
        EXPECT_EQ(w.get<const RenderLayers>(b.camera), RenderLayers::layer(want[i].layer));
        // Camera and model must be on the same layer, and no other box may use it, or a model
        // would show up in a neighbour's image.
        EXPECT_EQ(w.get<const RenderLayers>(b.model), RenderLayers::layer(want[i].layer));
        const Image* target = images.get(cam.target);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->render_target);
        EXPECT_EQ(target->width, want[i].target_w);
        EXPECT_EQ(target->height, want[i].target_h);
        EXPECT_EQ(w.get<const Sprite>(all[i]).image, cam.target);
        EXPECT_TRUE(w.has<SceneEntity>(b.camera));
        EXPECT_TRUE(w.has<SceneEntity>(b.model));
        EXPECT_EQ(cam.clear_color.kind, ClearKind::Custom);
        // With zero alpha the image stays transparent around the model, and the scene shows
        // through the box.
        EXPECT_EQ(cam.clear_color.color.a, 0.0f);
    }

    // The coin: item number none, camera at (0, d, d) for a 45 degree tilt, its sprite at the box.
    const Boxed3d& coin = w.get<const Boxed3d>(all[0]);
    EXPECT_EQ(coin.kind, 0);
    EXPECT_EQ(coin.item_number, std::nullopt);
    EXPECT_EQ(coin.width, 100.0f);
    const Transform& ct = w.get<const Transform>(coin.camera);
    EXPECT_NEAR(ct.translation.y, 10.0f, 1e-4);
    // The distance from the record is used as z itself, and the tilt raises the camera on top of
    // that. At 45 degrees both are 10, so the camera stands about 14.1 from the origin.
    EXPECT_EQ(ct.translation.z, 10.0f);
    EXPECT_NEAR(glm::angle(ct.rotation), 3.14159265f / 4, 1e-5);
    const auto* persp = std::get_if<PerspectiveProjection>(&w.get<const Projection>(coin.camera).value);
    ASSERT_NE(persp, nullptr);
    // The 40 is half of the box height of 80, which gives a view of about 11.4 degrees.
    EXPECT_NEAR(persp->fov, 2.0f * std::atan(40.0f / 400.0f), 1e-6);
    EXPECT_EQ(persp->near, 10.0f);
    EXPECT_EQ(persp->far, 4500.0f);
    const Transform& st = w.get<const Transform>(all[0]);
    // The sprite is placed by its centre: 100 + 100 / 2 is 150 across, and 60 + 80 / 2 is 100
    // down, negated because y points up in the world.
    EXPECT_EQ(st.translation.x, 150.0f);
    EXPECT_EQ(st.translation.y, -100.0f);
    EXPECT_NEAR(st.translation.z, -8.0f, 0.05f);  // depth 100, one hundredth of 800 toward the back
    EXPECT_EQ(w.get<const Sprite>(all[0]).custom_size, glm::vec2(100, 80));
    EXPECT_EQ(w.get<const Transform>(coin.model).translation, glm::vec3(0, -1, 0));
    EXPECT_EQ(w.get<const Placement>(all[0]).scale, 1.0f);  // scale 0 stands for 1
    EXPECT_EQ(w.get<const Boxed3d>(all[1]).item_number, 11);

    // Persons: a Character on the model root, the outfit on its skeleton, a hidden shadow.
    const Boxed3d& zed = w.get<const Boxed3d>(all[3]);
    EXPECT_EQ(zed.kind, 1);
    const Character& zc = w.get<const Character>(zed.model);
    EXPECT_EQ(zc.render_layers, RenderLayers::layer(6));
    EXPECT_EQ(zc.outfit_meshes.size(), 2u);
    ASSERT_TRUE(zed.shadow);
    EXPECT_EQ(w.get<const Visibility>(*zed.shadow), Visibility::Hidden);
    // The height of 5 matches the value that person() writes at offset 68.
    EXPECT_EQ(w.get<const Transform>(*zed.shadow).translation, glm::vec3(0, 5, 0));
    EXPECT_EQ(w.get<const Visibility>(all[3]), Visibility::Inherited);
    // The robot: its texture variant picks "bodyc"; state 3 of a GBOT starts hidden.
    const Boxed3d& bot = w.get<const Boxed3d>(all[4]);
    EXPECT_EQ(bot.kind, 2);
    EXPECT_EQ(w.get<const Character>(bot.model).variant, 2);
    const auto& mats = w.resource<const Assets<StandardMaterial>>();
    const auto& set = w.get<const Character>(bot.model).base_look.material_sets.at(0);
    EXPECT_TRUE(mats.get(set.normal)->base_color_texture);
    EXPECT_EQ(w.get<const Visibility>(all[4]), Visibility::Hidden);
}

TEST_F(BoxScene, puzzle_scenes_hide_their_items_and_debug_boxes_show_red)
{
    // The switch has to be on before spawn(). It is turned off again before the checks, which
    // shows that the clear colour was settled when the box was spawned.
    set_switch(mw.world(), &EnvSwitches::box_debug, true);
    spawn({write_camera({}), item("BOOT", "coin", 0, 0, 10, 10), person("GBOT", 23, "bot", 2)}, "KfPuZa01");
    set_switch(mw.world(), &EnvSwitches::box_debug, false);
    World& w = mw.world();
    const auto all = boxes();
    ASSERT_EQ(all.size(), 2u);
    // Under this scene name the item starts hidden, while the robot in state 2 stays visible.
    EXPECT_EQ(w.get<const Visibility>(all[0]), Visibility::Hidden);
    EXPECT_EQ(w.get<const Visibility>(all[1]), Visibility::Inherited);
    const Color clear = w.get<const Camera>(w.get<const Boxed3d>(all[0]).camera).clear_color.color;
    EXPECT_EQ(clear.r, 1.0f);
    EXPECT_NEAR(clear.a, 0.3f, 1e-6);
}

TEST_F(BoxScene, layout_turns_revealed_models_and_switches_cameras)
{
    spawn({write_camera({}), item("BOOT", "coin", 100, 60, 100, 80)});
    World& w = mw.world();
    const Entity box = boxes().at(0);
    // A copy, so the camera and model handles stay at hand while the components of the box are
    // changed below.
    const Boxed3d b = w.get<const Boxed3d>(box);
    w.insert_resource(Time<Virtual>{});
    // Time moves once, by a sixtieth of a second. Each later layout call reads the same frame step
    // again.
    w.resource<Time<Virtual>>().advance_by(std::chrono::nanoseconds(16'666'667));
    layout_boxed_models(w);
    EXPECT_EQ(w.get<const Placement>(box).c, 0.0f);  // not revealed: still
    w.get<Boxed3d>(box).spin = true;
    w.get<Placement>(box).c = 16300;
    layout_boxed_models(w);
    EXPECT_EQ(w.get<const Placement>(box).c, 32.0f);  // 16300 + 116, wrapped
    // The absolute value is needed because a quaternion and its negative describe the same
    // rotation.
    EXPECT_TRUE(std::abs(glm::dot(w.get<const Transform>(b.model).rotation, placement_rotation(0, 0, 32))) > 0.99999f);
    w.get<Placement>(box).x = 200;
    w.get<Placement>(box).scale = 3;
    w.insert(box, Visibility::Hidden);
    layout_boxed_models(w);
    // The new left edge of 200 plus half the width of 100 gives 250. The scale goes to the model
    // and not to the sprite's position.
    EXPECT_EQ(w.get<const Transform>(box).translation.x, 250.0f);
    EXPECT_EQ(w.get<const Transform>(b.model).scale, glm::vec3(3));
    // A hidden box switches its camera off, so its image is not drawn for nothing. Showing the box
    // must switch it on again.
    EXPECT_FALSE(w.get<const Camera>(b.camera).is_active);
    w.insert(box, Visibility::Inherited);
    layout_boxed_models(w);
    EXPECT_TRUE(w.get<const Camera>(b.camera).is_active);
}

// The whole game on an offscreen window: a scene with a posed character over
// its background and an item box showing its model.
using test::Rgb;

::testing::AssertionResult shows(const RgbaImage& img, float logic_x, float logic_y, Rgb want)
{
    return test::shows(img, logic_x, logic_y, want, 12);
}

TEST(CharactersOnScreen, a_posed_character_over_the_scene_and_a_turning_item_box)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    (void)test::test_config_dir();
    test::SceneGame game("chars_shot");
    CameraSpec cam;
    cam.focal = 480;
    CharRecord kim;
    kim.name = "kim";
    kim.z = 400;
    kim.scale = 50;
    // A 100 x 100 box whose top left corner is at (100, 100), so its middle is the pixel (150,
    // 150) checked below.
    RecordBuilder coin(write_plain_record("BOOT", 16, "coin"));
    coin.f32(38, 1).f32(42, 100).f32(46, 100).f32(50, 0).i16(60, 100).i16(62, 100).f32(64, 16).f32(68, -1);
    game.scene("s01", {write_camera(cam), write_char(kim), coin.take()});
    game.art("s01", {test::solid_canvas_entry(1, "background", 640, 480, 0, 0, 255)});
    game.file("Font.omt", test::block_font(4, 6));
    game.file("Models/People/kim/kim_model.GR2", build_granny_file(test::upright_model_tree(), false));
    game.file("Models/People/kim/kim_model.omt", test::texture_archive({{"Skin", {255, 0, 0}}}));
    game.file("Models/People/kim/kim_idle1.GR2", build_granny_file(test::upright_idle_tree(), false));
    game.file("Models/Items/Booty/coin_model.GR2", build_granny_file(test::upright_model_tree(), false));
    game.file("Models/Items/Booty/coin_model.omt", test::texture_archive({{"Skin", {255, 255, 0}}}));
    const Vfs vfs = game.open();

    const auto owned = test::start_windowed_scene(vfs, "s01");
    App& app = *owned;
    World& world = app.world();
    ASSERT_EQ(world.resource<const State<AppState>>().get(), AppState::Playing);
    // One character and one box must exist before the pixels mean anything, and boxes[0] is used
    // right after.
    ASSERT_EQ(world.query<const Character>().count(), 1u);
    const auto boxes = world.query<const Boxed3d>().entities();
    ASSERT_EQ(boxes.size(), 1u);
    world.get<Boxed3d>(boxes[0]).spin = true;

    // Draws the frame again from the resources the last update left behind, then reads the window
    // at its physical size.
    auto read_back = [&] {
        auto& backend = *world.resource<SdlWindowResource>().window;
        backend.renderer().render(world.resource<const RenderFrame>(), world.resource<const Assets<Image>>(),
                                  world.resource<const Assets<Mesh>>());
        const Window& win = world.get<const Window>(*primary_window(world));
        return backend.renderer().read_window(win.resolution.physical_width, win.resolution.physical_height);
    };
    const char* tmp = std::getenv("VASK_TEST_TMP");
    const auto out = (tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path()) / "chars-shot.png";
    request_screenshot(world, out);
    app.update();
    ASSERT_TRUE(std::filesystem::exists(out));
    const RgbaImage img = read_back();
    EXPECT_TRUE(shows(img, 5, 300, {0, 0, 255}));    // the scene
    EXPECT_TRUE(shows(img, 320, 210, {255, 0, 0}));  // the figure's body
    EXPECT_TRUE(shows(img, 425, 125, {255, 0, 0}));  // its top, pulled right by the idle pose
    EXPECT_TRUE(shows(img, 270, 125, {0, 0, 255}));  // where the top would be unposed
    // The box at (100, 100, 100 x 100): the turning coin in the middle, the scene around it.
    EXPECT_TRUE(shows(img, 104, 104, {0, 0, 255}));
    EXPECT_TRUE(shows(img, 150, 150, {255, 255, 0}));
    // The time that has passed varies between runs, so only the range is checked: the heading has
    // moved, and it stays within one turn.
    const float heading = world.get<const Placement>(boxes[0]).c;
    EXPECT_GT(heading, 0.0f);
    EXPECT_LT(heading, 16384.0f);
}

}  // namespace
}  // namespace vask
