// The game's bitmap font from "Font.omt": glyph sets of up to 75 glyphs each,
// text measuring, the HUD's line wrapping and rendering into RGBA pixels. The
// one reader of the font: the captions (av/caption_font.hpp) lay out and draw
// their lines from the same glyphs. Text is UTF-8; each code point is one
// character.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/image.hpp"
#include "omt/omt.hpp"

namespace vask {

class Vfs;
struct OmtCache;

struct Glyph {
    std::vector<uint8_t> pixels;  // RGBA8, width * height * 4, top row first
    uint32_t width = 0;           // also the advance
    uint32_t height = 0;
};

struct GlyphSet {
    std::unordered_map<char32_t, Glyph> glyphs;
    uint32_t height = 0;  // the tallest glyph, 0 without glyphs
};

// Filled once by the first scene load (or the first caption); empty until then.
struct GameFont {
    std::vector<GlyphSet> sets;
    bool read_attempted = false;  // read_game_font tried the file, even in vain
};

// Sets are numbered by canvas id / 75; ids from this on are ignored so a
// damaged font cannot make us build millions of empty sets.
inline constexpr uint32_t max_font_glyph_id = 75 * 64;

// The glyph number 0..74 of a character, or none. The typographic apostrophe
// and ellipsis, in Unicode (U+2019, U+2026) and in the Windows code page as the
// line files carry it (U+0092, U+0085), share the glyphs of "'" and "{".
std::optional<uint32_t> glyph_index(char32_t ch);

// Every set from 0 to the highest canvas id / 75, even sets without glyphs.
// A canvas that does not decode leaves its character without a glyph.
std::vector<GlyphSet> build_glyph_sets(const OmtArchive& archive);

// Reads "Font.omt" through the archive cache into `font` unless it has sets
// already. True when an archive was read now (its sets may still be empty).
bool read_game_font(GameFont& font, OmtCache& cache, const Vfs& vfs);

// The glyph of a character in set `set` itself (no other set stands in); none
// for a set the font lacks or a character without a glyph in it.
const Glyph* find_glyph_in(const GameFont& font, char32_t ch, uint32_t set);

// The greedy word wrap of the HUD and the captions: the text's words, split at
// any of `separators` (empty pieces dropped), packed into lines of at most
// 630 pixels as `width` measures them, each word followed by one space (5
// pixels). A word is never broken: a wider one stands alone, and when it is
// the first word the first line stays empty. Words that would need a sixth
// line are dropped.
std::vector<std::string> wrap_words(std::string_view text, std::string_view separators,
                                    const std::function<uint64_t(std::string_view)>& width);

// In the functions below a set number past the last set uses the last set.

// Pixels: 5 per space, the glyph width per character with a glyph, 0 for others.
uint32_t font_text_width(const GameFont& font, std::string_view text, uint32_t set);

// The HUD's lines: the text unchanged when it fits in 630 pixels, is empty,
// or the font has no sets; else wrap_words at spaces, tabs and line feeds.
std::vector<std::string> layout_text(const GameFont& font, std::string_view text, uint32_t set);

// The text drawn left to right on transparent black, as wide as the text (at
// least 1) and as high as the set (at least 1). None without sets, or when the
// picture would exceed the canvas size bounds.
std::optional<RgbaImage> render_text_image(const GameFont& font, std::string_view text, uint32_t set);

}  // namespace vask
