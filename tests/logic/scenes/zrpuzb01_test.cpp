/*
 * Drives a drag-and-drop costume puzzle on a placing host and checks the shelf, its arrows, the
 * drop rules and the ending. The fixture adds the fifteen piece sprites on their target places and
 * then enters the scene, which moves them to a centred shelf. A test picks a piece at its present
 * middle, moves the pointer and releases it, then compares bounds, depth, state and recorded
 * calls. Because the shelf moves as pieces are placed, positions have to be read again for each
 * drag.
 */
#include "logic/scenes/zrpuzb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "tests/logic/scenes/placing_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Piece k's place in the picture: a grid of 5 x 3 cells, 60 high.
ObjectRect place_of(size_t k, float width)
{
    // Columns are 110 apart and rows 100, so index 7, column 2 of row 1, is at (260, 140).
    return ObjectRect{40.0f + 110.0f * static_cast<float>(k % 5), 40.0f + 100.0f * static_cast<float>(k / 5), width,
                      60};
}
constexpr ObjectRect kTrevolt = {560, 100, 60, 150};

struct Costume {
    PlacingHost host;
    CostumePuzzle scene;

    explicit Costume(float width = 30)
    {
        host.number_generic_lines();
        // These rectangles and the depth 7 are the places that pieces are later expected to settle
        // on. The scene has to learn them on entering, before it lays out the shelf, so the
        // sprites must be added first.
        for (size_t k = 0; k < kCostumePieces; ++k) {
            const ObjectRect r = place_of(k, width);
            host.add_sprite(costume_piece_name(k), r.x, r.y, r.width, r.height, 7);
        }
        host.add_object({.name = "trevolt", .bounds = kTrevolt});
        host.add_object({.name = "prop02a", .hidden = true});
        host.add_object({.name = "arrowleft"});
        host.add_object({.name = "arrowright"});
        scene.enter(host);
    }

    SceneBase& b() { return scene.base_mut(); }
    const CostumeState& s() { return scene.state(); }
    FakeObject& piece(size_t k) { return *host.object_named(costume_piece_name(k)); }
    std::pair<int32_t, int32_t> middle(size_t k)
    {
        const ObjectRect& r = *piece(k).bounds;
        return {static_cast<int32_t>(r.x + r.width / 2), static_cast<int32_t>(r.y + r.height / 2)};
    }
    // Picks piece k off the shelf and lets it go at (x, y).
    void drag(size_t k, int32_t x, int32_t y)
    {
        // The press goes to the middle of the piece's current rectangle, so the piece must be on
        // the visible part of the shelf for the drag to start.
        const auto [px, py] = middle(k);
        scene.button_down(host, InputEvent{px, py, 0, 0});
        ASSERT_TRUE(s().dragging) << k;
        scene.pointer_moved(host, x, y);
        scene.button_up(host, InputEvent{x, y, 0, 0});
    }
    void drag_home(size_t k)
    {
        const ObjectRect r = place_of(k, piece(k).bounds->width);
        drag(k, static_cast<int32_t>(r.x + 5), static_cast<int32_t>(r.y + 5));
    }
};

TEST(CostumePuzzle, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("zrpuzb01");
    ASSERT_NE(dynamic_cast<CostumePuzzle*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 0);
    EXPECT_EQ(scene->base().game, 5);
}

TEST(CostumePuzzle, the_shelf_shows_what_fits_in_570_pixels_centred)
{
    struct Case {
        float width;
        size_t shown;
        float first_x;
        bool arrows_hidden;
    };
    // The shown row is centred on x 320. Fifteen pieces of 30 take 450 and start at 320 - 225 =
    // 95. At a width of 50, eleven take 550 and start at 45, since a twelfth would make 600.
    for (const Case& c : {
             Case{30, 15, 95, true},  // 450 pixels
             {38, 15, 35, true},      // 570: still fits
             {50, 11, 45, false},     // the twelfth would pass 570
         }) {
        Costume t(c.width);
        for (size_t k = 0; k < kCostumePieces; ++k) {
            const FakeObject& o = t.piece(k);
            EXPECT_EQ(o.hidden, k >= c.shown) << c.width << " piece " << k;
            if (k >= c.shown) continue;
            EXPECT_EQ(o.bounds->x, c.first_x + c.width * static_cast<float>(k));
            EXPECT_EQ(o.bounds->y, 396.0f);
            EXPECT_EQ(o.position->z, 0.0f);
        }
        EXPECT_EQ(t.host.object_named("arrowleft")->hidden, c.arrows_hidden);
        EXPECT_EQ(t.host.object_named("arrowright")->hidden, c.arrows_hidden);
    }
}

TEST(CostumePuzzle, the_arrows_turn_a_full_shelf_to_the_next_piece_still_to_place)
{
    Costume fits(30);
    fits.host.clear_calls();
    fits.scene.script_function(fits.host, 30, -1);
    fits.scene.script_function(fits.host, 20, -1);
    // With no piece left off the shelf, neither direction may turn it or even place the pieces
    // again.
    EXPECT_EQ(fits.host.count("set_actor_pos"), 0u);
    EXPECT_EQ(fits.s().shelf_offset, 0);

    struct Case {
        int16_t offset;
        std::vector<size_t> placed;
        int32_t function;
        int16_t after;
    };
    // Function 30 steps forward and 20 back, both skipping placed pieces and wrapping between 14
    // and 0. Function 99 leaves the offset at 5, yet piece 5 must move from 295 to the start at
    // 45, so the shelf is still laid out anew from the offset written by hand.
    for (const Case& c : {
             Case{0, {}, 30, 1},
             {0, {1}, 30, 2},
             {0, {}, 20, 14},
             {0, {14}, 20, 13},
             {14, {}, 30, 0},
             {5, {}, 99, 5},
         }) {
        Costume t(50);
        for (const size_t k : c.placed) t.scene.state_mut().placed[k] = 1;
        t.scene.state_mut().shelf_offset = c.offset;
        t.scene.script_function(t.host, c.function, -1);
        EXPECT_EQ(t.s().shelf_offset, c.after) << c.offset << " " << c.function;
        EXPECT_EQ(t.piece(static_cast<size_t>(c.after)).bounds->x, 45.0f);  // the shelf starts with it
    }
}

TEST(CostumePuzzle, a_drop_counts_only_on_the_pieces_own_place_not_where_the_shelf_put_it)
{
    Costume t;
    // Let go where it lies on the shelf: its own rectangle now, but not its place.
    const auto [sx, sy] = t.middle(1);
    t.drag(1, sx, sy);
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(magicwrong, zrpuzb, false)"}));
    EXPECT_EQ(t.s().placed[1], 0);
    EXPECT_EQ(t.piece(1).bounds->x, 125.0f);
    EXPECT_EQ(t.piece(1).bounds->y, 396.0f);
    EXPECT_EQ(t.piece(1).position->z, 0.0f);
    EXPECT_FALSE(t.s().dragging);

    t.host.clear_calls();
    // The pointer decides, not the overlap. Held by its middle, the piece would cover x 165 to 195
    // here and still overlap its place of 150 to 180, but the pointer at 180 is just outside.
    t.drag(1, 180, 90);  // its place ends before x 180
    EXPECT_EQ(t.s().placed[1], 0);
    t.host.clear_calls();
    t.drag(1, 179, 99);
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(magicright, zrpuzb, false)"}));
    EXPECT_EQ(t.s().placed[1], 1);
    // It settles on its place, at the depth the scene gave it, and the shelf closes up.
    EXPECT_EQ(t.piece(1).bounds->x, 150.0f);
    EXPECT_EQ(t.piece(1).bounds->y, 40.0f);
    EXPECT_EQ(t.piece(1).position->z, 7.0f);
    EXPECT_FALSE(t.piece(1).hidden);
    EXPECT_FALSE(t.piece(1).grab);
    EXPECT_FALSE(t.host.object_named("prop02a")->hidden);
    // Fourteen pieces of 30 remain and take 420, so the centred row now starts at 320 - 210 = 110
    // instead of 95.
    EXPECT_EQ(t.piece(0).bounds->x, 110.0f);
}

TEST(CostumePuzzle, a_drop_elsewhere_sends_the_piece_back_with_a_voice_on_another_place)
{
    struct Case {
        size_t piece;
        int32_t x, y;
        uint32_t random;
        std::string sound;
    };
    const ObjectRect fourth = place_of(3, 30);
    for (const Case& c : {
             Case{0, static_cast<int32_t>(fourth.x), static_cast<int32_t>(fourth.y), 0, "H000N"},
             {0, 570, 110, 1, "H000G"},       // on Trevolt, whose piece is still to place
             {0, 485, 150, 2, "magicwrong"},  // on piece 10's place: only Trevolt counts for it
             {0, 40, 240, 2, "H000F"},
             {0, 10, 10, 0, "magicwrong"},
             {4, 600, 460, 0, "magicwrong"},
         }) {
        Costume t;
        // The queued draw fixes which voice is heard: in these cases 0 goes with H000N, 1 with
        // H000G and 2 with H000F. Where magicwrong is expected, the draw must make no difference.
        t.host.random_queue = {c.random};
        const ObjectRect before = *t.piece(c.piece).bounds;
        t.drag(c.piece, c.x, c.y);
        const Trace sounds = t.host.trace_of({"play_sound"});
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_TRUE(sounds[0].starts_with(fmt::format("play_sound({}, ", c.sound))) << c.sound << " " << sounds[0];
        EXPECT_EQ(*t.piece(c.piece).bounds, before) << c.sound;
        EXPECT_EQ(t.s().placed[c.piece], 0);
    }
}

TEST(CostumePuzzle, piece_ten_dresses_trevolt)
{
    Costume t;
    // Indices start at 0, so the tenth piece is index 9. It is dropped on the figure and not on
    // its grid cell, and it ends hidden instead of settling on a place.
    t.drag(9, 590, 200);
    EXPECT_EQ(t.host.trace_of({"set_char_model", "play_sound"}),
              (Trace{fmt::format("set_char_model({}, models\\people\\trevolt\\trevoltoutfit_model)",
                                 t.host.object_named("trevolt")->id),
                     "play_sound(magicright, zrpuzb, false)"}));
    EXPECT_EQ(t.s().placed[9], 1);
    EXPECT_TRUE(t.piece(9).hidden);
}

TEST(CostumePuzzle, fifteen_placed_pieces_record_the_result_once)
{
    for (const bool story : {false, true}) {
        Costume t;
        t.host.set_story(story);
        for (size_t k = 0; k < kCostumePieces; ++k) {
            if (k == 9)
                t.drag(9, 590, 200);
            else
                t.drag_home(k);
            EXPECT_EQ(t.scene.finished(), k == kCostumePieces - 1);
        }
        EXPECT_TRUE(t.b().result_recorded);
        EXPECT_EQ(t.host.progress_block.areas[0].completed[5], 1);
        EXPECT_EQ(t.b().lines[1].text, "g28");
        EXPECT_EQ(t.host.flow_steps, (Trace{story ? "script trans2 zrbgt01" : "script trans3 zrload01"}));
        // A second finish must not queue another flow step, or the scene change would be requested
        // twice.
        t.scene.finish(t.host, true);
        EXPECT_EQ(t.host.flow_steps.size(), 1u);
    }
}

TEST(CostumePuzzle, the_action_key_picks_and_drops_at_no_point)
{
    Costume t;
    const InputEvent space{0, 0, 0, kKeySpace};
    t.scene.key_down(t.host, space);
    EXPECT_EQ(t.host.player_operations, 1u);
    EXPECT_FALSE(t.s().dragging);

    const auto [x, y] = t.middle(2);
    t.scene.button_down(t.host, InputEvent{x, y, 0, 0});
    ASSERT_TRUE(t.s().dragging);
    EXPECT_TRUE(t.scene.input_blocked(t.host));
    EXPECT_EQ(t.piece(2).position->z, -50.0f);
    t.scene.pointer_moved(t.host, 300, 200);
    // Releasing the key drops the piece without a position, so the pointer at (300, 200) does not
    // count and piece 2 returns to 95 + 2 * 30 = 155.
    t.scene.key_up(t.host, space);
    EXPECT_FALSE(t.s().dragging);
    EXPECT_EQ(t.host.trace_of({"play_sound"}), (Trace{"play_sound(magicwrong, zrpuzb, false)"}));
    EXPECT_EQ(t.piece(2).bounds->x, 155.0f);
    EXPECT_EQ(t.piece(2).bounds->y, 396.0f);
}

TEST(CostumePuzzle, hovering_names_the_piece_and_a_cancelled_drag_puts_it_back)
{
    Costume t;
    const auto [x, y] = t.middle(4);
    t.scene.pointer_moved(t.host, x, y);
    EXPECT_EQ(t.b().last_item, 4);
    t.scene.pointer_moved(t.host, 5, 5);
    EXPECT_EQ(t.b().last_item, -1);

    t.scene.button_down(t.host, InputEvent{x, y, 0, 0});
    t.scene.pointer_moved(t.host, 300, 100);
    // The grab offset is kept while dragging. Piece 4 starts at 215 and is held at 230, 15 from
    // its left edge, so a pointer at 300 puts that edge at 285.
    EXPECT_EQ(t.piece(4).bounds->x, 300.0f - (static_cast<float>(x) - 215.0f));
    t.scene.cancel_drag(t.host);
    EXPECT_FALSE(t.s().dragging);
    EXPECT_EQ(t.piece(4).bounds->x, 215.0f);
    EXPECT_EQ(t.piece(4).bounds->y, 396.0f);
    EXPECT_FALSE(t.piece(4).grab);
}

}  // namespace
}  // namespace vask
