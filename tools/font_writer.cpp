/*
 * Turns characters into glyph ids and packs the glyphs' canvases into an archive, handing
 * write_omt one entry per glyph.
 */
#include "tools/font_writer.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace vask {

uint32_t font_glyph_id(uint32_t set, char ch)
{
    const std::string_view order(font_glyph_order);
    const size_t g = order.find(ch);
    if (ch == 0 || g == std::string_view::npos) throw std::invalid_argument("character has no font glyph");
    // 'A' has index 10, so in set 2 it gets 2 * 75 + 10 = 160.
    return set * 75 + static_cast<uint32_t>(g);
}

std::vector<uint8_t> write_font_archive(const std::vector<FontGlyphEntry>& glyphs)
{
    std::vector<OmtWriterEntry> entries;
    for (const auto& g : glyphs) {
        const uint32_t id = font_glyph_id(g.set, g.ch);
        entries.push_back({"Canv", id, "glyph" + std::to_string(id), write_canvas(g.canvas)});
    }
    return write_omt(entries);
}

CanvasContent solid_canvas(uint16_t w, uint16_t h, uint32_t value)
{
    CanvasContent c;
    c.width = w;
    c.height = h;
    // size_t, since two uint16_t values would multiply as int.
    c.values.assign(size_t{w} * h, value);
    return c;
}

}  // namespace vask
