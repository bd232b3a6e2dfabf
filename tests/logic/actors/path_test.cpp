/*
 * Checks the grid path search, the smoothing of its result and the planning of a single turn. Maps
 * are 64 x 64 cells stored column first, so cell (c, r) is at c * 64 + r and a nonzero value
 * blocks it. find_path answers the cells goal first and without the start; smooth_path takes that
 * list with the same map and start, thins it out and fills in headings. For costs, a plain
 * Dijkstra search over the same map serves as the yardstick.
 */
#include "logic/actors/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <queue>
#include <random>

#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

using test::ascii_map;

struct Cell {
    int32_t c, r;
    bool operator==(const Cell&) const = default;
};

// Path points lie at cell centres, such as 10.5 for column 10, so cutting off the fraction gives
// the cell back.
Cell cell_of(const PathPoint& p)
{
    return {static_cast<int32_t>(p.u), static_cast<int32_t>(p.v)};
}

// Cost of a plain Dijkstra search with the same step costs and rules.
int32_t dijkstra_cost(const CombinedMap& m, Cell s, Cell g)
{
    // One entry for each of the 64 x 64 cells; INT32_MAX stays in those that are never reached,
    // and callers test for it.
    std::vector<int32_t> dist(4096, INT32_MAX);
    using Q = std::pair<int32_t, int32_t>;
    std::priority_queue<Q, std::vector<Q>, std::greater<>> q;
    dist[s.c * 64 + s.r] = 0;
    q.push({0, s.c * 64 + s.r});
    while (!q.empty()) {
        auto [d, at] = q.top();
        q.pop();
        // A cell is pushed again whenever a cheaper way to it turns up, and its older entries stay
        // queued. Those no longer match dist and are skipped.
        if (d != dist[at]) continue;
        const int32_t c = at / 64, r = at % 64;
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!dc && !dr) continue;
                const int32_t nc = c + dc, nr = r + dr;
                // The range test must come before the map lookup, which would otherwise read
                // outside the array or wrap into a neighbouring column. The two cells beside a
                // diagonal step are not tested, so cutting corners is allowed here as in
                // find_path.
                if (nc < 0 || nc > 63 || nr < 0 || nr > 63 || m[nc * 64 + nr]) continue;
                // 90 is about 64 times the square root of 2, which keeps the costs in whole
                // numbers.
                const int32_t nd = d + ((dc && dr) ? 90 : 64);
                if (nd < dist[nc * 64 + nr]) {
                    dist[nc * 64 + nr] = nd;
                    q.push({nd, nc * 64 + nr});
                }
            }
    }
    return dist[g.c * 64 + g.r];
}

// Walks the path from the start and checks every step; answers its cost.
int32_t checked_cost(const CombinedMap& m, Cell s, const std::vector<PathPoint>& goal_first)
{
    int32_t cost = 0;
    Cell at = s;
    // Runs backwards because the goal is stored first; the start is not in the list, so the first
    // step is measured from s.
    for (auto it = goal_first.rbegin(); it != goal_first.rend(); ++it) {
        const Cell next = cell_of(*it);
        const int32_t dc = std::abs(next.c - at.c), dr = std::abs(next.r - at.r);
        EXPECT_TRUE(dc <= 1 && dr <= 1 && dc + dr > 0) << "step to a cell that is not adjacent";
        EXPECT_EQ(m[next.c * 64 + next.r], 0) << "step into a blocked cell";
        // The raw path carries -1 for a heading not yet set; smooth_path replaces it.
        EXPECT_EQ(it->heading, -1);
        cost += (dc && dr) ? 90 : 64;
        at = next;
    }
    return cost;
}

TEST(FindPath, equal_ways_round_a_wall_prefer_the_first_neighbour_in_search_order)
{
    // Round the wall below the start, the right-hand diagonal enters the open list first.
    const auto m = ascii_map({"", "", "", "", "", "", "", "", "", "", "", "..........#"});
    // The blocked cell is (10, 11). Passing it through (9, 11) or (11, 11) costs two diagonals,
    // 180, either way, so the tie is settled by search order alone.
    const auto path = find_path(m, 10, 10, 10, 12);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (std::vector<PathPoint>{{10.5, 12.5, -1}, {11.5, 11.5, -1}}));
}

TEST(FindPath, a_diagonal_may_pass_between_two_cells_that_touch_at_a_corner)
{
    const auto m = ascii_map({".#", "#."});
    const auto path = find_path(m, 0, 0, 1, 1);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (std::vector<PathPoint>{{1.5, 1.5, -1}}));
}

TEST(FindPath, refuses_what_it_cannot_reach)
{
    const auto closed = ascii_map({"...#", "...#", "####", "....."});
    struct Case {
        const char* what;
        CombinedMap map;
        Cell start, goal;
    };
    CombinedMap blocked_goal{};
    blocked_goal[5 * 64 + 5] = 1;
    const Case cases[] = {
        {"goal behind a wall", closed, {0, 0}, {4, 3}},
        {"blocked goal", blocked_goal, {0, 0}, {5, 5}},
        {"goal off the map", CombinedMap{}, {0, 0}, {64, 0}},
        {"goal 65 cells away", CombinedMap{}, {0, 0}, {65, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(find_path(c.map, c.start.c, c.start.r, c.goal.c, c.goal.r)) << c.what;
    }
}

// A wall of `length` cells in column 1 from row 0 between start (0, 0) and goal (2, 0):
// the way round needs 2 x length cells.
CombinedMap u_turn(int32_t length)
{
    // With length 31 the way is 30 steps down column 0, two diagonals through the gap at (1, 31)
    // and 30 steps up column 2, 62 in all. The count is even for any length, so the limit of 63
    // itself is tried with a straight line.
    CombinedMap m{};
    for (int32_t r = 0; r < length; ++r) m[1 * 64 + r] = 1;
    return m;
}

TEST(FindPath, paths_of_up_to_63_cells_are_returned_and_longer_ones_refused)
{
    const auto straight = find_path(CombinedMap{}, 0, 0, 63, 0);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->size(), 63u);

    const auto m62 = u_turn(31);
    const auto p62 = find_path(m62, 0, 0, 2, 0);
    ASSERT_TRUE(p62);
    EXPECT_EQ(checked_cost(m62, {0, 0}, *p62), dijkstra_cost(m62, {0, 0}, {2, 0}));
    EXPECT_EQ(p62->size(), 62u);

    EXPECT_FALSE(find_path(u_turn(32), 0, 0, 2, 0));  // needs 64 cells
}

TEST(FindPath, random_mazes_give_adjacent_free_steps_no_dearer_than_a_plain_search)
{
    std::mt19937 rng(7);
    int compared = 0;
    for (int round = 0; round < 60; ++round) {
        CombinedMap m{};
        // Walls fall on about 28 in 100 cells of the 40 x 40 corner; the rest of the map stays
        // open, so a way may also lead round the outside.
        for (int i = 0; i < 40 * 40; ++i)
            if (rng() % 100 < 28) m[(i / 40) * 64 + i % 40] = 1;
        const Cell s{int32_t(rng() % 40), int32_t(rng() % 40)};
        const Cell g{int32_t(rng() % 40), int32_t(rng() % 40)};
        m[s.c * 64 + s.r] = 0;
        m[g.c * 64 + g.r] = 0;
        if (s == g) continue;
        const auto path = find_path(m, s.c, s.r, g.c, g.r);
        const int32_t best = dijkstra_cost(m, s, g);
        if (!path) {
            // Unreachable, or a way longer than the 63-cell cap.
            EXPECT_TRUE(best == INT32_MAX || best > 62 * 64) << round;
            continue;
        }
        EXPECT_EQ(cell_of(path->front()), g);
        // checked_cost has proved the steps legal, so the cost cannot fall below the Dijkstra
        // minimum, and "at most" here amounts to "equal".
        EXPECT_LE(checked_cost(m, s, *path), best) << round;
        ++compared;
    }
    // Keeps the test from passing emptily, as it would if find_path refused too many of the mazes.
    EXPECT_GT(compared, 20);
}

TEST(SmoothPath, a_straight_corridor_keeps_only_the_goal)
{
    // Three cells wide: the start is taken at its cell's corner, which must not touch the wall.
    const auto m = ascii_map({"############", "............", "............", "............", "############"});
    const auto path = find_path(m, 0, 2, 11, 2);
    ASSERT_TRUE(path);
    const auto smooth = smooth_path(m, 0, 2, *path);
    ASSERT_EQ(smooth.size(), 1u);
    EXPECT_EQ(cell_of(smooth[0]), (Cell{11, 2}));
    EXPECT_GE(smooth[0].heading, 0);
}

TEST(SmoothPath, an_l_shaped_way_keeps_its_corner)
{
    const auto m = ascii_map({"###########", "#.........#", "#.........#", "#.........#", "#######...#", "      #...#",
                              "      #...#", "      #...#", "      #...#", "      #####"});
    const auto path = find_path(m, 1, 2, 8, 8);
    ASSERT_TRUE(path);
    const auto smooth = smooth_path(m, 1, 2, *path);
    ASSERT_GE(smooth.size(), 2u);
    EXPECT_EQ(cell_of(smooth.front()), (Cell{8, 8}));
    bool corner = false;
    // Any point in columns 6 and up and rows up to 4 counts as the bend, since smoothing may
    // settle on one of several cells there.
    for (const PathPoint& p : smooth) corner |= cell_of(p).c >= 6 && cell_of(p).r <= 4;
    EXPECT_TRUE(corner) << "the point at the bend must stay";
    // The raw way has 10 cells, 6 to get through the opening at (7, 4) and 4 more to the goal, so
    // at most 4 points may remain.
    EXPECT_LT(smooth.size(), path->size() / 2);
}

TEST(PlanTurnSegment, goes_straight_ahead_and_turns_the_short_way_to_a_point_aside)
{
    const auto ahead = plan_turn_segment(0, 0, 0, 5, 0);
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(ahead->arc_length, 0, 1e-9);
    EXPECT_NEAR(ahead->length, 5, 1e-9);
    EXPECT_NEAR(ahead->end_heading, 0, 1e-9);

    const auto left = plan_turn_segment(0, 0, 0, 0, 5);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->direction, 1);
    EXPECT_NEAR(left->end_heading, std::numbers::pi / 2, 0.03);
    // The arc has radius 0.1 and its centre at (0, 0.1), 4.9 from the goal. The straight part is
    // the tangent from there, the root of 4.9 squared less 0.1 squared, and the arc adds radius
    // times angle. The tangent leans back a little, so the end heading is some 0.02 past a quarter
    // turn.
    EXPECT_NEAR(left->length, 0.1 * (left->end_heading) + std::sqrt(4.9 * 4.9 - 0.01), 1e-6);
}

}  // namespace
}  // namespace vask
