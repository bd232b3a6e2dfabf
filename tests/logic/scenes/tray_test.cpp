/*
 * Checks how many pieces fit side by side in the tray, and how its first shown slot steps past
 * placed pieces.
 */
#include "logic/scenes/tray.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vask {
namespace {

TEST(Tray, pieces_fit_until_one_would_pass_570_pixels)
{
    struct Case {
        std::vector<int32_t> widths;
        size_t count;
        int32_t width;
    };
    // Counting stops at the first piece that does not fit: in 300, 271, 1 the sum would be 571,
    // and the last piece is left out although 301 would fit.
    for (const Case& c : {Case{{}, 0, 0},
                          {{570}, 1, 570},
                          {{571, 10}, 0, 0},
                          {{300, 270, 1}, 2, 570},
                          {{300, 271, 1}, 1, 300},
                          {{0, 0, 600}, 2, 0}}) {
        const TrayFit fit = fit_tray(c.widths);
        EXPECT_EQ(fit.count, c.count);
        EXPECT_EQ(fit.width, c.width);
    }
}

TEST(Tray, the_start_moves_to_the_neighbouring_unplaced_slot_with_wrap_around)
{
    std::vector<bool> placed(15, false);
    // Captured by reference, so later changes to placed are seen.
    const auto is_placed = [&](size_t s) { return bool(placed[s]); };
    EXPECT_EQ(step_tray_start(0, -1, is_placed), 14);
    EXPECT_EQ(step_tray_start(14, 1, is_placed), 0);
    placed[14] = placed[13] = placed[1] = true;
    EXPECT_EQ(step_tray_start(0, -1, is_placed), 12);
    EXPECT_EQ(step_tray_start(0, 1, is_placed), 2);
    placed.assign(15, true);
    EXPECT_EQ(step_tray_start(5, 1, is_placed), 5) << "nothing to move to";
}

}  // namespace
}  // namespace vask
