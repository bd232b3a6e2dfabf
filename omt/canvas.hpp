// Canvases: the game's run-length compressed 2D images, stored in archives as
// resources of type "Canv".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "omt/omt.hpp"

namespace vask {

// Canvases beyond these are refused before any pixel is allocated; the game's
// widest scrolling backgrounds stay far inside them.
inline constexpr uint32_t max_canvas_side = 16384;
inline constexpr uint64_t max_canvas_pixels = 64ull * 1024 * 1024;

struct OmtCanvas {
    std::vector<uint8_t> pixels;  // RGBA8, width * height * 4, top row first
    bool has_color_key = false;
    uint32_t color_key = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t depth = 0;  // bits per pixel: 16 or 32
};

// Fails with an error of kind Canvas.
OmtResult<OmtCanvas> decode_canvas(std::span<const uint8_t> bytes);
// The same without the code for newer vector instructions, as a machine lacking them decodes; the
// output is the same (tests compare the two).
OmtResult<OmtCanvas> decode_canvas_portable(std::span<const uint8_t> bytes);
OmtResult<OmtCanvas> decode_entry_canvas(const OmtArchive& archive, const OmtEntry& entry);

}  // namespace vask
