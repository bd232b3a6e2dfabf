/*
 * Checks the conversion between a 360-byte progress record and ProgressBlock, and access to its
 * areas. The record is five areas of 72 bytes, that is 36 signed 16-bit values each. Reading
 * yields nothing when the input is short, and writing gives back the same bytes. Area numbers out
 * of range are moved to the nearest valid area.
 */
#include "logic/progress.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace vask {
namespace {

// Neighbouring bytes differ, so a swapped or shifted pair would show up in a round trip.
std::vector<uint8_t> counting_bytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0x80});  // wraps through 0xff: negative values included
    return bytes;
}

TEST(Progress, needs_360_bytes_and_ignores_what_follows)
{
    // One byte short is refused like empty input; there is no partial result.
    EXPECT_FALSE(progress_from_bytes(counting_bytes(359)));
    EXPECT_FALSE(progress_from_bytes({}));
    const std::vector<uint8_t> exact = counting_bytes(360);
    std::vector<uint8_t> longer = exact;
    longer.push_back(0x55);
    ASSERT_TRUE(progress_from_bytes(exact));
    EXPECT_EQ(progress_from_bytes(exact), progress_from_bytes(longer));
}

TEST(Progress, round_trips_every_byte)
{
    const std::vector<uint8_t> bytes = counting_bytes(360);
    const ProgressBlock block = *progress_from_bytes(bytes);
    EXPECT_EQ(progress_to_vec(block), bytes);
    const auto fixed = progress_to_bytes(block);
    // The four-iterator form compares lengths too, so the fixed array must also be exactly 360
    // bytes.
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), bytes.begin(), bytes.end()));

    std::vector<uint8_t> all_ones(360, 0xff);
    const ProgressBlock minus = *progress_from_bytes(all_ones);
    EXPECT_EQ(minus.areas[4].item_flags[14], -1);
    EXPECT_EQ(progress_to_vec(minus), all_ones);
}

TEST(Progress, values_sit_where_the_layout_puts_them)
{
    // Worked by hand: area a starts at a * 72; completed at +0, best at +14,
    // collected at +28, items at +42, two bytes each, little-endian.
    std::vector<uint8_t> bytes(360, 0);
    bytes[234] = 0x34;  // best score of game 2 in area 3: 3 * 72 + 14 + 2 * 2
    bytes[235] = 0x12;
    bytes[72 + 28 + 6 * 2] = 5;              // collected count of game 6, area 1
    // 288 + 42 + 28 + 1 = 359, the last byte of the record. Set alone, the high byte 0x80 makes
    // the value -32768.
    bytes[4 * 72 + 42 + 14 * 2 + 1] = 0x80;  // last item flag of area 4, high byte
    bytes[0] = 1;                            // completed mga, area 0
    const ProgressBlock block = *progress_from_bytes(bytes);
    EXPECT_EQ(block.areas[3].best_score[2], 0x1234);
    EXPECT_EQ(block.areas[1].collected_count[6], 5);
    EXPECT_EQ(block.areas[4].item_flags[14], -32768);
    EXPECT_EQ(block.areas[0].completed[0], 1);
    // Flat indices count values, not bytes: 36 per area, with the best scores starting at 7, so
    // game 2 is at 9. The valid range ends at 179, since 5 * 36 = 180.
    EXPECT_EQ(block.flat_value(3 * 36 + 9), 0x1234);
    EXPECT_EQ(block.flat_value(180), std::nullopt);

    ProgressBlock written;
    written.areas[3].best_score[2] = 0x1234;
    const std::vector<uint8_t> out = progress_to_vec(written);
    EXPECT_EQ(out[234], 0x34);
    EXPECT_EQ(out[235], 0x12);
    // Two bytes were set, so 358 zeros prove that a default block is blank and nothing else was
    // written.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 358);
}

TEST(Progress, area_index_is_clamped)
{
    ProgressBlock block;
    block.areas[0].completed[0] = 10;
    block.areas[4].completed[0] = 14;
    for (auto [area, expected] : {std::pair{-5, 10}, {-1, 10}, {0, 10}, {4, 14}, {7, 14}, {100, 14}})
        EXPECT_EQ(area_progress(block, static_cast<int16_t>(area)).completed[0], expected) << area;
    // The clamped result is a reference into the block, so a write through area 9 lands in area 4.
    area_progress(block, 9).item_flags[3] = 1;
    EXPECT_EQ(block.areas[4].item_flags[3], 1);
}

}  // namespace
}  // namespace vask
