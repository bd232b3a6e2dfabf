/*
 * Plays the PLAY controller through its three modes: jumping between platforms, climbing a wall,
 * and climbing and strafing on ropes. Input arrives through the shared player calls or directly
 * through the key handlers, and frames then carry jump_state or strafe_state forward until a
 * test's condition holds. Expected positions are worked out from the boxes of the player and the
 * objects, with y growing downward. Lives, scores and wins are checked as calls queued in the
 * world's output, while sounds, scrolling and object fields are read from the fake host.
 */
#include "logic/actors/players/play.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::count_calls;
using test::PlayerWorld;

// ---- mode 0: platforms ------------------------------------------------------------------

// A player standing on platform A, with platform B 150 pixels higher: a jump
// rises 175 and falls 25, so its feet land exactly on B's top.
struct Platforms : PlayerWorld {
    ObjectId a_platform, b_platform;
    // He is 150 high, so at y 200 his feet are at 350, the top of platform A. The jump takes y to
    // 200 - 175 = 25 and back down to 50, where his feet meet B's top at 200.
    explicit Platforms(float x = 100, float b_x = 100) : PlayerWorld("PLAY", 0, {x, 200, 0})
    {
        a_platform = object("FORM", 100, 350, 100, 20, "a");
        b_platform = object("FORM", b_x, 200, 100, 20, "b");
    }
    PlayController& play() { return kind<PlayController>(); }
};

TEST(PlayJump, rises_175_and_falls_25_to_the_pixel_at_any_frame_time_then_lands_and_scores)
{
    // Long frames would step past the turning point or the platform if a step were not cut to the
    // distance left, so exact equality is demanded for every frame time.
    for (float dt : {7.0f, 16.0f, 33.0f, 50.0f}) {
        Platforms t;
        press_player_action_key(t.w, t.host);
        EXPECT_EQ(t.play().jump_state, PlayController::kTakeOff);
        // Field 764 marks the platform he stands on. It is still set on A at take-off and has
        // moved to B by the time he lands.
        EXPECT_EQ(t.host.object(t.a_platform)->fields[764], 1) << "the player is marked on the platform he leaves";
        float highest = t.a().position.y;
        t.until(
            [&] {
                // The condition runs on every frame, so it doubles as the place to sample the
                // height; the smallest y is the highest point.
                highest = std::min(highest, t.a().position.y);
                return t.play().jump_state == PlayController::kLanded;
            },
            2000, dt);
        EXPECT_EQ(highest, 25.0f) << dt;
        EXPECT_EQ(t.a().position.y, 50.0f) << dt;
        EXPECT_EQ(t.anim(), "Jump3");
        EXPECT_EQ(t.host.object(t.a_platform)->fields[764], 0);
        EXPECT_EQ(t.host.object(t.b_platform)->fields[764], 1);
        EXPECT_TRUE(t.host.sound_playing("landing"));
        // The landing animation still plays in kLanded. The landing count and the score are read
        // only after the state is back at kNone.
        t.until([&] { return t.play().jump_state == PlayController::kNone; }, 2000, dt);
        EXPECT_EQ(t.play().landings, 1);
        EXPECT_EQ(count_calls<PlayerCall::Score>(t.w), 1u);
        EXPECT_EQ(t.host.scroll_queued, 0) << "only every second landing scrolls";
    }
}

TEST(PlayJump, lands_within_35_left_and_30_right_of_the_platform_and_teeters_near_its_edges)
{
    struct Case {
        float offset;  // the player's x minus the platform's
        bool holds;
        int16_t edge;
    };
    // Offsets from -35 to 30 hold. Within that range, -35 to -25 sets edge side 2 and 20 to 30
    // sets edge side 1. The table takes the values on both sides of each limit, so a limit moved
    // by one pixel fails.
    const Case cases[] = {{-36, false, 0}, {-35, true, 2}, {-25, true, 2}, {-24, true, 0},
                          {19, true, 0},   {20, true, 1},  {30, true, 1},  {31, false, 0}};
    for (const Case& c : cases) {
        Platforms t(100 + c.offset, 100);
        t.object("FORM", 100 + c.offset, 350, 100, 20);  // something to jump from at any offset
        press_player_action_key(t.w, t.host);
        // The comparison relies on kLanded and kHurt being numbered after the states of the jump
        // itself, so the wait ends on success and on failure alike.
        t.until([&] { return t.play().jump_state >= PlayController::kLanded; });
        EXPECT_EQ(t.play().jump_state, c.holds ? PlayController::kLanded : PlayController::kHurt) << c.offset;
        EXPECT_EQ(t.play().edge_side, c.edge) << c.offset;
        EXPECT_EQ(t.anim(), c.holds ? (c.edge == 2 ? "Edge2" : c.edge == 1 ? "Edge1" : "Jump3") : "Jump5");
    }
}

TEST(PlayJump, a_teetering_player_cries_out_then_steps_back_25_pixels_onto_the_platform)
{
    Platforms t(75, 100);  // lands 25 left of B: near its left edge
    // Gives the edge animation a known length before he lands, so that the moment of the cry can
    // be counted in frames.
    add_anim_length(t.w.anims, "qj", "edge2", 5.0f);
    press_player_action_key(t.w, t.host);
    t.until([&] { return t.play().jump_state == PlayController::kLanded; });
    const int cry = t.until([&] { return t.play().said_once == 1; });
    // The wait returns the number of frames it took: 2000 ms at 16 ms a frame is 125.
    EXPECT_NEAR(cry, 2000 / 16, 2) << "when less than 0.66 s of teetering is left";
    EXPECT_EQ(t.kind<PlayController>().player.voice, "qjwhew01");
    EXPECT_EQ(t.a().position.x, 75.0f) << "still teetering";
    // Here rise_left holds what remains of the step back rather than of a jump. When it reaches 0
    // he has gone from 75 to 100, and the 20 frames after that check that he does not drift on.
    t.until([&] { return t.play().rise_left == 0; });
    EXPECT_EQ(t.a().position.x, 100.0f);
    t.frames(20);
    EXPECT_EQ(t.a().position.x, 100.0f);
}

TEST(PlayJump, every_second_landing_scrolls_the_view_300_and_the_29th_wins_then_nothing_more_jumps)
{
    Platforms t;
    // Starting from one landing makes the next one the second, which is the one that scrolls.
    t.play().landings = 1;
    t.host.random_queue = {0};  // jump voice
    press_player_action_key(t.w, t.host);
    t.until([&] { return t.play().jump_state == PlayController::kNone; });
    EXPECT_EQ(t.play().landings, 2);
    EXPECT_EQ(t.host.scroll_queued, 300);

    // With 28 landings the last jump rises 120 and cannot fail: no platform at all is needed.
    PlayerWorld last("PLAY", 0, {100, 200, 0});
    auto& play = last.kind<PlayController>();
    // Field 1704 is the landing count seen from outside. 28 turns the coming jump into the final
    // one, which rises from 200 to 80.
    ASSERT_TRUE(play.set_field(1704, 28));
    press_player_action_key(last.w, last.host);
    float highest = 200;
    last.until([&] {
        highest = std::min(highest, last.a().position.y);
        return play.jump_state == PlayController::kLanded;
    });
    EXPECT_EQ(highest, 80.0f);
    EXPECT_TRUE(last.host.sound_playing("landing2"));
    last.until([&] { return play.jump_state == PlayController::kNone; });
    EXPECT_EQ(play.landings, 29);
    EXPECT_EQ(call_names(last.w), (std::vector<std::string>{"Score", "Win"}));
    // After the win the action key must leave the state at kNone, otherwise the player could jump
    // again and win twice.
    press_player_action_key(last.w, last.host);
    EXPECT_EQ(play.jump_state, PlayController::kNone);
}

TEST(PlayJump, a_failed_landing_falls_out_of_the_view_and_costs_a_life_or_the_game)
{
    // With two lives the fall leads to a restart; with one it ends the game. The two paths share
    // only the LoseLife call.
    for (int16_t lives : {2, 1}) {
        Platforms t(300, 100);  // platform B lies 200 to the left: he misses it
        t.object("FORM", 300, 350, 100, 20, "start");
        t.w.scene_state.lives = lives;
        press_player_action_key(t.w, t.host);
        t.until([&] { return t.w.scene_state.lives != lives; });
        if (lives == 1) {
            EXPECT_GT(t.a().position.y, 1000.0f) << "fallen out of the view";
            EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "GameOver"}));
            EXPECT_EQ(t.play().jump_state, PlayController::kGameOver);
            // kGameOver is a final state: another key press must not start a jump.
            press_player_action_key(t.w, t.host);
            EXPECT_EQ(t.play().jump_state, PlayController::kGameOver);
            continue;
        }
        // Put back on the platform he jumped from, with an intro pause.
        EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "SetIntro(2.5)"}));
        EXPECT_EQ(t.play().jump_state, PlayController::kNone);
        // This comes to (320, 220). His feet are then at 370, 20 below the platform's top at 350.
        EXPECT_EQ(t.a().position, (Vec3{300 + (150 - 100) / 2 - 5, 350 - 150 + 20, 0}));
        EXPECT_EQ(t.w.scene_state.intro_time, 2.5f);
        EXPECT_EQ(t.anim(), "idle1");
    }
}

TEST(PlayJump, clicks_jump_only_without_an_intro_and_in_mode_0_not_while_the_view_scrolls)
{
    Platforms t;
    t.w.scene_state.intro_time = 1;
    player_click_at(t.w, t.host, InputEvent{10, 10, 0, 0});
    EXPECT_EQ(t.play().jump_state, PlayController::kNone);
    t.w.scene_state.intro_time = 0;
    t.host.scroll_is_pending = true;
    player_click_at(t.w, t.host, InputEvent{10, 10, 0, 0});
    EXPECT_EQ(t.play().jump_state, PlayController::kNone);
    t.host.scroll_is_pending = false;
    // The same click now jumps, which shows that only the intro time and the pending scroll held
    // back the two before it.
    player_click_at(t.w, t.host, InputEvent{10, 10, 0, 0});
    EXPECT_EQ(t.play().jump_state, PlayController::kTakeOff);
}

// ---- mode 2: ropes ------------------------------------------------------------------------

// A narrow player (50 wide, centre x 100) on rope A, rope B 50 to the right.
struct Ropes : PlayerWorld {
    ObjectId rope_a, rope_b;
    Ropes() : PlayerWorld("PLAY", 2, {75, 200, 0}, {50, 150})
    {
        // His centre, 75 + 25 = 100, equals the rope's x. Ropes are matched by that x and not by
        // the middle of their 10 pixel width, so being centred on a rope at x means standing at x
        // - 25.
        rope_a = object("ROPE", 100, 0, 10, 1000, "a");
        rope_b = object("ROPE", 150, 0, 10, 1000, "b");
    }
    PlayController& play() { return kind<PlayController>(); }
};

TEST(PlayRope, strafes_onto_the_next_rope_and_glides_to_it)
{
    Ropes t;
    t.w.scene_state.intro_time = 1;  // no climbing or view moves meanwhile
    // After one frame he holds rope A, and the checkpoint has taken his own x, 75.
    t.frames(1);
    ASSERT_TRUE(t.play().on_rope);
    EXPECT_EQ(t.play().rope, t.rope_a);
    EXPECT_EQ(t.play().checkpoint_x, 75);

    t.host.random_queue = {5, 0};  // a comment, and its variant
    // The strafe switches the rope and the checkpoint at once, while his position still has to
    // follow. A fall in between would therefore bring him back at the new rope.
    player_strafe(t.w, t.host, 1);
    EXPECT_EQ(t.anim(), "StrafeR");
    EXPECT_EQ(t.play().rope, t.rope_b);
    EXPECT_EQ(t.play().strafe_rope_x, 150);
    EXPECT_EQ(t.play().checkpoint_x, 150 - 25);
    EXPECT_EQ(t.play().player.voice, "oskelcomment1");
    // A strafe that finds a rope passes through kOntoRope with its own animation before it ends in
    // kStill, and x is exact only then.
    t.until([&] { return t.play().strafe_state == PlayController::kOntoRope; });
    EXPECT_EQ(t.anim(), "StrafeR2");
    t.until([&] { return t.play().strafe_state == PlayController::kStill; });
    EXPECT_EQ(t.a().position.x, 125.0f) << "centred on rope B";
    EXPECT_EQ(t.anim(), "idle1");
}

TEST(PlayRope, a_strafe_toward_no_rope_plays_the_miss_and_leaves_the_player_in_place)
{
    Ropes t;
    t.w.scene_state.intro_time = 1;
    t.frames(1);
    // Rope A is the leftmost one, so there is nothing to reach on this side and the strafe goes to
    // kMissed instead of kOntoRope.
    player_strafe(t.w, t.host, -1);
    EXPECT_EQ(t.anim(), "StrafeL");
    t.until([&] { return t.play().strafe_state == PlayController::kMissed; });
    EXPECT_EQ(t.anim(), "StrafeL3");
    // The variant at the end of the name is random, so only the nine fixed letters are compared.
    EXPECT_EQ(t.play().player.voice.substr(0, 9), "oskelmiss");
    t.until([&] { return t.play().strafe_state == PlayController::kStill; });
    EXPECT_EQ(t.a().position.x, 75.0f);
    EXPECT_EQ(t.play().rope, t.rope_a);
}

TEST(PlayRope, arrow_keys_climb_at_full_speed_and_both_held_climb_down)
{
    struct Case {
        bool up, down;
        float dy;
        const char* anim;
    };
    const Case cases[] = {{true, false, -6, "climb"},
                          {false, true, 6, "climbdown"},
                          {true, true, 6, "climbdown"},
                          {false, false, 0, "idle1"}};
    for (const Case& c : cases) {
        Ropes t;
        t.a().position.y = 165;  // centre 240: the view and the pointer need no move
        t.frames(1);
        ASSERT_TRUE(actor_controller_call(t.w, t.row, c.up, c.down));
        // Read after the first frame and after the keys are set, so the difference below is the
        // climb of a single frame.
        const float y = t.a().position.y;
        t.frames(1, 50.0f);  // 200 x 0.04 x 50 x 0.015 = 6 pixels
        EXPECT_EQ(t.a().position.y - y, c.dy) << c.up << c.down;
        EXPECT_EQ(t.anim(), c.anim);
    }
}

TEST(PlayRope, a_robot_overlapping_20_pixels_on_the_rope_knocks_him_off_and_he_restarts_at_the_checkpoint)
{
    for (int overlap : {19, 20}) {
        Ropes t;
        t.a().position.y = 165;
        t.frames(1);
        // Copies the values, since they must be compared after the fall with what the restart
        // used.
        const auto checkpoint = std::pair{t.play().checkpoint_x, t.play().checkpoint_y};
        // The robot spans x 90 to 120, across the rope at 100. His feet are at 315, so an overlap
        // of 20 puts the robot's top at 295, and 19 puts it at 296, which is still harmless.
        t.add_robot("CBOT", {90, 165 + 150 - static_cast<float>(overlap), 0}, {30, 100});
        t.frames(1);
        if (overlap == 19) {
            EXPECT_EQ(t.play().jump_state, PlayController::kNone);
            continue;
        }
        EXPECT_EQ(t.play().jump_state, PlayController::kHurt);
        EXPECT_EQ(t.anim(), "Fall01");
        EXPECT_EQ(t.play().player.voice.substr(0, 9), "oskelpain");
        t.until([&] { return t.w.scene_state.lives == 2; });
        EXPECT_EQ(t.a().position.x, checkpoint.first);
        EXPECT_EQ(t.a().position.y, checkpoint.second);
        // The restart has to bring back the view along with the player: the world's scroll and the
        // last offset sent to the host must both equal the stored checkpoint scroll.
        EXPECT_EQ(t.w.scroll[1], static_cast<float>(t.play().checkpoint_scroll_y));
        EXPECT_EQ(t.host.trace_of({"set_view_offset"}).back(),
                  "set_view_offset(0, " + std::to_string(t.play().checkpoint_scroll_y) + ")");
    }
}

TEST(PlayRope, the_foot_of_the_scene_slides_him_down_and_wins_past_4800_unless_a_script_runs)
{
    Ropes t;
    // The ropes of the fixture end at y 1000, so at 4790 he needs one of his own to hold.
    t.object("ROPE", 100, 4000, 10, 1000, "foot");
    t.a().position.y = 4790;
    t.host.scroll_speed_value = 0.1f;
    t.frames(1);
    EXPECT_EQ(t.anim(), "climbdown");
    EXPECT_TRUE(t.host.sound_playing("ropeclimb"));
    EXPECT_EQ(t.play().said_once, 1);
    t.until([&] { return t.a().position.y > 4800; });
    // The frame that takes him past 4800 does not win yet; a script started now can still hold the
    // win back.
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 0u);
    t.host.script_is_running = true;
    const float y = t.a().position.y;
    t.frames(3);
    EXPECT_GT(t.a().position.y, y) << "a running script keeps him sliding";
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 0u);
    t.host.script_is_running = false;
    t.frames(2);
    // Win is queued on each frame spent past 4800, so two frames give two calls.
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 2u);
}

// ---- mode 1: the wall -----------------------------------------------------------------------

TEST(PlayWall, climbs_by_the_scroll_speed_scores_every_150_pixels_and_wins_once_above_the_top)
{
    PlayerWorld t("PLAY", 1, {200, 4500, 0});
    t.host.scroll_speed_value = 0.1f;
    const int frames = t.until([&] { return t.a().position.y <= -150; }, 10000);
    // He climbs 0.1 * 16 = 1.6 pixels a frame, and from 4500 to -150 is 4650 pixels, about 2906
    // frames. That is why the wait has a limit of 10000.
    EXPECT_NEAR(frames, 4650 / 1.6, 3);
    // He may overshoot the top by no more than a single step.
    EXPECT_GT(t.a().position.y, -152.0f);
    // These further frames above the top must not win again, unlike the foot of the ropes, where
    // Win repeats.
    t.frames(5);
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 1u);
    EXPECT_EQ(count_calls<PlayerCall::Score>(t.w), 32u);
    EXPECT_EQ(t.kind<PlayController>().progress_steps, 32);
}

TEST(PlayWall, a_ladder_holds_him_and_a_crevice_beside_it_pushes_him_back)
{
    PlayerWorld t("PLAY", 1, {200, 300, 0});
    t.object("LADD", 220, 0, 120, 1000);  // inner edges x + 30 and x + 120 lie within
    // The target at the far right of the screen keeps pulling him, so that only the ladder can
    // stop him. He ends at 215, with his right edge at 365, 25 past the ladder's right side.
    t.kind<PlayController>().player.target_x = 639;
    t.frames(50);
    EXPECT_TRUE(t.kind<PlayController>().on_ladder);
    EXPECT_EQ(t.a().position.x, 340 - 150 + 25) << "held by the ladder's right side";

    // At 76 he overlaps the crevice by 24 pixels and still keeps his grip. The target at 0 pulls
    // him further in, and each such step has to be undone.
    PlayerWorld c("PLAY", 1, {76, 300, 0});
    c.object("CREV", 0, 0, 100, 1000);
    c.kind<PlayController>().player.target_x = 0;
    c.frames(30);
    EXPECT_EQ(c.a().position.x, 76.0f) << "each step into the crevice is pushed back";
    EXPECT_FALSE(c.kind<PlayController>().lost_grip);
}

TEST(PlayWall, touching_a_crevice_off_a_ladder_loses_the_grip_and_the_fall_costs_a_life)
{
    PlayerWorld t("PLAY", 1, {200, 300, 0});
    // Listed by hand as already playing, so that its stop can be observed when the grip is lost.
    t.host.sounds.push_back("climbing01");
    // His box spans x 200 to 350, so he reaches 50 pixels into the crevice, with no ladder to hold
    // him.
    t.object("CREV", 300, 250, 100, 200);
    t.frames(1);
    auto& play = t.kind<PlayController>();
    EXPECT_TRUE(play.lost_grip);
    EXPECT_EQ(play.jump_state, PlayController::kHurt);
    EXPECT_EQ(t.anim(), "lostgrip");
    EXPECT_FALSE(t.host.sound_playing("climbing01"));
    t.until([&] { return t.anim() == "jump4"; });
    EXPECT_EQ(play.player.voice.substr(0, 6), "qjpain");
    t.until([&] { return t.w.scene_state.lives == 2; });
    const auto calls = call_names(t.w);
    // Further calls may follow the restart, so only the first two are fixed; the size check guards
    // the indexing.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "LoseLife");
    EXPECT_EQ(calls[1], "SetIntro(2.5)");
}

TEST(PlayKeys, the_rope_keys_strafe_and_hold_the_arrows_and_release_them)
{
    Ropes t;
    t.w.scene_state.intro_time = 1;
    t.frames(1);
    auto& play = t.play();
    play.key_action(t.w, t.host, t.row, InputEvent{0, 0, 0, kKeyUp});
    EXPECT_FALSE(play.player.up_held) << "no key works during the intro";
    t.w.scene_state.intro_time = 0;
    play.key_action(t.w, t.host, t.row, InputEvent{0, 0, 0, kKeyUp});
    play.key_action(t.w, t.host, t.row, InputEvent{0, 0, 0, kKeyDown});
    // Up and down are kept as separate flags that may both be set, so releasing one key below must
    // leave the other held.
    EXPECT_TRUE(play.player.up_held && play.player.down_held);
    play.key_action(t.w, t.host, t.row, InputEvent{0, 0, 0, kKeyRight});
    EXPECT_EQ(play.strafe_rope_x, 150);
    play.rope_release(t.w, t.host, t.row, InputEvent{0, 0, 0, kKeyUp});
    EXPECT_FALSE(play.player.up_held);
    EXPECT_TRUE(play.player.down_held);
}

}  // namespace
}  // namespace vask
