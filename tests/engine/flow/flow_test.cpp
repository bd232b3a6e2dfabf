/*
 * Runs flow steps, short texts such as "scene zrbg01p3" or "movie mintro", through a test app and
 * checks the world they leave behind. A step gets in by two ways: run_flow_step carries it out at
 * once, while send_step queues it for the next frame that step(*app) runs. A scene step first
 * becomes GameState::pending_scene, then CurrentScene, and the app goes through Loading to
 * Playing. Movies meet the same path at their end, since finishing or skipping one can ask for a
 * scene or a further movie. Many checks depend on exact frame counts, so an added frame of delay
 * anywhere in the flow shows up here.
 */
#include <gtest/gtest.h>

#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/flow/steps.hpp"
#include "engine/movie/boot.hpp"
#include "engine/movie/playback.hpp"
#include "engine/movie/player.hpp"
#include "engine/scene/activate.hpp"
#include "engine/script/sounds.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/pause.hpp"
#include "platform/log.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

using test::app_state;
using test::send_step;
using test::step;

class FlowTest : public ::testing::Test {
protected:
    // Runs before each test body, so the config is reset before an app is built from it.
    void SetUp() override { test::reset_test_config(); }
};

// The verb matches in any case and may be followed by several blanks or a tab, and words after the
// scene name are dropped. The name itself keeps its case at this stage.
TEST_F(FlowTest, scene_argument_gives_name_and_start_point)
{
    struct Case {
        const char* step;
        const char* scene;
        int16_t start_point;
    };
    // The number after p counts from one and the start point from zero, so "zrbg01p3" gives 2 and
    // "zrbg01P1" gives 0. A p followed by a letter is still cut off but leaves the start point at
    // 0. A p that ends the word belongs to the name, as in "xp", and "p5" has an empty name yet
    // still counts as a pending scene.
    const Case cases[] = {
        {"SCENE  Menu01", "Menu01", 0},
        {"scene\tzrbg01p3", "zrbg01", 2},
        {"scene zrbg01px", "zrbg01", 0},
        {"scene zrbg01P1", "zrbg01", 0},
        {"scene p5", "", 4},
        {"scene xp", "xp", 0},
        {"scene world01 extra", "world01", 0},
    };
    for (const Case& c : cases) {
        // A new app for each case keeps one case's pending scene from deciding the next.
        auto app = test::make_game_app();
        step(*app);
        run_flow_step(app->world(), c.step);
        const GameState& state = app->world().resource<const GameState>();
        // Must stop the test on failure, because the next line reads the optional's value.
        ASSERT_TRUE(state.pending_scene.has_value()) << c.step;
        EXPECT_EQ(*state.pending_scene, c.scene) << c.step;
        EXPECT_EQ(state.start_point, c.start_point) << c.step;
        EXPECT_TRUE(state.scene_changing) << c.step;
        // This is the one frame that a scene change is held back before it is taken.
        EXPECT_EQ(state.scene_wait, 1) << c.step;
    }
}

// Follows a change frame by frame: the first drains the step, the second takes the scene, the
// third is in Loading and the fourth is back in Playing.
TEST_F(FlowTest, scene_change_passes_through_loading_to_playing_with_the_name_lower_cased)
{
    auto app = test::make_playing_app("menu01");
    ASSERT_EQ(app_state(*app), AppState::Playing);
    test::TraceCapture trace(app->world());
    send_step(*app, "Scene ZRBG01");
    step(*app);  // drained: pending, waits one frame
    EXPECT_TRUE(app->world().resource<const GameState>().pending_scene);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "menu01");
    step(*app);  // taken: Loading requested
    EXPECT_FALSE(app->world().resource<const GameState>().pending_scene);
    // The name is lower-cased when the scene is taken, not when the step is read.
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "zrbg01");
    EXPECT_EQ(app->world().resource<const GameState>().previous_scene, "menu01");
    // A requested state takes effect one frame later, so Loading shows only now.
    step(*app);
    EXPECT_EQ(app_state(*app), AppState::Loading);
    step(*app);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_FALSE(app->world().resource<const GameState>().scene_changing);
    // The trace keeps the step as it was sent, with its capitals.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"event Scene ZRBG01"});
}

// For a scene listed in RecentScenes the one-frame wait falls away. The list holds capitals and
// the step does not, so the match must ignore case.
TEST_F(FlowTest, a_recent_scene_is_taken_in_the_frame_its_step_is_drained)
{
    auto app = test::make_playing_app("world01");
    app->world().resource<RecentScenes>().names = {"ZRBG01"};
    send_step(*app, "scene zrbg01");
    step(*app);
    EXPECT_FALSE(app->world().resource<const GameState>().pending_scene);
    EXPECT_FALSE(app->world().resource<const GameState>().scene_changing);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "zrbg01");
}

// Two conditions cancel the shortcut for recent scenes: leaving a scene such as "intro00", or an
// unload already asked for. The loop sets up one of them at a time, so either must be enough by
// itself.
TEST_F(FlowTest, a_recent_scene_still_waits_after_a_00_scene_or_an_unload)
{
    for (bool unload : {false, true}) {
        auto app = test::make_playing_app(unload ? "world01" : "intro00");
        app->world().resource<RecentScenes>().names = {"zrbg01"};
        app->world().resource<GameState>().unload_requested = unload;
        send_step(*app, "scene zrbg01");
        step(*app);
        EXPECT_TRUE(app->world().resource<const GameState>().pending_scene) << unload;
        step(*app);
        EXPECT_FALSE(app->world().resource<const GameState>().pending_scene) << unload;
        // Taking the scene uses up the unload request, so it can't slow down later changes.
        EXPECT_FALSE(app->world().resource<const GameState>().unload_requested) << unload;
    }
}

// Both steps are queued before the first frame. The second must not replace the scene that the
// first one asked for.
TEST_F(FlowTest, the_first_of_two_scene_steps_wins)
{
    auto app = test::make_playing_app("menu01");
    send_step(*app, "scene zrbg01");
    send_step(*app, "scene kfbg01");
    step(*app, 2);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "zrbg01");
}

// A pending scene is kept, not dropped, while the app state or the transition bars hold it back.
TEST_F(FlowTest, a_scene_step_waits_below_loading_and_while_the_change_is_blocked)
{
    auto app = test::make_game_app();
    test::enter_state(*app, AppState::Launcher);
    run_flow_step(app->world(), "scene menu02");
    // Five frames are well over the usual wait of one, so what holds the scene here is the
    // Launcher state.
    step(*app, 5);
    EXPECT_EQ(app->world().resource<const GameState>().pending_scene, "menu02");
    EXPECT_EQ(app_state(*app), AppState::Launcher);

    // The bars are set before the state changes; otherwise the scene could be taken as soon as
    // Movie is entered.
    app->world().resource<TransitionBars>().bar_state = 1;
    test::enter_state(*app, AppState::Movie);
    step(*app, 3);
    EXPECT_EQ(app->world().resource<const GameState>().pending_scene, "menu02");

    app->world().resource<TransitionBars>().bar_state = 0;
    // With the bars at 0 a single frame is enough, as the wait has long run out.
    step(*app);
    EXPECT_FALSE(app->world().resource<const GameState>().pending_scene);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "menu02");
    step(*app, 2);
    EXPECT_EQ(app_state(*app), AppState::Playing);
}

TEST_F(FlowTest, boot_chain_runs_every_logo_movie_then_the_main_menu)
{
    auto app = test::make_game_app();
    test::TraceCapture trace(app->world());
    step(*app);
    test::enter_state(*app, AppState::Loading);
    // The limit of 40 frames makes a chain that never reaches Playing fail at the next check
    // instead of looping for ever.
    for (int i = 0; i < 40 && app_state(*app) != AppState::Playing; ++i) step(*app);
    ASSERT_EQ(app_state(*app), AppState::Playing);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "menu01");
    EXPECT_FALSE(app->world().resource<const MovieRequest>().boot_chain);
    EXPECT_EQ(app->world().resource<const PauseReasons>().bits, 0);

    std::vector<std::string> expected{"start options [1, 1, 1, 1] user 0"};
    // Each movie leaves two lines, one for the step that asks for it and one for its start. This
    // fixes the order of the chain too.
    for (const char* movie : {"mlegal", "mdorn", "mwuq", "myuw", "mwobbert", "mintro"}) {
        expected.push_back(std::string("event movie ") + movie);
        expected.push_back(std::string("movie ") + movie);
    }
    expected.push_back("event scene menu01");
    EXPECT_EQ(trace.lines(), expected);
}

// next_boot_step finds the follower by the name of the movie that ended, in any case. The last
// movie and a name outside the chain, such as "mcredits", both lead to the menu.
TEST_F(FlowTest, next_boot_step_follows_the_chain_and_any_skip_goes_to_the_menu)
{
    const std::pair<const char*, const char*> chain[] = {
        {"mlegal", "movie mdorn"},    {"MDORN", "movie mwuq"},      {"mwuq", "movie myuw"},
        {"myuw", "movie mwobbert"},   {"mwobbert", "movie mintro"}, {"mintro", "scene menu01"},
        {"mcredits", "scene menu01"},
    };
    for (const auto& [movie, next] : chain) {
        // A fresh request for each call, so the flag checked below comes from that call alone.
        MovieRequest request;
        EXPECT_EQ(next_boot_step(request, movie, false).written(), next) << movie;
        // The chain goes on only while the next step is a movie: "movie mdorn" expects true,
        // "scene menu01" expects false.
        EXPECT_EQ(request.boot_chain, std::string_view(next).starts_with("movie")) << movie;
        MovieRequest skipped;
        EXPECT_EQ(next_boot_step(skipped, movie, true), FlowStep::scene("menu01")) << movie;
        EXPECT_FALSE(skipped.boot_chain) << movie;
    }
}

TEST_F(FlowTest, skipping_a_boot_movie_sends_the_main_menu_step)
{
    auto app = test::make_game_app();
    step(*app);
    World& world = app->world();
    start_movie(world, "mdorn", false);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    end_movie(world, true);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    // Ending a full-screen movie marks the player as ended but leaves the resource in place.
    EXPECT_TRUE(world.resource<const MoviePlayer>().ended);
    // end_movie only queues the menu step. As no frame runs after it, the message is still there
    // for a new reader to find.
    MessageReader<FlowStep> reader;
    const auto steps = reader.read_all(world);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], FlowStep::scene("menu01"));
}

// In Playing, the movie runs as an overlay: the state never leaves Playing, the player resource is
// gone once it ends, and after_movie runs exactly once.
TEST_F(FlowTest, movie_while_playing_after_the_boot_chain_plays_over_the_scene)
{
    // Static, because the hook is a lambda without captures. The assignment below resets it on
    // repeated runs, when the initialiser no longer applies.
    static int after_movie_calls = 0;
    after_movie_calls = 0;
    auto app = test::make_playing_app("world01");
    test::TraceCapture trace(app->world());
    game_hooks_mut(app->world()).after_movie = [](World&) { ++after_movie_calls; };
    send_step(*app, "movie mintro");
    step(*app);
    EXPECT_FALSE(app->world().resource<const MovieRequest>().over_scene);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_FALSE(app->world().has_resource<MoviePlayer>());
    EXPECT_EQ(app->world().resource<const PauseReasons>().bits, 0);
    EXPECT_EQ(after_movie_calls, 1);
    step(*app, 3);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"event movie mintro", "movie mintro (overlay)"}));
}

// Started in the Movie state, the movie is full screen rather than an overlay, and its end has to
// bring back the scene.
TEST_F(FlowTest, full_screen_movie_end_rebuilds_the_scene_it_left)
{
    auto app = test::make_playing_app("menu01");
    test::enter_state(*app, AppState::Movie);
    run_flow_step(app->world(), "movie mhelp");
    step(*app);
    EXPECT_EQ(app_state(*app), AppState::Movie);
    EXPECT_TRUE(app->world().resource<const MoviePlayer>().ended);
    // The request is cleared once the movie has started, so it doesn't start again.
    EXPECT_FALSE(app->world().resource<const MovieRequest>().requested);
    step(*app, 2);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "menu01");
}

// What follows a movie depends on its name and sometimes on the current scene: the credits return
// to menu03 if they were started there and to menu01 otherwise. Each block builds its own app,
// because these calls leave requests behind.
TEST_F(FlowTest, movie_ends_that_steer_the_game)
{
    {
        auto app = test::make_playing_app("MENU03");
        on_movie_finished(app->world(), "MCredits");
        EXPECT_EQ(app->world().resource<const GameState>().pending_scene, "menu03");
        EXPECT_EQ(lookup_game_var(app->world().resource<const GameState>(), kVarOpeningTransition), 3);
    }
    {
        auto app = test::make_playing_app("world01");
        on_movie_finished(app->world(), "mcredits");
        EXPECT_EQ(app->world().resource<const GameState>().pending_scene, "menu01");
    }
    {
        auto app = test::make_playing_app("world01");
        on_movie_finished(app->world(), "mEnd");
        EXPECT_EQ(app->world().resource<const MovieRequest>().requested, "mCredits");
    }
    {
        auto app = test::make_playing_app("world01");
        on_movie_finished(app->world(), "mdemo");
        // The exit is only seen by the app when a frame runs.
        step(*app);
        EXPECT_EQ(app->exit_code(), 0);
    }
}

TEST_F(FlowTest, verbs_that_log_or_do_nothing)
{
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    {
        LogCapture log(LogLevel::debug);
        // A step of blanks alone has no verb. The expected text has two spaces after the colon:
        // one from the message, one from the step.
        run_flow_step(world, " \t\n");
        // Logged as one line: the tab and the line end are shown, not passed on.
        EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event:  \\t\\n"));
        EXPECT_EQ(log.count(LogLevel::debug, "vask::flow", "event not handled: "), 1u);
    }
    {
        // The script runner plays the flow's sounds; with no game folder there
        // is nothing to play, and nothing stops.
        EXPECT_EQ(game_hooks(world).play_sound, &script_sound_hook);
        LogCapture log(LogLevel::debug);
        run_flow_step(world, "sound splash bank");
        EXPECT_FALSE(log.contains(LogLevel::debug, "vask::flow", "no sound hook"));
        EXPECT_EQ(world.query<const SoundName>().count(), 0u);

        // With the Sound option off the step does not reach the hook.
        static int calls = 0;
        calls = 0;
        game_hooks_mut(world).play_sound = [](World&, std::string_view, std::string_view) { ++calls; };
        run_flow_step(world, "sound splash bank");
        EXPECT_EQ(calls, 1);
        // Entry 3 of the option values is the Sound option. It is checked before the hook is
        // called, so the count stays at 1.
        world.resource<GameState>().option_values[3] = 0;
        run_flow_step(world, "sound splash bank");
        EXPECT_EQ(calls, 1);
    }
    {
        // A copy, not a reference: a reference would compare the state with itself.
        const GameState before = world.resource<const GameState>();
        run_flow_step(world, "options");
        run_flow_step(world, "options 1");
        EXPECT_EQ(world.resource<const GameState>().option_values, before.option_values);
    }
}

// A missing second word reaches the hook as an empty text, hence nothing after the bar. The name
// keeps its capital.
TEST_F(FlowTest, sound_verb_calls_the_hook_with_both_words)
{
    // The views handed to the hook are copied into a string, so they needn't outlive the call.
    static std::string heard;
    auto app = test::make_playing_app("world01");
    heard.clear();
    game_hooks_mut(app->world()).play_sound = [](World&, std::string_view name, std::string_view arg) {
        heard = std::string(name) + "|" + std::string(arg);
    };
    run_flow_step(app->world(), "sound Splash");
    EXPECT_EQ(heard, "Splash|");
}

// A step built from parts and one given as text must start the same script with the same words and
// leave the same trace.
TEST_F(FlowTest, steps_in_parts_do_and_trace_what_their_written_form_does)
{
    static std::vector<std::string> started;
    started.clear();
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    game_hooks_mut(world).start_script = [](World&, std::string_view name, std::string_view second) {
        started.push_back(std::string(name) + "|" + std::string(second));
    };
    test::TraceCapture trace(world);
    world.write_message(FlowStep::script("trans3", "world01"));
    world.write_message(FlowStep{"script trans4 world01"});
    // The start point is split off for this form as well: p2 gives 1, while the trace still shows
    // the whole word.
    world.write_message(FlowStep::scene("Zrbg01p2"));
    step(*app);
    EXPECT_EQ(started, (std::vector<std::string>{"trans3|world01", "trans4|world01"}));
    EXPECT_EQ(world.resource<const GameState>().pending_scene, "Zrbg01");
    EXPECT_EQ(world.resource<const GameState>().start_point, 1);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"event script trans3 world01", "event script trans4 world01",
                                                       "event scene Zrbg01p2"}));
    EXPECT_EQ(FlowStep::exit().written(), "exit");
    EXPECT_EQ(FlowStep::movie("mintro").written(), "movie mintro");
}

}  // namespace
}  // namespace vask
