// Fades, queued sound chains and the named sounds of the sound banks.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/av/caption.hpp"
#include "engine/core/hooks.hpp"
#include "platform/render.hpp"
#include "tests/engine/script/script_fixture.hpp"

namespace vask::test {
namespace {

using std::chrono::milliseconds;

// Each frame takes one fifteenth off the alpha, whatever the clock step. After the first step
// 14/15 is left, and 14 more frames end the fade: 1 + 14 = 15, at 16 ms and at 200 ms alike. The
// script is held at "fade" meanwhile and finishes when the fade is over.
TEST(ScriptFades, a_fade_takes_fifteen_frames_at_any_frame_rate_then_hides_the_sprite_opaque)
{
    for (const int frame_ms : {16, 200}) {
        ScriptGame game;
        game.script("fade", {{"fade", "crate"}, {"sound", "tick"}});
        auto app = game.play();
        World& w = app->world();
        const Entity crate = *object_named(w, "crate");
        w.resource<ManualClock>().step = milliseconds(frame_ms);
        start(*app, "script fade");
        ASSERT_TRUE(w.has<Fade>(crate));
        EXPECT_EQ(runner_of(*app).keyword, "fade");
        step(*app);
        EXPECT_FLOAT_EQ(w.get<Sprite>(crate).color.a, 14.0f / 15.0f) << frame_ms;
        EXPECT_EQ(frames_until(*app, [&] { return runner_of(*app).done; }), 14) << frame_ms;
        EXPECT_FALSE(w.has<Fade>(crate));
        EXPECT_EQ(w.get<Visibility>(crate), Visibility::Hidden);
        // The alpha is back at 1 once the sprite is hidden, so showing it later finds it opaque.
        EXPECT_EQ(w.get<Sprite>(crate).color.a, 1.0f);
    }
}

TEST(ScriptFades, only_a_sprite_fades_so_nothing_else_holds_the_script)
{
    ScriptGame game;
    game.script("door", {{"fade", "door"}, {"sound", "tick"}});
    game.script("none", {{"fade", "nosuch"}, {"sound", "tick"}});
    auto app = game.play();
    for (const char* script : {"door", "none"}) {
        // Clears the runner of the script before, so the done flag read below belongs to the one
        // just started.
        app->world().remove_resource<ScriptRunner>();
        start(*app, std::string("script ") + script);
        EXPECT_TRUE(runner_of(*app).done) << script;
        EXPECT_EQ(app->world().query<const Fade>().count(), 0u) << script;
    }
}

// A name that no bank has is still queued: nosuch counts among the three and is passed over when
// its turn comes.
TEST(ScriptSounds, queued_sounds_play_one_after_another_behind_their_sound)
{
    ScriptGame game;
    game.script("chain", {{"sound", "beep"}, {"queuesound", "hum"}, {"queuesound", "nosuch"}, {"queuesound", "tick"}});
    auto app = game.play();
    start(*app, "script chain");
    ASSERT_EQ(app->world().resource<SoundQueue>().channels.size(), 1u);
    EXPECT_EQ(app->world().resource<SoundQueue>().channels[0].queue.size(), 3u);

    // The order in which sounds come and whether two ever play together.
    std::vector<std::string> heard;
    bool overlap = false;
    // The condition doubles as the probe: it notes the sounds before it looks at the channels, so
    // the last sound is caught even if its channel goes in that same frame.
    frames_until(*app, [&] {
        const auto now = sound_names(*app);
        overlap = overlap || now.size() > 1;
        for (const std::string& name : now)
            if (heard.empty() || heard.back() != name) heard.push_back(name);
        return app->world().resource<SoundQueue>().channels.empty();
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"beep", "hum", "tick"}));
    EXPECT_FALSE(overlap);
}

TEST(ScriptSounds, a_queued_sound_with_nothing_playing_before_it_plays_at_once)
{
    ScriptGame game;
    game.script("alone", {{"queuesound", "ding", "extra"}});
    game.script("late", {{"sound", "tick"}, {"idle", "0.2"}, {"queuesound", "beep"}});
    auto app = game.play();
    start(*app, "script alone");
    EXPECT_EQ(sound_names(*app), std::vector<std::string>{"ding"});
    EXPECT_EQ(runner_of(*app).last_sound, std::nullopt);  // queuesound never sets it

    // ding has to end first, or the next script would start with a sound still playing.
    ASSERT_GT(frames_until(*app, [&] { return sound_names(*app).empty(); }), 0);
    start(*app, "script late");
    // By now tick has run out during the idle, so beep has nothing to wait behind and leaves no
    // channel.
    ASSERT_GT(frames_until(*app, [&] { return runner_of(*app).done; }), 0);
    EXPECT_EQ(sound_names(*app), std::vector<std::string>{"beep"});
    EXPECT_TRUE(app->world().resource<SoundQueue>().channels.empty());
}

TEST(ScriptSounds, named_sounds_come_from_the_given_bank_or_the_scene_s)
{
    ScriptGame game;
    auto app = game.play();
    World& w = app->world();
    LogCapture log;
    EXPECT_TRUE(play_named_sound(w, "ding", "extra", std::nullopt));
    EXPECT_TRUE(play_named_sound(w, "beep", "", std::nullopt));  // an empty bank is the scene's

    struct Case {
        const char* scene;
        const char* missing_in;
    };
    const Case cases[] = {
        {"ab", "Sounds/.omt"},      // two bytes leave no bank name
        {"sc01", "Sounds/sc.omt"},  // the scene's name without its last two bytes
        {"x\xc3\xa9"
         "1",
         "Sounds/x\xc3\xa9"
         "1.omt"},  // the cut would split a character
    };
    for (const Case& c : cases) {
        // A name that is in no bank makes the lookup fail, and the log line it leaves tells which
        // bank was searched.
        w.resource<CurrentScene>().name = c.scene;
        EXPECT_FALSE(play_named_sound(w, "nosuch", std::nullopt, std::nullopt));
        EXPECT_EQ(log.count(LogLevel::debug, "vask::script", fmt::format("sound nosuch not in {}", c.missing_in)), 1u)
            << c.scene;
    }
    // Back to the scene whose bank has beep; the cases above left another name in place.
    w.resource<CurrentScene>().name = "sc01";

    // A speaker talks while the sound plays.
    const auto voice = play_named_sound(w, "beep", std::nullopt, "qj");
    ASSERT_TRUE(voice);
    const auto& speaking = w.resource<const SpeakerSounds>().sounds;
    ASSERT_FALSE(speaking.empty());
    // The entry ties the sound entity to the speaker's name, so the talking can be matched to this
    // one sound.
    EXPECT_EQ(speaking.back(), std::pair(*voice, std::string("qj")));
    EXPECT_EQ(w.get<SoundName>(*voice).name, "beep");
    EXPECT_TRUE(w.has<SceneEntity>(*voice));

    // With the Sound option off nothing plays and nothing is said.
    log.clear();
    w.resource<GameState>().option_values[static_cast<size_t>(GameOption::Sound)] = 0;
    EXPECT_FALSE(play_named_sound(w, "beep", std::nullopt, std::nullopt));
    EXPECT_EQ(log.count(LogLevel::debug, "vask::script", "sound"), 0u);
}

// syncsound would hold the script until hum ends, but with no sound there is no end to wait for.
// The script reaches the caption within two frames, and the caption, though beep exists, has no
// voice to follow and gets a time of its own.
TEST(ScriptSounds, with_sounds_off_syncsound_goes_on_and_captions_count_down)
{
    ScriptGame game;
    game.script("quiet", {{"syncsound", "hum"}, {"caption", "beep", "0", "qj"}});
    auto app = game.play();
    app->world().resource<GameState>().option_values[static_cast<size_t>(GameOption::Sound)] = 0;
    start(*app, "script quiet", 2);
    EXPECT_TRUE(sound_names(*app).empty());
    EXPECT_EQ(runner_of(*app).keyword, "caption");
    EXPECT_GT(app->world().resource<const CaptionState>().remaining, 0.0f);
}

// Flow steps reach the sound code through a function pointer in the game hooks, so a step can play
// a sound with no script started.
TEST(ScriptSounds, the_flow_s_sound_step_plays_through_the_sound_hook)
{
    ScriptGame game;
    auto app = game.play();
    EXPECT_EQ(game_hooks(app->world()).play_sound, &script_sound_hook);
    run_flow_step(app->world(), "sound ding extra");
    EXPECT_EQ(sound_names(*app), std::vector<std::string>{"ding"});
}

}  // namespace
}  // namespace vask::test
