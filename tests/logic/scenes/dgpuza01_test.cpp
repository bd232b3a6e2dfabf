/*
 * Tests a crate-pushing puzzle on a 7 by 7 board, both as cell arithmetic and as a scene run frame
 * by frame on a recording host. Typically a test enters the scene through the Crates fixture, lays
 * its own board, sends a click or key and steps frames until the walk settles. A click is planned
 * into a path or a straight push, the character walks it cell by cell, and a crate that reaches
 * the hole falls, scores and may complete the level. Board cells and on-screen objects are
 * separate records, so tests check both.
 */
#include "logic/scenes/dgpuza01.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;
using Dgpuza01Cells = std::vector<int16_t>;

// Cells are numbered row by row from the top left, 7 to a row and 56 pixels square, with the
// board's corner at (125, 50); adding 28 gives the centre. Cell 45 is row 6, column 3, so its
// centre is (321, 414).
int32_t cell_x(int16_t k)
{
    return 125 + k % 7 * 56 + 28;
}
int32_t cell_y(int16_t k)
{
    return 50 + k / 7 * 56 + 28;
}

// The crate scene on a recording host with its pieces: a character, five
// crates, the five barrels and the fall animation.
struct Crates {
    // Passing false leaves player at 0 and creates no character object, for the case where moves
    // must run without one.
    explicit Crates(bool with_player = true)
    {
        host.number_generic_lines();
        host.scene = "dgpuza01";
        host.scene_lines = {"stuck", "these crates", "this crate"};
        if (with_player) player = host.add_object({.name = "qj", .state_one = true, .position = LogicPos3{}});
        // All five share one name, so the ids are kept in creation order; crates[0] is the piece
        // that gets the lowest-numbered crate cell.
        for (ObjectId& c : crates) c = host.add_object({.name = "crate01", .bounds = ObjectRect{0, 0, 40, 40}});
        // The name barrel03 appears twice, so the second one has to be looked up by name and
        // occurrence.
        for (const char* n : {"barrel01", "barrel02", "barrel03", "barrel04", "barrel03"})
            host.add_object({.name = n, .bounds = ObjectRect{0, 0, 40, 50}});
        fall = host.add_object({.name = "fall", .hidden = true});
    }

    FakeHost host;
    CratePuzzle scene;
    // This and b refer into this object's own scene, so they must be declared after it, and a
    // copied Crates would still point at the source's scene.
    CratePuzzleState& s = scene.state_mut();
    SceneBase& b = scene.base_mut();
    ObjectId player = 0;
    std::array<ObjectId, 5> crates{};
    ObjectId fall = 0;

    // Enters with the layout variant drawn from `variant`, banner gone.
    void enter(uint32_t variant = 0)
    {
        // The number's parity picks the layout: even gives variant 0, odd gives variant 1.
        host.random_queue = {variant};
        scene.enter(host);
        // While the banner shows, the first click or key is used up dismissing it and moves
        // nothing.
        clear_messages(b);
    }
    // A board of the given pieces around the fixed corners and hole, pieces placed.
    void lay(int16_t character, const Dgpuza01Cells& crate_cells, const Dgpuza01Cells& barrel_cells = {})
    {
        // Later writes win, so a crate or barrel given the character's cell would replace it on
        // the board while player_cell still names that cell. Cell numbers index the board
        // unchecked and must lie in 0 to 48. The walk, the push count and the number of fallen
        // crates are not reset here.
        s.board.fill(kCellFree);
        for (int16_t k : {0, 6, 42, 48}) s.board[static_cast<size_t>(k)] = kCellCorner;
        s.board[kCrateHoleCell] = kCellHole;
        s.board[static_cast<size_t>(character)] = kCellCharacter;
        s.player_cell = character;
        for (int16_t k : crate_cells) s.board[static_cast<size_t>(k)] = kCellCrate;
        for (int16_t k : barrel_cells) s.board[static_cast<size_t>(k)] = kCellBarrel;
        // Brings the on-screen objects in line with the board just written; the calls this makes
        // are then dropped from the trace.
        scene.place_crate_pieces(host);
        host.clear_calls();
    }
    void click(int16_t k) { scene.button_down(host, InputEvent{cell_x(k), cell_y(k), 0, 0}); }
    // The arrow code may arrive in either field, so both can be set; the coordinates lie off the
    // board.
    void key(uint32_t code, uint32_t kind = 0) { scene.key_down(host, InputEvent{-1, -1, kind, code}); }
    void until(const std::function<bool()>& done, int limit = 5000)
    {
        // The condition is tested before each frame and once more after the loop, so one with side
        // effects must tolerate an extra call. The default limit is 80 seconds of scene time. A
        // failed ASSERT leaves this helper but not the calling test.
        for (int i = 0; i < limit && !done(); ++i) scene.update(host, 16);
        ASSERT_TRUE(done()) << "still waiting after " << limit << " frames";
    }
    void walk_to_end()
    {
        // This returns in Falling as well as in Idle, so callers check which state they reached.
        until([&] { return s.walk_state != CrateWalk::Stepping && s.walk_state != CrateWalk::Turning; });
    }
    int count(int16_t value) const { return static_cast<int>(std::count(s.board.begin(), s.board.end(), value)); }
};

// Each TEST_F gets a fresh scene this way; tests that need one per table row build their own
// Crates inside the loop.
struct CratePuzzleTest : ::testing::Test, Crates {};

TEST(CratePuzzleBoard, points_map_to_cells_only_on_the_board)
{
    EXPECT_EQ(crate_cell_at(125, 50), 0);
    EXPECT_EQ(crate_cell_at(180, 105), 0);
    EXPECT_EQ(crate_cell_at(181, 106), 8);
    EXPECT_EQ(crate_cell_at(516, 441), 48);
    // Division alone would hide points just outside: (124 - 125) / 56 truncates to column 0, and x
    // = 517 gives column 7, which would read as cell 7 in the next row.
    EXPECT_EQ(crate_cell_at(124, 60), -1);
    EXPECT_EQ(crate_cell_at(517, 60), -1);
    EXPECT_EQ(crate_cell_at(200, 442), -1);
    EXPECT_EQ(crate_cell_at(-1, -1), -1);
}

TEST(CratePuzzleBoard, every_level_has_its_two_layouts_around_the_fixed_cells)
{
    struct Case {
        int16_t level, variant;
        Dgpuza01Cells crates, barrels;
    };
    // The three levels have two, three and four crates. A level past the last, here 7, falls back
    // to the third level's layouts.
    for (const Case& c : {Case{0, 0, {11, 22}, {19, 23, 31}},
                          {0, 1, {26, 37}, {15, 19, 33, 38}},
                          {1, 0, {10, 22, 38}, {9, 11, 21, 23, 31}},
                          {1, 1, {30, 31, 38}, {11, 22, 33}},
                          {2, 0, {8, 9, 25, 26}, {11, 16, 18, 21, 38}},
                          {2, 1, {8, 9, 32, 38}, {12, 22, 26, 31}},
                          {7, 1, {8, 9, 32, 38}, {12, 22, 26, 31}}}) {
        Crates t;
        t.b.round = c.level;
        t.s.layout_variant = c.variant;
        t.scene.setup_crate_level(t.host);
        EXPECT_EQ(t.host.random_draws, 0u) << "a stored variant is kept";
        Dgpuza01Cells crates, barrels;
        // The scan runs upwards, so the expected lists must be in ascending order.
        for (int16_t k = 0; k < kCrateBoardCells; ++k) {
            if (t.s.board[static_cast<size_t>(k)] == kCellCrate) crates.push_back(k);
            if (t.s.board[static_cast<size_t>(k)] == kCellBarrel) barrels.push_back(k);
        }
        EXPECT_EQ(crates, c.crates) << c.level << "/" << c.variant;
        EXPECT_EQ(barrels, c.barrels) << c.level << "/" << c.variant;
        for (int16_t k : {0, 6, 42, 48}) EXPECT_EQ(t.s.board[static_cast<size_t>(k)], kCellCorner);
        EXPECT_EQ(t.s.board[kCrateHoleCell], kCellHole);
        EXPECT_EQ(t.s.board[kCrateStartCell], kCellCharacter);
    }
}

TEST_F(CratePuzzleTest, entering_lays_out_level_one_and_places_the_pieces)
{
    host.random_queue = {4};  // even: variant 0
    scene.enter(host);
    EXPECT_EQ(s.layout_variant, 0);
    EXPECT_EQ(b.area, 3);
    EXPECT_EQ(b.game, 1);
    EXPECT_TRUE(b.show_score);
    EXPECT_EQ(b.item_slots, (std::vector<uint16_t>{6, 9, 10}));
    EXPECT_EQ(b.lines[1].text, "g21 1");
    EXPECT_EQ(b.message_time, 2500);
    EXPECT_EQ(s.player, player);
    EXPECT_EQ(host.sound_banks, (std::vector<std::string>{"booty", "dgpuza", "qj"}));

    // Crates centred in cells 11 and 22, depth by their top; the rest hidden.
    EXPECT_EQ(host.object(crates[0])->bounds, (ObjectRect{125 + 4 * 56 + 8, 50 + 56 + 8, 40, 40}));
    EXPECT_EQ(host.object(crates[0])->z, -(50 + 56 + 8));
    EXPECT_EQ(host.object(crates[1])->bounds, (ObjectRect{125 + 56 + 8, 50 + 3 * 56 + 8, 40, 40}));
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(host.object(crates[i])->hidden, i >= 2) << i;
    // Barrels sit three pixels higher in their cells.
    const ObjectId barrel01 = *host.find_object_nth("barrel01", 0);
    // Cell 19 is row 2, column 5. A barrel 50 high has a margin of 3 in a 56-pixel cell, so
    // centred its top would be 165; starting from 47 instead of 50 makes it 162.
    EXPECT_EQ(host.object(barrel01)->bounds, (ObjectRect{125 + 5 * 56 + 8, 47 + 2 * 56 + 3, 40, 50}));
    EXPECT_TRUE(host.object(*host.find_object_nth("barrel03", 1))->hidden);
    // The position is the cell's centre less (30, 31): the start cell's centre (321, 414) gives
    // (291, 383), and the depth is the negated y.
    EXPECT_EQ(host.object(player)->position, (LogicPos3{291, 383, -383}));
    EXPECT_EQ(host.trace_of({"char_turn_to", "load_char_anim"}),
              (Trace{"char_turn_to(" + std::to_string(player) + ", 12288, 0)",
                     "load_char_anim(" + std::to_string(player) + ", push)"}));
}

TEST_F(CratePuzzleTest, clicks_plan_walks_and_pushes_only_in_line_and_through_free_cells)
{
    enter();
    struct Case {
        std::string what;
        int16_t character;
        Dgpuza01Cells crates, barrels;
        int16_t click;
        bool moves;
        // Both steps and countdown are in pixels: steps covers the whole move, countdown the part
        // walked before the push begins. A crate two cells away gives 112 and 56, an adjacent one
        // 56 and 0.
        int16_t target = 0, steps = 0, countdown = 0, direction = 0;
        bool pushing = false;
    };
    // Clicking the hole behind the crate at 31 targets 31, not the hole, because the character
    // ends on the cell the crate leaves.
    const Case cases[] = {
        {"crate out of line", 45, {30}, {}, 30, false},
        {"barrel beyond the crate", 45, {38}, {31}, 38, false},
        {"second crate beyond", 45, {38, 31}, {}, 38, false},
        {"corner beyond the crate", 46, {47}, {}, 47, false},
        {"board edge beyond the crate", 37, {44}, {}, 44, false},
        {"crate next to the character", 45, {38}, {}, 38, true, 38, 56, 0, kDirUp, true},
        {"crate two cells away", 43, {45}, {}, 45, true, 45, 112, 56, kDirRight, true},
        {"hole behind one crate", 45, {31}, {}, kCrateHoleCell, true, 31, 112, 56, kDirUp, true},
        {"hole behind two crates", 45, {31, 38}, {}, kCrateHoleCell, false},
        {"hole with no crate", 45, {}, {}, kCrateHoleCell, false},
        {"free cell walled in", 45, {}, {44, 46, 38}, 10, false},
        {"free cell in line", 45, {}, {}, 38, true, 38, 56, 0, kDirUp},
    };
    for (const Case& c : cases) {
        // lay does not touch the walk, so the move planned for the previous row would otherwise
        // still be running and change what this click does.
        s.walk_state = CrateWalk::Idle;
        s.pushing = false;
        s.direction = kDirNone;
        lay(c.character, c.crates, c.barrels);
        click(c.click);
        EXPECT_EQ(s.walk_state != CrateWalk::Idle, c.moves) << c.what;
        if (!c.moves) continue;
        EXPECT_EQ(s.target_cell, c.target) << c.what;
        EXPECT_EQ(s.steps_left, c.steps) << c.what;
        EXPECT_EQ(s.direction, c.direction) << c.what;
        EXPECT_EQ(s.pushing, c.pushing) << c.what;
        if (c.pushing) {
            EXPECT_EQ(s.push_countdown, c.countdown) << c.what;
            EXPECT_EQ(s.pushed_crate, crates[0]) << c.what;
        }
    }
}

TEST_F(CratePuzzleTest, a_barrel_click_complains_and_moves_nothing)
{
    enter();
    lay(45, {}, {38});
    // Cell 38 is next to the character and would be walked to if free, so it is the barrel that
    // turns the click down.
    click(38);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(qjnolift, qj, false)"});
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
}

TEST_F(CratePuzzleTest, a_walk_follows_the_first_shortest_path_cell_by_cell)
{
    enter();
    lay(45, {}, {});
    click(29);
    Dgpuza01Cells visited;
    // Recording before each frame puts the starting cell 45 first, and the change check keeps the
    // repeated calls from adding duplicates.
    until([&] {
        if (visited.empty() || visited.back() != s.player_cell) visited.push_back(s.player_cell);
        return s.walk_state == CrateWalk::Idle;
    });
    // Left before right before up before down.
    EXPECT_EQ(visited, (Dgpuza01Cells{45, 44, 43, 36, 29}));
    EXPECT_EQ(s.board[29], kCellCharacter);
    // The character's mark must move with it; a second one would mean a cell it left was not
    // freed.
    EXPECT_EQ(count(kCellCharacter), 1);
    EXPECT_EQ(host.object(player)->position, (LogicPos3{179, 271, -271}));
    EXPECT_EQ(host.object(player)->char_anim, "idle1");
}

TEST_F(CratePuzzleTest, a_push_starts_when_the_character_reaches_the_crate)
{
    enter();
    lay(45, {31}, {});
    click(31);  // beyond it the free cell 24 is the hole: goal 24 via the crate at 31
    ASSERT_TRUE(s.pushing);
    EXPECT_EQ(s.push_countdown, 56);
    EXPECT_EQ(host.object(player)->char_anim, "walk");
    EXPECT_EQ(host.count("say_line"), 0u);
    until([&] { return s.push_started; });
    // 56 pixels at 75 pixels per second, and the crate has not moved yet.
    EXPECT_EQ(host.object(crates[0])->bounds->y, 50 + 4 * 56 + 8);
    EXPECT_EQ(host.object(player)->char_anim, "push");
    EXPECT_EQ(host.count("say_line"), 1u);
    // The push is counted when it begins, while the crate is still in its old cell.
    EXPECT_EQ(s.pushes, 1);
}

TEST_F(CratePuzzleTest, a_crate_in_the_hole_scores_by_level_and_pushes)
{
    struct Case {
        int16_t level;
        uint16_t pushes_before;
        int16_t points;
    };
    // The rows fit 150 plus 50 per level, less 10 for each earlier push, with a floor of 10. Level
    // 1 after 2 pushes gives 200 - 20 = 180; level 0 after 24 would give -90 and pays 10.
    for (const Case& c : {Case{1, 2, 180}, {0, 24, 10}, {0, 0, 150}, {2, 1, 240}}) {
        Crates t;
        t.enter();
        t.b.round = c.level;
        t.lay(45, {31}, {});
        t.s.pushes = c.pushes_before;
        t.click(kCrateHoleCell);
        t.walk_to_end();
        EXPECT_EQ(t.s.walk_state, CrateWalk::Falling);
        EXPECT_EQ(t.b.float_points, c.points) << c.level << " " << c.pushes_before;
        // The count starts again for the next crate, so pushes spent on this one do not lower its
        // points.
        EXPECT_EQ(t.s.pushes, 0);
        EXPECT_TRUE(t.host.object(t.crates[0])->hidden);
        EXPECT_FALSE(t.host.object(t.fall)->hidden);
        EXPECT_EQ(t.s.board[38], kCellFree);
        EXPECT_EQ(t.s.board[31], kCellCharacter) << "one cell short of the hole";
        EXPECT_EQ(t.s.board[kCrateHoleCell], kCellHole);
        const Trace fall = t.host.trace_of({"object_command"});
        EXPECT_EQ(fall, Trace{"object_command(" + std::to_string(t.fall) + ", field2c6, [1])"});
    }
}

TEST_F(CratePuzzleTest, the_last_crate_wins_the_level_and_the_bars_bring_the_next)
{
    enter();
    lay(45, {31}, {});
    s.fallen = 1;  // the first of level 0's two crates is in
    click(kCrateHoleCell);
    walk_to_end();
    host.object(fall)->anim_playing = true;
    scene.update(host, 16);
    EXPECT_EQ(s.fallen, 1) << "waits for the fall animation";
    host.object(fall)->anim_playing = false;
    scene.update(host, 16);
    EXPECT_EQ(b.round, 1);
    EXPECT_TRUE(b.round_over);
    // The 3 and 6 match the area and the first item slot that entering sets.
    EXPECT_EQ(host.popups, (std::vector<FakeHost::Popup>{{3, 6, false}}));

    // The follow-up waits for the popup, then closes the bars.
    host.item_popup_is_open = true;
    // With the messages cleared, the open popup alone is left to hold the bars back.
    clear_messages(b);
    scene.update(host, 16);
    EXPECT_EQ(host.count("request_bars_close"), 0u);
    host.item_popup_is_open = false;
    scene.update(host, 16);
    EXPECT_EQ(host.count("request_bars_close"), 1u);
    EXPECT_EQ(s.walk_state, CrateWalk::NextLevel);
    EXPECT_FALSE(b.round_over);

    b.score = 321;
    // A new level draws its variant afresh and drops the 0 from entering, whereas a restart of the
    // same level keeps its variant.
    host.random_queue = {1};
    host.bars_value = 2;
    EXPECT_EQ(scene.poll_bars_request(host), 0);
    EXPECT_EQ(s.layout_variant, 1);
    EXPECT_EQ(s.board[30], kCellCrate);
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
    // This is the score a restart of the level goes back to.
    EXPECT_EQ(s.level_start_score, 321);
    EXPECT_EQ(host.count("request_bars_open"), 1u);
    EXPECT_EQ(b.lines[1].text, "g21 2");
}

TEST_F(CratePuzzleTest, the_third_level_records_the_result_and_leaves_by_the_story_option)
{
    for (bool story : {true, false}) {
        Crates t;
        t.enter();
        t.host.set_story(story);
        t.b.round = 2;
        // The third level has four crates, so the push below delivers the last one.
        t.s.fallen = 3;
        t.lay(45, {31}, {});
        t.click(kCrateHoleCell);
        t.walk_to_end();
        t.host.object(t.fall)->anim_playing = false;
        t.until([&] { return t.b.round == 3; });
        clear_messages(t.b);
        t.scene.update(t.host, 16);
        EXPECT_TRUE(t.b.result_recorded);
        // The last win leads straight out of the scene, so one flow step is queued and the bars
        // are not asked to close.
        EXPECT_EQ(t.host.flow_steps, Trace{story ? "script trans2 dgtrivt01" : "script trans3 dgload01"});
        EXPECT_EQ(t.host.count("request_bars_close"), 0u);
    }
}

TEST_F(CratePuzzleTest, crates_that_cannot_reach_the_hole_end_the_attempt)
{
    enter();
    struct Case {
        std::string what;
        Dgpuza01Cells crates, barrels;
        bool stuck;
    };
    // A crate moves along an axis if both neighbours on it are free, one for the character and one
    // to receive the crate. For crate 16, barrels at 15 and 9 block both axes, while a barrel at 9
    // alone leaves left and right open. A crate in the top row can slide along it but not leave
    // it, so it cannot reach the hole at 24. One crate that can still move keeps the attempt open.
    for (const Case& c : {
             Case{"on the edge", {1}, {}, true},
             Case{"frozen in a block", {16}, {15, 9, 8}, true},
             Case{"blocked both ways", {16}, {9, 15, 17}, true},
             Case{"free to move sideways", {16}, {9}, false},
             Case{"two side by side in the open", {16, 17}, {}, false},
             Case{"one stuck, one free", {1, 16}, {}, false},
             Case{"none left", {}, {}, false},
         }) {
        // Left over from a stuck row, the flag or the message time would make the next row look
        // stuck too.
        s.ask_again = false;
        clear_messages(b);
        lay(45, c.crates, c.barrels);
        scene.check_dead_crates(host);
        EXPECT_EQ(s.ask_again, c.stuck) << c.what;
        EXPECT_EQ(b.message_time > 0, c.stuck) << c.what;
    }
    lay(45, {1}, {});
    scene.check_dead_crates(host);
    EXPECT_EQ(b.lines[1], (SceneTextLine{"stuck", 216, true, false}));
    EXPECT_EQ(b.lines[2].text, "this crate");
    EXPECT_EQ(b.message_time, 4000);
    // Both crates are confined to the top row, so the wording switches to the plural line.
    lay(45, {1, 5}, {});
    scene.check_dead_crates(host);
    EXPECT_EQ(b.lines[2].text, "these crates");
}

TEST_F(CratePuzzleTest, the_play_again_question_comes_once_the_message_has_gone)
{
    enter();
    lay(45, {1}, {});
    b.score = 500;
    s.level_start_score = 120;
    s.pushes = 4;
    scene.check_dead_crates(host);
    scene.update(host, 16);
    EXPECT_TRUE(host.dialogs.empty()) << "the stuck message shows first";
    // The message lasts 4000 ms, which is 250 frames and well inside the limit.
    until([&] { return !host.dialogs.empty(); });
    EXPECT_EQ(b.message_time, 0);
    EXPECT_EQ(host.dialogs, Trace{"g43"});
    // An open dialog must keep the question from being queued again on every frame.
    host.dialog_is_open = true;
    for (int i = 0; i < 10; ++i) scene.update(host, 16);
    EXPECT_EQ(host.dialogs.size(), 1u);

    host.clear_calls();
    const int16_t variant = s.layout_variant;
    // A restart restores the same layout and the score the level began with, but the pushes
    // already made stay counted and still lower the next crate's points.
    scene.restart_with_comment(host);
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(qjgood6, qj, false)"});
    EXPECT_FALSE(s.ask_again);
    EXPECT_EQ(s.layout_variant, variant);
    EXPECT_EQ(s.board[11], kCellCrate);
    EXPECT_EQ(b.score, 120);
    EXPECT_EQ(s.pushes, 4);

    host.clear_calls();
    s.ask_again = true;
    scene.quit_with_comment(host);
    EXPECT_EQ(host.trace(), (Trace{"play_sound(qjbad2, qj, false)", "queue_flow_step(script trans5 dgload01)"}));
    EXPECT_FALSE(s.ask_again);
}

TEST_F(CratePuzzleTest, a_click_while_walking_stops_at_the_next_cell_and_is_carried_out_there)
{
    enter();
    lay(45, {}, {});
    click(3);  // up the column to the top row
    // Ten frames at 75 pixels per second cover 12 of a cell's 56 pixels, so the character is still
    // between two cells.
    for (int i = 0; i < 10; ++i) scene.update(host, 16);
    ASSERT_EQ(s.walk_state, CrateWalk::Stepping);
    click(47 - 7);  // cell 40, to the right
    // The new click drops the rest of the path but not the cell under way, so the character stops
    // on a whole cell. The clicked point waits in pending_x until then, and 0 there means no click
    // is waiting.
    EXPECT_TRUE(s.path.empty());
    EXPECT_LT(s.steps_left, 56);
    EXPECT_EQ(s.pending_x, cell_x(40));
    until([&] { return s.player_cell == 40; });
    EXPECT_EQ(s.pending_x, 0);

    // Once a push has begun, clicks do not cut it.
    lay(45, {38}, {});
    click(38);
    // The crate is adjacent, so the countdown is 0 and the push begins within the click, before a
    // frame has run.
    ASSERT_TRUE(s.push_started);
    click(29);
    EXPECT_EQ(s.pending_x, 0);
    EXPECT_TRUE(s.pushing);
}

TEST_F(CratePuzzleTest, arrow_keys_step_or_push_but_never_walk_into_the_hole)
{
    enter();
    lay(31, {30}, {});
    key(kKeyUp);  // the hole
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
    key(0, kKeyLeft);  // the kind carries the arrow: push the crate to 29
    EXPECT_TRUE(s.pushing);
    EXPECT_EQ(s.target_cell, 30);
    key(kKeyRight);
    EXPECT_EQ(s.direction, kDirLeft) << "no new move while one runs";
    walk_to_end();
    EXPECT_EQ(s.board[29], kCellCrate);
    EXPECT_EQ(s.board[30], kCellCharacter);

    // A message still showing would swallow the next key, and the corner check would then pass for
    // the wrong reason.
    clear_messages(b);
    lay(43, {}, {});
    key(kKeyLeft);  // corner
    key(kKeyDown);  // board edge
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
    key(kKeyRight);
    EXPECT_EQ(s.target_cell, 44);
}

TEST_F(CratePuzzleTest, the_banner_and_messages_take_the_first_click_or_key)
{
    host.random_queue = {0};
    scene.enter(host);
    click(38);
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
    EXPECT_EQ(b.message_time, 0);
    // Three things hold input back, tried one at a time: the message, the intro time and pending
    // bars. The input that meets either of the first two clears it but is not also carried out as
    // a move.
    b.intro_time = 1.0f;
    key(kKeyUp);
    EXPECT_EQ(b.intro_time, 0);
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
    host.bars_pending = true;
    key(kKeyUp);
    EXPECT_EQ(s.walk_state, CrateWalk::Idle);
}

TEST_F(CratePuzzleTest, a_character_whose_cell_cannot_be_found_never_writes_outside_the_board)
{
    enter();
    lay(45, {}, {});
    click(38);
    // This position maps to no cell, and the -1 used as an index would write before the start of
    // the board. The character keeps cell 45 instead, and the next click plans from there.
    host.object(player)->position = LogicPos3{-900, 5000, 0};  // dragged off the board meanwhile
    walk_to_end();
    EXPECT_EQ(s.player_cell, 45);
    EXPECT_EQ(count(kCellCharacter), 1);
    click(31);
    walk_to_end();
    EXPECT_EQ(count(kCellCharacter), 1);
}

TEST(CratePuzzleNoCharacter, a_push_starts_once_per_move_even_without_a_character)
{
    Crates t(false);
    t.enter();
    t.lay(45, {31}, {});
    t.click(kCrateHoleCell);
    // Long frames step past the point where the push begins.
    for (int i = 0; i < 40 && t.s.walk_state == CrateWalk::Stepping; ++i) t.scene.update(t.host, 100);
    EXPECT_EQ(t.s.walk_state, CrateWalk::Falling);
    EXPECT_EQ(t.host.count("say_line"), 2u) << "one gasp, one cheer at the fall";
    // 150 is what level 0 pays for a crate brought home in a single push, so the push was counted
    // once.
    EXPECT_EQ(t.b.float_points, 150);
}

TEST(CratePuzzleScene, the_factory_builds_it_and_finish_completes_levels)
{
    FakeHost host;
    std::unique_ptr<SceneLogic> scene = open_scene_logic("dgpuza01", 5);
    ASSERT_NE(dynamic_cast<CratePuzzle*>(scene.get()), nullptr);
    scene->finish(host, false);
    EXPECT_EQ(scene->base().round, 1) << "a puzzle given up still completes its level";
    EXPECT_EQ(scene->base().lives, 0);
    // In this mode the same failed finish ends the game and leaves the round where it was. Being
    // game over does not make the scene report itself finished.
    scene->base_mut().mode = SceneMode::Lives;
    scene->finish(host, false);
    EXPECT_TRUE(scene->base().game_over);
    EXPECT_EQ(scene->base().round, 1);
    EXPECT_FALSE(scene->finished());
    host.clear_calls();
    scene->good_reaction(host);
    scene->bad_reaction(host);
    EXPECT_EQ(host.trace(), (Trace{"play_sound(qjgood6, qj, false)", "play_sound(qjbad2, qj, false)"}));
}

}  // namespace
}  // namespace vask
