// A loaded scene drawn by the real renderer (offscreen window): background,
// sprites in depth order, a spot label and an animation's current frame.
#include "platform/screenshot.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "engine/core/hooks.hpp"
#include "engine/flow/steps.hpp"
#include "engine/state/app_state.hpp"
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
    // The checks read pixels back from a real OpenGL context, so a machine that cannot create one
    // skips the test instead of failing it.
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    (void)test_config_dir();
    SceneGame game("scene_shot");
    SpriteRecord box;
    box.header.name = "box";
    box.header.x = 40;
    box.header.y = 40;
    // The box covers x 40 to 139 and y 40 to 99, the cover x 60 to 109 and y 50 to 99. They
    // overlap, and the pixel probed at (80, 70) belongs to both, so its colour tells which one was
    // drawn last.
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
    // The middle of this area is (250, 220). A two-letter label centred there has its first glyph
    // just left of x 250, which is why 248 is probed for text and 240 for bare background.
    SpotRecord go;
    go.action = "scene next";
    go.label = "Go";
    go.x_a = 200;
    go.x_b = 300;
    go.y_a = 200;
    go.y_b = 240;
    game.scene("s01", {write_camera({}), write_sprite(box), write_sprite(cover), write_anim(blink), write_spot(go)});
    // Pictures are tied to records by name: a sprite shows the entry that bears its own name, and
    // the animation's frames are its name followed by 01 and 02, as many as frame_count says.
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

    // Draws the frame left by the latest update once more and reads the window afterwards, so a
    // call without an update in between shows the same scene state again.
    auto read_back = [&] {
        auto& backend = *world.resource<SdlWindowResource>().window;
        backend.renderer().render(world.resource<const RenderFrame>(), world.resource<const Assets<Image>>(),
                                  world.resource<const Assets<Mesh>>());
        const Window& w = world.get<const Window>(*primary_window(world));
        return backend.renderer().read_window(w.resolution.physical_width, w.resolution.physical_height);
    };
    const Entity anim = *object_named(world, "blink");
    // Follows the animation's own counter: frame 0 is the yellow blink01, frame 1 the magenta
    // blink02. The pixel checks therefore hold whichever frame is current when the picture is
    // taken.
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
    // The probe points are scene coordinates although the window is twice as large. Taken as
    // window pixels, (45, 45) would be scene point (22, 22), which lies outside the box.
    EXPECT_TRUE(shows(first, 5, 5, {0, 0, 255}));          // background
    EXPECT_TRUE(shows(first, 45, 45, {255, 0, 0}));        // box
    EXPECT_TRUE(shows(first, 80, 70, {0, 255, 0}));        // cover in front of the box
    EXPECT_TRUE(shows(first, 248, 219, {255, 255, 255}));  // the label's first glyph
    EXPECT_TRUE(shows(first, 240, 219, {0, 0, 255}));      // left of the centred label
    EXPECT_TRUE(shows(first, 430, 330, frame_colour()));

    // Ten frames a second: the other frame shows after a few 16 ms frames.
    const size_t shown = world.get<const FrameAnim>(anim).current;
    // One animation frame lasts 100 ms, so seven updates of 16 ms (112 ms) are enough for a
    // change. The loop stops at the first change, since running on could bring the first frame
    // back; the limit of ten ends it if the animation stands still.
    for (int i = 0; i < 10 && world.get<const FrameAnim>(anim).current == shown; ++i) app.update();
    ASSERT_NE(world.get<const FrameAnim>(anim).current, shown);
    RgbaImage second = read_back();
    EXPECT_TRUE(shows(second, 430, 330, frame_colour()));
    EXPECT_TRUE(shows(second, 45, 45, {255, 0, 0}));
}

// A blue picture with an 8 x 8 sprite at (500, 100): red left half, green right half.
Vfs striped_game(SceneGame& game)
{
    SpriteRecord stripes;
    stripes.header.name = "stripes";
    stripes.header.x = 500;
    stripes.header.y = 100;
    CanvasContent halves;
    halves.width = 8;
    halves.height = 8;
    // Values go in row by row, so x has to be the inner loop for the colours to split left and
    // right rather than top and bottom.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) halves.values.push_back(x < 4 ? rgb555(255, 0, 0) : rgb555(0, 255, 0));
    game.scene("s01", {write_camera({}), write_sprite(stripes)});
    game.art("s01",
             {solid_canvas_entry(1, "background", 640, 480, 0, 0, 255), {"Canv", 2, "stripes", write_canvas(halves)}});
    game.file("Font.omt", block_font(4, 6));
    return game.open();
}

// Takes the frame as a parameter, so a test can draw a frame it built by hand as well as the one
// the app produced. The size read back comes from the window component, which follows a resize
// during an update.
RgbaImage draw_and_read(World& world, const RenderFrame& frame)
{
    auto& backend = *world.resource<SdlWindowResource>().window;
    backend.renderer().render(frame, world.resource<const Assets<Image>>(), world.resource<const Assets<Mesh>>());
    const Window& w = world.get<const Window>(*primary_window(world));
    return backend.renderer().read_window(w.resolution.physical_width, w.resolution.physical_height);
}

std::array<int, 4> rgba_at(const RgbaImage& img, uint32_t x, uint32_t y)
{
    const uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A 640 x 480 picture in a 1280 x 960 window is doubled: the sprite at (500, 100) begins at window
// pixel (1000, 200) and its 8 texels cover 16 pixels each way, so row 210 runs through it.
TEST(SceneScreenshot, game_art_is_scaled_up_with_hard_pixel_edges)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    (void)test_config_dir();
    SceneGame game("scene_edges");
    const auto owned = test::start_windowed_scene(striped_game(game), "s01");
    World& world = owned->world();
    ASSERT_EQ(world.resource<const State<AppState>>().get(), AppState::Playing);
    owned->update();
    const RgbaImage shot = draw_and_read(world, world.resource<const RenderFrame>());
    // Window pixels 1000..1007 show the red texels, 1008..1015 the green ones;
    // filtered sampling would mix the two across the middle.
    EXPECT_EQ(rgba_at(shot, 1000, 210), (std::array<int, 4>{255, 0, 0, 255}));
    // 1007 and 1008 are the neighbours on either side of the colour change, where blending would
    // show first. The comparison is exact, without a tolerance.
    EXPECT_EQ(rgba_at(shot, 1007, 210), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(shot, 1008, 210), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(rgba_at(shot, 1015, 210), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(SceneScreenshot, the_bars_beside_the_picture_in_a_wide_window_are_black)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    (void)test_config_dir();
    SceneGame game("scene_bars");
    const auto owned = test::start_windowed_scene(striped_game(game), "s01");
    World& world = owned->world();
    ASSERT_EQ(world.resource<const State<AppState>>().get(), AppState::Playing);
    // Resized from outside, as a user would; the window follows in the next frame.
    SDL_Window* sdl_window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl_window, nullptr);
    SDL_SetWindowSize(sdl_window, 1920, 600);
    // The new size has to pass from SDL to the window component and on to the render frame, so a
    // few updates run before the frame is examined.
    for (int i = 0; i < 3; ++i) owned->update();
    const RenderFrame& frame = world.resource<const RenderFrame>();
    ASSERT_EQ(frame.window_width, 1920u);
    // The height limits the scale: 600 / 480 = 1.25, so the picture is 640 * 1.25 = 800 wide and
    // (1920 - 800) / 2 = 560 pixels remain on either side.
    ASSERT_TRUE(std::any_of(frame.passes.begin(), frame.passes.end(), [](const CameraPass& p) {
        return p.target == 0 && p.viewport == Viewport{560, 0, 800, 600};
    }));

    // An earlier frame left red everywhere, as a resize or a former state would.
    RenderFrame red;
    red.window_width = frame.window_width;
    red.window_height = frame.window_height;
    red.passes.push_back(CameraPass{.clear = Color::srgb(1, 0, 0)});
    (void)draw_and_read(world, red);

    // No update has run since the reference was taken, so this is still the app's own frame, now
    // drawn over the red one. Bars left uncleared would read back red.
    const RgbaImage shot = draw_and_read(world, frame);
    ASSERT_EQ(shot.width, 1920u);
    // 559 is the last column before the viewport starts at 560, so a bar one pixel too narrow is
    // noticed too.
    for (const uint32_t x : {0u, 10u, 559u})
        EXPECT_EQ(rgba_at(shot, x, 300), (std::array<int, 4>{0, 0, 0, 255})) << "left bar at " << x;
    EXPECT_EQ(rgba_at(shot, 561, 300), (std::array<int, 4>{0, 0, 255, 255}));  // the picture
}

}  // namespace
}  // namespace vask::test
