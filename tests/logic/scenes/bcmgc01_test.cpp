/*
 * Checks the input side of the climbing game against a fake host: which keys and clicks reach the
 * player, when a climb is ended, and how the game is left or lost. RocksClimb enters the scene
 * with an optional player and sends key events through key and release. The opening pause of 2.5 s
 * swallows input, so tests of the keys first set intro_time to 0.
 */
#include "logic/scenes/bcmgc01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct RocksClimb {
    FakeHost host;
    ClimbGame scene;
    ObjectId player = 0;

    // The player must be in the host before enter, which looks it up. The calls made by enter are
    // kept, so a test that counts later ones clears them itself.
    explicit RocksClimb(bool with_player = true)
    {
        host.scene = "bcmgc01";
        host.number_generic_lines();
        if (with_player) player = host.add_object({.name = "climber", .tag = "PLAY", .state_one = true});
        scene.enter(host);
    }
    SceneBase& b() { return scene.base_mut(); }
    void key(uint32_t code) { scene.key_down(host, {0, 0, 0, code}); }
    void release(uint32_t code) { scene.key_up(host, {0, 0, 0, code}); }
};

TEST(ClimbGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("bcmgc01");
    ASSERT_NE(dynamic_cast<ClimbGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 2);
    EXPECT_EQ(scene->base().game, 4);
}

TEST(ClimbGame, enter_loads_the_climbing_animations_and_banks_and_pauses)
{
    RocksClimb c;
    EXPECT_EQ(c.scene.player_object(), c.player);
    EXPECT_TRUE(c.b().has_players);
    EXPECT_EQ(c.b().lives, 5);
    EXPECT_EQ(c.b().intro_time, 2.5f);
    EXPECT_FALSE(c.scene.up_held() || c.scene.down_held());
    EXPECT_EQ(c.host.sound_banks, (Trace{"powerups", "gadgets", "oskel", "bcmgc"}));
    Trace expected;
    for (const char* anim : {"climb", "climbdown", "fall01", "fall02", "strafeL", "strafeL2", "strafeL3", "strafeR",
                             "strafeR2", "strafeR3"})
        expected.push_back(fmt::format("load_char_anim({}, {})", c.player, anim));
    EXPECT_EQ(c.host.trace_of({"load_char_anim"}), expected);

    RocksClimb none(false);
    EXPECT_FALSE(none.b().has_players);
    EXPECT_EQ(none.host.count("load_char_anim"), 0u);
}

// An arrow pressed during the pause is not remembered as held, so it has no effect once play
// begins. A click, unlike a key, does end the pause, as a later test shows.
TEST(ClimbGame, keys_in_the_opening_pause_are_ignored_entirely)
{
    RocksClimb c;
    for (const uint32_t code : {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeySpace, kKeyEnter}) c.key(code);
    EXPECT_EQ(c.b().intro_time, 2.5f) << "keys do not end the pause";
    EXPECT_FALSE(c.scene.up_held() || c.scene.down_held());
    EXPECT_EQ(c.host.count("strafe_player") + c.host.count("player_action_key"), 0u);
}

TEST(ClimbGame, arrows_strafe_and_hold_and_letting_go_ends_the_climb)
{
    RocksClimb c;
    c.b().intro_time = 0;
    c.host.clear_calls();
    for (const uint32_t code : {kKeyLeft, kKeyRight, kKeySpace, uint32_t{'a'}}) c.key(code);
    EXPECT_EQ(c.host.trace_of({"strafe_player", "player_action_key"}), (Trace{"strafe_player(-1)", "strafe_player(1)"}))
        << "space does nothing here";
    c.key(kKeyUp);
    EXPECT_TRUE(c.scene.up_held());
    c.key(kKeyDown);
    EXPECT_TRUE(c.scene.down_held());
    c.release(kKeyLeft);
    EXPECT_EQ(c.host.count("stop_climbing"), 0u);
    // Down is still held, yet releasing Up stops the climb: the two flags are independent, and
    // key_up does not look at them before stopping.
    c.release(kKeyUp);
    EXPECT_FALSE(c.scene.up_held());
    EXPECT_TRUE(c.scene.down_held());
    c.release(kKeyDown);
    EXPECT_FALSE(c.scene.down_held());
    EXPECT_EQ(c.host.count("stop_climbing"), 2u);
    c.release(kKeyUp);
    EXPECT_EQ(c.host.count("stop_climbing"), 3u) << "a release always ends the climb";
}

// Unlike key_up, release_keys goes by the held flags. It stops the climb once for each one set and
// clears it, so a second call does nothing.
TEST(ClimbGame, releasing_the_keys_ends_the_climb_once_per_held_arrow)
{
    struct Case {
        bool up, down;
        size_t stops;
    };
    for (const Case& k : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 2}}) {
        SCOPED_TRACE(fmt::format("up {} down {}", k.up, k.down));
        RocksClimb c;
        c.b().intro_time = 0;
        if (k.up) c.key(kKeyUp);
        if (k.down) c.key(kKeyDown);
        c.scene.release_keys(c.host);
        EXPECT_EQ(c.host.count("stop_climbing"), k.stops);
        EXPECT_FALSE(c.scene.up_held() || c.scene.down_held());
        c.scene.release_keys(c.host);
        EXPECT_EQ(c.host.count("stop_climbing"), k.stops) << "nothing left to let go";
    }
}

// The first click is spent on ending the pause, and only the second presses the action key. The
// pending scroll stays set throughout and blocks neither.
TEST(ClimbGame, a_click_after_the_pause_presses_the_action_key_even_while_scrolling)
{
    RocksClimb c;
    c.host.scroll_is_pending = true;
    c.scene.button_down(c.host, {1, 1, 0, 0});
    EXPECT_EQ(c.b().intro_time, 0.0f);
    EXPECT_EQ(c.host.count("player_action_key"), 0u);
    c.scene.button_down(c.host, {1, 1, 0, 0});
    EXPECT_EQ(c.host.count("player_action_key"), 1u);

    RocksClimb none(false);
    // With the pause already over, only the absence of a player can keep this click from pressing
    // the action key.
    none.b().intro_time = 0;
    none.scene.button_down(none.host, {1, 1, 0, 0});
    EXPECT_EQ(none.host.count("player_action_key"), 0u);
}

TEST(ClimbGame, the_end_dialog_answers_in_oskels_voice)
{
    RocksClimb c;
    c.host.clear_calls();
    c.scene.restart_with_comment(c.host);
    c.scene.quit_with_comment(c.host);
    // Restarting queues a step that names this same scene, while quitting names bcload01.
    EXPECT_EQ(c.host.trace_of({"play_sound", "queue_flow_step"}),
              (Trace{"play_sound(oskelcomment9, oskel, false)", "queue_flow_step(script trans6 bcmgc01)",
                     "play_sound(oskelyay, oskel, false)", "queue_flow_step(script trans5 bcload01)"}));
}

// A lost finish takes all five lives at once instead of one. The 2.5 s end time starts with the
// result still unrecorded, so recording is not part of finish itself here.
TEST(ClimbGame, a_lost_finish_in_the_lives_mode_ends_the_game)
{
    RocksClimb c;
    c.b().mode = SceneMode::Lives;
    c.scene.finish(c.host, false);
    EXPECT_EQ(c.b().lives, 0);
    EXPECT_TRUE(c.b().game_over);
    EXPECT_EQ(c.b().end_time, 2.5f);
    EXPECT_FALSE(c.b().result_recorded);
}

}  // namespace
}  // namespace vask
