/*
 * Checks the boxing scene against a recording host, mostly by building a ring, driving the scene
 * with a few calls and reading back energies, animations, sounds and script variables. BoxingRing
 * assembles an actor world with a referee and two fighters, hands it to the host and enters the
 * scene, so a test starts from a fight already set up. Hits reach the scene by direct calls or
 * through the world's output queue, which the drain turns into the same energy changes. A
 * knock-out then runs through the death animation, a timed pause and the step back to the coin
 * game.
 */
#include "logic/scenes/dgmgc02.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/robots/gbot.hpp"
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

// Carries values both ways: the scene reads the fight level from it on entry, and a knock-out
// overwrites it with the result, 1 when the robot is beaten and 2 when the player is.
constexpr uint16_t kRingFightVar = 492;

struct BoxingRing {
    FakeHost host;
    BoxingGame scene;
    size_t player = 0, robot = 0;
    ObjectId player_object = 0, robot_object = 0;

    // enter reads the level variable and looks for the fighters, so the variable and the world
    // must be in the host before it runs. The robot starts frozen and both fighters stand at
    // places that enter changes, which lets tests see that it moved them and released the robot.
    // Clearing the calls last keeps what enter did out of later traces.
    explicit BoxingRing(uint16_t level = 0)
    {
        host.number_generic_lines();
        host.vars[kRingFightVar] = level;
        player_object = host.add_object({.name = "vrills", .tag = "CHAR", .state_one = true});
        robot_object = host.add_object({.name = "scurvybot", .tag = "CHAR"});
        ActorWorld w = scene_world();
        push_actor(w, test::made_actor("CHAR", "referee", {0, 0, 0}));
        player = add_player(w, "DGPL", "Vrills", {100, 200, 0}, 10);
        Actor bot = new_actor(true, "GBOT", "SCURVYBOT");
        bot.position = {500, 200, 0};
        bot.frozen = true;
        bot.controller = std::make_unique<GbotController>(0.1f, int16_t{10}, int16_t{0}, int16_t{0});
        robot = push_actor(w, std::move(bot));
        host.world = std::move(w);
        scene.enter(host);
        host.clear_calls();
    }
    ActorWorld& w() { return *host.world; }
    // The cast result is dereferenced unchecked, so the robot's row must still hold a
    // GbotController.
    GbotController& gbot() { return *controller_as<GbotController>(w().actors[robot].controller.get()); }
    void frame(float dt = 16) { scene.update(host, dt); }
};

TEST(BoxingGame, the_energy_bars_shrink_toward_their_outer_edges_and_vanish_when_empty)
{
    using R = std::vector<CanvasRect>;
    EXPECT_EQ(energy_bar_rects(100, 100), (R{{23, 10, 169, 32}, {471, 10, 617, 32}}));
    // A full bar is 146 wide and a partial width rounds up. Energy 30 gives 43.8, hence 44, and
    // 617 - 44 = 573; energy 1 gives 1.46, hence 2, and 23 + 2 = 25.
    EXPECT_EQ(energy_bar_rects(50, 30), (R{{23, 10, 96, 32}, {573, 10, 617, 32}}));
    EXPECT_EQ(energy_bar_rects(1, 99), (R{{23, 10, 25, 32}, {472, 10, 617, 32}}));
    EXPECT_EQ(energy_bar_rects(0, 100), (R{{471, 10, 617, 32}}));
    // Energy below zero counts as empty and yields no rectangle, rather than one with crossed
    // edges.
    EXPECT_EQ(energy_bar_rects(86, -4), (R{{23, 10, 149, 32}}));
}

TEST(BoxingGame, enter_places_both_fighters_and_sets_the_robots_level_from_the_coin_game)
{
    std::unique_ptr<SceneLogic> made = create_scene_logic("dgmgc02");
    ASSERT_NE(dynamic_cast<BoxingGame*>(made.get()), nullptr);

    struct Case {
        uint16_t level;
        float timer;
    };
    // The action timer does not fall evenly with the level: the first two levels take off 0.4, the
    // next two 0.2.
    for (const Case& c : {Case{0, 1.0f}, {2, 0.6f}, {4, 0.4f}}) {
        SCOPED_TRACE(c.level);
        BoxingRing r{c.level};
        EXPECT_EQ(r.scene.state().fighters.player, r.player);
        EXPECT_EQ(r.scene.state().fighters.robot, r.robot);
        EXPECT_EQ(r.scene.state().fight_level, c.level);
        EXPECT_EQ(r.gbot().difficulty, c.level);
        EXPECT_FLOAT_EQ(r.gbot().action_timer, c.timer);
        EXPECT_EQ(r.w().actors[r.robot].position.x, 285.0f);
        EXPECT_EQ(r.w().actors[r.player].position.x, -75.0f);
        EXPECT_FALSE(r.w().actors[r.robot].frozen);
        EXPECT_EQ(r.w().actors[r.robot].anim.current, "idle1");
        EXPECT_EQ(r.scene.base().intro_time, 2.5f);
        EXPECT_EQ(r.host.cursor, (PointerPos{150, 275}));  // the player's centre before it moved
    }
    // With no actor world in the host there are no fighters to place, yet enter still reads the
    // level and draws the canvas once.
    FakeHost host;
    host.number_generic_lines();
    host.vars[kRingFightVar] = 3;
    BoxingGame scene;
    scene.enter(host);
    EXPECT_EQ(scene.state().fight_level, 3);
    EXPECT_EQ(host.count("redraw_canvas_rects"), 1u);
}

TEST(BoxingGame, robot_punches_cost_ten_plus_the_level_and_knock_the_player_out)
{
    struct Case {
        uint16_t level;
        int hits;
    };
    // Energy starts at 100. At level 4 a hit costs 14, so seven hits leave 2 and the eighth, which
    // would reach -12, is held at 0.
    for (const Case& c : {Case{0, 10}, {4, 8}}) {
        SCOPED_TRACE(c.level);
        BoxingRing r{c.level};
        int hits = 0;
        // The cap of 20 turns energy that stops falling into a wrong count instead of an endless
        // loop.
        while (r.scene.state().player_energy > 0 && hits < 20) {
            r.scene.player_hit(r.w(), r.host);
            ++hits;
        }
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(r.scene.state().player_energy, 0);
        EXPECT_EQ(r.host.vars[kRingFightVar], 2);
        EXPECT_TRUE(r.w().actors[r.player].frozen);
        EXPECT_EQ(r.w().actors[r.player].anim.current, "death");
        EXPECT_EQ(r.host.trace_of({"play_sound"}).back(), "play_sound(vrillspain3, vrills, false)");
    }
}

TEST(BoxingGame, a_landed_punch_plays_its_sounds_in_the_draws_order)
{
    struct Case {
        std::vector<uint32_t> randoms;
        Trace sounds;
    };
    for (const Case& c : {
             // robot_hit consumes the queued numbers in the order it draws them, so adding,
             // dropping or swapping a draw there changes the sounds expected here.
             Case{{3, 1, 4, 4}, {"play_sound(crowdcheer2, dgmgc, false)", "play_sound(metalhit5, dgmgc, false)"}},
             {{1, 5, 0}, {"play_sound(punch1, dgmgc, false)"}},
         }) {
        BoxingRing r;
        r.host.random_queue.assign(c.randoms.begin(), c.randoms.end());
        // Set so that the zero checked below proves a landed punch cancels the robot's own attack.
        r.gbot().attack = 2;
        r.scene.robot_hit(r.w(), r.host);
        EXPECT_EQ(r.host.trace_of({"play_sound"}), c.sounds);
        EXPECT_EQ(r.scene.state().robot_energy, 90);
        EXPECT_EQ(r.gbot().attack, 0);
        EXPECT_EQ(r.gbot().action_timer, 0.5f);
        EXPECT_EQ(r.w().actors[r.robot].anim.current, "hit");
    }
    BoxingRing r;
    // At 10 a hit the tenth punch takes the robot from 10 to 0, and the knock-out follows inside
    // robot_hit itself, with no frame run.
    for (int i = 0; i < 10; ++i) r.scene.robot_hit(r.w(), r.host);
    EXPECT_EQ(r.scene.state().robot_energy, 0);
    EXPECT_EQ(r.host.vars[kRingFightVar], 1);
    EXPECT_TRUE(r.w().actors[r.robot].frozen);
    const std::vector<CanvasRect> left = energy_bar_rects(100, 0);
    EXPECT_EQ(left.size(), 1u);
}

TEST(BoxingGame, a_click_in_the_opening_pause_throws_no_punch_and_the_bell_rings_on_the_next_frame)
{
    BoxingRing r;
    r.scene.button_down(r.host, InputEvent{10, 10, 0, 0});
    EXPECT_EQ(r.scene.base().intro_time, 0.0f);
    EXPECT_EQ(r.host.count("take_actor_world"), 0u);
    r.frame();
    // The second frame would expose a bell that rings again; one entry is expected for both.
    r.frame();
    EXPECT_EQ(r.host.trace_of({"play_sound"}), (Trace{"play_sound(boxingbell, dgmgc, false)"}));
}

TEST(BoxingGame, a_punch_needs_both_fighters_standing)
{
    struct Case {
        bool player_frozen, robot_frozen, robot_present;
        bool punched;
    };
    for (const Case& c : {Case{false, false, true, true},
                          {true, false, true, false},
                          {false, true, true, false},
                          {false, false, false, false}}) {
        BoxingRing r;
        r.w().actors[r.player].frozen = c.player_frozen;
        r.w().actors[r.robot].frozen = c.robot_frozen;
        // A copy, so resetting the robot below leaves the scene's own state alone.
        Fighters f = r.scene.state().fighters;
        if (!c.robot_present) f.robot.reset();
        auto* d = controller_as<DgplController>(r.w().actors[r.player].controller.get());
        // The result does not tell whether a punch was thrown: it is true for all four rows,
        // though three leave attack_kind at 0. It is false further down, where the host has no
        // world.
        EXPECT_TRUE(dgmgc02_player_attack(r.host, f, r.scene.base()));
        EXPECT_EQ(d == nullptr ? false : d->attack_kind != 0, c.punched);
    }
    FakeHost none;
    EXPECT_FALSE(dgmgc02_player_attack(none, {}, new_scene_base(3, 4)));
    EXPECT_FALSE(dgmgc02_idle_fighters(none, {}));
    EXPECT_FALSE(dgmgc02_player_steer(new_scene_base(3, 4), none, 1, 1));
}

TEST(BoxingGame, idling_the_fighters_idles_only_those_with_a_row)
{
    BoxingRing r;
    r.w().actors[r.player].anim.current = "boxing";
    r.w().actors[r.robot].anim.current = "attack";
    EXPECT_TRUE(dgmgc02_idle_fighters(r.host, Fighters{std::nullopt, r.robot}));
    EXPECT_EQ(r.w().actors[r.player].anim.current, "boxing");
    EXPECT_EQ(r.w().actors[r.robot].anim.current, "idle1");
}

TEST(BoxingGame, the_drain_routes_punches_and_the_knock_out_and_drops_other_robot_calls)
{
    BoxingRing r;
    // A landed punch costs the robot 10, so the queued kPunchLanded empties it before the DEATH
    // entry behind it is read.
    r.scene.state_mut().robot_energy = 10;
    ActorWorld& w = r.w();
    w.output = {
        {ActorOutput::ActorEvent{"walk", 0}},
        {ActorOutput::Robot{r.robot, RobotCall{RobotCall::FishMissed{}}}},
        {ActorOutput::Robot{r.robot, RobotCall{RobotCall::VrillsHit{}}}},
    };
    post(w, r.player, PlayerCall::Helper{BoxingGame::kPunchLanded, {}});
    w.output.push_back({ActorOutput::AnimEnded{"scurvybot", "DEATH", r.robot}});
    EXPECT_TRUE(dgmgc02_drain_output(r.scene, r.host));
    EXPECT_EQ(r.scene.state().player_energy, 90);
    EXPECT_EQ(r.scene.state().robot_energy, 0);
    EXPECT_EQ(r.scene.state().fight_end_time, 2.5f);
    EXPECT_EQ(r.w().actors[r.player].anim.current, "victory");
    // Four of the five entries are consumed, among them the FishMissed call, which changes neither
    // fighter's energy.
    ASSERT_EQ(r.w().output.size(), 1u);
    EXPECT_EQ(r.w().output[0].kind(), 42);
}

TEST(BoxingGame, after_a_knock_out_the_fight_ends_and_hands_the_coin_game_back)
{
    BoxingRing r;
    // The scene takes over the object stored under this name on entry and holds it until the fight
    // ends. The later check looks at the type that comes back, not at the 7.
    r.host.named["dgmgc01"] = std::make_unique<LogicValue<int>>(7);
    BoxingGame scene;
    scene.enter(r.host);
    EXPECT_TRUE(scene.holds_coin_game());
    EXPECT_TRUE(r.host.named.empty());
    scene.state_mut().player_energy = 0;
    r.host.script_is_running = true;
    scene.anim_ended(r.host, "vrills", "death");
    EXPECT_EQ(scene.state().fight_end_time, 0.0f);  // not while a script runs
    r.host.script_is_running = false;
    scene.anim_ended(r.host, "vrills", "death");
    EXPECT_EQ(r.w().actors[r.robot].anim.current, "victory");
    // The pause lasts 2.5 seconds and a frame 16 ms: 156 frames make 2.496 s, just short, and the
    // next one makes 2.512 s.
    for (int i = 0; i < 156; ++i) scene.update(r.host, 16);
    EXPECT_TRUE(r.host.flow_steps.empty());
    scene.update(r.host, 16);
    EXPECT_EQ(r.host.flow_steps, (Trace{"script trans5 dgmgc01"}));
    EXPECT_NE(logic_object_as<LogicValue<int>>(r.host.named.at("dgmgc01").get()), nullptr);
    EXPECT_EQ(r.w().actors[r.robot].anim.current, "idle1");
    scene.leave(r.host);
    EXPECT_EQ(r.host.trace_of({"redraw_canvas_rects"}).back(), "redraw_canvas_rects(65535, [], false)");
}

TEST(BoxingGame, the_hud_names_the_fights_level)
{
    BoxingRing r{2};
    // The fight level is the index into these lines, so level 2 picks "two".
    r.host.scene_lines = {"zero", "one", "two"};
    std::vector<HudDrawItem> list;
    r.scene.draw_hud(r.host, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), (HudDrawItem{"two", 0, 10, 10100, 0, HudAlign::Centre}));
}

}  // namespace
}  // namespace vask
