// The script commands: flow control, scene and flow steps, objects, sounds,
// captions, transitions, game state and the actor commands.
#include <gtest/gtest.h>

#include "engine/av/caption.hpp"
#include "engine/av/transition.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "platform/render.hpp"
#include "tests/engine/script/script_fixture.hpp"

namespace vask::test {
namespace {

using ScriptLines = std::vector<std::vector<std::string>>;

// Starts each script in turn in one app, after the previous one is cleared away.
class InterpreterCommands : public ::testing::Test {
protected:
    // Registers the scripts first, then starts the game from game_; a test therefore names its
    // scripts in one call before the first run.
    void play(const std::vector<std::pair<std::string, ScriptLines>>& scripts)
    {
        for (const auto& [name, lines] : scripts) game_.script(name, lines);
        app_ = game_.play();
    }
    // Takes the old runner away so the new script starts from its first command. The rest of the
    // world stays, so sounds, variables and bars of an earlier run can still be there. With frames
    // at 0 the script is started and the caller steps it.
    void run(const std::string& name, int frames = 1)
    {
        app_->world().remove_resource<ScriptRunner>();
        start(*app_, "script " + name, frames);
    }
    World& world() { return app_->world(); }
    ScriptRunner& runner() { return runner_of(*app_); }
    template <class W>
    bool waits_on()
    {
        // Tells which kind of wait the script stopped on, from the type held by the wait variant.
        return std::holds_alternative<W>(runner().wait);
    }

    ScriptGame game_;
    std::unique_ptr<App> app_;
};

// if and skipif pass over one command: if when the condition fails, skipif when it holds. A
// skipped beep leaves only tick, while an exitif that holds ends the script before both.
TEST_F(InterpreterCommands, if_skipif_and_exitif_steer_by_the_condition)
{
    struct Case {
        const char* keyword;
        const char* condition;
        int16_t result;  // the game result the condition "result 1" tests
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"if", "result 1", 1, {"beep", "tick"}},
        {"if", "result 1", 0, {"tick"}},
        {"skipif", "result 1", 1, {"tick"}},
        {"skipif", "result 1", 0, {"beep", "tick"}},
        {"exitif", "result 1", 1, {}},
        {"exitif", "result 1", 0, {"beep", "tick"}},
        // One byte is never looked at, though "0" alone would hold.
        {"exitif", "0", 0, {"beep", "tick"}},
    };
    std::vector<std::pair<std::string, ScriptLines>> scripts;
    for (size_t i = 0; i < std::size(cases); ++i)
        scripts.push_back(
            {fmt::format("c{}", i), {{cases[i].keyword, cases[i].condition}, {"sound", "beep"}, {"sound", "tick"}}});
    scripts.push_back({"last", {{"sound", "beep"}, {"if", "result 1"}}});
    play(scripts);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Sounds outlive the script that started them, so those of the case before would be
        // counted here.
        for (Entity e : with<SoundName>(*app_)) world().despawn(e);
        set_var(world(), 492, c.result);
        run(fmt::format("c{}", i));
        EXPECT_EQ(sound_names(*app_), c.sounds) << c.keyword << " " << c.condition << " with result " << c.result;
        EXPECT_TRUE(runner().done);
    }
    // A false "if" as the last command jumps past the end: the script ends.
    set_var(world(), 492, 0);
    run("last");
    EXPECT_TRUE(runner().done);
}

// The 256 commands include loop itself. The limit keeps a script that never waits from hanging the
// frame; it stops where it is and goes on from there in the next one.
TEST_F(InterpreterCommands, a_loop_runs_256_commands_a_frame_and_never_ends)
{
    play({{"spin", {{"blending", "on"}, {"blending", "off"}, {"loop"}}}, {"empty", {}}});
    run("spin");
    // 256 = 85 x 3 + 1: the last command run was the first one.
    EXPECT_EQ(runner().pc, 1u);
    EXPECT_EQ(runner().keyword, "blending");
    EXPECT_TRUE(world().resource<ScriptBlending>().on);
    // The second frame brings the total to 512 = 170 x 3 + 2, so the last command run was the
    // second, blending off.
    step(*app_);
    EXPECT_EQ(runner().pc, 2u);
    EXPECT_FALSE(world().resource<ScriptBlending>().on);
    EXPECT_FALSE(runner().done);

    LogCapture log;
    // With no command to run, the script still has to finish in the frame it starts, with its log
    // line.
    run("empty");
    EXPECT_TRUE(runner().done);
    EXPECT_EQ(log.count(LogLevel::info, "vask::script", "script empty finished"), 1u);
}

TEST_F(InterpreterCommands, scene_movie_script_and_other_words_become_flow_steps)
{
    play({{"next", {{"scene", "NEXT"}}},
          {"dummy", {{"scene", "dummy"}}},
          {"DummyCaps", {{"scene", "DUMMY"}}},
          {"event", {{"Function", "5", "7"}}},
          {"movie", {{"movie", "mintro"}}},
          {"follow", {{"script", "trans3"}, {"script", "trans4"}}}});
    // The steps are only looked at: no scene changes under the scripts.
    game_hooks_mut(world()).change_blocked = [](World&) { return true; };
    LogCapture log;
    // NEXT is matched without regard to case and becomes the name of the scene that follows, sc02.
    run("next");
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: scene sc02"));
    // The hook above keeps the scene from changing, so the request is cleared by hand before it
    // can get in the way of the next script.
    world().resource<GameState>().pending_scene.reset();
    run("dummy");
    app_->world().remove_resource<ScriptRunner>();
    // The word after the script's name is its argument, and it takes the place of dummy; without
    // one, dummy goes out as written.
    start(*app_, "script dummy intro01");
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: scene dummy"));
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: scene intro01"));
    world().resource<GameState>().pending_scene.reset();
    run("DummyCaps");
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: scene DUMMY"));
    world().resource<GameState>().pending_scene.reset();

    // The word of an unknown line goes to the flow as written.
    run("event");
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: Function 5 7"));
    // The runner keeps the keyword in lower case, while the flow step above kept the capital
    // letter.
    EXPECT_EQ(runner().keyword, "function");

    // Both commands run in one frame and write the same slot, so the later name wins; the request
    // goes there and not to the flow log.
    run("follow");
    EXPECT_EQ(world().resource<PendingScript>().text, "trans4");
    EXPECT_FALSE(log.contains(LogLevel::info, "vask::flow", "event: script trans"));

    run("movie", 0);
    step(*app_);
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: movie mintro"));
}

TEST_F(InterpreterCommands, transitions_wait_only_for_bars_that_move)
{
    play({{"next", {{"transition", "nextscene"}}},
          {"next3", {{"transition", "NextScene", "65539"}}},
          {"box", {{"transition", "letterbox"}}},
          {"half", {{"transition", "closehalf"}}},
          {"odd", {{"transition", "sideways"}}},
          {"open", {{"transition", "open"}}}});
    LogCapture log;
    // Starts from 9, so the 0 below must have been written by nextscene, which was given no
    // number.
    set_var(world(), kVarOpeningTransition, 9);
    run("next");
    EXPECT_EQ(lookup_game_var(world().resource<const GameState>(), kVarOpeningTransition), 0);
    // The number is cut to 16 bits: 65539 - 65536 = 3.
    run("next3");
    EXPECT_EQ(lookup_game_var(world().resource<const GameState>(), kVarOpeningTransition), 3);
    EXPECT_FALSE(transition_active(world()));

    // letterbox puts the bars in place at once, so the script does not wait; closehalf below then
    // starts from these bars.
    run("box");
    EXPECT_TRUE(runner().done);
    EXPECT_EQ(world().resource<TransitionBars>().upper_y, kUpperLetterbox);

    // Nothing moves, so nothing would ever signal: the script goes on.
    run("half");
    EXPECT_TRUE(runner().done);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::script", "script half: transition closehalf did not start"), 1u);
    run("odd");
    EXPECT_TRUE(runner().done);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::script", "script odd: unknown transition sideways"), 1u);

    run("open");
    EXPECT_TRUE(waits_on<waits::Signal>());
    EXPECT_TRUE(transition_active(world()));
}

TEST_F(InterpreterCommands, objects_show_hide_and_pause_by_name)
{
    play({{"objects", {{"hide", "CRATE"}, {"show", "lid"}, {"hide", "nosuch"}, {"pauseanim", "wheel"}}}});
    const Entity crate = *object_named(*app_, "crate");
    const Entity lid = *object_named(*app_, "lid");
    const Entity wheel = *object_named(*app_, "wheel");
    // Hidden first, or show would have nothing to change.
    world().insert(lid, Visibility::Hidden);
    // Lets the wheel turn for a few frames, so the pause has to stop a running animation.
    step(*app_, 3);
    const size_t frame = world().get<FrameAnim>(wheel).current;
    LogCapture log;
    run("objects", 0);
    // Runs just the script system. A whole step could also move the wheel on, and its frame could
    // then not be compared.
    run_script_system(world());
    EXPECT_EQ(world().get<Visibility>(crate), Visibility::Hidden);
    EXPECT_NE(world().get<Visibility>(lid), Visibility::Hidden);
    EXPECT_EQ(log.count(LogLevel::debug, "vask::script", "script objects: no object nosuch"), 1u);
    EXPECT_FALSE(world().get<FrameAnim>(wheel).playing);
    EXPECT_EQ(world().get<FrameAnim>(wheel).current, frame);
}

// Stopping hum leaves the other two alone, and last_sound still points at beep, the last one
// started.
TEST_F(InterpreterCommands, sounds_play_from_their_banks_and_stop_by_name)
{
    play({{"play", {{"sound", "ding", "extra"}, {"sound", "hum"}, {"sound", "beep"}, {"stop", "hum"}}},
          {"missing", {{"sound", "nosuch"}}}});
    run("play");
    EXPECT_EQ(sound_names(*app_), (std::vector<std::string>{"ding", "beep"}));
    ASSERT_TRUE(runner().last_sound);
    EXPECT_EQ(world().get<SoundName>(*runner().last_sound).name, "beep");

    LogCapture log;
    run("missing");
    // A sound that fails to start clears last_sound, so it does not go on pointing at an older
    // one.
    EXPECT_EQ(runner().last_sound, std::nullopt);
    EXPECT_EQ(log.count(LogLevel::debug, "vask::script", "sound nosuch not in Sounds/sc.omt"), 1u);
}

// The arguments are the sound, a line number counted from 0, and the speaker: 1 picks the second
// line. caption holds the script until it ends, while startcaption lets tick run in the same
// frame.
TEST_F(InterpreterCommands, captions_show_their_line_and_caption_waits_for_its_end)
{
    play({{"say", {{"caption", "nosuch", "1", "QJ"}, {"sound", "tick"}}},
          {"voiced", {{"startcaption", "beep", "0", "nobody"}, {"sound", "tick"}}},
          {"beyond", {{"startcaption", "beep", "7", "nobody"}}}});
    const auto& caption = world().resource<const CaptionState>();
    run("say");
    EXPECT_TRUE(waits_on<waits::Signal>());
    EXPECT_EQ(runner().keyword, "caption");
    EXPECT_TRUE(caption.active);
    EXPECT_EQ(caption.text, "Second line");
    EXPECT_GT(caption.remaining, 0.0f);  // no voice: it counts down
    // Ends the caption by hand instead of letting its time run down; this gives the signal, and
    // the next step takes the script to its end.
    end_caption(world(), true);
    step(*app_);
    EXPECT_TRUE(runner().done);

    for (Entity e : with<SoundName>(*app_)) world().despawn(e);
    run("voiced");
    EXPECT_TRUE(runner().done);
    EXPECT_EQ(caption.text, "Hello there");
    // beep is its voice, so the caption lasts as long as the sound and needs no countdown.
    EXPECT_EQ(caption.remaining, 0.0f);
    EXPECT_EQ(sound_names(*app_), (std::vector<std::string>{"beep", "tick"}));

    run("beyond");
    EXPECT_EQ(caption.text, "");
}

TEST_F(InterpreterCommands, game_state_commands_record_their_values)
{
    play({{"state", {{"unload"}, {"blending", "on"}, {"control", "on"}}}});
    // The actors must be there before the script runs, because the flags read back below live in
    // their world.
    put_test_actors(*app_);
    run("state");
    EXPECT_TRUE(world().resource<GameState>().unload_requested);
    EXPECT_TRUE(world().resource<ScriptBlending>().on);
    EXPECT_TRUE(runner().control);
    const ActorWorld& actors = *world().resource<ActorWorldSlot>().world;
    EXPECT_TRUE(actors.report_during_scripts);
    EXPECT_TRUE(actors.actors[0].turn_settled);
}

TEST_F(InterpreterCommands, actor_commands_wait_for_the_reports_of_what_they_started)
{
    struct Case {
        std::vector<std::string> line;
        std::optional<std::string> report;  // none: no wait
    };
    const Case cases[] = {
        {{"anim", "wave", "1"}, "anim"},
        {{"anim", "wave", "0"}, std::nullopt},
        {{"startanim", "wave", "1"}, std::nullopt},
        {{"rotate", "90"}, "rotate"},
        {{"walk", "300", "200"}, "walk"},
        {{"run", "300", "200"}, "run"},
        {{"climb", "5"}, std::nullopt},
        {{"terrain", "off"}, std::nullopt},
        {{"block", "2", "3"}, std::nullopt},
        {{"unblock", "2", "3"}, std::nullopt},
    };
    std::vector<std::pair<std::string, ScriptLines>> scripts;
    for (size_t i = 0; i < std::size(cases); ++i) scripts.push_back({fmt::format("a{}", i), {cases[i].line}});
    // The walker "lab": a run is a walk, grid walks wait unless started only.
    scripts.push_back({"walker", {{"setchar", "lab"}, {"run", "300", "200"}}});
    scripts.push_back({"grid", {{"setchar", "lab"}, {"walkgrid", "3", "2", "run"}}});
    scripts.push_back({"gridstart", {{"setchar", "lab"}, {"startwalk", "3", "2"}}});
    scripts.push_back({"nobody", {{"setchar", "nosuch"}, {"anim", "wave", "1"}}});
    scripts.push_back({"sounds", {{"newwalk", "steps"}, {"newrun", "dash"}}});
    // The idle keeps the script alive, as its end would undo the terrain command before it could
    // be read.
    scripts.push_back({"terrain", {{"terrain", "off"}, {"idle", "5"}}});
    play(scripts);

    for (size_t i = 0; i < std::size(cases); ++i) {
        // Fresh actors for each case, so a walk or turn begun by the one before cannot mix in.
        put_test_actors(*app_);
        run(fmt::format("a{}", i));
        const auto* report = std::get_if<waits::ActorReport>(&runner().wait);
        EXPECT_EQ(report ? std::optional<std::string>(report->report) : std::nullopt, cases[i].report)
            << cases[i].line.front();
        if (report) {
            EXPECT_EQ(report->actor, 0u) << "the player, before any setchar";
        }
    }
    // "terrain off" holds while its script runs; the script's end turns the grid back on.
    put_test_actors(*app_);
    run("terrain");
    EXPECT_FALSE(world().resource<ActorWorldSlot>().world->grid_during_scripts);

    auto report_of = [&](const char* script) {
        put_test_actors(*app_);
        run(script);
        const auto* report = std::get_if<waits::ActorReport>(&runner().wait);
        return report ? std::pair(report->report, report->actor) : std::pair(std::string(), size_t{99});
    };
    // setchar moves the commands to actor 1, and for lab a run is carried out and reported as a
    // walk.
    EXPECT_EQ(report_of("walker"), std::pair(std::string("walk"), size_t{1}));
    EXPECT_EQ(world().resource<ActorWorldSlot>().world->character, "lab");  // the bank of actor sounds
    EXPECT_EQ(report_of("grid"), std::pair(std::string("walkgrid"), size_t{1}));
    EXPECT_EQ(report_of("gridstart"), std::pair(std::string(), size_t{99}));

    LogCapture log;
    report_of("nobody");
    EXPECT_EQ(log.count(LogLevel::debug, "vask::script", "script nobody: setchar nosuch: no such object"), 1u);
    // The failed setchar changes nothing, so the commands after it go on with the player, qj.
    EXPECT_EQ(runner().character, "qj");
    EXPECT_EQ(world().resource<ActorWorldSlot>().world->character, "");

    report_of("sounds");
    EXPECT_EQ(world().resource<ActorWorldSlot>().world->walk_sound, "steps");
    EXPECT_EQ(world().resource<ActorWorldSlot>().world->run_sound, "dash");

    // Without an actor world the command is reported and passed over.
    world().resource<ActorWorldSlot>().world.reset();
    // Actor commands need the world in the slot. With it gone the script must run on to its end,
    // not wait for a report that cannot come.
    run("a0");
    EXPECT_TRUE(runner().done);
    EXPECT_EQ(log.count(LogLevel::debug, "vask::script", "script a0: no actors for Anim { anim: \"wave\", count: 1 }"),
              1u);
}

TEST_F(InterpreterCommands, clothing_dresses_the_named_character)
{
    play({{"dress", {{"clothing", "qj", "coat"}}}});
    put_test_actors(*app_);
    // ActorLink{0} ties the character to the first test actor, which is where clothing has to
    // write the outfit.
    const Entity qj = world().spawn(Character{.name = "qj"}, ActorLink{0}, SceneEntity{});
    // On the scene's own list, where the name lookups search.
    auto& list = world().resource<SceneObjectList>();
    std::vector<Entity> scene = list.scene_objects();
    scene.push_back(qj);
    // reset takes both lists, so added() is handed back as it was and only the scene's own list
    // grows.
    list.reset(std::move(scene), list.added());
    run("dress");
    EXPECT_EQ(world().resource<ActorWorldSlot>().world->actors[0].outfit_model, "models\\people\\qj\\coat_model");
}

}  // namespace
}  // namespace vask::test
