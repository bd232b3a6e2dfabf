/*
 * Checks the lasso scene from the geometry of the rope trail up to whole waves, using a fake host
 * and a prepared actor world. Pointer moves add segments to a trail; when the newest crosses an
 * older one, the loop freezes what it holds, the character turns and throws, and the end of the
 * throw animation settles the catch. Removed robots count towards the end of a wave, after which
 * the character walks to a ladder, the screen scrolls and the next wave begins. Most of this is
 * driven by LassoState's phase and timers, which tests often set directly to reach one step
 * without playing up to it.
 */
#include "logic/scenes/cbmgc01.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "logic/actors/players/labp.hpp"
#include "logic/actors/robots/lbot.hpp"
#include "logic/base.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"
#include "tests/logic/actors/robots/robot_world.hpp"
#include "tests/logic/scenes/lasso_fixture.hpp"

namespace vask {
namespace {

using Points = std::vector<std::pair<int16_t, int16_t>>;

// The lasso screen (test::lasso_actors) with a rope on screen, the wave's
// ladder 0 and the next screen's ladder 1.
struct Lasso {
    FakeHost host;
    LassoGame g;
    size_t player = 0;
    std::vector<size_t> bots;
    ObjectId rope = 0, ladder0 = 0, ladder1 = 0;

    // The actor indices are copied out before the world is moved into the host; bots maps a
    // robot's number to its index in the actor list.
    Lasso()
    {
        test::LassoActors made = test::lasso_actors();
        player = made.player;
        bots = std::move(made.bots);
        host.world = std::move(made.world);
        rope = host.add_object({.name = "rope1", .tag = "ROPE", .bounds = ObjectRect{20, 20, 20, 20}});
        ladder0 = host.add_object(
            {.name = "ladder0", .tag = "LADD", .bounds = ObjectRect{560, 380, 40, 80}, .fields = {{746, 0}}});
        // Its left edge at 660 lies beyond the 640-pixel screen, so this ladder comes into view
        // only after a scroll.
        ladder1 = host.add_object(
            {.name = "ladder1", .tag = "LADD", .bounds = ObjectRect{660, 380, 40, 80}, .fields = {{746, 1}}});
        // The trail begins at the cursor, and close_square relies on this starting point.
        host.cursor = {100, 100};
    }

    // The four accessors below reach into host.world or the game on each call, so they stay valid
    // when the world is taken out and put back; w, bot and tams need a world to be present.
    ActorWorld& w() { return *host.world; }
    Actor& bot(size_t i) { return w().actors[bots[i]]; }
    Actor& tams() { return w().actors[player]; }
    LassoState& s() { return g.state_mut(); }
    SceneBase& b() { return g.base_mut(); }

    // Entered, the opening pause over, the lasso swinging.
    void ready()
    {
        // The order matters: enter starts the opening pause, so clearing intro_time earlier would
        // be undone, and it takes an update to move from Waiting to Ready. The calls are cleared
        // last, so a test's trace begins with its own actions.
        g.enter(host);
        b().intro_time = 0;
        g.update(host, 16);
        ASSERT_EQ(s().phase, LassoPhase::Ready);
        host.clear_calls();
    }
    // A robot in play at (x, y), 40 x 40.
    void place(size_t i, float x, float y)
    {
        bot(i).active = bot(i).visible = true;
        // The position is the upper left corner, so the robot's centre lies 20 pixels further
        // along both axes.
        bot(i).position = {x, y, 0};
    }
    void move(std::initializer_list<std::pair<int32_t, int32_t>> points)
    {
        for (const auto& [x, y] : points) g.pointer_moved(host, x, y);
    }
    // A 120-pixel square from (100, 100) whose last stroke crosses the first.
    void close_square() { move({{220, 100}, {220, 220}, {100, 220}, {110, 80}}); }
    // The strokes measure 120, 120, 120 and about 140 pixels, some 500 in all, which stays under
    // the 600-pixel limit, so the first stroke is still there to be crossed. The last one meets it
    // near (108.6, 100).
    std::vector<std::string> sounds() const { return host.trace_of({"play_sound"}); }
};

// ---- the trail ------------------------------------------------------------------------------

TEST(LassoTrail, closes_only_on_a_crossing_on_screen_with_an_older_segment)
{
    struct Case {
        const char* name;
        std::pair<int16_t, int16_t> start;
        Points moves;
        bool closed;
        size_t left;  // segments after the last move
    };
    // The third case meets its neighbour only at the shared end point. In the fourth, the stroke
    // along x 0 crosses the first at (0, 100), and x 0 does not count as on screen; in the fifth,
    // the crossing is at (650, 100). The last case measures about 550 pixels, so its first segment
    // is dropped because the loop closed behind it, not for length: five strokes leave four.
    const Case cases[] = {
        {"square crossed", {100, 100}, {{220, 100}, {220, 220}, {100, 220}, {110, 80}}, true, 4},
        {"two segments only", {100, 100}, {{200, 100}, {100, 100}}, false, 2},
        {"touching the second newest", {100, 100}, {{200, 100}, {200, 200}, {150, 180}}, false, 3},
        {"crossing at x 0", {-50, 100}, {{50, 100}, {0, 150}, {0, 50}}, false, 3},
        {"crossing off the right edge", {600, 100}, {{700, 100}, {700, 200}, {650, 200}, {650, 50}}, false, 4},
        {"tail before the crossed segment goes",
         {100, 150},
         {{100, 100}, {220, 100}, {220, 220}, {100, 220}, {110, 80}},
         true,
         4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LassoState s;
        s.last_x = k.start.first;
        s.last_y = k.start.second;
        bool closed = false;
        for (const auto& [x, y] : k.moves) {
            // Only the result of the last move is kept. The new segment runs from last_x, last_y
            // to the given point, so the loop moves that point on after each call.
            closed = add_trail_segment(s, x, y);
            s.last_x = x;
            s.last_y = y;
        }
        EXPECT_EQ(closed, k.closed);
        EXPECT_EQ(s.trail.size(), k.left);
        int32_t sum = 0;
        for (const TrailSegment& seg : s.trail) sum += seg.length;
        // trail_length is a running total that must match the segments left, also after some were
        // cut from the tail.
        EXPECT_EQ(s.trail_length, sum);
    }
}

TEST(LassoTrail, random_strokes_keep_at_most_600_pixels_and_a_connected_trail)
{
    // The fixed seed makes each run draw the same strokes, so a failure can be repeated.
    std::mt19937 rng(35);
    LassoState s;
    s.last_x = 320;
    s.last_y = 240;
    for (int i = 0; i < 20000; ++i) {
        // The cast to a signed type comes before the subtraction, as rng() is unsigned and would
        // wrap. x runs from -130 to 769 and y from -110 to 589, so strokes start and end off
        // screen as well.
        const auto x = static_cast<int16_t>(static_cast<int32_t>(rng() % 900) - 130);
        const auto y = static_cast<int16_t>(static_cast<int32_t>(rng() % 700) - 110);
        if (x == s.last_x && y == s.last_y) continue;
        if (add_trail_segment(s, x, y)) {
            // A closed loop starts at the crossed segment and ends with the newest one.
            EXPECT_GE(s.trail.size(), 3u);
            // The list and its total have to be emptied together, or the length limit would be
            // applied to a wrong sum.
            s.trail.clear();
            s.trail_length = 0;
        }
        s.last_x = x;
        s.last_y = y;
        ASSERT_LE(s.trail_length, kLassoTrailMax);
        for (size_t k = 1; k < s.trail.size(); ++k) {
            ASSERT_EQ(s.trail[k].x0, s.trail[k - 1].x1);
            ASSERT_EQ(s.trail[k].y0, s.trail[k - 1].y1);
        }
    }
}

TEST(LassoTrail, a_stroke_longer_than_the_trail_leaves_nothing)
{
    LassoState s;
    s.last_x = 0;
    s.last_y = 0;
    // At 630 pixels this single stroke exceeds the limit of 600, so trimming from the tail removes
    // the newest segment too. Code that reads the trail after a call must expect it to be empty.
    EXPECT_FALSE(add_trail_segment(s, 630, 0));
    EXPECT_TRUE(s.trail.empty());
    EXPECT_EQ(s.trail_length, 0);
}

TEST(LassoPolygon, uses_the_non_zero_winding_rule)
{
    const Points square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // A pentagram's centre is wound twice and stays inside.
    const Points star = {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}};
    // An even-odd rule would put the star's centre outside, so (50, 50) tells the two rules apart.
    // An empty polygon contains nothing.
    struct Case {
        const Points* poly;
        float x, y;
        bool inside;
    };
    const Points empty;
    for (const Case& k : {Case{&square, 50, 50, true}, Case{&square, 150, 50, false}, Case{&square, 50, -1, false},
                          Case{&star, 50, 50, true}, Case{&star, 5, 90, false}, Case{&empty, 0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        EXPECT_EQ(polygon_contains(*k.poly, k.x, k.y), k.inside);
    }
}

// ---- pointer, capture and throw ----------------------------------------------------------------

TEST(LassoPointer, draws_only_while_ready_and_ignores_an_unmoved_pointer)
{
    Lasso t;
    t.g.enter(t.host);
    t.move({{150, 100}});  // the opening pause
    EXPECT_TRUE(t.s().trail.empty());
    t.b().intro_time = 0;
    t.g.update(t.host, 16);
    // Drawing starts from (100, 100), so the first move adds nothing, the second adds 50 pixels
    // and the third repeats the same point and is ignored.
    t.move({{100, 100}, {150, 100}, {150, 100}});
    EXPECT_EQ(t.s().trail.size(), 1u);
    EXPECT_EQ(t.s().trail_length, 50);
    // The canvas shows it in grey.
    t.host.clear_calls();
    t.g.update(t.host, 16);
    EXPECT_EQ(t.host.trace_of({"clear_canvas", "draw_canvas_line"}),
              (std::vector<std::string>{"clear_canvas()", "draw_canvas_line(" +
                                                              std::to_string(canvas_colour(0xcccc, 0xcccc, 0xcccc)) +
                                                              ", 100, 100, 150, 100)"}));
}

TEST(LassoCapture, scores_the_caught_robots_and_comments_by_what_the_loop_held)
{
    struct Case {
        const char* name;
        std::vector<size_t> robots;  // placed inside the loop
        bool part;
        int16_t points;
        int16_t caught;
        std::vector<std::string> sounds;
    };
    // Two ordinary robots bring 20 points each and robot 8 brings 25. A spoken comment needs more
    // than the single robot of the second case, a loop holding just a part gets a laugh, and an
    // empty loop is still thrown, but in silence.
    const Case cases[] = {
        {"two robots", {0, 1}, false, 40, 2, {"play_sound(tamselcomment3, tamsel, false)"}},
        {"one jelly", {8}, false, 25, 1, {}},
        {"a part only", {}, true, 0, 0, {"play_sound(tamsellaugh3, tamsel, false)"}},
        {"nothing", {}, false, 0, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Lasso t;
        t.ready();
        float x = 120;
        for (size_t i : k.robots) {
            t.place(i, x, 130);
            // Steps of 40 put the second robot at 160 to 200, still inside the loop that ends at
            // 220.
            x += 40;
        }
        t.place(5, 500, 100);  // in play, outside the loop
        ObjectId part = 0;
        if (k.part) part = t.host.add_object({.tag = "PART", .number = 3, .bounds = ObjectRect{140, 140, 20, 20}});
        // The queued draw of 2 selects sound number 3, for the comment as well as for the laugh.
        t.host.random_queue = {2};
        t.close_square();
        EXPECT_EQ(t.s().phase, LassoPhase::Throwing);
        EXPECT_EQ(t.s().throw_points, k.points);
        EXPECT_EQ(t.s().caught, k.caught);
        EXPECT_EQ(t.s().caught_part.has_value(), k.part);
        for (size_t i : k.robots) {
            EXPECT_TRUE(t.bot(i).frozen);
            EXPECT_FALSE(t.bot(i).walker_walking);
        }
        EXPECT_FALSE(t.bot(5).frozen);
        std::vector<std::string> sounds = t.sounds();
        // Whether the throw has already begun depends on the turn and is tested elsewhere, so its
        // sound is left out of the comparison.
        std::erase(sounds, "play_sound(lassothrow, cbmgc, false)");
        EXPECT_EQ(sounds, k.sounds);
        (void)part;
    }
}

TEST(LassoCapture, turns_first_and_throws_once_the_turn_is_done)
{
    Lasso t;
    t.ready();
    t.place(0, 130, 130);
    t.close_square();
    t.host.clear_calls();
    // Target (150, 150) from the centre (400, 300): 291 pixels, a long throw.
    EXPECT_NEAR(t.s().throw_distance, 291.5f, 0.1f);
    ASSERT_NE(t.tams().walker_turn, 0);
    // scene_flag on the character's controller marks a throw that still waits for the turn; update
    // clears it when the throw starts.
    EXPECT_TRUE(labp_controller(t.w(), t.player)->scene_flag);
    t.g.update(t.host, 16);
    EXPECT_EQ(t.host.count("stop_sound"), 0u);  // still turning
    // Ends the turn by hand, as the fixture only has to show that the next update notices it.
    t.tams().walker_turn = 0;
    t.host.clear_calls();
    t.g.update(t.host, 16);
    EXPECT_EQ(t.tams().anim.current, "attack03");
    EXPECT_FALSE(labp_controller(t.w(), t.player)->scene_flag);
    EXPECT_EQ(t.host.trace_of({"stop_sound", "play_sound"}),
              (std::vector<std::string>{"stop_sound(lassoswing)", "play_sound(lassothrow, cbmgc, false)"}));
}

TEST(LassoCapture, throw_animation_follows_the_distance)
{
    struct Case {
        float target_x;
        const char* anim;
    };
    // The robot's centre is level with the character's centre (400, 300).
    for (const Case& k : {Case{300, "attack02"}, Case{250, "attack01"}, Case{150, "attack03"}}) {
        SCOPED_TRACE(k.anim);
        Lasso t;
        t.ready();
        t.tams().walker_turn_speed = 20000;  // any turn is small enough to throw at once
        // The loop is 60 pixels wide around the target: for 300 it runs from 270 to 330. Its last
        // stroke leans 5 pixels inwards, so it crosses the top edge instead of ending on its
        // corner.
        const auto l = static_cast<int16_t>(k.target_x - 30), r = static_cast<int16_t>(l + 60);
        t.s().last_x = l;
        t.s().last_y = 270;
        t.place(0, k.target_x - 20, 280);
        t.move({{r, 270}, {r, 330}, {l, 330}, {l + 5, 250}});
        EXPECT_EQ(t.tams().anim.current, k.anim);
    }
}

TEST(LassoResolve, kills_the_caught_robots_scores_and_takes_a_new_part)
{
    Lasso t;
    t.ready();
    // Set after ready(), so nothing that enter does to the mode can replace it.
    t.b().mode = SceneMode::Collecting;
    t.place(0, 120, 130);
    t.place(1, 160, 130);
    const ObjectId part = t.host.add_object({.tag = "PART", .number = 3, .bounds = ObjectRect{140, 170, 20, 20}});
    t.close_square();
    // The catch is settled by the end of the throw animation, not by closing the loop. The
    // mixed-case name shows that the character is matched without regard to case, as other tests
    // pass it in lower case.
    t.g.anim_ended(t.host, "TamsRope", "attack03");
    EXPECT_EQ(t.bot(0).anim.current, "death");
    EXPECT_EQ(t.bot(1).anim.current, "death");
    EXPECT_EQ(t.b().float_points, 40);
    EXPECT_EQ(t.b().float_x, 160);  // the last robot started
    EXPECT_TRUE(t.host.object(part)->hidden);
    EXPECT_EQ(area_progress(t.host.progress_block, 4).item_flags[3], 1);
    EXPECT_EQ(t.b().collected, 1);
    EXPECT_EQ(t.host.popups, (std::vector<FakeHost::Popup>{{4, 3, true}}));
    EXPECT_EQ(t.b().effect_colour, 0);
    EXPECT_EQ(t.b().effect_x, 150);
    // The part's centre is at x 140 + 10 = 150, which is where its effect is placed.
    EXPECT_EQ(t.b().effect_time, 2000);
    EXPECT_EQ(t.s().phase, LassoPhase::Ready);
    EXPECT_TRUE(t.s().trail.empty());
}

TEST(LassoResolve, an_owned_part_is_only_hidden_and_a_running_sparkle_is_kept)
{
    Lasso t;
    t.ready();
    // Set after ready() on purpose: enter counts the parts already owned, so an earlier flag would
    // make collected start at 1 instead of 0.
    area_progress(t.host.progress_block, 4).item_flags[3] = 1;
    const ObjectId part = t.host.add_object({.tag = "PART", .number = 3, .bounds = ObjectRect{140, 140, 20, 20}});
    // A non-zero time stands for an effect in progress; the owned part must change neither its
    // time nor its colour.
    t.b().effect_time = 1000;
    t.b().effect_colour = 1;  // a powerup's sparkle
    t.close_square();
    t.host.clear_calls();
    t.g.anim_ended(t.host, "tamsrope", "attack02");
    EXPECT_EQ(t.host.trace_of({"set_object_hidden", "object_command", "show_item_popup"}),
              (std::vector<std::string>{"set_object_hidden(" + std::to_string(part) + ", true)",
                                        "object_command(" + std::to_string(part) + ", vt4c, [])"}));
    EXPECT_EQ(t.b().collected, 0);
    EXPECT_EQ(t.b().effect_colour, 1);
    EXPECT_EQ(t.b().effect_time, 1000);
}

TEST(LassoResolve, a_caught_box_gives_its_powerup)
{
    Lasso t;
    t.ready();
    const ObjectId box = t.host.add_object({.tag = "PRUP", .number = 3, .bounds = ObjectRect{140, 140, 20, 20}});
    t.close_square();
    t.g.anim_ended(t.host, "tamsrope", "attack01");
    EXPECT_TRUE(t.host.object(box)->hidden);
    // Colour 1 marks a powerup's effect, where a new part uses 0.
    EXPECT_EQ(t.b().effect_colour, 1);
    EXPECT_EQ(t.b().effect_interval, 5);
}

TEST(LassoScore, a_double_catch_near_the_top_stays_within_32000)
{
    Lasso t;
    t.ready();
    // The two robots bring 40 points, and 31990 + 40 would pass the limit by 30.
    t.b().score = 31990;
    t.place(0, 120, 130);
    t.place(1, 160, 130);
    t.close_square();
    t.g.anim_ended(t.host, "tamsrope", "attack03");
    // The points are not added at once but over the following frames; 200 frames of 16 ms give
    // them 3.2 seconds to arrive.
    for (int i = 0; i < 200; ++i) t.g.update(t.host, 16);
    EXPECT_EQ(t.b().score, kMaxScore);
}

// ---- robots -------------------------------------------------------------------------------

TEST(LassoSpawnPoints, take_even_ladders_and_ropes_on_screen)
{
    Lasso t;
    t.host.add_object({.tag = "ROPE", .bounds = ObjectRect{700, 20, 20, 20}});  // off screen
    t.host.add_object({.tag = "LADD", .bounds = ObjectRect{1300, 20, 40, 80}, .fields = {{746, 2}}});
    t.g.enter(t.host);
    // ladder1 is left out as odd and off screen, and the two objects added here as off screen. The
    // ids come in a fixed order, rope first, which the release test uses when it draws spawn point
    // 0.
    EXPECT_EQ(t.s().spawn_points, (std::vector<ObjectId>{t.rope, t.ladder0}));
    EXPECT_EQ(t.s().release_time, 0.5f);
}

TEST(LassoRelease, sends_a_robot_at_the_player_from_a_spawn_point)
{
    Lasso t;
    t.ready();
    t.s().waves_done = 2;
    // Timers count in seconds while update takes milliseconds: one 16 ms frame is 0.016 s and runs
    // this one out.
    t.s().release_time = 0.01f;
    // Robot 3; spawn point 0 (the rope); then the 1.5 s wait, and no short one.
    t.host.random_queue = {13, 0, 0, 5};
    t.g.update(t.host, 16);
    const Actor& a = t.bot(3);
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.position.x, 10);  // rope centre 30 less half of 40
    EXPECT_EQ(a.position.y, 10);
    EXPECT_FLOAT_EQ(a.move_speed, 0.025f);
    EXPECT_TRUE(a.walker_walking);
    EXPECT_TRUE(a.walker_fast);
    EXPECT_EQ(t.s().release_time, 1.5f);
    EXPECT_EQ(t.sounds(), (std::vector<std::string>{"play_sound(spider, cbmgc, true)"}));
}

TEST(LassoRelease, with_every_robot_in_play_only_the_timer_runs)
{
    struct Case {
        int16_t waves;
        uint32_t v;
        float wait;
    };
    // v mod (12 - waves) == 1 picks the short wait; waves 12 must not divide by zero.
    for (const Case& k : {Case{0, 13, 0.5f}, Case{0, 14, 2.5f}, Case{3, 10, 0.5f}, Case{12, 1, 2.5f}}) {
        SCOPED_TRACE(k.waves);
        Lasso t;
        t.ready();
        for (size_t i = 0; i < 10; ++i) t.place(i, 0, 0);
        t.s().waves_done = k.waves;
        t.s().release_time = 0;
        t.host.random_queue = {1, k.v};
        const uint32_t before = t.host.random_draws;
        t.g.update(t.host, 16);
        EXPECT_EQ(t.s().release_time, k.wait);
        // Just the two draws for the wait: no robot and no spawn point may be drawn when nobody is
        // free, or later draws would shift.
        EXPECT_EQ(t.host.random_draws, before + 2);
    }
}

TEST(LassoTouch, kills_the_character_and_settles_a_pending_catch_unless_the_last_life)
{
    struct Case {
        const char* name;
        int16_t lives;
        const char* anim;  // the character's animation at the touch
        bool throw_pending;
        bool resolved;
    };
    // A catch is settled at the touch if the rope is still swinging or the character is turning.
    // It is not once the throw animation runs, nor on the last life, when the game is about to
    // end.
    const Case cases[] = {
        {"swinging", 5, "ropeidle", false, true},
        {"turning to throw", 5, "ropeidle", true, true},
        {"throw made", 5, "attack01", false, false},
        {"last life", 1, "ropeidle", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Lasso t;
        t.ready();
        t.b().lives = k.lives;
        t.place(2, 120, 130);  // caught below
        t.close_square();
        labp_controller_mut(t.w(), t.player)->scene_flag = k.throw_pending;
        t.tams().anim.current = k.anim;
        // The robot covers 375 to 415 by 275 to 315, which includes the character's centre (400,
        // 300).
        t.place(0, 375, 275);  // over the character's centre
        t.bot(0).walker_walking = true;
        // Keeps the release timer from running out in this update, so no other robot enters the
        // scene.
        t.s().release_time = 10;
        t.host.clear_calls();
        t.g.update(t.host, 16);
        EXPECT_EQ(t.bot(2).anim.current == "death", k.resolved);
        EXPECT_TRUE(t.tams().frozen);
        EXPECT_EQ(t.tams().anim.current, "death");
        EXPECT_FALSE(t.bot(0).walker_walking);
        EXPECT_EQ(t.bot(0).anim.current, "idle1");
        EXPECT_EQ(t.host.trace_of({"stop_sound"}), (std::vector<std::string>{"stop_sound(lassoswing)"}));
    }
}

TEST(LassoDeath, costs_a_life_and_pauses_or_ends_the_game)
{
    struct Case {
        int16_t lives;
        int16_t removed;
        LassoPhase phase;
        bool over;
    };
    // The second case has ten removals on record, so the wave ends instead of starting again with
    // a pause. The third loses its last life, which ends the game and leaves the phase as it was.
    for (const Case& k : {Case{3, 4, LassoPhase::Ready, false}, Case{3, 10, LassoPhase::WaveOver, false},
                          Case{1, 4, LassoPhase::Ready, true}}) {
        SCOPED_TRACE(k.lives * 100 + k.removed);
        Lasso t;
        t.ready();
        t.b().mode = SceneMode::Lives;
        t.b().lives = k.lives;
        t.s().removed = k.removed;
        t.place(4, 10, 10);
        t.tams().frozen = true;
        // The life is lost when the death animation ends, not at the touch that started it.
        t.g.anim_ended(t.host, "tamsrope", "death");
        EXPECT_EQ(t.b().lives, k.lives - 1);
        EXPECT_EQ(t.b().game_over, k.over);
        EXPECT_EQ(t.s().phase, k.phase);
        if (k.over) {
            EXPECT_TRUE(t.bot(4).active);  // no retreat: the game is over
            EXPECT_EQ(t.b().end_time, 2.5f);
            EXPECT_TRUE(t.host.bars_half_requested);
        } else {
            EXPECT_FALSE(t.bot(4).active);
            EXPECT_FALSE(t.tams().frozen);
            EXPECT_EQ(t.b().intro_time, k.phase == LassoPhase::Ready ? 2.5f : 0.0f);
            // After the tenth removal the character is on its way to the ladder instead.
            if (k.phase == LassoPhase::Ready) {
                EXPECT_EQ(t.tams().anim.current, "ropeidle");
            }
            EXPECT_EQ(t.tams().walker_walking, k.phase == LassoPhase::WaveOver);
            EXPECT_EQ(t.s().awaiting_arrival, k.phase == LassoPhase::WaveOver);
        }
    }
}

TEST(LassoRemoval, the_tenth_removal_sends_robots_to_the_ropes_and_the_character_to_the_ladder)
{
    Lasso t;
    t.ready();
    t.place(0, 30, 200);  // level with the rope's centre x: product 0
    t.s().removed = 9;
    // The output names a robot by its actor index, not by its number from 0 to 9, hence the lookup
    // in bots.
    t.w().output.push_back({ActorOutput::Robot{t.bots[5], RobotCall{RobotCall::Removed{}}}});
    t.g.update(t.host, 16);
    EXPECT_EQ(t.s().removed, 10);
    EXPECT_EQ(t.s().phase, LassoPhase::WaveOver);
    EXPECT_TRUE(t.bot(0).walker_walking);
    EXPECT_TRUE(t.bot(0).walker_fast);
    EXPECT_TRUE(t.tams().walker_walking);
    EXPECT_TRUE(t.s().awaiting_arrival);
    // A robot of the same loop dying after the wave ended does not end it again.
    t.g.anim_ended(t.host, "tamsrope", "walk");
    ASSERT_EQ(t.s().phase, LassoPhase::Moving);
    t.w().output.push_back({ActorOutput::Robot{t.bots[6], RobotCall{RobotCall::Removed{}}}});
    t.g.update(t.host, 16);
    // The count can pass ten here, so the end of a wave has to depend on the phase as well;
    // otherwise the character would be sent to a ladder in the middle of a scroll.
    EXPECT_EQ(t.s().phase, LassoPhase::Moving);
    EXPECT_EQ(t.s().ladder, 1);
}

// ---- waves ------------------------------------------------------------------------------------

TEST(LassoWave, each_ladder_scrolls_its_own_way)
{
    struct Case {
        int16_t ladder;
        int32_t code, distance;
    };
    // Even ladder numbers are the exits of a wave and odd ones the entrances after the scroll, so
    // only even ones appear. Codes 3 and 0 go with 640 pixels, codes 1 and 4 with 480.
    for (const Case& k : {Case{0, 3, 640}, Case{2, 1, 480}, Case{4, 0, 640}, Case{6, 1, 480}, Case{8, 3, 640},
                          Case{10, 3, 640}, Case{12, 4, 480}, Case{14, 4, 480}}) {
        SCOPED_TRACE(k.ladder);
        Lasso t;
        t.ready();
        // These three fields together stand for a character on its way to the exit; the walk's end
        // then counts as the arrival and starts the scroll.
        t.s().phase = LassoPhase::WaveOver;
        t.s().ladder = k.ladder;
        t.s().awaiting_arrival = true;
        t.host.random_queue = {4};
        t.g.anim_ended(t.host, "tamsrope", "walk");
        EXPECT_EQ(t.host.scroll_direction, k.code);
        EXPECT_EQ(t.host.scroll_queued, k.distance);
        EXPECT_EQ(t.sounds(), (std::vector<std::string>{"play_sound(tamselcomment5, tamsel, false)"}));
        EXPECT_EQ(t.s().ladder, k.ladder + 1);
        EXPECT_EQ(t.s().phase, LassoPhase::Moving);
    }
}

TEST(LassoWave, the_scroll_end_sends_the_character_to_the_next_ladder_and_its_arrival_starts_a_wave)
{
    Lasso t;
    t.ready();
    t.place(7, 100, 100);
    t.s().phase = LassoPhase::Moving;
    t.s().ladder = 1;
    t.s().removed = 10;
    // The ladder's centre is 660 + 20 = 680 in the scene, and a view of -100 brings it to 580 on
    // screen, within reach of the walk.
    t.host.view = {-100, 0};  // ladder 1 now at screen x 580
    t.g.scroll_done(t.host);
    EXPECT_FALSE(t.bot(7).active);
    EXPECT_TRUE(t.tams().walker_walking);
    EXPECT_TRUE(t.s().awaiting_arrival);
    t.host.random_queue = {1};
    t.g.anim_ended(t.host, "tamsrope", "walk");
    EXPECT_EQ(t.s().phase, LassoPhase::Waiting);
    // Arriving at odd ladder 1 moves on to exit ladder 2 and resets the counts for the new wave,
    // without another scroll.
    EXPECT_EQ(t.s().ladder, 2);
    EXPECT_EQ(t.s().pickup_time, 4.0f);
    EXPECT_EQ(t.s().removed, 0);
    EXPECT_EQ(t.s().pickups_shown, 0);
}

// Arrivals come as the controller's animation end and as the walker's event;
// either alone advances the wave, both together only once.
TEST(LassoWave, one_arrival_advances_the_wave_once_whichever_way_it_is_reported)
{
    struct Case {
        const char* name;
        bool anim_end, actor_event;
    };
    for (const Case& k :
         {Case{"event only", false, true}, Case{"anim end only", true, false}, Case{"both", true, true}}) {
        SCOPED_TRACE(k.name);
        Lasso t;
        t.ready();
        t.s().phase = LassoPhase::WaveOver;
        t.s().ladder = 0;
        t.s().awaiting_arrival = true;
        // This report is handled inside update, so in the third case the direct call below finds
        // the phase already at Moving and must change nothing: ladder 1 and one scroll, not ladder
        // 2 and two.
        if (k.anim_end) t.w().output.push_back({ActorOutput::AnimEnded{"tamsrope", "walk", t.player}});
        t.g.update(t.host, 16);
        if (k.actor_event) t.g.anim_ended(t.host, "tamsrope", "walk");
        EXPECT_EQ(t.s().phase, LassoPhase::Moving);
        EXPECT_EQ(t.s().ladder, 1);
        EXPECT_EQ(t.s().waves_done, 1);
        EXPECT_EQ(t.host.count("queue_scroll"), 1u);
    }
}

TEST(LassoWave, ladder_16_wins_once)
{
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded);
        Lasso t;
        t.ready();
        t.b().result_recorded = recorded;
        t.s().phase = LassoPhase::WaveOver;
        t.s().ladder = 16;
        t.s().awaiting_arrival = true;
        t.g.anim_ended(t.host, "tamsrope", "walk");
        EXPECT_TRUE(t.b().result_recorded);
        EXPECT_EQ(t.host.count("queue_scroll"), 0u);
        // With the result already recorded the progress must not be written again, so completed
        // stays at its starting 0. The ladder number and phase still advance, but no further
        // scroll is queued.
        EXPECT_EQ(area_progress(t.host.progress_block, 4).completed[4], recorded ? 0 : 1);
        EXPECT_EQ(t.s().phase, LassoPhase::Moving);
        EXPECT_EQ(t.s().ladder, 17);
    }
}

TEST(LassoWave, a_missing_ladder_only_stops_the_swing)
{
    Lasso t;
    t.ready();
    // The fixture has no ladder 6, so there is nowhere to walk to. awaiting_arrival has to stay
    // false, or a later walk's end would be taken for an arrival.
    t.s().ladder = 6;
    t.s().phase = LassoPhase::Moving;
    t.g.scroll_done(t.host);
    EXPECT_FALSE(t.tams().walker_walking);
    EXPECT_FALSE(t.s().awaiting_arrival);
    EXPECT_EQ(t.host.trace_of({"stop_sound"}), (std::vector<std::string>{"stop_sound(lassoswing)"}));
}

// ---- opening, pickups, lifecycle ---------------------------------------------------------------

TEST(LassoOpening, nothing_moves_for_2_5_seconds_unless_a_key_ends_the_pause)
{
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key);
        Lasso t;
        t.g.enter(t.host);
        EXPECT_EQ(t.b().lives, 5);
        EXPECT_EQ(t.b().intro_time, 2.5f);
        EXPECT_TRUE(t.g.input_blocked(t.host));
        if (key) t.g.key_down(t.host, {0, 0, 0, 'x'});
        int frames = 0;
        // The limit of 400 frames ends the loop if the phase never changes. Without a key the
        // pause takes 2.5 s / 16 ms = 156.25 frames, hence at least 156 below.
        while (t.s().phase == LassoPhase::Waiting && frames < 400) {
            t.g.update(t.host, 16);
            ++frames;
        }
        if (key)
            EXPECT_LE(frames, 2);
        else
            EXPECT_GE(frames, 156);
        EXPECT_EQ(t.s().phase, LassoPhase::Ready);
    }
}

TEST(LassoPickups, show_unowned_hidden_pickups_once_then_hide_those_still_shown)
{
    Lasso t;
    area_progress(t.host.progress_block, 4).item_flags[2] = 1;
    const ObjectId owned = t.host.add_object({.tag = "PART", .number = 2, .bounds = ObjectRect{100, 100, 20, 20}});
    const ObjectId fresh = t.host.add_object({.tag = "PART", .number = 5, .bounds = ObjectRect{200, 100, 20, 20}});
    const ObjectId box = t.host.add_object({.tag = "PRUP", .number = 4, .bounds = ObjectRect{300, 100, 20, 20}});
    const ObjectId far = t.host.add_object({.tag = "PRUP", .number = 1, .bounds = ObjectRect{900, 100, 20, 20}});
    t.ready();
    // enter counted the one part owned beforehand and hid all four pickups, wherever they stand.
    EXPECT_EQ(t.b().collected, 1);
    for (ObjectId id : {owned, fresh, box, far}) EXPECT_TRUE(t.host.object(id)->hidden);
    // Holds back robot releases, which would otherwise use up the random draw queued for the
    // pickups.
    t.s().release_time = 100;
    t.s().pickup_time = 0.001f;
    t.host.random_queue = {0};
    t.g.update(t.host, 16);
    EXPECT_TRUE(t.host.object(owned)->hidden);
    EXPECT_FALSE(t.host.object(fresh)->hidden);
    EXPECT_FALSE(t.host.object(box)->hidden);
    EXPECT_TRUE(t.host.object(far)->hidden);
    EXPECT_EQ(t.s().pickup_time, 10.0f);
    EXPECT_EQ(t.sounds(), (std::vector<std::string>{"play_sound(stoppickup, powerups, false)"}));
    // The second expiry has to set the hidden flag rather than toggle it, or this box would
    // reappear.
    t.host.object(box)->hidden = true;  // taken by a loop meanwhile
    t.s().pickup_time = 0.001f;
    t.g.update(t.host, 16);
    EXPECT_TRUE(t.host.object(fresh)->hidden);
    EXPECT_TRUE(t.host.object(box)->hidden);
    EXPECT_EQ(t.s().pickups_shown, 2);
}

TEST(LassoLifecycle, enter_installs_the_open_map_and_leave_hides_the_canvas)
{
    Lasso t;
    t.g.enter(t.host);
    const WalkMap& m = t.w().walk_maps[0];
    EXPECT_EQ(m.half, 32.0f);
    EXPECT_EQ(m.cell_size, 12.0f);
    // With half at 32 the grid is 64 cells wide, 768 pixels at 12 each. From -64 it reaches 704,
    // so robots can walk 64 pixels beyond either side of the screen.
    EXPECT_EQ(m.origin_x, -64.0f);
    EXPECT_EQ(m.origin_y, -64.0f);
    EXPECT_TRUE(std::all_of(m.cells.begin(), m.cells.end(), [](uint8_t c) { return c == 0; }));
    // robot_rows turns a robot's number into its actor index, in the same order as the fixture's
    // list.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(t.s().robot_rows[i], t.bots[i]);
    EXPECT_EQ(t.host.sound_banks, (std::vector<std::string>{"powerups", "parts", "cbmgc", "tamsel"}));
    EXPECT_TRUE(t.host.canvas_shown);
    t.g.leave(t.host);
    EXPECT_FALSE(t.host.canvas_shown);
    EXPECT_FALSE(t.s().canvas_on);
}

TEST(LassoLifecycle, end_dialog_answers_comment_and_restart_or_quit)
{
    Lasso t;
    // The restart step names the current scene, so the host has to know it before the call;
    // quitting goes to cbload01 instead.
    t.host.scene = "cbmgc01";
    t.g.restart_with_comment(t.host);
    t.g.quit_with_comment(t.host);
    EXPECT_EQ(t.sounds(), (std::vector<std::string>{"play_sound(tamselcomment8, tamsel, false)",
                                                    "play_sound(tamseloh, tamsel, false)"}));
    EXPECT_EQ(t.host.flow_steps, (std::vector<std::string>{"script trans6 cbmgc01", "script trans5 cbload01"}));
}

TEST(LassoLifecycle, runs_without_an_actor_world)
{
    Lasso t;
    t.host.world.reset();
    t.g.enter(t.host);
    t.b().intro_time = 0;
    // 1.6 seconds of frames, longer than the first release wait of 0.5 s seen above. The phase
    // still reaches Ready, but with no character in the scene the pointer draws no trail.
    for (int i = 0; i < 100; ++i) t.g.update(t.host, 16);
    t.g.pointer_moved(t.host, 300, 300);
    EXPECT_EQ(t.s().phase, LassoPhase::Ready);
    EXPECT_TRUE(t.s().trail.empty());
}

}  // namespace
}  // namespace vask
