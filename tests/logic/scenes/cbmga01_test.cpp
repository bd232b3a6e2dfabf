/*
 * Tests a beam scene in which coloured beams are painted on a canvas, switched off by calls from
 * the player, and robots chase the player. Cbmga01Lab sets up the host, an optional actor world
 * and the scene; the world is moved into the host, and the scene takes it from there and must put
 * it back. An update handles the player's calls, runs the fade of a switched beam, steps the pulse
 * and, once a second, lets robots look for the player. Other tests call the drawing, chasing and
 * scrolling steps directly to check them alone.
 */
#include "logic/scenes/cbmga01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/actors/robots/lbot.hpp"
#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "tests/logic/actors/robots/robot_world.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Describes a beam by its box in scene pixels; beam() turns the rest into numbered fields on the
// object, which is how the scene reads them.
struct BeamDesc {
    ObjectRect box;
    int32_t colour = 1;
    bool vertical = false;
    bool off = false;
    bool hidden = false;
};

// The lab: an optional actor world (player and robots over a free walk mask)
// and beams, entered with the opening pause already over unless asked.
struct Cbmga01Lab {
    test::RobotWorld t;
    // Refers to the host inside t, so t must stay declared before it.
    FakeHost& host = t.host;
    BeamGame scene;
    std::optional<size_t> player, robot, second;

    explicit Cbmga01Lab(bool with_world = true, bool with_robot = true, bool with_second = false)
    {
        host.scene = "cbmga01";
        host.number_generic_lines();
        host.scene_lines = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
        if (with_world) {
            // A mask of zeros lets actors walk anywhere; tests put up walls by writing ones into
            // it.
            t.w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
            t.w.mask_width = 64;
            t.w.mask_height = 48;
            // The player is added first and so takes row 0. The robots follow as rows 1 and 2, an
            // order the scrolling test relies on.
            player = t.add_player(400, 100, "qj", 100, 100);
            if (with_robot) {
                robot = t.add({.tag = "LBOT", .name = "spider", .x = 100, .y = 100, .width = 50, .height = 50});
                // Gives the robot somewhere to head for before any chase; the third value is there
                // so that a test can see the whole point being kept.
                t.actor(*robot).waypoint = {150, 300, 7};
            }
            if (with_second) {
                second = t.add({.tag = "LBOT", .name = "jelly", .x = 500, .y = 400, .width = 50, .height = 50});
                t.actor(*second).waypoint = {10, 20, 0};
            }
            // After this move t.w holds no usable world, so everything later has to go through
            // world().
            host.world = std::move(t.w);
        }
    }
    SceneBase& b() { return scene.base_mut(); }
    ActorWorld& world() { return *host.world; }
    ObjectId beam(const BeamDesc& d)
    {
        FakeObject o{.name = "beam", .tag = "LADD", .hidden = d.hidden, .bounds = d.box};
        // Field 744 switches the beam off, 746 makes it vertical and 748 holds its colour.
        o.fields = {{744, d.off ? 1 : 0}, {746, d.vertical ? 1 : 0}, {748, d.colour}};
        return host.add_object(std::move(o));
    }
    Trace fills() const { return host.trace_of({"fill_canvas_rect"}); }
};

std::string fill(int32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The last four numbers are two corners, not a size: a beam at x 100 that is 200 wide ends at
    // 300.
    return fmt::format("fill_canvas_rect({}, ({}, {}, {}, {}))", beam_colour(colour), x0, y0, x1, y1);
}

ActorOutput player_call(PlayerCall call)
{
    // Wraps a call the way the actors put it into the world's output list, from where the scene's
    // update collects it.
    return ActorOutput{ActorOutput::Player{0, std::move(call)}};
}

TEST(BeamGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("cbmga01");
    ASSERT_NE(dynamic_cast<BeamGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 4);
    EXPECT_EQ(scene->base().game, 0);
}

TEST(BeamGame, enter_shows_the_canvas_points_at_the_player_and_opens_with_line_zero)
{
    Cbmga01Lab lab;
    // The view offset is added to the player's middle: 400 + 50 - 20 = 430 and 100 + 50 = 150,
    // which is where the pointer must go.
    lab.host.view = {-20, 0};
    lab.host.add_object({.name = "part2", .tag = "PART", .number = 1, .collectible = true});
    // Marks part number 1 of area 4, this scene's area, as already found, so entering has to count
    // it as collected.
    lab.host.progress_block.areas[4].item_flags[1] = 1;
    lab.scene.enter(lab.host);
    EXPECT_EQ(lab.host.sound_banks, (Trace{"powerups", "parts", "cbmga", "qj"}));
    EXPECT_EQ(lab.host.trace_of({"redraw_canvas_rects", "move_pointer"}),
              (Trace{fmt::format("redraw_canvas_rects({}, [], true)", canvas_colour(0xffff, 0xffff, 0xffff)),
                     "move_pointer(430, 150)"}));
    EXPECT_TRUE(lab.scene.state().canvas_on);
    EXPECT_TRUE(lab.host.canvas_shown);
    EXPECT_EQ(lab.b().collected, 1);
    EXPECT_EQ(lab.b().lives, 5);
    // Messages are timed in milliseconds and the pause in seconds, so 3500 and 3.5 are the same
    // length and the opening line ends with the pause.
    EXPECT_EQ(lab.b().message_time, 3500.0f);
    EXPECT_EQ(lab.b().lines[1].text, "t0");
    EXPECT_TRUE(lab.b().lines[1].visible);
    EXPECT_EQ(lab.b().intro_time, 3.5f);
    EXPECT_EQ(lab.scene.state().chase_time, 1.0f);
    EXPECT_TRUE(lab.host.world.has_value()) << "the world goes back";

    lab.scene.leave(lab.host);
    EXPECT_FALSE(lab.host.canvas_shown);
    EXPECT_FALSE(lab.scene.state().canvas_on);
}

TEST(BeamGame, beams_are_drawn_pulsing_in_the_colour_of_their_low_two_bits_and_retract_when_switched_off)
{
    struct Case {
        const char* name;
        BeamDesc beam;
        int16_t pulse;
        float fade_time;
        int16_t fade_colour;
        ViewOffset view;
        Trace expected;
    };
    const ObjectRect wide{100, 200, 200, 10}, tall{300, 50, 10, 100};
    // The pulse trims both ends of a steady beam along its length: at 2, the span 100 to 300
    // becomes 102 to 298. A beam of the fading colour is instead drawn from its start with its
    // length times the fade time, so 200 * 0.5 ends at 200, and the pulse is not applied. Boxes
    // wholly outside 640 x 480 once the view offset is added are not drawn.
    const std::vector<Case> cases = {
        {"horizontal on", {wide, 1}, 0, 0, 0, {}, {fill(1, 100, 200, 300, 210)}},
        {"horizontal thinned", {wide, 2}, 2, 0, 0, {}, {fill(2, 102, 200, 298, 210)}},
        {"vertical thinned", {tall, 3, true}, 1, 0, 0, {}, {fill(3, 300, 51, 310, 149)}},
        {"view offset", {wide, 0}, 0, 0, 0, {-40, 10}, {fill(0, 60, 210, 260, 220)}},
        {"colour index wraps to its low bits", {wide, 6}, 0, 0, 0, {}, {fill(6, 100, 200, 300, 210)}},
        {"off", {wide, 1, false, true}, 0, 0, 0, {}, {}},
        {"off, other colour fading", {wide, 1, false, true}, 0, 0.5f, 2, {}, {}},
        {"horizontal retracting", {wide, 2, false, true}, 1, 0.5f, 2, {}, {fill(2, 100, 200, 200, 210)}},
        {"vertical retracting", {tall, 2, true, true}, 1, 0.25f, 2, {}, {fill(2, 300, 50, 310, 75)}},
        {"retracting on too", {wide, 2}, 2, 0.1f, 2, {}, {fill(2, 100, 200, 120, 210)}},
        {"fade longer than one stretches", {wide, 2, false, true}, 0, 1.5f, 2, {}, {fill(2, 100, 200, 400, 210)}},
        {"hidden", {wide, 1, false, false, true}, 0, 0, 0, {}, {}},
        {"left of the screen", {{-300, 200, 250, 10}, 1}, 0, 0, 0, {}, {}},
        {"above the screen", {{10, -50, 20, 40}, 1}, 0, 0, 0, {}, {}},
        {"right of the screen", {{600, 10, 50, 10}, 1}, 0, 0, 0, {40, 0}, {}},
        {"below the screen", {{10, 470, 50, 10}, 1}, 0, 0, 0, {0, 10}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cbmga01Lab lab(false);
        lab.beam(k.beam);
        lab.host.view = k.view;
        lab.scene.state_mut().pulse = k.pulse;
        lab.scene.state_mut().fade_time = k.fade_time;
        lab.scene.state_mut().fade_colour = k.fade_colour;
        lab.scene.draw_beams(lab.host);
        EXPECT_EQ(lab.fills(), k.expected);
        // The canvas is cleared even when no beam is drawn; otherwise the last picture of a beam
        // just switched off would remain.
        EXPECT_EQ(lab.host.count("clear_canvas"), 1u);
    }
}

TEST(BeamGame, a_beam_stretched_without_bound_is_saturated_never_wrapped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float fade;
        bool vertical;
        std::string expected;
    };
    // The stretched length is saturated first and the start is then added, again with saturation.
    // 200 * 3e9 stays at the largest value even after adding 100, minus infinity gives the
    // smallest value plus 100, and a NaN counts as length 0.
    for (const Case& k : {Case{"huge", 3e9f, false, fill(2, 100, 200, INT32_MAX, 210)},
                          Case{"infinite", inf, true, fill(2, 100, 200, 300, INT32_MAX)},
                          Case{"minus infinite", -inf, false, fill(2, 100, 200, 100 + INT32_MIN, 210)},
                          Case{"not a number", nan, false, fill(2, 100, 200, 100, 210)}}) {
        SCOPED_TRACE(k.name);
        Cbmga01Lab lab(false);
        lab.beam({{100, 200, 200, 10}, 2, k.vertical, true});
        lab.scene.state_mut().fade_time = k.fade;
        lab.scene.state_mut().fade_colour = 2;
        lab.scene.draw_beams(lab.host);
        EXPECT_EQ(lab.fills(), (Trace{k.expected}));
    }
}

TEST(BeamGame, the_players_set_field_calls_start_the_fade_and_other_calls_take_their_usual_way)
{
    struct Case {
        float colour_value;
        int16_t colour;
    };
    // The colour arrives as a float but is kept in 16 bits: fractions are cut off, values too
    // large or too small stop at the limits, and a NaN becomes 0.
    for (const Case& k : {Case{3.9f, 3}, Case{70000.0f, 32767}, Case{-1e9f, -32768},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(k.colour_value);
        Cbmga01Lab lab;
        lab.scene.enter(lab.host);
        // Pause and message are taken away so that the update runs as in normal play.
        lab.b().intro_time = 0;
        lab.b().message_time = 0;
        auto& out = lab.world().output;
        out.push_back(player_call({PlayerCall::SetField{2176, 0.75f}}));
        out.push_back(player_call({PlayerCall::SetField{2182, k.colour_value}}));
        // A field number the scene does not know is dropped without effect, yet the call is still
        // taken out of the list.
        out.push_back(player_call({PlayerCall::SetField{2000, 9.0f}}));
        out.push_back(player_call({PlayerCall::Helper{0x433430, {1, 2}}}));
        out.push_back(player_call({PlayerCall::Score{}}));
        out.push_back(ActorOutput{ActorOutput::AnimEnded{"qj", "walk", 0}});
        out.push_back(ActorOutput{ActorOutput::ActorEvent{"kept", 0}});
        lab.scene.update(lab.host, 16);
        // The calls are handled before the fade counts down, so the new time already loses this
        // frame's 16 ms.
        EXPECT_FLOAT_EQ(lab.scene.state().fade_time, 0.75f - 0.016f);
        EXPECT_EQ(lab.scene.state().fade_colour, k.colour);
        EXPECT_EQ(lab.b().score, 25);
        ASSERT_EQ(lab.world().output.size(), 1u) << "only the actor event stays for the engine";
        EXPECT_TRUE(std::holds_alternative<ActorOutput::ActorEvent>(lab.world().output[0].value));
        // The scene's own state is copied into the world as well, so that the actors see the pause
        // as over and the lives as five.
        EXPECT_EQ(lab.world().scene_state.intro_time, 0.0f);
        EXPECT_EQ(lab.world().scene_state.lives, 5);
    }
}

TEST(BeamGame, each_finished_fade_counts_a_switch_and_shows_its_line_unless_a_powerup_runs)
{
    struct Case {
        const char* name;
        int16_t switches_before;
        int16_t collected;
        float powerup_time;
        Trace lines;  // visible line texts after the fade, in line order
    };
    // The first three switches show the line with their own number. The fourth shows t4 if all
    // five parts are collected, otherwise t5 and t6 together. A running powerup keeps the lines
    // away, but the switch is still counted.
    for (const Case& k : {Case{"first", 0, 0, 0, {"t1"}}, Case{"third", 2, 5, 0, {"t3"}},
                          Case{"fourth with few parts", 3, 4, 0, {"t5", "t6"}},
                          Case{"fourth with every part", 3, 5, 0, {"t4"}}, Case{"during a powerup", 0, 0, 3.0f, {}}}) {
        SCOPED_TRACE(k.name);
        Cbmga01Lab lab(false);
        lab.scene.enter(lab.host);
        lab.b().intro_time = 0;
        // Entering has put up line t0, which would otherwise appear among the visible lines.
        clear_messages(lab.b());
        lab.b().collected = k.collected;
        lab.b().powerup_time = k.powerup_time;
        lab.b().powerup = PowerupKind::Speed;
        lab.scene.state_mut().switches = k.switches_before;
        lab.scene.state_mut().fade_time = 0.5f;
        // 400 of the 500 ms leave the fade running; the next 100 ms end it, and only then does the
        // switch count.
        lab.scene.update(lab.host, 400);
        EXPECT_EQ(lab.scene.state().switches, k.switches_before) << "still fading";
        lab.scene.update(lab.host, 100);
        EXPECT_EQ(lab.scene.state().switches, k.switches_before + 1);
        EXPECT_EQ(lab.scene.state().fade_time, 0.0f);
        Trace shown;
        for (const SceneTextLine& l : lab.b().lines)
            if (l.visible) shown.push_back(l.text);
        EXPECT_EQ(shown, k.lines);
        if (!k.lines.empty()) {
            EXPECT_FLOAT_EQ(lab.b().message_time, 4500.0f);
        }
        // The offset changes once a fade has finished, even if no line was shown; a scene not yet
        // entered gives 0, as checked below.
        EXPECT_EQ(lab.scene.message_offset(), 210);
    }
    Cbmga01Lab fresh(false);
    EXPECT_EQ(fresh.scene.message_offset(), 0);
}

TEST(BeamGame, the_pulse_steps_up_and_down_between_zero_and_two)
{
    Cbmga01Lab lab(false);
    lab.scene.enter(lab.host);
    std::vector<int16_t> pulses;
    // Each frame of 160 ms is long enough for one step. The direction turns at 2 and at 0, so each
    // end value is held for a single step.
    for (int i = 0; i < 9; ++i) {
        lab.scene.update(lab.host, 160);
        pulses.push_back(lab.scene.state().pulse);
    }
    EXPECT_EQ(pulses, (std::vector<int16_t>{1, 2, 1, 0, 1, 2, 1, 0, 1}));
    lab.scene.update(lab.host, 100);
    EXPECT_EQ(lab.scene.state().pulse, 1) << "0.1 s is no step";
}

TEST(BeamGame, robots_look_for_the_player_once_a_second_after_the_pause_and_never_while_it_is_hit_or_over)
{
    struct Case {
        const char* name;
        float intro;
        bool player_hit;
        bool game_over;
        bool chases;
    };
    for (const Case& k : {Case{"in play", 0, false, false, true}, Case{"in the pause", 2.0f, false, false, false},
                          Case{"player hit", 0, true, false, false}, Case{"game over", 0, false, true, false}}) {
        SCOPED_TRACE(k.name);
        Cbmga01Lab lab;
        lab.scene.enter(lab.host);
        lab.b().intro_time = k.intro;
        lab.b().game_over = k.game_over;
        // A frozen player stands for one that has been hit.
        lab.world().actors[*lab.player].frozen = k.player_hit;
        // Entering sets the chase time to one second, so 990 ms fall just short and the next 10 ms
        // make the robots look.
        lab.scene.update(lab.host, 990);
        EXPECT_FALSE(lab.world().actors[*lab.robot].walker_walking) << "not yet a second";
        lab.scene.update(lab.host, 10);
        EXPECT_EQ(lab.world().actors[*lab.robot].walker_walking, k.chases);
        if (k.chases) {
            // After a look the timer starts at a full second again.
            EXPECT_EQ(lab.scene.state().chase_time, 1.0f);
        }
    }
}

TEST(BeamGame, a_chasing_robot_keeps_where_it_was_headed_and_walks_back_there_when_it_loses_the_player)
{
    Cbmga01Lab lab;
    const size_t r = *lab.robot;
    lab.scene.chase(lab.world(), lab.host);
    ASSERT_TRUE(lab.world().actors[r].walker_walking);
    // The robot's old target is kept in its controller when the chase begins, because the chase
    // needs the robot's own path and target for itself.
    const LbotController* c = lbot_controller(lab.world(), r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->export_a, 150.0f);
    EXPECT_EQ(c->export_b, 300.0f);
    EXPECT_EQ(c->export_c, 7.0f);

    // A second look while chasing keeps the stored point.
    lab.scene.chase(lab.world(), lab.host);
    EXPECT_EQ(lbot_controller(lab.world(), r)->export_a, 150.0f);

    // A wall between them: no straight way, so the robot goes back.
    for (int y = 0; y < 40; ++y) (*lab.world().walk_mask)[y * 64 + 30] = 1;
    lab.scene.chase(lab.world(), lab.host);
    const Actor& a = lab.world().actors[r];
    ASSERT_TRUE(a.walker_walking);
    EXPECT_NEAR(a.walker_path.front().x, 150.0f, 10.0f);
    EXPECT_NEAR(a.walker_path.front().y, 300.0f, 10.0f);

    // No longer chasing: losing the player again changes nothing.
    Actor& moved = lab.world().actors[r];
    // Stops the walk back by hand. The robot's chasing mark is already gone, so another look
    // without a straight way must not send it off again.
    moved.walker_walking = false;
    lab.scene.chase(lab.world(), lab.host);
    EXPECT_FALSE(lab.world().actors[r].walker_walking);
}

TEST(BeamGame, a_robot_that_never_chased_stays_where_it_is)
{
    Cbmga01Lab lab;
    for (int y = 0; y < 40; ++y) (*lab.world().walk_mask)[y * 64 + 30] = 1;
    const Vec3 before = lab.world().actors[*lab.robot].position;
    lab.scene.chase(lab.world(), lab.host);
    EXPECT_FALSE(lab.world().actors[*lab.robot].walker_walking);
    EXPECT_EQ(lab.world().actors[*lab.robot].position, before);
    // Nothing was stored either, since the old target is kept only when a chase starts.
    EXPECT_EQ(lbot_controller(lab.world(), *lab.robot)->export_a, 0.0f);
}

TEST(BeamGame, scrolling_moves_the_players_and_the_paths_of_chasing_robots_only)
{
    Cbmga01Lab lab(true, true, true);
    const size_t chaser_row = *lab.robot, idle_row = *lab.second;
    Actor& chaser = lab.world().actors[chaser_row];
    chaser.walker_path = {{100, 100, 0}, {200, 150, 0}};
    chaser.waypoint = {200, 150, 0};
    lab.world().actors[idle_row].walker_path = {{10, 20, 0}};
    // Marks are held by actor row, so this makes row 1 the chaser and leaves the player and the
    // second robot unmarked.
    lab.scene.state_mut().chasing = {0, 1, 0};
    ASSERT_EQ(chaser_row, 1u);

    lab.scene.scroll_by(lab.host, -5, 3);
    const ActorWorld& w = lab.world();
    // The scroll of (-5, 3) is added to the target and to each path point, so (200, 150) becomes
    // (195, 153). Without it a chaser would head for where the player used to be on the screen.
    EXPECT_EQ(w.actors[chaser_row].waypoint, (Vec3{195, 153, 0}));
    EXPECT_EQ(w.actors[chaser_row].walker_path, (std::vector<Vec3>{{95, 103, 0}, {195, 153, 0}}));
    EXPECT_EQ(w.actors[idle_row].waypoint, (Vec3{10, 20, 0})) << "a robot not chasing keeps its point";
    EXPECT_EQ(w.actors[idle_row].walker_path, (std::vector<Vec3>{{10, 20, 0}}));
    // The world was taken from the host for this change and has to be given back once.
    EXPECT_EQ(lab.host.count("put_actor_world"), 1u);
}

TEST(BeamGame, without_an_actor_world_the_game_still_runs)
{
    Cbmga01Lab lab(false);
    lab.beam({{0, 0, 100, 10}, 1});
    lab.scene.enter(lab.host);
    lab.b().intro_time = 0;
    // 1500 ms is longer than the chase time, so a look for the player falls due although there is
    // no world to search.
    lab.scene.update(lab.host, 1500);
    lab.scene.scroll_by(lab.host, 3, 0);
    lab.scene.pointer_moved(lab.host, 10, 10);
    EXPECT_EQ(lab.host.count("move_pointer"), 0u);
    EXPECT_EQ(lab.fills().size(), 1u);
}

TEST(BeamGame, hits_score_twenty_five_and_the_family_ends_the_game)
{
    Cbmga01Lab lab(false);
    lab.scene.enter(lab.host);
    lab.b().mode = SceneMode::Lives;
    lab.scene.score_hit(lab.host);
    EXPECT_EQ(lab.b().score, 25);
    // 31990 + 25 would be 32015, so the sum is cut to the highest score.
    lab.b().score = 31990;
    lab.scene.score_hit(lab.host);
    EXPECT_EQ(lab.b().score, kMaxScore);

    // Losing takes all remaining lives at once instead of one.
    lab.scene.finish(lab.host, false);
    EXPECT_EQ(lab.b().lives, 0);
    EXPECT_TRUE(lab.b().game_over);
    EXPECT_EQ(lab.host.count("request_bars_close_half"), 1u);

    Cbmga01Lab won(false);
    won.scene.enter(won.host);
    won.b().mode = SceneMode::Lives;
    won.host.set_story(false);
    // The win arrives as a player call, the way an actor would send it, so the path from call to
    // recorded result and flow step is covered too.
    apply_player_call(won.scene, won.host, {PlayerCall::Win{}});
    EXPECT_TRUE(won.b().result_recorded);
    EXPECT_EQ(won.host.flow_steps, (Trace{"script trans3 cbload01"}));
    won.host.clear_calls();
    won.scene.restart_with_comment(won.host);
    EXPECT_EQ(won.host.trace_of({"queue_flow_step"}), (Trace{"queue_flow_step(script trans6 cbmga01)"}));
}

}  // namespace
}  // namespace vask
