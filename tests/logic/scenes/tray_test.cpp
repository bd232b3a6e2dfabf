#include "logic/scenes/tray.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

TEST(Tray, pieces_fit_until_one_would_pass_570_pixels)
{
    struct Case {
        std::vector<int32_t> widths;
        size_t count;
        int32_t width;
    };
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
    const auto is_placed = [&](size_t s) { return bool(placed[s]); };
    EXPECT_EQ(step_tray_start(0, -1, is_placed), 14);
    EXPECT_EQ(step_tray_start(14, 1, is_placed), 0);
    placed[14] = placed[13] = placed[1] = true;
    EXPECT_EQ(step_tray_start(0, -1, is_placed), 12);
    EXPECT_EQ(step_tray_start(0, 1, is_placed), 2);
    placed.assign(15, true);
    EXPECT_EQ(step_tray_start(5, 1, is_placed), 5) << "nothing to move to";
}

TEST(Tray, draws_repeat_until_untaken_and_give_up_after_a_thousand)
{
    FakeHost host;
    const int16_t taken[] = {3, 4};
    host.random_queue = {18, 19, 20};  // 3, 4, then 5 modulo 15
    EXPECT_EQ(draw_untaken(host, 15, taken), 5);
    EXPECT_EQ(host.random_draws, 3u);

    host.random_draws = 0;
    host.random_queue.assign(5000, 3);  // a source stuck on a taken value
    EXPECT_EQ(draw_untaken(host, 15, taken), 0);
    EXPECT_EQ(host.random_draws, static_cast<uint32_t>(kMaxRedraws));
}

}  // namespace
}  // namespace vask
