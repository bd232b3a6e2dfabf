#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "logic/actors/char.hpp"
#include "logic/actors/walker.hpp"
#include "base/arith.hpp"

namespace vask {
namespace {

// The heading of whole step k of a turn: a quarter turn back, whole degrees D, then D x 2048 / 45.
uint16_t closed_form(int32_t k)
{
    const int32_t degrees = ((k - 4096 + 16384) % 16384) * 360 / 16384;
    return static_cast<uint16_t>(degrees * 2048 / 45);
}

TEST(HeadingOfAngle, matches_its_closed_form_for_every_step_of_a_turn)
{
    int mismatches = 0;
    for (int32_t k = 0; k < 16384; ++k) {
        // The middle of step k, once as a positive angle and once a full turn lower.
        const double mid = (k + 0.5) / 16384.0 * 2.0 * M_PI;
        const uint16_t got = heading_of_angle(static_cast<float>(mid));
        if (got != closed_form(k) && ++mismatches < 5) ADD_FAILURE() << "k " << k << ": " << got;
        if (k > 8192 && k < 16380) {
            const uint16_t low = heading_of_angle(static_cast<float>(mid - 2.0 * M_PI));
            if (low != closed_form(k) && ++mismatches < 5) ADD_FAILURE() << "k " << k << " negative: " << low;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(HeadingOfAngle, gives_whole_degrees_and_survives_values_out_of_range)
{
    EXPECT_EQ(heading_of_angle(0.0f), closed_form(0));  // facing +z: 270 degrees
    EXPECT_EQ(closed_form(0), 12288);
    EXPECT_EQ(heading_of_angle(NAN), closed_form(0));
    EXPECT_EQ(heading_of_angle(1e30f), closed_form(16383));
    EXPECT_EQ(heading_from_vector(0.0f, 1.0f), heading_of_angle(0.0f));
}

TEST(ShortestTurn, takes_the_short_way_and_half_a_turn_the_positive_way)
{
    struct Case {
        int16_t from, to, turn;
    } const cases[] = {
        {0, 100, 100},   {100, 0, -100},       {16000, 100, 484},   {100, 16000, -484},
        {0, 8192, 8192}, {8192, 0, 8192},      {4000, 12192, 8192}, {12192, 4000, 8192},
        {5, 5, 16384},   {9000, 9000, -16384}, {9000, 800, 8184},   {800, 9000, -8184},
    };
    for (const Case& c : cases) EXPECT_EQ(shortest_turn(c.from, c.to), c.turn) << c.from << " -> " << c.to;
}

TEST(DegreesToHeading, converts_truncated_and_wraps_instead_of_overflowing)
{
    EXPECT_EQ(degrees_to_heading(90), 4096);
    EXPECT_EQ(degrees_to_heading(45), 2048);
    EXPECT_EQ(degrees_to_heading(1), 45);
    EXPECT_EQ(degrees_to_heading(-90), -4096);
    // degrees x 16384 leaves 32 bits here; it wraps like the game's arithmetic.
    EXPECT_EQ(degrees_to_heading(INT_MAX), wrapping_mul32(INT_MAX, 16384) / 360);
    EXPECT_EQ(degrees_to_heading(131072), wrapping_mul32(131072, 16384) / 360);
}

TEST(NormalisedTurn, stays_within_half_a_turn_either_way)
{
    EXPECT_EQ(normalised_turn(100, 16000), 484);
    EXPECT_EQ(normalised_turn(16000, 100), -484);
    EXPECT_EQ(normalised_turn(8192, 0), 8192);
    EXPECT_EQ(normalised_turn(0, 8193), -8193 + 16384);
}

}  // namespace
}  // namespace vask
