/*
 * Checks what happens to the score when a game ends, shows its high score message or is left
 * early. record_game_result marks the game over, adds any life bonus, updates the area's progress
 * and then picks the follow-up: a sound, a message, a dialog or a queued script. The choice
 * depends on mode, story setting, items collected and the earlier progress, which the tests place
 * in the fake host beforehand. Queries are filtered out of the trace so that just the effects are
 * compared.
 */
#include <gtest/gtest.h>

#include "logic/base.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct Results : ::testing::Test {
    Results()
    {
        host.number_generic_lines();
        host.scene = "kfmgb01";
    }
    FakeHost host;
    // Area 1, game 2: progress for this scene is therefore read and written at index 2 of the
    // arrays that kf() returns.
    DefaultScene scene{new_scene_base(1, 2)};
    SceneBase& b = scene.b();
    AreaProgress& kf() { return host.progress_block.areas[1]; }

    // The audible and flow effects of recording, without the queries.
    Trace effects() const
    {
        return host.trace_of(
            {"play_sound", "show_dialog", "request_bars_close_half", "queue_flow_step", "set_footsteps"});
    }
};

TEST_F(Results, a_score_equal_to_the_best_is_not_a_new_best)
{
    b.mode = SceneMode::CollectingBest;
    b.score = 500;
    kf().best_score[2] = 500;
    // Marked as completed beforehand, so neither a first completion nor a new best can cause an
    // effect.
    kf().completed[2] = 1;
    record_game_result(b, host);
    EXPECT_FALSE(b.new_best);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(kf().best_score[2], 500);
    // The game is closed as recorded even though no progress value changed.
    EXPECT_TRUE(b.game_over && b.result_recorded);
    EXPECT_FALSE(b.first_completion);
}

TEST_F(Results, a_better_score_plays_the_fanfare_once_and_is_stored)
{
    b.mode = SceneMode::CollectingBest;
    b.score = 900;
    b.intro_time = 2;
    kf().best_score[2] = 500;
    record_game_result(b, host);
    EXPECT_TRUE(b.new_best);
    EXPECT_TRUE(b.first_completion);
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_EQ(kf().completed[2], 1);
    EXPECT_EQ(kf().best_score[2], 900);
    EXPECT_EQ(effects(), Trace{"play_sound(3ding, score, false)"});

    host.clear_calls();
    b.score = 950;
    // new_best is still set from the first call, and that is what suppresses a second fanfare; the
    // higher score is stored regardless.
    record_game_result(b, host);  // already a new best: stored quietly
    EXPECT_EQ(kf().best_score[2], 950);
    EXPECT_TRUE(effects().empty());
}

TEST_F(Results, story_first_completion_with_no_earlier_best_is_stored_without_fuss)
{
    host.set_story(true);
    host.scene = "kftriv01";
    b = new_scene_base(1, 3);
    b.mode = SceneMode::Rounds;
    b.score = 300;
    record_game_result(b, host);
    EXPECT_EQ(kf().best_score[3], 300);
    // A best of zero in the record is treated as no earlier score here, so 300 is saved without
    // setting new_best.
    EXPECT_FALSE(b.new_best);
    EXPECT_TRUE(b.first_completion);
    // No waiting time is set, because the dialog opens immediately.
    EXPECT_EQ(b.end_time, 0.0f);
    EXPECT_EQ(effects(), (Trace{"show_dialog(g16)", "request_bars_close_half()"}));
}

TEST_F(Results, round_games_announce_a_new_best_before_the_dialog)
{
    for (int16_t area : {0, 1}) {
        // Both areas start from a best of 10 and a completed game, so the score of 20 is a new
        // best and not a first completion.
        FakeHost h;
        h.number_generic_lines();
        h.progress_block.areas[area].best_score[3] = 10;
        h.progress_block.areas[area].completed[3] = 1;
        DefaultScene s{new_scene_base(area, 3)};
        s.b().mode = SceneMode::Rounds;
        s.b().score = 20;
        record_game_result(s.b(), h);
        EXPECT_EQ(s.b().message_time, 3500.0f);
        // Area 0 places the text at 216, the upper line of a two-line block, and area 1 at 231,
        // the place of a single line.
        EXPECT_EQ(s.b().lines[1], (SceneTextLine{"g15", area == 0 ? 216 : 231, true, true}));
        // The wait equals the message's display time, 3500 ms, and no dialog has been opened yet
        // at this point.
        EXPECT_EQ(s.b().end_time, 3.5f);
        EXPECT_TRUE(h.dialogs.empty());
    }
}

TEST_F(Results, lives_mode_adds_the_life_bonus_capped_and_leads_to_the_load_script)
{
    b.mode = SceneMode::Lives;
    // Starting 100 below the limit lets the bonus for three lives run into it. The best score
    // stored is 32000, so the bonus is added before the score is saved.
    b.score = 31900;
    b.lives = 3;
    b.collected = 2;
    b.has_players = true;
    record_game_result(b, host);
    EXPECT_EQ(b.score, 32000);
    EXPECT_EQ(kf().collected_count[2], 2);
    EXPECT_EQ(kf().best_score[2], 32000);
    EXPECT_TRUE(b.new_best);
    // Fewer than five items: no fanfare; story off: straight to the area's load script.
    EXPECT_EQ(effects(), (Trace{"set_footsteps(0)", "queue_flow_step(script trans3 kfload01)"}));
    EXPECT_TRUE(host.dialogs.empty());
}

TEST_F(Results, lives_mode_with_story_on_opens_the_puzzle_or_waits)
{
    struct Case {
        int16_t game;
        int16_t collected;
        bool script;
        Trace effects;
        float end_time;
    };
    // Five items open the puzzle script. With four, the bars close halfway and a 4.5 second wait
    // begins, unless a script is already running, in which case neither happens.
    for (const Case& c : {Case{2, 5, false, {"queue_flow_step(script trans2 kfpuzbt01)"}, 0},
                          {0, 5, false, {"queue_flow_step(script trans2 kfpuzat01)"}, 0},
                          {2, 4, false, {"request_bars_close_half()"}, 4.5f},
                          {2, 4, true, {}, 0}}) {
        FakeHost h;
        // The scene name is the same in all cases, so the differing puzzle names for games 0 and 2
        // come from the game number.
        h.scene = "kfmgb01";
        h.set_story(true);
        h.script_is_running = c.script;
        h.progress_block.areas[1].completed[c.game] = 1;  // not a first completion
        DefaultScene s{new_scene_base(1, c.game)};
        s.b().mode = SceneMode::Lives;
        s.b().collected = c.collected;
        s.b().score = 0;
        record_game_result(s.b(), h);
        // play_sound is part of the filter, so these cases also require that no fanfare is heard.
        EXPECT_EQ(h.trace_of({"queue_flow_step", "request_bars_close_half", "play_sound"}), c.effects);
        EXPECT_EQ(s.b().end_time, c.end_time);
    }
}

TEST_F(Results, four_of_five_items_mute_the_fanfare_but_keep_the_new_best)
{
    b.mode = SceneMode::Lives;
    b.score = 100;
    // One item short of five is enough to silence the sound, so new_best cannot be taken as a sign
    // that the fanfare played.
    b.collected = 4;
    kf().completed[2] = 1;
    record_game_result(b, host);
    EXPECT_TRUE(b.new_best);
    EXPECT_EQ(host.count("play_sound"), 0u);
}

TEST_F(Results, bg_games_never_complete_here_and_untracked_modes_keep_no_best)
{
    // The mode stays as new_scene_base sets it, which is not one that tracks a best, so the score
    // of 50 is dropped.
    b = new_scene_base(1, 6);
    b.score = 50;
    record_game_result(b, host);
    EXPECT_FALSE(b.first_completion);
    EXPECT_EQ(kf().completed[6], 0);
    EXPECT_EQ(kf().best_score[6], 0);

    // The picture puzzle keeps its best in any mode.
    b = new_scene_base(1, 1);
    b.score = 50;
    record_game_result(b, host);
    EXPECT_EQ(kf().best_score[1], 50);
}

TEST_F(Results, high_score_message_picks_its_second_line)
{
    struct Case {
        bool story;
        int16_t completed;
        bool first;
        SceneMode mode;
        int16_t game;
        int16_t best;
        SceneTextLine line2;
    };
    const SceneTextLine old{"old", 9, true, false};
    for (const Case& c : {
             Case{true, 0, false, SceneMode::None, 2, 0, {"g23", 246, true, true}},
             Case{true, 1, true, SceneMode::None, 2, 0, {"g23", 246, true, true}},
             Case{true, 1, false, SceneMode::CollectingBest, 2, 10, {"g15", 246, true, true}},
             Case{false, 1, false, SceneMode::CollectingBest, 1, 10, old},
             Case{false, 1, false, SceneMode::CollectingBest, 2, 500, {"g39", 246, true, false}},
             Case{false, 1, false, SceneMode::Rounds, 2, 10, {"g39", 246, true, false}},
         }) {
        FakeHost h;
        h.number_generic_lines();
        h.set_story(c.story);
        h.progress_block.areas[1].completed[c.game] = c.completed;
        h.progress_block.areas[1].best_score[c.game] = c.best;
        SceneBase base = new_scene_base(1, c.game);
        base.mode = c.mode;
        base.first_completion = c.first;
        base.score = 90;
        base.float_points = 5;
        base.pending_bonus = 5;
        base.lines[2] = old;
        check_high_score(base, h);
        // The running tally is paid out as part of the check: 90 + 5.
        EXPECT_EQ(base.score, 95);
        EXPECT_EQ(base.message_time, 10000.0f);
        EXPECT_EQ(base.lines[1], (SceneTextLine{"g28", 216, true, false}));
        EXPECT_EQ(base.lines[2], c.line2) << c.story << c.completed << c.first << c.game;
    }
}

TEST_F(Results, leaving_saves_the_best_and_the_count_only_once_play_started)
{
    b.mode = SceneMode::CollectingBest;
    b.score = 300;
    b.collected = 1;
    kf().collected_count[2] = 4;
    // Until started is set, leaving writes nothing and does not ask the host to save, so the
    // earlier count of 4 survives.
    save_partial_result(b, host);
    EXPECT_EQ(host.progress_saves, 0);
    EXPECT_EQ(kf().best_score[2], 0);

    b.started = true;
    save_partial_result(b, host);
    EXPECT_EQ(host.progress_saves, 1);
    EXPECT_EQ(kf().best_score[2], 300);
    // The count is overwritten by the current one, 4 becoming 1, whereas the best score does not
    // go down.
    EXPECT_EQ(kf().collected_count[2], 1);  // also when smaller

    b.score = 100;
    b.mode = SceneMode::Collecting;
    b.collected = 3;
    save_partial_result(b, host);
    // The lower score of 100 leaves the best at 300, while the collected count is still updated in
    // this mode.
    EXPECT_EQ(kf().best_score[2], 300);
    EXPECT_EQ(kf().collected_count[2], 3);
}

}  // namespace
}  // namespace vask
