/*
 * Exercises the RowingGame scene: its setup, scoring, scrolling water and the scripts it queues at
 * the end. The Rowing fixture builds a small river in a FakeHost and calls enter, which finds the
 * player and the water, sets the depth of the floating objects and starts the rowing loop. Tests
 * then change the host's objects or the SceneBase fields directly, call one scene method and read
 * back the state or the recorded calls. The last test also runs the dgpuzb01 scene, since both are
 * expected to react with the same voice lines.
 */
#include "logic/scenes/kfmgb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct Rowing {
    FakeHost host;
    RowingGame scene;
    ObjectId player = 0, water = 0, boat = 0, robot = 0, ripple = 0, other_anim = 0;

    // The ids are kept so that tests can reach the objects later. Without the water object its id
    // stays 0, which lets a test check that scrolling does nothing to it.
    explicit Rowing(bool with_water = true)
    {
        host.number_generic_lines();
        host.add_object({.name = "gear3", .tag = "GEAR", .number = 2, .collectible = true});
        host.add_object({.name = "gear5", .tag = "GEAR", .number = 4, .collectible = true});
        host.progress_block.areas[1].item_flags[2] = 1;
        boat = host.add_object({.name = "boat", .tag = "2DOB", .bounds = ObjectRect{10, 100, 50, 40}});
        player = host.add_object({.name = "munchy", .tag = "CHAR", .state_one = true});
        robot = host.add_object({.name = "kbot", .tag = "KBOT", .bounds = ObjectRect{0, 300, 20, 25}});
        ripple = host.add_object({.name = "RIPPLE2", .tag = "ANIM", .bounds = ObjectRect{0, 50, 10, 10}});
        other_anim = host.add_object({.name = "fish", .tag = "ANIM", .bounds = ObjectRect{0, 50, 10, 10}});
        if (with_water)
            water = host.add_object({.name = "water", .tag = "2DOB", .bounds = ObjectRect{-20, 200, 800, 280}});
        scene.enter(host);
    }
    SceneBase& b() { return scene.base_mut(); }
};

TEST(RowingGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("kfmgb01");
    ASSERT_NE(dynamic_cast<RowingGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 1);
    EXPECT_EQ(scene->base().game, 2);
}

TEST(RowingGame, enter_sets_up_the_river_and_layers_it_by_lower_edge)
{
    Rowing r;
    EXPECT_EQ(r.scene.state().player_object, r.player);
    EXPECT_EQ(r.scene.state().water, r.water);
    EXPECT_TRUE(r.b().has_players);
    EXPECT_EQ(r.b().lives, 5);
    EXPECT_TRUE(r.b().show_score && r.b().show_lives && r.b().show_collected);
    EXPECT_EQ(r.b().collected, 1);
    EXPECT_TRUE(r.host.object_named("gear3")->hidden);
    EXPECT_EQ(r.host.sound_banks, (Trace{"gear", "kfmgb", "qj", "munchy"}));
    // Depth is 10 minus the lower edge, so an object further down the screen gets a smaller z. The
    // boat ends at 100 + 40 = 140 and gets -130; the robot ends at 325 and gets -315.
    EXPECT_EQ(r.host.object(r.boat)->z, -130.0f);
    EXPECT_EQ(r.host.object(r.robot)->z, -315.0f);
    EXPECT_EQ(r.host.object(r.ripple)->z, -50.0f);
    // An ANIM object is not layered for its tag alone: the fish has the same bounds as the ripple
    // but keeps 0. The water is a 2DOB like the boat and keeps 0 as well.
    EXPECT_EQ(r.host.object(r.other_anim)->z, 0.0f);
    EXPECT_EQ(r.host.object(r.water)->z, 0.0f);
    EXPECT_TRUE(r.b().started);
    EXPECT_EQ(r.host.trace_of({"play_sound"}), (Trace{"play_sound(rowloop, kfmgb, true)"}));
}

TEST(RowingGame, hits_score_fifty_and_twenty_five_more_per_combo_held_within_the_score_range)
{
    Rowing r;
    // The gain grows with the hits already made in a row: 50, then 50 + 25 = 75, then 50 + 2 x 25
    // = 100, which makes 50, 125 and 225.
    for (const int16_t expected : {50, 125, 225}) {
        r.scene.score_hit(r.host);
        EXPECT_EQ(r.b().score, expected);
    }
    // Losing a life resets the combo, so the next hit is worth the plain 50 again and takes 225 to
    // 275.
    r.scene.lose_life(r.host);
    EXPECT_EQ(r.b().lives, 4);
    r.scene.score_hit(r.host);
    EXPECT_EQ(r.b().score, 275);

    r.b().score = 31990;
    r.scene.score_hit(r.host);
    EXPECT_EQ(r.b().score, kMaxScore);
    r.b().score = 0;
    r.b().streak = 32767;
    r.scene.score_hit(r.host);  // 50 + 25 x 32767 does not wrap
    EXPECT_EQ(r.b().score, kMaxScore);
    EXPECT_EQ(r.b().streak, 32767);
}

TEST(RowingGame, a_busy_player_freezes_the_scroll)
{
    Rowing r;
    EXPECT_FALSE(r.scene.motion_frozen());
    // Field 1056 of the player object is its busy value. The scene picks it up during update, so a
    // change to the field shows in motion_frozen only after the next update.
    r.host.object(r.player)->fields[1056] = 1;
    r.scene.update(r.host, 16);
    EXPECT_TRUE(r.scene.motion_frozen());
    r.host.object(r.player)->fields[1056] = 0;
    r.scene.update(r.host, 16);
    EXPECT_FALSE(r.scene.motion_frozen());
}

TEST(RowingGame, the_water_stays_put_while_the_view_scrolls)
{
    Rowing r;
    // The view offset and the scroll step are separate inputs. The step of 5 moves the water's
    // left edge from -20 to -25, while the object is told the whole view offset of -35. The point
    // hook is called before either of these.
    r.host.view = ViewOffset{-35, 0};
    r.host.clear_calls();
    r.scene.scroll_by(r.host, 5, 0);
    EXPECT_EQ(r.host.trace_of({"point_hook", "set_object_pos", "object_command"}),
              (Trace{"point_hook(5, 0)", fmt::format("set_object_pos({}, -25, 200)", r.water),
                     fmt::format("object_command({}, screen_offset, [-35, 0])", r.water)}));

    Rowing dry(false);
    dry.host.clear_calls();
    dry.scene.scroll_by(dry.host, 5, 0);
    EXPECT_EQ(dry.host.trace_of({"point_hook", "set_object_pos", "object_command"}), (Trace{"point_hook(5, 0)"}));
}

TEST(RowingGame, the_end_of_the_game_sends_its_script)
{
    struct Case {
        SceneMode mode;
        bool won, script;
        Trace flow;
        float end_time;
        bool recorded;
    };
    // Two things decide the outcome. Losing in Lives mode queues the losing script and records
    // nothing, and the end timer is set only if no script is running. A win, or a loss in Rounds
    // mode, is recorded and queues the scene's own script. The end time in the recorded rows is
    // not checked.
    for (const Case& c : {
             Case{SceneMode::Lives, false, false, {"script kfmglose"}, 2.5f, false},
             {SceneMode::Lives, false, true, {"script kfmglose"}, 0, false},
             {SceneMode::Rounds, false, false, {"script kfmgb01"}, 0, true},  // recorded like a win
             {SceneMode::Lives, true, false, {"script kfmgb01"}, 0, true},
         }) {
        Rowing r;
        r.b().mode = c.mode;
        r.host.script_is_running = c.script;
        r.host.scene = "kfmgb01";
        r.scene.finish(r.host, c.won);
        EXPECT_EQ(r.b().result_recorded, c.recorded);
        EXPECT_TRUE(r.b().game_over);
        // A loss takes away the remaining lives even where the result is recorded like a win.
        EXPECT_EQ(r.b().lives, c.won ? 5 : 0);
        if (!c.recorded) {
            EXPECT_EQ(r.b().end_time, c.end_time);
        }
        if (!c.recorded) {
            // The bars close halfway only together with a started end timer, so a running script
            // holds back both.
            EXPECT_EQ(r.host.bars_half_requested, c.end_time != 0);
        }
        // The records' step ("script trans3 kfload01" with Story off) comes first.
        EXPECT_EQ(r.host.flow_steps.back(), c.flow.back());
        if (!c.recorded) continue;
        // A recorded result closes the matter: neither a second finish nor a late on_win may queue
        // another step.
        const size_t steps = r.host.flow_steps.size();
        r.scene.finish(r.host, true);
        r.scene.on_win(r.host);
        EXPECT_EQ(r.host.flow_steps.size(), steps);  // nothing more once recorded
    }
}

TEST(RowingGame, the_players_calls_score_cost_lives_and_end_the_game)
{
    Rowing r;
    r.b().mode = SceneMode::Lives;
    // Two hits in a row bring 50 + 75 = 125.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(apply_player_call(r.scene, r.host, PlayerCall{PlayerCall::Score{}}));
    EXPECT_EQ(r.b().score, 125);
    EXPECT_TRUE(apply_player_call(r.scene, r.host, PlayerCall{PlayerCall::LoseLife{}}));
    EXPECT_EQ(r.b().lives, 4);
    EXPECT_EQ(r.b().streak, 0);
    EXPECT_TRUE(apply_player_call(r.scene, r.host, PlayerCall{PlayerCall::GameOver{}}));
    EXPECT_EQ(r.host.flow_steps, (Trace{"script kfmglose"}));
    EXPECT_EQ(r.b().end_time, 2.5f);
}

// Both scenes answer the end dialog and react the same way.
TEST(RowingAndBalanceScenes, share_the_reactions_and_the_end_dialog_answers)
{
    struct Case {
        std::string scene, area_code;
    };
    for (const Case& c : {Case{"kfmgb01", "kf"}, Case{"dgpuzb01", "dg"}}) {
        std::unique_ptr<SceneLogic> scene = create_scene_logic(c.scene);
        FakeHost host;
        host.scene = c.scene;
        // Four differing draws are on offer, yet the same good and bad lines are expected each
        // time, so the choice of line must not depend on them.
        host.random_queue = {2, 3, 4, 5};
        scene->good_reaction(host);
        scene->bad_reaction(host);
        scene->restart_with_comment(host);
        scene->quit_with_comment(host);
        EXPECT_EQ(
            host.trace_of({"play_sound", "queue_flow_step"}),
            (Trace{"play_sound(qjgood4, qj, false)", "play_sound(qjbad6, qj, false)", "play_sound(qjgood4, qj, false)",
                   fmt::format("queue_flow_step(script trans6 {})", c.scene), "play_sound(qjbad6, qj, false)",
                   fmt::format("queue_flow_step(script trans5 {}load01)", c.area_code)}))
            << c.scene;
    }
}

}  // namespace
}  // namespace vask
