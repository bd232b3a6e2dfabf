/*
 * Plays the balance puzzle through a fake host: fifteen items are dragged from a shelf onto two
 * pans, and the tests check where the items lie, which tilt signs show, which sounds play and
 * which flow step ends the game. The Balance fixture registers sprites, signs, pans and arrows by
 * name, enters the scene, and then stands in for the pointer with press, move and release events.
 * State carries over from drop to drop within one Balance, so the order of the drags matters and a
 * fresh fixture is needed for a new start.
 */
#include "logic/scenes/dgpuzb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>

#include "logic/factory.hpp"
#include "tests/logic/scenes/placing_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Both pans have the same size and lie 386 pixels apart in x, the same distance as between
// matching slots on the two pans. Their middles, (120, 220) and (506, 220), are the points where
// to_pan() drops.
constexpr ObjectRect kLeftPan = {40, 180, 160, 80};
constexpr ObjectRect kRightPan = {426, 180, 160, 80};

struct Balance {
    PlacingHost host;
    BalancePuzzle scene;
    ObjectId left = 0, right = 0;

    // A wider item makes fewer fit on the shelf, which is what brings the arrows into play.
    // arrows_hidden sets the arrows before the scene is entered, so a test can tell that the scene
    // itself changed them.
    explicit Balance(float width = 30, bool arrows_hidden = false)
    {
        host.number_generic_lines();
        host.scene_lines = {"Full!"};
        for (size_t n = 0; n < kBootyItems; ++n) host.add_sprite(booty_name(n), 0, 0, width, 30);
        for (int t = 1; t <= 5; ++t) {
            host.add_object({.name = fmt::format("left{}", t), .hidden = true});
            host.add_object({.name = fmt::format("right{}", t), .hidden = true});
        }
        left = host.add_object({.name = "left", .bounds = kLeftPan});
        right = host.add_object({.name = "right", .bounds = kRightPan});
        host.hotspots = {left, right};
        host.add_object({.name = "arrowleft", .hidden = arrows_hidden});
        host.add_object({.name = "arrowright", .hidden = arrows_hidden});
        // Entering comes last because it lays out the shelf and sets the arrows, so the sprites
        // and objects must be registered by then.
        scene.enter(host);
    }

    SceneBase& b() { return scene.base_mut(); }
    const BalanceState& s() { return scene.state(); }
    FakeObject& item(size_t n) { return *host.object_named(booty_name(n)); }
    // Reads the item's present place, so it stays right after a tilt or a shelf turn has moved the
    // item. Both optionals are dereferenced: the item must have a position and bounds. Fractions
    // are cut off, as events carry whole pixels.
    std::pair<int32_t, int32_t> middle(size_t n)
    {
        const FakeObject& o = item(n);
        return {static_cast<int32_t>(o.position->x + o.bounds->width / 2),
                static_cast<int32_t>(o.position->y + o.bounds->height / 2)};
    }
    // A failed ASSERT_TRUE here returns from carry() only, and the calling test runs on; the item
    // number in the message tells which drag failed to start.
    void carry(size_t n, int32_t x, int32_t y)
    {
        const auto [px, py] = middle(n);
        scene.button_down(host, InputEvent{px, py, 0, 0});
        ASSERT_TRUE(s().dragging) << n;
        scene.pointer_moved(host, x, y);
        scene.button_up(host, InputEvent{x, y, 0, 0});
    }
    void to_pan(size_t n, bool to_right) { carry(n, to_right ? 506 : 120, 220); }
    // The order is fixed, left before right and 1 to 5 within a side, so the result can be
    // compared with a literal list. A level scale gives an empty list.
    std::vector<std::string> shown_signs()
    {
        std::vector<std::string> out;
        for (const char* side : {"left", "right"})
            for (int t = 1; t <= 5; ++t)
                if (!host.object_named(fmt::format("{}{}", side, t))->hidden)
                    out.push_back(fmt::format("{}{}", side, t));
        return out;
    }
};

TEST(BalancePuzzle, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("dgpuzb01");
    ASSERT_NE(dynamic_cast<BalancePuzzle*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 3);
    EXPECT_EQ(scene->base().game, 5);
}

// A total of 46 means that with every item placed the scale is level only at 23 against 23, the
// split used by the solving test below.
TEST(BalancePuzzle, the_items_weigh_46_in_all)
{
    int32_t sum = 0;
    for (size_t n = 0; n < kBootyItems; ++n) sum += booty_weight(n);
    EXPECT_EQ(sum, 46);
    EXPECT_EQ(booty_weight(1), 5);
    EXPECT_EQ(booty_weight(14), 2);
    EXPECT_EQ(booty_name(14), "booty15");
}

TEST(BalancePuzzle, the_shelf_shows_what_fits_five_pixels_apart)
{
    struct Case {
        float width;
        bool arrows_hidden_before;
        size_t shown;
        float first_x;
        bool arrows_hidden;
    };
    // Each case starts the arrows in the state opposite to the expected one, so leaving them alone
    // would fail. The first x agrees with a row centred in 640 pixels: (640 - 540) / 2 = 50, and
    // (640 - 525) / 2 = 57.5, cut to 57.
    for (const Case& c : {
             Case{30, false, 15, 57, true},  // 15 x 35 = 525
             Case{40, true, 12, 50, false},  // 12 x 45 = 540; the thirteenth passes 570
         }) {
        Balance t(c.width, c.arrows_hidden_before);
        for (size_t n = 0; n < kBootyItems; ++n) {
            EXPECT_EQ(t.item(n).hidden, n >= c.shown) << n;
            if (n >= c.shown) continue;
            EXPECT_EQ(*t.item(n).position, (LogicPos3{c.first_x + (c.width + 5) * static_cast<float>(n), 416, 0}));
            EXPECT_TRUE(t.item(n).shadow_shown);
        }
        EXPECT_EQ(t.host.object_named("arrowleft")->hidden, c.arrows_hidden);
        EXPECT_EQ(t.host.object_named("arrowright")->hidden, c.arrows_hidden);
    }
}

TEST(BalancePuzzle, the_arrows_turn_a_full_shelf_by_one_item_on_the_shelf)
{
    Balance fits(30);
    fits.host.clear_calls();
    fits.scene.script_function(fits.host, 30, -1);
    EXPECT_EQ(fits.host.count("set_actor_pos"), 0u);

    struct Case {
        int32_t function;
        std::vector<size_t> on_pans;
        int16_t after;
    };
    // Function 30 steps forward and 20 backward, past items whose state says they are on a pan:
    // from 0 with item 1 gone the start becomes 2, and backward with 14 and 13 gone it wraps round
    // to 12. With two items away 13 are left, still one more than the 12 that fit, so the shelf
    // can turn. Function 7 changes nothing.
    for (const Case& c : {Case{30, {}, 1}, {30, {1}, 2}, {20, {}, 14}, {20, {14, 13}, 12}, {7, {}, 0}}) {
        Balance t(40);
        for (const size_t n : c.on_pans) t.scene.state_mut().item_state[n] = 1;
        t.scene.script_function(t.host, c.function, -1);
        EXPECT_EQ(t.s().shelf_start, c.after) << c.function;
        EXPECT_EQ(t.item(static_cast<size_t>(c.after)).position->x, 50.0f);  // the row begins with it
    }
}

TEST(BalancePuzzle, the_scale_tilts_toward_the_heavier_pan_by_twelve_pixels_a_unit_up_to_five)
{
    Balance t;
    struct Step {
        size_t item;
        bool right;
        uint32_t random;
        std::vector<std::string> signs;
        int32_t left_offset;  // the pans' items move by it and by its opposite
        std::string sound;
    };
    // The steps build on each other, so each comment gives the pans' totals after its drop. The
    // sign's number is the difference in weight, on the heavier side. The random draw alone does
    // not pick the sound: a draw of 0 gives scaledropfull in the first step and boxfall1 in the
    // fourth.
    for (const Step& step : {
             Step{1, false, 0, {"left5"}, 60, "scaledropfull"},  // 5 against 0
             Step{0, true, 1, {"left2"}, 24, "slidedown"},       // 5 against 3
             Step{3, true, 2, {"right2"}, -24, "slideup"},       // 5 against 7
             Step{2, false, 0, {"right1"}, -12, "boxfall1"},     // 6 against 7
             Step{12, false, 1, {}, 0, "slidedown"},             // 7 against 7
         }) {
        t.host.clear_calls();
        t.host.random_queue = {step.random};
        t.to_pan(step.item, step.right);
        EXPECT_EQ(t.shown_signs(), step.signs) << step.item;
        EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{fmt::format("play_sound({}, dgpuzb, false)", step.sound)}));
        EXPECT_EQ(t.s().item_state[step.item], 1);
    }
    // Slot places (87, 200), (122, 200), (100, 225) on the left; 386 further right on the right.
    EXPECT_EQ(*t.item(1).position, (LogicPos3{87, 200, -200}));
    EXPECT_EQ(*t.item(2).position, (LogicPos3{122, 200, -200}));
    EXPECT_EQ(*t.item(12).position, (LogicPos3{100, 225, -225}));
    EXPECT_EQ(*t.item(0).position, (LogicPos3{473, 200, -200}));
    EXPECT_EQ(*t.item(3).position, (LogicPos3{508, 200, -200}));

    // With the left pan 5 heavier both pans show it.
    Balance u;
    // The level slot height is 200. A difference of 5 lowers the left item by 5 x 12 = 60 to 260;
    // with 3 on the right the difference is 2, so the left item stands at 224 and the right one at
    // 176. z stays the negative of y.
    u.to_pan(1, false);
    EXPECT_EQ(*u.item(1).position, (LogicPos3{87, 260, -260}));
    u.to_pan(0, true);
    EXPECT_EQ(*u.item(1).position, (LogicPos3{87, 224, -224}));
    EXPECT_EQ(*u.item(0).position, (LogicPos3{473, 176, -176}));
}

TEST(BalancePuzzle, a_drop_beside_the_pans_or_on_a_full_one_sends_the_item_back)
{
    Balance t;
    // Eight items fill a pan, so the ninth drop is refused with a sound and a message. The right
    // pan stays empty, which keeps the scale far from level meanwhile.
    for (size_t n = 0; n < 8; ++n) t.to_pan(n, false);
    ASSERT_EQ(t.scene.pan_weight(false), 3 + 5 + 1 + 4 + 4 + 4 + 3 + 3);
    const LogicPos3 shelf = *t.item(8).position;
    t.host.clear_calls();
    t.to_pan(8, false);
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(hit01, dgpuzb, false)"}));
    EXPECT_EQ(t.b().lines[1].text, "Full!");
    EXPECT_EQ(t.b().lines[1].y, 231);
    EXPECT_EQ(t.b().message_time, 2500);
    EXPECT_EQ(*t.item(8).position, shelf);
    EXPECT_EQ(t.s().item_state[8], 0);

    t.b().message_time = 0;
    t.host.clear_calls();
    t.carry(8, 320, 100);  // no object there
    EXPECT_EQ(t.host.count("play_sound"), 0u);
    EXPECT_EQ(*t.item(8).position, shelf);
    EXPECT_FALSE(t.item(8).grab);
}

// Picking an item up from a pan frees its slot and clears its state at once, before the release. A
// return position of (-1, -1, -1) means there is no spot to go back to, so a miss sends the item
// to the shelf instead of the pan it came from.
TEST(BalancePuzzle, an_item_taken_off_a_pan_goes_to_the_shelf_unless_it_lands_on_a_pan)
{
    Balance t;
    t.to_pan(4, false);
    t.to_pan(5, true);
    const LogicPos3 on_right = *t.item(5).position;

    // The right pan's items are taken 5 pixels inside their rectangles.
    t.scene.button_down(t.host,
                        InputEvent{static_cast<int32_t>(on_right.x) + 4, static_cast<int32_t>(on_right.y) + 4, 0, 0});
    EXPECT_FALSE(t.s().dragging);
    t.scene.button_down(t.host,
                        InputEvent{static_cast<int32_t>(on_right.x) + 6, static_cast<int32_t>(on_right.y) + 6, 0, 0});
    ASSERT_TRUE(t.s().dragging);
    EXPECT_EQ(t.s().right_pan[0], -1);
    EXPECT_EQ(t.s().item_state[5], 0);
    EXPECT_EQ(t.s().return_pos, (LogicPos3{-1, -1, -1}));
    // Items 4 and 5 weigh 4 each, so the scale was level until item 5 was lifted.
    EXPECT_EQ(t.shown_signs(), (Trace{"left4"}));  // the scale already shows it gone
    t.scene.button_up(t.host, InputEvent{320, 100, 0, 0});
    EXPECT_EQ(t.item(5).position->y, 416.0f);

    // From the left pan straight onto the right one.
    const LogicPos3 on_left = *t.item(4).position;
    // The position has to be read only now: with the right pan empty the left one hangs 4 x 12 =
    // 48 pixels lower than when both items lay on the scale.
    t.scene.button_down(t.host,
                        InputEvent{static_cast<int32_t>(on_left.x) + 1, static_cast<int32_t>(on_left.y) + 1, 0, 0});
    ASSERT_TRUE(t.s().dragging);
    t.scene.button_up(t.host, InputEvent{506, 220, 0, 0});
    EXPECT_EQ(t.s().right_pan[0], 4);
    EXPECT_EQ(t.s().left_pan[0], -1);
    EXPECT_EQ(t.shown_signs(), (Trace{"right4"}));
}

TEST(BalancePuzzle, balancing_all_fifteen_items_solves_it_once)
{
    for (const bool story : {false, true}) {
        Balance t;
        t.host.set_story(story);
        // The left pan is filled first to its 23. The right one stays lighter until its eighth and
        // last item, which just fits, so finished() must be false before each of these drops.
        const std::vector<size_t> left = {1, 11, 3, 4, 0, 2, 12};       // 23
        const std::vector<size_t> right = {5, 6, 7, 8, 9, 10, 13, 14};  // 23
        for (const size_t n : left) t.to_pan(n, false);
        for (const size_t n : right) {
            EXPECT_FALSE(t.scene.finished());
            t.host.clear_calls();
            t.to_pan(n, true);
        }
        EXPECT_TRUE(t.scene.finished());
        EXPECT_EQ(t.host.count("play_sound"), 0u);  // the solving drop slides no box
        EXPECT_TRUE(t.b().result_recorded);
        EXPECT_EQ(t.b().lines[1].text, "g28");
        EXPECT_EQ(t.host.flow_steps, (Trace{story ? "script trans2 dgbgt01" : "script trans3 dgload01"}));
        // The solving drop has already recorded the win, so finishing again must not add a second
        // flow step.
        t.scene.finish(t.host, true);
        EXPECT_EQ(t.host.flow_steps.size(), 1u);
    }
}

TEST(BalancePuzzle, finish_loses_without_a_flow_step_or_records_like_a_win)
{
    struct Case {
        SceneMode mode;
        bool won, script;
        bool recorded;
        float end_time;
    };
    // A loss in Lives mode records nothing and sets an end time, 2.5 or 0 while a script runs.
    // Rounds mode records the result whether won or lost. Finishing twice shows that the second
    // call adds no flow step, and starting from 3 lives makes the drop to 0 on a loss visible.
    for (const Case& c : {
             Case{SceneMode::Lives, false, false, false, 2.5f},
             {SceneMode::Lives, false, true, false, 0},
             {SceneMode::Rounds, false, false, true, 0},
             {SceneMode::Rounds, true, false, true, 0},
         }) {
        Balance t;
        t.b().mode = c.mode;
        t.b().lives = 3;
        t.host.script_is_running = c.script;
        t.scene.finish(t.host, c.won);
        t.scene.finish(t.host, c.won);
        EXPECT_EQ(t.b().lives, c.won ? 3 : 0);
        EXPECT_EQ(t.b().result_recorded, c.recorded);
        EXPECT_TRUE(t.b().game_over);
        if (!c.recorded) {
            EXPECT_EQ(t.b().end_time, c.end_time);
        }
        EXPECT_EQ(t.host.flow_steps, c.recorded ? Trace{"script trans3 dgload01"} : Trace{});
    }
}

TEST(BalancePuzzle, keys_pick_and_drop_at_no_point_and_a_cancelled_drag_puts_the_item_back)
{
    Balance t;
    const InputEvent space{0, 0, 0, kKeySpace};
    t.scene.key_down(t.host, space);
    EXPECT_EQ(t.host.player_operations, 1u);
    EXPECT_FALSE(t.s().dragging);

    const LogicPos3 shelf = *t.item(6).position;
    const auto [x, y] = t.middle(6);
    t.scene.pointer_moved(t.host, x, y);
    EXPECT_EQ(t.b().last_item, 6);
    t.scene.button_down(t.host, InputEvent{x, y, 0, 0});
    EXPECT_EQ(t.item(6).position->z, -500.0f);
    EXPECT_TRUE(t.scene.input_blocked(t.host));
    // The pointer is moved over the right pan on purpose: if the key dropped the item at the
    // pointer, it would land there instead of going back to the shelf.
    t.scene.pointer_moved(t.host, 506, 220);
    t.scene.key_up(t.host, space);  // dropped at (-1, -1): nothing there
    EXPECT_FALSE(t.s().dragging);
    EXPECT_EQ(*t.item(6).position, shelf);

    t.to_pan(6, true);
    const LogicPos3 on_pan = *t.item(6).position;
    t.scene.button_down(t.host,
                        InputEvent{static_cast<int32_t>(on_pan.x) + 10, static_cast<int32_t>(on_pan.y) + 10, 0, 0});
    ASSERT_TRUE(t.s().dragging);
    // All fifteen items are on the shelf again after this and they all fit, so item 6 gets exactly
    // the place it had at the start.
    t.scene.cancel_drag(t.host);
    EXPECT_FALSE(t.s().dragging);
    EXPECT_EQ(*t.item(6).position, shelf);  // a pan's item goes to the shelf
    EXPECT_EQ(t.b().last_item, -1);
}

}  // namespace
}  // namespace vask
