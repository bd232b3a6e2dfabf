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
#include "tests/support/gl_test_support.hpp"

namespace vask {
namespace {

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
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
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

// A window nobody sees draws a frame only for a screenshot, or when the frame
// draws over the one before: then that one first, as every frame would have
// been drawn. Passes into images wait the same way, each image's last one.
TEST(GlRenderer, a_window_drawn_only_when_read_skips_frames_but_not_what_a_later_frame_shows)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.resolution.physical_width = 320;
    window.resolution.physical_height = 240;
    App app;
    app.add_plugin(DefaultPlugins{window, MediaBackend::Windowed});
    app.insert_resource(ManualClock{std::chrono::milliseconds(10)});
    World& w = app.world();
    auto& images = w.resource<Assets<Image>>();
    auto& backend = *w.resource<SdlWindowResource>().window;
    backend.draw_only_when_read(true);

    const Entity camera =
        w.spawn(Camera{.clear_color = ClearColorConfig::custom(Color::srgb(0, 0, 0.5f))}, Camera2d{}, Transform{});
    Handle<Image> target = images.add(Image::new_render_target(16, 16));
    const Entity into_image =
        w.spawn(Camera{.order = -1, .clear_color = ClearColorConfig::custom(Color::srgb(0, 1, 0)), .target = target},
                Camera2d{}, RenderLayers::layer(1), Transform{});
    Handle<Image> white = images.add(solid(1, 1, {{255, 255, 255, 255}}));
    const Entity sprite =
        w.spawn(Sprite{.image = white, .color = Color::srgb(1, 0, 0), .custom_size = glm::vec2(20, 20)},
                Transform::from_xyz(-100, 0, 0));
    auto window_now = [&] { return backend.renderer().read_window(320, 240); };
    auto move_to = [&](float x) { w.get<Transform>(sprite).translation.x = x; };

    request_screenshot(w, tmp_dir() / "read_frames.png");
    app.update();
    EXPECT_TRUE(near(window_now(), 60, 120, {255, 0, 0}));  // the screenshot's frame is drawn

    move_to(0);
    w.get<Camera>(into_image).clear_color = ClearColorConfig::custom(Color::srgb(1, 1, 0));
    app.update();
    RgbaImage img = window_now();
    EXPECT_TRUE(near(img, 60, 120, {255, 0, 0})) << "a frame nobody reads is not drawn";
    EXPECT_TRUE(near(img, 160, 120, {0, 0, 128}));
    const auto undrawn_image = backend.renderer().read_target(target.id());
    ASSERT_TRUE(undrawn_image);
    EXPECT_TRUE(near(*undrawn_image, 8, 8, {0, 255, 0})) << "nor is its pass into an image";

    // The camera into the image stops, and the image shows: as that camera
    // drew it last. A frame that does not clear the window shows the skipped
    // frame under it.
    w.despawn(into_image);
    w.spawn(Sprite{.image = target, .custom_size = glm::vec2(20, 20)}, Transform::from_xyz(-50, 0, 1));
    move_to(100);
    w.get<Camera>(camera).clear_color = ClearColorConfig::none();
    app.update();
    img = window_now();
    EXPECT_TRUE(near(img, 110, 120, {255, 255, 0})) << "the image as its camera last drew it";
    EXPECT_TRUE(near(img, 60, 120, {0, 0, 128})) << "the skipped frame's clear";
    EXPECT_TRUE(near(img, 160, 120, {255, 0, 0})) << "the skipped frame's sprite";
    EXPECT_TRUE(near(img, 260, 120, {255, 0, 0}));
}

TEST(GlRenderer, frees_gpu_copies_of_dropped_assets_and_refuses_broken_meshes)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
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

// Bytes that differ between two pictures of one size, with the first place.
::testing::AssertionResult same_pixels(const RgbaImage& a, const RgbaImage& b)
{
    if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "sizes differ";
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i] && differ++ == 0) first = i;
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " bytes differ, the first at pixel (" << first / 4 % a.width
                                         << ", " << first / 4 / a.width << ")";
}

// A small picture of varied texels with partial alpha, one per seed.
Image varied(uint32_t w, uint32_t h, uint32_t seed, ImageSampler sampler, bool mips = false)
{
    Image img;
    img.width = w;
    img.height = h;
    img.sampler = sampler;
    uint32_t lw = w, lh = h;
    for (;;) {
        std::vector<uint8_t> px(size_t{lw} * lh * 4);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 73 + seed * 151 + lw * 7) % 256);
        for (size_t i = 3; i < px.size(); i += 4) px[i] = static_cast<uint8_t>(128 + px[i] / 2);
        img.levels.push_back(std::move(px));
        if (!mips || (lw == 1 && lh == 1)) break;
        lw = lw > 1 ? lw / 2 : 1;
        lh = lh > 1 ? lh / 2 : 1;
    }
    return img;
}

// Sprites of several shapes and samplers, tinted, flipped, rotated and
// scaled to fractions of a pixel, in and out of one depth run, with text and
// a render target among them: the picture must not change by a single byte
// when images of one shape share an array texture, and the run of one shape
// must be one draw.
TEST(GlRenderer, draws_sprites_from_shared_arrays_exactly_as_from_their_own_textures)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.resolution.physical_width = 320;
    window.resolution.physical_height = 240;
    App app;
    app.add_plugin(DefaultPlugins{window, MediaBackend::Windowed});
    app.insert_resource(ManualClock{std::chrono::milliseconds(10)});
    World& w = app.world();
    auto& images = w.resource<Assets<Image>>();
    w.spawn(Camera{.clear_color = ClearColorConfig::custom(Color::srgb(0.2f, 0.3f, 0.4f))}, Camera2d{}, Transform{});

    ImageSampler repeat = ImageSampler::linear();
    repeat.address_u = repeat.address_v = AddressMode::Repeat;
    std::vector<Handle<Image>> same_shape, mixed;
    for (uint32_t i = 0; i < 4; ++i) same_shape.push_back(images.add(varied(5, 3, i, ImageSampler::linear())));
    mixed.push_back(images.add(varied(5, 3, 9, ImageSampler::nearest())));
    mixed.push_back(images.add(varied(4, 4, 10, repeat)));
    mixed.push_back(images.add(varied(8, 8, 11, ImageSampler::linear(), true)));
    mixed.push_back(same_shape[1]);
    Handle<Image> target = images.add(Image::new_render_target(16, 16));
    w.spawn(Camera{.order = -1, .clear_color = ClearColorConfig::custom(Color::srgb(1, 0.5f, 0)), .target = target},
            Camera2d{}, RenderLayers::layer(1), Transform{});
    mixed.push_back(target);

    // 40 sprites of one shape, back to back in depth, then a mix.
    for (int i = 0; i < 40; ++i)
        w.spawn(Sprite{.image = same_shape[static_cast<size_t>(i % 4)],
                       .color = Color::srgba(1, 1 - 0.01f * static_cast<float>(i), 1, 0.9f),
                       .custom_size = glm::vec2(13.3f + static_cast<float>(i % 7), 9.7f),
                       .flip_x = i % 3 == 0},
                Transform::from_xyz(-150.3f + 7.1f * static_cast<float>(i), 60.0f + 1.37f * static_cast<float>(i % 5),
                                    static_cast<float>(i)));
    for (int i = 0; i < 30; ++i) {
        Transform t = Transform::from_xyz(-140.0f + 9.6f * static_cast<float>(i),
                                          -30.0f - 2.3f * static_cast<float>(i % 4), 100.0f + static_cast<float>(i));
        t.rotation = glm::quat(glm::vec3(0, 0, 0.13f * static_cast<float>(i)));
        w.spawn(Sprite{.image = mixed[static_cast<size_t>(i) % mixed.size()],
                       .color = Color::srgba(1, 1, 1, 0.75f),
                       .custom_size = glm::vec2(3.3f + static_cast<float>(i % 9) * 2.9f, 17.1f),
                       .flip_x = i % 2 == 0,
                       .flip_y = i % 5 == 0},
                t);
    }
    w.spawn(Text2d{.text = "Same\npixels", .font_size = 21}, Transform::from_xyz(3.5f, -90.25f, 200));
    app.update();
    app.update();

    GlRenderer& renderer = w.resource<SdlWindowResource>().window->renderer();
    auto draw = [&] {
        renderer.render(w.resource<const RenderFrame>(), images, w.resource<const Assets<Mesh>>());
        return renderer.read_window(320, 240);
    };
    const RgbaImage batched = draw();
    const uint32_t batched_draws = renderer.draw_calls();
    renderer.set_sprite_arrays(false);
    const RgbaImage single = draw();
    const uint32_t single_draws = renderer.draw_calls();
    EXPECT_TRUE(same_pixels(batched, single));
    EXPECT_GE(single_draws, batched_draws + 39) << "the run of one shape is not one draw";
    size_t drawn = 0;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) drawn += !near(batched, x, y, {51, 77, 102}, 0);
    EXPECT_GT(drawn, 5000u) << "the scene is missing";
}

// Layers of one array: an array that grows keeps the images it had, a
// changed image shows its new pixels, an image that changes shape moves, and
// dropping every image frees every array.
TEST(GlRenderer, keeps_sprite_array_layers_in_step_with_their_images)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.resolution.physical_width = 64;
    window.resolution.physical_height = 16;
    std::string error;
    auto sdl = SdlWindow::open(window, true, error);
    ASSERT_NE(sdl, nullptr) << error;
    GlRenderer& r = sdl->renderer();
    Assets<Image> images;
    const Assets<Mesh> meshes;
    // Eight quads side by side, 8 pixels each, in clip space.
    RenderFrame frame;
    frame.window_width = 64;
    frame.window_height = 16;
    frame.passes.push_back(CameraPass{.clear = Color::black(), .quad_count = 8});
    std::vector<Handle<Image>> hs;
    for (uint8_t i = 0; i < 8; ++i) {
        hs.push_back(images.add(solid(2, 2, {{i, 10, 20, 255}, {i, 10, 20, 255}, {i, 10, 20, 255}, {i, 10, 20, 255}})));
        QuadDraw q;
        const float x0 = -1 + i * 0.25f, x1 = x0 + 0.25f;
        q.corners[0] = {x0, -1, 0}, q.corners[1] = {x1, -1, 0}, q.corners[2] = {x1, 1, 0}, q.corners[3] = {x0, 1, 0};
        q.texture = hs.back().id();
        frame.quads.push_back(q);
    }
    auto colour_at = [&](int quad) {
        r.render(frame, images, meshes);
        RgbaImage img = r.read_window(64, 16);
        const uint8_t* p = img.at(static_cast<uint32_t>(quad) * 8 + 4, 8);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Eight images of one shape: the array grew from one layer to eight.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(colour_at(i), (std::array<int, 3>{i, 10, 20})) << "quad " << i;
    EXPECT_EQ(r.sprite_array_count(), 1u);
    EXPECT_EQ(r.texture_count(), 8u);
    EXPECT_EQ(r.draw_calls(), 1u);

    // New pixels in the same storage, as a movie's frames come.
    images.get_mut(hs[2])->levels[0] =
        solid(2, 2, {{200, 0, 0, 255}, {200, 0, 0, 255}, {200, 0, 0, 255}, {200, 0, 0, 255}}).levels[0];
    EXPECT_EQ(colour_at(2), (std::array<int, 3>{200, 0, 0}));
    EXPECT_EQ(colour_at(3), (std::array<int, 3>{3, 10, 20}));

    // Another shape: its own array, while the others stay.
    *images.get_mut(hs[5]) = solid(1, 1, {{0, 250, 0, 255}});
    EXPECT_EQ(colour_at(5), (std::array<int, 3>{0, 250, 0}));
    EXPECT_EQ(colour_at(6), (std::array<int, 3>{6, 10, 20}));
    EXPECT_EQ(r.sprite_array_count(), 2u);

    hs.clear();
    r.render(frame, images, meshes);
    EXPECT_EQ(r.texture_count(), 0u);
    EXPECT_EQ(r.sprite_array_count(), 0u);
}

// A window asked to be far larger than any GPU draws (100000 pixels a side)
// is held to the GPU's limit, and a read-back beyond it is refused, never
// thrown out of the frame.
TEST(GlRenderer, holds_windows_and_read_backs_to_the_gpus_limits)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.resolution.physical_width = 32;
    window.resolution.physical_height = 32;
    std::string error;
    auto sdl = SdlWindow::open(window, true, error);
    ASSERT_NE(sdl, nullptr) << error;
    GlRenderer& r = sdl->renderer();
    const uint32_t limit = r.max_surface_size();
    EXPECT_GE(limit, 1024u);  // every GL 3.3 GPU draws at least this much

    Window huge = window;
    huge.resolution.physical_width = 100000;
    huge.resolution.physical_height = 100000;
    sdl->apply_settings(huge);
    uint32_t w = 0, h = 0;
    float scale = 0;
    sdl->query_size(w, h, scale);
    EXPECT_LE(w, limit);
    EXPECT_LE(h, limit);

    RgbaImage none;
    EXPECT_NO_THROW(none = r.read_window(100000, 100000));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(r.read_window(limit + 1, 1).empty());
}

// A surface that kept its size under a larger window: the read-back covers
// the surface and leaves the rest black, never whatever memory held.
TEST(GlRenderer, reads_back_only_the_surface_a_window_really_has)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    Window window;
    window.resolution.physical_width = 16;
    window.resolution.physical_height = 16;
    std::string error;
    auto sdl = SdlWindow::open(window, true, error);
    ASSERT_NE(sdl, nullptr) << error;
    GlRenderer& r = sdl->renderer();
    RenderFrame frame;
    frame.window_width = frame.window_height = 16;
    frame.passes.push_back(CameraPass{.clear = Color::srgb(1, 0, 0)});
    r.render(frame, Assets<Image>{}, Assets<Mesh>{});
    r.set_readable_size(8, 4);
    RgbaImage img = r.read_window(16, 16);
    ASSERT_EQ(img.width, 16u);
    ASSERT_EQ(img.pixels.size(), 16u * 16 * 4);
    EXPECT_TRUE(near(img, 0, 15, {255, 0, 0}));  // the surface's bottom-left corner
    EXPECT_TRUE(near(img, 7, 12, {255, 0, 0}));
    for (auto [x, y] : {std::pair{8u, 15u}, {0u, 11u}, {15u, 0u}}) {
        EXPECT_TRUE(near(img, x, y, {0, 0, 0}, 0)) << x << ", " << y;
        EXPECT_EQ(img.at(x, y)[3], 0);
    }
}

}  // namespace
}  // namespace vask
