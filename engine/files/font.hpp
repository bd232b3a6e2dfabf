// The game's bitmap font from "Font.omt": glyph sets of up to 75 glyphs each,
// text measuring, the HUD's line wrapping and rendering into RGBA pixels.
// Text is UTF-8; each code point is one character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/image.hpp"
#include "omt/omt.hpp"

namespace vask {

struct Glyph {
    std::vector<uint8_t> pixels;  // RGBA8, width * height * 4, top row first
    uint32_t width = 0;           // also the advance
    uint32_t height = 0;
};

struct GlyphSet {
    std::unordered_map<char32_t, Glyph> glyphs;
    uint32_t height = 0;  // the tallest glyph, 0 without glyphs
};

// Filled once by the first scene load; empty until then.
struct GameFont {
    std::vector<GlyphSet> sets;
};

// Sets are numbered by canvas id / 75; ids from this on are ignored so a
// damaged font cannot make us build millions of empty sets.
inline constexpr uint32_t max_font_glyph_id = 75 * 64;

// The glyph number 0..74 of a character, or none.
std::optional<uint32_t> glyph_index(char32_t ch);

// Every set from 0 to the highest canvas id / 75, even sets without glyphs.
// A canvas that does not decode leaves its character without a glyph.
std::vector<GlyphSet> build_glyph_sets(const OmtArchive& archive);

// In the functions below a set number past the last set uses the last set.

// Pixels: 5 per space, the glyph width per character with a glyph, 0 for others.
uint32_t font_text_width(const GameFont& font, std::string_view text, uint32_t set);

// Up to five lines of at most 630 pixels (words that do not fit are dropped);
// a text that fits, or a font without sets, gives the text unchanged. Wrapped
// lines end with a space.
std::vector<std::string> layout_text(const GameFont& font, std::string_view text, uint32_t set);

// The text drawn left to right on transparent black, as wide as the text (at
// least 1) and as high as the set (at least 1). None without sets, or when the
// picture would exceed the canvas size bounds.
std::optional<RgbaImage> render_text_image(const GameFont& font, std::string_view text, uint32_t set);

}  // namespace vask
