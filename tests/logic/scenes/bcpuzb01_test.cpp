/*
 * Drives a puzzle scene through a fake host: gadgets lie in a tray, are picked up with a button
 * press and stay put only when released over the place with their own number. Gadgets builds the
 * host objects and the scene; entering the scene lays out the tray, so it comes before grab() and
 * drop_on_place(), which turn numbers into pointer events. Results are read from the puzzle state
 * s, the scene state b and what the host recorded. The object arrays are indexed by gadget number
 * minus one, s.placed by the number itself.
 */
#include "logic/scenes/bcpuzb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/scenes/sprite_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// The gadget scene: fifteen gadgets 30 x 20 pixels, each with a place object
// "placeNN" (its number in two digits) in a row at y 100, and the ANIM
// objects that show a placed gadget.
struct Gadgets {
    // The width decides whether the tray needs its arrows: fifteen gadgets of 30 pixels take 450
    // and fit, while at 50 they take 750 and must scroll.
    explicit Gadgets(float width = 30)
    {
        host.number_generic_lines();
        host.scene = "bcpuzb01";
        for (int i = 1; i <= 15; ++i) {
            gadgets[i - 1] = host.add_object(
                {.name = fmt::format("gadget{}", i), .bounds = ObjectRect{0, 0, width, 20}, .depth = -10});
            places[i - 1] = host.add_object({.name = fmt::format("place{:02}", i),
                                             .action = fmt::format("place{:02}", i),
                                             .bounds = ObjectRect{i * 40.0f, 100, 30, 30}});
            shown[i - 1] = host.add_object({.name = fmt::format("gadget{}", i), .tag = "ANIM", .hidden = true});
        }
        for (const char* n : {"arrowleft", "arrowright"}) host.add_object({.name = n});
    }

    SpriteHost host;
    GadgetPuzzle scene;
    // These two references are bound to scene by their initialisers, so they must stay declared
    // after it.
    GadgetPuzzleState& s = scene.state_mut();
    SceneBase& b = scene.base_mut();
    std::array<ObjectId, 15> gadgets{};
    std::array<ObjectId, 15> places{};
    std::array<ObjectId, 15> shown{};

    // Clears the recorded calls after entering, so that a test's trace starts with its own actions
    // and not with those of the set-up.
    void enter()
    {
        scene.enter(host);
        host.clear_calls();
    }
    ObjectRect gadget(int n) { return *host.object(gadgets[static_cast<size_t>(n - 1)])->bounds; }
    // Reads the gadget's present bounds, because entering, scrolling and placing can move it; the
    // point lies two pixels inside its top left corner.
    void grab(int n)
    {
        const ObjectRect r = gadget(n);
        scene.button_down(host, InputEvent{static_cast<int32_t>(r.x) + 2, static_cast<int32_t>(r.y) + 2, 0, 0});
    }
    // Releases at the middle of the place's 30 x 30 box: place 5 starts at (200, 100), so the
    // pointer is at (215, 115).
    void drop_on_place(int place) { scene.button_up(host, InputEvent{place * 40 + 15, 115, 0, 0}); }
};

struct GadgetPuzzleTest : ::testing::Test, Gadgets {};

TEST(GadgetPuzzlePlaces, a_place_number_is_read_from_the_last_two_characters_of_its_name)
{
    struct Case {
        std::string_view name;
        int32_t number;
    };
    // The last two characters are read as a number with leading blanks and a sign allowed,
    // stopping at the first other character. So "5x" gives 5, "a5" gives 0 because no digit comes
    // first, and an empty name gives 0 too.
    for (const Case& c : {Case{"place05", 5},
                          {"place 5", 5},
                          {"place15", 15},
                          {"placea5", 0},
                          {"p-5", -5},
                          {"7", 7},
                          {"+3", 3},
                          {"", 0},
                          {"place5x", 5},
                          {"zz\t9", 9}}) {
        EXPECT_EQ(gadget_place_number(c.name), c.number) << c.name;
    }
}

TEST_F(GadgetPuzzleTest, entering_centres_the_tray_on_its_middle_line)
{
    // An odd height shows that half of it is rounded down: 31 gives 15, so the top is at 434 - 15
    // = 419, while a height of 20 gives 424. Across, 450 pixels centred in 640 leave 95 on the
    // left.
    host.object(gadgets[1])->bounds->height = 31;
    scene.enter(host);
    EXPECT_EQ(b.area, 2);
    EXPECT_EQ(b.game, 5);
    EXPECT_EQ(host.sound_banks, (std::vector<std::string>{"gadgets", "bcpuzb"}));
    EXPECT_EQ(host.object(gadgets[0])->position, (LogicPos3{95, 424, 0}));
    EXPECT_EQ(host.object(gadgets[1])->position, (LogicPos3{125, 434 - 15, 0}));
    EXPECT_TRUE(host.object_named("arrowleft")->hidden);
}

TEST_F(GadgetPuzzleTest, a_gadget_stays_only_on_its_own_place)
{
    enter();
    // A sound is set going and noted as the last one, so that the check after the loop can tell
    // that picking up a gadget stopped it.
    host.play_sound("gadget3", "gadgets", false);
    s.last_sound = "gadget3";
    struct Case {
        std::string what;
        int place;  // 0: no object under the pointer
        Trace sounds;
        bool placed;
    };
    // The cases share one scene and their order matters: the first two send the gadget home so
    // that it can be picked up again, and the last one leaves it placed.
    for (const Case& c : {
             Case{"nowhere", 0, {}, false},
             Case{"another gadget's place", 6, {"play_sound(wrong, bcpuzb, false)"}, false},
             Case{"its own place", 5, {"play_sound(right, bcpuzb, false)"}, true},
         }) {
        const ObjectRect home = gadget(5);
        grab(5);
        EXPECT_TRUE(s.dragging) << c.what;
        EXPECT_EQ(s.last_sound, "gadget5") << "the picked gadget's name";
        host.clear_calls();
        if (c.place == 0)
            scene.button_up(host, InputEvent{620, 20, 0, 0});
        else
            drop_on_place(c.place);
        EXPECT_FALSE(s.dragging);
        EXPECT_EQ(host.trace_of({"play_sound"}), c.sounds) << c.what;
        EXPECT_EQ(s.placed[5] != 0, c.placed) << c.what;
        EXPECT_FALSE(host.object(gadgets[4])->grab) << c.what;
        if (c.placed) {
            // The placed position is not taken from the place object, whose box starts at (200,
            // 100) here; the scene has its own point for the gadget. The ANIM object of the same
            // name is shown at that moment.
            EXPECT_EQ(host.object(gadgets[4])->position, (LogicPos3{307, 234, -25}));
            EXPECT_FALSE(host.object(shown[4])->hidden);
        } else {
            EXPECT_EQ(host.object(gadgets[4])->position, (LogicPos3{home.x, home.y, 0})) << c.what;
        }
    }
    EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), "gadget3"), 0) << "picking up stopped the last sound";
}

TEST_F(GadgetPuzzleTest, functions_play_an_unplaced_gadgets_sound_one_at_a_time)
{
    enter();
    scene.script_function(host, 5, -1);
    scene.script_function(host, 7, -1);
    // The second call must stop gadget5 before it starts gadget7, so the order inside the trace is
    // part of the check.
    EXPECT_EQ(
        host.trace_of({"play_sound", "stop_sound"}),
        (Trace{"play_sound(gadget5, gadgets, false)", "stop_sound(gadget5)", "play_sound(gadget7, gadgets, false)"}));
    host.clear_calls();
    // Three reasons for silence follow in turn: the gadget is already placed, the number is out of
    // range, and a message is still showing.
    s.placed[5] = 1;
    scene.script_function(host, 5, -1);
    scene.script_function(host, -3, -1);
    b.message_time = 100;
    scene.script_function(host, 7, -1);
    EXPECT_EQ(host.count("play_sound"), 0u);
}

TEST_F(GadgetPuzzleTest, conditions_answer_for_the_sixteen_entries_only)
{
    enter();
    s.placed[3] = 1;
    struct Case {
        int32_t n;
        bool answer;
    };
    // The answer is true while a gadget is not placed. Entry 0 belongs to no gadget and stays
    // true; numbers outside 0 to 15 answer false and must not reach the array.
    for (const Case& c : {Case{0, true},
                          {1, true},
                          {3, false},
                          {15, true},
                          {16, false},
                          {-1, false},
                          {-32768, false},
                          {1000000, false}}) {
        EXPECT_EQ(scene.condition(host, c.n, -1), c.answer) << c.n;
    }
}

TEST(GadgetPuzzleTray, arrows_scroll_only_while_the_tray_is_wider_than_570_pixels)
{
    Gadgets t(50);
    t.enter();
    EXPECT_FALSE(t.host.object_named("arrowleft")->hidden);
    // Eleven gadgets of 50 pixels take 550 of the 570 allowed, so the twelfth is hidden. Centred
    // in 640 they start at x 45, which is where the second gadget stands after one scroll step.
    EXPECT_TRUE(t.host.object(t.gadgets[11])->hidden);
    t.scene.script_function(t.host, 30, -1);
    EXPECT_EQ(t.s.tray_start, 1);
    EXPECT_EQ(t.host.object(t.gadgets[1])->position->x, 45);
    // Function 20 steps back: the start goes from 1 to 0 and then wraps to 14, the last index.
    t.scene.script_function(t.host, 20, -1);
    t.scene.script_function(t.host, 20, -1);
    EXPECT_EQ(t.s.tray_start, 14);
    // Placed gadgets no longer count towards the width. Eleven times 50 is 550, which fits, so the
    // next arrow call leaves the start alone.
    for (size_t n = 1; n <= 4; ++n) t.s.placed[n] = 1;  // 550 pixels left
    t.scene.script_function(t.host, 30, -1);
    EXPECT_EQ(t.s.tray_start, 14);
}

TEST_F(GadgetPuzzleTest, the_fifteenth_gadget_records_once_and_moves_the_flow_on)
{
    for (bool story : {true, false}) {
        // Each flow needs an unsolved puzzle, so a new set is built here and the fixture's own is
        // left unused.
        Gadgets t;
        t.host.set_story(story);
        t.enter();
        for (int n = 1; n <= 15; ++n) {
            EXPECT_FALSE(t.scene.finished());
            t.grab(n);
            t.drop_on_place(n);
        }
        EXPECT_TRUE(t.scene.finished());
        EXPECT_TRUE(t.b.result_recorded);
        EXPECT_EQ(t.host.flow_steps, Trace{story ? "script trans2 bcbgt01" : "script trans3 bcload01"});
        // A second win call must not queue another flow step, since the fifteenth drop has already
        // done so.
        t.scene.on_win(t.host);
        EXPECT_EQ(t.host.flow_steps.size(), 1u);
    }
}

TEST_F(GadgetPuzzleTest, a_key_release_or_a_cancelled_drag_sends_the_gadget_home)
{
    enter();
    const ObjectRect home = gadget(2);
    // Hovering notes the item by its index, so gadget 2 is item 1.
    scene.pointer_moved(host, static_cast<int32_t>(home.x) + 2, static_cast<int32_t>(home.y) + 2);
    EXPECT_EQ(b.last_item, 1);
    grab(2);
    EXPECT_TRUE(scene.input_blocked(host));
    // A key event carries no pointer position, here (-1, -1), so releasing the key during a drag
    // finds no place and the gadget goes home.
    const InputEvent space{-1, -1, 0, kKeySpace};
    scene.key_down(host, space);
    scene.key_up(host, space);
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(host.object(gadgets[1])->position, (LogicPos3{home.x, home.y, 0}));
    grab(2);
    scene.cancel_drag(host);
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(host.object(gadgets[1])->position, (LogicPos3{home.x, home.y, 0}));
    EXPECT_NE(dynamic_cast<GadgetPuzzle*>(open_scene_logic("bcpuzb01", 5).get()), nullptr);
}

}  // namespace
}  // namespace vask
