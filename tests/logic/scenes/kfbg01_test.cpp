/*
 * Runs the trail game frame by frame against a fake host: a glimp crosses a grid of cells, leaves
 * a trail behind it, eats dishes and loses a life when it leaves the board or meets its trail or
 * an obstacle. Board holds the host, the scene and references into the scene's state, which the
 * tests both read and overwrite to reach a situation quickly. Input only requests a turn, and
 * update() carries it out later. Messages and announcements hold the game, so they are cleared
 * before frames are expected to move anything.
 */
#include "logic/scenes/kfbg01.hpp"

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

// Cells are numbered row by row, 26 to a row, so a neighbour is 1 away sideways and 26 away up or
// down. The raw numbers in the tests below follow from this: 300 is row 11, column 14.
int16_t cell(int col, int row)
{
    return static_cast<int16_t>(row * 26 + col);
}

TEST(TrailBoard, a_point_finds_its_cell_and_shared_borders_go_to_the_lower_index)
{
    struct Case {
        int32_t x, y;
        std::optional<int16_t> cell;
    };
    // Cells are 19 pixels wide and start at (70, 75). The first two columns share x = 89, which
    // goes to column 0, and the far edges 70 + 26 x 19 = 564 and 75 + 18 x 19 = 417 still belong
    // to the last cells. For the last case, subtracting 70 in 32 bits would overflow, yet the
    // answer must be no cell.
    for (const Case& c :
         {Case{70, 75, cell(0, 0)}, Case{89, 94, cell(0, 0)}, Case{90, 95, cell(1, 1)}, Case{564, 417, cell(25, 17)},
          Case{69, 100, {}}, Case{565, 100, {}}, Case{100, 74, {}}, Case{100, 418, {}}, Case{-2147483647, 100, {}}})
        EXPECT_EQ(trail_cell_at(c.x, c.y), c.cell) << c.x << ", " << c.y;
}

struct Board {
    Board()
    {
        host.number_generic_lines();
        host.scene = "kfbg01";
        host.scene_lines = {"You crashed!", "You ran into your trail!"};
        glimp = host.add_object({.name = "glimp", .bounds = ObjectRect{0, 0, 82, 40}, .position = LogicPos3{0, 0, 7}});
        dish = host.add_object({.name = "dish", .bounds = ObjectRect{0, 0, 19, 19}});
        b.mode = SceneMode::Rounds;
    }

    // The order of these members matters: b and s refer into scene, so scene has to be constructed
    // before them.
    FakeHost host;
    TrailGame scene;
    SceneBase& b = scene.base_mut();
    TrailState& s = scene.state_mut();
    ObjectId glimp = 0, dish = 0;

    // Entered, with the level announcement already gone.
    void start()
    {
        scene.enter(host);
        clear_messages(b);
        host.clear_calls();
    }
    // dt is in milliseconds. At the starting speed of 0.075 a default frame moves the glimp 1.2
    // pixels and a frame of 100 moves it 7.5.
    void frames(int n, float dt = 16)
    {
        for (int i = 0; i < n; ++i) scene.update(host, dt);
    }
    // The optional is dereferenced unchecked, so the glimp's centre must be on the board when this
    // is called.
    int16_t centre_cell() const { return *trail_cell_at(scene.centre_x(), scene.centre_y()); }
    // Puts the dish under the glimp, so the next frame eats it.
    void eat_next_frame() { s.dish_cell = centre_cell(); }
    // The list follows the pool's order, not the trail's. Free entries are hidden pieces waiting
    // for reuse and are left out.
    std::vector<std::string> shown_trail_art()
    {
        std::vector<std::string> out;
        for (const PooledSprite& p : s.trail_pool)
            if (!p.free) out.emplace_back(p.art);
        return out;
    }
    // A cell holds an index into trail_pool, or nothing when no trail piece lies there; the latter
    // gives an empty string.
    std::string art_in(int16_t c)
    {
        const std::optional<size_t> entry = s.cells[static_cast<size_t>(c)];
        return entry ? std::string(s.trail_pool[*entry].art) : std::string();
    }
};

// Inheriting from Board lets a TEST_F body use host, b and s directly. Tests that loop over cases
// make their own Board for each, so no state leaks between cases.
struct Trail : ::testing::Test, Board {};

TEST_F(Trail, a_try_starts_at_the_left_edge_heading_right_with_a_tail_piece)
{
    scene.enter(host);
    EXPECT_EQ(b.lines[1].text, "g21 1");
    EXPECT_EQ(b.lives, 5);
    EXPECT_TRUE(b.has_players);
    EXPECT_TRUE(b.show_lives);
    EXPECT_EQ(host.sound_banks, (Trace{"kfbg", "glimp"}));
    EXPECT_EQ(s.glimp_z, 7.0f);
    EXPECT_EQ(host.object(glimp)->position, (LogicPos3{29, 186, 7}));
    EXPECT_EQ(
        host.trace_of({"char_turn_to", "object_command"}),
        (Trace{fmt::format("char_turn_to({}, 8192, 0)", glimp), fmt::format("object_command({}, field650, [0])", glimp),
               fmt::format("object_command({}, field425, [1])", glimp)}));
    EXPECT_EQ(s.speed, 0.075f);

    frames(10);  // the announcement holds the glimp
    EXPECT_EQ(s.x, 29.0f);
    clear_messages(b);
    frames(1);
    EXPECT_EQ(host.trace_of({"play_sound"}).front(), "play_sound(slime, kfbg, true)");
    EXPECT_EQ(s.x, 29.0f + 16 * 0.075f);
    EXPECT_EQ(centre_cell(), cell(0, 6));
    EXPECT_EQ(shown_trail_art(), Trace{"tailright"});
    // The piece sits at the corner of the glimp's cell: the centre is at y 206, (206 - 75) / 19
    // gives row 6, and 75 + 6 x 19 = 189.
    EXPECT_EQ(host.object(s.trail_pool[0].object)->bounds, (ObjectRect{70, 189, 0, 0}));
    EXPECT_EQ(host.object(glimp)->position, (LogicPos3{29.0f + 16 * 0.075f, 186, 7}));
}

TEST_F(Trail, clicks_and_arrows_turn_the_glimp_toward_the_point_or_key)
{
    struct Case {
        int16_t direction;
        InputEvent event;
        int16_t turn;  // -1 none
    };
    // The centre starts at (70, 206).
    const std::vector<Case> cases = {
        {0, {100, 207, 0, 0}, 1},       {0, {100, 206, 0, 0}, 3},  // level with the centre: up
        {1, {71, 100, 0, 0}, 0},        {1, {70, 100, 0, 0}, 2},   // level with the centre: left
        {0, {-1, -1, 0, kKeyDown}, 1},  {0, {-1, -1, 0, kKeyUp}, 3},   {0, {-1, -1, 0, kKeyLeft}, -1},
        {3, {-1, -1, 0, kKeyRight}, 0}, {3, {-1, -1, 0, kKeyLeft}, 2}, {3, {-1, -1, 0, kKeyDown}, -1},
    };
    for (const Case& c : cases) {
        Board t;
        t.start();
        t.s.direction = c.direction;
        if (c.event.code != 0)
            t.scene.key_down(t.host, c.event);
        else
            t.scene.button_down(t.host, c.event);
        EXPECT_EQ(t.s.pending_direction, c.turn) << c.direction << " " << c.event.x << "," << c.event.y;
        EXPECT_EQ(t.host.count("play_sound"), c.turn == -1 ? 0u : 1u);
    }

    // A turn in progress is not changed by another click; a message only goes away.
    start();
    scene.button_down(host, InputEvent{100, 300, 0, 0});
    scene.button_down(host, InputEvent{100, 100, 0, 0});
    EXPECT_EQ(s.pending_direction, 1);
    EXPECT_EQ(s.corner_kind, 7);
    // 79 is 70 plus half of 19, cut to 9: the middle of the first column, which the centre at x 70
    // has yet to reach.
    EXPECT_EQ(s.turn_x, 79.0f);  // the centre of the next cell ahead
    b.message_time = 100;
    s.pending_direction = -1;
    scene.button_down(host, InputEvent{100, 300, 0, 0});
    EXPECT_EQ(s.pending_direction, -1);
    EXPECT_EQ(b.message_time, 0.0f);
}

TEST_F(Trail, a_turn_waits_on_its_point_while_the_glimp_still_turns)
{
    start();
    frames(30, 100);  // 225 pixels to the right
    scene.button_down(host, InputEvent{0, 400, 0, 0});
    ASSERT_EQ(s.pending_direction, 1);
    const float turn_x = s.turn_x;
    host.object(glimp)->turning = true;
    // Five frames of 7.5 pixels make 37.5, nearly two cells, so a glimp that was not held would be
    // well past the turning point.
    frames(5, 100);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(scene.centre_x(), static_cast<int32_t>(turn_x));  // held on the point
    host.object(glimp)->turning = false;
    frames(1, 16);
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.pending_direction, -1);
    // The cell where it turned shows the corner joining its left and lower sides.
    EXPECT_EQ(art_in(centre_cell()), "corner4");
}

TEST_F(Trail, the_trail_keeps_its_length_and_reuses_its_hidden_pieces)
{
    start();
    // 450 pixels take the centre from 70 to 520, across some 23 cells but still short of the edge
    // at 564. At most 12 sprites for that many cells shows that hidden pieces are reused.
    frames(60, 100);  // far along the row
    EXPECT_EQ(s.segment_count, 10);
    EXPECT_EQ(shown_trail_art().size(), 10u);
    // The oldest piece is always a tail; pieces are spawned only when none of that art is free.
    EXPECT_EQ(art_in(s.segments[0]), "tailright");
    EXPECT_LE(host.count("spawn_sprite"), 12u);
    EXPECT_EQ(host.count("remove_object"), 0u);

    // Turn down and run on until the corner is the oldest piece: it becomes a tail pointing down.
    scene.button_down(host, InputEvent{0, 400, 0, 0});
    // 180 pixels is a little over nine cells, enough to leave the corner as the oldest of ten
    // pieces. The centre goes from y 206 to at most 386, which is still on the board.
    frames(24, 100);
    ASSERT_EQ(s.direction, 1);
    // Index 0 is the oldest piece and index 1 the one laid after it. The tail's art has to follow
    // the way the trail goes on from the corner, not the way the glimp entered it.
    ASSERT_EQ(s.segment_kinds[1], 6);
    EXPECT_EQ(art_in(s.segments[0]), "taildown");

    scene.leave(host);
    EXPECT_EQ(host.removed.size(), host.count("spawn_sprite"));
    EXPECT_TRUE(s.trail_pool.empty());
}

TEST_F(Trail, the_dish_is_never_placed_on_the_edge_or_beside_the_trail_or_an_obstacle)
{
    start();
    frames(1);
    s.blocked[200] = 1;
    // The 0 is an index into trail_pool, not an empty mark: the cell now counts as occupied by the
    // first piece.
    s.cells[230] = 0;  // a trail piece
    eat_next_frame();
    host.random_queue = {0,                   // the eating sound
                         3,   26,  51,  455,  // edge cells
                         200, 201, 174,       // on and beside the obstacle
                         229, 256,            // beside the trail
                         300};
    frames(1);
    EXPECT_EQ(s.dish_cell, 300);
    // An empty queue proves that each listed cell was drawn and turned down before 300 was
    // accepted.
    EXPECT_TRUE(host.random_queue.empty());
    EXPECT_EQ(host.object(dish)->bounds, (ObjectRect{70 + 19 * 14, 75 + 19 * 11, 19, 19}));
    EXPECT_FALSE(host.object(dish)->hidden);
    EXPECT_EQ(host.trace_of({"play_sound"}).back(), "play_sound(eat, kfbg, false)");

    // With random draws the dish lands in the open interior only.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        Board t;
        t.host.random_seed = seed;
        t.start();
        const int row = t.s.dish_cell / 26, col = t.s.dish_cell % 26;
        EXPECT_TRUE(row > 0 && row < 17 && col > 0 && col < 25) << t.s.dish_cell;
    }
}

TEST_F(Trail, each_dish_scores_the_trail_limit_and_a_crash_starts_the_trail_over)
{
    start();
    frames(1);
    std::vector<int16_t> scores;
    for (int i = 0; i < 5; ++i) {
        eat_next_frame();
        frames(1);
        scores.push_back(b.score);
    }
    // The limit starts at 10 and grows by one after each dish, so the dishes add 10, 11, 12, 13
    // and 14.
    EXPECT_EQ(scores, (std::vector<int16_t>{10, 21, 33, 46, 60}));
    EXPECT_EQ(s.max_length, 15);
    EXPECT_FLOAT_EQ(s.speed, 0.1f);  // faster at every fifth length
    EXPECT_EQ(s.dishes_eaten, 5);

    // Off the top of the board.
    s.direction = 3;
    s.y = -30;
    frames(1);
    EXPECT_EQ(b.lives, 4);
    EXPECT_TRUE(b.round_over);
    EXPECT_EQ(b.lines[1], (SceneTextLine{"You crashed!", 231, true, false}));
    EXPECT_EQ(b.message_time, 3500.0f);
    EXPECT_FALSE(host.trace_of({"stop_sound"}).empty());

    clear_messages(b);
    // The new try is set up on the first frame after the crash message is gone. Length, speed and
    // position go back to their starting values, but the score stays: the next dish adds 10 to the
    // 60.
    frames(1);
    EXPECT_FALSE(b.round_over);
    EXPECT_EQ(b.intro_time, 2.5f);
    EXPECT_EQ(s.max_length, 10);
    EXPECT_EQ(s.speed, 0.075f);
    EXPECT_EQ(s.x, 29.0f);
    EXPECT_TRUE(shown_trail_art().empty());
    b.intro_time = 0;
    frames(1);
    eat_next_frame();
    frames(1);
    EXPECT_EQ(b.score, 70);
}

TEST_F(Trail, running_into_the_trail_or_an_obstacle_crashes)
{
    struct Case {
        bool trail;
        std::string line;
    };
    for (const Case& c : {Case{true, "You ran into your trail!"}, Case{false, "You crashed!"}}) {
        Board t;
        t.start();
        // 150 pixels put the centre at 220, in column 7, with the border to column 8 at 222. The
        // ten short frames that follow add 12 pixels, enough to enter the prepared cell.
        t.frames(20, 100);
        const int16_t ahead = static_cast<int16_t>(t.centre_cell() + 1);
        if (c.trail)
            t.s.cells[static_cast<size_t>(ahead)] = 0;
        else
            t.s.blocked[static_cast<size_t>(ahead)] = 1;
        const int16_t lives = t.b.lives;
        t.frames(10, 16);
        EXPECT_EQ(t.b.lives, lives - 1);
        EXPECT_EQ(t.b.lines[1].text, c.line);
    }
}

TEST_F(Trail, the_game_ends_after_the_last_crash_message_and_the_bars)
{
    start();
    b.lives = 1;
    // The centre is 41 pixels right of x, so it lands at 641, beyond the board's right edge at
    // 564.
    s.x = 600;
    frames(1);
    EXPECT_EQ(b.lives, 0);
    EXPECT_TRUE(scene.finished());
    // The game counts as finished at once, but the result waits until the message is gone and no
    // bars are pending. After it is recorded, further frames do nothing except ask about the bars.
    frames(10);
    EXPECT_FALSE(b.result_recorded);
    clear_messages(b);
    host.bars_pending = true;
    frames(3);
    EXPECT_FALSE(b.result_recorded);
    host.bars_pending = false;
    frames(1);
    EXPECT_TRUE(b.result_recorded);
    EXPECT_FALSE(b.round_over);
    host.clear_calls();
    frames(5);
    EXPECT_EQ(host.trace_without({"bars_request_pending"}), Trace{});
}

TEST_F(Trail, twenty_five_dishes_a_level_bring_the_next_levels_obstacles)
{
    start();
    frames(1);
    s.dishes_eaten = 24;
    eat_next_frame();
    frames(1);
    EXPECT_TRUE(b.round_over);
    EXPECT_EQ(b.round, 2);
    // The round number rises with the 25th dish, while the obstacles of the old level stay until
    // the message has been cleared and another frame runs.
    EXPECT_EQ(s.built_level, 1);
    EXPECT_EQ(b.lines[2].text, "g22 2");

    clear_messages(b);
    // The order of the draws is direction, anchor until one is accepted, then dish. Cell 140 is
    // row 5, column 10, and the three pieces start at 140, 143 and 146, so the middle one stands
    // at column 13.
    host.random_queue = {0,     // across
                         7,     // an anchor outside the level's range
                         140,   // column 10: inside
                         300};  // the dish
    frames(1);
    EXPECT_EQ(s.built_level, 2);
    EXPECT_EQ(b.intro_time, 2.5f);
    EXPECT_FLOAT_EQ(s.speed, 0.1f);
    std::vector<std::string> art;
    for (const PooledSprite& p : s.obstacle_pool) art.emplace_back(p.art);
    EXPECT_EQ(art, (Trace{"endleft", "blockhorizontal", "endright"}));
    EXPECT_EQ(host.object(s.obstacle_pool[1].object)->bounds->x, 70.0f + 19 * 13);
    // Each piece blocks the ring of its 3 x 3 cells but not its centre.
    for (int16_t k : {140, 141, 142, 166, 168, 192, 193, 194, 143, 148, 200}) EXPECT_EQ(s.blocked[k], 1) << k;
    // 167, 170 and 173 are the three open centres; 139 and 149 lie just beyond the two ends, and
    // 218 lies in the row below.
    for (int16_t k : {167, 170, 173, 139, 149, 218}) EXPECT_EQ(s.blocked[k], 0) << k;
    EXPECT_EQ(s.dish_cell, 300);

    // From the fifth level on, the levels never complete.
    b.round = 5;
    b.intro_time = 0;
    s.dishes_eaten = 200;
    frames(1);
    eat_next_frame();
    frames(1);
    EXPECT_FALSE(b.round_over);
    EXPECT_EQ(b.round, 5);
}

TEST_F(Trail, keys_clear_messages_first_and_nothing_answers_between_tries)
{
    start();
    b.intro_time = 1.0f;
    b.message_time = 500;
    // The key is used up by clearing the messages. The down arrow would otherwise turn a glimp
    // that is heading right.
    scene.key_down(host, InputEvent{-1, -1, 0, kKeyDown});
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_EQ(s.pending_direction, -1);

    scene.key_down(host, InputEvent{-1, -1, kEnterKind, kKeyEnter});
    EXPECT_EQ(host.player_operations, 1u);
    EXPECT_EQ(s.pending_direction, -1);

    b.round_over = true;
    host.clear_calls();
    scene.key_down(host, InputEvent{-1, -1, 0, kKeyDown});
    scene.button_down(host, InputEvent{100, 400, 0, 0});
    // Not even a sound is allowed here, so the whole trace is compared rather than the turn alone.
    EXPECT_EQ(host.trace(), Trace{});
}

TEST(TrailFactory, kfbg01_is_the_trail_game_with_the_glimps_comments)
{
    const std::unique_ptr<SceneLogic> scene = open_scene_logic("kfbg01", 5);
    ASSERT_TRUE(dynamic_cast<TrailGame*>(scene.get()));
    EXPECT_EQ(scene->base().area, 1);
    FakeHost host;
    host.scene = "kfbg01";
    // The comment's number is the draw plus one: 4 plays glimpcomment5 and 9 plays glimpcomment10.
    host.random_queue = {4, 9};
    scene->restart_with_comment(host);
    scene->quit_with_comment(host);
    EXPECT_EQ(host.trace_of({"play_sound"}),
              (Trace{"play_sound(glimpcomment5, glimp, false)", "play_sound(glimpcomment10, glimp, false)"}));
    EXPECT_EQ(host.flow_steps, (Trace{"script trans6 kfbg01", "script trans5 kfload01"}));
}

}  // namespace
}  // namespace vask
