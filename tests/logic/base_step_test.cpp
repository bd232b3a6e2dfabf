/*
 * Steps a scene through its per-frame update and its key and click handlers against a fake host,
 * then checks the timers, flags and host calls that result. Each test sets fields straight on b,
 * which refers to the state inside scene, so handler changes are read back through the same name.
 * The powerup, intro, end and blink clocks count seconds, while message_time and the step passed
 * to update count milliseconds. The host's call log keeps growing until clear_calls, so a count
 * covers everything since the last clear.
 */
#include <gtest/gtest.h>

#include "logic/base.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct BaseStep : ::testing::Test {
    // Generic lines then come back as "g" plus their number, so an expected "g16" shows which line
    // was asked for.
    BaseStep() { host.number_generic_lines(); }
    FakeHost host;
    IntroWatchingScene scene;
    // Bound to the scene declared just above; members are initialised in declaration order, so b
    // has to stay below scene.
    SceneBase& b = scene.b();

    void show_message(float ms)
    {
        b.message_time = ms;
        b.lines[1] = SceneTextLine{"hello", 231, true, true};
    }
};

const InputEvent kEnter{0, 0, kEnterKind, kKeyEnter};
const InputEvent kSpace{0, 0, 0, kKeySpace};
const InputEvent kLetter{0, 0, 0, 'a'};

TEST_F(BaseStep, alarm_sounds_once_when_less_than_three_seconds_remain)
{
    apply_powerup(b, host, 0);
    // Drops whatever apply_powerup called itself, so that the loop below stops at the alarm and
    // not at an earlier sound.
    host.clear_calls();
    int frames_until_alarm = 0;
    // The cap of 200 frames is 20 seconds of play; without it a missing alarm would hang the test.
    while (host.count("play_sound") == 0 && frames_until_alarm < 200) {
        scene.update(host, 100);
        ++frames_until_alarm;
    }
    EXPECT_LT(b.powerup_time, 3.0f);
    EXPECT_GT(b.powerup_time, 2.8f);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(poweralarm, interface, true)"});
    // Four more seconds outlast the remaining time of under three, so the powerup expires here:
    // the alarm must not restart on later frames, and the expiry has to stop it.
    for (int i = 0; i < 40; ++i) scene.update(host, 100);
    EXPECT_EQ(host.count("play_sound"), 1u);
    EXPECT_EQ(b.powerup_time, 0.0f);
    EXPECT_EQ(host.trace_of({"stop_sound"}), Trace{"stop_sound(poweralarm)"});
}

TEST_F(BaseStep, alarm_needs_a_frame_strictly_between_one_and_a_half_and_three_seconds)
{
    // The window is tested on the time left after the step. 3.2 s less 1.8 s is 1.4 s, which jumps
    // over it; less 0.5 s is 2.7 s, inside. A start of 1.5 s drops to 1.484 s, below it, and 3.0 s
    // with no step sits on the excluded upper edge, while 1 ms more gives 2.999 s.
    for (auto [start, dt, alarm] : {std::tuple{3.2f, 1800.0f, false},
                                    {3.2f, 500.0f, true},
                                    {1.5f, 16.0f, false},
                                    {3.0f, 0.0f, false},
                                    {3.0f, 1.0f, true}}) {
        FakeHost h;
        IntroWatchingScene s;
        s.b().powerup = PowerupKind::Speed;
        s.b().powerup_time = start;
        s.update(h, dt);
        EXPECT_EQ(h.count("play_sound"), alarm ? 1u : 0u) << start << " " << dt;
        EXPECT_EQ(s.b().alarm_played, alarm);
    }
}

TEST_F(BaseStep, a_one_up_gives_its_life_only_at_its_natural_end)
{
    b.lives = 2;
    apply_powerup(b, host, 2);
    // Sixteen frames make 1.6 s, enough for the 1up's clock to reach zero, which is the moment the
    // life is added.
    for (int i = 0; i < 16; ++i) scene.update(host, 100);
    EXPECT_EQ(b.lives, 3);
    EXPECT_EQ(b.powerup_time, 0.0f);

    apply_powerup(b, host, 2);
    scene.update(host, 1000);
    apply_powerup(b, host, 3);  // ends the 1up early
    for (int i = 0; i < 20; ++i) scene.update(host, 100);
    EXPECT_EQ(b.lives, 3);
}

TEST_F(BaseStep, the_intro_block_holds_only_the_powerup_clock)
{
    b.intro_time = 1.0f;
    b.powerup = PowerupKind::Speed;
    b.powerup_time = 5.0f;
    b.end_time = 2.0f;
    show_message(600);
    b.float_time = 1.5f;
    b.float_points = 9;
    b.pending_bonus = 9;
    // One step of 0.5 s takes the intro from 1.0 to 0.5, the end delay from 2.0 to 1.5 and the
    // message from 600 to 100 ms, yet powerup_time stays at 5.0. A single frame also turns just
    // one of the nine waiting points into score.
    scene.update(host, 500);
    EXPECT_EQ(b.powerup_time, 5.0f);
    EXPECT_EQ(b.intro_time, 0.5f);
    EXPECT_EQ(b.end_time, 1.5f);
    EXPECT_EQ(b.message_time, 100.0f);
    EXPECT_EQ(b.score, 1);
    EXPECT_EQ(b.blink_time, 0.5f);  // flipped and restarted
    EXPECT_TRUE(b.blink_phase);
    EXPECT_EQ(scene.intro_ends, 0);

    scene.update(host, 500);  // the intro runs out, and the powerup clock runs in the same frame
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_EQ(scene.intro_ends, 1);
    EXPECT_EQ(b.powerup_time, 4.5f);
    EXPECT_FALSE(b.lines[1].visible);
    scene.update(host, 100);
    // The hook belongs to the moment the intro reaches zero; later frames with intro_time at 0
    // must not call it again.
    EXPECT_EQ(scene.intro_ends, 1);
}

TEST_F(BaseStep, flicker_flips_every_third_of_a_second_and_strong_drags_the_player_flag)
{
    apply_powerup(b, host, 5);
    EXPECT_TRUE(host.player_flag);
    EXPECT_TRUE(b.powerup_flash);
    scene.update(host, 200);
    EXPECT_TRUE(b.powerup_flash);
    scene.update(host, 200);  // 0.4 s: flip
    EXPECT_FALSE(b.powerup_flash);
    EXPECT_FALSE(host.player_flag);
    // The 0.2 s steps add up to 0.4 s, and the flip sets the clock to 0 instead of carrying the
    // excess over. The next flip therefore needs a full interval again, which the 330 ms step
    // below supplies.
    EXPECT_EQ(b.powerup_anim, 0.0f);
    scene.update(host, 330);
    EXPECT_TRUE(b.powerup_flash);
    EXPECT_TRUE(host.player_flag);

    apply_powerup(b, host, 3);  // 1up and pts rise instead of flickering
    scene.update(host, 100);
    // For this kind the same field is a rise, not a flicker clock: it gains 5.0 in 100 ms.
    EXPECT_FLOAT_EQ(b.powerup_anim, 5.0f);
    EXPECT_FALSE(host.player_flag);  // the strong powerup's end put the flag back
}

TEST_F(BaseStep, end_delay_opens_the_dialog_unless_a_script_runs)
{
    for (bool script : {false, true}) {
        FakeHost h;
        h.number_generic_lines();
        h.script_is_running = script;
        IntroWatchingScene s;
        s.b().end_time = 1.0f;
        s.b().message_time = 5000;
        s.b().lines[1].visible = true;
        s.update(h, 600);
        EXPECT_TRUE(h.dialogs.empty());
        // The delay goes from 1.0 to 0.4 s and then stops at 0 instead of going negative. Its end
        // also clears the message, which would otherwise have had 3800 ms left.
        s.update(h, 600);
        EXPECT_EQ(s.b().end_time, 0.0f);
        EXPECT_EQ(s.b().message_time, 0.0f);
        EXPECT_FALSE(s.b().lines[1].visible);
        EXPECT_EQ(h.trace_of({"show_dialog", "request_bars_close_half"}),
                  (script ? Trace{} : Trace{"show_dialog(g16)", "request_bars_close_half()"}));
        // A delay already at 0 is idle, so a further second must not open a second dialog.
        s.update(h, 1000);
        EXPECT_EQ(h.dialogs.size(), script ? 0u : 1u);
    }
}

TEST_F(BaseStep, messages_hide_when_their_time_runs_out)
{
    show_message(100);
    scene.update(host, 60);
    EXPECT_TRUE(b.lines[1].visible);
    scene.update(host, 60);
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_FALSE(b.lines[1].visible);
    EXPECT_FALSE(b.lines[1].flash);
    EXPECT_EQ(b.lines[1].text, "hello");
}

TEST_F(BaseStep, keys_cut_the_intro_then_the_message_then_act)
{
    b.intro_time = 2.0f;
    show_message(1000);
    scene.key_down(host, kEnter);
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_EQ(scene.intro_ends, 1);
    EXPECT_FALSE(b.lines[1].visible);
    EXPECT_EQ(host.count("player_action_key"), 0u);

    show_message(1000);
    scene.key_down(host, kSpace);
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_EQ(host.count("player_action_key"), 0u);

    scene.key_down(host, kLetter);
    // The log has not been cleared since the start, so this also proves that the two earlier
    // presses made no host call at all.
    EXPECT_TRUE(host.calls.empty());

    b.lives = 1;
    b.end_time = 3.0f;
    scene.key_down(host, kSpace);  // the action key, then the click's dismissal
    EXPECT_EQ(host.trace(), (Trace{"player_action_key()", "script_running()", "generic_text(16)", "show_dialog(g16)",
                                   "request_bars_close_half()"}));
    EXPECT_EQ(b.end_time, 0.0f);
}

TEST_F(BaseStep, click_ends_only_the_intro_block_first)
{
    b.intro_time = 2.0f;
    // A click on a scene with no lives and no end delay leaves its messages up, so the second
    // click below needs at least one life to hide the text.
    b.lives = 1;
    show_message(1000);
    scene.button_down(host, InputEvent{});
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_EQ(scene.intro_ends, 1);
    EXPECT_EQ(b.message_time, 0.0f);

    show_message(1000);
    scene.button_down(host, InputEvent{});
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_EQ(scene.intro_ends, 1);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(BaseStep, click_during_the_end_delay_opens_the_dialog_or_drops_it_for_a_script)
{
    for (bool script : {false, true}) {
        FakeHost h;
        h.number_generic_lines();
        h.script_is_running = script;
        IntroWatchingScene s;
        s.b().end_time = 2.0f;
        s.b().message_time = 500;
        s.button_down(h, InputEvent{});
        EXPECT_EQ(s.b().end_time, 0.0f);
        EXPECT_EQ(s.b().message_time, 0.0f);
        EXPECT_EQ(h.dialogs.size(), script ? 0u : 1u);
        // Five seconds is longer than the delay that was cut, so a leftover timer would show up as
        // an extra dialog.
        s.update(h, 5000);
        EXPECT_EQ(h.dialogs.size(), script ? 0u : 1u);  // and it does not come later
    }
}

TEST_F(BaseStep, a_finished_game_keeps_its_messages_on_click)
{
    for (auto [lives, hides] : {std::pair{0, false}, {1, true}}) {
        FakeHost h;
        IntroWatchingScene s;
        s.b().lives = static_cast<int16_t>(lives);
        s.b().message_time = 800;
        s.b().lines[2].visible = true;
        s.button_down(h, InputEvent{});
        EXPECT_EQ(s.b().lines[2].visible, !hides) << lives;
        EXPECT_EQ(s.b().message_time, hides ? 0.0f : 800.0f);
    }
    IntroWatchingScene idle;
    // Comparing the whole state catches a change to any field, not just to those a click usually
    // touches.
    const SceneBase before = idle.b();
    idle.button_down(host, InputEvent{});
    EXPECT_EQ(idle.b(), before);
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace vask
