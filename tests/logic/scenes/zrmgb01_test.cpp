/*
 * Drives the blast game scene through a fake host and checks the calls the host recorded, the
 * scene's state and the actor world. Most tests build a Blaster, which enters the scene and then
 * clears the recorded calls, so a trace shows what the test itself caused. A shot goes from
 * button_down or key_down through a delay to a moving blast, which update then checks against
 * robots, props and the screen edge. Robot shots come from the other side: they are queued as
 * actor outputs and take effect in the next update.
 */
#include "logic/scenes/zrmgb01.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "logic/factory.hpp"
#include "tests/logic/scenes/zrmg_fixture.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// The blast game entered on a world with the player at (200, 300); the blast
// art is 40 x 40, so the blast's centre is its corner plus 20.
struct Blaster : test::ZrWorld {
    // Canvas sizes and mode are set before enter so the scene starts with them. clear_calls comes
    // last, which keeps the sound banks, sprite setup and opening sound of enter out of the
    // traces. With with_world false there is no player to aim or hit.
    explicit Blaster(bool with_world = true) : ZrWorld({200, 300, 0}, with_world)
    {
        host.canvases["s01"] = CanvasSize{40, 40};
        host.canvases["t01"] = CanvasSize{30, 30};
        scene.base_mut().mode = SceneMode::Lives;
        scene.enter(host);
        host.clear_calls();
    }
    // b and s are references into scene, so scene must stay declared before them: members are
    // initialised in declaration order.
    BlastGame scene;
    SceneBase& b = scene.base_mut();
    BlastState& s = scene.state_mut();

    // A blast standing still with its centre at (cx, cy).
    void blast_at(float cx, float cy)
    {
        // Zero direction and zero delay keep the blast where it is put, and blast_moving marks it
        // as already out of the blower. One update of 0 ms is then enough to test a hit at exactly
        // this point.
        s.shot = BlastShot{0, 0, 0, 0, true};
        s.blast_moving = true;
        s.blast_x = cx - 20;
        s.blast_y = cy - 20;
    }
    void robot_shot(size_t row, float x, float y)
    {
        // Stands in for a robot reporting where its shot is. The row names the robot whose shot
        // has to be cleared if the point strikes the player.
        w().output.push_back(ActorOutput{ActorOutput::Robot{row, RobotCall{RobotCall::ProjectileTest{x, y}}}});
    }
};

// Uses a bare ZrWorld instead of Blaster, because the calls made by enter are the subject here and
// Blaster throws them away.
TEST(BlastGame, enter_makes_the_blast_sprites_aims_the_player_and_publishes_the_scene_state)
{
    test::ZrWorld t;
    t.host.canvases["s01"] = CanvasSize{40, 40};
    t.host.canvases["t01"] = CanvasSize{30, 30};
    // Creating the scene by name also covers its factory entry. The pointer cast is asserted
    // first, since the reference cast further down would throw on a wrong type.
    const std::unique_ptr<SceneLogic> logic = create_scene_logic("zrmgb01");
    ASSERT_NE(dynamic_cast<BlastGame*>(logic.get()), nullptr);
    logic->enter(t.host);
    const auto& scene = dynamic_cast<BlastGame&>(*logic);

    // The trace keeps call order across the listed kinds, so this also fixes the sequence: each
    // sprite is spawned, given its speed and hidden before the next one is made. Sprite ids are
    // read from the state because the host hands them out.
    EXPECT_EQ(t.host.trace_of({"load_sound_bank", "spawn_sceneart_anim", "set_anim_speed", "hide_object",
                               "move_pointer", "play_sound"}),
              (Trace{"load_sound_bank(props)", "load_sound_bank(zrmgb)", "load_sound_bank(qj)",
                     "spawn_sceneart_anim(s, 27, 5, 0, 0, 0)",
                     "set_anim_speed(" + std::to_string(*scene.state().blast_sprite) + ", 25)",
                     "hide_object(" + std::to_string(*scene.state().blast_sprite) + ", true)",
                     "spawn_sceneart_anim(t, 22, 0, 0, 0, 0)",
                     "set_anim_speed(" + std::to_string(*scene.state().spare_sprite_a) + ", 15)",
                     "hide_object(" + std::to_string(*scene.state().spare_sprite_a) + ", true)",
                     "spawn_sceneart_anim(t, 22, 0, 0, 0, 0)",
                     "set_anim_speed(" + std::to_string(*scene.state().spare_sprite_b) + ", 15)",
                     "hide_object(" + std::to_string(*scene.state().spare_sprite_b) + ", true)",
                     "move_pointer(320, 280)", "play_sound(qjreefblower01, qj, false)"}));
    const SceneBase& b = logic->base();
    EXPECT_EQ(b.lives, 5);
    EXPECT_TRUE(b.show_score && b.show_lives && b.show_collected);
    EXPECT_EQ(b.area, 0);
    EXPECT_EQ(b.game, 2);
    EXPECT_TRUE(b.has_players);
    // The target has to equal the spot the pointer was moved to, so that the player faces the
    // pointer before any mouse movement.
    EXPECT_EQ(t.zrpl().player.target_x, 320);
    EXPECT_EQ(t.zrpl().player.target_y, 280);
    // The actor world keeps its own copy of the lives, which must be filled by enter itself,
    // without waiting for an update.
    EXPECT_EQ(t.w().scene_state.lives, 5);
    EXPECT_FALSE(scene.state().shot.active);
}

// The cases are quarter turns of a heading with 16384 units to the circle, and they fit dir_x =
// -cos and dir_z = -sin. For 4096, a quarter turn, that gives (0, -1).
TEST(BlastGame, a_click_fires_along_the_heading_once_until_the_blast_is_over)
{
    struct Case {
        uint16_t heading;
        float dir_x, dir_z;
    };
    for (const Case& c : {Case{0, -1, 0}, Case{4096, 0, -1}, Case{8192, 1, 0}, Case{12288, 0, 1}}) {
        Blaster t;
        t.p().heading = c.heading;
        t.scene.button_down(t.host, InputEvent{100, 100, 0, 0});
        // No update runs between the two clicks, so the first shot is still waiting in its delay.
        // The second click must neither restart it nor play the sound again.
        t.scene.button_down(t.host, InputEvent{100, 100, 0, 0});
        EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(rbblast, zrmgb, false)"})) << c.heading;
        EXPECT_TRUE(t.s.shot.active);
        EXPECT_FLOAT_EQ(t.s.shot.delay, 0.4f);
        EXPECT_NEAR(t.s.shot.dir_x, c.dir_x, 1e-4) << c.heading;
        EXPECT_NEAR(t.s.shot.dir_z, c.dir_z, 1e-4) << c.heading;
    }
}

TEST(BlastGame, keys_fire_with_space_or_enter_cut_the_intro_and_clear_messages_first)
{
    struct Case {
        const char* what;
        InputEvent key;
        float intro;
        float message;
        bool fired;
        bool action_key;
    };
    // The last two rows use the space key, which would fire otherwise. They show that the intro
    // and a message each swallow the press: with intro at 2, space brings it to 0 and no shot
    // starts.
    const Case cases[] = {
        {"space fires", {0, 0, 0, kKeySpace}, 0, 0, true, true},
        {"enter fires", {0, 0, kEnterKind, kKeyEnter}, 0, 0, true, true},
        {"a letter does nothing", {0, 0, 0, 'a'}, 0, 0, false, false},
        {"the intro is only cut", {0, 0, 0, kKeySpace}, 2, 0, false, false},
        {"a message is only cleared", {0, 0, 0, kKeySpace}, 0, 500, false, false},
    };
    for (const Case& c : cases) {
        Blaster t;
        t.b.intro_time = c.intro;
        t.b.message_time = c.message;
        t.scene.key_down(t.host, c.key);
        EXPECT_EQ(t.s.shot.active, c.fired) << c.what;
        EXPECT_EQ(t.host.count("player_action_key"), c.action_key ? 1u : 0u) << c.what;
        EXPECT_EQ(t.b.intro_time, 0) << c.what;
        // Zero or less counts as cleared, so the exact value left in the timer is not fixed here.
        EXPECT_LE(t.b.message_time, 0) << c.what;
    }
}

TEST(BlastGame, the_blast_leaves_the_blower_after_0_4_s_and_flies_at_0_35_pixels_per_ms_until_off_screen)
{
    Blaster t;
    // A view offset other than zero proves that the start point is in screen coordinates: y is -20
    // + 300 + 100 + 30 = 410, not 430.
    t.host.view = ViewOffset{0, -20};
    t.p().heading = 4096;  // straight down the screen
    t.scene.button_down(t.host, InputEvent{});
    const ObjectId sprite = *t.s.blast_sprite;

    // 300 ms use up 0.3 s of the 0.4 s delay, so nothing shows yet. The following 150 ms pass the
    // end of the delay and the blast appears.
    t.scene.update(t.host, 300);
    EXPECT_FALSE(t.s.blast_moving);
    t.host.clear_calls();
    t.scene.update(t.host, 150);
    ASSERT_TRUE(t.s.blast_moving);
    EXPECT_NEAR(t.s.blast_x, 200 + 70, 1e-3);
    EXPECT_NEAR(t.s.blast_y, -20 + 300 + 100 + 30, 1e-3);
    EXPECT_EQ(t.host.trace_of({"hide_object", "show_and_restart_anim"}),
              (Trace{"hide_object(" + std::to_string(sprite) + ", false)",
                     "show_and_restart_anim(" + std::to_string(sprite) + ")"}));

    // 100 ms at 0.35 pixels per ms are 35 pixels, from 410 to 445, which is still on screen, so
    // the shot stays active. A dir_z of -1 means that screen y grows.
    t.scene.update(t.host, 100);
    EXPECT_NEAR(t.s.blast_y, 410 + 35, 1e-3);
    EXPECT_TRUE(t.s.shot.active);

    // Below the bottom edge: the blast is over and the blower free.
    t.scene.update(t.host, 1200);
    // 1200 ms add 420 pixels and take y from 445 to 865. Both flags have to drop together:
    // shot.active is what holds back the next click.
    EXPECT_FALSE(t.s.shot.active);
    EXPECT_FALSE(t.s.blast_moving);
    EXPECT_TRUE(t.host.object(sprite)->hidden);
}

TEST(BlastGame, a_blast_destroys_the_first_unfrozen_robot_whose_box_holds_its_centre)
{
    struct Case {
        const char* what;
        float cx, cy;
        bool frozen;
        bool hit;
    };
    // The robot stands at (100, 50): its target box is x 195..255, y 170..230, ends excluded.
    const Case cases[] = {
        {"left and top edges hit", 195, 170, false, true}, {"inside", 220, 200, false, true},
        {"right edge misses", 255, 200, false, false},     {"bottom edge misses", 220, 230, false, false},
        {"left of the box", 194, 200, false, false},       {"a frozen robot is passed", 220, 200, true, false},
    };
    // The edge rows put the centre exactly on 195, 170, 255 and 230, so swapping a strict
    // comparison for an inclusive one in the hit test makes a row fail.
    for (const Case& c : cases) {
        Blaster t;
        const size_t robot = t.robot("robot", {100, 50, 0});
        t.actor(robot).frozen = c.frozen;
        t.blast_at(c.cx, c.cy);
        // Feeds the random draw that picks the hit sound: 7 is odd and gives robohit01.
        t.host.random_queue = {7};
        t.scene.update(t.host, 0);
        EXPECT_EQ(t.b.score, c.hit ? 50 : 0) << c.what;
        EXPECT_EQ(t.s.shot.active, !c.hit) << c.what;
        if (!c.hit) continue;
        // Being hit freezes the robot, and a frozen robot is passed by, so the same robot cannot
        // score twice while it falls.
        EXPECT_TRUE(t.actor(robot).frozen);
        EXPECT_EQ(t.anim(robot), "death2");
        EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(robohit01, zrmgb, false)"}));
    }

    // An even draw picks the other sound; two robots in the blast: only the first goes.
    Blaster t;
    const size_t first = t.robot("robot", {100, 50, 0});
    // Standing 10 further right, this robot has a box of x 205..265, so the centre at 220 lies in
    // both boxes. The robot created first is the one that goes.
    const size_t second = t.robot("robot", {110, 50, 0});
    t.blast_at(220, 200);
    t.host.random_queue = {4};
    t.scene.update(t.host, 0);
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(robohit02, zrmgb, false)"}));
    EXPECT_TRUE(t.actor(first).frozen);
    EXPECT_FALSE(t.actor(second).frozen);
}

TEST(BlastGame, a_blast_picks_up_props_and_powerups_and_flies_on)
{
    Blaster t;
    t.b.mode = SceneMode::Collecting;
    // The three tags are written PROP, prop and Prup on purpose: matching has to ignore case.
    const ObjectId owned =
        t.host.add_object({.name = "a", .tag = "PROP", .number = 3, .bounds = ObjectRect{0, 0, 50, 50}});
    const ObjectId item =
        t.host.add_object({.name = "b", .tag = "prop", .number = 4, .bounds = ObjectRect{100, 0, 50, 50}});
    const ObjectId powerup =
        t.host.add_object({.name = "c", .tag = "Prup", .number = 2, .bounds = ObjectRect{200, 0, 50, 50}});
    // Flags are indexed by the object's number within the area, so this marks number 3 as owned
    // before the blast reaches it.
    t.host.progress_block.areas[0].item_flags[3] = 1;

    // An owned item: it sparkles and goes, nothing is counted.
    t.blast_at(25, 25);
    t.scene.update(t.host, 0);
    EXPECT_TRUE(t.host.object(owned)->hidden);
    EXPECT_EQ(t.b.collected, 0);
    EXPECT_TRUE(t.host.popups.empty());
    EXPECT_EQ(t.b.effect_colour, 0);
    // The update ran with 0 ms, so the sparkle timer still holds its full 2000.
    EXPECT_EQ(t.b.effect_time, 2000 - 0.0f);
    EXPECT_TRUE(t.s.shot.active);

    // A new item: owned now, counted and shown in the popup (owned flag in the collecting modes).
    t.blast_at(125, 25);
    t.scene.update(t.host, 0);
    EXPECT_TRUE(t.host.object(item)->hidden);
    EXPECT_EQ(t.host.progress_block.areas[0].item_flags[4], 1);
    EXPECT_EQ(t.b.collected, 1);
    EXPECT_EQ(t.b.last_item, 4);
    EXPECT_EQ(t.host.popups, (std::vector<FakeHost::Popup>{{0, 4, true}}));
    // Calls are not cleared between the pickups, so this total covers the owned item and the new
    // one together.
    EXPECT_EQ(t.host.count("object_command"), 2u);

    // A powerup box: the powerup of its number runs, with the powerup sparkle.
    t.blast_at(225, 25);
    t.scene.update(t.host, 0);
    EXPECT_TRUE(t.host.object(powerup)->hidden);
    // The box's number 2 selects OneUp. The shot remains active after this third pickup as well,
    // in contrast to a robot hit, which ends it.
    EXPECT_EQ(t.b.powerup, PowerupKind::OneUp);
    EXPECT_NE(t.b.powerup_time, 0);
    EXPECT_EQ(t.b.effect_colour, 1);
    EXPECT_TRUE(t.s.shot.active);
}

TEST(BlastGame, a_robot_shot_that_strikes_the_player_costs_a_life_unless_the_strong_powerup_runs)
{
    struct Case {
        const char* what;
        float x, y;
        bool strong;
        bool hit;
    };
    // The player stands at (200, 300): its hit box is x 280..320, y 405..445, ends excluded.
    const Case cases[] = {
        {"lower corner hits", 280, 405, false, true},  {"inside", 300, 420, false, true},
        {"right edge misses", 320, 420, false, false}, {"bottom edge misses", 300, 445, false, false},
        {"strong powerup", 300, 420, true, false},
    };
    for (const Case& c : cases) {
        Blaster t;
        const size_t robot = t.robot("robot", {0, 0, 0});
        // A fixed id lets the robot be tied to its shot sprite here and the sprite be looked up
        // after the hit.
        t.host.add_object({.id = 90, .name = "shot"});
        t.bbot(robot).shot_sprite = 90;
        t.bbot(robot).shot_armed = true;
        t.bbot(robot).shot_flying = true;
        t.b.streak = 3;
        if (c.strong) {
            // The kind alone does not protect the player; it needs time left too. The 0 ms update
            // takes nothing off the 5.
            t.b.powerup = PowerupKind::Strong;
            t.b.powerup_time = 5;
        }
        t.robot_shot(robot, c.x, c.y);
        t.host.random_queue = {0};
        t.scene.update(t.host, 0);
        EXPECT_EQ(t.b.lives, c.hit ? 4 : 5) << c.what;
        EXPECT_EQ(t.zrpl().is_hit, c.hit) << c.what;
        if (!c.hit) continue;
        EXPECT_EQ(t.b.streak, 0);
        EXPECT_TRUE(t.p().frozen);
        EXPECT_EQ(t.anim(t.player), "Hit");
        // The loop is stopped before the splat and the cry of pain, and the voice name is stored
        // with the player as well.
        EXPECT_EQ(t.host.trace_of({"stop_sound", "play_sound"}),
                  (Trace{"stop_sound(rbloop)", "play_sound(splat01, zrmgb, false)", "play_sound(qjpain1, qj, false)"}));
        EXPECT_EQ(t.zrpl().player.voice, "qjpain1");
        // A hit uses up the robot's shot: both flags are cleared and the sprite hidden, so it does
        // not fly on through the player.
        EXPECT_FALSE(t.bbot(robot).shot_armed || t.bbot(robot).shot_flying);
        EXPECT_TRUE(t.host.object(90)->hidden);

        // Hit already: a second shot in the same place does nothing.
        t.robot_shot(robot, c.x, c.y);
        t.scene.update(t.host, 0);
        EXPECT_EQ(t.b.lives, 4);
    }
}

// Speed gives no protection from the shot at (300, 420), which is inside the hit box. The update
// lasts 0 ms, so the drop from 5 to 0 comes from the hit and not from time passing.
TEST(BlastGame, a_running_powerup_ends_when_the_player_is_hit)
{
    Blaster t;
    const size_t robot = t.robot("robot", {0, 0, 0});
    t.b.powerup = PowerupKind::Speed;
    t.b.powerup_time = 5;
    t.robot_shot(robot, 300, 420);
    t.scene.update(t.host, 0);
    EXPECT_EQ(t.b.powerup_time, 0);
}

TEST(BlastGame, won_sends_the_win_script_once_after_the_result_and_lost_the_lose_script)
{
    struct Case {
        const char* what;
        SceneMode mode;
        bool won;
    };
    // Recording the result sends the area's follow-on step first (story off: the load scene).
    const Case cases[] = {
        {"won", SceneMode::Lives, true},
        {"lost in the round mode counts as finished", SceneMode::Rounds, false},
    };
    for (const Case& c : cases) {
        Blaster t;
        t.b.mode = c.mode;
        // finish already records the result for both rows, so the on_win call after it must not
        // send the script again. The count of 1 below checks that.
        t.scene.finish(t.host, c.won);
        t.scene.on_win(t.host);  // recorded already: nothing more
        EXPECT_TRUE(t.b.result_recorded) << c.what;
        ASSERT_FALSE(t.host.flow_steps.empty()) << c.what;
        EXPECT_EQ(t.host.flow_steps.back(), "script zrmgb01") << c.what;
        EXPECT_EQ(std::count(t.host.flow_steps.begin(), t.host.flow_steps.end(), "script zrmgb01"), 1) << c.what;
    }

    Blaster t;
    // In the Lives mode a loss is not recorded as a result. The lose script is the single flow
    // step, and the remaining lives are set to 0 along with game_over.
    t.scene.finish(t.host, false);
    EXPECT_EQ(t.host.flow_steps, (Trace{"script zrmglose"}));
    EXPECT_FALSE(t.b.result_recorded);
    EXPECT_EQ(t.b.end_time, 2.5f);
    EXPECT_TRUE(t.host.bars_half_requested);
    EXPECT_TRUE(t.b.game_over);
    EXPECT_EQ(t.b.lives, 0);
}

TEST(BlastGame, leave_removes_the_three_sprites_and_resume_restarts_the_shot_sprites)
{
    Blaster t;
    const size_t robot = t.robot("robot", {0, 0, 0});
    t.host.add_object({.id = 90, .name = "shot"});
    t.bbot(robot).shot_sprite = 90;
    // The ids are copied first because leave empties the optionals that hold them.
    const ObjectId blast = *t.s.blast_sprite, a = *t.s.spare_sprite_a, b = *t.s.spare_sprite_b;
    t.scene.resume_anims(t.host);
    // The two spare sprites are left out of the restart, while the robot's shot sprite is included
    // although the robot owns it. leave then removes the scene's own three and not sprite 90.
    EXPECT_EQ(t.host.trace_of({"reset_anim"}), (Trace{"reset_anim(" + std::to_string(blast) + ")", "reset_anim(90)"}));
    t.scene.leave(t.host);
    EXPECT_EQ(t.host.removed, (std::vector<ObjectId>{blast, a, b}));
    EXPECT_FALSE(t.s.blast_sprite || t.s.spare_sprite_a || t.s.spare_sprite_b);
}

TEST(BlastGame, without_an_actor_world_the_scene_runs_but_nothing_fires)
{
    Blaster t(false);
    t.scene.button_down(t.host, InputEvent{});
    // 500 ms exceed the 0.4 s delay, so a shot wrongly started by the click would have had time to
    // leave the blower. update must also cope with having no player.
    t.scene.update(t.host, 500);
    EXPECT_FALSE(t.s.shot.active);
    EXPECT_FALSE(t.b.has_players);
    EXPECT_EQ(t.host.count("play_sound"), 0u);
}

}  // namespace
}  // namespace vask
