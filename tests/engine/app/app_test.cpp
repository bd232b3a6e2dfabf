#include <gtest/gtest.h>

#include "engine/app/game_app.hpp"
#include "engine/av/caption.hpp"
#include "engine/av/music.hpp"
#include "engine/av/transition.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/debug/plugin.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/pack.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/flow/steps.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/movie/playback.hpp"
#include "engine/scene/hub.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/screens/launcher.hpp"
#include "engine/screens/ui_plugin.hpp"
#include "engine/script/plugin.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/plugin.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/window.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

TEST(AppTest, the_game_is_assembled_with_its_window_state_and_fifteen_plugins)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    EXPECT_TRUE(app->has_plugin<LauncherPlugin>());
    EXPECT_TRUE(app->has_plugin<DebugPlugin>());
    EXPECT_TRUE(app->has_plugin<ScenePlugin>());
    EXPECT_TRUE(app->has_plugin<MusicPlugin>());
    EXPECT_TRUE(app->has_plugin<HubPlugin>());
    EXPECT_TRUE(app->has_plugin<ScriptPlugin>());
    EXPECT_TRUE(app->has_plugin<TransitionPlugin>());
    EXPECT_TRUE(app->has_plugin<CaptionPlugin>());
    EXPECT_TRUE(app->has_plugin<FlowPlugin>());
    EXPECT_TRUE(app->has_plugin<GameStatePlugin>());
    EXPECT_TRUE(app->has_plugin<MoviePlugin>());
    EXPECT_TRUE(app->has_plugin<CharsPlugin>());
    EXPECT_TRUE(app->has_plugin<BoxesPlugin>());
    EXPECT_TRUE(app->has_plugin<LogicHostPlugin>());
    EXPECT_TRUE(app->has_plugin<UiPlugin>());

    World& world = app->world();
    const Window& window = world.get<const Window>(*primary_window(world));
    EXPECT_EQ(window.title, "Zandor Reef Rescue");
    EXPECT_EQ(window.resolution.physical_width, 1280u);
    EXPECT_EQ(window.resolution.physical_height, 960u);
    EXPECT_FALSE(window.resolution.scale_factor_override);
    EXPECT_TRUE(world.has_resource<GameFolder>());
    EXPECT_FALSE(world.has_resource<Vfs>());

    test::step(*app, 3);
    EXPECT_EQ(test::app_state(*app), AppState::Intro);
    EXPECT_EQ((world.query<const Camera, const Camera2d>().without<OverlayCamera>().count()), 1u);
    EXPECT_EQ(world.resource<const ClearColor>().color, Color::black());
}

TEST(AppTest, a_carried_pack_becomes_the_game_data)
{
    ScratchDir dir("app-pack");
    write_test_file(dir / "vask", "EXE!");
    make_test_game_folder(dir / "game");
    ASSERT_TRUE(write_pack(dir / "vask", dir / "game", dir / "packed"));
    auto pack = open_pack(dir / "packed");
    ASSERT_TRUE(pack && pack->has_value());

    LogCapture log;
    App app;
    app.insert_resource(ManualClock{std::chrono::milliseconds(16)});
    assemble_game(app, MediaBackend::Headless, std::move(**pack));
    EXPECT_EQ(log.count(LogLevel::info, "vask", "game data: "), 1u);
    ASSERT_TRUE(app.world().has_resource<Vfs>());
    EXPECT_EQ(app.world().resource<const Vfs>().kind(), Vfs::Kind::Pack);
}

TEST(AppTest, a_game_written_with_its_own_text_key_shows_its_own_title_and_texts)
{
    constexpr uint8_t kKey = 0x5A;
    static_assert(kKey != kDefaultScrambleKey);
    ScratchDir dir("app-text-key");
    make_test_game_folder(dir / "game");
    write_test_file(dir / "game/Text/generic.qj3", write_line_file({"Yes", "No", "Locked"}, kKey));
    write_test_file(dir / "game/Text/errors.qj3", write_line_file({"Reef Title", "File missing"}, kKey));
    write_test_file(dir / "game/Text/menu1.qj3", write_line_file({"Resume", "Help"}, kKey));
    make_test_game_folder(dir / "plain");

    test::reset_test_config();
    auto app = test::make_game_app();
    World& world = app->world();
    test::step(*app);
    LogCapture log;
    world.insert_resource(*open_game_folder(dir / "game"));
    test::step(*app);
    EXPECT_EQ(text_key(world), kKey);
    EXPECT_EQ(world.get<const Window>(*primary_window(world)).title, "Reef Title");
    EXPECT_EQ(read_text_table(world, "Text/menu1"), (LineFile{"Resume", "Help"}));
    test::step(*app, 3);
    EXPECT_EQ(log.count(LogLevel::info, "vask::files", "learned from Text/generic"), 1u) << "logged once";

    // Another folder without the shared table: the built-in key again.
    world.insert_resource(*open_game_folder(dir / "plain"));
    test::step(*app);
    EXPECT_EQ(text_key(world), kDefaultScrambleKey);
    EXPECT_EQ(log.count(LogLevel::info, "vask::files", "(built in)"), 1u);
}

// A start without a display ends with the reason and how to run without one,
// rather than running unseen for ever.
TEST(AppTest, a_run_nobody_can_see_or_end_is_refused_with_how_to_run_without_a_display)
{
    const VideoProbe x11{"x11", "", false, false};
    const VideoProbe fallback{"offscreen", "", true, false};
    const VideoProbe asked{"offscreen", "", true, true};
    const VideoProbe none{"", "No available video device", false, false};
    // A driver that starts but opens no GL window: dummy draws nothing at all.
    const VideoProbe dummy{"dummy", "", true, true, "OpenGL support is either not configured in SDL or not available"};
    const VideoProbe no_gl{"x11", "", false, false, "no OpenGL 3.3 core context: GLXBadFBConfig"};
    using Args = std::vector<std::string>;
    struct Case {
        VideoProbe video;
        Args args;
        std::optional<std::string> first_line;
        bool how = true;  // says how to run without a display
    } cases[] = {
        {dummy,
         {"vask", "--quit-at", "1"},
         "could not open the window: OpenGL support is either not configured in SDL or not available"},
        {dummy, {"vask"}, "could not open the window: OpenGL support is either not configured in SDL or not available"},
        {no_gl, {"vask"}, "could not open the window: no OpenGL 3.3 core context: GLXBadFBConfig", false},
        {x11, {"vask"}, std::nullopt},
        {fallback, {"vask"}, "no display found (only SDL's offscreen video driver starts here)"},
        {fallback, {"vask", "--quit-at", "5s"}, "no display found (only SDL's offscreen video driver starts here)"},
        {fallback, {"vask", "--quit-at", "5s", "--quit-at", "menu01+2"}, std::nullopt},
        {asked,
         {"vask", "--shot", "a.png@1"},
         "SDL_VIDEODRIVER=offscreen shows no window, and without --quit-at or --screenshot nothing ends the run"},
        {asked, {"vask", "--quit-at", "1"}, std::nullopt},
        {asked, {"vask", "--screenshot", "s.png", "--at", "3"}, std::nullopt},
        {none, {"vask", "--quit-at", "1"}, "no display found (No available video device)"},
    };
    for (const Case& c : cases) {
        const auto why = display_refusal(c.video, read_command_line(c.args));
        SCOPED_TRACE(c.video.driver + " " + testing::PrintToString(c.args));
        ASSERT_EQ(why.has_value(), c.first_line.has_value());
        if (!why) continue;
        EXPECT_EQ(why->substr(0, why->find('\n')), *c.first_line);
        EXPECT_EQ(why->find("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VASK_FIXED_DT_MS=16 vask --quit-at") !=
                      std::string::npos,
                  c.how);
    }
}

// Only a window nobody sees, in a run that saves screenshots, skips drawing
// the frames between them; a memory check (no screenshots) draws them all.
TEST(AppTest, only_an_unseen_window_with_screenshots_draws_just_the_frames_read)
{
    const VideoProbe x11{"x11", "", false, false};
    const VideoProbe offscreen{"offscreen", "", true, true};
    using Args = std::vector<std::string>;
    const struct {
        VideoProbe video;
        Args args;
        bool only_read;
    } cases[] = {
        {offscreen, {"vask", "--screenshot", "s.png", "--at", "3"}, true},
        {offscreen, {"vask", "--quit-at", "4", "--shot", "a.png@1"}, true},
        {offscreen, {"vask", "--quit-at", "60", "--state", "loading"}, false},
        {offscreen, {"vask", "--quit-at", "4", "--shot"}, false},
        {x11, {"vask", "--screenshot", "s.png", "--at", "3"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(draws_only_read_frames(c.video, read_command_line(c.args)), c.only_read)
            << c.video.driver << " " << testing::PrintToString(c.args);
}

TEST(AppTest, adding_a_subsystem_plugin_twice_is_refused)
{
    EXPECT_DEATH(
        {
            App app;
            app.add_plugin<MusicPlugin>();
            app.add_plugin<ScenePlugin>();
        },
        "MusicPlugin");
}

}  // namespace
}  // namespace vask
