/*
 * Turns caption text into line pictures: wrap_caption_text splits it, place_caption_text gives
 * each line its screen corner and render_caption_line draws it into a canvas of its own.
 * load_caption_font has to run first, since the other functions only read the GameFont they are
 * given. Measuring and drawing advance by the same rules, so the pen ends at the width text_width
 * reports; a change to one needs the same change in the other.
 */
#include "engine/av/caption_font.hpp"

#include <algorithm>

#include "base/arith.hpp"
#include "base/utf8.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "platform/ecs.hpp"

namespace vask {

namespace {

// At 630 pixels a line still has (640 - 630) / 2 = 5 pixels free on each side once it is centred.
constexpr int64_t kCaptionWrapWidth = 630;

template <class F>
void for_each_char(std::string_view text, F&& f)
{
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        f(c.code_point);
        i += c.size;
    }
}

const Glyph* find_glyph(const GameFont& font, char32_t ch, int32_t set)
{
    // A negative set would become a huge index in the cast, so it finds nothing instead.
    return set < 0 ? nullptr : find_glyph_in(font, ch, static_cast<uint32_t>(set));
}

int64_t text_width(const GameFont& font, std::string_view text, int32_t set)
{
    int64_t w = 0;
    for_each_char(text, [&](char32_t ch) {
        if (ch == U' ') {
            w += kCaptionSpaceAdvance;
        } else if (const Glyph* g = find_glyph(font, ch, set)) {
            w += g->width;
        }
    });
    return w;
}

// Copies the glyph's visible pixels with its left column at full-line column
// `pen`; the canvas holds the full line's columns from `first_column` on.
void copy_glyph(ArtCanvas& canvas, const Glyph& g, int64_t pen, int64_t first_column)
{
    // The loops below read width * height * 4 bytes; a glyph with fewer is left out, though its
    // width still moves the pen.
    if (g.pixels.size() < size_t{g.width} * g.height * 4) return;
    // Negative when the crop cuts through a glyph: pen 95 with first_column 100 gives -5, and
    // canvas.set drops the first five columns.
    const int64_t left = pen - first_column;
    if (left >= int64_t{canvas.width} || left + g.width <= 0) return;
    const uint32_t rows = std::min(g.height, canvas.height);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t k = 0; k < g.width; ++k) {
            const uint8_t* p = g.pixels.data() + (size_t{r} * g.width + k) * 4;
            if (p[3] == 0) continue;
            canvas.set(left + k, r, art_rgba(p[0], p[1], p[2], p[3]));
        }
    }
}

}  // namespace

void load_caption_font(World& world)
{
    GameFont& font = world.resource<GameFont>();
    // A missing or broken font is not looked for again.
    if (font.read_attempted) return;
    (void)read_game_font(font, world.resource<OmtCache>(), world.resource<const Vfs>());
    font.read_attempted = true;
}

int32_t caption_text_width(const GameFont& font, std::string_view text, int32_t set)
{
    return saturate_int<int32_t>(text_width(font, text, set));
}

uint32_t caption_line_height(const GameFont& font, std::string_view text, int32_t set, uint32_t minimum)
{
    uint32_t h = minimum;
    for_each_char(text, [&](char32_t ch) {
        if (const Glyph* g = find_glyph(font, ch, set)) h = std::max(h, g->height);
    });
    return h;
}

std::vector<std::string> wrap_caption_text(const GameFont& font, std::string_view text)
{
    if (text_width(font, text, 0) <= kCaptionWrapWidth) return {std::string(text)};
    return wrap_words(text, " ",
                      [&](std::string_view word) { return static_cast<uint64_t>(text_width(font, word, 0)); });
}

std::vector<PlacedCaptionLine> place_caption_text(const GameFont& font, std::vector<std::string> lines,
                                                  int16_t line_count)
{
    // A line later drawn in set 2 is still centred by its set-0 width.
    return place_caption_lines(
        std::move(lines), [&](std::string_view text) { return caption_text_width(font, text, 0); }, line_count);
}

std::optional<CaptionLineCanvas> render_caption_line(const GameFont& font, const PlacedCaptionLine& line, int32_t set)
{
    const Glyph* first = nullptr;
    for_each_char(line.text, [&](char32_t ch) {
        if (!first) first = find_glyph(font, ch, set);
    });
    if (!first) return std::nullopt;

    // At least one column, since a glyph can be found and still be 0 wide.
    const int64_t full_width = std::max<int64_t>(1, text_width(font, line.text, set));
    const uint32_t full_height = caption_line_height(font, line.text, set, first->height);

    // Keep the columns the screen shows (x 0 to 640) when the line is too
    // wide for a texture; glyphs are top-aligned, so the top rows matter.
    const int64_t width = std::min<int64_t>(full_width, kCaptionMaxImageSide);
    const int64_t first_column = std::clamp<int64_t>(-int64_t{line.x}, 0, full_width - width);
    const uint32_t height = std::min(full_height, kCaptionMaxImageSide);

    CaptionLineCanvas out{ArtCanvas(static_cast<uint32_t>(width), height),
                          saturate_int<int32_t>(int64_t{line.x} + first_column), line.y};
    int64_t pen = 0;
    for_each_char(line.text, [&](char32_t ch) {
        if (ch == U' ') {
            pen += kCaptionSpaceAdvance;
        } else if (const Glyph* g = find_glyph(font, ch, set)) {
            copy_glyph(out.canvas, *g, pen, first_column);
            pen += g->width;
        }
    });
    return out;
}

}  // namespace vask
