/*
 * Checks a ten-pin bowling scene, from the bare scoring arithmetic up to whole throws, the score
 * card and the calls made on the host. The scoring test feeds hand-made sheets to the totals
 * function; the scene tests work on a lane built on a fake host that records calls. A throw runs
 * in a fixed order: aim, click, the bowler's walk report, the release, the ball's path past the
 * rows, then the reports that bring the bowler back. Since no real animation or physics runs, the
 * tests send those reports and move the ball themselves, then read the scene state, the recorded
 * trace and the drawn HUD items.
 */
#include "logic/scenes/zrbg01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;
using Pins = std::set<int>;

// Scene order of the "robot" objects: robot n is pin kPinOfRobot[n].
constexpr std::array<int, 10> kPinOfRobot = {7, 10, 8, 9, 4, 5, 6, 2, 3, 1};
// Where each pin's box starts, by pin number: the back row 7-10, then 4-6, 2-3, 1.
constexpr std::array<float, 11> kPinX = {0, 200, 180, 220, 160, 220, 280, 100, 140, 180, 300};

// A ball of -1 has not been thrown, which keeps it apart from a gutter ball's 0. The total starts
// at -1 as well, so a frame that cannot be scored yet is recognisable after an update.
FrameScore frame(int16_t first, int16_t second = -1, int16_t third = -1)
{
    return FrameScore{first, second, third, -1};
}

// Reduces a sheet to its running totals, so one comparison covers all ten frames and a failure
// prints them together.
std::vector<int16_t> totals(const ScoreSheet& sheet)
{
    std::vector<int16_t> out;
    for (const FrameScore& f : sheet) out.push_back(f.total);
    return out;
}

// Each total is cumulative. In the ninth-frame case the strike gives 10 + 3 + 4 = 23, and the
// tenth adds its own 17 to reach 40. An expected -1 means the frame still lacks a bonus ball or
// follows one that does: with 3, 6 then 7, 3 the first frame is 9, while the spare stays open.
TEST(BowlingSheet, frames_are_scored_by_the_strike_and_spare_rules)
{
    struct Case {
        const char* what;
        ScoreSheet sheet;
        std::vector<int16_t> expected;
    };
    const FrameScore x = frame(10);
    const FrameScore gutter = frame(0, 0);
    const FrameScore spare = frame(5, 5);
    const std::vector<Case> cases = {
        {"perfect game",
         {x, x, x, x, x, x, x, x, x, frame(10, 10, 10)},
         {30, 60, 90, 120, 150, 180, 210, 240, 270, 300}},
        {"gutter game",
         {gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"all spares",
         {spare, spare, spare, spare, spare, spare, spare, spare, spare, frame(5, 5, 5)},
         {15, 30, 45, 60, 75, 90, 105, 120, 135, 150}},
        {"ninth-frame strike takes both bonus balls from the tenth",
         {gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter, x, frame(10, 3, 4)},
         {0, 0, 0, 0, 0, 0, 0, 0, 23, 40}},
        {"tenth frame 10, 0, 10 counts its third ball",
         {gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter, frame(10, 0, 10)},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 20}},
        {"an open tenth frame has no third ball",
         {gutter, gutter, gutter, gutter, gutter, gutter, gutter, gutter, frame(6, 4), frame(3, 4)},
         {0, 0, 0, 0, 0, 0, 0, 0, 13, 20}},
        {"a strike waits for its two bonus balls",
         {x, frame(10), FrameScore{}, FrameScore{}, FrameScore{}, FrameScore{}, FrameScore{}, FrameScore{},
          FrameScore{}, FrameScore{}},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"a spare waits for the next ball, and later frames wait for it",
         {frame(3, 6), frame(7, 3), frame(-1), FrameScore{}, FrameScore{}, FrameScore{}, FrameScore{}, FrameScore{},
          FrameScore{}, FrameScore{}},
         {9, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // The cases are const and the update writes totals into the sheet it is given, so it works
        // on a copy.
        ScoreSheet sheet = c.sheet;
        update_frame_totals(sheet, 9);
        EXPECT_EQ(totals(sheet), c.expected) << c.what;
    }

    // Only frames up to the current one are scored.
    ScoreSheet partial = {frame(3, 4), frame(2, 2)};
    // The second frame already holds 2 and 2 but lies past the limit of 0, so its total stays -1.
    // The lookup from frame 9 must then step back over unscored frames to the 7, and an untouched
    // sheet yields no value at all.
    update_frame_totals(partial, 0);
    EXPECT_EQ(partial[0].total, 7);
    EXPECT_EQ(partial[1].total, -1);
    EXPECT_EQ(latest_total(partial, 9), std::optional<int16_t>(7));
    EXPECT_EQ(latest_total(ScoreSheet{}, 9), std::nullopt);
}

// A bowling scene on a recording host with the lane's objects.
struct Alley {
    Alley()
    {
        host.number_generic_lines();
        host.scene = "zrbg01";
        host.scene_lines = {"Strike!", "Spare!"};
        for (int n = 0; n < 10; ++n) {
            const int pin = kPinOfRobot[static_cast<size_t>(n)];
            // Objects are added in robot order but stored by pin number, so robot 0 lands in slot
            // 7. Slot 0 stays unused, whereas the scene's own arrays start at 0 and need pin - 1.
            pins[static_cast<size_t>(pin)] =
                host.add_object({.name = "robot", .bounds = ObjectRect{kPinX[static_cast<size_t>(pin)], 120, 30, 60}});
            // A different z for each pin lets a test tell whose depth a fall animation took over:
            // pin 7 has 107 here and its sprite is later expected at -107.
            host.object(pins[static_cast<size_t>(pin)])->z = static_cast<float>(100 + pin);
        }
        arrow = host.add_object({.name = "arrow", .bounds = ObjectRect{262, 400, 20, 30}});
        bowler = host.add_object({.name = "porvbowling"});
        ball = host.add_object({.name = "bowlingwob"});
        b.mode = SceneMode::Rounds;
        scene.enter(host);
        s.servo_interval = 1e9f;  // no idle wobble draws in the middle of a roll
        // Drops the calls made while entering, so a trace begins with the test's own actions. What
        // entering leaves behind in the host, such as the sound banks, can still be checked.
        host.clear_calls();
    }

    FakeHost host;
    BowlingScene scene;
    // Both references point into the scene member, so it has to be declared before them. Writing
    // through them changes the live game, which is how the tests set up positions in the middle of
    // a game.
    SceneBase& b = scene.base_mut();
    BowlingState& s = scene.state_mut();
    std::array<ObjectId, 11> pins{};  // by pin number
    ObjectId arrow = 0, bowler = 0, ball = 0;
    std::vector<std::optional<size_t>> shown_results;  // the result animation of every roll

    void click() { scene.button_down(host, InputEvent{320, 240, 0, 0}); }

    // Throws from the arrow position and runs the ball past every row; `after_decide`
    // runs once the pins are decided. Ends in the reaction phase.
    void roll(float arrow_x, const std::function<void()>& after_decide = {})
    {
        // Setting the arrow directly skips the swing. The click starts the approach, the walk
        // report the wind-up, and one 600 ms update is long enough to release the ball. The scene
        // must be aiming when this is called. A failed ASSERT returns from this helper alone: the
        // calling test carries on, and no result is appended for that ball.
        s.arrow_x = arrow_x;
        click();
        scene.anim_ended(host, "porvbowling", "walk");
        scene.update(host, 600);
        ASSERT_EQ(s.phase, kBowlBall);
        // The ball is placed by hand at six depths with a short update after each, so the row
        // events come in a known order. The pins are decided by the update at 600, which makes
        // that the moment for the hook; comparing floats with == is exact here because z is that
        // same literal.
        for (float z : {600.0f, 700.0f, 800.0f, 870.0f, 920.0f, 960.0f}) {
            host.object(ball)->position->z = z;
            scene.update(host, 16);
            if (z == 600.0f && after_decide) after_decide();
        }
        ASSERT_EQ(s.phase, kBowlReaction);
        shown_results.push_back(s.result_anim);
    }
    // The bowler walks back and picks up the next ball.
    void back()
    {
        // The walk report can already end the reaction, so pickup is sent just when the scene
        // still waits in that phase.
        scene.anim_ended(host, "porvbowling", "walk");
        if (s.phase == kBowlReaction) scene.anim_ended(host, "porvbowling", "pickup");
    }
    void bowl(float arrow_x)
    {
        roll(arrow_x);
        back();
    }
    // A ball that leaves exactly `standing` up, whatever the lane would have done.
    void bowl_leaving(const Pins& standing)
    {
        // Position 262 would clear a full rack, but the hook overwrites the standing flags right
        // after the decision and the rest of the throw counts from them. The caller must name pins
        // that were up before this ball, as nothing here checks it.
        roll(262, [&] {
            for (int p = 1; p <= 10; ++p) s.standing[static_cast<size_t>(p - 1)] = standing.count(p) ? 1 : 0;
        });
        back();
    }
    // A fresh rack and a first ball from the arrow position.
    Pins first_ball_down(float arrow_x)
    {
        // Rewinds the game to frame 0, ball 0 with no scores, so one lane can serve many throws.
        // The result is read while the scene is still in its reaction phase; callers that throw
        // again must call back() first.
        s.standing.fill(1);
        s.pins_left = 10;
        s.frame = 0;
        s.roll = 0;
        s.frames.fill(FrameScore{});
        s.phase = kBowlAiming;
        roll(arrow_x);
        Pins down;
        for (int p = 1; p <= 10; ++p)
            if (s.standing[static_cast<size_t>(p - 1)] == 0) down.insert(p);
        return down;
    }
    std::vector<HudDrawItem> hud()
    {
        std::vector<HudDrawItem> list;
        scene.draw_hud(host, list);
        return list;
    }
    // The score card's ball boxes of row r, left to right.
    Trace card_balls(int r)
    {
        // Rows are 35 pixels apart starting at y 121, so row 1 is found at 156 and row 9 at 436.
        // The texts keep the order in which the HUD draws them; nothing is sorted by x.
        Trace out;
        for (const HudDrawItem& i : hud())
            if (i.y == 35 * r + 121) out.push_back(i.text);
        return out;
    }
    // Looks through all calls since the last clear_calls(), so an earlier throw can satisfy it
    // unless the trace was cleared in between.
    bool played(const std::string& call) const
    {
        const Trace t = host.trace();
        return std::find(t.begin(), t.end(), call) != t.end();
    }
    std::string spawned_art(int pin)
    {
        // Gives an empty string both when the pin has no fall sprite and when the sprite's object
        // no longer exists, so a comparison fails cleanly instead of dereferencing nothing.
        const std::optional<ObjectId> sprite = s.fall_sprites[static_cast<size_t>(pin - 1)];
        return sprite && host.object(*sprite) ? host.object(*sprite)->art : std::string();
    }
};

// Inheriting from the lane lets test bodies use its members directly. GoogleTest builds a new
// fixture for each test, so every one starts on a freshly entered lane; tests that need several
// lanes create further Alley objects.
struct Bowling : ::testing::Test, Alley {};

// The scene sees ten objects all named "robot", so this pins down that it maps them to pin numbers
// by their order. The result animations must exist but stay hidden until a throw earns one.
TEST_F(Bowling, entering_finds_the_lane_and_spawns_the_hidden_result_animations)
{
    for (int pin = 1; pin <= 10; ++pin) EXPECT_EQ(s.pins[static_cast<size_t>(pin - 1)], pins[static_cast<size_t>(pin)]);
    EXPECT_EQ(s.arrow_x, 262.0f);
    EXPECT_EQ(s.arrow_y, 400.0f);
    EXPECT_EQ(host.sound_banks, (Trace{"zrbg", "porv"}));
    for (size_t k = 0; k < kResultAnims; ++k) {
        ASSERT_TRUE(s.result_anims[k]);
        const FakeObject& o = *host.object(*s.result_anims[k]);
        EXPECT_TRUE(o.hidden);
        EXPECT_EQ(o.anim_rate, 7.0f);
    }
    EXPECT_EQ(host.object(*s.result_anims[static_cast<size_t>(ResultAnim::Split)])->art, "split1");
    EXPECT_EQ(host.object(*s.result_anims[static_cast<size_t>(ResultAnim::Split)])->bounds->x, 505.0f);
    for (const FrameScore& f : s.frames) EXPECT_EQ(f, FrameScore{});
    EXPECT_FALSE(scene.finished());
}

TEST_F(Bowling, a_perfect_game_scores_300_and_cycles_the_strike_animations)
{
    // Twelve strikes are nine frames of one ball plus three balls in the tenth. The strike
    // animations step through four entries and start over at the fifth strike in a row, so twelve
    // throws make exactly three rounds.
    for (int ball_no = 0; ball_no < 12; ++ball_no) bowl(262);
    EXPECT_EQ(s.phase, kBowlOver);
    EXPECT_EQ(totals(s.frames), (std::vector<int16_t>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300}));
    EXPECT_EQ(s.frames[9], (FrameScore{10, 10, 10, 300}));
    EXPECT_EQ(b.score, 300);
    EXPECT_TRUE(b.result_recorded);
    EXPECT_EQ(area_progress(host.progress_block, 0).best_score[6], 300);
    EXPECT_TRUE(host.object(arrow)->hidden);

    using R = ResultAnim;
    std::vector<std::optional<size_t>> expected;
    for (R r : {R::Strike, R::Double, R::Triple, R::FourBagger, R::Strike, R::Double, R::Triple, R::FourBagger,
                R::Strike, R::Double, R::Triple, R::FourBagger})
        expected.push_back(static_cast<size_t>(r));
    EXPECT_EQ(shown_results, expected);
    EXPECT_EQ(card_balls(9), (Trace{"X", "X", "X"}));
}

TEST_F(Bowling, a_gutter_game_scores_0_and_ends_after_the_tenth_frames_second_ball)
{
    // Nineteen balls are nine frames of two and the tenth's first, and the game must still be
    // running after each of them. The twentieth is thrown apart so that the cleared trace holds
    // its calls alone.
    for (int ball_no = 0; ball_no < 19; ++ball_no) {
        bowl(160);
        ASSERT_NE(s.phase, kBowlOver) << "ball " << ball_no;
    }
    host.clear_calls();
    roll(160);
    // Every gutter ball drops into the gutter as it passes the third row.
    EXPECT_EQ(host.trace_of({"set_actor_pos"}), (Trace{fmt::format("set_actor_pos({}, -110, 0, -236)", ball),
                                                       fmt::format("set_actor_pos({}, -110, -20, 800)", ball)}));
    EXPECT_TRUE(played("play_sound(gutter, zrbg, false)"));
    EXPECT_TRUE(played(fmt::format("play_char_anim({}, lose1, 1)", bowler)));
    back();
    EXPECT_EQ(s.phase, kBowlOver);
    EXPECT_EQ(s.frames[9], (FrameScore{0, 0, -1, 0}));
    EXPECT_EQ(b.score, 0);
    EXPECT_TRUE(scene.finished());
    EXPECT_TRUE(b.result_recorded);
}

TEST_F(Bowling, the_tenth_frame_gives_its_extra_ball_after_a_strike_or_a_spare)
{
    struct Case {
        // Each set is what remains standing, not what fell. In the first case seven pins remain,
        // so the balls score 3 and 7, and the third clears a new rack: 3 + 7 + 10 = 20. An open
        // frame such as 3 and 4 lists two balls, because the game has to end there.
        std::vector<Pins> standing_after;  // after each ball of the tenth frame
        FrameScore tenth;
        Trace card;
        std::optional<ResultAnim> last_anim;
    };
    // Clearing the rack with the third ball can be a strike or a spare. After 3 and 7 it meets a
    // new rack and shows "X"; after 10 and 0 it finishes the rack left by the second ball and
    // shows "*".
    const std::vector<Case> cases = {
        {{{4, 5, 6, 7, 8, 9, 10}, {}, {}}, {3, 7, 10, 20}, {"3", "*", "X"}, ResultAnim::Double},
        {{{4, 5, 6, 7, 8, 9, 10}, {8, 9, 10}}, {3, 4, -1, 7}, {"3", "4"}, std::nullopt},
        {{{}, {8, 9, 10}, {10}}, {10, 7, 2, 19}, {"X", "7", "2"}, std::nullopt},
        {{{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}}, {10, 0, 10, 20}, {"X", "0", "*"}, ResultAnim::Spare},
        {{{}, {}, {}}, {10, 10, 10, 30}, {"X", "X", "X"}, ResultAnim::Triple},
        {{{10}, {}, {2, 3, 4, 5, 6, 7, 8, 9, 10}}, {9, 1, 1, 11}, {"9", "*", "1"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Alley a;
        a.s.frame = 9;
        // Nine scored gutter frames in front make the running total of the tenth equal to its own
        // pins, so the final score can be compared with that frame alone. A new lane per case is
        // needed because each one plays to the end of the game.
        for (size_t f = 0; f < 9; ++f) a.s.frames[f] = FrameScore{0, 0, -1, 0};
        for (size_t i = 0; i < c.standing_after.size(); ++i) {
            ASSERT_NE(a.s.phase, kBowlOver) << "ball " << i;
            a.bowl_leaving(c.standing_after[i]);
        }
        EXPECT_EQ(a.s.phase, kBowlOver);
        EXPECT_TRUE(a.scene.finished());
        EXPECT_EQ(a.s.frames[9], c.tenth);
        EXPECT_EQ(a.b.score, c.tenth.total);
        EXPECT_EQ(a.card_balls(9), c.card);
        const std::optional<size_t> last = a.shown_results.back();
        EXPECT_EQ(last, c.last_anim ? std::optional<size_t>(static_cast<size_t>(*c.last_anim)) : std::nullopt);
    }
}

TEST_F(Bowling, the_shown_score_waits_for_the_strikes_bonus_balls)
{
    // The strike stays unscored through the next ball. After 3 and 4 it is worth 10 + 3 + 4 = 17,
    // and the second frame adds 7, so the score jumps from 0 to 24 at once.
    bowl(262);
    EXPECT_EQ(b.score, 0);
    EXPECT_EQ(card_balls(0), Trace{"X"});
    bowl_leaving({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(b.score, 0);
    bowl_leaving({1, 2, 3});
    EXPECT_EQ(b.score, 24);
    EXPECT_EQ(card_balls(1), (Trace{"3", "4"}));
    EXPECT_EQ(s.frame, 2);
    EXPECT_EQ(s.roll, 0);
    // A spare then a strike is a run of two cleared racks.
    bowl_leaving({4, 5, 6, 7, 8, 9, 10});
    bowl_leaving({});
    EXPECT_EQ(shown_results.back(), static_cast<size_t>(ResultAnim::Spare));
    bowl(262);
    EXPECT_EQ(shown_results.back(), static_cast<size_t>(ResultAnim::Double));
}

// The positions probe the edges: 177 and 376 still hit pins while 176 and 378 go to the gutter.
// Position 277 leaves 7 and 10 and must be flagged as a split. Repeating each throw with three
// seeds shows that these outcomes do not vary with them.
TEST_F(Bowling, a_full_rack_falls_by_the_lane_table)
{
    struct Case {
        float arrow_x;
        Pins down;
        bool split;
    };
    const Pins all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const Case& c : {Case{177, {7, 8}, false}, Case{187, {7}, false}, Case{262, all, false},
                          Case{277, {1, 2, 3, 4, 5, 6, 8, 9}, true}, Case{292, all, false}, Case{357, {10}, false},
                          Case{376, {9, 10}, false}, Case{176, {}, false}, Case{378, {}, false}}) {
        for (uint32_t seed : {1u, 7u, 99u}) {
            host.random_seed = seed;
            EXPECT_EQ(first_ball_down(c.arrow_x), c.down) << c.arrow_x;
            EXPECT_EQ(s.split, c.split) << c.arrow_x;
            EXPECT_EQ(s.gutter, c.down.empty()) << c.arrow_x;
            back();
        }
    }

    // Beside the exact centre half the throws are strikes.
    int strikes = 0;
    // One pixel off 262 the result depends on the random seed. The limits around half of the 40
    // throws are wide on purpose, yet they still fail if that position turns into a sure strike or
    // a sure miss.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        host.random_seed = seed;
        strikes += first_ball_down(263).size() == 10 ? 1 : 0;
        back();
    }
    EXPECT_GT(strikes, 10);
    EXPECT_LT(strikes, 30);
}

TEST_F(Bowling, fallen_pins_are_hidden_and_replaced_by_their_fall_animations)
{
    first_ball_down(177);  // pins 7 and 8
    EXPECT_TRUE(host.object(pins[7])->hidden);
    EXPECT_TRUE(host.object(pins[8])->hidden);
    EXPECT_FALSE(host.object(pins[9])->hidden);
    EXPECT_EQ(spawned_art(7), "pinleft");
    EXPECT_EQ(spawned_art(8), "pinbleft");
    // Index 6 is pin 7. Its sprite is placed relative to the pin's box, 20 left and 57 down, and
    // its depth is the negated z of the pin, which the lane set to 107.
    const FakeObject& fall7 = *host.object(*s.fall_sprites[6]);
    EXPECT_EQ(fall7.bounds->x, kPinX[7] - 20);
    EXPECT_EQ(fall7.bounds->y, 120.0f + 57);
    EXPECT_EQ(fall7.depth, -107.0f);
    EXPECT_EQ(fall7.anim_rate, 10.0f);
    EXPECT_TRUE(fall7.anim_playing);
    EXPECT_TRUE(played("play_sound(pins01, zrbg, false)"));
    // Some pins fell on the first ball: the bowler walks straight back.
    EXPECT_TRUE(played(fmt::format("char_move_to({}, -125, -505)", bowler)));

    // The next frame sets the pins up again and hides the fall animations.
    back();
    // With the first ball done the frame goes on, so the pins knocked down stay hidden. The second
    // ball closes the frame, and only then must all ten be visible again.
    EXPECT_EQ(s.roll, 1);
    bowl_leaving({1, 2, 3});
    EXPECT_EQ(s.frame, 1);
    for (int pin = 1; pin <= 10; ++pin) EXPECT_FALSE(host.object(pins[static_cast<size_t>(pin)])->hidden);
    EXPECT_TRUE(host.object(*s.fall_sprites[6])->hidden);
}

TEST_F(Bowling, a_ball_at_the_pins_left_hits_where_its_span_meets_theirs)
{
    struct Case {
        Pins standing;
        int target;    // the pin the ball meets
        float offset;  // ball centre minus the pin box's x
        Pins down;
        std::map<int, std::string> art;
    };
    // The pin's span is x + 55 .. x + 75, the ball's its centre +- 14.
    const std::vector<Case> cases = {
        // A thin hit on 7's left side with only 7 and 10 up takes 10 along, last of all.
        {{7, 10}, 7, 46, {7, 10}, {{7, "splitright"}, {10, "falldown"}}},
        // Thin left-side hits: spun aside with three pins or more, flat with fewer.
        {{4, 5, 6}, 4, 46, {4}, {{4, "pinright"}}},
        {{4, 5}, 4, 46, {4}, {{4, "falldown"}}},
        // Thin right-side hits likewise.
        {{4, 5, 6}, 4, 84, {4}, {{4, "pinleft"}}},
        {{4, 5}, 4, 84, {4}, {{4, "falldownleft"}}},
        // A full hit knocks the pin back.
        {{4, 5, 6}, 4, 65, {4}, {{4, "back"}}},
        {{9}, 9, 100, {}, {}},
    };
    for (const Case& c : cases) {
        Alley a;
        // The flags, the hidden objects and pins_left together describe a partly cleared rack, so
        // all three are set to agree. The last case relies on it when it expects the count to
        // remain 1 after a miss.
        for (int p = 1; p <= 10; ++p) a.s.standing[static_cast<size_t>(p - 1)] = c.standing.count(p) ? 1 : 0;
        for (int p = 1; p <= 10; ++p)
            if (!c.standing.count(p)) a.host.object(a.pins[static_cast<size_t>(p)])->hidden = true;
        a.s.pins_left = static_cast<int16_t>(c.standing.size());
        // On a partly cleared rack the ball's screen position decides the hit. The arrow stays at
        // 262 for all cases, and with 4, 5 and 6 up the offset alone changes which animation pin 4
        // gets.
        a.host.object(a.ball)->screen_pos = LogicPoint{kPinX[static_cast<size_t>(c.target)] + c.offset, 300};
        std::map<int, size_t> spawned_at_row;
        a.s.arrow_x = 262;
        a.click();
        a.scene.anim_ended(a.host, "porvbowling", "walk");
        a.scene.update(a.host, 600);
        int row = 0;
        // The throw is spelled out here instead of calling roll(), because the sprites have to be
        // looked at after each depth. The first step at which a pin's sprite exists is kept as its
        // row: 3 is depth 870 and 5 is depth 960, so 10 falls after 7.
        for (float z : {600.0f, 700.0f, 800.0f, 870.0f, 920.0f, 960.0f}) {
            a.host.object(a.ball)->position->z = z;
            a.scene.update(a.host, 16);
            for (int p = 1; p <= 10; ++p)
                if (a.s.fall_sprites[static_cast<size_t>(p - 1)] && !spawned_at_row.count(p)) spawned_at_row[p] = row;
            ++row;
        }
        Pins down;
        std::map<int, std::string> art;
        // Walks just the pins that were up before the ball; the others also have a flag of 0 and
        // would be counted as knocked down.
        for (int p : c.standing)
            if (a.s.standing[static_cast<size_t>(p - 1)] == 0) {
                down.insert(p);
                art[p] = a.spawned_art(p);
            }
        EXPECT_EQ(down, c.down) << "target " << c.target << " offset " << c.offset;
        EXPECT_EQ(art, c.art) << "target " << c.target << " offset " << c.offset;
        if (c.standing == Pins{7, 10}) {
            EXPECT_EQ(spawned_at_row[7], 3u);
            EXPECT_EQ(spawned_at_row[10], 5u);
        }
        if (c.down.empty()) {
            // No pin fell: the bowler groans and the count stays.
            EXPECT_EQ(a.s.pins_left, 1);
            EXPECT_EQ(a.host.object(a.bowler)->char_anim, std::optional<std::string>("lose2"));
        }
    }
}

// The arrow moves a quarter pixel per millisecond, and the fraction is carried over so that short
// updates lose no distance. 2000 ms would be 500 pixels, twice the 250 between the limits, yet the
// arrow stops at 152 and just turns round: an update does not bounce it back within the same step.
TEST_F(Bowling, the_arrow_swings_in_whole_pixels_between_152_and_402)
{
    s.arrow_x = 400;
    scene.update(host, 10);  // 2.5 pixels: 2 now, half a pixel kept
    EXPECT_EQ(s.arrow_x, 402.0f);
    EXPECT_EQ(s.arrow_dir, 1);
    EXPECT_EQ(s.arrow_step, 0.5f);
    scene.update(host, 2000);
    EXPECT_EQ(s.arrow_x, 152.0f);
    EXPECT_EQ(s.arrow_dir, 0);
    EXPECT_EQ(host.object(arrow)->bounds->x, 152.0f);
    EXPECT_EQ(host.object(arrow)->bounds->y, 400.0f);
}

TEST_F(Bowling, the_bowler_walks_up_to_the_lane_position_and_winds_up)
{
    // The outer two positions give the approaches near either end of the sweep, the middle one a
    // value in between. Each throw needs its own lane, since the click leaves the aiming phase.
    for (const auto& [arrow_x, approach] : std::vector<std::pair<float, float>>{{160, -150}, {300, -27}, {390, 50}}) {
        Alley a;
        a.s.arrow_x = arrow_x;
        a.click();
        EXPECT_EQ(a.s.phase, kBowlApproach);
        EXPECT_EQ(a.s.approach_x, approach);
        EXPECT_EQ(a.host.trace_of({"char_move_to"}),
                  Trace{fmt::format("char_move_to({}, {}, -317)", a.bowler, approach)});
    }

    click();
    scene.update(host, 1000);
    EXPECT_EQ(s.phase, kBowlApproach);  // no release before the bowler stands at the line
    host.clear_calls();
    // The report's names differ in case from the object's and the animation's, so they must be
    // matched without regard to case. The wait starts with this report: the 1000 ms before it do
    // not count, 500 ms after it is too early, and 560 ms releases the ball.
    scene.anim_ended(host, "PorvBowling", "WALK");
    EXPECT_EQ(host.trace(), (Trace{fmt::format("object_command({}, field3a4, [0])", bowler),
                                   fmt::format("char_turn_to({}, 12288, 500)", bowler),
                                   fmt::format("object_command({}, field3b4, [0])", bowler),
                                   fmt::format("play_char_anim({}, bowl02, 1)", bowler),
                                   fmt::format("object_command({}, field3b4, [1])", bowler)}));
    scene.update(host, 500);
    EXPECT_EQ(s.phase, kBowlApproach);
    scene.update(host, 60);
    EXPECT_EQ(s.phase, kBowlBall);
    EXPECT_EQ(s.lane_x, 275.0f);
    // With lane_x 275 the target is 85 * 1.35 - 165 = -50.25. The expected value repeats the
    // calculation in float so that it formats to the same text as the recorded call.
    EXPECT_EQ(host.trace_of({"char_move_to"}).back(),
              fmt::format("char_move_to({}, {}, 1000)", ball, (275.0f - 190.0f) * 1.35f - 165.0f));
}

TEST_F(Bowling, every_report_clears_the_bowlers_flag_but_only_the_bowlers_own_move_the_game)
{
    // The click puts the bowler on the way to the line, where his own walk report would start the
    // wind-up. A walk by the ball and a pickup by the bowler must each leave one command and no
    // change of phase.
    click();
    host.clear_calls();
    scene.anim_ended(host, "bowlingwob", "walk");
    scene.anim_ended(host, "porvbowling", "pickup");
    EXPECT_EQ(host.trace(), (Trace{fmt::format("object_command({}, field3a4, [0])", bowler),
                                   fmt::format("object_command({}, field3a4, [0])", bowler)}));
    EXPECT_EQ(s.phase, kBowlApproach);
    EXPECT_EQ(s.phase_time, 0.0f);
}

TEST_F(Bowling, keys_and_clicks_throw_only_while_aiming_and_dismiss_after_the_end)
{
    // Space throws exactly as a click does.
    Alley clicked;
    // Both lanes are built the same way, so their object ids match and the traces can be compared
    // directly. The key's position of -1, -1 shows that the throw does not depend on where the
    // pointer is.
    clicked.click();
    scene.key_down(host, InputEvent{-1, -1, 0, kKeySpace});
    EXPECT_EQ(host.trace_without({"player_action_key"}), clicked.host.trace());
    EXPECT_EQ(host.player_operations, 1u);

    // During the run nothing answers.
    scene.anim_ended(host, "porvbowling", "walk");
    scene.update(host, 600);
    host.clear_calls();
    click();
    scene.key_down(host, InputEvent{-1, -1, 0, '5'});
    EXPECT_EQ(host.trace(), Trace{});
    EXPECT_EQ(s.phase, kBowlBall);

    // A key first takes away a shown message.
    b.message_time = 1000;
    b.lines[1].visible = true;
    scene.key_down(host, InputEvent{-1, -1, kEnterKind, kKeyEnter});
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_FALSE(b.lines[1].visible);
    EXPECT_EQ(host.player_operations, 1u);

    // After the game a click skips the wait before the end dialog.
    s.phase = kBowlOver;
    b.result_recorded = true;
    b.end_time = 3.5f;
    click();
    EXPECT_EQ(b.end_time, 0.0f);
    EXPECT_EQ(host.dialogs, Trace{"g16"});
}

TEST_F(Bowling, the_best_score_shows_unless_a_result_animation_waits)
{
    // This is the entry for area 0, game 6, the same pair the factory test expects of this scene.
    area_progress(host.progress_block, 0).best_score[6] = 42;
    const auto best_items = [&] {
        std::vector<HudDrawItem> out;
        for (const HudDrawItem& i : hud())
            if (i.y == 40 || i.y == 64) out.push_back(i);
        return out;
    };
    // "g1" is 16 pixels wide, "42" too.
    EXPECT_EQ(best_items(), (std::vector<HudDrawItem>{{"g1", 510, 40, 10100, 0, HudAlign::Left},
                                                      {"42", 510, 64, 10100, 0, HudAlign::Left}}));
    EXPECT_EQ(card_balls(0), Trace{});

    roll(262);
    EXPECT_EQ(best_items(), std::vector<HudDrawItem>{});
    back();
    EXPECT_EQ(best_items().size(), 2u);
    EXPECT_TRUE(host.object(*s.result_anims[static_cast<size_t>(ResultAnim::Strike)])->hidden);

    // A card total above the stored best shows instead, blinking once the game is over with a new best.
    s.frames[0].total = 130;
    s.phase = kBowlOver;
    b.new_best = true;
    b.blink_phase = true;
    EXPECT_EQ(best_items(), (std::vector<HudDrawItem>{{"g1", 510, 40, 10100, 1, HudAlign::Left},
                                                      {"130", 506, 64, 10100, 1, HudAlign::Left}}));
}

TEST_F(Bowling, the_card_marks_strikes_and_spares_in_their_boxes)
{
    // Leaving four pins scores 6, and clearing them makes the 4 a spare, drawn as "*". Ball marks
    // of the first row sit at y 121 and its total at 126, so the two can be picked out separately.
    // The next ball knocks down seven, which fixes the total at 10 + 7 = 17.
    bowl_leaving({7, 8, 9, 10});
    bowl_leaving({});  // 6, 4
    const std::vector<HudDrawItem> items = hud();
    const auto at = [&](int32_t y) {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const HudDrawItem& i : items)
            if (i.y == y) out.emplace_back(i.text, i.x);
        return out;
    };
    EXPECT_EQ(at(121), (std::vector<std::pair<std::string, int32_t>>{{"6", 590 + 7}, {"*", 612 + 5}}));
    EXPECT_EQ(at(126), (std::vector<std::pair<std::string, int32_t>>{}));  // waits for the next ball
    bowl_leaving({8, 9, 10});
    EXPECT_EQ(hud().size(), items.size() + 2);  // the first total and the second row's ball
    EXPECT_EQ(s.frames[0].total, 17);
}

TEST_F(Bowling, leaving_removes_the_spawned_sprites)
{
    first_ball_down(177);
    // Two fall sprites, for pins 7 and 8, plus the result animations. Resuming is checked first
    // because leaving empties the handles. The exact count of removals also shows that the lane's
    // own objects are left alone.
    const size_t spawned = 2 + kResultAnims;
    scene.resume_anims(host);
    EXPECT_EQ(host.count("reset_anim"), spawned);
    scene.leave(host);
    EXPECT_EQ(host.removed.size(), spawned);
    for (const auto& sprite : s.fall_sprites) EXPECT_FALSE(sprite);
    for (const auto& anim : s.result_anims) EXPECT_FALSE(anim);
}

TEST(BowlingFactory, zrbg01_is_the_bowling_game)
{
    // The upper-case name must find the same scene. A failed lookup or another scene type makes
    // the cast null, and the ASSERT then stops the test before the pointer is used.
    const std::unique_ptr<SceneLogic> scene = open_scene_logic("ZRBG01", 5);
    ASSERT_TRUE(dynamic_cast<BowlingScene*>(scene.get()));
    EXPECT_EQ(scene->base().area, 0);
    EXPECT_EQ(scene->base().game, 6);
    EXPECT_EQ(scene->message_offset(), 235);
}

}  // namespace
}  // namespace vask
