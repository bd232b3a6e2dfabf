// Everything that turns a caption text into line pictures, in the game's font
// (files/font.hpp, which reads "Font.omt"): measuring, wrapping into at most
// five lines and drawing each line into a canvas.
// Captions draw with glyph set 0 (the lead character) or set 2 (everyone
// else) and always measure with set 0; unlike the HUD, a caption never lets
// another set stand in for one the font lacks.
// Text is UTF-8 whose code points are the Latin-1 bytes of the game's line
// files, so the right single quote and the ellipsis arrive as U+0092 and U+0085.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/av/art.hpp"
#include "engine/av/caption_lines.hpp"
#include "engine/files/font.hpp"

namespace vask {

class World;

inline constexpr int32_t kCaptionSpaceAdvance = 5;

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

// Reads "Font.omt" into GameFont on the first call, unless a scene load read
// it already (through the archive cache, which warns about a missing or
// broken file); later calls do nothing, even after a failed read.
void load_caption_font(World& world);

// 5 per space, the glyph's width per character with a glyph in `set`, 0 for
// any other character. Summed in 64 bits, saturated to the i32 range.
int32_t caption_text_width(const GameFont& font, std::string_view text, int32_t set);

// The tallest glyph of the text in `set`, never below `minimum`.
uint32_t caption_line_height(const GameFont& font, std::string_view text, int32_t set, uint32_t minimum);

// The text itself when it is at most 630 pixels wide in set 0; otherwise
// wrap_words at spaces only (tabs and line ends stay inside their words).
// Never empty.
std::vector<std::string> wrap_caption_text(const GameFont& font, std::string_view text);

// The lines of a caption where they go on screen (place_caption_lines with
// the set-0 width, which is what wrapping measured with).
std::vector<PlacedCaptionLine> place_caption_text(const GameFont& font, std::vector<std::string> lines,
                                                  int16_t line_count);

// The placed line drawn in `set`: glyphs copied top-aligned at their pen
// position, pixels with alpha 0 skipped, no blending. None when the line has
// no glyph to draw in `set`. A picture wider or taller than
// kCaptionMaxImageSide is cropped to the columns around the screen and to its
// top rows.
std::optional<CaptionLineCanvas> render_caption_line(const GameFont& font, const PlacedCaptionLine& line, int32_t set);

}  // namespace vask
