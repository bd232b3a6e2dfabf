/*
 * Checks the jumping game through a fake host that counts presses of the player's action key.
 * Entering finds the player object, loads its animations and starts a pause of 2.5 s, and the
 * first input merely ends that pause. After it, clicks and keys turn into presses, depending on
 * whether the view is scrolling and whether there is a player object. Scoring and losing go
 * through the shared player calls, and the tests follow them to the end of the game and its dialog
 * answers.
 */
#include "logic/scenes/bcmga01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// An entered jumping game whose host has forgotten the calls made on entry, so that counts start
// at zero. The objects have to be in the host before enter, since that is when the scene looks for
// its player.
struct Jump {
    FakeHost host;
    JumpGame scene;
    ObjectId player = 0;

    explicit Jump(bool with_player = true)
    {
        host.scene = "bcmga01";
        host.number_generic_lines();
        host.add_object({.name = "ledge", .tag = "2DOB"});
        host.add_object({.name = "gadget3", .tag = "GADG", .number = 2, .collectible = true});
        // Marks gadget number 2 as already found, which the scene counts as one collected item
        // when it is entered.
        host.progress_block.areas[2].item_flags[2] = 1;
        if (with_player) {
            player = host.add_object({.name = "qjbox", .tag = "PLAY", .state_one = true});
            // A second object with the same tag is there as a decoy: the scene takes the first
            // one.
            host.add_object({.name = "second", .tag = "PLAY", .state_one = true});
        }
        scene.enter(host);
        host.clear_calls();
    }
    SceneBase& b() { return scene.base_mut(); }
};

TEST(JumpGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("bcmga01");
    ASSERT_NE(dynamic_cast<JumpGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 2);
    EXPECT_EQ(scene->base().game, 0);
}

TEST(JumpGame, enter_takes_the_first_player_object_loads_its_jumps_and_pauses)
{
    // Builds its own host instead of using Jump, which clears the very calls that are checked
    // here.
    FakeHost host;
    host.add_object({.name = "gadget3", .tag = "GADG", .number = 2, .collectible = true});
    host.progress_block.areas[2].item_flags[2] = 1;
    const ObjectId player = host.add_object({.name = "qjbox", .tag = "PLAY", .state_one = true});
    JumpGame scene;
    scene.enter(host);
    EXPECT_EQ(scene.player_object(), player);
    EXPECT_TRUE(scene.base().has_players);
    EXPECT_EQ(scene.base().lives, 5);
    EXPECT_EQ(scene.base().collected, 1);
    EXPECT_EQ(scene.base().intro_time, 2.5f);
    EXPECT_TRUE(scene.base().show_score && scene.base().show_lives && scene.base().show_collected);
    EXPECT_EQ(host.sound_banks, (Trace{"powerups", "gadgets", "bcmga", "stalagbot", "qj"}));
    Trace expected;
    for (const char* anim : {"jump1", "jump2", "jump3", "jump4", "jump5", "Edge1", "Edge2"})
        expected.push_back(fmt::format("load_char_anim({}, {})", player, anim));
    EXPECT_EQ(host.trace_of({"load_char_anim"}), expected);
}

TEST(JumpGame, without_a_player_object_nothing_is_loaded_and_no_key_jumps_twice)
{
    Jump j(false);
    EXPECT_FALSE(j.scene.player_object());
    EXPECT_FALSE(j.b().has_players);
    // The pause has to be over first, or the key would just end it and press nothing.
    j.b().intro_time = 0;
    j.scene.key_down(j.host, {0, 0, 0, kKeySpace});
    j.scene.button_down(j.host, {1, 1, 0, 0});
    // The key and the click together make one press. With a player object they would make three,
    // two for the key and one for the click.
    EXPECT_EQ(j.host.count("player_action_key"), 1u);
}

TEST(JumpGame, a_click_jumps_only_after_the_pause_and_while_the_view_is_still)
{
    struct Case {
        const char* name;
        float intro;
        bool scrolling;
        uint32_t jumps;
    };
    // A click in the pause ends it but is used up by that, and a click while the view scrolls is
    // dropped.
    for (const Case& k :
         {Case{"in the pause", 2.5f, false, 0}, Case{"in play", 0, false, 1}, Case{"while scrolling", 0, true, 0}}) {
        SCOPED_TRACE(k.name);
        Jump j;
        j.b().intro_time = k.intro;
        j.host.scroll_is_pending = k.scrolling;
        j.scene.button_down(j.host, {100, 100, 0, 0});
        EXPECT_EQ(j.b().intro_time, 0.0f);
        EXPECT_EQ(j.host.count("player_action_key"), k.jumps);
    }
}

TEST(JumpGame, the_action_key_presses_twice_once_while_scrolling_and_the_first_key_only_ends_the_pause)
{
    struct Case {
        const char* name;
        float intro;
        float message_ms;
        bool scrolling;
        InputEvent key;
        uint32_t presses;
    };
    const InputEvent space{0, 0, 0, kKeySpace}, enter{0, 0, kEnterKind, kKeyEnter}, letter{0, 0, 0, 'x'};
    // The key behaves differently from a click: Space or Enter presses twice when the view is
    // still and once while it scrolls, where a click does nothing. During the pause or a message
    // the key clears the waiting time and presses nothing. Other keys never press.
    for (const Case& k :
         {Case{"pause", 2.5f, 0, false, space, 0}, Case{"message", 0, 800, false, space, 0},
          Case{"space", 0, 0, false, space, 2}, Case{"enter", 0, 0, false, enter, 2},
          Case{"space while scrolling", 0, 0, true, space, 1}, Case{"letter", 0, 0, false, letter, 0}}) {
        SCOPED_TRACE(k.name);
        Jump j;
        j.b().intro_time = k.intro;
        j.b().message_time = k.message_ms;
        j.host.scroll_is_pending = k.scrolling;
        j.scene.key_down(j.host, k.key);
        EXPECT_EQ(j.b().intro_time, 0.0f);
        EXPECT_EQ(j.b().message_time, 0.0f);
        EXPECT_EQ(j.host.count("player_action_key"), k.presses);
    }
}

TEST(JumpGame, the_end_dialog_answers_in_qjs_voice_by_the_draws_parity)
{
    for (const uint32_t r : {0u, 1u}) {
        SCOPED_TRACE(r);
        Jump j;
        // Two equal draws, one for the restart and one for quitting. An even draw gives qjgood4
        // and qjbad2, an odd one qjgood6 and qjbad6.
        j.host.random_queue.assign({r, r});
        j.scene.restart_with_comment(j.host);
        j.scene.quit_with_comment(j.host);
        EXPECT_EQ(j.host.trace_of({"play_sound", "queue_flow_step"}),
                  (Trace{fmt::format("play_sound({}, qj, false)", r ? "qjgood6" : "qjgood4"),
                         "queue_flow_step(script trans6 bcmga01)",
                         fmt::format("play_sound({}, qj, false)", r ? "qjbad6" : "qjbad2"),
                         "queue_flow_step(script trans5 bcload01)"}));
    }
}

TEST(JumpGame, scores_every_fifth_landing_in_a_row_higher_and_ends_by_the_players_calls)
{
    Jump j;
    j.b().mode = SceneMode::Lives;
    for (int i = 0; i < 5; ++i) apply_player_call(j.scene, j.host, {PlayerCall::Score{}});
    // Four landings at 25 and a fifth at 50 make 150.
    EXPECT_EQ(j.b().score, 150);
    for (int i = 0; i < 5; ++i) apply_player_call(j.scene, j.host, {PlayerCall::LoseLife{}});
    // Five lost lives use up what enter gave and finish the scene. The GameOver call is still
    // needed to set game_over and to ask for the half-closed bars.
    EXPECT_TRUE(j.scene.finished());
    apply_player_call(j.scene, j.host, {PlayerCall::GameOver{}});
    EXPECT_TRUE(j.b().game_over);
    EXPECT_EQ(j.host.count("request_bars_close_half"), 1u);

    // The first game is already over, so the win needs a new one. It is recorded under area 2 and
    // game 0.
    Jump w;
    w.b().mode = SceneMode::Lives;
    w.scene.finish(w.host, true);
    EXPECT_TRUE(w.b().result_recorded);
    EXPECT_EQ(w.host.progress_block.areas[2].completed[0], 1);
}

}  // namespace
}  // namespace vask
