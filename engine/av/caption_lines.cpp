/*
 * Turns line widths and a recorded line count into screen corners, with wrapping arithmetic so
 * that extreme widths or counts cannot overflow a signed integer.
 */
#include "engine/av/caption_lines.hpp"

#include "base/arith.hpp"

namespace vask {

std::vector<PlacedCaptionLine> place_caption_lines(std::vector<std::string> lines, const CaptionWidth& width,
                                                   int16_t count)
{
    const int32_t n = static_cast<int32_t>(lines.size());
    const int32_t base = wrapping_add32(430, wrapping_mul32(10, count));
    std::vector<PlacedCaptionLine> out;
    out.reserve(lines.size());
    for (int32_t k = 0; k < n; ++k) {
        const int32_t w = width(lines[static_cast<size_t>(k)]);
        const int32_t x = wrapping_sub32(640, w) / 2;
        // Three lines with count 3 have base 460 and get their tops at 416, 438 and 460.
        const int32_t y = wrapping_sub32(base, wrapping_mul32(n - 1 - k, 22));
        out.push_back({std::move(lines[static_cast<size_t>(k)]), x, y});
    }
    return out;
}

}  // namespace vask
