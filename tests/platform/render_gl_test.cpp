#include "platform/render_gl.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/hierarchy.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/screenshot.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/ui.hpp"
#include "tests/platform/media_fixture.hpp"

// The system's GL stack (Mesa, EGL, Wayland) keeps some allocations until the
// process ends; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL\nleak:libGLX\nleak:libgallium\nleak:_dri.so\nleak:libLLVM\nleak:libwayland\nleak:libglapi\n"
           "leak:libdrm\nleak:libgbm\nleak:libxcb\nleak:libX11\n";
}

namespace vask {
namespace {

// Keeps the GL library loaded for the whole run, so the stack above is not
// unloaded between tests (which would also hide its name from the suppressions).
const bool gl_library_held = [] {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    return true;
}();

std::filesystem::path tmp_dir()
{
    const char* t = std::getenv("VASK_TEST_TMP");
    std::filesystem::path dir = t ? t : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    return dir;
}

Image solid(uint32_t w, uint32_t h, std::initializer_list<std::array<uint8_t, 4>> texels)
{
    std::vector<uint8_t> px;
    for (const auto& t : texels) px.insert(px.end(), t.begin(), t.end());
    return Image::from_pixels(w, h, std::move(px), ImageSampler::nearest());
}

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult near(const RgbaImage& img, uint32_t x, uint32_t y, Rgb want, int tol = 3)
{
    const uint8_t* p = img.at(x, y);
    if (std::abs(p[0] - want.r) <= tol && std::abs(p[1] - want.g) <= tol && std::abs(p[2] - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int{p[0]} << " " << int{p[1]}
                                         << " " << int{p[2]} << ", expected " << want.r << " " << want.g << " "
                                         << want.b;
}

// Window 320 x 240 at scale 1: world (x, y) is pixel (160 + x, 120 - y).
TEST(GlRenderer, draws_a_scene_of_sprites_text_ui_and_a_skinned_mesh_in_a_render_target)
{
    if (!gl_context_available()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.title = "render test";
    window.resolution.physical_width = 320;
    window.resolution.physical_height = 240;
    App app;
    app.add_plugin(DefaultPlugins{window, MediaBackend::Windowed});
    app.insert_resource(ManualClock{std::chrono::milliseconds(10)});
    World& w = app.world();
    auto& images = w.resource<Assets<Image>>();

    // Scene camera clears to dark blue; the overlay camera on layer 31 does not clear.
    w.spawn(Camera{.order = 0, .clear_color = ClearColorConfig::custom(Color::srgb(0, 0, 0.5f))}, Camera2d{},
            Transform{});
    w.spawn(Camera{.order = 10, .clear_color = ClearColorConfig::none()}, Camera2d{}, RenderLayers::layer(31),
            Transform{});
    Handle<Image> white = images.add(solid(1, 1, {{255, 255, 255, 255}}));
    w.spawn(Sprite{.image = white, .color = Color::srgb(1, 0, 0), .custom_size = glm::vec2(40, 40)},
            Transform::from_xyz(-100, 50, 0));
    Handle<Image> green_blue = images.add(solid(2, 1, {{0, 255, 0, 255}, {0, 0, 255, 255}}));
    w.spawn(Sprite{.image = green_blue, .custom_size = glm::vec2(40, 20), .flip_x = true},
            Transform::from_xyz(-40, 50, 0));
    w.spawn(Sprite{.image = white, .color = Color::srgb(1, 1, 0), .custom_size = glm::vec2(10, 10)},
            Transform::from_xyz(-90, 50, 0), RenderLayers::layer(31));
    w.spawn(Text2d{.text = "Hi", .font_size = 32}, Transform::from_xyz(0, -80, 1));

    // A 3D camera draws a two-bone skinned quad into a 64 x 64 image that a sprite shows.
    Handle<Image> target = images.add(Image::new_render_target(64, 64));
    w.spawn(Camera{.order = -1, .clear_color = ClearColorConfig::custom(Color::srgb(0, 1, 0)), .target = target},
            Camera3d{}, Projection{PerspectiveProjection{.fov = 1.5707964f}}, RenderLayers::layer(1),
            Transform::from_xyz(0, 0, 2));
    Mesh quad;
    quad.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    quad.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad.joint_indices = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    quad.joint_weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    // Top-left texel is cut away by the alpha mask.
    Handle<Image> tex =
        images.add(solid(2, 2, {{255, 0, 255, 0}, {255, 0, 255, 255}, {255, 0, 255, 255}, {255, 0, 255, 255}}));
    auto mat = w.resource<Assets<StandardMaterial>>().add(StandardMaterial{.base_color_texture = tex});
    Entity root = w.spawn(Transform{});
    Entity bone0 = w.spawn(Transform{});
    Entity bone1 = w.spawn(Transform::from_xyz(0, 0.5f, 0));
    set_parent(w, bone0, root);
    set_parent(w, bone1, bone0);
    auto ibp = w.resource<Assets<SkinnedMeshInverseBindposes>>().add({{glm::mat4(1.0f), glm::mat4(1.0f)}});
    Entity skinned = w.spawn(Mesh3d{w.resource<Assets<Mesh>>().add(quad)}, MeshMaterial3d{mat},
                             SkinnedMesh{ibp, {bone0, bone1}}, Transform{}, RenderLayers::layer(1));
    set_parent(w, skinned, root);
    w.spawn(Sprite{.image = target}, Transform::from_xyz(100, -60, 0));

    // UI panel at the top-left with a button inside.
    Node panel;
    panel.margin = Edges{10, 0, 10, 0};
    panel.width = Val::px(100);
    panel.height = Val::px(40);
    panel.padding = Edges::all(6);
    panel.border = Edges::all(2);
    Entity p = w.spawn(panel, BackgroundColor{Color::srgb(0.5f, 0.5f, 0.5f)}, BorderColor{Color::srgb(1, 1, 0)});
    Node button;
    button.width = Val::px(40);
    button.height = Val::px(20);
    Entity b = w.spawn(button, Button{}, BackgroundColor{Color::srgb(0, 0, 1)});
    set_parent(w, b, p);

    const auto png = tmp_dir() / "render_scene.png";
    std::filesystem::remove(png);
    app.update();  // lays the UI out
    request_screenshot(w, png);
    app.update();
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 100u);

    // Draw the same frame again and read it back before any swap.
    auto& backend = *w.resource<SdlWindowResource>().window;
    backend.renderer().render(w.resource<const RenderFrame>(), images, w.resource<const Assets<Mesh>>());
    RgbaImage img = backend.renderer().read_window(320, 240);

    EXPECT_TRUE(near(img, 300, 230, {0, 0, 128}));  // clear colour
    EXPECT_TRUE(near(img, 50, 70, {255, 0, 0}));    // tinted sprite
    EXPECT_TRUE(near(img, 70, 70, {255, 255, 0}));  // overlay camera drew over it without clearing
    EXPECT_TRUE(near(img, 110, 70, {0, 0, 255}));   // flipped: blue on the left
    EXPECT_TRUE(near(img, 130, 70, {0, 255, 0}));
    // Render target at pixels 228..292 x 148..212: target pixel (tx, ty) is (228 + tx, 148 + ty).
    EXPECT_TRUE(near(img, 228 + 5, 148 + 5, {0, 255, 0}));      // target's own clear
    EXPECT_TRUE(near(img, 228 + 20, 148 + 15, {0, 255, 0}));    // masked texel shows the clear
    EXPECT_TRUE(near(img, 228 + 40, 148 + 11, {255, 0, 255}));  // raised by the second bone
    EXPECT_TRUE(near(img, 228 + 40, 148 + 40, {255, 0, 255}));
    EXPECT_TRUE(near(img, 60, 45, {128, 128, 128}));  // UI panel
    EXPECT_TRUE(near(img, 11, 30, {255, 255, 0}));    // its border
    EXPECT_TRUE(near(img, 30, 28, {0, 0, 255}));      // the button
    int bright = 0;
    for (uint32_t y = 180; y < 220; ++y)
        for (uint32_t x = 140; x < 180; ++x) bright += img.at(x, y)[0] > 200 && img.at(x, y)[2] > 200;
    EXPECT_GT(bright, 20);  // the text "Hi"
}

TEST(GlRenderer, frees_gpu_copies_of_dropped_assets_and_refuses_broken_meshes)
{
    if (!gl_context_available()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.resolution.physical_width = 64;
    window.resolution.physical_height = 64;
    std::string error;
    auto sdl = SdlWindow::open(window, true, error);
    ASSERT_NE(sdl, nullptr) << error;
    Assets<Image> images;
    Assets<Mesh> meshes;
    RenderFrame frame;
    frame.window_width = frame.window_height = 64;
    frame.passes.push_back(CameraPass{.quad_count = 1});
    QuadDraw q;
    Handle<Image> h = images.add(solid(1, 1, {{1, 2, 3, 255}}));
    q.texture = h.id();
    frame.quads.push_back(q);
    Mesh broken;
    broken.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    broken.indices = {0, 1, 7};  // past the vertex list
    Handle<Mesh> mh = meshes.add(broken);
    frame.passes[0].mesh_count = 1;
    frame.meshes.push_back(MeshDraw{.mesh = mh.id()});
    LogCapture log;
    sdl->renderer().render(frame, images, meshes);
    sdl->renderer().render(frame, images, meshes);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::render", "refused"), 1u);
    EXPECT_EQ(sdl->renderer().texture_count(), 1u);
    EXPECT_EQ(sdl->renderer().mesh_count(), 1u);
    h.reset();
    mh.reset();
    sdl->renderer().render(frame, images, meshes);
    EXPECT_EQ(sdl->renderer().texture_count(), 0u);
    EXPECT_EQ(sdl->renderer().mesh_count(), 0u);
}

}  // namespace
}  // namespace vask
