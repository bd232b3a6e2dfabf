/*
 * Pins the edge cases of the integer, text and byte helpers: where arithmetic wraps, saturates or
 * reports overflow, which letters are folded, and what a reader does at the end of its data. The
 * tests share no state, but within the reader and writer tests the order of calls matters, since
 * each read or put moves the position that the next one starts from.
 */
#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vask {
namespace {

TEST(Arith, wrapping_16_bit_operations_wrap_like_the_game)
{
    EXPECT_EQ(wrapping_add16(32767, 1), -32768);
    EXPECT_EQ(wrapping_sub16(-32768, 1), 32767);
    // 90000 - 65536 = 24464, which fits in 16 bits again.
    EXPECT_EQ(wrapping_mul16(300, 300), static_cast<int16_t>(90000 - 65536));
    // +32768 does not exist in 16 bits, so the negation wraps back to the same value.
    EXPECT_EQ(wrapping_neg16(-32768), -32768);
    EXPECT_EQ(wrapping_add32(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::min());
}

TEST(Arith, saturating_cast_truncates_saturates_and_maps_nan_to_zero)
{
    struct Case {
        double in;
        int16_t out;
    } cases[] = {
        {1.9, 1},         {-1.9, -1},      {40000.0, 32767},   {-40000.0, -32768},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 32767},
        {-std::numeric_limits<double>::infinity(), -32768},
    };
    for (auto c : cases) EXPECT_EQ(saturating_cast<int16_t>(c.in), c.out) << c.in;
    EXPECT_EQ(saturating_cast<int32_t>(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturating_cast<uint8_t>(-3.0), 0);
    EXPECT_EQ(saturating_cast<int64_t>(1e30), std::numeric_limits<int64_t>::max());
    // Halves round away from zero on both sides.
    EXPECT_EQ(saturating_round<int>(2.5), 3);
    EXPECT_EQ(saturating_round<int>(-2.5), -3);
    EXPECT_EQ(saturate_int<int16_t>(70000), 32767);
    EXPECT_EQ(saturate_int<uint16_t>(-5), 0);
}

TEST(Arith, checked_sizes_report_overflow)
{
    EXPECT_FALSE(checked_add(~uint64_t{0}, 1));
    EXPECT_EQ(*checked_add(2, 3), 5u);
    EXPECT_FALSE(checked_mul(uint64_t{1} << 40, uint64_t{1} << 30));
    // A range that starts exactly at the end and is empty still fits.
    EXPECT_TRUE(range_fits(10, 0, 10));
    EXPECT_FALSE(range_fits(11, 0, 10));
    // A plain 64-bit sum of 4 and the largest value would wrap to 3 and seem to fit in 10.
    EXPECT_FALSE(range_fits(4, ~uint64_t{0}, 10));
}

TEST(Text, case_insensitive_compare_touches_only_ascii)
{
    EXPECT_TRUE(iequals("Menu01", "MENU01"));
    EXPECT_FALSE(iequals("\xC9", "\xE9"));  // Latin-1 letters are not folded
    EXPECT_LT(icompare("abc", "ABD"), 0);
    EXPECT_EQ(icompare("abc", "ABC"), 0);
    EXPECT_GT(icompare("abcd", "ABC"), 0);
    EXPECT_EQ(to_ascii_lower("Scenes\\World01.SCN3"), "scenes\\world01.scn3");
}

TEST(Text, latin1_round_trips_through_utf8)
{
    std::string all;
    // Starts at 1, so the NUL byte is left out of the round trip.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string utf8 = latin1_to_utf8(all);
    EXPECT_EQ(latin1_to_utf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(utf8_to_latin1(utf8), all);
    EXPECT_EQ(utf8_to_latin1("\xE2\x82\xAC"), "?");  // the euro sign is not Latin-1
    EXPECT_EQ(utf8_to_latin1("a\xC3"), "a?");        // cut short
}

TEST(Bytes, reader_refuses_reads_past_the_end_without_moving)
{
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteReader r(data);
    EXPECT_EQ(*r.read<uint16_t>(), 0x0201);
    // Three bytes remain and four are asked for; the position must stay at 2 for the int8_t read
    // below to give 3.
    EXPECT_FALSE(r.read<uint32_t>());
    EXPECT_EQ(r.pos(), 2u);
    EXPECT_EQ(*r.read<int8_t>(), 3);
    EXPECT_FALSE(r.need(~uint64_t{0}));
    EXPECT_FALSE(r.seek(6));
    // Seeking to the end itself is allowed, though nothing can be read there.
    EXPECT_TRUE(r.seek(5));
    EXPECT_FALSE(r.read<uint8_t>());
    // Reads at an absolute offset, so it works even with the position at the end.
    EXPECT_EQ(*r.read_at<uint32_t>(1), 0x05040302u);
    EXPECT_FALSE(r.read_at<uint32_t>(2));
    EXPECT_FALSE(r.slice(~uint64_t{0}, 2));
}

TEST(Bytes, writer_and_reader_agree_on_little_endian)
{
    ByteWriter w;
    w.put<uint32_t>(0xA1B2C3D4);
    w.put<int16_t>(-2);
    w.put<float>(1.5f);
    w.put_fixed_string("abcdef", 4);
    // Overwrites the low byte 0xD4 in place; the output does not grow.
    w.put_at<uint8_t>(0, 0xFF);
    const std::vector<uint8_t> expect = {0xFF, 0xC3, 0xB2, 0xA1, 0xFE, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(w.bytes(), expect);
    ByteReader r(w.bytes());
    r.skip(6);
    EXPECT_EQ(*r.read<float>(), 1.5f);
}

}  // namespace
}  // namespace vask
