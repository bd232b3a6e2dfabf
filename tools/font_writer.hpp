// Writer of the game font's archive: glyph g of set s is the canvas with id s * 75 + g.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/omt_writer.hpp"

namespace vask {

// The font's 75 characters in glyph order.
inline constexpr char font_glyph_order[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!',-${&?.+=*:";

struct FontGlyphEntry {
    uint32_t set = 0;
    char ch = 0;  // one of font_glyph_order
    CanvasContent canvas;
};

// Throws std::invalid_argument for a character the font has no glyph for.
uint32_t font_glyph_id(uint32_t set, char ch);

// An archive of the glyphs' canvases ("Canv", named "glyph<id>"), in the given order.
std::vector<uint8_t> write_font_archive(const std::vector<FontGlyphEntry>& glyphs);

// A depth-16 canvas of w x h pixels of one colour (for glyphs, nothing keyed).
CanvasContent solid_canvas(uint16_t w, uint16_t h, uint32_t value);

}  // namespace vask
