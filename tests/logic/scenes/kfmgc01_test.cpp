/*
 * Exercises the CopterGame scene: its paused start, the streak bonus, the timed voice comments,
 * the input rules and the two ways the game can end. The Copter fixture prepares the host, queues
 * the random draws and calls enter, which uses a draw for the first comment wait. Later tests
 * queue new draws before the call that consumes them, so the order of the queue is part of what
 * they check. Elapsed time goes in through update in milliseconds, while the comment, intro and
 * end timers hold seconds.
 */
#include "logic/scenes/kfmgc01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct Copter {
    FakeHost host;
    CopterGame scene;
    ObjectId copter = 0;

    // The draws are queued before enter because enter takes the first comment wait from them. The
    // default of 3 gives a wait of 8 seconds. Without the copter the scene has no player object,
    // and its id here stays 0.
    explicit Copter(bool with_copter = true, std::initializer_list<uint32_t> randoms = {3})
    {
        host.scene = "kfmgc01";
        host.number_generic_lines();
        host.add_object({.name = "gear2", .tag = "GEAR", .number = 1, .collectible = true});
        host.progress_block.areas[1].item_flags[1] = 1;
        if (with_copter) copter = host.add_object({.name = "GlimpCopter", .tag = "CHAR", .state_one = true});
        host.random_queue.assign(randoms);
        scene.enter(host);
    }
    SceneBase& b() { return scene.base_mut(); }
};

TEST(CopterGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("kfmgc01");
    ASSERT_NE(dynamic_cast<CopterGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 1);
    EXPECT_EQ(scene->base().game, 4);
}

TEST(CopterGame, enter_sets_up_the_flight_paused_for_two_and_a_half_seconds)
{
    Copter c;
    EXPECT_EQ(c.scene.state().player_object, c.copter);
    EXPECT_TRUE(c.b().has_players);
    EXPECT_EQ(c.scene.state().comment_time, 8.0f) << "3 % 5 + 5";
    EXPECT_FALSE(c.scene.state().first_enter);
    EXPECT_EQ(c.b().lives, 5);
    EXPECT_TRUE(c.b().show_score && c.b().show_lives && c.b().show_collected);
    EXPECT_EQ(c.b().collected, 1);
    EXPECT_TRUE(c.host.object_named("gear2")->hidden);
    EXPECT_EQ(c.b().intro_time, 2.5f);
    EXPECT_TRUE(c.b().round_over);
    EXPECT_TRUE(c.b().started);
    EXPECT_EQ(c.host.sound_banks, (Trace{"powerups", "gear", "kfmgc", "glimp"}));
    const std::string id = std::to_string(c.copter);
    EXPECT_EQ(c.host.trace_of({"load_char_anim", "play_sound"}),
              (Trace{"load_char_anim(" + id + ", walk)", "load_char_anim(" + id + ", walk2)",
                     "load_char_anim(" + id + ", crawl)", "load_char_anim(" + id + ", fall1)",
                     "load_char_anim(" + id + ", fall2)", "play_sound(chopperloop, kfmgc, true)"}));
    EXPECT_TRUE(c.scene.motion_frozen()) << "the round-over flag holds the scroll";
}

TEST(CopterGame, without_the_copter_nothing_is_loaded_and_the_player_is_never_busy)
{
    Copter c(false);
    EXPECT_FALSE(c.scene.state().player_object);
    EXPECT_FALSE(c.b().has_players);
    EXPECT_EQ(c.host.count("load_char_anim"), 0u);
    c.scene.update(c.host, 16);
    c.scene.button_down(c.host, {});
    EXPECT_FALSE(c.scene.state().player_busy);
    EXPECT_EQ(c.host.count("get_object_field"), 0u);
    // Entering sets the round-over flag, which alone would hold the scroll. It is cleared so that
    // the check depends on the busy state only.
    c.b().round_over = false;
    EXPECT_FALSE(c.scene.motion_frozen());
}

TEST(CopterGame, the_scroll_holds_while_the_round_is_over_or_the_player_is_busy)
{
    struct Case {
        bool round_over;
        int32_t busy_field;
        bool frozen;
    };
    // Either condition is enough to hold the scroll, and any nonzero field value counts as busy,
    // including a negative one such as -3.
    for (const Case& k : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 1, true}, Case{false, -3, true}}) {
        SCOPED_TRACE(fmt::format("round over {} field {}", k.round_over, k.busy_field));
        Copter c;
        // The busy value is read from the copter during update, so the field has to be set first.
        // The round-over flag is set after the update, right before the check.
        c.host.object(c.copter)->fields[1056] = k.busy_field;
        c.scene.update(c.host, 16);
        c.b().round_over = k.round_over;
        EXPECT_EQ(c.scene.motion_frozen(), k.frozen);
    }
}

TEST(CopterGame, hits_in_a_row_add_a_bonus_every_third_and_a_lost_life_restarts_the_count)
{
    Copter c;
    std::vector<int16_t> gains;
    auto hit = [&] {
        const int16_t before = c.b().score;
        c.scene.score_hit(c.host);
        gains.push_back(static_cast<int16_t>(c.b().score - before));
    };
    for (int i = 0; i < 9; ++i) hit();
    // Each third hit in a row brings an extra 25 per three hits reached: the third gives 25 + 25 =
    // 50, the sixth 25 + 50 = 75 and the ninth 100.
    EXPECT_EQ(gains, (std::vector<int16_t>{25, 25, 50, 25, 25, 75, 25, 25, 100}));
    c.scene.lose_life(c.host);
    EXPECT_EQ(c.b().lives, 4);
    gains.clear();
    for (int i = 0; i < 3; ++i) hit();
    EXPECT_EQ(gains, (std::vector<int16_t>{25, 25, 50}));

    // Sums stay within 0..32000 instead of wrapping negative.
    c.b().score = 31990;
    // A streak of 2 makes the next hit the third in a row, worth 50, so 31990 would go to 32040
    // without the limit.
    c.b().streak = 2;
    c.scene.score_hit(c.host);
    EXPECT_EQ(c.b().score, kMaxScore);
    // The streak is at the top of its 16-bit range and has to stay there, since one more would
    // wrap it to a negative count.
    c.b().streak = 32767;
    c.scene.score_hit(c.host);
    EXPECT_EQ(c.b().streak, 32767);
    EXPECT_EQ(c.b().score, kMaxScore);
}

TEST(CopterGame, glimp_comments_when_the_timer_runs_out_and_draws_the_next_wait)
{
    Copter c(true, {0});  // first wait 5 s
    // The first draw picks the line and the second the next wait: 6 % 10 + 1 gives comment 7, and
    // 12 % 5 + 5 gives 7 seconds. Swapping the two draws would change both results.
    c.host.random_queue.assign({6, 12});
    c.scene.update(c.host, 4000);
    EXPECT_EQ(c.host.count("play_sound"), 1u) << "only the chopper loop so far";
    // 4000 + 1000 ms use up the five-second wait exactly. The opening pause has not been ended by
    // any input, so the comment timer runs on during it.
    c.scene.update(c.host, 1000);
    EXPECT_EQ(c.host.trace_of({"play_sound"}).back(), "play_sound(glimpcomment7, glimp, false)");
    EXPECT_EQ(c.scene.state().comment_time, 7.0f) << "12 % 5 + 5";

    // A second enter (after a suspension) keeps the running timer.
    c.host.random_queue.assign({1});
    c.scene.enter(c.host);
    EXPECT_EQ(c.scene.state().comment_time, 7.0f);
    EXPECT_EQ(c.host.random_queue.size(), 1u) << "no draw on the second enter";
}

TEST(CopterGame, one_action_key_during_the_pause_ends_it_and_flies_other_keys_only_end_it)
{
    struct Case {
        const char* name;
        float intro;
        float message_ms;
        InputEvent key;
        uint32_t actions;
    };
    const InputEvent space{0, 0, 0, kKeySpace}, enter{0, 0, kEnterKind, kKeyEnter}, letter{0, 0, 0, 'a'};
    // The last column is the number of actions expected from a single key press. Space and Enter
    // end a pause or message and act in the same press, while a letter only ends it. In the swing
    // game, by contrast, the first press does nothing but end the pause.
    for (const Case& k :
         {Case{"space in the pause", 2.5f, 0, space, 1}, Case{"enter in the pause", 1.0f, 0, enter, 1},
          Case{"letter in the pause", 2.5f, 0, letter, 0}, Case{"space over a message", 0, 900, space, 1},
          Case{"letter over a message", 0, 900, letter, 0}, Case{"space in play", 0, 0, space, 1},
          Case{"letter in play", 0, 0, letter, 0}}) {
        SCOPED_TRACE(k.name);
        Copter c;
        c.b().intro_time = k.intro;
        c.b().message_time = k.message_ms;
        // The message line is shown only in the cases with time left on it, so that timer and
        // visibility agree before the key arrives.
        c.b().lines[1].visible = k.message_ms > 0;
        c.host.clear_calls();
        c.scene.key_down(c.host, k.key);
        EXPECT_EQ(c.b().intro_time, 0.0f);
        EXPECT_EQ(c.b().message_time, 0.0f);
        EXPECT_FALSE(c.b().lines[1].visible);
        EXPECT_EQ(c.host.count("player_action_key"), k.actions);
        // The action refreshes the busy flag from the copter.
        EXPECT_EQ(c.host.count("get_object_field"), k.actions);
    }
}

TEST(CopterGame, a_click_asks_the_copter_then_acknowledges)
{
    Copter c;
    // No update runs in between, so a busy flag that is set after the click shows that the click
    // itself read the field.
    c.host.object(c.copter)->fields[1056] = 1;
    c.scene.button_down(c.host, {10, 10, 0, 0});
    EXPECT_TRUE(c.scene.state().player_busy);
    EXPECT_EQ(c.b().intro_time, 0.0f) << "the click ends the pause";
    EXPECT_EQ(c.host.count("player_action_key"), 0u);
}

TEST(CopterGame, both_end_dialog_answers_comment_with_their_own_draw_then_restart_or_quit)
{
    for (const uint32_t r : {0u, 9u, 10u, 32767u}) {
        SCOPED_TRACE(r);
        Copter c;
        c.host.clear_calls();
        // Each answer takes its own draw, and the line number is the draw % 10 + 1, which stays
        // within 1 to 10. A draw of 9 gives comment 10 and 10 gives comment 1 again; with 32767
        // the two answers use comments 8 and 1.
        c.host.random_queue.assign({r, r + 3});
        c.scene.restart_with_comment(c.host);
        c.scene.quit_with_comment(c.host);
        const Trace expected{
            fmt::format("play_sound(glimpcomment{}, glimp, false)", r % 10 + 1),
            "queue_flow_step(script trans6 kfmgc01)",
            fmt::format("play_sound(glimpcomment{}, glimp, false)", (r + 3) % 10 + 1),
            "queue_flow_step(script trans5 kfload01)",
        };
        EXPECT_EQ(c.host.trace_of({"play_sound", "queue_flow_step"}), expected);
    }
}

TEST(CopterGame, the_reactions_are_glimp_comments)
{
    Copter c;
    c.host.clear_calls();
    // Good and bad reactions share one set of lines, so only the draw decides: 4 gives comment 5
    // and 19 gives comment 10.
    c.host.random_queue.assign({4, 19});
    c.scene.good_reaction(c.host);
    c.scene.bad_reaction(c.host);
    EXPECT_EQ(c.host.trace_of({"play_sound"}),
              (Trace{"play_sound(glimpcomment5, glimp, false)", "play_sound(glimpcomment10, glimp, false)"}));
}

TEST(CopterGame, a_lost_finish_ends_the_game_and_half_closes_the_bars_a_won_one_records_without_a_step_of_its_own)
{
    {
        Copter c;
        c.b().mode = SceneMode::Lives;
        c.host.clear_calls();
        // Losing clears the lives and the opening pause and starts the end timer, but records no
        // result and queues no flow step.
        c.scene.finish(c.host, false);
        EXPECT_EQ(c.b().lives, 0);
        EXPECT_TRUE(c.b().game_over);
        EXPECT_EQ(c.b().intro_time, 0.0f);
        EXPECT_EQ(c.b().end_time, 2.5f);
        EXPECT_EQ(c.host.count("request_bars_close_half"), 1u);
        EXPECT_FALSE(c.b().result_recorded);
        EXPECT_TRUE(c.host.flow_steps.empty());
    }
    {
        Copter c;
        c.b().mode = SceneMode::Collecting;
        c.scene.finish(c.host, true);
        EXPECT_TRUE(c.b().result_recorded);
        // The completed entry is found by the scene's area and game number, here 1 and 4.
        EXPECT_EQ(c.host.progress_block.areas[1].completed[4], 1);
        // The calls of the first finish are cleared, so an empty list afterwards proves that the
        // repeated finish asked nothing of the host.
        c.host.clear_calls();
        c.scene.finish(c.host, true);
        EXPECT_TRUE(c.host.calls.empty()) << "recorded once";
        EXPECT_TRUE(c.host.flow_steps.empty());
    }
}

TEST(CopterGame, player_calls_score_lose_lives_and_end_the_game)
{
    Copter c;
    c.b().mode = SceneMode::Lives;
    c.host.set_story(false);
    // The third hit carries the bonus: 25 + 25 + 50 = 100.
    for (int i = 0; i < 3; ++i) apply_player_call(c.scene, c.host, {PlayerCall::Score{}});
    EXPECT_EQ(c.b().score, 100);
    apply_player_call(c.scene, c.host, {PlayerCall::LoseLife{}});
    EXPECT_EQ(c.b().lives, 4);
    EXPECT_EQ(c.b().streak, 0);
    apply_player_call(c.scene, c.host, {PlayerCall::Win{}});
    EXPECT_TRUE(c.b().result_recorded);
    EXPECT_EQ(c.host.flow_steps, (Trace{"script trans3 kfload01"}));
}

}  // namespace
}  // namespace vask
