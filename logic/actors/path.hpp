// Path search over a 64 x 64 walk map and the smoothing of its cell path
// into a few way points.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "logic/actors/grid.hpp"

namespace vask {

// A path point in cell units: the centre of cell (i, j) is (i + 0.5, j + 0.5).
// A negative heading (radians) means none.
struct PathPoint {
    double u = 0, v = 0, heading = -1;
    bool operator==(const PathPoint&) const = default;
};

// A* over a 96 x 96 window around start and goal. Goal first, start
// excluded; none when the goal is out of reach or more than 63 cells away.
std::optional<std::vector<PathPoint>> find_path(const CombinedMap& map, int32_t start_col, int32_t start_row,
                                                int32_t goal_col, int32_t goal_row);

// Drops the points a turn-then-straight move can skip; goal stays first.
std::vector<PathPoint> smooth_path(const CombinedMap& map, int32_t start_col, int32_t start_row,
                                   std::vector<PathPoint> path);

// A turn on a circle of radius 0.1 followed by a straight line.
struct TurnSegment {
    double centre_x = 0, centre_y = 0;
    double tangent_x = 0, tangent_y = 0;
    double start_angle = 0;
    int direction = -1;
    double arc_length = 0;
    double end_heading = 0;
    double length = 0;
};
std::optional<TurnSegment> plan_turn_segment(double from_u, double from_v, double heading, double to_u, double to_v);

}  // namespace vask
