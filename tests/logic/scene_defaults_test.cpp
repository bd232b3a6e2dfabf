/*
 * Runs the default scene behaviour against a fake host and checks the scene state and the calls
 * that the host recorded. A test sets the mode and fields through a reference to the scene's base,
 * sends player calls or input, then steps time with updates. Starting and ending a game, blocking
 * input, scrolling and scoring are each covered. Two rules matter when reading the traces: queued
 * random values are used up in order, and the calls are cleared before a step whose trace is
 * compared whole.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/base.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;
using C = PlayerCall;

// Sets itself up as a game with three lives would; every other operation keeps its default.
class PlayScene : public DefaultScene {
public:
    using DefaultScene::DefaultScene;
    void enter(EngineHost& host) override
    {
        base_.lives = 3;
        base_.show_lives = true;
        base_.show_score = true;
        setup_hud_icons(base_, host);
        show_end_message(base_, host, 1, false);
        base_.intro_time = 1.0f;
    }
};

// The members depend on their order: b refers into scene, so scene has to be declared before it.
// Writing to b therefore changes the live scene, which is how the tests set up a mode or a number
// of lives without playing up to it.
struct Play : ::testing::Test {
    Play()
    {
        host.number_generic_lines();
        host.scene = "kfmgc01";
    }
    FakeHost host;
    // Area 1 and game 4 are the indexes under which the tests later find the result, as in
    // areas[1].best_score[4]. Area 1 also gives the kf prefix in kfload01.
    PlayScene scene{new_scene_base(1, 4)};
    SceneBase& b = scene.b();

    // Steps are in milliseconds while end_time and intro_time are in seconds, so 50 frames of the
    // default 20 make one second.
    void frames(int n, float dt = 20)
    {
        for (int i = 0; i < n; ++i) scene.update(host, dt);
    }
    std::vector<HudDrawItem> hud()
    {
        std::vector<HudDrawItem> list;
        scene.draw_hud(host, list);
        return list;
    }
    bool call(C::Value v) { return apply_player_call(scene, host, PlayerCall{std::move(v)}); }
};

TEST_F(Play, a_round_game_from_entry_to_the_end_dialog_and_a_restart)
{
    b.mode = SceneMode::Rounds;
    scene.enter(host);
    EXPECT_EQ(host.trace_of({"spawn_sprite"}), Trace{"spawn_sprite(glimpicon, 320, 0, 10000)"});
    EXPECT_TRUE(scene.input_blocked(host));
    EXPECT_EQ(hud()[0].text, "g21 1");

    scene.button_down(host, InputEvent{300, 200, 0, 0});  // cuts the intro and its announcement
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_FALSE(scene.input_blocked(host));

    // Two hits worth 25 and 50, tallied in.
    EXPECT_TRUE(call(C::FloatScore{25, 300, 200}));
    // Two seconds let the floating 25 reach the score before the next one starts; the same wait
    // after the 50 gives 25 + 50 = 75.
    frames(100);
    EXPECT_TRUE(call(C::FloatScore{50, 300, 200}));
    frames(100);
    EXPECT_EQ(b.score, 75);

    EXPECT_TRUE(call(C::LoseLife{}));
    EXPECT_EQ(b.lives, 2);
    EXPECT_FALSE(scene.finished());

    host.clear_calls();
    EXPECT_TRUE(call(C::Win{}));
    EXPECT_TRUE(b.result_recorded);
    EXPECT_TRUE(b.new_best);
    EXPECT_EQ(host.progress_block.areas[1].best_score[4], 75);
    EXPECT_EQ(host.progress_block.areas[1].completed[4], 1);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(3ding, score, false)"});
    EXPECT_EQ(b.lines[1].text, "g15");
    EXPECT_EQ(b.end_time, 3.5f);
    EXPECT_TRUE(host.dialogs.empty());

    // The wait is 3.5 s. 170 frames of 20 ms make 3.4 s, so no dialog yet; ten more make 3.6 s and
    // pass the limit.
    frames(170);  // 3.4 s
    EXPECT_TRUE(host.dialogs.empty());
    frames(10);
    EXPECT_EQ(host.dialogs, Trace{"g16"});
    EXPECT_TRUE(host.bars_half_requested);
    EXPECT_EQ(b.message_time, 0.0f);

    host.clear_calls();
    EXPECT_TRUE(call(C::Win{}));  // recorded once only
    EXPECT_TRUE(host.calls.empty());

    // An odd draw picks qjgood6 and an even one qjgood4, so 7 gives the first. Restarting asks the
    // host for the scene's name because the script step has to open the same scene again.
    host.random_queue = {7};
    scene.restart_with_comment(host);
    EXPECT_EQ(host.trace(), (Trace{"host_random()", "play_sound(qjgood6, qj, false)", "scene_name()",
                                   "queue_flow_step(script trans6 kfmgc01)"}));

    // Leaving and then saving a partial result must not disturb the recorded win: the save count
    // stands at one and the best score is still 75.
    scene.leave(host);
    save_partial_result(scene.base(), host);
    EXPECT_EQ(host.progress_saves, 1);
    EXPECT_EQ(host.progress_block.areas[1].best_score[4], 75);
}

TEST_F(Play, a_lives_game_lost_waits_then_asks_and_quits_with_a_comment)
{
    b.mode = SceneMode::Lives;
    scene.enter(host);
    // 130 frames are 2.6 s, enough for the one-second intro and the message to end before lives
    // are taken.
    frames(130);  // intro and announcement run out
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(call(C::LoseLife{}));
    // Running out of lives makes the scene finished, but game_over is set by the separate GameOver
    // call that follows.
    EXPECT_TRUE(scene.finished());
    EXPECT_TRUE(call(C::GameOver{}));
    EXPECT_TRUE(b.game_over);
    EXPECT_FALSE(b.result_recorded);
    EXPECT_EQ(b.end_time, 2.5f);
    EXPECT_EQ(hud()[0], (HudDrawItem{"g5", 0, 228, 10100, 0, HudAlign::Centre}));

    // The wait after a loss is 2.5 s: 120 frames reach 2.4 s and leave the dialog closed, 130
    // reach 2.6 s and open it. One of the two half-bar requests belongs to the loss itself, the
    // other has come by the time the dialog is open.
    frames(120);
    EXPECT_TRUE(host.dialogs.empty());
    frames(10);
    EXPECT_EQ(host.dialogs, Trace{"g16"});
    EXPECT_EQ(host.count("request_bars_close_half"), 2u);

    host.clear_calls();
    host.random_queue = {4};
    scene.quit_with_comment(host);
    EXPECT_EQ(host.trace(),
              (Trace{"host_random()", "play_sound(qjbad2, qj, false)", "queue_flow_step(script trans5 kfload01)"}));
}

// A loss is recorded in Rounds mode but not in None or Lives, and of these cases the lost Lives
// game is the one that sets a wait. A win is recorded even in mode None. Losing empties the lives
// whatever the mode, while a win leaves the 2 untouched.
TEST_F(Play, finish_follows_the_mode)
{
    struct Case {
        SceneMode mode;
        bool won;
        bool recorded;
        float end_time;
    };
    for (const Case& c : {Case{SceneMode::Rounds, false, true, 0},
                          {SceneMode::None, false, false, 0},
                          {SceneMode::Lives, false, false, 2.5f},
                          {SceneMode::None, true, true, 0}}) {
        // A fresh host and scene for each case keep a recorded result or an end time from leaking
        // into the next one.
        FakeHost h;
        h.number_generic_lines();
        PlayScene s{new_scene_base(1, 4)};
        s.b().mode = c.mode;
        s.b().lives = 2;
        s.finish(h, c.won);
        EXPECT_TRUE(s.b().game_over);
        EXPECT_EQ(s.b().result_recorded, c.recorded) << static_cast<int>(c.mode) << c.won;
        EXPECT_EQ(s.b().lives, c.won ? 2 : 0);
        EXPECT_EQ(s.b().end_time, c.end_time);
    }
}

TEST_F(Play, a_loss_during_a_script_neither_waits_nor_closes_the_bars)
{
    b.mode = SceneMode::Lives;
    host.script_is_running = true;
    scene.on_lose(host);
    EXPECT_TRUE(b.game_over);
    EXPECT_EQ(b.end_time, 0.0f);
    EXPECT_EQ(host.count("request_bars_close_half"), 0u);
}

TEST_F(Play, losing_a_life_ends_the_powerup_and_the_streak)
{
    apply_powerup(b, host, 2);
    b.lives = 2;
    b.streak = 4;
    scene.lose_life(host);
    EXPECT_EQ(b.lives, 1);
    EXPECT_EQ(b.streak, 0);
    EXPECT_EQ(b.powerup_time, 0.0f);
    // Two seconds go by so that a powerup still running would have had time to raise the lives
    // back to 2.
    frames(100);
    EXPECT_EQ(b.lives, 1);  // the cut 1up gives nothing
}

TEST_F(Play, input_is_blocked_by_messages_intro_and_pending_bars)
{
    EXPECT_FALSE(scene.input_blocked(host));
    host.bars_pending = true;
    EXPECT_TRUE(scene.input_blocked(host));
    host.bars_pending = false;
    // A negative intro time blocks as well, so the check is for anything but zero and not for a
    // positive value.
    b.intro_time = -0.5f;
    EXPECT_TRUE(scene.input_blocked(host));
    b.intro_time = 0;
    b.message_time = 1;
    EXPECT_TRUE(scene.input_blocked(host));
    // Four queries reach the host twice: the intro and the message each settle the answer before
    // the bars are asked about.
    EXPECT_EQ(host.count("bars_request_pending"), 2u);
}

TEST_F(Play, scrolling_moves_effects_and_the_floating_score)
{
    b.has_players = true;
    b.effect_time = 100;
    // Slots 2 and 5 hold objects 9 and 4, and the expected trace moves 9 first: the order is that
    // of the slots, not of the object ids.
    b.effects[2] = EffectSlot{1, 9};
    b.effects[5] = EffectSlot{1, 4};
    b.effect_x = 10;
    b.float_time = 1;
    b.float_points = 5;
    b.float_x = 32767;
    b.float_y = 0;
    scene.scroll_by(host, 1, -2);
    EXPECT_EQ(host.trace(), (Trace{"point_hook(1, -2)", "move_object_by(9, 1, -2)", "move_object_by(4, 1, -2)"}));
    EXPECT_EQ(b.effect_x, 11.0f);
    EXPECT_EQ(b.effect_y, -2.0f);
    EXPECT_EQ(b.float_x, -32768);  // 16-bit wrap, as the game did
    EXPECT_EQ(b.float_y, -2);

    host.clear_calls();
    // With a blank base there are no players, effects or floating score to move, so scrolling must
    // neither call the host nor change a field.
    b = new_scene_base(0, 0);
    scene.scroll_by(host, 5, 5);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(b, new_scene_base(0, 0));
}

TEST_F(Play, the_simple_defaults)
{
    EXPECT_TRUE(scene.condition(host, -1, -1));
    EXPECT_FALSE(scene.motion_frozen());
    EXPECT_EQ(scene.message_offset(), 0);
    host.bars_value = 3;
    EXPECT_EQ(scene.poll_bars_request(host), 3);
    // Areas outside the list take its nearest end: 9 falls back to the last code, cb, and -1 to
    // the first, zr.
    for (auto [area, code] : {std::pair{9, "cb"}, {-1, "zr"}, {2, "bc"}}) {
        FakeHost h;
        h.random_queue = {1};
        DefaultScene s{new_scene_base(static_cast<int16_t>(area), 0)};
        s.quit_with_comment(h);
        EXPECT_EQ(h.trace(), (Trace{"host_random()", "play_sound(qjbad6, qj, false)",
                                    fmt::format("queue_flow_step(script trans5 {}load01)", code)}));
    }
    host.clear_calls();
    host.random_queue = {2};
    scene.good_reaction(host);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(qjgood4, qj, false)"});
}

TEST_F(Play, shooting_hits_score_in_32_bits_and_stay_within_0_to_32000)
{
    // Five hits pay 25 each and the fifth in a row 25 more, which makes 150.
    for (int i = 0; i < 5; ++i) shooting_score_hit(b);
    EXPECT_EQ(b.streak, 5);
    EXPECT_EQ(b.score, 5 * 25 + 25);

    // A long streak once wrapped negative and took the score down with it.
    b.streak = 32764;
    // The next hit brings the streak to 32765, a multiple of five, so a bonus is due. It grows
    // with the streak: a flat 50 would give 31050, but the score goes straight to its limit of
    // 32000.
    b.score = 31000;
    shooting_score_hit(b);
    EXPECT_EQ(b.streak, 32765);
    EXPECT_EQ(b.score, 32000);
    // Ten more hits would take the streak to 32775; it stops at 32767, the largest 16-bit signed
    // value, instead of wrapping.
    for (int i = 0; i < 10; ++i) shooting_score_hit(b);
    EXPECT_EQ(b.streak, 32767);
    EXPECT_EQ(b.score, 32000);

    // The sums are clamped after adding: -5 + 3 is -2 and becomes 0, and 31999 + 65535 is 97534
    // and becomes 32000.
    EXPECT_EQ(add_score(-5, 3), 0);
    EXPECT_EQ(add_score(31999, 65535), 32000);
    EXPECT_EQ(add_score(100, -50), 50);
}

}  // namespace
}  // namespace vask
