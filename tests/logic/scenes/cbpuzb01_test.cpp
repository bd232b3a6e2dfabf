/*
 * Plays the machine-building puzzle on a sprite host: fifteen parts lie in a scrolling tray and
 * must be dragged onto their targets in a fixed assembly order. Parts sets up the host and offers
 * the steps grab, drop and fit, while the tests check the scene's state, the positions of objects
 * and the recorded calls. The random queue decides which part a tray slot gets, so most tests
 * enter through enter_in_order(), which makes slot and part numbers equal. A drop is tested in
 * screen coordinates against the scrolled machine, so the view offset matters to the targets. The
 * last part fitted records the result and starts the final movie, whose end moves the flow on.
 */
#include "logic/scenes/cbpuzb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/scenes/sprite_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// The part number of each target object "partNN": the inverse of the target table.
constexpr std::array<int16_t, 15> kTargetOwner = {4, 9, 5, 11, 0, 8, 1, 10, 2, 6, 13, 12, 3, 7, 14};

// The parts scene with fifteen parts of `width` pixels and their targets laid
// out in a row of 40-pixel squares at y 100.
struct Parts {
    explicit Parts(float width = 30)
    {
        host.number_generic_lines();
        host.scene = "cbpuzb01";
        for (int i = 1; i <= 15; ++i) {
            // Object names count from 01 and the arrays from 0, so part number 8 is the object
            // "parts09".
            parts[i - 1] =
                host.add_object({.name = fmt::format("parts{:02}", i), .bounds = ObjectRect{0, 0, width, 40}});
            targets[i - 1] = host.add_object(
                {.name = fmt::format("part{:02}", i), .hidden = true, .bounds = ObjectRect{i * 40.0f, 100, 40, 40}});
        }
        for (const char* n : {"leftarrow", "rightarrow"}) host.add_object({.name = n});
        for (const char* n : {"a", "a1"}) host.add_object({.name = n, .bounds = ObjectRect{0, 0, 10, 10}});
    }

    SpriteHost host;
    PartsPuzzle scene;
    // These references point into `scene`, so it must be declared before them, and a copied Parts
    // would still refer to the scene of the original.
    PartsPuzzleState& s = scene.state_mut();
    SceneBase& b = scene.base_mut();
    std::array<ObjectId, 15> parts{};
    std::array<ObjectId, 15> targets{};

    // Enters with slot s holding part s.
    void enter_in_order()
    {
        // The shuffle takes its numbers from this queue. The values 0 to 14 hold no repeat, so
        // slot i gets part i.
        for (uint32_t i = 0; i < 15; ++i) host.random_queue.push_back(i);
        scene.enter(host);
        host.clear_calls();
    }
    ObjectRect part(int16_t n) { return *host.object(parts[static_cast<size_t>(n)])->bounds; }
    // The middle of target "partNN" owned by part n.
    std::pair<int32_t, int32_t> target_of(int16_t n)
    {
        // Target index t starts at x (t + 1) * 40 and is 40 wide, which puts its middle 20 further
        // on. Part 8 is at index 5, the object "part06", with its middle at x 260.
        for (size_t t = 0; t < 15; ++t)
            if (kTargetOwner[t] == n) return {static_cast<int32_t>(t + 1) * 40 + 20, 120};
        return {0, 0};
    }
    void grab(int16_t n)
    {
        const ObjectRect r = part(n);
        // Five pixels inside the corner, because a point on the edge of a part doesn't hit it when
        // hovering.
        scene.button_down(host, InputEvent{static_cast<int32_t>(r.x) + 5, static_cast<int32_t>(r.y) + 5, 0, 0});
    }
    void drop(int32_t x, int32_t y) { scene.button_up(host, InputEvent{x, y, 0, 0}); }
    // Fits part n by dragging it onto its target in the scrolled machine.
    void fit(int16_t n)
    {
        grab(n);
        const auto [x, y] = target_of(n);
        // The target appears shifted by the view. With the view at -200, the middle of part 8's
        // target at 260 is dropped on at 60.
        drop(x + host.view.x, y);
    }
};

// Joins the helpers to a test fixture with the default part width. Tests that need another width,
// or their own random queue, build a Parts themselves.
struct PartsPuzzleTest : ::testing::Test, Parts {};

TEST_F(PartsPuzzleTest, entering_shuffles_the_parts_and_lays_out_the_tray)
{
    host.random_queue = {3, 18, 5, 3};  // 3, a repeat of 3, then 5
    scene.enter(host);
    EXPECT_EQ(s.part_numbers[0], 3);
    EXPECT_EQ(s.part_numbers[1], 5);
    // The queue settles just the first two slots. Comparing the sorted numbers with 0..14 shows
    // that the rest were filled with no part lost or doubled.
    std::array<int16_t, 15> sorted = s.part_numbers;
    std::sort(sorted.begin(), sorted.end());
    std::array<int16_t, 15> all;
    std::iota(all.begin(), all.end(), int16_t{0});
    EXPECT_EQ(sorted, all);
    EXPECT_EQ(b.area, 4);
    EXPECT_EQ(b.game, 5);
    EXPECT_EQ(host.sound_banks, (std::vector<std::string>{"parts", "cbpuzb"}));
    ASSERT_TRUE(s.test_sprite);
    EXPECT_EQ(host.object(*s.test_sprite)->depth, 10100);
    // 15 x 30 pixels fit: centred from x 95, arrows hidden.
    EXPECT_EQ(host.object(parts[3])->position, (LogicPos3{95, 396, 0}));
    EXPECT_EQ(host.object(parts[5])->position, (LogicPos3{125, 396, 0}));
    EXPECT_TRUE(host.object_named("leftarrow")->hidden);
    EXPECT_TRUE(host.object_named("rightarrow")->hidden);

    // Leaving must remove the sprite that entering created, and nothing else.
    scene.leave(host);
    EXPECT_FALSE(s.test_sprite);
    EXPECT_EQ(host.removed.size(), 1u);
}

TEST(PartsPuzzleShuffle, a_random_source_stuck_on_one_value_still_gives_every_part)
{
    Parts t;
    // A shuffle that merely redrew on a repeat would use up this whole queue without finding a
    // second part, so it must have another way to fill the slots.
    t.host.random_queue.assign(20000, 7);
    t.scene.enter(t.host);
    std::array<int16_t, 15> sorted = t.s.part_numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted[0], 0);
    EXPECT_EQ(sorted[14], 14);
    // Fifteen whole numbers from 0 to 14 without a duplicate must be each part once.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(PartsPuzzleTray, only_the_parts_that_fit_570_pixels_show_and_the_arrows_scroll)
{
    Parts t(50);  // 750 pixels: the first 11 fit (550)
    t.enter_in_order();
    t.scene.layout_tray(t.host);
    // Eleven parts of 50 pixels are 550 wide, and centring them on 640 gives (640 - 550) / 2 = 45.
    EXPECT_EQ(t.host.object(t.parts[0])->position->x, 45);
    EXPECT_FALSE(t.host.object(t.parts[10])->hidden);
    EXPECT_TRUE(t.host.object(t.parts[11])->hidden);
    EXPECT_FALSE(t.host.object_named("leftarrow")->hidden);

    t.s.placed[14] = 1;
    // Function 20 scrolls the tray back and 30 forward, and both wrap around and skip placed
    // slots. Back from 0 comes 14, which is placed, so 13; forward from 13 passes 14 and ends at
    // 0. Number 25 does nothing.
    t.scene.script_function(t.host, 20, -1);
    EXPECT_EQ(t.s.tray_start, 13) << "back past the placed slot 14";
    EXPECT_EQ(t.host.object(t.parts[13])->position->x, 45);
    t.scene.script_function(t.host, 30, -1);
    EXPECT_EQ(t.s.tray_start, 0);
    t.scene.script_function(t.host, 25, -1);
    EXPECT_EQ(t.s.tray_start, 0);

    // 570 pixels of unplaced parts fit: the arrows hide and stay hidden, scrolling stops.
    t.s.placed[14] = 0;
    for (size_t i = 0; i < 3; ++i) t.s.placed[i] = 1;
    // Twelve parts are left: 20 + 11 * 50 = 570 pixels, exactly the limit, which still counts as
    // fitting. One pixel more lets the tray scroll again, from slot 0 past the placed 1 and 2 to
    // 3.
    for (size_t i = 3; i < 15; ++i) t.host.object(t.parts[i])->bounds->width = i == 3 ? 20 : 50;
    t.scene.layout_tray(t.host);
    EXPECT_TRUE(t.host.object_named("leftarrow")->hidden);
    t.scene.script_function(t.host, 30, -1);
    EXPECT_EQ(t.s.tray_start, 0);
    t.host.object(t.parts[3])->bounds->width = 21;  // 571
    t.scene.script_function(t.host, 30, -1);
    EXPECT_EQ(t.s.tray_start, 3);
    EXPECT_TRUE(t.host.object_named("leftarrow")->hidden);
}

TEST_F(PartsPuzzleTest, a_part_fits_only_on_its_own_target_and_in_assembly_order)
{
    enter_in_order();
    ASSERT_EQ(kAssemblyOrder[0], 8);
    struct Case {
        std::string what;
        int16_t part;
        int16_t view_x;
        int32_t dx;  // added to the target's middle
        bool fits;
    };
    // The cases share one scene, so the successful drop comes last; the failed ones before it must
    // leave part 8 in the tray. An offset of 40 is one whole square and lands on the neighbouring
    // target.
    for (const Case& c : {
             Case{"out of order", 2, 0, 0, false},
             Case{"off its target", 8, 0, 40, false},
             Case{"target with the view ignored", 8, -200, 0, false},
             Case{"target in the scrolled machine", 8, -200, -200, true},
         }) {
        host.view = ViewOffset{c.view_x, 0};
        host.clear_calls();
        const ObjectRect home = part(c.part);
        grab(c.part);
        EXPECT_TRUE(s.dragging) << c.what;
        // A held part moves to z -50, and a failed drop must put it back at 0.
        EXPECT_EQ(host.object(parts[static_cast<size_t>(c.part)])->position->z, -50) << c.what;
        const auto [x, y] = target_of(c.part);
        drop(x + c.dx, y);
        EXPECT_FALSE(s.dragging);
        EXPECT_EQ(s.placed[static_cast<size_t>(c.part)] != 0, c.fits) << c.what;
        const Trace sounds = host.trace_of({"play_sound", "object_command"});
        // The order of the two calls differs: a fit plays its sound before the command, while a
        // miss sends the command before the sound.
        ASSERT_EQ(sounds.size(), 2u);
        if (c.fits) {
            EXPECT_TRUE(sounds[0].starts_with("play_sound(qjgood")) << c.what;
            EXPECT_TRUE(sounds[1].ends_with(", e0_vt4c, [])"));
            EXPECT_TRUE(host.object(parts[8])->hidden);
            EXPECT_FALSE(host.object(targets[5])->hidden) << "part 8 fits on part06";
        } else {
            EXPECT_TRUE(sounds[0].ends_with(", apply_scroll, [])")) << c.what;
            EXPECT_TRUE(sounds[1].starts_with("play_sound(H000")) << c.what;
            EXPECT_EQ(host.object(parts[static_cast<size_t>(c.part)])->position, (LogicPos3{home.x, home.y, 0}))
                << c.what;
        }
    }
}

TEST_F(PartsPuzzleTest, the_marker_shows_where_the_next_part_goes)
{
    enter_in_order();
    host.view = ViewOffset{-1000, 0};
    fit(8);
    const FakeObject* a1 = host.object_named("a1");
    EXPECT_FALSE(a1->hidden);
    // Marker positions belong to the machine, so the view shifts them: 1603 - 1000 = 603 is still
    // on the screen and no scrolling is queued.
    EXPECT_EQ(a1->bounds, (ObjectRect{1603 - 1000, 34, 10, 10}));
    EXPECT_TRUE(host.object_named("a")->hidden);
    EXPECT_EQ(host.scroll_queued, 0);
    host.clear_calls();
    host.view = ViewOffset{-1700, 0};
    fit(2);  // step 2's marker at 1765 - 1700
    // The marker would be at 1570 - 1700 = -130, left of the screen, so fitting this part must
    // queue a scroll that brings it back.
    fit(1);  // step 3's marker "a" at 1570 - 1700 is off the screen: scroll back
    EXPECT_EQ(host.scroll_queued, 320);
}

TEST_F(PartsPuzzleTest, hovering_names_the_part_under_the_pointer)
{
    enter_in_order();
    const ObjectRect r = part(6);
    scene.pointer_moved(host, static_cast<int32_t>(r.x) + 3, static_cast<int32_t>(r.y) + 3);
    EXPECT_EQ(b.last_item, 6);
    scene.pointer_moved(host, static_cast<int32_t>(r.x), static_cast<int32_t>(r.y) + 3);
    EXPECT_EQ(b.last_item, -1) << "the edge is outside";
    // While a part is held, hovering names nothing and other input is blocked.
    grab(6);
    scene.pointer_moved(host, 300, 300);
    EXPECT_EQ(b.last_item, -1);
    EXPECT_TRUE(scene.input_blocked(host));
}

TEST_F(PartsPuzzleTest, the_test_button_plays_the_failure_at_the_first_missing_step)
{
    enter_in_order();
    scene.button_down(host, InputEvent{600, 10, 0, 0});
    fit(8);
    fit(2);
    // This point is still on the button, while x 545 in the next click is just outside.
    scene.button_down(host, InputEvent{546, 63, 0, 0});
    scene.button_down(host, InputEvent{545, 10, 0, 0});  // beside the button
    // The movie number is the first missing step, counted from 1: nothing fitted gives fail01, two
    // parts fitted give fail03.
    EXPECT_EQ(host.flow_steps, (Trace{"movie fail01", "movie fail03"}));
    // Filling the slots directly skips the win that a last drop would start, so this shows that
    // the button has no failure to play once nothing is missing.
    s.placed.fill(1);
    scene.button_down(host, InputEvent{600, 10, 0, 0});
    EXPECT_EQ(host.flow_steps.size(), 2u);
}

TEST_F(PartsPuzzleTest, the_fifteenth_part_records_once_and_the_final_movie_moves_the_flow_on)
{
    enter_in_order();
    // Failure movies end through the same call as the final one, so it must not move the flow on
    // before the puzzle is won.
    scene.movie_finished(host);  // a "fail" movie ended
    EXPECT_TRUE(host.flow_steps.empty());
    for (int16_t n : kAssemblyOrder) {
        EXPECT_FALSE(scene.finished());
        fit(n);
    }
    EXPECT_TRUE(scene.finished());
    EXPECT_TRUE(b.result_recorded);
    EXPECT_EQ(host.flow_steps, Trace{"movie final"});
    // The win has already been handled by the last drop, so a second call must not start the final
    // movie again.
    scene.on_win(host);
    EXPECT_EQ(host.flow_steps.size(), 1u);

    for (bool story : {true, false}) {
        host.flow_steps.clear();
        host.set_story(story);
        scene.movie_finished(host);
        EXPECT_EQ(host.flow_steps, Trace{story ? "script trans2 cbbgt01" : "script trans3 cbload01"});
    }
}

TEST_F(PartsPuzzleTest, enter_pressed_and_released_while_holding_a_part_sends_it_home)
{
    enter_in_order();
    const ObjectRect home = part(8);
    grab(8);
    const InputEvent space{-1, -1, 0, kKeySpace};
    scene.key_down(host, space);
    EXPECT_TRUE(s.dragging);
    // Pressing the key leaves the drag alone and releasing it drops the part. The event's position
    // of -1, -1 is on no target, so the part goes home.
    scene.key_up(host, space);
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(s.placed[8], 0);
    EXPECT_EQ(host.object(parts[8])->position, (LogicPos3{home.x, home.y, 0}));
    EXPECT_FALSE(host.object(parts[8])->grab) << "grab offset taken";
}

TEST_F(PartsPuzzleTest, a_held_part_stays_under_the_pointer_when_the_view_scrolls_or_the_drag_is_cancelled)
{
    enter_in_order();
    const ObjectRect home = part(4);
    grab(4);
    scene.scroll_by(host, 30, 0);
    // Scrolling by 30 moves the held part 30 pixels to the left. Cancelling must return it to the
    // place it was taken from, not to this shifted one.
    EXPECT_EQ(host.object(parts[4])->position->x, home.x - 30);
    EXPECT_EQ(host.trace_of({"object_command"}).size(), 1u);
    scene.cancel_drag(host);
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(host.object(parts[4])->position, (LogicPos3{home.x, home.y, 0}));
    host.clear_calls();
    // With nothing held, neither scrolling nor cancelling may move a part.
    scene.scroll_by(host, 30, 0);
    EXPECT_EQ(host.count("set_actor_pos"), 0u);
    scene.cancel_drag(host);
    EXPECT_EQ(host.count("set_actor_pos"), 0u);
}

TEST(PartsPuzzleScene, the_factory_builds_it_and_a_lost_finish_outside_the_puzzle_mode_loses)
{
    FakeHost host;
    host.number_generic_lines();
    std::unique_ptr<SceneLogic> scene = open_scene_logic("cbpuzb01", 1);
    ASSERT_NE(dynamic_cast<PartsPuzzle*>(scene.get()), nullptr);
    // The second argument of open_scene_logic decides what a lost finish means. With 1 the game is
    // over, with an end time of 2.5 and no result; with 5 even a lost finish records the result
    // and plays the final movie.
    scene->finish(host, false);
    EXPECT_TRUE(scene->base().game_over);
    EXPECT_FALSE(scene->base().result_recorded);
    EXPECT_EQ(scene->base().end_time, 2.5f);
    std::unique_ptr<SceneLogic> puzzle = open_scene_logic("cbpuzb01", 5);
    puzzle->finish(host, false);
    EXPECT_TRUE(puzzle->base().result_recorded);
    EXPECT_EQ(host.flow_steps, Trace{"movie final"});
}

}  // namespace
}  // namespace vask
