#include "engine/av/caption_lines.hpp"

#include <gtest/gtest.h>

namespace vask {
namespace {

// Every character one pixel wide, so a line's width is its length.
int32_t length(std::string_view text)
{
    return static_cast<int32_t>(text.size());
}

TEST(CaptionLines, are_centred_and_stacked_22_apart_above_a_base_that_sinks_with_the_line_count)
{
    const std::string w101(101, 'x'), w640(640, 'x'), w643(643, 'x');
    const auto one = place_caption_lines({w101}, length, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (PlacedCaptionLine{w101, 269, 440}));

    const auto three = place_caption_lines({"", w640, w643}, length, 3);
    EXPECT_EQ(three, (std::vector<PlacedCaptionLine>{{"", 320, 416}, {w640, 0, 438}, {w643, -1, 460}}));

    // The recorded count sets the base, whatever number of lines is given.
    const auto two = place_caption_lines({"a", "b"}, length, 4);
    EXPECT_EQ(two[0].y, 470 - 22);
    EXPECT_EQ(two[1].y, 470);

    EXPECT_TRUE(place_caption_lines({}, length, 0).empty());
}

}  // namespace
}  // namespace vask
