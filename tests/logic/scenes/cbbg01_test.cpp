/*
 * Plays a chopping game on a fake host: heads pop up after a wait, a click swings one of two
 * hands, and hits and misses are tallied when the round's clock runs out. Field builds the heads,
 * hands and stars; start() enters the scene and brings it to the ready phase, and until_phase()
 * then steps frames through the later ones. Tests often write the scene state s, the shared state
 * b or an object's animation directly to set up a moment, then run one update and read the result
 * from state, objects and recorded calls.
 */
#include "logic/scenes/cbbg01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Head h: bot1 x 4 on the top row, bot2 x 4, bot3 x 4 below; 100 x 80 each.
ObjectRect head_rect(size_t h)
{
    // The row comes from a whole-number division made before the cast. Head 5 is in column 1 of
    // row 1, so its box starts at (190, 265).
    return ObjectRect{40.0f + 150.0f * static_cast<float>(h % 4), 180.0f + 85.0f * static_cast<float>(h / 4), 100, 80};
}

// The order in which objects are added matters: four heads share each name, and the slots are
// expected to hold them in the order they were added. Note that "hand2" is the left hand and
// "hand1" the right one.
struct Field {
    Field()
    {
        host.number_generic_lines();
        host.scene = "cbbg01";
        host.scene_lines = {"Time!", "Misses!"};
        for (size_t h = 0; h < kChopHeads; ++h) {
            heads[h] = host.add_object({.name = fmt::format("bot{}", h / 4 + 1), .bounds = head_rect(h)});
            // The depth is set so that the stars' own depth, worked out from the head they burst
            // over, can be checked later.
            host.object(heads[h])->z = 50;
        }
        left = host.add_object({.name = "hand2", .bounds = ObjectRect{0, 0, 300, 200}});
        right = host.add_object({.name = "hand1", .bounds = ObjectRect{0, 0, 300, 200}});
        stars = host.add_object({.name = "stars", .hidden = true, .bounds = ObjectRect{0, 0, 40, 30}});
        b.mode = SceneMode::Rounds;
    }

    FakeHost host;
    ChopGame scene;
    SceneBase& b = scene.base_mut();
    ChopState& s = scene.state_mut();
    std::array<ObjectId, kChopHeads> heads{};
    ObjectId left = 0, right = 0, stars = 0;

    // Entered and past the opening pause, heads waiting long.
    void start()
    {
        scene.enter(host);
        b.intro_time = 0;
        // A step of no time is enough to leave the starting phase once the pause is zero, and it
        // uses up none of the round's clock.
        scene.update(host, 0);
        ASSERT_EQ(s.phase, kChopReady);
        // Entering drew short random waits; 100 seconds keeps heads from popping up by themselves,
        // so a test moves only those it sets.
        for (float& t : s.head_timer) t = 100;
        host.clear_calls();
    }
    void click(int32_t x, int32_t y) { scene.button_down(host, InputEvent{x, y, 0, 0}); }
    // Steps frames until the phase is reached, taking messages away as they come.
    void until_phase(int16_t phase)
    {
        // Messages and pauses hold a phase back, so both are removed before each frame. The limit
        // of 2000 frames of 50 ms, or 100 seconds, makes a phase that is never reached fail
        // instead of hanging the run.
        for (int i = 0; i < 2000 && s.phase != phase; ++i) {
            clear_messages(b);
            b.intro_time = 0;
            scene.update(host, 50);
        }
        ASSERT_EQ(s.phase, phase);
    }
    std::vector<HudDrawItem> hud()
    {
        std::vector<HudDrawItem> list;
        scene.draw_hud(host, list);
        return list;
    }
};

struct Chop : ::testing::Test, Field {};

TEST_F(Chop, entering_pauses_places_the_hands_and_draws_every_heads_wait)
{
    // Twelve draws from 0 to 99 in steps of 9, one for each head. A wait is the draw divided by 6
    // plus half a second, so head 0 gets 0.5 s and head 11 gets 99 / 6 + 0.5 = 17 s.
    for (uint32_t v = 0; v < 12; ++v) host.random_queue.push_back(v * 9);
    scene.enter(host);
    EXPECT_EQ(b.intro_time, 2.5f);
    EXPECT_EQ(b.lives, 5);
    EXPECT_TRUE(b.show_score);
    EXPECT_EQ(host.sound_banks, (Trace{"cbbg", "tamsel", "interface"}));
    for (size_t h = 0; h < kChopHeads; ++h) EXPECT_EQ(s.slots[h], heads[h]);
    EXPECT_EQ(s.slots[kChopLeftHand], left);
    EXPECT_EQ(s.slots[kChopRightHand], right);
    EXPECT_EQ(host.object(left)->bounds->x, -100.0f);
    EXPECT_EQ(host.object(right)->bounds->x, 400.0f);
    EXPECT_FLOAT_EQ(s.head_timer[0], 0.5f);
    EXPECT_FLOAT_EQ(s.head_timer[11], 99.0f / 6.0f + 0.5f);
    EXPECT_EQ(s.time_left, 30);
    scene.update(host, 16);
    EXPECT_EQ(s.phase, kChopStarting);  // held by the pause
}

TEST_F(Chop, a_click_swings_the_hand_of_its_side_of_the_field)
{
    start();
    // The first draw of 1 lets the voice speak and the second picks it, counted from zero, so 2
    // plays the third one. Later a single draw of 0 is queued for the next click.
    host.random_queue = {1, 2};  // a voice, and which one
    click(200, 300);
    EXPECT_EQ(s.phase, kChopSwing);
    EXPECT_EQ(s.hand, 0);
    EXPECT_EQ(s.chop_x, 200);
    // The left hand is placed 280 left of and 230 above the click: 200 - 280 = -80 and 300 - 230 =
    // 70.
    EXPECT_EQ(host.object(left)->bounds->x, -80.0f);
    EXPECT_EQ(host.object(left)->bounds->y, 70.0f);
    EXPECT_TRUE(host.object(left)->anim_playing);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(tamselchop3, cbbg, false)"});

    // The swing is ended by hand, because a click during a swing follows different rules.
    host.object(left)->anim_playing = false;
    host.random_queue = {0};
    click(629, 439);
    EXPECT_EQ(s.hand, 1);
    // The right hand lies only 60 left of the click, 629 - 60 = 569. The next click, at 316, would
    // give 256, but this hand goes no further left than 300.
    EXPECT_EQ(host.object(right)->bounds->x, 569.0f);
    EXPECT_EQ(host.object(right)->bounds->y, 209.0f);
    host.object(right)->anim_playing = false;
    click(316, 171);
    EXPECT_EQ(host.object(right)->bounds->x, 300.0f);

    // Outside the field nothing happens.
    host.object(right)->anim_playing = false;
    s.phase = kChopReady;
    host.clear_calls();
    // Each point lies exactly on one edge, and the edges themselves are outside; 629, 439 and 171
    // above were still inside.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{10, 300}, {630, 300}, {300, 170}, {300, 440}})
        click(x, y);
    EXPECT_EQ(host.trace_without({"bars_request_pending"}), Trace{});
    EXPECT_EQ(s.phase, kChopReady);
}

TEST_F(Chop, a_second_click_early_in_a_swing_cuts_it_off)
{
    struct Case {
        uint32_t frame;
        bool reversed, hit;
        int16_t misses;
        bool stopped;
    };
    // Before frame 5 a second click stops the hand. It counts a miss only if the hand was already
    // on its way back without having hit; going forwards, or after a hit, it costs nothing. At
    // frame 5 the click is ignored.
    for (const Case& c : {Case{3, true, false, 1, true}, Case{3, false, false, 0, true}, Case{3, true, true, 0, true},
                          Case{5, true, false, 0, false}}) {
        Field t;
        t.start();
        t.click(200, 300);
        FakeObject& hand = *t.host.object(t.left);
        hand.anim_frame = c.frame;
        hand.anim_reversed = c.reversed;
        t.s.chop_hit = c.hit;
        // This point belongs to the right hand, so a hand still equal to 0 afterwards proves that
        // no new swing began.
        t.click(400, 300);
        EXPECT_EQ(t.s.misses, c.misses) << c.frame << c.reversed << c.hit;
        EXPECT_EQ(hand.anim_playing, !c.stopped);
        EXPECT_EQ(t.s.hand, 0);  // no new swing
        EXPECT_EQ(t.s.phase, kChopSwing);
    }
}

TEST_F(Chop, a_swing_hits_the_first_head_that_is_up_under_its_point)
{
    struct Case {
        bool playing;
        uint32_t frame;
        Trace anim;
    };
    const ObjectRect r = head_rect(5);
    // The offsets of 32 and 17 put the click at (222, 282), inside the head's hit zone; one pixel
    // further left is used below as a miss.
    const int32_t x = static_cast<int32_t>(r.x) + 32, y = static_cast<int32_t>(r.y) + 17;
    // How a hit head goes down depends on its animation. Standing still, it is restarted and moved
    // back to its rising frames; playing past them, it only needs moving back; still rising at
    // frame 4, it turns round where it is. All three then run at rate 30.
    for (const Case& c :
         {Case{false, 4, {"restart_anim()", "set_anim_range(0, 5)", "step_anim_back(6)", "set_anim_rate(30)"}},
          Case{true, 7, {"set_anim_range(0, 5)", "step_anim_back(6)", "set_anim_rate(30)"}},
          Case{true, 4, {"object_command(field_ea, [1])", "set_anim_rate(30)"}}}) {
        Field t;
        t.start();
        t.click(x, y);
        FakeObject& head = *t.host.object(t.heads[5]);
        head.anim_playing = c.playing;
        head.anim_frame = c.frame;
        t.s.head_state[5] = 1;
        // Frame 4 is the last one that cannot hit, so this update must leave the head up and the
        // count at zero.
        t.host.object(t.left)->anim_frame = 4;
        t.scene.update(t.host, 16);
        EXPECT_EQ(t.s.hits, 0);  // the hand reaches the heads from its fifth frame
        t.host.object(t.left)->anim_frame = 5;
        t.host.clear_calls();
        t.scene.update(t.host, 16);
        EXPECT_EQ(t.s.hits, 1);
        EXPECT_TRUE(t.s.chop_hit);
        EXPECT_EQ(t.s.head_state[5], 0);
        Trace anim;
        for (const HostCall& call : t.host.calls) {
            // The object's id comes first in the arguments, so the calls for this head are found
            // by how their text starts. Plain queries are left out below, because only calls that
            // change the animation matter.
            if (call.args.rfind(std::to_string(t.heads[5]), 0) != 0) continue;
            if (call.name == "anim_playing" || call.name == "anim_frame" || call.name == "object_bounds" ||
                call.name == "object_z")
                continue;
            // Drops the id and the two characters of the separator after it, so the expected
            // traces need not know the id.
            const std::string rest = call.args.substr(std::to_string(t.heads[5]).size());
            anim.push_back(fmt::format("{}({})", call.name, rest.empty() ? "" : rest.substr(2)));
        }
        EXPECT_EQ(anim, c.anim) << c.playing << c.frame;
        // The stars burst centred over the head, just in front of it.
        const FakeObject& st = *t.host.object(t.stars);
        // The stars are 40 wide and the head 100, so they start (100 - 40) / 2 = 30 to its right.
        // A smaller depth is nearer: 50 - 10 = 40.
        EXPECT_EQ(st.bounds->x, r.x + 30);
        EXPECT_EQ(st.bounds->y, r.y);
        EXPECT_EQ(st.z, 40.0f);
        EXPECT_FALSE(st.hidden);
        EXPECT_TRUE(st.anim_playing);
        // One hit per swing.
        t.scene.update(t.host, 16);
        EXPECT_EQ(t.s.hits, 1);
    }

    // A point just outside the head's hit zone misses; the swing's end counts the miss.
    start();
    host.random_queue = {0};
    click(x - 1, y);
    host.object(heads[5])->anim_frame = 3;
    host.object(left)->anim_frame = 6;
    scene.update(host, 16);
    EXPECT_EQ(s.hits, 0);
    // The end of the hand's animation ends the swing. Only then is the miss counted and the phase
    // set back to ready, so a swing can still hit on its later frames.
    host.object(left)->anim_playing = false;
    host.random_queue = {5, 0};
    scene.update(host, 16);
    EXPECT_EQ(s.misses, 1);
    EXPECT_EQ(s.phase, kChopReady);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(tamseloh, tamsel, false)"});
}

TEST_F(Chop, heads_pop_up_after_their_wait_and_sink_when_their_time_is_up)
{
    start();
    FakeObject& head = *host.object(heads[0]);
    s.head_timer[0] = 0.1f;
    // The draw picks the pop sound counted from zero, so 2 plays robohead3.
    host.random_queue = {2};
    scene.update(host, 100);
    EXPECT_EQ(s.head_state[0], 1);
    EXPECT_EQ(head.anim_rate, 15.0f);
    EXPECT_TRUE(head.anim_playing);
    // On popping up, the timer changes its meaning from time to wait to time to stay up, which is
    // one second in the first round.
    EXPECT_EQ(s.head_timer[0], 1.0f);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(robohead3, cbbg, false)"});

    scene.update(host, 5000);  // its clock stands while it moves
    EXPECT_EQ(s.head_timer[0], 1.0f);
    head.anim_playing = false;
    // One millisecond short of the full second the head still stays up; the next 2 ms take the
    // timer past zero and it sinks.
    scene.update(host, 999);
    EXPECT_EQ(s.head_state[0], 1);
    host.clear_calls();
    scene.update(host, 2);
    EXPECT_EQ(s.head_state[0], 0);
    EXPECT_TRUE(head.anim_playing);
    EXPECT_EQ(host.count("restart_anim"), 1u);

    // No head pops up in the round's last second.
    head.anim_playing = false;
    s.time_left = 1;
    s.tick_time = -100;
    s.head_timer[0] = 0;
    scene.update(host, 16);
    EXPECT_EQ(s.head_state[0], 0);
    EXPECT_EQ(s.head_timer[0], 0.0f);  // its wait does not even run
}

// A chop leaves the head's animation on its rising frames (and, hit while
// rising, running backwards); its next pop plays all its frames forwards again.
TEST_F(Chop, a_chopped_head_pops_up_again_over_all_its_frames)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Field t;
        t.start();
        FakeObject& head = *t.host.object(t.heads[3]);
        // Leaves the head as a chop does, limited to frames 0 to 5. Without a new range its next
        // pop would show only those.
        t.host.set_anim_range(t.heads[3], 0, 5);
        head.anim_reversed = reversed;
        t.s.head_timer[3] = 0.01f;
        t.host.clear_calls();
        t.scene.update(t.host, 16);
        EXPECT_EQ(t.s.head_state[3], 1);
        EXPECT_EQ(head.anim_first, 0);
        EXPECT_EQ(head.anim_last, 11);
        Trace expected{"set_anim_range", "set_anim_rate", "restart_anim"};
        // The command that sets the direction forwards again comes between range and rate, and
        // only when the animation was running backwards.
        if (reversed) expected.insert(expected.begin() + 1, "object_command");
        Trace anim;
        for (const HostCall& call : t.host.calls)
            if (call.args.rfind(std::to_string(t.heads[3]), 0) == 0 && call.name != "anim_playing" &&
                call.name != "anim_reversed")
                anim.emplace_back(call.name);
        EXPECT_EQ(anim, expected);
        if (reversed) {
            EXPECT_EQ(t.host.trace_of({"object_command"}),
                      Trace{fmt::format("object_command({}, field_ea, [0])", t.heads[3])});
        }
    }
}

TEST_F(Chop, the_round_clock_ticks_and_at_zero_the_heads_go_down)
{
    start();
    FakeObject& idle = *host.object(heads[1]);
    FakeObject& rising = *host.object(heads[2]);
    s.head_state[1] = 1;
    s.head_state[2] = 1;
    rising.anim_playing = true;
    rising.anim_frame = 3;
    s.hits = 20;
    // A long frame takes off whole seconds and keeps the rest: 2.5 s turns 30 into 28 and leaves
    // 0.5 s. Two ticks in one frame still make a single sound.
    scene.update(host, 2500);
    EXPECT_EQ(s.time_left, 28);
    EXPECT_FLOAT_EQ(s.tick_time, 0.5f);
    EXPECT_EQ(host.count("play_sound"), 1u);
    host.clear_calls();
    s.time_left = 1;
    // The 0.5 s kept from before and these 0.6 s pass the next full second, so the clock reaches
    // zero.
    scene.update(host, 600);
    EXPECT_EQ(s.phase, kChopBonus);
    EXPECT_EQ(s.head_state[1], 0);
    EXPECT_EQ(s.head_state[2], 0);
    EXPECT_TRUE(idle.anim_playing);  // restarted: it sinks
    // A head caught rising at frame 3 steps back by 3 to its first frame, while one standing still
    // is restarted to play its sinking.
    EXPECT_EQ(host.trace_of({"step_anim_back"}), Trace{fmt::format("step_anim_back({}, 3)", heads[2])});
    EXPECT_EQ(b.lines[1], (SceneTextLine{"Time!", 216, true, false}));
    EXPECT_FLOAT_EQ(b.message_time, 3000.0f);
}

TEST_F(Chop, the_tallies_decide_whether_the_next_round_starts)
{
    struct Case {
        int16_t round, hits, misses;
        int16_t score_before;
        bool won;
        int16_t score_after;
    };
    // Each hit gives 10 points and each miss takes 10. The difference decides the round: in round
    // 0, 10 wins and 0 loses; in round 1, 60 wins and 50 loses. The score itself is clamped, so 5
    // + 10 - 40 becomes 0 and 31900 + 400 becomes 32000.
    for (const Case& c : {Case{0, 1, 0, 0, true, 10}, Case{0, 0, 0, 0, false, 0}, Case{0, 2, 1, 0, true, 10},
                          Case{1, 5, 0, 100, false, 150}, Case{1, 6, 0, 100, true, 160},
                          // Sums stay inside 0..32000.
                          Case{0, 1, 4, 5, false, 0}, Case{3, 40, 0, 31900, true, 32000}}) {
        Field t;
        t.start();
        t.b.round = c.round;
        t.b.score = c.score_before;
        t.s.hits = c.hits;
        t.s.misses = c.misses;
        t.s.phase = kChopBonus;
        t.until_phase(kChopPenalty);
        EXPECT_EQ(t.s.bonus_total, c.hits * 10);
        EXPECT_EQ(t.b.lines[1].text, "Misses!");
        t.until_phase(c.won ? kChopRoundWon : kChopGameOver);
        EXPECT_EQ(t.s.penalty_total, c.misses * 10);
        EXPECT_EQ(t.b.score, c.score_after) << c.round << " " << c.hits << " " << c.misses;
        if (c.won) {
            // Rounds are counted from zero but shown from one, so after round 0 the message names
            // round 2.
            EXPECT_EQ(t.b.lines[2].text, fmt::format("g22 {}", c.round + 2));
            t.until_phase(kChopStarting);
            EXPECT_EQ(t.b.round, c.round + 1);
            EXPECT_EQ(t.b.intro_time, 2.5f);
            EXPECT_EQ(t.s.time_left, 30);
            EXPECT_EQ(t.s.bonus_total, 0);
            // Both values are stepped from what they were, not worked out from the round number:
            // every winning case here gets 1 - 0.25 and 6 + 1, even the one that starts in round
            // 3.
            EXPECT_FLOAT_EQ(t.s.up_time, 0.75f);
            EXPECT_FLOAT_EQ(t.s.wait_divisor, 7.0f);
        } else {
            EXPECT_EQ(t.b.lines[1].text, "g5");
            // A lost game is not recorded when its message appears, only when the phase after it
            // is reached.
            EXPECT_FALSE(t.b.result_recorded);
            t.until_phase(kChopEnded);
            EXPECT_TRUE(t.b.result_recorded);
        }
    }
}

TEST_F(Chop, clicks_dismiss_messages_but_cannot_hurry_the_tallies)
{
    start();
    for (int16_t phase : {kChopReady, kChopBonus, kChopPenalty, kChopRoundWon}) {
        s.phase = phase;
        b.message_time = 1000;
        b.lines[1].visible = true;
        click(300, 300);
        // The score is still being added up in these two phases, so their messages have to run
        // their full time.
        const bool kept = phase == kChopBonus || phase == kChopPenalty;
        EXPECT_EQ(b.message_time > 0, kept) << phase;
        EXPECT_EQ(s.phase, phase);
    }
    // Space or Enter only dismisses.
    s.phase = kChopReady;
    b.message_time = 0;
    scene.key_down(host, InputEvent{-1, -1, kEnterKind, kKeyEnter});
    EXPECT_EQ(host.player_operations, 1u);
    EXPECT_EQ(s.phase, kChopReady);
}

TEST_F(Chop, the_hud_shows_hits_misses_and_the_phases_number)
{
    start();
    s.hits = 12;
    s.misses = 3;
    const auto extra = [&] {
        std::vector<HudDrawItem> all = hud(), out;
        for (const HudDrawItem& i : all)
            if (i.y == 141 || i.y == 32 || i.y == 250) out.push_back(i);
        return out;
    };
    EXPECT_EQ(extra(), (std::vector<HudDrawItem>{{"12", 277, 141, 10100, 0, HudAlign::Left},
                                                 {"3", 356, 141, 10100, 0, HudAlign::Left},
                                                 {"30", 0, 32, 10100, 0, HudAlign::Centre}}));
    s.phase = kChopPenalty;
    s.penalty_total = 20;
    EXPECT_EQ(extra().back(), (HudDrawItem{"-20", 0, 250, 10100, 0, HudAlign::Centre}));
    s.phase = kChopGameOver;
    EXPECT_EQ(extra().size(), 2u);
}

TEST_F(Chop, rounds_shorten_the_heads_time_up_to_nothing)
{
    start();
    for (int round = 0; round < 5; ++round) {
        // Starts at the penalty phase with a bonus large enough to win any of the five rounds, so
        // no heads need chopping.
        s.phase = kChopPenalty;
        s.bonus_total = 1000;
        until_phase(kChopStarting);
    }
    EXPECT_EQ(b.round, 5);
    // Five rounds at a quarter second each: 1 - 5 * 0.25 = -0.25. A negative time is allowed and
    // means the head sinks as soon as it has finished rising.
    EXPECT_FLOAT_EQ(s.up_time, -0.25f);
    // A popped head then sinks on the first frame its animation is idle.
    until_phase(kChopReady);
    // The new round has drawn new waits, so they are pushed out again to leave head 4 as the only
    // one that pops up.
    for (float& t : s.head_timer) t = 100;
    s.head_timer[4] = 0;
    scene.update(host, 16);
    ASSERT_EQ(s.head_state[4], 1);
    host.object(heads[4])->anim_playing = false;
    scene.update(host, 16);
    EXPECT_EQ(s.head_state[4], 0);
}

TEST(ChopFactory, cbbg01_is_the_chopping_game_with_tamsels_comments)
{
    // The scene is made by name and used through its base class, so this also covers the name's
    // entry in the factory and the choice of comments.
    const std::unique_ptr<SceneLogic> scene = open_scene_logic("cbbg01", 5);
    ASSERT_TRUE(dynamic_cast<ChopGame*>(scene.get()));
    FakeHost host;
    host.scene = "cbbg01";
    scene->restart_with_comment(host);
    scene->quit_with_comment(host);
    EXPECT_EQ(host.trace_of({"play_sound"}),
              (Trace{"play_sound(tamselcomment8, tamsel, false)", "play_sound(tamseloh, tamsel, false)"}));
    EXPECT_EQ(host.flow_steps, (Trace{"script trans6 cbbg01", "script trans5 cbload01"}));
}

}  // namespace
}  // namespace vask
