// A loaded scene drawn by the real renderer (offscreen window): background,
// sprites in depth order, a spot label and an animation's current frame.
#include "platform/screenshot.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/flow/steps.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/hooks.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/render_gl.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/time.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"
#include "tests/support/gl_test_support.hpp"

namespace vask::test {
namespace {

namespace fs = std::filesystem;

using test::Rgb;
using test::shows;

TEST(SceneScreenshot, a_loaded_scene_with_its_animation_on_screen)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    (void)test_config_dir();
    SceneGame game("scene_shot");
    SpriteRecord box;
    box.header.name = "box";
    box.header.x = 40;
    box.header.y = 40;
    SpriteRecord cover;
    cover.header.name = "cover";
    cover.header.x = 60;
    cover.header.y = 50;
    cover.header.z = 5000;  // farther back by z, but layer 1 puts it in front
    cover.header.layer = 1;
    AnimRecord blink;
    blink.header.name = "blink";
    blink.header.x = 400;
    blink.header.y = 300;
    blink.frame_count = 2;
    blink.fps = 10;
    blink.looping = true;
    SpotRecord go;
    go.action = "scene next";
    go.label = "Go";
    go.x_a = 200;
    go.x_b = 300;
    go.y_a = 200;
    go.y_b = 240;
    game.scene("s01", {write_camera({}), write_sprite(box), write_sprite(cover), write_anim(blink), write_spot(go)});
    game.art(
        "s01",
        {solid_canvas_entry(1, "background", 640, 480, 0, 0, 255), solid_canvas_entry(2, "box", 100, 60, 255, 0, 0),
         solid_canvas_entry(3, "cover", 50, 50, 0, 255, 0), solid_canvas_entry(4, "blink01", 60, 60, 255, 255, 0),
         solid_canvas_entry(5, "blink02", 60, 60, 255, 0, 255)});
    game.file("Font.omt", block_font(4, 6));
    const Vfs vfs = game.open();

    const auto owned = test::start_windowed_scene(vfs, "s01");
    App& app = *owned;
    World& world = app.world();
    ASSERT_EQ(world.resource<const State<AppState>>().get(), AppState::Playing);

    auto read_back = [&] {
        auto& backend = *world.resource<SdlWindowResource>().window;
        backend.renderer().render(world.resource<const RenderFrame>(), world.resource<const Assets<Image>>(),
                                  world.resource<const Assets<Mesh>>());
        const Window& w = world.get<const Window>(*primary_window(world));
        return backend.renderer().read_window(w.resolution.physical_width, w.resolution.physical_height);
    };
    const Entity anim = *object_named(world, "blink");
    auto frame_colour = [&] {
        return world.get<const FrameAnim>(anim).current == 0 ? Rgb{255, 255, 0} : Rgb{255, 0, 255};
    };

    const char* tmp = std::getenv("VASK_TEST_TMP");
    const fs::path out = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / "scene-shot.png";
    request_screenshot(world, out);
    app.update();
    ASSERT_TRUE(fs::exists(out));
    RgbaImage first = read_back();
    ASSERT_EQ(first.width, 1280u);
    EXPECT_TRUE(shows(first, 5, 5, {0, 0, 255}));          // background
    EXPECT_TRUE(shows(first, 45, 45, {255, 0, 0}));        // box
    EXPECT_TRUE(shows(first, 80, 70, {0, 255, 0}));        // cover in front of the box
    EXPECT_TRUE(shows(first, 248, 219, {255, 255, 255}));  // the label's first glyph
    EXPECT_TRUE(shows(first, 240, 219, {0, 0, 255}));      // left of the centred label
    EXPECT_TRUE(shows(first, 430, 330, frame_colour()));

    // Ten frames a second: the other frame shows after a few 16 ms frames.
    const size_t shown = world.get<const FrameAnim>(anim).current;
    for (int i = 0; i < 10 && world.get<const FrameAnim>(anim).current == shown; ++i) app.update();
    ASSERT_NE(world.get<const FrameAnim>(anim).current, shown);
    RgbaImage second = read_back();
    EXPECT_TRUE(shows(second, 430, 330, frame_colour()));
    EXPECT_TRUE(shows(second, 45, 45, {255, 0, 0}));
}

}  // namespace
}  // namespace vask::test
