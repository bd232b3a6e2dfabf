// The KELP player's vine game.
#include <gtest/gtest.h>

#include <cmath>

#include "logic/actors/players/kelp.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::count_calls;
using test::PlayerWorld;

// A gator that keeps its jaws closing (bite state 2) or open.
struct Gator final : CharController {
    float bite = 2;
    // The bite state is asked for by key through the general controller interface, so answering
    // 1712 is enough to pass for a gator; the other keys read 0.
    float get_field(uint16_t key) const override { return key == 1712 ? bite : 0.0f; }
};

struct Vines : PlayerWorld {
    // Ids in order of creation, the order that vine_index counts in: by default 0 is the vine at
    // 600, 1 the one at 502 to its left, and 2 the one at 1400 behind him.
    std::vector<ObjectId> vines;
    // Vines named "vine" at these x positions, 20 wide and 300 tall, each at frame 14 (hanging
    // almost straight down) swinging at 20 frames a second.
    explicit Vines(std::initializer_list<float> xs = {600, 502, 1400}) : PlayerWorld("KELP", 0, {0, 0, 0})
    {
        for (float x : xs) {
            const ObjectId id = object("2DOB", x, 0, 20, 300, "vine");
            host.object(id)->anim_frame = 14;
            host.object(id)->anim_rate = 20;
            vines.push_back(id);
        }
    }
    KelpController& kelp() { return kind<KelpController>(); }
    size_t gator(Vec3 pos, float bite = 2)
    {
        const size_t r = add_robot("KBOT", pos);
        auto g = std::make_unique<Gator>();
        g->bite = bite;
        // Replaces the controller that came with the robot, so the jaw state stays where the test
        // put it.
        w.actors[r].controller = std::move(g);
        return r;
    }
};

TEST(KelpHanging, hangs_by_his_hands_280_down_the_vine_at_the_frames_angle)
{
    Vines t({500});
    t.host.object(t.vines[0])->anim_frame = 10;
    t.frames(1);
    // Frame 10 is 77 degrees; held 280 down, bent to 75.96, taken as 75 whole degrees.
    const double theta = 75 * 3.14159265358979 / 180;
    // The vine hangs from the middle of its box, 500 + 10 = 510, and the hands are 41 right of and
    // 82 below the actor's position. At 75 degrees that gives x 510 + 72.5 - 41 = 541.5 and y
    // 270.5 - 82 = 188.5.
    EXPECT_NEAR(t.a().position.x, 510 + 280 * std::cos(theta) - 41, 1e-3);
    EXPECT_NEAR(t.a().position.y, 280 * std::sin(theta) - 82, 1e-3);
    EXPECT_EQ(t.kelp().vine_frame, 10);
}

TEST(KelpHanging, glides_toward_the_next_frames_point_which_turns_back_at_the_ends_of_the_swing)
{
    struct Case {
        uint32_t frame;
        bool reversed;
        uint32_t next;
    };
    // Normally the next frame is one further in the direction of play: 11 after 10, or 9 when
    // reversed. At the ends it turns back: 28 and 30 both lead to 27, and 0 in reverse leads to 1.
    const Case cases[] = {{10, false, 11}, {10, true, 9}, {28, false, 27}, {30, false, 27}, {0, true, 1}};
    for (const Case& c : cases) {
        Vines now({500});
        now.host.object(now.vines[0])->anim_frame = c.frame;
        now.host.object(now.vines[0])->anim_reversed = c.reversed;
        now.frames(1, 25.0f);  // a new frame: placed on its point
        // Two steps of 25 ms make the 50 ms that a frame lasts at 20 a second, so the glide must
        // have arrived exactly at the point where the second world places him directly.
        now.frames(2, 25.0f);  // one whole frame period (1/20 s) later
        Vines next({500});
        next.host.object(next.vines[0])->anim_frame = c.next;
        next.frames(1);
        EXPECT_NEAR(now.a().position.x, next.a().position.x, 1e-3) << c.frame;
        EXPECT_NEAR(now.a().position.y, next.a().position.y, 1e-3) << c.frame;
    }
}

TEST(KelpHanging, looks_for_missing_vines_every_frame_and_does_nothing_without_its_vine)
{
    Vines t({});
    t.frames(3);
    // Three lookups in each of three frames: a vine not found is searched for again, which lets
    // one that appears later be picked up without a new setup.
    EXPECT_EQ(t.host.count("find_object_nth"), 9u);
    EXPECT_EQ(t.a().position, (Vec3{0, 0, 0}));
    t.object("2DOB", 500, 0, 20, 300, "vine");
    t.frames(1);
    EXPECT_NE(t.a().position, (Vec3{0, 0, 0}));
}

TEST(KelpFlight, a_release_swings_him_left_until_his_hands_meet_the_next_vine)
{
    Vines t;
    t.frames(1);
    const Vec3 hanging = t.a().position;
    t.host.scroll_is_pending = true;
    press_player_action_key(t.w, t.host);
    EXPECT_EQ(t.kelp().vine_state, KelpController::kHanging) << "no release while the view scrolls";
    t.host.scroll_is_pending = false;
    press_player_action_key(t.w, t.host);
    EXPECT_EQ(t.kelp().vine_state, KelpController::kFlying);
    EXPECT_EQ(t.anim(), "swing1");
    EXPECT_TRUE(t.host.sound_playing("ropeswitch"));
    float highest = hanging.y;
    t.until([&] {
        // The smallest y is the highest point, because y grows downward.
        highest = std::min(highest, t.a().position.y);
        return t.kelp().vine_state != KelpController::kFlying;
    });
    EXPECT_EQ(t.kelp().vine_state, KelpController::kHanging);
    EXPECT_EQ(t.kelp().vine_index, 1u);
    EXPECT_EQ(t.kelp().vines_caught, 1);
    EXPECT_EQ(t.kelp().grip, 215) << "the first point down the vine inside his hands";
    EXPECT_LT(highest, hanging.y - 60) << "the arc rises up to 75 pixels";
    // The hands hold the new vine where the grip says.
    const double x0 = 502 + 10, theta = 88 * 3.14159265358979 / 180;
    // The hands are compared with a point on the new vine, whose middle is 502 + 10 = 512, at the
    // new grip. The tolerance is wide because the catch happens wherever the vine enters his
    // hands, not exactly at the grip point.
    EXPECT_NEAR(t.a().position.x + 41, x0 + t.kelp().grip * std::cos(theta), 21);
    EXPECT_NEAR(t.a().position.y + 82, t.kelp().grip * std::sin(theta), 21);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Score"}));
    // A catch moves the view on by 320.
    EXPECT_EQ(t.host.scroll_queued, 320);
    EXPECT_EQ(t.anim(), "swing2b");
    EXPECT_EQ(t.host.count("set_object_pos"), 0u) << "the first catch moves no vine";
}

TEST(KelpFlight, later_catches_move_the_vine_behind_ahead_at_another_speed_and_cheer_on_even_counts)
{
    Vines t;
    // Makes the coming catch the second, which is both even, so it cheers, and the first that
    // moves a vine.
    t.kelp().vines_caught = 1;
    t.kelp().last_cheer = 2;
    t.frames(1);
    press_player_action_key(t.w, t.host);
    // Rate draws: 20 equals the caught vine's, so again: 25. Cheer draws: 2 was the last, so again: 1.
    t.host.random_queue = {1, 2, 2, 1};
    t.until([&] { return t.kelp().vine_state != KelpController::kFlying; });
    ASSERT_EQ(t.kelp().vines_caught, 2);
    const FakeObject& behind = *t.host.object(t.vines[2]);
    EXPECT_EQ(behind.anim_rate, 25.0f);
    // The vine he has left behind jumps 960 to the left, three scroll steps of 320, so three vines
    // are enough for the whole course.
    EXPECT_EQ(behind.bounds->x, 1400 - 960);
    EXPECT_EQ(t.kelp().last_cheer, 1);
    EXPECT_EQ(t.kelp().player.voice, "qjmonkey");
    EXPECT_EQ(t.anim(), "swing2b");
}

TEST(KelpFlight, catches_stop_scrolling_after_the_26th_and_the_27th_moves_no_vine)
{
    // Catch 26 still scrolls by 320 but moves no vine, and catch 27 does neither, so the two
    // limits lie one catch apart.
    for (int16_t before : {25, 26}) {
        Vines t;
        t.kelp().vines_caught = before;
        t.frames(1);
        press_player_action_key(t.w, t.host);
        t.until([&] { return t.kelp().vine_state != KelpController::kFlying; });
        ASSERT_EQ(t.kelp().vines_caught, before + 1);
        EXPECT_EQ(t.host.scroll_queued, before == 25 ? 320 : 0);
        EXPECT_EQ(t.host.count("set_object_pos"), 0u) << "only catches 2 to 25 move a vine";
    }
}

TEST(KelpFlight, a_miss_screams_once_falls_out_and_restarts_on_the_vine_with_a_shorter_grip)
{
    Vines t({600});  // no vine to catch
    t.frames(1);
    press_player_action_key(t.w, t.host);
    // The restart clears crashed in the same frame that takes the life, so waiting for crashed
    // alone could miss it; the drop in lives also ends the loop.
    t.until([&] { return t.kelp().crashed || t.w.scene_state.lives < 3; });
    EXPECT_EQ(t.kelp().screamed, 0) << "reset by the restart";
    EXPECT_EQ(t.host.count("play_sound"), 2u) << "ropeswitch and one scream";
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "SetIntro(2.5)"}));
    EXPECT_FALSE(t.kelp().crashed);
    EXPECT_EQ(t.kelp().vine_state, KelpController::kHanging);
    // The restart holds him 240 down the vine, not the 280 he begins the game with.
    EXPECT_EQ(t.kelp().grip, 240);
    EXPECT_EQ(t.anim(), "swing2");
    EXPECT_EQ(t.w.scene_state.intro_time, 2.5f);
}

TEST(KelpFlight, the_last_life_leaves_him_crashed_and_the_vines_alone)
{
    Vines t({600});
    t.w.scene_state.lives = 1;
    t.frames(1);
    press_player_action_key(t.w, t.host);
    t.until([&] { return t.w.scene_state.lives == 0; });
    // No SetIntro follows the last life: the restart is left out, crashed stays set, and later
    // frames do not move him even though the vine is still there.
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "GameOver"}));
    EXPECT_TRUE(t.kelp().crashed);
    const Vec3 at = t.a().position;
    t.frames(20);
    EXPECT_EQ(t.a().position, at);
}

TEST(KelpFlight, after_the_26th_vine_he_lands_walks_off_the_left_edge_and_wins_until_a_script_runs)
{
    Vines t({600});
    auto& k = t.kelp();
    k.vines_caught = 26;
    k.vine_state = KelpController::kFlying;
    // Low enough that the next frame counts as landing. With 26 vines caught that means walking
    // off and not a crash.
    t.a().position = {100, 276, 0};
    t.frames(1);
    EXPECT_EQ(k.vine_state, KelpController::kWalkingOff);
    EXPECT_TRUE(t.a().shadow);
    EXPECT_EQ(t.anim(), "Walk");
    t.until([&] { return t.a().position.x <= -150; });
    t.frames(3);
    // One Win from the frame that reached -150 and one from each of the three after it. The call
    // repeats every frame until a script is running, unlike the helicopter's, which comes once.
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 4u);
    t.host.script_is_running = true;
    t.frames(3);
    EXPECT_EQ(count_calls<PlayerCall::Win>(t.w), 4u);
}

TEST(KelpGators, a_closing_jaw_near_him_bites_unless_the_intro_runs_or_he_is_strong)
{
    struct Case {
        Vec3 gator;
        float bite;
        float intro;
        uint16_t powerup;
        bool bitten;
    };
    // A vine that does not swing holds him at (578.8, 197.8): bites reach from x 494 to 627, y 63 to 311.
    const Case cases[] = {
        {{578, 197, 0}, 2, 0, 0, true},  {{578, 197, 0}, 1, 0, 0, false}, {{578, 197, 0}, 2, 1, 0, false},
        {{578, 197, 0}, 2, 0, 5, false}, {{627, 197, 0}, 2, 0, 0, true},  {{628, 197, 0}, 2, 0, 0, false},
        {{494, 197, 0}, 2, 0, 0, true},  {{493, 197, 0}, 2, 0, 0, false}, {{578, 311, 0}, 2, 0, 0, true},
        {{578, 312, 0}, 2, 0, 0, false}, {{578, 63, 0}, 2, 0, 0, true},   {{578, 62, 0}, 2, 0, 0, false}};
    for (const Case& c : cases) {
        Vines t;
        // With rate 0 he does not glide between the two frames, which the cases one pixel from an
        // edge depend on.
        t.host.object(t.vines[0])->anim_rate = 0;
        t.frames(1);
        ASSERT_EQ(static_cast<int>(t.a().position.x), 578);
        ASSERT_EQ(static_cast<int>(t.a().position.y), 197);
        // Added only after his position has been checked, so the bite can happen in the second
        // frame alone.
        t.gator(c.gator, c.bite);
        t.w.scene_state.intro_time = c.intro;
        t.w.scene_state.powerup_kind = c.powerup;
        t.w.scene_state.powerup_time = c.powerup ? 1.0f : 0.0f;
        t.frames(1);
        EXPECT_EQ(t.kelp().vine_state == KelpController::kBitten, c.bitten)
            << c.gator.x << "," << c.gator.y << " bite " << c.bite;
        if (!c.bitten) continue;
        EXPECT_EQ(t.anim(), "fall");
        t.until([&] { return t.w.scene_state.lives == 2; });
        EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"LoseLife", "SetIntro(2.5)"}));
    }
}

TEST(KelpPickUps, gears_and_powerups_in_the_hand_box_are_taken)
{
    Vines t({600});
    t.frames(1);
    t.a().position = {100, 100, 0};  // vine-mode box (140, 130)-(205, 240)
    t.kelp().crashed = false;
    // The gear, from (200, 230) to (210, 240), overlaps the lower right corner of the box. The
    // burst appears at the gear's own middle, (205, 235), and its number 4 is used both for
    // Collect and as the index of the flag set in area 1.
    t.host.add_object({.name = "cog", .tag = "gear", .number = 4, .bounds = ObjectRect{200, 230, 10, 10}});
    // Starts at x 205, just where the box ends, and lies above its top of 130, so it must not be
    // taken.
    t.object("PRUP", 205, 100, 10, 10, "far");
    t.kelp().vine_state = KelpController::kWalkingOff;  // keeps him where he is
    t.frames(1);
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Emitter { x: 205, y: 235, colour: 0 }", "Collect(4)"}));
    EXPECT_EQ(t.host.progress_block.areas[1].item_flags[4], 1);
}

}  // namespace
}  // namespace vask
