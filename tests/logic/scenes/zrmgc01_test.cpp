/*
 * Runs the soda alley scene through a fake host and checks throwing from a limited stock, the
 * phases of cans and robot waves, hits on the player, bonuses, looped sounds and the end of the
 * game. BowlingAlley enters the scene and ends the intro; its helpers then place robots, sodas and
 * cans directly in the scene's slots, so a test can start in the middle of play. update does the
 * work: 0 ms runs collisions and spawns without motion, longer steps add movement. Random choices
 * are read from random_queue in the order the scene draws them, so the queue order matters.
 */
#include "logic/scenes/zrmgc01.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "logic/factory.hpp"
#include "tests/logic/scenes/zrmg_fixture.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// The soda alley entered with the player at (200, 420), below the start line,
// four "alleybot" robots waiting off the board and the intro already over.
// Sodas are 20 x 40, cans 40 x 40.
struct BowlingAlley : test::ZrWorld {
    // The robots are created before enter and switched off, so they wait to be launched. enter
    // sets the intro and draws random timers, which is why intro_time and random_draws are reset
    // after it: clicks then throw at once, and draw counts cover the test's own updates.
    // robot_size lets a test make robots too wide for the alley.
    explicit BowlingAlley(std::array<int16_t, 2> robot_size = {150, 150}) : ZrWorld({200, 420, 0})
    {
        host.canvases["soda01"] = CanvasSize{20, 40};
        host.canvases["can01"] = CanvasSize{40, 40};
        host.canvases["canexp01"] = CanvasSize{300, 150};
        for (size_t n = 0; n < 4; ++n) {
            robots[n] = robot("alleybot", {0, -1000, 0}, robot_size);
            actor(robots[n]).active = false;
            actor(robots[n]).visible = false;
        }
        b.mode = SceneMode::Lives;
        scene.enter(host);
        b.intro_time = 0;
        host.clear_calls();
        host.random_draws = 0;
    }
    SodaAlley scene;
    SceneBase& b = scene.base_mut();
    SodaAlleyState& s = scene.state_mut();
    std::array<size_t, 4> robots{};

    // Robot n walks at (x, y) in slot n.
    Actor& walking_robot(size_t n, float x, float y)
    {
        // The slot and the actor have to agree: the scene finds the robot through its slot, and
        // the actor's flags make it count as walking.
        s.robot_slots[n] = robots[n];
        Actor& a = actor(robots[n]);
        a.active = true;
        a.visible = true;
        a.hidden = false;
        a.position = {x, y, 0};
        return a;
    }
    // A soda of slot i in flight at (x, y).
    void soda_at(size_t i, float x, float y)
    {
        // thrown without on means the soda is still in the hand waiting for its delay. Setting
        // both, with the delay at 0, gives a soda already in flight.
        s.stock.thrown[i] = true;
        s.stock.delay[i] = 0;
        s.sodas[i].on = true;
        s.sodas[i].x = x;
        s.sodas[i].y = y;
    }
    void can_at(size_t i, float x, float y)
    {
        // enter makes no can sprites, so one is added on first use and kept if the slot is filled
        // again.
        if (!s.cans[i].sprite) s.cans[i].sprite = host.add_object({.name = "can", .sprite = true});
        s.cans[i].on = true;
        s.cans[i].x = x;
        s.cans[i].y = y;
    }
    // Intervals of 1e9 seconds are never reached in a test. Without this, a wave or a can could
    // start during an update and also eat draws meant for something else.
    void no_spawns() { s.wave_interval = s.can_interval = 1e9f; }
};

TEST(SodaAlley, enter_draws_both_timers_makes_the_sprites_and_holds_the_alley_for_2_5_s)
{
    test::ZrWorld t({200, 420, 0});
    // The two draws fit (n + 1) * 0.5 s: 1 gives the wave 1.0 s and 2 gives the cans 1.5 s. The
    // wave timer is drawn first.
    t.host.random_queue = {1, 2};
    const std::unique_ptr<SceneLogic> logic = create_scene_logic("zrmgc01");
    ASSERT_NE(dynamic_cast<SodaAlley*>(logic.get()), nullptr);
    logic->enter(t.host);
    const SodaAlleyState& s = dynamic_cast<SodaAlley&>(*logic).state();
    EXPECT_EQ(s.wave_interval, 1.0f);
    EXPECT_EQ(s.can_interval, 1.5f);
    EXPECT_EQ(t.host.trace_of({"load_sound_bank"}), (Trace{"load_sound_bank(powerups)", "load_sound_bank(props)",
                                                           "load_sound_bank(zrmgc)", "load_sound_bank(porv)"}));
    EXPECT_EQ(t.host.count("spawn_sceneart_anim"), 6u);
    const Trace sprites = t.host.trace_of({"spawn_sprite"});
    // Six spawns with the same arguments, as many as the stock has icons. The sodas that fly are
    // separate sprites and start hidden.
    EXPECT_EQ(std::count(sprites.begin(), sprites.end(), "spawn_sprite(soda01, 0, 445, 10100)"), 6);
    for (const AlleySprite& soda : s.sodas) EXPECT_TRUE(soda.sprite && t.host.object(*soda.sprite)->hidden);
    EXPECT_EQ(s.stock.left, 6);
    const SceneBase& b = logic->base();
    EXPECT_EQ(b.intro_time, 2.5f);
    EXPECT_EQ(b.lives, 5);
    EXPECT_EQ(s.lives_seen, 5);
    EXPECT_EQ(b.game, 4);
    EXPECT_TRUE(b.has_players);
    // The intro time must reach the actor world during enter, so that the actors are held from the
    // start.
    EXPECT_EQ(t.w().scene_state.intro_time, 2.5f);
}

TEST(SodaAlley, a_throw_takes_a_soda_from_the_stock_into_the_first_free_hand)
{
    struct Case {
        const char* what;
        int16_t left;
        std::array<bool, 3> thrown;
        bool hit;
        Trace sounds;
        int16_t left_after;
    };
    // The rows separate two kinds of refusal: an empty stock plays a sound of its own, while three
    // sodas in flight or a hit player make the click silent. In neither case does the stock
    // change.
    const Case cases[] = {
        {"a full stock", 6, {false, false, false}, false, {"play_sound(throw, zrmgc, false)"}, 5},
        {"the second hand", 3, {true, false, false}, false, {"play_sound(throw, zrmgc, false)"}, 2},
        {"no soda left", 0, {false, false, false}, false, {"play_sound(empty, zrmgc, false)"}, 0},
        {"three in flight", 4, {true, true, true}, false, {}, 4},
        {"a hit player", 6, {false, false, false}, true, {}, 6},
    };
    for (const Case& c : cases) {
        BowlingAlley t;
        t.s.stock.left = c.left;
        t.s.stock.thrown = c.thrown;
        t.zrpl().is_hit = c.hit;
        t.scene.button_down(t.host, InputEvent{});
        EXPECT_EQ(t.host.trace_of({"play_sound"}), c.sounds) << c.what;
        EXPECT_EQ(t.s.stock.left, c.left_after) << c.what;
        if (c.left_after == c.left) continue;
        // Hands are taken from the lowest free index: with hand 0 busy the soda goes to hand 1.
        const size_t hand = c.thrown[0] ? 1 : 0;
        EXPECT_TRUE(t.s.stock.thrown[hand]);
        EXPECT_FLOAT_EQ(t.s.stock.delay[hand], 0.2f);
        EXPECT_EQ(t.anim(t.player), "throw1");
        // Icons disappear from the top down, so the new stock count is also the index of the icon
        // just hidden: going from 6 to 5 hides icon 5.
        const size_t icon = static_cast<size_t>(c.left_after);
        EXPECT_TRUE(t.s.stock.icon_hidden[icon]);
        EXPECT_TRUE(t.host.object(*t.s.stock.icons[icon])->hidden);
    }

    // A click that ends the intro, or one after the game is over, throws nothing.
    for (const bool intro : {true, false}) {
        // Each pass blocks the throw for one reason: first a running intro with the game still on,
        // then a finished game with the intro over.
        BowlingAlley t;
        t.b.intro_time = intro ? 1.0f : 0.0f;
        t.b.game_over = !intro;
        t.scene.button_down(t.host, InputEvent{});
        EXPECT_EQ(t.s.stock.left, 6) << intro;
    }
}

TEST(SodaAlley, a_thrown_soda_leaves_the_hand_after_0_2_s_and_flies_up_until_it_is_gone)
{
    BowlingAlley t;
    t.no_spawns();
    // The view offset must be part of the start point: y is 420 - 30 + 10 = 400.
    t.host.view = ViewOffset{0, -30};
    t.scene.button_down(t.host, InputEvent{});
    // Half of the 0.2 s delay: the soda must still be in the hand. The next 150 ms go past its
    // end.
    t.scene.update(t.host, 100);
    EXPECT_FALSE(t.s.sodas[0].on);
    t.scene.update(t.host, 150);
    ASSERT_TRUE(t.s.sodas[0].on);
    EXPECT_EQ(t.s.sodas[0].x, 265);
    EXPECT_EQ(t.s.sodas[0].y, 420 - 30 + 10);
    EXPECT_FALSE(t.host.object(*t.s.sodas[0].sprite)->hidden);
    t.scene.update(t.host, 100);
    EXPECT_FLOAT_EQ(t.s.sodas[0].y, 400 - 35);
    // Above the top edge by its own height: the hand is free again.
    t.scene.update(t.host, 1100);
    // 1100 ms at 0.35 pixels per ms are 385 pixels, so y is 365 - 385 = -20 and part of the
    // 40-pixel soda is still on screen. Another 100 ms bring it to -55, past -40, and the hand is
    // freed.
    EXPECT_TRUE(t.s.stock.thrown[0]);
    t.scene.update(t.host, 100);
    EXPECT_FALSE(t.s.sodas[0].on);
    EXPECT_FALSE(t.s.stock.thrown[0]);
    EXPECT_TRUE(t.host.object(*t.s.sodas[0].sprite)->hidden);
}

TEST(SodaAlley, sodas_knock_robots_out_and_the_third_of_a_wave_is_worth_50)
{
    BowlingAlley t;
    t.no_spawns();
    t.s.phase = 1;
    for (size_t n = 0; n < 3; ++n) t.walking_robot(n, 100 + 150.0f * n, 100);
    const int16_t score_before = t.b.score;
    for (size_t n = 0; n < 3; ++n) {
        // Slot 0 can be used for every throw because a hit takes the soda out of flight. The sodas
        // land at x 160, 310 and 460, one for each robot.
        t.soda_at(0, 160 + 150.0f * n, 150);
        t.host.random_queue = {2, 1};
        t.host.clear_calls();
        t.scene.update(t.host, 0);
        EXPECT_FALSE(t.s.sodas[0].on) << n;
        EXPECT_TRUE(t.actor(t.robots[n]).frozen) << n;
        EXPECT_EQ(t.anim(t.robots[n]), "death");
        EXPECT_EQ(t.actor(t.robots[n]).position.z, 1000.0f);
        // Points go by the number of robots knocked out in this wave, not by slot: 25, 25, then 50
        // for the third.
        EXPECT_EQ(t.b.float_points, n == 2 ? 50 : 25) << n;
        const Trace sounds = t.host.trace_of({"play_sound"});
        ASSERT_GE(sounds.size(), 2u);
        EXPECT_EQ(sounds[0], "play_sound(can03, zrmgc, false)");
        EXPECT_EQ(sounds[1], "play_sound(robohit03, zrmgc, false)");
    }
    // The wave is over: the can phase starts, with the 25-point bonus for no life lost.
    EXPECT_EQ(t.s.phase, 2);
    EXPECT_EQ(t.s.phase_count, 0);
    // Score and pending_bonus are added together, so it does not matter how much has been paid out
    // yet. The three robots bring 100 and the phase bonus 25, in all 125.
    EXPECT_EQ(t.b.score + t.b.pending_bonus - score_before, 25 + 25 + 50 + 25);
    EXPECT_EQ(t.s.can_clock, 0);
}

TEST(SodaAlley, a_frozen_robot_lets_the_soda_fly_on_to_the_cans)
{
    BowlingAlley t;
    t.no_spawns();
    // This robot stands where the soda would hit it, and the can behind covers x 150..190, y
    // 130..170. Being frozen takes the robot out of the test, so the soda at (160, 150) reaches
    // the can.
    t.walking_robot(0, 100, 100).frozen = true;
    t.can_at(1, 150, 130);
    t.soda_at(0, 160, 150);
    t.host.random_queue = {1};
    t.scene.update(t.host, 0);
    EXPECT_FALSE(t.s.sodas[0].on);
    EXPECT_FALSE(t.s.cans[1].on);
    EXPECT_EQ(t.b.float_points, 10);
    EXPECT_EQ(t.s.blast_playing[1], 1);
    EXPECT_EQ(t.host.trace_of({"play_sound"}).front(), "play_sound(gcanhit2, zrmgc, false)");
    const FakeObject& blast = *t.host.object(*t.s.can_blasts[1].sprite);
    EXPECT_FALSE(blast.hidden);
    // The explosion uses the slot of its can and is offset from the can's corner at (150, 130) by
    // -150 and -50.
    EXPECT_EQ(t.s.can_blasts[1].x, 0);
    EXPECT_EQ(t.s.can_blasts[1].y, 80);
    EXPECT_EQ(t.s.phase_count, 1);  // a can in the can phase
}

TEST(SodaAlley, a_robot_or_can_that_touches_the_player_hits_it_unless_the_strong_powerup_runs)
{
    struct Case {
        const char* what;
        bool can;
        bool strong;
    };
    for (const Case& c : {Case{"robot", false, false}, Case{"robot, strong", false, true}, Case{"can", true, false},
                          Case{"can, strong", true, true}}) {
        BowlingAlley t;
        t.no_spawns();
        // Even phases count cans and odd ones robots, so the phase is set to suit the thing that
        // touches the player.
        t.s.phase = c.can ? 0 : 1;
        if (c.strong) {
            t.b.powerup = PowerupKind::Strong;
            t.b.powerup_time = 5;
        }
        // Player box x 225..300, y 500..510.
        if (c.can)
            t.can_at(0, 230, 470);
        else
            t.walking_robot(0, 200, 390);
        t.host.random_queue = {0, 0, 0};
        t.scene.update(t.host, 0);
        if (!c.strong) {
            EXPECT_TRUE(t.zrpl().is_hit) << c.what;
            EXPECT_TRUE(t.p().frozen) << c.what;
            EXPECT_EQ(t.anim(t.player), c.can ? "hit1" : "hit2") << c.what;
            EXPECT_TRUE(t.scene.motion_frozen()) << c.what;
            EXPECT_EQ(t.host.trace_of({"play_sound"}).front(), "play_sound(porvicpain01, porv, false)") << c.what;
            continue;
        }
        // With the strong powerup the contact is turned round: the player is unhurt, and the robot
        // is knocked out or the can destroyed for its usual 10 points.
        EXPECT_FALSE(t.zrpl().is_hit) << c.what;
        if (c.can) {
            EXPECT_FALSE(t.s.cans[0].on);
            EXPECT_EQ(t.b.float_points, 10);
        } else {
            EXPECT_TRUE(t.actor(t.robots[0]).frozen);
            EXPECT_EQ(t.host.trace_of({"play_sound"}).front(), "play_sound(porvberzerk, zrmgc, false)");
        }
    }
}

TEST(SodaAlley, a_wave_launches_three_robots_at_the_top_once_the_player_is_below_400)
{
    BowlingAlley t;
    t.s.phase = 1;
    t.s.wave_interval = 0.5f;
    t.s.can_interval = 1e9f;
    // Exactly 400 must not be enough. The 600 ms pass the 0.5 s interval, so the player's position
    // is the one thing holding the wave back.
    t.p().position.y = 400;
    t.scene.update(t.host, 600);
    EXPECT_EQ(t.s.wave_knocks, 0);
    EXPECT_EQ(t.s.wave_interval, 0.5f);  // not yet: the player is not below 400

    // The time already counted is kept while the wave waits, so an update of 0 ms launches it as
    // soon as the player stands at 420.
    t.p().position.y = 420;
    // Slots 2, then 2 again (taken: drawn again) and 0, then 3; rows 0, 1, 2 of the height draw.
    t.host.random_queue = {2, 0, 2, 0, 1, 3, 2};
    t.scene.update(t.host, 0);
    // The launch sets an interval so long that no second wave follows until the scene gives it a
    // new one.
    EXPECT_EQ(t.s.wave_interval, 9999.0f);
    const Actor& a = t.actor(t.robots[2]);
    const Actor& b = t.actor(t.robots[0]);
    const Actor& c = t.actor(t.robots[3]);
    EXPECT_TRUE(a.active && b.active && c.active);
    EXPECT_FALSE(t.actor(t.robots[1]).active);
    // x follows launch order, not slot number: 115, 265, 415, in steps of 150. Slot 0 was launched
    // second and therefore stands at 265.
    EXPECT_EQ(a.position.x, 115);
    EXPECT_EQ(b.position.x, 265);
    EXPECT_EQ(c.position.x, 415);
    // y = row x -(h / 2) - h, moved on by nothing at dt 0.
    EXPECT_EQ(a.position.y, -150);
    EXPECT_EQ(b.position.y, -75 - 150);
    EXPECT_EQ(c.position.y, -150 - 150);
    EXPECT_EQ(t.anim(t.robots[0]), "walk");
}

TEST(SodaAlley, random_picks_that_never_find_room_give_up_instead_of_hanging)
{
    // All four robots walk: no slot is free for a wave.
    {
        BowlingAlley t;
        for (size_t n = 0; n < 4; ++n) t.walking_robot(n, 50.0f * n, 100);
        t.s.phase = 1;
        t.s.wave_interval = 0;
        t.s.can_interval = 1e9f;
        t.scene.update(t.host, 0);
        // Each of the three robots of a wave gets 1000 tries at a free slot and is then dropped.
        // The timer is still moved on, so the failed search is not repeated in the next update.
        EXPECT_EQ(t.host.random_draws, 3u * 1000u);
        EXPECT_EQ(t.s.wave_interval, 9999.0f);
        for (size_t n = 0; n < 4; ++n) EXPECT_EQ(t.actor(t.robots[n]).position.x, 50.0f * n);
    }
    // A robot as wide as the alley: no spot for a can; the next spawn is timed as usual.
    {
        BowlingAlley t({600, 150});
        t.walking_robot(0, 0, 100);
        t.s.phase = 0;
        t.s.can_interval = 0;
        t.s.wave_interval = 1e9f;
        t.scene.update(t.host, 0);
        // One draw for the next interval, one for the slot and 1000 failed tries for x. The
        // interval comes first, so finding no room does not stop later cans from being timed.
        EXPECT_EQ(t.host.random_draws, 1u + 1u + 1000u);
        for (const AlleySprite& can : t.s.cans) EXPECT_FALSE(can.on);
        EXPECT_GE(t.s.can_interval, 0.5f);
    }
}

TEST(SodaAlley, cans_start_clear_of_the_robots_and_roll_down_at_0_2_pixels_per_ms)
{
    BowlingAlley t;
    // The robot is far above the place where cans start, yet its span still rules out x 175: the
    // check goes by x and not by height.
    t.walking_robot(0, 100, -500);  // span 140..210
    t.s.can_interval = 0;
    t.s.wave_interval = 1e9f;
    // Interval, slot 1, then x 125 + 50 (right end 215 inside? no: 175 inside) and x 125 + 300.
    t.host.random_queue = {0, 1, 50, 300};
    t.scene.update(t.host, 0);
    ASSERT_TRUE(t.s.cans[1].on);
    EXPECT_EQ(t.s.cans[1].x, 425);
    // A can starts its own height above the top edge, so it rolls into view instead of popping up.
    EXPECT_EQ(t.s.cans[1].y, -40);
    t.s.can_interval = 1e9f;
    t.scene.update(t.host, 100);
    // 100 ms at 0.2 pixels per ms are 20 pixels, from -40 to -20. With the speed powerup the same
    // time gives 10, from -20 to -10.
    EXPECT_FLOAT_EQ(t.s.cans[1].y, -20);
    // The speed powerup halves it.
    t.b.powerup = PowerupKind::Speed;
    t.b.powerup_time = 5;
    t.scene.update(t.host, 100);
    EXPECT_FLOAT_EQ(t.s.cans[1].y, -10);
    // Past the bottom: it counts as done in the can phase.
    t.s.cans[1].y = 479;
    // The speed powerup is still running, so the can moves 10 pixels, from 479 to 489, and is
    // gone. A can that gets away counts toward the phase just like one that is hit.
    t.scene.update(t.host, 100);
    EXPECT_FALSE(t.s.cans[1].on);
    EXPECT_EQ(t.s.phase_count, 1);
}

TEST(SodaAlley, the_phase_bonus_is_lost_with_a_life_and_armed_again_after)
{
    BowlingAlley t;
    // The first call pays 25. After a lost life the next call pays nothing but arms the bonus
    // again, so the one after it brings the score to 50.
    t.scene.score_hit(t.host);
    EXPECT_EQ(t.b.score, 25);
    t.scene.lose_life(t.host);
    EXPECT_EQ(t.b.lives, 4);
    t.scene.score_hit(t.host);
    EXPECT_EQ(t.b.score, 25);
    t.scene.score_hit(t.host);
    EXPECT_EQ(t.b.score, 50);

    // Only events of the running phase's kind count toward it.
    BowlingAlley u;
    u.no_spawns();
    // Phase 0 is a can phase. The soda still knocks the robot out, but that must not move
    // phase_count.
    u.s.phase = 0;
    u.walking_robot(0, 100, 100);
    u.soda_at(0, 160, 150);
    u.scene.update(u.host, 0);
    EXPECT_TRUE(u.actor(u.robots[0]).frozen);
    EXPECT_EQ(u.s.phase_count, 0);
}

TEST(SodaAlley, helper_calls_refill_the_stock_and_scroll_the_alley_back)
{
    BowlingAlley t;
    t.no_spawns();
    t.s.stock.left = 1;
    // The icons are hidden to match a stock of 1, in the flags as well as in the host objects,
    // since the refill has to put both right.
    for (size_t k = 1; k < 6; ++k) {
        t.s.stock.icon_hidden[k] = true;
        t.host.object(*t.s.stock.icons[k])->hidden = true;
    }
    t.walking_robot(0, 100, 300);
    t.walking_robot(1, 300, 200);
    t.can_at(0, 200, 600);
    // Two helper calls from the player are queued for one update. Between them they fill the stock
    // and shift the alley up by 450 pixels.
    t.w().output.push_back(ActorOutput{ActorOutput::Player{t.player, PlayerCall{PlayerCall::Helper{0x4141E0, {}}}}});
    t.w().output.push_back(ActorOutput{ActorOutput::Player{t.player, PlayerCall{PlayerCall::Helper{0x414260, {}}}}});
    t.scene.update(t.host, 0);
    EXPECT_EQ(t.s.stock.left, 6);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_FALSE(t.s.stock.icon_hidden[k]);
        EXPECT_FALSE(t.host.object(*t.s.stock.icons[k])->hidden);
    }
    // Robots that end up above the top are switched off: 300 becomes -150 and 200 becomes -250.
    // The can moves from 600 to 150 and stays in play.
    EXPECT_FALSE(t.actor(t.robots[0]).active);  // 300 - 450 < 0
    EXPECT_FALSE(t.actor(t.robots[1]).active);
    EXPECT_FLOAT_EQ(t.s.cans[0].y, 150);
    EXPECT_TRUE(t.s.cans[0].on);
}

TEST(SodaAlley, the_end_of_the_strong_powerup_ends_the_crazy_run)
{
    BowlingAlley t;
    t.no_spawns();
    t.b.powerup = PowerupKind::Strong;
    // 0.01 s is less than the 100 ms step, so the powerup runs out within this update and the
    // player must fall back to the walk.
    t.b.powerup_time = 0.01f;
    start_actor_anim(t.w(), t.host, t.player, "crazyrun", 0);
    t.scene.update(t.host, 100);
    EXPECT_EQ(t.anim(t.player), "walk");

    // A key that cuts the intro starts the run again while the powerup runs.
    BowlingAlley u;
    u.b.intro_time = 1;
    u.b.powerup = PowerupKind::Strong;
    u.b.powerup_time = 5;
    // Any key cuts the intro, so a letter will do. The run and its looped sound have to be started
    // here because the powerup is already active.
    u.scene.key_down(u.host, InputEvent{0, 0, 0, 'x'});
    EXPECT_EQ(u.anim(u.player), "crazyrun");
    EXPECT_EQ(u.host.trace_of({"play_sound"}), (Trace{"play_sound(rbloop, zrmgc, true)"}));
}

TEST(SodaAlley, the_robot_walk_and_can_roll_loops_play_while_something_moves)
{
    BowlingAlley t;
    t.no_spawns();
    t.walking_robot(0, 100, 100);
    t.scene.update(t.host, 0);
    // The second update must not start the loop again, which would show as a second play_sound in
    // the trace.
    t.scene.update(t.host, 0);
    EXPECT_EQ(t.host.trace_of({"play_sound", "stop_sound"}), (Trace{"play_sound(robowalk, zrmgc, true)"}));
    t.host.clear_calls();
    // A frozen robot no longer counts as moving, so its loop stops, while the can that now rolls
    // starts the other one.
    t.actor(t.robots[0]).frozen = true;
    t.can_at(0, 300, 0);
    t.scene.update(t.host, 0);
    EXPECT_EQ(t.host.trace_of({"play_sound", "stop_sound"}),
              (Trace{"stop_sound(robowalk)", "play_sound(canroll, zrmgc, true)"}));
}

TEST(SodaAlley, the_win_cheers_outside_the_story_and_the_loss_sends_no_flow_step)
{
    struct Case {
        bool story;
        int16_t collected;
        bool cheer;
    };
    // In the story the cheer depends on what was collected: 0 gives silence and 5 gives the cheer.
    // Outside the story 0 is enough.
    for (const Case& c : {Case{false, 0, true}, Case{true, 0, false}, Case{true, 5, true}}) {
        BowlingAlley t;
        t.host.set_story(c.story);
        t.b.collected = c.collected;
        t.host.random_queue = {3};
        t.scene.finish(t.host, true);
        // finish has recorded the win already, so this call must not add a second cheer to the
        // trace.
        t.scene.on_win(t.host);
        EXPECT_TRUE(t.b.result_recorded);
        EXPECT_EQ(t.host.trace_of({"play_sound"}), c.cheer ? Trace{"play_sound(porvicgood04, porv, false)"} : Trace{})
            << c.story << c.collected;
    }
    BowlingAlley t;
    t.scene.finish(t.host, false);
    EXPECT_TRUE(t.b.game_over);
    EXPECT_EQ(t.b.end_time, 2.5f);
    EXPECT_TRUE(t.host.flow_steps.empty());
}

TEST(SodaAlley, end_dialog_answers_comment_and_leave_removes_every_sprite)
{
    BowlingAlley t;
    // The restart script names the current scene, so the host has to know it. The quit script goes
    // to zrload01 instead.
    t.host.scene = "zrmgc01";
    t.scene.restart_with_comment(t.host);
    t.scene.quit_with_comment(t.host);
    EXPECT_EQ(t.host.trace_of({"play_sound"}),
              (Trace{"play_sound(porvicgood07, porv, false)", "play_sound(porvicbad05, porv, false)"}));
    EXPECT_EQ(t.host.flow_steps, (Trace{"script trans6 zrmgc01", "script trans5 zrload01"}));
    // Adds the one can sprite in the total below; the rest were made by enter: three flying sodas,
    // three can blasts and six stock icons.
    t.can_at(0, 0, 0);
    t.scene.leave(t.host);
    EXPECT_EQ(t.host.removed.size(), 1u + 3u + 3u + 6u);
    EXPECT_FALSE(t.s.robot_slots[0]);
}

}  // namespace
}  // namespace vask
