// The captions' own bitmap font, the glyph canvases of "Font.omt" keyed by
// canvas id, and everything that turns a caption text into line pictures:
// measuring, wrapping into at most five lines and drawing each line into a
// canvas.
// Text is UTF-8 whose code points are the Latin-1 bytes of the game's line
// files, so the right single quote and the ellipsis arrive as U+0092 and U+0085.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/logic_host/caption_lines.hpp"
#include "engine/screens/art.hpp"

namespace vask {

class World;
struct OmtArchive;

struct CaptionGlyph {
    std::vector<uint8_t> pixels;  // RGBA8, width * height * 4, top row first
    uint32_t width = 0;           // also the advance
    uint32_t height = 0;
};

// Glyph g of set s lies under key s * 75 + g, the id of its "Canv" entry.
// Captions draw with set 0 (the lead character) or set 2 (everyone else) and
// always measure with set 0.
struct CaptionFont {
    std::unordered_map<int32_t, CaptionGlyph> glyphs;
    bool loaded = false;  // set by the first load attempt, even a failed one
};

inline constexpr int32_t kCaptionGlyphsPerSet = 75;
inline constexpr int32_t kCaptionSpaceAdvance = 5;
inline constexpr int64_t kCaptionWrapWidth = 630;
inline constexpr size_t kCaptionMaxLines = 5;

// Line pictures are cropped to this many pixels a side, which every GPU we
// run on can hold as a texture; the crop keeps the part that is on screen.
inline constexpr uint32_t kCaptionMaxImageSide = 2048;

// A drawn line: the canvas and where its top-left corner goes on screen.
// A cropped line keeps the columns around the screen, so `x` then differs
// from the placed line's.
struct CaptionLineCanvas {
    ArtCanvas canvas;
    int32_t x = 0;
    int32_t y = 0;
};

// Reads "Font.omt" into CaptionFont on the first call (through the archive
// cache, which warns about a missing or broken file); later calls do nothing.
// A glyph canvas that does not decode is left out silently.
void load_caption_font(World& world);

// Every "Canv" entry of the archive that decodes, by id (a later entry with
// the same id replaces an earlier one).
CaptionFont caption_font_from_archive(const OmtArchive& archive);

// The glyph number 0..74 of a character, or none (the space included).
std::optional<uint32_t> caption_glyph_index(char32_t ch);

// 5 per space, the glyph's width per character with a glyph in `set`, 0 for
// any other character. Summed in 64 bits, saturated to the i32 range.
int32_t caption_text_width(const CaptionFont& font, std::string_view text, int32_t set);

// The tallest glyph of the text in `set`, never below `minimum`.
uint32_t caption_line_height(const CaptionFont& font, std::string_view text, int32_t set, uint32_t minimum);

// The text itself when it is at most 630 pixels wide in set 0; otherwise its
// words (split at spaces, empty ones dropped) packed into lines of at most 630
// pixels, each word followed by one space. A word is never broken: a wider one
// stands alone (the first line stays empty when it is the first word). Words
// that would need a sixth line are dropped. Never empty.
std::vector<std::string> wrap_caption_text(const CaptionFont& font, std::string_view text);

// The lines of a caption where they go on screen (place_caption_lines with
// the set-0 width, which is what wrapping measured with).
std::vector<PlacedCaptionLine> place_caption_text(const CaptionFont& font, std::vector<std::string> lines,
                                                  int16_t line_count);

// The placed line drawn in `set`: glyphs copied top-aligned at their pen
// position, pixels with alpha 0 skipped, no blending. None when the line has
// no glyph to draw in `set`. A picture wider or taller than
// kCaptionMaxImageSide is cropped to the columns around the screen and to its
// top rows.
std::optional<CaptionLineCanvas> render_caption_line(const CaptionFont& font, const PlacedCaptionLine& line,
                                                     int32_t set);

}  // namespace vask
