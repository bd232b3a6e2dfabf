/*
 * Checks the flag game, in which the player takes flags from stands and delivers them to home
 * stands, and four deliveries win. Most tests share a small world with blue and red flags, two
 * field stands and red's home stand. They post the calls the player's controller would make, let
 * one update carry them out, and compare the flags' visibility, the stands' fields, the player's
 * model and the score. The remaining tests cover entering, keys, the end dialog and the score cap
 * on bare scenes.
 */
#include "logic/scenes/dgmga01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/scenes/player_world.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using test::add_player;
using test::post;
using test::scene_world;
using Trace = std::vector<std::string>;

// Field numbers on a stand: 1 in the first means that no flag stands there, the second holds the
// colour of a flag set down, and the third the colour whose home the stand is. Colour 1 is blue
// and 3 is red.
constexpr uint16_t kEmptyTile = 744, kColour = 746, kHome = 748;

struct Flags {
    FakeHost host;
    FlagGame scene;
    size_t row = 0;
    ObjectId player = 0, blue = 0, blue1 = 0, red = 0, red1 = 0, field_stand = 0, free_stand = 0, home_red = 0;

    Flags()
    {
        host.number_generic_lines();
        player = host.add_object({.name = "qj", .tag = "CHAR", .state_one = true});
        // The home flags "blue" and "red" start hidden and appear on delivery. The ones ending in
        // 1 are the flags to be picked up.
        blue = host.add_object({.name = "blue", .tag = "2DOB", .hidden = true, .bounds = ObjectRect{500, 50, 20, 40}});
        blue1 = host.add_object({.name = "blue1", .tag = "2DOB", .bounds = ObjectRect{100, 300, 20, 40}});
        red = host.add_object({.name = "red", .tag = "2DOB", .hidden = true, .bounds = ObjectRect{540, 50, 20, 40}});
        red1 = host.add_object({.name = "red1", .tag = "2DOB", .bounds = ObjectRect{200, 320, 20, 40}});
        // Stands at the same place as blue1, and without a kHome field, which makes it a field
        // stand.
        field_stand = host.add_object({.name = "s1", .tag = "LADD", .bounds = ObjectRect{100, 300, 30, 30}});
        free_stand = host.add_object(
            {.name = "s2", .tag = "ladd", .bounds = ObjectRect{260, 350, 30, 30}, .fields = {{kEmptyTile, 1}}});
        home_red = host.add_object({.name = "h3",
                                    .tag = "LADD",
                                    .bounds = ObjectRect{540, 60, 30, 30},
                                    .fields = {{kHome, 3}, {kEmptyTile, 1}}});
        ActorWorld w = scene_world();
        row = add_player(w, "DGPL", "qj", {200, 200, 0});
        // The world has to be in the host before enter, which sets the player up. The row stays a
        // valid index into the moved actors.
        host.world = std::move(w);
        scene.enter(host);
        host.clear_calls();
    }
    SceneBase& b() { return scene.base_mut(); }
    void helper(uint32_t addr, std::vector<float> args)
    {
        // Arguments travel as floats, so object ids are cast on the way in. The update that
        // carries out the call also lets 16 ms pass, so timed values have already moved by one
        // frame when a test reads them.
        post(*host.world, row, PlayerCall::Helper{addr, std::move(args)});
        scene.update(host, 16);
    }
    std::string model() { return host.object(player)->char_model; }
};

TEST(FlagGame, the_factory_builds_it_and_enter_sets_the_player_up_with_every_carrying_model)
{
    std::unique_ptr<SceneLogic> made = create_scene_logic("dgmga01");
    ASSERT_NE(dynamic_cast<FlagGame*>(made.get()), nullptr);
    EXPECT_EQ(made->base().area, 3);
    EXPECT_EQ(made->base().game, 0);

    FakeHost host;
    host.number_generic_lines();
    host.view = ViewOffset{-5, 0};
    const ObjectId qj = host.add_object({.name = "qj", .tag = "CHAR", .state_one = true});
    ActorWorld w = scene_world();
    add_player(w, "DGPL", "qj", {200, 100, 0});
    host.world = std::move(w);
    FlagGame scene;
    scene.enter(host);
    EXPECT_EQ(scene.base().lives, 5);
    EXPECT_TRUE(scene.base().show_score && scene.base().show_lives && scene.base().show_collected);
    EXPECT_EQ(scene.base().intro_time, 2.5f);
    EXPECT_EQ(host.sound_banks, (Trace{"powerups", "booty", "dgmga", "qj"}));
    // The player's (200, 100), the view's (-5, 0) and a further (50, 75) add up to this point.
    EXPECT_EQ(host.cursor, (PointerPos{245, 175}));
    EXPECT_EQ(
        host.trace_of({"set_char_model", "load_char_anim"}),
        (Trace{fmt::format("set_char_model({}, models\\people\\qj\\qjflag01_model)", qj),
               fmt::format("set_char_model({}, models\\people\\qj\\qjflag02_model)", qj),
               fmt::format("set_char_model({}, models\\people\\qj\\qjflag03_model)", qj),
               fmt::format("set_char_model({}, models\\people\\qj\\qjflag04_model)", qj),
               fmt::format("set_char_model({}, models\\people\\qj\\qj_model)", qj),
               fmt::format("load_char_anim({}, flagidle)", qj), fmt::format("load_char_anim({}, flagwalk)", qj),
               fmt::format("load_char_anim({}, attack02)", qj), fmt::format("load_char_anim({}, carcrash2)", qj)}));
}

TEST(FlagGame, taking_a_flag_hides_it_empties_the_stand_and_dresses_the_player)
{
    Flags f;
    // The arguments are the stand and the colour taken, here blue.
    f.helper(FlagGame::kFlagTaken, {static_cast<float>(f.field_stand), 1});
    EXPECT_EQ(f.scene.carried(), 1);
    EXPECT_TRUE(f.host.object(f.blue1)->hidden);
    EXPECT_EQ(f.host.object(f.field_stand)->fields[kEmptyTile], 1);
    EXPECT_EQ(f.model(), "models\\people\\qj\\qjflag01_model");
    EXPECT_EQ(f.host.trace_of({"play_sound"}), (Trace{"play_sound(flag, dgmga, false)"}));
}

TEST(FlagGame, a_swap_leaves_the_carried_flag_where_the_taken_one_stood)
{
    struct Case {
        bool taken_exists;
        ObjectRect red_at;
    };
    // Without the taken flag's object the old flag is shown where it is, unmoved.
    for (const Case& c : {Case{true, {100, 300, 20, 40}}, Case{false, {200, 320, 20, 40}}}) {
        SCOPED_TRACE(c.taken_exists);
        Flags f;
        // Renaming the object keeps its id usable in the test but hides it from a search for
        // "blue1".
        if (!c.taken_exists) f.host.object(f.blue1)->name = "gone";
        f.helper(FlagGame::kFlagTaken, {static_cast<float>(f.field_stand), 3});  // red taken
        // Red is in hand and blue is taken, so red should be left on this stand. With blue1 found,
        // red moves from (200, 320) to blue1's (100, 300); without it, red reappears at its old
        // place.
        f.helper(FlagGame::kFlagSwapped, {static_cast<float>(f.field_stand), 1});
        EXPECT_EQ(f.scene.carried(), 1);
        EXPECT_FALSE(f.host.object(f.red1)->hidden);
        EXPECT_EQ(*f.host.object(f.red1)->bounds, c.red_at);
        // Blue is hidden only if the scene could find it.
        EXPECT_EQ(f.host.object(f.blue1)->hidden, c.taken_exists);
        // The stand now records red and no longer counts as empty.
        EXPECT_EQ(f.host.object(f.field_stand)->fields[kColour], 3);
        EXPECT_EQ(f.host.object(f.field_stand)->fields[kEmptyTile], 0);
        EXPECT_EQ(f.model(), "models\\people\\qj\\qjflag01_model");
    }
}

TEST(FlagGame, a_delivery_shows_the_home_flag_of_the_stand_and_floats_200_points_at_the_player)
{
    Flags f;
    f.host.view = ViewOffset{-10, -20};
    f.helper(FlagGame::kFlagTaken, {static_cast<float>(f.field_stand), 1});  // carrying blue
    // The stand's home colour decides which flag is shown, even though blue is the one carried.
    f.helper(FlagGame::kFlagDelivered, {static_cast<float>(f.home_red)});    // the stand is red's home
    EXPECT_FALSE(f.host.object(f.red)->hidden);
    EXPECT_TRUE(f.host.object(f.blue)->hidden);
    EXPECT_EQ(f.scene.delivered(), 1);
    EXPECT_EQ(f.scene.carried(), 0);
    EXPECT_EQ(f.model(), "models\\people\\qj\\qj_model");
    EXPECT_EQ(f.b().float_text, "+200");
    // The tally step is a tenth of the 200 points.
    EXPECT_EQ(f.b().tally_step, 20);
    // The player's x of 200 and the view's -10 make 190.
    EXPECT_EQ(f.b().float_x, 190 - 1);  // drifted for one frame already
    EXPECT_TRUE(f.host.trace_of({"play_sound"}).back() == "play_sound(getflag1, dgmga, false)");

    // A stand without a home colour delivers the carried flag.
    f.helper(FlagGame::kFlagTaken, {static_cast<float>(f.field_stand), 1});
    // This stand has no kHome field, so the carried colour, blue, picks the home flag.
    f.helper(FlagGame::kFlagDelivered, {static_cast<float>(f.field_stand)});
    EXPECT_FALSE(f.host.object(f.blue)->hidden);
}

TEST(FlagGame, the_fourth_delivery_wins_at_once_with_200_points_recorded_once_and_capped)
{
    Flags f;
    f.b().score = 31900;
    // Deliveries count even with no flag in hand, so nothing needs to be taken first.
    for (int i = 0; i < 3; ++i) f.helper(FlagGame::kFlagDelivered, {static_cast<float>(f.field_stand)});
    // Stops the points still floating from the third delivery, so that only the fourth can change
    // the score.
    f.b().float_time = 0;
    f.b().pending_bonus = f.b().float_points = 0;
    f.b().score = 31900;
    // Pretends the result is already recorded, to show that winning does not record it again.
    f.b().result_recorded = true;
    f.helper(FlagGame::kFlagDelivered, {static_cast<float>(f.field_stand)});
    EXPECT_EQ(f.scene.delivered(), 4);
    // 31900 and 200 would make 32100, so the score stops at the cap.
    EXPECT_EQ(f.b().score, 32000);
    EXPECT_EQ(f.b().float_points, 0);           // no floating score for the last flag
    EXPECT_EQ(f.host.count("scene_name"), 0u);  // already recorded: not again
    // Winning also stops the player's walk and puts him back in his idle animation.
    EXPECT_EQ(f.host.world->actors[f.row].anim.current, "idle1");
    EXPECT_FALSE(f.host.world->actors[f.row].walker_walking);

    // The same four deliveries without the prepared flag do record the result and end the game.
    Flags g;
    for (int i = 0; i < 4; ++i) g.helper(FlagGame::kFlagDelivered, {static_cast<float>(g.field_stand)});
    EXPECT_TRUE(g.b().result_recorded);
    EXPECT_TRUE(g.b().game_over);
}

TEST(FlagGame, a_dropped_flag_goes_to_the_first_free_field_stand_or_stays_where_it_is)
{
    Flags f;
    // Taking red empties the field stand, the first free one in scene order.
    f.helper(FlagGame::kFlagTaken, {static_cast<float>(f.field_stand), 3});
    // Moved away so that its return to x 100 can only come from the drop.
    f.host.object(f.red1)->bounds->x = 600;
    f.helper(FlagGame::kFlagDropped, {3});
    EXPECT_EQ(f.scene.carried(), 0);
    EXPECT_FALSE(f.host.object(f.red1)->hidden);
    EXPECT_EQ(f.host.object(f.red1)->bounds->x, 100.0f);
    EXPECT_EQ(f.host.object(f.field_stand)->fields[kEmptyTile], 0);
    EXPECT_EQ(f.host.object(f.field_stand)->fields[kColour], 3);
    EXPECT_EQ(f.host.object(f.free_stand)->fields[kEmptyTile], 1);
    EXPECT_EQ(f.host.object(f.home_red)->fields[kEmptyTile], 1);  // home stands never take a dropped flag
    EXPECT_EQ(f.model(), "models\\people\\qj\\qj_model");

    // No free field stand: shown but not moved, and no stand changes.
    f.host.object(f.free_stand)->fields[kEmptyTile] = 0;
    f.host.object(f.blue1)->hidden = true;
    f.host.object(f.blue1)->bounds->x = 150;
    f.helper(FlagGame::kFlagDropped, {1});
    EXPECT_FALSE(f.host.object(f.blue1)->hidden);
    EXPECT_EQ(f.host.object(f.blue1)->bounds->x, 150.0f);
    EXPECT_EQ(f.host.object(f.field_stand)->fields[kColour], 3);
    // Counted rather than read with [], which would create the field it looks for.
    EXPECT_EQ(f.host.object(f.free_stand)->fields.count(kColour), 0u);
}

TEST(FlagGame, keys_end_the_pause_or_messages_first_and_only_then_press_the_players_action_key)
{
    Flags f;
    const InputEvent enter{0, 0, kEnterKind, kKeyEnter};
    f.b().intro_time = 2.5f;
    // Each press does one thing: the first ends the pause, the next clears the message, and
    // neither reaches the player.
    f.scene.key_down(f.host, enter);
    EXPECT_EQ(f.b().intro_time, 0.0f);
    EXPECT_EQ(f.host.count("player_action_key"), 0u);

    f.b().message_time = 1000;
    f.scene.key_down(f.host, enter);
    EXPECT_EQ(f.b().message_time, 0.0f);
    EXPECT_EQ(f.host.count("player_action_key"), 0u);

    // Nothing is left to dismiss, yet a letter key still does not count as the action key.
    f.scene.key_down(f.host, InputEvent{0, 0, 0, 'x'});
    EXPECT_EQ(f.host.count("player_action_key"), 0u);
    f.scene.key_down(f.host, InputEvent{0, 0, 0, kKeySpace});
    EXPECT_EQ(f.host.count("player_action_key"), 1u);
    EXPECT_EQ(f.host.count("take_actor_world"), 1u);  // then the click through the player
}

TEST(FlagGame, the_end_dialogs_answers_comment_and_restart_or_quit_to_the_areas_loader)
{
    struct Case {
        int16_t area;
        uint32_t random;
        std::string sound, step;
    };
    // The area chooses the loader scene. The draws 1 and 3 give qjbad6 and the draw 2 gives
    // qjbad2.
    for (const Case& c : {Case{-1, 1, "qjbad6", "script trans5 zrload01"},
                          {3, 2, "qjbad2", "script trans5 dgload01"},
                          {9, 3, "qjbad6", "script trans5 cbload01"}}) {
        FakeHost host;
        host.random_queue = {c.random};
        FlagGame scene;
        // Set by hand because the scene is never entered here.
        scene.base_mut().area = c.area;
        scene.quit_with_comment(host);
        EXPECT_EQ(host.trace_of({"play_sound", "queue_flow_step"}),
                  (Trace{"play_sound(" + c.sound + ", qj, false)", "queue_flow_step(" + c.step + ")"}));
    }
    FakeHost host;
    host.scene = "dgmga01";
    // Restarting draws from the good lines instead, and a 4 gives qjgood4.
    host.random_queue = {4};
    FlagGame scene;
    scene.restart_with_comment(host);
    EXPECT_EQ(host.trace_of({"play_sound", "queue_flow_step"}),
              (Trace{"play_sound(qjgood4, qj, false)", "queue_flow_step(script trans6 dgmga01)"}));
}

TEST(FlagGame, a_robots_hit_scores_50_up_to_the_cap)
{
    FlagGame scene;
    FakeHost host;
    // Adding 50 would make 32040.
    scene.base_mut().score = 31990;
    scene.score_hit(host);
    EXPECT_EQ(scene.base().score, 32000);
}

}  // namespace
}  // namespace vask
