#include "logic/random_draw.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

TEST(RandomDraw, draws_again_until_a_usable_value_and_after_a_thousand_takes_the_smallest)
{
    FakeHost host;
    const auto odd = [](uint32_t v) { return v % 2 == 1; };
    host.random_queue = {14, 28, 17};  // 4 and 8 refused, then 7 modulo 10
    EXPECT_EQ(draw_usable(host, 10, odd), 7u);
    EXPECT_EQ(host.random_draws, 3u);

    // A source stuck on a refused value: a thousand draws, then the smallest usable one.
    host.random_draws = 0;
    host.random_queue.assign(5000, 4);
    EXPECT_EQ(draw_usable(host, 10, odd), 1u);
    EXPECT_EQ(host.random_draws, static_cast<uint32_t>(kMaxRedraws));

    // Nothing usable: none after the same thousand; no range: none without a draw.
    host.random_draws = 0;
    EXPECT_EQ(draw_usable(host, 10, [](uint32_t) { return false; }), std::nullopt);
    EXPECT_EQ(host.random_draws, static_cast<uint32_t>(kMaxRedraws));
    host.random_draws = 0;
    EXPECT_EQ(draw_usable(host, 0, odd), std::nullopt);
    EXPECT_EQ(host.random_draws, 0u);
}

TEST(RandomDraw, an_untaken_value_is_drawn_with_the_same_limit)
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

    const int16_t all[] = {0, 1, 2};
    EXPECT_EQ(draw_untaken(host, 3, all), 0);  // every value taken
    EXPECT_EQ(draw_untaken(host, 0, all), 0);
}

}  // namespace
}  // namespace vask
