// Where the lines of a spoken caption go on the screen: each centred across
// the 640-pixel width, stacked 22 pixels apart above a base line that sinks
// 10 pixels per line the caption was split into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

// One caption line and the top-left corner of its image, logic pixels (y down).
struct PlacedCaptionLine {
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PlacedCaptionLine&) const = default;
};

// The width in pixels of a text in the caption font's glyph set 0.
using CaptionWidth = std::function<int32_t(std::string_view)>;

// Places `lines` (top line first; the texts move into the result). `count` is
// the line count recorded when the caption started: the last line's top lies
// at 430 + 10 x count. A line wider than the screen gets a negative x.
std::vector<PlacedCaptionLine> place_caption_lines(std::vector<std::string> lines, const CaptionWidth& width,
                                                   int16_t count);

}  // namespace vask
