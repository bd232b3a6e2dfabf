/*
 * Checks the sliding stone puzzle against a fake host: dealing a board, shifting a row or column,
 * scoring and fading complete columns, and moving through three stages. Chimes adds the stones and
 * buttons, enters the scene and waits out the announcement, because shifts are refused while it
 * shows. Tests then overwrite the cells and start a shift through script_function, and updates
 * carry it to its end. A shift that completes a column turns into chiming, and chiming that
 * empties the board ends the stage.
 */
#include "logic/scenes/bcpuza01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;
using Cells = std::array<int16_t, kChimeCells>;
constexpr std::array<int16_t, 4> kEmpty = {-1, -1, -1, -1};

// A board from its columns, top row first.
Cells board(std::initializer_list<std::array<int16_t, 4>> columns)
{
    // Cells run down each column in turn, so row 1 is cells 1, 5, 9, 13 and 17. Columns not given
    // stay at -1, which marks an empty cell.
    Cells cells;
    cells.fill(-1);
    size_t k = 0;
    for (const auto& column : columns) {
        for (size_t r = 0; r < 4; ++r) cells[chime_cell(k, r)] = column[r];
        ++k;
    }
    return cells;
}

struct Chimes {
    FakeHost host;
    ChimesPuzzle scene;
    ObjectId spot = 0;

    Chimes()
    {
        host.number_generic_lines();
        for (int16_t v = 0; v < 20; ++v) host.add_object({.name = stone_name(v), .bounds = ObjectRect{0, 0, 50, 50}});
        // Four rows and five columns, each shifting two ways, make 2 * 4 + 2 * 5 = 18 pressed
        // buttons, hidden until used.
        for (int n = 1; n <= 18; ++n) host.add_object({.name = fmt::format("down{:02}", n), .hidden = true});
        for (const char* cover : {"topbuttons", "lowerbuttons", "left", "right"}) host.add_object({.name = cover});
        spot = host.add_object({.name = "button", .tag = "SPOT"});
        scene.enter(host);
        run(2600);  // the stage announcement
    }

    SceneBase& b() { return scene.base_mut(); }
    ChimesState& s() { return scene.state_mut(); }
    FakeObject& stone(int16_t v) { return *host.object_named(stone_name(v)); }

    void run(float ms, float frame = 16)
    {
        for (float t = 0; t < ms; t += frame) scene.update(host, frame);
    }
    // Frames until the shift has ended.
    int shift(int32_t kind, int32_t line, float frame = 16)
    {
        // A refused shift returns 0 frames. The limit keeps a shift that never ends from hanging
        // the test.
        scene.script_function(host, kind, line);
        int frames = 0;
        while (s().shifting && frames < 100000) {
            scene.update(host, frame);
            ++frames;
        }
        return frames;
    }
};

TEST(ChimesPuzzle, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("bcpuza01");
    ASSERT_NE(dynamic_cast<ChimesPuzzle*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 2);
    EXPECT_EQ(scene->base().game, 1);
}

// The number is v % 5 + 1 and the letter is v / 5, so 7 gives 3 and b. Stones of one number
// therefore differ by 5.
TEST(ChimesPuzzle, stones_are_named_by_number_and_letter)
{
    EXPECT_EQ(stone_name(0), "stalagmite1a");
    EXPECT_EQ(stone_name(7), "stalagmite3b");
    EXPECT_EQ(stone_name(19), "stalagmite5d");
}

// Many seeds are tried because the deal is random. A complete column has one number with its
// letters a to d from the top, which is why stage 0 may rotate a column but not leave its a on
// top.
TEST(ChimesPuzzle, each_stage_deals_a_board_by_its_rule_and_never_a_complete_column)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (const int16_t stage : {0, 1, 2}) {
            Chimes c;
            c.host.random_seed = seed;
            c.b().round = stage;
            // Covers and stones start hidden so that the deal has to show the ones it needs;
            // stones left hidden by an earlier stage would otherwise stay invisible.
            c.host.object_named("left")->hidden = true;
            c.host.object_named("right")->hidden = true;
            for (int16_t v = 0; v < 20; ++v) c.stone(v).hidden = true;
            c.scene.lay_out_stones(c.host);

            const Cells& cells = c.s().cells;
            const std::string what = fmt::format("seed {} stage {}", seed, stage);
            EXPECT_EQ(std::set<int16_t>(cells.begin(), cells.end()).size(), 20u) << what;
            EXPECT_EQ(c.scene.check_complete_columns(), 0) << what;
            for (size_t k = 0; k < 5; ++k) {
                for (size_t r = 0; r < 4; ++r) {
                    const int16_t v = cells[chime_cell(k, r)];
                    ASSERT_GE(v, 0);
                    ASSERT_LT(v, 20);
                    if (stage == 0) {
                        // One number per column, its letters rotated, never a on top.
                        EXPECT_EQ(v % 5, cells[chime_cell(k, 0)] % 5) << what;
                        if (r == 0) {
                            EXPECT_GE(v, 5) << what;
                        }
                        if (r > 0) {
                            // Going down, the letter advances by one and d wraps to a, as in 10,
                            // 15, 0, 5.
                            const int16_t above = cells[chime_cell(k, r - 1)];
                            EXPECT_EQ(v, above < 15 ? above + 5 : above - 15) << what;
                        }
                    } else if (stage == 1) {
                        EXPECT_EQ(v / 5, static_cast<int16_t>(r)) << what;  // a row holds its letter
                    }
                    const FakeObject& o = c.stone(v);
                    EXPECT_EQ(o.bounds->x, static_cast<float>(181 + 60 * k));
                    EXPECT_EQ(o.bounds->y, static_cast<float>(100 + 63 * r));
                    EXPECT_FALSE(o.hidden) << what;  // faded out by the stage before
                }
            }
            EXPECT_EQ(c.host.object_named("topbuttons")->hidden, stage == 1);
            EXPECT_EQ(c.host.object_named("lowerbuttons")->hidden, stage == 1);
            EXPECT_EQ(c.host.object_named("left")->hidden, stage != 0);  // stage 3 leaves them as they are
            EXPECT_EQ(c.host.object_named("right")->hidden, stage != 0);
        }
    }
}

// Kinds 0 and 1 move a row left and right, 2 and 3 a column up and down. The stone leaving the
// board jumps by a whole line once past half a cell: in the first case 181 - 31 + 5 * 60 = 450,
// ending at 421; in the third 100 - 32 + 4 * 63 = 320, ending at 289.
TEST(ChimesPuzzle, a_shift_slides_its_line_one_cell_round_with_its_button_pressed)
{
    struct Case {
        int32_t kind, line;
        std::string button;
        std::vector<size_t> line_cells;  // the cells of the shifted line, in order
        std::vector<int16_t> after;      // their values after the shift (cell i holds i before)
        int16_t wrapping;                // the stone that leaves at one end
        float wrap_x, wrap_y;            // where it is once past half the way
        float end_x, end_y;              // and where it ends
        int frames;                      // 16 ms frames: one pixel each
    };
    for (const Case& c : {
             Case{0, 1, "down02", {1, 5, 9, 13, 17}, {5, 9, 13, 17, 1}, 1, 481 - 31, 163, 421, 163, 60},
             Case{1, 2, "down11", {2, 6, 10, 14, 18}, {18, 2, 6, 10, 14}, 18, 121 + 31, 226, 181, 226, 60},
             Case{2, 3, "down15", {12, 13, 14, 15}, {13, 14, 15, 12}, 12, 361, 352 - 32, 361, 289, 63},
             Case{3, 0, "down05", {0, 1, 2, 3}, {3, 0, 1, 2}, 3, 181, 37 + 32, 181, 100, 63},
         }) {
        Chimes ch;
        ch.b().round = 2;
        // These values form no complete column before or after the shift, so no chiming starts and
        // the move count, which a completed column would reset, stays at 1.
        for (size_t i = 0; i < kChimeCells; ++i) ch.s().cells[i] = static_cast<int16_t>(i);
        ch.host.clear_calls();
        ch.scene.script_function(ch.host, c.kind, c.line);
        EXPECT_EQ(ch.host.trace_of({"play_sound", "object_command"}),
                  (Trace{"play_sound(click01, bcpuza, false)", "play_sound(stonedrag, bcpuza, false)",
                         fmt::format("object_command({}, clear_hover, [])", ch.spot)}));
        EXPECT_FALSE(ch.host.object_named(c.button)->hidden) << c.button;
        EXPECT_TRUE(ch.scene.input_blocked(ch.host));

        ch.run(16 * (c.kind < 2 ? 31 : 32));
        EXPECT_EQ(ch.stone(c.wrapping).bounds->x, c.wrap_x) << c.kind;
        EXPECT_EQ(ch.stone(c.wrapping).bounds->y, c.wrap_y) << c.kind;

        int frames = c.kind < 2 ? 31 : 32;
        while (ch.s().shifting) {
            ch.run(16);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.kind;
        EXPECT_TRUE(ch.host.object_named(c.button)->hidden);
        for (size_t i = 0; i < c.line_cells.size(); ++i)
            EXPECT_EQ(ch.s().cells[c.line_cells[i]], c.after[i]) << c.kind << " cell " << c.line_cells[i];
        EXPECT_EQ(ch.stone(c.wrapping).bounds->x, c.end_x) << c.kind;
        EXPECT_EQ(ch.stone(c.wrapping).bounds->y, c.end_y) << c.kind;
        EXPECT_EQ(ch.s().moves, 1);
    }
}

TEST(ChimesPuzzle, shifts_are_refused_outside_their_stage_and_while_something_runs)
{
    struct Case {
        std::string what;
        int16_t stage;
        int32_t kind, line;
        bool taken;
        void (*prepare)(Chimes&) = nullptr;
    };
    for (const Case& c : {
             Case{"column in stage 1", 0, 2, 0, true},
             {"row in stage 1", 0, 0, 0, false},
             {"row in stage 2", 1, 1, 3, true},
             {"column in stage 2", 1, 3, 0, false},
             {"kind 4", 2, 4, 0, false},
             {"kind -1", 2, -1, 0, false},
             {"row 4", 2, 0, 4, false},
             {"column 4", 2, 2, 4, true},
             {"column 5", 2, 3, 5, false},
             {"line -1", 2, 2, -1, false},
             {"message", 2, 2, 0, false, [](Chimes& c) { c.b().message_time = 10; }},
             {"intro", 2, 2, 0, false, [](Chimes& c) { c.b().intro_time = 1; }},
             {"bars", 2, 2, 0, false, [](Chimes& c) { c.host.bars_pending = true; }},
             {"chiming", 2, 2, 0, false, [](Chimes& c) { c.s().chiming = true; }},
             {"shifting", 2, 2, 0, false, [](Chimes& c) { c.scene.script_function(c.host, 0, 0); }},
         }) {
        Chimes ch;
        ch.b().round = c.stage;
        if (c.prepare) c.prepare(ch);
        // This comes after prepare, so the sounds of a shift started there are not counted.
        ch.host.clear_calls();
        ch.scene.script_function(ch.host, c.kind, c.line);
        EXPECT_EQ(ch.host.count("play_sound"), c.taken ? 2u : 0u) << c.what;
        if (c.what != "shifting") {
            EXPECT_EQ(ch.s().shifting, c.taken) << c.what;
        }
    }
}

// In the first case row 0 moves left and brings 0 above 5, 10, 15 and 1 above 6, 11, 16,
// completing two columns at once. The last case completes column 1 with stones of number 1, so a
// column need not match its own number.
TEST(ChimesPuzzle, completed_columns_score_by_stage_and_moves)
{
    struct Case {
        int16_t stage;
        Cells cells;
        int32_t kind, line;
        int16_t moves;
        int16_t bonus;
        int16_t x;  // the last complete column
    };
    for (const Case& c : {
             // Two columns with one row shift in stage 2 after three moves.
             Case{1, board({{-1, 5, 10, 15}, {0, 6, 11, 16}, {1, -1, -1, -1}}), 0, 0, 3, 270, 241},
             Case{0, board({{15, 0, 5, 10}}), 2, 0, 20, 10, 181},
             Case{2, board({kEmpty, {5, 10, 15, 0}}), 3, 1, 0, 200, 241},
         }) {
        Chimes ch;
        ch.b().round = c.stage;
        ch.s().cells = c.cells;
        ch.s().moves = c.moves;
        ch.shift(c.kind, c.line);
        EXPECT_EQ(ch.b().float_points, c.bonus) << c.stage;
        // The float sits over the last complete column: 181 + 60 = 241 for column 1.
        EXPECT_EQ(ch.b().float_x, c.x) << c.stage;
        EXPECT_EQ(ch.b().float_y, 240);
        EXPECT_TRUE(ch.s().chiming);
        EXPECT_EQ(ch.s().moves, 0);
    }
}

// The fade has 15 levels of 40 ms, 600 ms in all. The chime sounds at level 5, and level 15 hides
// the stones and clears their fade, so they can be shown again in the next stage.
TEST(ChimesPuzzle, complete_columns_chime_fade_and_leave_and_an_empty_board_ends_the_stage)
{
    Chimes ch;
    ch.s().cells = board({{15, 0, 5, 10}});
    ch.shift(2, 0);
    ASSERT_TRUE(ch.s().chiming);

    ch.host.clear_calls();
    ch.run(4 * 40, 40);  // one level a frame at 40 ms
    EXPECT_EQ(ch.stone(10).fade_level, 4u);
    EXPECT_EQ(ch.host.count("play_sound"), 0u);
    ch.run(40, 40);
    EXPECT_EQ(ch.host.trace_of({"play_sound"}), (Trace{"play_sound(chimes, bcpuza, false)"}));
    ch.run(9 * 40, 40);
    EXPECT_EQ(ch.stone(10).fade_level, 14u);
    EXPECT_FALSE(ch.stone(10).hidden);
    EXPECT_TRUE(ch.scene.input_blocked(ch.host));
    ch.run(40, 40);
    for (const int16_t v : {0, 5, 10, 15}) {
        EXPECT_TRUE(ch.stone(v).hidden);
        EXPECT_FALSE(ch.stone(v).faded);
    }
    EXPECT_FALSE(ch.s().chiming);
    EXPECT_EQ(ch.b().round, 1);
    ASSERT_EQ(ch.host.popups.size(), 1u);
    EXPECT_EQ(ch.host.popups[0].item, 5);
    EXPECT_EQ(ch.host.bars_value, 1);  // nothing pending: the bars close at once
}

// The stage 1 board lacks only the 5 in column 0, which sits one cell to the right, so shifting
// row 1 left completes it. The 1000 ms run covers the 600 ms fade, after which the empty board
// raises the round.
TEST(ChimesPuzzle, three_emptied_boards_win_the_game)
{
    for (const bool story : {false, true}) {
        Chimes ch;
        ch.host.set_story(story);
        // Each stage's board one shift from empty: a column shift, then row shifts.
        const std::array<std::pair<Cells, std::pair<int32_t, int32_t>>, 3> finales = {{
            {board({{15, 0, 5, 10}}), {2, 0}},
            {board({{0, -1, 10, 15}, {-1, 5, -1, -1}}), {0, 1}},
            {board({kEmpty, {5, 10, 15, 0}}), {3, 1}},
        }};
        for (int16_t stage = 0; stage < 3; ++stage) {
            const auto& [cells, shift] = finales[static_cast<size_t>(stage)];
            ch.s().cells = cells;
            ch.shift(shift.first, shift.second);
            ch.run(1000);
            ASSERT_EQ(ch.b().round, stage + 1) << stage;
            if (stage < 2) {
                ASSERT_EQ(ch.host.bars_value, 1);
                // Shifts are refused while bars are pending or an announcement shows, so the flag
                // is cleared by hand and 2600 ms are run before the next board.
                ch.host.bars_pending = false;
                ch.scene.on_transition(ch.host, 2);
                ch.host.bars_pending = false;
                EXPECT_EQ(ch.b().lines[1].text, fmt::format("g21 {}", stage + 2));
                ch.run(2600);
            }
        }
        EXPECT_TRUE(ch.scene.finished());
        EXPECT_EQ(ch.host.popups.size(), 3u);
        EXPECT_EQ(ch.host.popups[2].item, 7);
        EXPECT_EQ(ch.host.flow_steps, (Trace{story ? "script trans2 bctrivt01" : "script trans3 bcload01"}));
    }
}

// A pixel takes 10 ms, and time left over after a move is dropped: 25 ms moves 2 pixels, so 60
// take 30 frames. Shorter frames add up until they reach 10 ms: at 4 ms that is three frames a
// pixel, 180 in all.
TEST(ChimesPuzzle, a_shift_finishes_at_any_frame_rate_and_keeps_its_pace_at_16_ms)
{
    struct Case {
        float frame_ms;
        int row_frames;  // 60 pixels
    };
    for (const Case& c : {
             Case{16, 60},  // one pixel a frame, the leftover 0.6 dropped
             {25, 30},
             {100, 6},
             {4, 180},  // below 10 ms no frame moves a pixel by itself
             {2.5f, 240},
             {1, 600},
         }) {
        Chimes ch;
        ch.b().round = 2;
        EXPECT_EQ(ch.shift(0, 0, c.frame_ms), c.row_frames) << c.frame_ms;
        EXPECT_EQ(ch.s().shift_progress, 60);
    }
    Chimes ch;
    EXPECT_EQ(ch.shift(2, 0, 16), 63);
}

// The key that dismisses a message is used up by it. Only the next one, with no message showing,
// counts as a player operation.
TEST(ChimesPuzzle, the_action_key_only_dismisses)
{
    Chimes ch;
    ch.b().message_time = 100;
    ch.scene.key_down(ch.host, InputEvent{0, 0, kEnterKind, kKeyEnter});
    EXPECT_EQ(ch.b().message_time, 0);
    EXPECT_EQ(ch.host.player_operations, 0u);
    ch.scene.key_down(ch.host, InputEvent{0, 0, 0, kKeySpace});
    EXPECT_EQ(ch.host.player_operations, 1u);
}

}  // namespace
}  // namespace vask
