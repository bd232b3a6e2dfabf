// The end of the three actor-played minigames (dg, cb and bc areas): the
// actors' player calls reach the scene's score, lives, win and loss, and each
// scene sends its own follow-on scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Steps = std::vector<std::string>;

// One row for each scene, so that the tests can run the same checks on all three. The area does
// double duty as the index into the progress block and into the list of area codes used for the
// load scripts.
struct Game {
    const char* scene;
    int16_t area;
    const char* won;
    const char* lost;
    const char* recorded;  // the step the framework sends when it records a game with lives
};

constexpr Game kGames[] = {
    {"dgmgb01", 3, "script dgmgb01", "script dgmglose", "script trans3 dgload01"},
    {"cbmgb01", 4, "script cbmgb01", "script cbmglose", "script trans3 cbload01"},
    {"bcmgb01", 2, "script bcmgb01", "script bcmglose", "script trans3 bcload01"},
};

// A scene that has already been entered, with a host of its own. Tests build a new one for each
// row or case, so flow steps and recorded results start out empty.
struct Entered {
    FakeHost host;
    std::unique_ptr<SceneLogic> scene;

    // The host gets its scene name and numbered lines before the scene is opened and entered. The
    // mode goes to open_scene_logic as a plain 16-bit number.
    explicit Entered(const Game& g, SceneMode mode = SceneMode::Lives)
    {
        host.scene = g.scene;
        host.number_generic_lines();
        scene = open_scene_logic(g.scene, static_cast<uint16_t>(mode));
        scene->enter(host);
    }
    const SceneBase& b() const { return scene->base(); }
    void call(PlayerCall::Value v) { apply_player_call(*scene, host, PlayerCall{std::move(v)}); }
};

TEST(ActorMinigames, enter_starts_a_game_of_five_lives_in_the_scenes_own_area)
{
    for (const Game& g : kGames) {
        SCOPED_TRACE(g.scene);
        Entered e(g);
        EXPECT_EQ(e.b().area, g.area);
        EXPECT_EQ(e.b().game, 2);
        EXPECT_EQ(e.b().lives, 5);
        EXPECT_TRUE(e.b().show_score && e.b().show_lives && e.b().show_collected);
        // Entering sends no flow step, which is why later tests can compare the whole list with
        // what the ending sent.
        EXPECT_TRUE(e.host.flow_steps.empty());
    }
}

TEST(ActorMinigames, a_win_records_the_result_once_and_sends_the_scenes_script)
{
    for (const Game& g : kGames) {
        SCOPED_TRACE(g.scene);
        Entered e(g);
        e.call(PlayerCall::Win{});
        EXPECT_TRUE(e.b().result_recorded);
        // The 2 is the game number checked on entry; together with the area it selects the slot
        // that the win marks as completed.
        EXPECT_EQ(e.host.progress_block.areas[static_cast<size_t>(g.area)].completed[2], 1);
        // Mode 1 pays 50 a life left at the end.
        EXPECT_EQ(e.b().score, 250);
        // A second win must not pay again: five lives at 50 make 250, and another payment would
        // show as 500. The flow steps must not double either, and the framework's own step comes
        // before the scene's script.
        e.call(PlayerCall::Win{});
        EXPECT_EQ(e.b().score, 250);
        EXPECT_EQ(e.host.flow_steps, (Steps{g.recorded, g.won}));
    }
}

TEST(ActorMinigames, game_over_blocks_play_waits_for_the_end_dialog_and_sends_the_lose_script)
{
    struct Case {
        SceneMode mode;
        bool script_running;
        float end_time;
        bool half_bars;
    };
    // The wait and the half-closed bars go together, and both need Lives mode with no script
    // running. The lose script is expected in all three cases.
    const Case cases[] = {
        {SceneMode::Lives, false, 2.5f, true},
        {SceneMode::Lives, true, 0.0f, false},
        {SceneMode::Collecting, false, 0.0f, false},
    };
    for (const Game& g : kGames) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << g.scene << " mode " << int(c.mode) << " script " << c.script_running);
            Entered e(g, c.mode);
            // A running intro is set up so that the test can see the game over cut it short.
            e.scene->base_mut().intro_time = 1.0f;
            e.host.script_is_running = c.script_running;
            e.call(PlayerCall::GameOver{});
            EXPECT_EQ(e.b().intro_time, 0.0f);
            EXPECT_TRUE(e.b().game_over);
            EXPECT_FALSE(e.b().result_recorded);
            EXPECT_EQ(e.b().end_time, c.end_time);
            EXPECT_EQ(e.host.count("request_bars_close_half"), c.half_bars ? 1u : 0u);
            EXPECT_EQ(e.host.flow_steps, (Steps{g.lost}));
        }
    }
}

TEST(ActorMinigames, finish_lost_loses_except_in_the_rounds_mode_where_it_records_and_sends_the_win_script)
{
    for (const Game& g : kGames) {
        SCOPED_TRACE(g.scene);
        // Nothing is recorded for this loss, so the framework's trans3 step is missing and the
        // lose script stands alone.
        Entered lost(g);
        lost.scene->finish(lost.host, false);
        EXPECT_EQ(lost.b().lives, 0);
        EXPECT_TRUE(lost.scene->finished());
        EXPECT_FALSE(lost.b().result_recorded);
        EXPECT_EQ(lost.host.flow_steps, (Steps{g.lost}));

        // In Rounds mode the lost game still counts as a result, so the scene sends its win script
        // although the lives are set to 0. The trans3 step stays out here, since it belongs to
        // games with lives.
        Entered rounds(g, SceneMode::Rounds);
        rounds.scene->finish(rounds.host, false);
        EXPECT_EQ(rounds.b().lives, 0);
        EXPECT_TRUE(rounds.b().result_recorded);
        EXPECT_EQ(rounds.host.flow_steps, (Steps{g.won}));

        Entered won(g);
        won.scene->finish(won.host, true);
        EXPECT_EQ(won.host.flow_steps, (Steps{g.recorded, g.won}));
    }
}

TEST(ActorMinigames, lost_lives_count_down_to_the_finish)
{
    for (const Game& g : kGames) {
        SCOPED_TRACE(g.scene);
        Entered e(g);
        e.scene->base_mut().streak = 3;
        for (int i = 0; i < 5; ++i) {
            // Checked before each loss, so the scene must still be unfinished with one life left
            // and turn finished at the fifth loss.
            EXPECT_FALSE(e.scene->finished());
            e.call(PlayerCall::LoseLife{});
        }
        EXPECT_EQ(e.b().lives, 0);
        EXPECT_EQ(e.b().streak, 0);
        EXPECT_TRUE(e.scene->finished());
    }
}

TEST(ActorMinigames, restart_and_the_end_dialog_answers_comment_and_go_on)
{
    for (const Game& g : kGames) {
        SCOPED_TRACE(g.scene);
        Entered e(g);
        // The draws are taken in this order, one for each comment, and their parity picks the
        // sound: 4 gives qjgood4, 7 gives qjgood6 and 3 gives qjbad6.
        e.host.random_queue = {4, 7, 3};
        e.scene->good_reaction(e.host);
        e.scene->restart_with_comment(e.host);
        e.scene->quit_with_comment(e.host);
        // Indexed by area number, so area 3 gives dg and the step "script trans5 dgload01".
        const std::string area_code[] = {"zr", "kf", "bc", "dg", "cb"};
        EXPECT_EQ(e.host.trace_of({"play_sound", "queue_flow_step"}),
                  (Steps{"play_sound(qjgood4, qj, false)", "play_sound(qjgood6, qj, false)",
                         std::string("queue_flow_step(script trans6 ") + g.scene + ")", "play_sound(qjbad6, qj, false)",
                         "queue_flow_step(script trans5 " + area_code[g.area] + "load01)"}));
    }
}

}  // namespace
}  // namespace vask
