/*
 * Exercises the SwingGame scene against a FakeHost, which answers the scene's requests and records
 * them as text that can be compared. The Swing fixture first fills the host with objects and
 * progress, then calls enter once, so a test starts from a scene that is set up and still in its
 * opening pause. From there input goes through the scene's key and button handlers, and game
 * results go through apply_player_call. Checks read the shared SceneBase state or the host's
 * trace, where the order of calls counts too.
 */
#include "logic/scenes/kfmga01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct Swing {
    FakeHost host;
    SwingGame scene;
    ObjectId qj = 0;

    // Objects and item flags have to be in the host before enter runs, because enter looks up the
    // player and counts the collected gears. Passing false leaves the character out, and qj then
    // stays 0.
    explicit Swing(bool with_qj = true)
    {
        host.scene = "kfmga01";
        host.number_generic_lines();
        host.add_object({.name = "gear1", .tag = "GEAR", .number = 0, .collectible = true});
        host.add_object({.name = "gear4", .tag = "GEAR", .number = 3, .collectible = true});
        // The flag index is the gear's number, not the digit in its name: gear4 has number 3 and
        // so goes with flag 3.
        host.progress_block.areas[1].item_flags[0] = 1;
        host.progress_block.areas[1].item_flags[3] = 1;
        // The player's box comes first: the scene still takes the object named "qj".
        host.add_object({.name = "kelpbox", .tag = "KELP", .state_one = true});
        if (with_qj) qj = host.add_object({.name = "QJ", .tag = "CHAR"});
        scene.enter(host);
    }
    SceneBase& b() { return scene.base_mut(); }
};

TEST(SwingGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("kfmga01");
    ASSERT_NE(dynamic_cast<SwingGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 1);
    EXPECT_EQ(scene->base().game, 0);
}

TEST(SwingGame, enter_loads_qj_swings_the_banks_and_his_call_then_pauses)
{
    Swing s;
    EXPECT_EQ(s.scene.player_object(), s.qj);
    EXPECT_TRUE(s.b().has_players);
    EXPECT_EQ(s.b().lives, 5);
    EXPECT_EQ(s.b().collected, 2);
    EXPECT_TRUE(s.b().show_score && s.b().show_lives && s.b().show_collected);
    EXPECT_EQ(s.b().intro_time, 2.5f);
    EXPECT_EQ(s.host.sound_banks, (Trace{"powerups", "gear", "kfmga", "qj", "gatorbot"}));
    const std::string id = std::to_string(s.qj);
    Trace expected;
    for (const char* anim : {"swing1", "swing2", "swing1b", "swing2b", "fall"})
        expected.push_back(fmt::format("load_char_anim({}, {})", id, anim));
    expected.push_back("say_line(qjtarzan, kfmga, qj)");
    EXPECT_EQ(s.host.trace_of({"load_char_anim", "say_line"}), expected);
    // The voice comes after the banks it plays from.
    const Trace order = s.host.trace_of({"load_sound_bank", "say_line"});
    EXPECT_EQ(order.back(), "say_line(qjtarzan, kfmga, qj)");
}

TEST(SwingGame, without_an_object_named_qj_no_animations_load_and_the_scene_has_no_player)
{
    Swing s(false);
    EXPECT_FALSE(s.scene.player_object());
    EXPECT_FALSE(s.b().has_players);
    EXPECT_EQ(s.host.count("load_char_anim"), 0u);
    EXPECT_EQ(s.host.count("say_line"), 1u) << "the call is the actor's, not the object's";
}

TEST(SwingGame, keys_and_clicks_take_the_standard_way)
{
    Swing s;
    s.scene.key_down(s.host, {0, 0, 0, kKeySpace});
    EXPECT_EQ(s.b().intro_time, 0.0f);
    EXPECT_EQ(s.host.count("player_action_key"), 0u) << "the first key only ends the pause";
    s.scene.key_down(s.host, {0, 0, 0, kKeySpace});
    EXPECT_EQ(s.host.count("player_action_key"), 1u);
    s.scene.button_down(s.host, {5, 5, 0, 0});
    EXPECT_EQ(s.host.count("player_action_key"), 1u) << "a click never jumps here";
}

TEST(SwingGame, scores_like_the_jump_games_and_answers_the_end_dialog_in_qjs_voice)
{
    Swing s;
    std::vector<int16_t> scores;
    for (int i = 0; i < 10; ++i) {
        apply_player_call(s.scene, s.host, {PlayerCall::Score{}});
        scores.push_back(s.b().score);
    }
    // A hit is worth 25, and each fifth hit in a row brings 25 more per five reached: the fifth
    // goes from 100 to 150, the tenth from 250 to 325.
    EXPECT_EQ(scores, (std::vector<int16_t>{25, 50, 75, 100, 150, 175, 200, 225, 250, 325}));
    // Another 25 points would pass the limit, so the sum is held at kMaxScore.
    s.b().score = 31999;
    s.scene.score_hit(s.host);
    EXPECT_EQ(s.b().score, kMaxScore);

    s.host.clear_calls();
    s.scene.restart_with_comment(s.host);
    s.scene.quit_with_comment(s.host);
    EXPECT_EQ(s.host.trace_of({"play_sound", "queue_flow_step"}),
              (Trace{"play_sound(qjgood4, qj, false)", "queue_flow_step(script trans6 kfmga01)",
                     "play_sound(qjbad6, qj, false)", "queue_flow_step(script trans5 kfload01)"}));
    EXPECT_EQ(s.host.random_draws, 0u) << "fixed lines, no draws";
}

TEST(SwingGame, win_and_loss_from_the_players_calls)
{
    {
        Swing s;
        s.b().mode = SceneMode::Lives;
        // With Story off, the recorded win queues the script step back to kfload01.
        s.host.set_story(false);
        apply_player_call(s.scene, s.host, {PlayerCall::Win{}});
        EXPECT_TRUE(s.b().result_recorded);
        EXPECT_EQ(s.host.flow_steps, (Trace{"script trans3 kfload01"}));
    }
    {
        Swing s;
        s.b().mode = SceneMode::Lives;
        // The scene starts with five lives, so five losses use them up and finished() turns true.
        // The GameOver call then leaves the end timer at 2.5, and no result is recorded for the
        // loss.
        for (int i = 0; i < 5; ++i) apply_player_call(s.scene, s.host, {PlayerCall::LoseLife{}});
        EXPECT_TRUE(s.scene.finished());
        apply_player_call(s.scene, s.host, {PlayerCall::GameOver{}});
        EXPECT_TRUE(s.b().game_over);
        EXPECT_EQ(s.b().end_time, 2.5f);
        EXPECT_FALSE(s.b().result_recorded);
    }
}

}  // namespace
}  // namespace vask
