// Starting scripts, one at a time, and the waits the runner ends frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "engine/av/transition.hpp"
#include "engine/flow/steps.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/view.hpp"
#include "tests/engine/script/script_fixture.hpp"
#include "tools/qj3_writer.hpp"

namespace vask::test {
namespace {

using std::chrono::milliseconds;

template <class W>
bool waits_on(App& app)
{
    return std::holds_alternative<W>(runner_of(app).wait);
}

TEST(ScriptStart, one_script_at_a_time_and_a_finished_one_gives_way)
{
    ScriptGame game;
    game.script("wait", {{"idle", "0.1"}});
    game.script("other", {{"sound", "beep"}});
    auto app = game.play();
    LogCapture log;

    start(*app, "script wait intro01", 0);
    EXPECT_TRUE(script_is_running(app->world()));
    EXPECT_FALSE(runner_of(*app).stepped);  // the first commands run in the next frame
    step(*app);
    EXPECT_EQ(runner_of(*app).return_scene, "intro01");
    EXPECT_TRUE(waits_on<waits::Timer>(*app));

    start(*app, "script other");
    EXPECT_EQ(log.count(LogLevel::debug, "vask::script", "script other ignored: another script is running"), 1u);
    EXPECT_EQ(runner_of(*app).name, "wait");
    EXPECT_TRUE(sound_names(*app).empty());

    ASSERT_GT(frames_until(*app, [&] { return runner_of(*app).done; }), 0);
    EXPECT_FALSE(script_is_running(app->world()));
    EXPECT_EQ(log.count(LogLevel::info, "vask::script", "script wait finished"), 1u);

    start(*app, "script other");
    EXPECT_EQ(runner_of(*app).name, "other");
    EXPECT_EQ(runner_of(*app).return_scene, std::nullopt);
    EXPECT_TRUE(runner_of(*app).done);
    EXPECT_EQ(sound_names(*app), std::vector<std::string>{"beep"});
    EXPECT_EQ(log.count(LogLevel::info, "vask::script", "script other: 1 commands"), 1u);
}

TEST(ScriptStart, a_missing_or_unreadable_script_starts_nothing)
{
    ScriptGame game;
    game.script("good", {{"sound", "beep"}});
    game.script("broken", {{"sound", "beep"}, {"walk", "1"}});
    auto app = game.play();
    LogCapture log;

    start(*app, "script nosuch");
    EXPECT_FALSE(app->world().has_resource<ScriptRunner>());
    EXPECT_EQ(log.count(LogLevel::warn, "vask::script", "script nosuch not found"), 1u);

    start(*app, "script good");
    start(*app, "script broken");
    EXPECT_EQ(log.count(LogLevel::err, "vask::script", "script broken: line 2: walk"), 1u);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::script", "script broken not found"), 1u);
    EXPECT_EQ(runner_of(*app).name, "good");  // the finished runner stays as it was
    EXPECT_EQ(sound_names(*app).size(), 1u);
}

TEST(ScriptStart, captions_come_from_the_scene_table_before_the_script_name)
{
    ScriptGame game;
    game.script("help2a", {{"idle", "1"}});
    game.file("Text/help2.qj3", write_line_file({"Help text"}));
    game.file("Text/junk.qj3", {5, 0, 1});
    auto app = game.play();

    start(*app, "script help2a");
    EXPECT_EQ(runner_of(*app).caption_lines, (std::vector<std::string>{"Hello there", "Second line"}));

    World& w = app->world();
    EXPECT_EQ(first_caption_file(w, {"", "nosuch", "help2a", "help2"}), std::vector<std::string>{"Help text"});
    // The first file that reads decides, even when it is no line file.
    EXPECT_TRUE(first_caption_file(w, {"junk", "help2"}).empty());
    EXPECT_TRUE(first_caption_file(w, {"nosuch"}).empty());
}

TEST(ScriptStart, a_scene_change_ends_the_script_unless_it_left_a_follow_up)
{
    ScriptGame game;
    game.script("go", {{"scene", "sc01"}, {"idle", "5"}});
    game.script("handover", {{"scene", "sc01"}, {"script", "after"}, {"idle", "5"}});
    game.script("after", {{"idle", "5"}});
    auto app = game.play();

    start(*app, "script go");
    EXPECT_TRUE(waits_on<waits::Timer>(*app));
    EXPECT_GT(frames_until(
                  *app, [&] { return !app->world().has_resource<ScriptRunner>(); }, 20),
              0);
    step(*app, 3);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_FALSE(app->world().has_resource<ScriptRunner>());

    start(*app, "script handover");
    EXPECT_GT(frames_until(
                  *app,
                  [&] {
                      const auto* r = app->world().get_resource<const ScriptRunner>();
                      return r && r->name == "after";
                  },
                  20),
              0);
    step(*app);  // its first command runs in the frame after the start
    EXPECT_TRUE(waits_on<waits::Timer>(*app));
    EXPECT_TRUE(app->world().resource<PendingScript>().text.empty());
}

TEST(ScriptStart, an_opening_transition_is_spent_on_the_next_scene_that_loads_or_dropped)
{
    ScriptGame game;
    game.script("lost", {{"transition", "nextscene", "3"}, {"scene", "broken"}});
    // Present, so the flow goes there, but unreadable, so nothing loads.
    game.file("Scenes/broken.scn3", {'n', 'o', 'n', 'e'});
    game.file("Sceneart/broken.omt", {'n', 'o', 'n', 'e'});
    game.script("found", {{"transition", "nextscene", "3"}, {"scene", "sc01"}});
    auto app = game.play();
    World& w = app->world();
    LogCapture log(LogLevel::debug);

    // A scene that does not load opens without bars, and leaves none to the next.
    start(*app, "script lost");
    ASSERT_GT(frames_until(
                  *app, [&] { return log.contains(LogLevel::debug, "vask::transition", "dropped"); }, 20),
              0);
    EXPECT_EQ(log.count(LogLevel::debug, "vask::transition", "opening transition 3 dropped: the scene did not load"),
              1u);
    EXPECT_FALSE(transition_active(w));
    EXPECT_EQ(lookup_game_var(w.resource<const GameState>(), kVarOpeningTransition), 0);
    run_flow_step(w, "scene sc01");
    step(*app, 4);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_FALSE(transition_active(w));

    // A scene that loads opens its bars once.
    start(*app, "script found");
    ASSERT_GT(frames_until(
                  *app, [&] { return transition_active(w); }, 20),
              0);
    EXPECT_EQ(w.resource<const TransitionBars>().bar_state, 3);
    EXPECT_EQ(lookup_game_var(w.resource<const GameState>(), kVarOpeningTransition), 0);
}

TEST(ScriptWaits, an_idle_counts_whole_milliseconds_at_most_100_a_frame)
{
    struct Case {
        int frame_ms;
        const char* seconds;
        int frames;
    };
    const Case cases[] = {{16, "0.05", 4}, {16, "0", 1}, {500, "0.05", 1}, {500, "0.25", 3}, {200, "0.2", 2}};
    ScriptGame game;
    for (size_t i = 0; i < std::size(cases); ++i) game.script(fmt::format("t{}", i), {{"idle", cases[i].seconds}});
    auto app = game.play();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        app->world().resource<ManualClock>().step = milliseconds(16);
        start(*app, fmt::format("script t{}", i));
        app->world().resource<ManualClock>().step = milliseconds(c.frame_ms);
        EXPECT_EQ(frames_until(*app, [&] { return runner_of(*app).done; }), c.frames)
            << c.seconds << " s at " << c.frame_ms << " ms";
    }
}

TEST(ScriptWaits, syncsound_waits_while_its_sound_lives_and_not_at_all_without_one)
{
    ScriptGame game;
    game.script("sync", {{"syncsound", "hum"}, {"sound", "tick"}});
    game.script("silent", {{"syncsound", "nosuch"}, {"sound", "tick"}});
    auto app = game.play();

    start(*app, "script sync", 3);
    ASSERT_TRUE(waits_on<waits::Sound>(*app));
    const Entity hum = std::get<waits::Sound>(runner_of(*app).wait).entity;
    EXPECT_EQ(sound_names(*app), std::vector<std::string>{"hum"});
    app->world().despawn(hum);
    step(*app);
    EXPECT_TRUE(runner_of(*app).done);
    EXPECT_EQ(sound_names(*app), std::vector<std::string>{"tick"});

    // Nothing to wait for: the step ends anyway and the script goes on next frame.
    start(*app, "script silent");
    EXPECT_EQ(runner_of(*app).pc, 1u);
    EXPECT_TRUE(waits_on<waits::None>(*app));
    EXPECT_EQ(sound_names(*app).size(), 0u);
    step(*app);
    EXPECT_TRUE(runner_of(*app).done);
}

class ActorReportWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = game_.play();
        put_test_actors(*app_);
    }
    ActorWorldSlot& slot() { return app_->world().resource<ActorWorldSlot>(); }
    // A runner waiting for "walk" of actor 1, the actor's own script held meanwhile.
    void wait_for_walk(float countdown = 30.0f)
    {
        ScriptRunner runner;
        runner.name = "manual";
        runner.commands = {cmd::Sound{"tick", std::nullopt, std::nullopt}};
        runner.stepped = true;
        runner.wait = waits::ActorReport{"walk", 1, slot().report_seq, countdown};
        await_actor_event(*slot().world, 1, "walk");
        app_->world().insert_resource(std::move(runner));
    }
    bool waiting() { return !runner_of(*app_).done; }

    ScriptGame game_;
    std::unique_ptr<App> app_;
};

TEST_F(ActorReportWait, only_a_later_report_of_that_actor_and_name_ends_it)
{
    report_actor_event(slot(), 1, "walk");  // before the command: does not count
    wait_for_walk();
    step(*app_);
    EXPECT_TRUE(waiting());
    report_actor_event(slot(), 0, "walk");
    report_actor_event(slot(), 1, "anim");
    step(*app_);
    EXPECT_TRUE(waiting());
    EXPECT_EQ(slot().world->awaited_event, "walk");

    report_actor_event(slot(), 1, "WALK");
    step(*app_);
    EXPECT_FALSE(waiting());
    EXPECT_EQ(sound_names(*app_), std::vector<std::string>{"tick"});
    // The actor's own script hears its reports again.
    EXPECT_EQ(slot().world->awaited_event, std::nullopt);
}

TEST_F(ActorReportWait, an_actor_that_never_reports_is_given_up_once)
{
    LogCapture log;
    wait_for_walk(0.05f);
    // The countdown takes the frame's whole time: 100 ms frames are not capped here.
    app_->world().resource<ManualClock>().step = milliseconds(500);
    step(*app_);
    EXPECT_FALSE(waiting());
    EXPECT_EQ(log.count(LogLevel::warn, "vask::script", "script manual: actor 1 never reported `walk`"), 1u);
    EXPECT_EQ(slot().world->awaited_event, std::nullopt);

    // Without an actor world there is nothing to wait for.
    wait_for_walk();
    slot().world.reset();
    step(*app_);
    EXPECT_FALSE(waiting());
}

TEST(ScriptWaits, scroll_waits_until_the_pending_scroll_is_exactly_zero)
{
    ScriptGame game;
    game.script("scroll", {{"scroll", "100"}, {"sound", "tick"}});
    auto app = game.play();
    start(*app, "script scroll");
    ASSERT_TRUE(waits_on<waits::Scroll>(*app));
    auto& pending = app->world().resource<PendingScroll>();
    pending.remaining = std::numeric_limits<float>::quiet_NaN();
    run_script_system(app->world());
    EXPECT_TRUE(waits_on<waits::Scroll>(*app));
    pending.remaining = 0.0f;
    run_script_system(app->world());
    EXPECT_TRUE(runner_of(*app).done);
}

TEST(ScriptWaits, a_character_placed_at_once_holds_the_script_for_one_frame)
{
    ScriptGame game;
    game.script("place", {{"moveto", "10", "20", "30"}, {"sound", "tick"}});
    auto app = game.play();
    put_test_actors(*app);
    start(*app, "script place");
    EXPECT_TRUE(waits_on<waits::NextFrame>(*app));
    const Vec3 at = app->world().resource<ActorWorldSlot>().world->actors[0].position;
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.z, 30.0f);
    step(*app);
    EXPECT_TRUE(runner_of(*app).done);
}

TEST(ScriptWaits, a_closing_transition_holds_the_script_until_the_bars_arrive)
{
    ScriptGame game;
    game.script("close", {{"transition", "close"}, {"sound", "tick"}});
    auto app = game.play();
    start(*app, "script close");
    EXPECT_TRUE(waits_on<waits::Signal>(*app));
    EXPECT_EQ(runner_of(*app).keyword, "transition");
    EXPECT_FALSE(signal_script(app->world(), "caption"));
    const int frames = frames_until(*app, [&] { return runner_of(*app).done; });
    // 240 pixels at 4 a frame, then the hold of 250 ms.
    EXPECT_GT(frames, 60);
    EXPECT_LT(frames, 90);
    EXPECT_FALSE(transition_active(app->world()));
}

TEST(ScriptWaits, anim2d_ends_when_any_listed_animation_stops)
{
    ScriptGame game;
    game.script("both", {{"anim2d", "wheel", "blink"}, {"sound", "tick"}});
    game.script("one", {{"anim2d", "nosuch", "blink"}});
    auto app = game.play();
    World& w = app->world();
    const Entity wheel = *object_named(w, "wheel");
    const Entity blink = *object_named(w, "blink");
    EXPECT_FALSE(w.get<FrameAnim>(blink).playing);

    start(*app, "script both");
    ASSERT_TRUE(waits_on<waits::Anim2d>(*app));
    EXPECT_EQ(std::get<waits::Anim2d>(runner_of(*app).wait).entities, (std::vector<Entity>{wheel, blink}));
    EXPECT_TRUE(w.get<FrameAnim>(blink).playing);
    ASSERT_GT(frames_until(*app, [&] { return runner_of(*app).done; }), 10);
    EXPECT_FALSE(w.get<FrameAnim>(blink).playing);
    EXPECT_TRUE(w.get<FrameAnim>(wheel).playing);

    LogCapture log;
    start(*app, "script one");
    EXPECT_EQ(log.count(LogLevel::warn, "vask::script", "script one: anim2d: no ANIM nosuch"), 1u);
    ASSERT_TRUE(waits_on<waits::Anim2d>(*app));
    EXPECT_EQ(std::get<waits::Anim2d>(runner_of(*app).wait).entities, std::vector<Entity>{blink});
}

TEST(ScriptSignals, a_signal_releases_only_its_own_signal_and_anim2d_waits)
{
    struct Case {
        const char* what;
        std::string keyword;
        ScriptWait wait;
        bool done;
        const char* signal;
        bool released;
    };
    const Case cases[] = {
        {"signal wait, same keyword", "transition", waits::Signal{}, false, "TRANSITION", true},
        {"anim2d wait", "anim2d", waits::Anim2d{}, false, "anim2d", true},
        {"another keyword", "caption", waits::Signal{}, false, "transition", false},
        {"a longer name", "fade", waits::Signal{}, false, "fades", false},
        {"a finished script", "fade", waits::Signal{}, true, "fade", false},
        {"a timer", "idle", waits::Timer{50}, false, "idle", false},
        {"a sound", "syncsound", waits::Sound{}, false, "syncsound", false},
        {"an actor", "walk", waits::ActorReport{}, false, "walk", false},
        {"a scroll", "scroll", waits::Scroll{}, false, "scroll", false},
    };
    World world;
    EXPECT_FALSE(signal_script(world, "fade"));  // no script at all
    for (const Case& c : cases) {
        ScriptRunner runner;
        runner.keyword = c.keyword;
        runner.wait = c.wait;
        runner.done = c.done;
        world.insert_resource(std::move(runner));
        EXPECT_EQ(signal_script(world, c.signal), c.released) << c.what;
        EXPECT_EQ(std::holds_alternative<waits::None>(world.resource<ScriptRunner>().wait), c.released) << c.what;
    }
}

TEST(ScriptStart, next_names_raise_the_last_byte_without_carry)
{
    EXPECT_EQ(next_name("sc01"), "sc02");
    EXPECT_EQ(next_name("zr09"), "zr0:");
    EXPECT_EQ(next_name(""), "");
    EXPECT_EQ(next_name("a\x7f"), "a\xef\xbf\xbd");  // 0x80 alone is no character
}

}  // namespace
}  // namespace vask::test
