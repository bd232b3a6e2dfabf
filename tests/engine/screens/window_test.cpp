/*
 * Checks how the window's size, the app state and the keyboard drive the cameras, the window mode,
 * the pointer and the title. Table tests feed sizes straight to letterbox_viewport and
 * overlay_scale. The WindowTest cases build a small world, change a window field, a key or the
 * state resource, and call one system by hand, so no schedule is involved. The last test runs the
 * camera, pointer and full-screen systems through an app with its plugins and reads the outcome
 * after app.update().
 */
#include "engine/screens/window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/vfs.hpp"
#include "engine/screens/ui_plugin.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/window.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

// The picture is the largest 4:3 one that fits, in whole pixels rounded down, and the spare space
// is halved. For 1000 x 700 the height decides: 700 x 4 / 3 = 933.3 gives 933 wide, and (1000 -
// 933) / 2 = 33.5 gives the left edge 33.
TEST(LetterboxTest, the_game_picture_keeps_4_to_3_centred_in_the_window)
{
    struct Case {
        uint32_t w, h;
        std::optional<Viewport> vp;
    };
    // For 3 x 1000 the width decides: 3 x 3 / 4 = 2.25 gives 2 high, and (1000 - 2) / 2 = 499 puts
    // it in the middle. The four billion row needs products beyond 32 bits.
    const Case cases[] = {
        {1280, 960, Viewport{0, 0, 1280, 960}},
        {1920, 1080, Viewport{240, 0, 1440, 1080}},
        {1024, 1024, Viewport{0, 128, 1024, 768}},
        {1000, 700, Viewport{33, 0, 933, 700}},
        {1, 1, Viewport{0, 0, 1, 1}},  // a 0 x 0 picture is raised to 1 x 1
        {3, 1000, Viewport{0, 499, 3, 2}},
        {4000000000u, 3000000000u, Viewport{0, 0, 4000000000u, 3000000000u}},  // no overflow
        // Minimised: the cameras keep what they have.
        {0, 0, std::nullopt},
        {1280, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(letterbox_viewport(c.w, c.h), c.vp) << c.w << " x " << c.h;
}

// The scale is logic units per window unit, and the larger of 640 / width and 480 / height wins,
// so that neither side is cut off. At 640 x 1000 that is max(1.0, 0.48) = 1.0.
TEST(OverlayScaleTest, the_whole_logic_space_fits_the_window)
{
    struct Case {
        uint32_t w, h;
        float factor;
        std::optional<float> override_factor;
        std::optional<float> scale;
    };
    const Case cases[] = {
        {1280, 960, 1.0f, {}, 0.5f},
        {1920, 1080, 1.0f, {}, 480.0f / 1080.0f},
        {1920, 1080, 2.0f, {}, 480.0f / 540.0f},
        {1920, 1080, 2.0f, 1.0f, 480.0f / 1080.0f},  // the override wins
        {640, 1000, 1.0f, {}, 1.0f},                 // taller than 4:3: full width
        {320, 240, 1.0f, {}, 2.0f},
        {0, 0, 1.0f, {}, std::nullopt},  // minimised: keep the previous scale
        {1280, 0, 1.0f, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        WindowResolution r;
        r.physical_width = c.w;
        r.physical_height = c.h;
        r.scale_factor = c.factor;
        r.scale_factor_override = c.override_factor;
        const std::optional<float> got = overlay_scale(r);
        ASSERT_EQ(got.has_value(), c.scale.has_value()) << c.w << " x " << c.h;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.scale) << c.w << " x " << c.h;
        }
    }
}

// A world with one primary window, a scene camera, the overlay camera and a
// camera drawing into an image.
class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        app.init_state(AppState::Launcher);
        app.init_resource<ButtonInput<KeyCode>>();
        Window w;
        w.resolution.physical_width = 1920;
        w.resolution.physical_height = 1080;
        window = world().spawn(std::move(w), PrimaryWindow{});
        scene_camera = world().spawn(Camera{}, Camera2d{}, Projection{OrthographicProjection{}});
        spawn_overlay_camera(world());
        overlay = *world().query<const OverlayCamera>().first();
        Camera to_image;
        to_image.target = world().init_resource<Assets<Image>>().add(Image{});
        image_camera = world().spawn(std::move(to_image), Camera3d{});
    }

    World& world() { return app.world(); }
    // Replaces the current state directly, without NextState, so the new state holds at once and
    // no frame is needed to apply it.
    void set_state(AppState s) { world().insert_resource(State<AppState>(s)); }
    std::optional<Viewport> viewport(Entity e) { return world().get<const Camera>(e).viewport; }
    Window& win() { return world().get<Window>(window); }
    ButtonInput<KeyCode>& keys() { return world().resource<ButtonInput<KeyCode>>(); }

    App app;
    Entity window, scene_camera, overlay, image_camera;
};

// Walks in and out of both game states: entering one sets the viewport, and going back to a state
// before the game must clear it again. The camera with an image target must stay without one.
TEST_F(WindowTest, the_game_states_letterbox_every_window_camera)
{
    const Viewport wide{240, 0, 1440, 1080};
    for (AppState s : {AppState::Playing, AppState::Movie}) {
        set_state(s);
        letterbox_cameras(world());
        EXPECT_EQ(viewport(scene_camera), wide) << app_state_name(s);
        EXPECT_EQ(viewport(overlay), wide);
        EXPECT_FALSE(viewport(image_camera));  // draws into its image, not the window
        for (AppState before : {AppState::Intro, AppState::Launcher, AppState::Loading}) {
            set_state(before);
            letterbox_cameras(world());
            EXPECT_FALSE(viewport(scene_camera)) << app_state_name(before);
            EXPECT_FALSE(viewport(overlay));
            // Restores the viewport, so the next pass clears a set one instead of testing an
            // already empty one, and the loops end in a game state for the resize below.
            set_state(s);
            letterbox_cameras(world());
        }
    }
    // A resize is followed; a minimised window leaves the cameras alone.
    win().resolution.physical_width = 1024;
    win().resolution.physical_height = 1024;
    letterbox_cameras(world());
    EXPECT_EQ(viewport(scene_camera), (Viewport{0, 128, 1024, 768}));
    // letterbox_viewport gives no value for 0 x 0, and that must leave the last viewport alone
    // rather than clear it.
    win().resolution.physical_width = 0;
    win().resolution.physical_height = 0;
    letterbox_cameras(world());
    EXPECT_EQ(viewport(scene_camera), (Viewport{0, 128, 1024, 768}));

    // Without exactly one primary window nothing happens.
    world().despawn(window);
    // Launcher would clear the viewport if the window were still there, so a viewport that remains
    // shows that the system left the cameras alone.
    set_state(AppState::Launcher);
    letterbox_cameras(world());
    EXPECT_TRUE(viewport(scene_camera));
}

TEST_F(WindowTest, the_overlay_scale_follows_the_window_and_survives_odd_frames)
{
    auto scale = [&] { return world().get<Projection>(overlay).orthographic()->scale; };
    fit_view_to_window(world());
    EXPECT_FLOAT_EQ(scale(), 480.0f / 1080.0f);
    win().resolution.physical_width = 1280;
    win().resolution.physical_height = 960;
    fit_view_to_window(world());
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    // The scene camera is fitted elsewhere.
    EXPECT_EQ(world().get<Projection>(scene_camera).orthographic()->scale, 1.0f);

    win().resolution.physical_width = 0;
    fit_view_to_window(world());
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    win().resolution.physical_width = 1920;
    win().resolution.physical_height = 1080;
    // The second window carries no PrimaryWindow marker, yet it stops the fit. The size set above
    // would give 480 / 1080 = 0.444, so a scale still at 0.5 proves that nothing was written.
    const Entity second = world().spawn(Window{});
    fit_view_to_window(world());
    EXPECT_FLOAT_EQ(scale(), 0.5f);  // two windows: unchanged
    world().despawn(second);
    world().despawn(window);
    fit_view_to_window(world());
    EXPECT_FLOAT_EQ(scale(), 0.5f);  // none: unchanged
}

TEST_F(WindowTest, alt_enter_switches_between_a_window_and_borderless_full_screen)
{
    // A fresh press of k in a new frame; other held keys stay held.
    auto press = [&](KeyCode k) {
        // Releasing first makes the press a new one even if k was still held, and clear drops the
        // marks of the frame before. Without this, a second Enter would not count as a fresh
        // press.
        keys().release(k);
        keys().clear();
        keys().press(k);
        toggle_fullscreen(world());
    };
    press(KeyCode::Enter);
    EXPECT_EQ(win().mode, WindowMode::Windowed);  // Enter alone

    press(KeyCode::AltLeft);
    EXPECT_EQ(win().mode, WindowMode::Windowed);
    press(KeyCode::Enter);
    EXPECT_EQ(win().mode, WindowMode::BorderlessFullscreen);
    press(KeyCode::Enter);  // Alt still held: twice toggles twice
    EXPECT_EQ(win().mode, WindowMode::Windowed);
    keys().clear();
    toggle_fullscreen(world());  // Enter held, not pressed this frame
    EXPECT_EQ(win().mode, WindowMode::Windowed);

    // Forgets the left Alt still held from above, so the right Alt has to do the work alone.
    keys().reset_all();
    press(KeyCode::AltRight);
    press(KeyCode::NumpadEnter);
    EXPECT_EQ(win().mode, WindowMode::BorderlessFullscreen);

    keys().reset_all();
    press(KeyCode::AltLeft);
    keys().release(KeyCode::AltLeft);
    press(KeyCode::Enter);  // Alt released before Enter
    EXPECT_EQ(win().mode, WindowMode::BorderlessFullscreen);

    keys().reset_all();
    // Starts from the other full-screen mode: the toggle goes to a window from there, not to
    // borderless.
    win().mode = WindowMode::Fullscreen;
    press(KeyCode::AltLeft);
    press(KeyCode::Enter);
    EXPECT_EQ(win().mode, WindowMode::Windowed);
}

TEST_F(WindowTest, the_system_pointer_shows_only_before_the_game_starts)
{
    const std::pair<AppState, bool> cases[] = {{AppState::Intro, true},    {AppState::Launcher, true},
                                               {AppState::Loading, false}, {AppState::Playing, false},
                                               {AppState::Movie, false},   {AppState::Launcher, true}};
    for (const auto& [s, visible] : cases) {
        set_state(s);
        system_cursor_visibility(world());
        EXPECT_EQ(win().cursor.visible, visible) << app_state_name(s);
    }
}

// Builds a game folder whose Text/errors.qj3 holds the lines, or has no such file when lines is
// empty. The folder has a fixed name and is wiped on each call, so an errors file of an earlier
// call cannot leak into the next.
fs::path game_folder_with_errors(const std::vector<std::string>& lines)
{
    const char* tmp = std::getenv("VASK_TEST_TMP");
    const fs::path root = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / "window-title-game";
    fs::remove_all(root);
    fs::create_directories(root / "Text");
    if (!lines.empty()) {
        const std::vector<uint8_t> bytes = write_line_file(lines);
        std::ofstream out(root / "Text" / "errors.qj3", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return root;
}

// set_window_title keeps trying until game data is there, then marks the attempt done whether or
// not a title was found. The title is the first line of the errors file; a missing file or an
// empty first line leaves the old one.
TEST_F(WindowTest, the_title_comes_from_the_game_texts_once_the_data_is_open)
{
    win().title = "start";
    WindowTitleAttempt attempt;
    set_window_title(world(), attempt);
    EXPECT_FALSE(attempt.done);  // no game data yet
    EXPECT_EQ(win().title, "start");

    world().insert_resource(*open_game_folder(game_folder_with_errors({"Zandor Reef Rescue \xC3\xA9", "other"})));
    set_window_title(world(), attempt);
    EXPECT_TRUE(attempt.done);
    EXPECT_EQ(win().title, "Zandor Reef Rescue \xC3\xA9");
    win().title = "changed";
    set_window_title(world(), attempt);
    EXPECT_EQ(win().title, "changed");  // tried once per run

    for (const std::vector<std::string>& lines : {std::vector<std::string>{}, std::vector<std::string>{"", "second"}}) {
        world().insert_resource(*open_game_folder(game_folder_with_errors(lines)));
        win().title = "start";
        WindowTitleAttempt fresh;
        set_window_title(world(), fresh);
        EXPECT_TRUE(fresh.done);
        EXPECT_EQ(win().title, "start");
    }
}

// The systems as the plugins schedule them, in a headless app.
TEST(WindowScheduleTest, the_plugins_run_the_window_systems_every_frame)
{
    App app;
    app.insert_resource(ManualClock{std::chrono::milliseconds(16)});
    Window w;
    w.resolution.physical_width = 1000;
    w.resolution.physical_height = 700;
    app.add_plugin(DefaultPlugins{w, MediaBackend::Headless});
    app.init_state(AppState::Launcher);
    app.insert_resource(game_state_default());
    app.init_resource<CurrentScene>();  // the scene runtime's; the interface reads the view offset
    app.add_plugin<TransitionPlugin>();
    app.add_plugin<UiPlugin>();
    World& world = app.world();
    // The first frame runs in Launcher: the pointer shows and there is no viewport, but the
    // overlay is already fitted, with max(640 / 1000, 480 / 700) = 0.686.
    app.update();
    const Entity window = *primary_window(world);
    const Entity overlay = *world.query<const OverlayCamera>().first();
    EXPECT_TRUE(world.get<const Window>(window).cursor.visible);
    EXPECT_FALSE(world.get<const Camera>(overlay).viewport);
    EXPECT_FLOAT_EQ(world.get<Projection>(overlay).orthographic()->scale, 480.0f / 700.0f);

    // This only asks for the change. One update has to apply it and then run the pointer and
    // letterbox systems, or the checks below would still see the launcher's values.
    world.resource<NextState<AppState>>().set(AppState::Playing);
    app.update();
    EXPECT_FALSE(world.get<const Window>(window).cursor.visible);
    EXPECT_EQ(world.get<const Camera>(overlay).viewport, (Viewport{33, 0, 933, 700}));

    world.resource<InputQueue>().events.push_back(RawInput::key_down(KeyCode::AltLeft));
    world.resource<InputQueue>().events.push_back(RawInput::key_down(KeyCode::Enter));
    app.update();
    EXPECT_EQ(world.get<const Window>(window).mode, WindowMode::BorderlessFullscreen);
}

}  // namespace
}  // namespace vask
