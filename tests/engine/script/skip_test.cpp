// Skipping a running script: the closing jump, the scene leave, and the skips
// that are refused or do nothing.
#include <gtest/gtest.h>

#include "engine/av/caption.hpp"
#include "tests/engine/script/script_fixture.hpp"

namespace vask::test {
namespace {

TEST(ScriptSkip, a_skip_jumps_to_the_closing_run_unless_it_is_already_there)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> lines;
        size_t pc_after;  // where the skip left pc, as logged
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"waiting before the ending",
         {{"idle", "5"}, {"sound", "beep"}, {"transition", "letterbox"}, {"script", "next"}},
         2,
         {}},
        {"already in the ending", {{"sound", "beep"}, {"transition", "close"}, {"script", "next"}}, 2, {"beep"}},
        {"nothing but an ending", {{"transition", "close"}, {"script", "next"}}, 1, {}},
    };
    ScriptGame game;
    for (size_t i = 0; i < std::size(cases); ++i) game.script(fmt::format("s{}", i), cases[i].lines);
    auto app = game.play();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        app->world().remove_resource<ScriptRunner>();
        app->world().resource<PendingScript>().text.clear();
        start(*app, fmt::format("script s{}", i));
        LogCapture log;
        skip_script(app->world());
        EXPECT_EQ(
            log.count(LogLevel::info, "vask::script", fmt::format("script s{}: skipped to command {}", i, c.pc_after)),
            1u)
            << c.what;
        EXPECT_TRUE(runner_of(*app).done) << c.what;
        EXPECT_TRUE(runner_of(*app).skipped) << c.what;
        EXPECT_EQ(app->world().resource<PendingScript>().text, "next") << c.what;
        EXPECT_EQ(sound_names(*app), c.sounds) << c.what;
        for (Entity e : with<SoundName>(*app)) app->world().despawn(e);
    }
}

TEST(ScriptSkip, a_scene_whose_name_holds_t0_is_left_for_its_area_s_first_scene)
{
    ScriptGame game("sct01");
    game.script("intro", {{"idle", "5"}, {"sound", "beep"}});
    auto app = game.play();
    start(*app, "script intro");
    LogCapture log;
    skip_script(app->world());
    EXPECT_EQ(log.count(LogLevel::info, "vask::script", "script intro: skipped to sc00"), 1u);
    const auto& commands = runner_of(*app).commands;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1], ScriptCommand(cmd::Transition{"nextscene", 3}));
    EXPECT_TRUE(std::holds_alternative<waits::Signal>(runner_of(*app).wait));  // the bars close first

    ASSERT_GT(frames_until(*app, [&] { return log.contains(LogLevel::info, "vask::flow", "event: scene sc00"); }), 0);
    EXPECT_TRUE(sound_names(*app).empty());
}

TEST(ScriptSkip, a_refused_or_repeated_skip_changes_nothing)
{
    ScriptGame game;
    game.script("film", {{"caption", "nosuch", "0", "x"}, {"movie", "mintro"}});
    game.script("talk", {{"caption", "nosuch", "1", "x"}, {"idle", "5"}, {"scene", "sc01"}});
    auto app = game.play();
    World& w = app->world();

    // Before its first step a script cannot be skipped.
    start(*app, "script talk", 0);
    skip_script(w);
    EXPECT_FALSE(runner_of(*app).skipped);
    step(*app);

    // A skip that is carried out ends the caption, without releasing the script by it.
    ASSERT_TRUE(caption_active(w));
    skip_script(w);
    EXPECT_FALSE(caption_active(w));
    EXPECT_TRUE(runner_of(*app).skipped);
    EXPECT_EQ(runner_of(*app).pc, 3u);
    const size_t pc = runner_of(*app).pc;
    skip_script(w);  // a second request does nothing
    EXPECT_EQ(runner_of(*app).pc, pc);

    // Ending in a movie refuses the skip; the caption stays and still releases the script.
    w.remove_resource<ScriptRunner>();
    start(*app, "script film");
    skip_script(w);
    EXPECT_TRUE(runner_of(*app).skipped);
    EXPECT_EQ(runner_of(*app).pc, 1u);
    EXPECT_TRUE(caption_active(w));
    end_caption(w, true);
    EXPECT_TRUE(std::holds_alternative<waits::None>(runner_of(*app).wait));
}

}  // namespace
}  // namespace vask::test
