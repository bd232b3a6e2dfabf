/*
 * Exercises RaftPuzzle, a sliding-log puzzle on a grid of six by six cells in which the raft has
 * to reach the right side. The Raft helper gives the host twelve logs and a character; enter then
 * picks a layout for the current round and marks the covered cells. A press picks up a log,
 * pointer moves slide it along its axis, and the release snaps it and counts a move or lands the
 * raft. After a landing, update walks the character off, completes the level and closes the bars,
 * and on_transition lays out the next one. The occupied cells must match the log bounds
 * throughout, so tests that move logs by hand mark them again.
 */
#include "logic/scenes/kfpuza01.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;
using Kfpuza01Cells = std::vector<size_t>;

constexpr std::array<std::string_view, 12> kNames = {"long01",  "long02",  "long03",  "wide01", "wide02", "wide03",
                                                     "short01", "short02", "short03", "tall01", "tall02", "tall03"};

// Cells are numbered row by row, six to a row, each 57 wide and high, from a corner at (140, 66).
// Cell 14 is column 2, row 2, so its corner is (254, 180).
float cell_left(size_t k)
{
    return static_cast<float>(140 + k % 6 * 57);
}
float cell_top(size_t k)
{
    return static_cast<float>(66 + k / 6 * 57);
}

// The raft scene with logs sized as their names say: long lies over three
// cells, wide over two (the raft is wide02), short stands over two, tall
// over three.
struct Raft {
    Raft()
    {
        host.number_generic_lines();
        host.scene = "kfpuza01";
        for (std::string_view n : kNames) {
            const float w = n.starts_with("long") ? 171 : n.starts_with("wide") ? 114 : 57;
            const float h = n.starts_with("tall") ? 171 : n.starts_with("short") ? 114 : 57;
            logs.push_back(host.add_object({.name = std::string(n), .bounds = ObjectRect{0, 0, w, h}}));
        }
        character = host.add_object({.name = "qj", .position = LogicPos3{0, 0, -7}});
    }

    FakeHost host;
    RaftPuzzle scene;
    // Both references point into the scene of this same object, so scene has to be declared before
    // them. The constructor body, which fills the host, runs after all members are ready.
    RaftPuzzleState& s = scene.state_mut();
    SceneBase& b = scene.base_mut();
    std::vector<ObjectId> logs;
    ObjectId character = 0;

    void enter(uint32_t draw = 0)
    {
        host.random_queue = {draw};
        scene.enter(host);
        clear_messages(b);
    }
    ObjectRect bounds(size_t log) { return *host.object(logs[log])->bounds; }
    // Writes the host's bounds only, past the drag rules and the occupied cells. Outside a drag,
    // call mark_occupied_cells afterwards, or the scene still sees the log in its old cells.
    void put(size_t log, float x, float y)
    {
        host.object(logs[log])->bounds->x = x;
        host.object(logs[log])->bounds->y = y;
    }
    void down(int32_t x, int32_t y) { scene.button_down(host, InputEvent{x, y, 0, 0}); }
    void up() { scene.button_up(host, InputEvent{}); }
    Kfpuza01Cells covered() const
    {
        Kfpuza01Cells out;
        for (size_t k = 0; k < s.occupied.size(); ++k)
            if (s.occupied[k] != 0) out.push_back(k);
        return out;
    }
    // Picks a log up at its middle and releases it at (x, y) of its corner.
    void drop_at(size_t log, float x, float y)
    {
        const ObjectRect r = bounds(log);
        down(static_cast<int32_t>(r.x + r.width / 2), static_cast<int32_t>(r.y + r.height / 2));
        // A failed assertion in a helper leaves only the helper, not the test that called it, so
        // the checks after the call would still run.
        ASSERT_EQ(s.selected_log, log);
        put(log, x, y);
        up();
    }
};

// GoogleTest makes a fresh object per test, so each one starts with unplaced logs and can use
// host, scene, s and b directly.
struct RaftPuzzleTest : ::testing::Test, Raft {};

TEST_F(RaftPuzzleTest, entering_lays_out_a_level_one_layout_with_the_character_on_the_raft)
{
    enter(6);  // even: layout 0
    EXPECT_EQ(b.area, 1);
    EXPECT_EQ(b.game, 1);
    EXPECT_TRUE(b.show_score);
    EXPECT_EQ(b.item_slots, (std::vector<uint16_t>{2, 3, 8}));
    EXPECT_EQ(host.sound_banks, (std::vector<std::string>{"gear", "kfpuza"}));
    EXPECT_EQ(bounds(4).x, cell_left(14));
    EXPECT_EQ(bounds(4).y, cell_top(14));
    for (size_t i : {2u, 5u, 6u, 10u, 11u}) EXPECT_TRUE(host.object(logs[i])->hidden) << kNames[i];
    // The seven visible logs cover 17 cells: three of them take three cells each and four take
    // two. The hidden logs cover none.
    EXPECT_EQ(covered(), (Kfpuza01Cells{0, 1, 2, 5, 10, 11, 12, 13, 14, 15, 16, 17, 22, 28, 30, 31, 32}));
    // The character stands 35 to the right of the raft's corner, at the same height, and keeps its
    // own depth of -7.
    EXPECT_EQ(host.object(character)->position, (LogicPos3{cell_left(14) + 35, cell_top(14), -7}));
}

TEST_F(RaftPuzzleTest, every_layout_places_its_logs_without_overlap)
{
    const std::array<size_t, 6> log_counts = {7, 7, 8, 9, 9, 10};
    for (size_t layout = 0; layout < 6; ++layout) {
        scene.enter(host);
        scene.layout_raft_level(host, layout);
        size_t shown = 0;
        size_t cells = 0;
        for (size_t i = 0; i < logs.size(); ++i) {
            if (host.object(logs[i])->hidden) continue;
            ++shown;
            // Adds up the cells each visible log needs by its size, such as 171 / 57 = 3 for a
            // long one. A cell shared by two logs would be marked once but counted twice, so equal
            // totals mean no overlap.
            cells += static_cast<size_t>(bounds(i).width / 57 * (bounds(i).height / 57));
        }
        EXPECT_EQ(shown, log_counts[layout]) << layout;
        EXPECT_EQ(covered().size(), cells) << "layout " << layout << " has overlapping logs";
    }
}

TEST_F(RaftPuzzleTest, only_a_log_that_can_move_along_its_axis_is_picked_up)
{
    enter(0);
    // Layout 0: the raft (14, 15) is boxed in by wide01 and short02; short02 (10, 16) can rise.
    down(static_cast<int32_t>(cell_left(14) + 20), static_cast<int32_t>(cell_top(14) + 20));
    EXPECT_FALSE(s.dragging);
    down(static_cast<int32_t>(cell_left(10) + 20), static_cast<int32_t>(cell_top(10) + 20));
    ASSERT_TRUE(s.dragging);
    EXPECT_EQ(s.selected_log, 7u);
    EXPECT_TRUE(s.drag_vertical);
    // Picking a log up frees its cells, so that it does not block its own way while it is dragged.
    EXPECT_EQ(s.occupied[10], 0);
    EXPECT_EQ(s.occupied[16], 0);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(raftmove, kfpuza, false)"});
    host.clear_calls();
    down(200, 200);
    EXPECT_EQ(s.selected_log, 7u) << "a second press while dragging does nothing";
    EXPECT_EQ(host.count("play_sound"), 0u);
}

TEST_F(RaftPuzzleTest, a_dragged_log_stops_at_covered_cells_and_follows_again_when_the_pointer_returns)
{
    enter(0);
    const int32_t x = static_cast<int32_t>(cell_left(10) + 28);
    down(x, 180);
    scene.pointer_moved(host, x, 20);  // far above the grid
    EXPECT_EQ(bounds(7).y, 66) << "stops at the grid's top";
    // The drag origin moves only as far as the log did, from 123 to 66, not as far as the pointer.
    // With the pointer back at 150 the log is therefore 150 - 123 = 27 below the top.
    EXPECT_EQ(s.drag_y, 180 - 57);
    scene.pointer_moved(host, x, 150);
    EXPECT_EQ(bounds(7).y, 66 + 27);
    scene.pointer_moved(host, x, 400);  // short03 covers cell 22 below
    // Cell 22 begins at 66 + 3 x 57 = 237. The log is 114 high, so at 122 its lower edge is at
    // 236, one short of the covered cell.
    EXPECT_EQ(bounds(7).y, 122) << "the leading edge stops before the covered cell";
    scene.pointer_moved(host, x + 100, 400);
    EXPECT_EQ(bounds(7).x, cell_left(10)) << "a standing log never moves sideways";
    up();
    EXPECT_EQ(bounds(7).y, cell_top(10)) << "snapped home";
    // The log returned to the cell it was picked up from, so the drag does not count as a move.
    EXPECT_EQ(s.moves, 0);
    EXPECT_EQ(s.occupied[10], 1);
    EXPECT_FALSE(s.dragging);
}

TEST_F(RaftPuzzleTest, a_release_snaps_to_the_nearer_grid_line_and_counts_a_move)
{
    enter(0);
    // The rows run on one scene, so each drop starts where the last one snapped and the move count
    // carries over. Half a cell is 28.5: an offset of 28 goes back to 66, while 29 goes on to 123.
    // Dropping at 123 again changes nothing and costs no move.
    struct Case {
        float y;
        float snapped;
        int16_t moves;
    };
    // short02 rises from row 1 toward row 0.
    for (const Case& c : {Case{66 + 28, 66, 1}, {66 + 29, 123, 2}, {123, 123, 2}, {66, 66, 3}}) {
        drop_at(7, cell_left(10), c.y);
        EXPECT_EQ(bounds(7).y, c.snapped) << c.y;
        EXPECT_EQ(s.moves, c.moves) << c.y;
    }
    host.clear_calls();
    drop_at(7, cell_left(10), 66);
    EXPECT_EQ(
        host.trace_of({"stop_sound", "play_sound"}),
        (Trace{"play_sound(raftmove, kfpuza, false)", "stop_sound(raftmove)", "play_sound(itemclick, kfpuza, false)"}));
}

TEST_F(RaftPuzzleTest, the_raft_at_the_exit_scores_and_the_character_walks_off_to_win_the_level)
{
    struct Case {
        int16_t level, moves_before;
        float x;
        int16_t points;  // 0: not at the exit
    };
    // The exit is reached with the corner at 368, where the raft fills the last two columns, or
    // beyond it at 425. At 311 it is one column short, so the drop is an ordinary move without
    // points.
    for (const Case& c : {Case{0, 4, 368, 400}, {2, 40, 368, 25}, {1, 2, 425, 700}, {0, 4, 311, 0}}) {
        Raft t;
        t.enter(0);
        t.b.round = c.level;
        t.s.moves = c.moves_before;
        // In layout 0, short02 and tall01 stand across the raft's row in columns 4 and 5. They go
        // up and down out of that row, and the cells are marked again because put does not do so.
        t.put(7, cell_left(4), cell_top(4));  // clear the raft's way
        t.put(9, cell_left(23), cell_top(23));
        t.scene.mark_occupied_cells(t.host);
        t.drop_at(4, c.x, cell_top(14));
        EXPECT_EQ(t.b.float_points, c.points) << c.x;
        EXPECT_EQ(t.s.raft_landed, c.points != 0);
        if (c.points == 0) {
            EXPECT_EQ(t.s.moves, c.moves_before + 1);
            continue;
        }
        EXPECT_EQ(t.s.moves, c.moves_before) << "the winning drop is no move";
        EXPECT_EQ(t.host.object(t.character)->char_anim, "walk");
        const float start = t.host.object(t.character)->position->x;
        EXPECT_EQ(start, c.x + 35);

        t.down(static_cast<int32_t>(cell_left(10) + 20), static_cast<int32_t>(cell_top(10) + 20));
        EXPECT_FALSE(t.s.dragging) << "no clicks while walking off";
        int frames = 0;
        // The frame limit keeps the test from hanging if the walk were never to end.
        while (t.s.raft_landed && frames < 1000) {
            t.scene.update(t.host, 16);
            ++frames;
        }
        EXPECT_GT(t.host.object(t.character)->position->x, 525);
        EXPECT_EQ(t.host.object(t.character)->char_anim, "idle1");
        // The character walks 1.2 per frame and stops only past 525. From 368 + 35 = 403 that is
        // 122 / 1.2, rounded up to 102 frames. The small term asks for one more frame if a step
        // would land on 525 exactly.
        EXPECT_EQ(frames, static_cast<int>(std::ceil((525 - start) / 1.2f + 0.001f)));
        EXPECT_EQ(t.b.round, c.level + 1);
        EXPECT_TRUE(t.b.round_over);
    }
}

TEST_F(RaftPuzzleTest, a_won_level_closes_the_bars_and_their_closing_lays_out_the_next)
{
    enter(0);
    b.round = 1;
    b.round_over = true;
    // An open item popup holds back the change of level; the bars are asked to close only in an
    // update after it is gone.
    host.item_popup_is_open = true;
    scene.update(host, 16);
    EXPECT_EQ(host.count("request_bars_close"), 0u);
    host.item_popup_is_open = false;
    scene.update(host, 16);
    EXPECT_EQ(host.count("request_bars_close"), 1u);
    EXPECT_FALSE(b.round_over);

    // Each round chooses between two layouts by whether the draw is even or odd, so round 1 with a
    // draw of 1 gives 2 x 1 + 1 = 3.
    host.random_queue = {1};
    scene.on_transition(host, 2);
    EXPECT_EQ(bounds(4).x, cell_left(13)) << "layout 3";
    EXPECT_EQ(bounds(0).x, cell_left(3));
    EXPECT_EQ(host.count("request_bars_open"), 1u);
    EXPECT_EQ(b.lines[1].text, "g21 2");

    for (bool story : {true, false}) {
        Raft t;
        t.enter(0);
        t.host.set_story(story);
        // Three rounds make up the game, so no further layout follows and the result is recorded.
        // The Story setting picks the next scene.
        t.b.round = 3;
        t.b.round_over = true;
        t.scene.update(t.host, 16);
        EXPECT_TRUE(t.b.result_recorded);
        EXPECT_TRUE(t.scene.finished());
        EXPECT_EQ(t.host.flow_steps, Trace{story ? "script trans2 kftrivt01" : "script trans3 kfload01"});
    }
}

TEST_F(RaftPuzzleTest, winning_starts_the_walk_off_and_completes_the_level_only_once)
{
    enter(0);
    scene.on_win(host);
    EXPECT_TRUE(s.raft_landed);
    EXPECT_EQ(b.round, 0);
    scene.on_win(host);  // while walking off: the level completes now
    EXPECT_EQ(b.round, 1);
    EXPECT_FALSE(s.raft_landed);
    // More frames than the walk needs: from 289 to past 525 takes under 200. If the walk were
    // still pending, the level would be completed a second time here.
    for (int i = 0; i < 400; ++i) scene.update(host, 16);
    EXPECT_EQ(b.round, 1);
    EXPECT_EQ(host.popups.size(), 1u);

    b.result_recorded = true;
    scene.on_win(host);
    EXPECT_FALSE(s.raft_landed);
}

TEST_F(RaftPuzzleTest, logs_off_the_grid_cover_no_cell_and_stop_at_its_edge)
{
    enter(0);
    put(0, -400, 900);  // long01 far off
    put(6, 20, 300);    // short01 left of the grid
    // Hidden logs cover no cells, so the log has to be shown before the cells are marked, or the
    // press would prove nothing about the grid.
    host.object(logs[6])->hidden = false;
    scene.mark_occupied_cells(host);
    EXPECT_EQ(s.occupied[0], 0);
    down(40, 350);
    EXPECT_FALSE(s.dragging) << "no cell of the grid lets it move";

    // wide03 lying in the bottom row with free cells up to the grid's right edge.
    put(5, cell_left(33), cell_top(33));
    host.object(logs[5])->hidden = false;
    scene.mark_occupied_cells(host);
    down(static_cast<int32_t>(cell_left(33) + 10), static_cast<int32_t>(cell_top(33) + 10));
    ASSERT_TRUE(s.dragging);
    scene.pointer_moved(host, 2000, static_cast<int32_t>(cell_top(33) + 10));
    // The grid's right edge is 140 + 6 x 57 = 482, and the log may not pass it however far the
    // pointer goes.
    EXPECT_LE(bounds(5).x + bounds(5).width, 482);
}

TEST(RaftPuzzleScene, keys_act_as_the_button_and_the_factory_builds_it)
{
    Raft t;
    t.enter(0);
    const InputEvent enter_key{-1, -1, kEnterKind, kKeyEnter};
    t.scene.key_down(t.host, enter_key);
    EXPECT_EQ(t.host.player_operations, 1u);
    // The drag is set up by hand because the key event carries the point (-1, -1), where no log
    // lies. The key release must then drop the log like a button release.
    t.s.dragging = true;
    t.s.selected_log = 7;
    t.scene.key_up(t.host, enter_key);
    EXPECT_FALSE(t.s.dragging);
    std::unique_ptr<SceneLogic> scene = open_scene_logic("KFPUZA01", 5);
    EXPECT_NE(dynamic_cast<RaftPuzzle*>(scene.get()), nullptr);
}

}  // namespace
}  // namespace vask
