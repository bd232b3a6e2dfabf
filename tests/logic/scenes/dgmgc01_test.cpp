/*
 * Checks the coin game and its round trip through the boxing scene. Player calls put coins down
 * and start a fight, and leaving during a pending fight stores the whole game in the host under
 * the scene's name. A host variable takes the fight level to the boxing scene and brings the
 * result back, and a newly made coin scene then restores the stored game and applies that result.
 * Later tests run the real boxing scene in between, including a restarted and an abandoned fight.
 */
#include "logic/scenes/dgmgc01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/actors/players/dgpl.hpp"
#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "logic/scenes/dgmgc02.hpp"
#include "tests/logic/scenes/player_world.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using test::add_player;
using test::post;
using test::scene_world;
using Trace = std::vector<std::string>;

// The host variable shared with the boxing scene. On the way there it holds the fights won so far
// as the level, and on the way back 1 for a win, 2 for a loss and 0 for no result.
constexpr uint16_t kFightVar = 492;

struct Coins {
    FakeHost host;
    // Held by pointer so that come_back can replace the scene with a new one, as happens when the
    // player returns.
    std::unique_ptr<CoinGame> scene = std::make_unique<CoinGame>();
    size_t row = 0, robot = 0;
    ObjectId player = 0, spot = 0, rug = 0, mat = 0;
    std::vector<ObjectId> coins;

    explicit Coins(int coin_sprites = 3)
    {
        host.number_generic_lines();
        host.scene = "dgmgc01";
        player = host.add_object({.name = "vrills", .tag = "CHAR", .state_one = true});
        // A supply of hidden sprites with the same name, one of which is shown for a coin put
        // down. The default of 3 is enough for two coins, and a test can ask for fewer to run out.
        for (int i = 0; i < coin_sprites; ++i)
            coins.push_back(host.add_object(
                {.name = "coincut", .tag = "2DOB", .hidden = true, .bounds = ObjectRect{0, 0, 21, 11}}));
        spot = host.add_object({.name = "spot", .tag = "DROP", .bounds = ObjectRect{300, 200, 4, 4}});
        // The rug and the mat both cover the spot. Their lower edges, 250 and 230, give the depths
        // -250 and -230.
        rug = host.add_object({.name = "rug", .tag = "2DOB", .bounds = ObjectRect{250, 150, 100, 100}});
        mat = host.add_object({.name = "mat", .tag = "2DOB", .bounds = ObjectRect{280, 180, 50, 50}});
        ActorWorld w = scene_world();
        row = add_player(w, "DGPL", "vrills", {100, 100, 0}, 2);
        robot = push_actor(w, test::made_actor("GBOT", "scurvybot", {400, 300, 0}, 2));
        host.world = std::move(w);
        scene->enter(host);
        host.clear_calls();
    }
    SceneBase& b() { return scene->base_mut(); }
    void call(PlayerCall::Value value)
    {
        // Posting only queues the call; the update after it carries it out and lets 16 ms pass.
        post(*host.world, row, std::move(value));
        scene->update(host, 16);
    }
    void put_coin() { call(PlayerCall::Helper{CoinGame::kCoinPutDown, {1, static_cast<float>(spot)}}); }
    // Leaves for the fight the way the player's controller starts it.
    void start_fight()
    {
        // The order matters: naming the fighter marks the fight as pending, the handshake hands
        // over the level, and leave stores the game only while a fight is pending.
        call(PlayerCall::SetField{CoinGame::kFightField, static_cast<float>(robot)});
        call(PlayerCall::BoxingHandshake{});
        scene->leave(host);
    }
    // Comes back from the fight with its result.
    void come_back(uint16_t result)
    {
        host.vars[kFightVar] = result;
        // A new scene starts with nothing of the old one, so what a test finds after enter came
        // from the host. The result has to be in the variable before that.
        scene = std::make_unique<CoinGame>();
        host.clear_calls();
        scene->enter(host);
    }
};

TEST(CoinGame, the_factory_builds_it_and_a_fresh_start_dresses_the_player_for_carrying)
{
    std::unique_ptr<SceneLogic> made = create_scene_logic("dgmgc01");
    ASSERT_NE(dynamic_cast<CoinGame*>(made.get()), nullptr);
    EXPECT_EQ(made->base().game, 4);

    FakeHost host;
    host.number_generic_lines();
    // A leftover variable and, below, a leftover boxing request show that a fresh start clears
    // both.
    host.vars[kFightVar] = 3;
    const ObjectId vrills = host.add_object({.name = "vrills", .tag = "CHAR", .state_one = true});
    ActorWorld w = scene_world();
    const size_t row = add_player(w, "DGPL", "vrills", {100, 100, 0}, 2);
    controller_as<DgplController>(w.actors[row].controller.get())->boxing_requested = true;
    host.world = std::move(w);
    CoinGame scene;
    scene.enter(host);
    EXPECT_EQ(scene.base().lives, 5);
    EXPECT_EQ(scene.base().intro_time, 2.5f);
    EXPECT_TRUE(scene.base().started);
    EXPECT_EQ(host.vars[kFightVar], 0);
    EXPECT_EQ(host.sound_banks, (Trace{"powerups", "booty", "dgmga", "vrills", "scurvybot"}));
    EXPECT_FALSE(controller_as<DgplController>(host.world->actors[row].controller.get())->boxing_requested);
    EXPECT_EQ(host.trace_of({"set_char_model", "object_command", "load_char_anim"}),
              (Trace{fmt::format("set_char_model({}, models\\people\\vrills\\vrillfit6_model)", vrills),
                     fmt::format("object_command({}, vtb0, [])", vrills),
                     fmt::format("load_char_anim({}, carryidle)", vrills),
                     fmt::format("load_char_anim({}, carrywalk)", vrills)}));
}

TEST(CoinGame, a_coin_put_down_lands_centred_in_front_of_the_nearest_object_under_it_and_scores_50)
{
    struct Case {
        std::vector<uint32_t> randoms;
        std::string line;
    };
    // An odd first draw chooses a laugh and an even one a comment. The second draw picks the
    // number: 0 and 1 give laughs 1 and 2, 8 gives comment 9, and 9 wraps round to comment 1.
    for (const Case& c : {Case{{1, 0}, "vrillslaugh1"},
                          {{3, 1}, "vrillslaugh2"},
                          {{2, 8}, "vrillscomment9"},
                          {{0, 9}, "vrillscomment1"}}) {
        SCOPED_TRACE(c.line);
        Coins g;
        // The coin's place is in scene coordinates, so this offset must not shift it.
        g.host.view = ViewOffset{-100, 0};
        g.host.random_queue.assign(c.randoms.begin(), c.randoms.end());
        g.put_coin();
        const FakeObject& coin = *g.host.object(g.coins[0]);
        EXPECT_FALSE(coin.hidden);
        // The sprite is 21 by 11, so half of it is 10 across and 5 down.
        EXPECT_EQ(coin.bounds->x, 300.0f - 10);  // halves truncated toward zero
        EXPECT_EQ(coin.bounds->y, 200.0f - 5);
        // This field keeps the id of the object the coin lies on, and the coin's own depth is one
        // less than that object's.
        EXPECT_EQ(coin.fields.at(740), static_cast<int32_t>(g.rug));  // the lower depth of rug (-250) and mat (-230)
        EXPECT_EQ(coin.z, -251.0f);
        EXPECT_EQ(g.scene->state().coins, 1);
        EXPECT_EQ(g.b().float_text, "+50");
        EXPECT_EQ(g.b().tally_step, 5);
        EXPECT_EQ(g.host.trace_of({"say_line"}), (Trace{"say_line(" + c.line + ", vrills, vrills)"}));
        EXPECT_EQ(g.host.count("object_command"), 1u);  // "vtb0" on the player
    }
}

TEST(CoinGame, a_coin_without_a_sprite_or_on_nothing_still_counts)
{
    Coins g{1};
    g.host.view = ViewOffset{-7, -9};
    // Hidden objects don't count as lying under the coin.
    g.host.object(g.rug)->hidden = g.host.object(g.mat)->hidden = true;
    g.put_coin();
    EXPECT_EQ(g.host.object(g.coins[0])->fields.at(740), 0);
    // The top edge of 195, the height of 11 and the view's -9 give 197, so the depth is -197.
    EXPECT_EQ(g.host.object(g.coins[0])->z, -(195.0f + 11 - 9));  // by its own lower edge on screen
    // Ends the first coin's floating score so that the second coin's position can be read.
    g.b().float_time = 0;
    g.put_coin();  // no second sprite
    EXPECT_EQ(g.scene->state().coins, 2);
    EXPECT_EQ(g.b().float_x, -7);  // at the view offset, after one frame's drift
}

TEST(CoinGame, the_twentieth_coin_records_the_result_before_its_50_points)
{
    Coins g;
    g.b().mode = SceneMode::CollectingBest;
    g.scene->state_mut().coins = 19;
    g.b().score = 1000;
    g.put_coin();
    EXPECT_TRUE(g.b().result_recorded);
    // The best score was taken at 1000. The 50 points go straight into the score afterwards,
    // without floating first.
    EXPECT_EQ(g.host.progress_block.areas[3].best_score[4], 1000);
    EXPECT_EQ(g.b().score, 1050);
    // The last coin brings no spoken comment.
    EXPECT_EQ(g.host.count("say_line"), 0u);

    Coins capped;
    capped.scene->state_mut().coins = 19;
    capped.b().score = 31990;
    capped.put_coin();
    EXPECT_EQ(capped.b().score, 32000);
}

TEST(CoinGame, the_players_calls_name_the_fighter_hand_over_the_level_and_reset_the_carrying_model)
{
    Coins g;
    g.scene->state_mut().fights_won = 3;
    g.call(PlayerCall::SetField{1234, 9});  // other offsets are dropped
    EXPECT_FALSE(g.scene->state().fight_pending);
    // A negative row can't index the actors, so it becomes 0, and the fight is still marked as
    // pending.
    g.call(PlayerCall::SetField{CoinGame::kFightField, -4});
    EXPECT_EQ(g.scene->state().fighter, 0u);
    EXPECT_TRUE(g.scene->state().fight_pending);
    g.call(PlayerCall::BoxingHandshake{});
    // The level handed over is the number of fights won.
    EXPECT_EQ(g.host.vars[kFightVar], 3);
    // Any other model will do here; taking a coin has to put the carrying one back.
    g.host.object(g.player)->char_model = "other";
    g.call(PlayerCall::Helper{CoinGame::kCoinTaken, {}});
    EXPECT_EQ(g.host.object(g.player)->char_model, "models\\people\\vrills\\vrillfit6_model");
}

TEST(CoinGame, leave_keeps_the_whole_game_only_while_a_fight_is_pending)
{
    Coins g;
    g.scene->leave(g.host);
    // No fight is pending yet, so leaving stores nothing.
    EXPECT_TRUE(g.host.named.empty());
    g.put_coin();
    g.start_fight();
    // The cast gives null if something of another type is stored under the name.
    auto* saved = logic_object_as<CoinGameSaveValue>(g.host.named.at("dgmgc01").get());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->value.base, g.scene->base());
    EXPECT_EQ(saved->value.state, g.scene->state());
    EXPECT_TRUE(g.host.object(*g.b().lives_icon)->hidden);
}

TEST(CoinGame, back_from_the_fight_the_result_is_applied_once)
{
    struct Case {
        uint16_t result;
        int16_t lives_before, fights_before, collected;
        int16_t lives, fights_won;
        bool won_game, game_over, robot_hidden, player_hidden;
        uint16_t var_after;
        float intro;
    };
    // The third and fourth cases differ only in the items collected: a fifth won fight ends the
    // game with 5 items but not with 4. In the last case a loss takes the only life, and the
    // variable then keeps its 2 instead of going back to 0.
    for (const Case& c : {
             Case{0, 5, 0, 0, 5, 0, false, false, false, false, 0, 2.5f},  // no result: nothing but the pause
             {1, 5, 0, 0, 5, 1, false, false, true, false, 0, 2.5f},
             {1, 5, 4, 4, 5, 5, false, false, true, false, 0, 2.5f},  // five fights without the items: points only
             {1, 5, 4, 5, 5, 5, true, true, true, false, 0, 0},
             {2, 5, 0, 0, 4, 0, false, false, false, false, 0, 2.5f},
             {2, 1, 0, 0, 0, 0, false, true, false, true, 2, 0},  // the last life: no pause
         }) {
        SCOPED_TRACE(testing::Message() << "result " << c.result << " lives " << c.lives_before);
        Coins g;
        g.b().mode = SceneMode::Lives;
        g.b().lives = c.lives_before;
        g.b().collected = c.collected;
        g.b().score = 500;
        g.scene->state_mut().fights_won = c.fights_before;
        g.b().intro_time = 0;  // play is under way when a robot catches the player
        g.start_fight();
        g.come_back(c.result);
        const SceneBase& b = g.scene->base();
        EXPECT_EQ(b.lives, c.lives);
        EXPECT_EQ(g.scene->state().fights_won, c.fights_won);
        EXPECT_FALSE(g.scene->state().fight_pending);
        EXPECT_EQ(b.result_recorded, c.won_game);
        EXPECT_EQ(b.game_over, c.game_over);
        EXPECT_EQ(g.host.vars[kFightVar], c.var_after);
        EXPECT_EQ(b.intro_time, c.intro);
        const Actor& robot = g.host.world->actors[g.robot];
        const Actor& player = g.host.world->actors[g.row];
        EXPECT_EQ(robot.hidden, c.robot_hidden);
        EXPECT_EQ(player.hidden, c.player_hidden);
        // A win that doesn't end the game floats its 200 points.
        if (c.result == 1 && !c.won_game) {
            EXPECT_EQ(b.float_points, 200);
        }
        // A win that ends the game adds them directly, so 500 becomes at least 700.
        if (c.won_game) {
            EXPECT_GE(b.score, 700);
        }
        // After a fight that leaves the player in play, he stands idle and his request is cleared,
        // so the same fight isn't started again.
        if (c.result != 0 && !c.player_hidden) {
            EXPECT_EQ(player.anim.current, "idle1");
            EXPECT_FALSE(controller_as<DgplController>(player.controller.get())->boxing_requested);
        }
        if (c.player_hidden) {
            EXPECT_EQ(g.host.vars[480], 4);
        }
    }
}

TEST(CoinGame, a_foreign_value_under_the_scenes_name_gives_a_fresh_start)
{
    FakeHost host;
    host.number_generic_lines();
    // An int can't be read as a saved coin game, so it is thrown away and the name is free again.
    host.named["dgmgc01"] = std::make_unique<LogicValue<int>>(5);
    CoinGame scene;
    scene.enter(host);
    EXPECT_EQ(scene.base().lives, 5);
    EXPECT_TRUE(host.named.empty());
}

// The round trip through the boxing scene keeps every coin, the score and the lives.
TEST(CoinGame, a_won_fight_in_the_boxing_scene_returns_to_the_coin_game_as_it_was_left)
{
    Coins g;
    g.put_coin();
    g.put_coin();
    g.b().score = 777;
    g.b().lives = 3;
    // Stops the coins' own floating points, so the score must stay at 777 and the 200 seen at the
    // end can only be the fight's.
    g.b().float_time = 0;
    g.b().float_points = g.b().pending_bonus = 0;
    const SceneBase before = g.b();
    g.start_fight();

    // The boxing scene runs in a world of its own, with the coin game's state held.
    ActorWorld coin_world = std::move(*g.host.world);
    // Moving the world out leaves an emptied one in place, so it is removed before the boxing
    // scene enters.
    g.host.world.reset();
    BoxingGame fight;
    fight.enter(g.host);
    // Entering the fight takes the stored game out of the host, and the boxing scene holds it
    // until it leaves.
    EXPECT_TRUE(g.host.named.empty());
    EXPECT_EQ(fight.state().fight_level, 0);
    // So little energy is left that one hit decides the fight.
    fight.state_mut().robot_energy = 10;
    ActorWorld ring = scene_world();
    g.host.world = std::move(ring);
    fight.robot_hit(*g.host.world, g.host);
    // Reports the end of the fall, after which the fight's end time runs down. The loop below
    // allows 200 frames of 16 ms, or 3.2 seconds.
    fight.fighter_down(*g.host.world, g.host, "death");
    for (int i = 0; i < 200 && fight.state().fight_end_time != 0; ++i) fight.update(g.host, 16);
    fight.leave(g.host);
    EXPECT_EQ(g.host.flow_steps.back(), "script trans5 dgmgc01");

    // The coin game's own world must be back before its enter, which changes the robot and the
    // player in it.
    g.host.world = std::move(coin_world);
    g.come_back(g.host.vars[kFightVar]);
    EXPECT_EQ(g.scene->state().coins, 2);
    EXPECT_EQ(g.scene->state().fights_won, 1);
    EXPECT_EQ(g.b().lives, 3);
    // The 200 points are still floating, so the score is unchanged.
    EXPECT_EQ(g.b().score, 777);
    EXPECT_EQ(g.b().float_points, 200);  // the fight's points float in
    EXPECT_EQ(g.b().collected, before.collected);
}

// The end dialog's "play again" in the fight starts the same fight over, at
// the same level, and its end still returns to the coin game as it was left,
// even when the first fight's knock-out had already written its result.
TEST(CoinGame, a_restarted_fight_keeps_its_level_and_the_coin_game)
{
    // The two rounds restart the fight once before any hit has landed and once after the player
    // has lost it.
    for (const bool knocked_out : {false, true}) {
        SCOPED_TRACE(knocked_out);
        Coins g;
        g.put_coin();
        g.b().lives = 4;
        g.scene->state_mut().fights_won = 3;
        g.start_fight();
        // Restarting queues the host's current scene, so the name has to be that of the fight.
        g.host.scene = "dgmgc02";
        ActorWorld coin_world = std::move(*g.host.world);
        g.host.world.reset();
        auto fight = std::make_unique<BoxingGame>();
        fight->enter(g.host);
        ASSERT_EQ(fight->state().fight_level, 3);
        if (knocked_out) {
            // One hit is enough to use up this energy and write the loss.
            fight->state_mut().player_energy = 5;
            g.host.world = scene_world();
            fight->player_hit(*g.host.world, g.host);
            ASSERT_EQ(g.host.vars[kFightVar], 2);  // lost: the result sits where the level was
            g.host.world.reset();
        }
        fight->restart_with_comment(g.host);
        EXPECT_EQ(g.host.flow_steps.back(), "script trans6 dgmgc02");
        fight->leave(g.host);
        // Leaving for a restart puts the coin game back under its name, where the next boxing
        // scene finds it.
        EXPECT_TRUE(g.host.named.contains("dgmgc01"));

        fight = std::make_unique<BoxingGame>();
        fight->enter(g.host);
        // The level is 3 again, even in the round where the variable was last seen holding the
        // result 2.
        EXPECT_EQ(fight->state().fight_level, 3);
        EXPECT_TRUE(fight->holds_coin_game());

        // The second fight is won and goes back to the coin game.
        g.host.world = scene_world();
        fight->state_mut().robot_energy = 10;
        fight->robot_hit(*g.host.world, g.host);
        fight->fighter_down(*g.host.world, g.host, "death");
        for (int i = 0; i < 200 && fight->state().fight_end_time != 0; ++i) fight->update(g.host, 16);
        fight->leave(g.host);
        EXPECT_EQ(g.host.flow_steps.back(), "script trans5 dgmgc01");
        g.host.world = std::move(coin_world);
        g.come_back(g.host.vars[kFightVar]);
        EXPECT_EQ(g.scene->state().coins, 1);
        // The three earlier wins and this one; the fight lost before the restart costs neither a
        // win nor a life.
        EXPECT_EQ(g.scene->state().fights_won, 4);
        EXPECT_EQ(g.b().lives, 4);
    }
}

// A fight left for another scene before its end (the end dialog's quit, the
// menu) takes the coin game with it: the next visit to the coin game starts
// afresh instead of bringing back the game that was abandoned.
TEST(CoinGame, a_fight_left_for_another_scene_leaves_no_coin_game_behind)
{
    Coins g;
    g.put_coin();
    g.b().lives = 4;
    g.scene->state_mut().fights_won = 1;
    g.start_fight();
    ActorWorld coin_world = std::move(*g.host.world);
    g.host.world.reset();
    BoxingGame fight;
    fight.enter(g.host);
    // Quitting chooses the loader as the next scene, and that is why the leave below drops the
    // coin game instead of storing it.
    fight.quit_with_comment(g.host);
    EXPECT_EQ(g.host.flow_steps.back(), "script trans5 dgload01");
    fight.leave(g.host);
    EXPECT_TRUE(g.host.named.empty());

    g.host.world = std::move(coin_world);
    g.come_back(g.host.vars[kFightVar]);
    // With nothing stored, the coin, the won fight and the lost life are all forgotten.
    EXPECT_EQ(g.scene->state().coins, 0);
    EXPECT_EQ(g.scene->state().fights_won, 0);
    EXPECT_EQ(g.b().lives, 5);
    EXPECT_EQ(g.host.vars[kFightVar], 0);
}

TEST(CoinGame, finish_and_the_loss_keep_the_opening_pause_and_never_half_close_the_bars)
{
    struct Case {
        bool won;
        SceneMode mode;
        bool recorded_after;
        float end_time;
    };
    // In Lives mode a loss isn't recorded at once: an end time of 2.5 starts instead and runs
    // apart from the opening pause, which keeps its 1.0. In Rounds mode a loss is recorded
    // straight away, as a win is in the last case.
    for (const Case& c : {Case{false, SceneMode::Lives, false, 2.5f},
                          {false, SceneMode::Rounds, true, 0},
                          {true, SceneMode::None, true, 0}}) {
        FakeHost host;
        host.number_generic_lines();
        CoinGame scene;
        scene.base_mut().mode = c.mode;
        scene.base_mut().lives = 3;
        scene.base_mut().intro_time = 1.0f;
        scene.finish(host, c.won);
        EXPECT_EQ(scene.base().result_recorded, c.recorded_after);
        if (!c.won) {
            EXPECT_EQ(scene.base().lives, 0);
        }
        if (!c.won && c.mode != SceneMode::Rounds) {
            EXPECT_EQ(scene.base().intro_time, 1.0f);
            EXPECT_EQ(scene.base().end_time, c.end_time);
        }
        if (c.mode != SceneMode::Rounds) {
            EXPECT_FALSE(host.bars_half_requested);
        }
    }
    FakeHost host;
    CoinGame scene;
    scene.base_mut().mode = SceneMode::Lives;
    scene.base_mut().intro_time = 1.0f;
    // The loss reached directly follows the same rule: it sets the end time and leaves the pause
    // alone.
    scene.on_lose(host);
    EXPECT_TRUE(scene.base().game_over);
    EXPECT_EQ(scene.base().end_time, 2.5f);
    EXPECT_EQ(scene.base().intro_time, 1.0f);
    EXPECT_FALSE(host.bars_half_requested);
}

TEST(CoinGame, the_item_popups_end_wins_with_five_fights_and_five_items)
{
    // Both counts have to reach five; one short on either side records nothing.
    for (const auto& [collected, fights, recorded] : {std::tuple{5, 5, true}, {4, 5, false}, {5, 4, false}}) {
        FakeHost host;
        host.number_generic_lines();
        CoinGame scene;
        scene.base_mut().collected = static_cast<int16_t>(collected);
        scene.state_mut().fights_won = static_cast<int16_t>(fights);
        scene.dialog_result(host);
        EXPECT_EQ(scene.base().result_recorded, recorded);
    }
}

TEST(CoinGame, the_player_character_comments_on_the_end_dialogs_answers)
{
    FakeHost host;
    host.scene = "dgmgc01";
    CoinGame scene;
    // Area 3 leads the quit to dgload01. The scene is never entered, so it is set here.
    scene.base_mut().area = 3;
    scene.restart_with_comment(host);
    scene.quit_with_comment(host);
    EXPECT_EQ(host.trace_of({"play_sound", "queue_flow_step"}),
              (Trace{"play_sound(vrillscomment5, vrills, false)", "queue_flow_step(script trans6 dgmgc01)",
                     "play_sound(vrillscomment9, vrills, false)", "queue_flow_step(script trans5 dgload01)"}));
}

}  // namespace
}  // namespace vask
