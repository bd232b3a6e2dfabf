/*
 * Turns the pictures of Font.omt into glyphs and uses them to measure, wrap and draw caption
 * lines. load_caption_font must run first to fill the CaptionFont resource; the other functions
 * take a font and change nothing in it. A line of text goes through wrap_caption_text, then
 * place_caption_text, then render_caption_line. All of them find glyphs through find_glyph and
 * count a space as a fixed advance, so measured and drawn widths agree.
 */
#include "engine/screens/caption_font.hpp"

#include <algorithm>

#include "base/arith.hpp"
#include "base/utf8.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "omt/canvas.hpp"
#include "omt/omt.hpp"
#include "platform/ecs.hpp"

namespace vask {

namespace {

// Calls f with each code point of the UTF-8 text. The step is the decoded size, so the loop ends
// only because that is at least 1.
template <class F>
void for_each_char(std::string_view text, F&& f)
{
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        f(c.code_point);
        i += c.size;
    }
}

// Finds the glyph of a character in one set, or null if the character has no index or the font has
// no such entry.
const CaptionGlyph* find_glyph(const CaptionFont& font, char32_t ch, int32_t set)
{
    const auto g = caption_glyph_index(ch);
    if (!g) return nullptr;
    // Sets follow one another in the id space: "A" has index 10, so its key is 10 in set 0 and
    // kCaptionGlyphsPerSet + 10 in set 1. The sum is made in 64 bits and checked, so a huge set
    // number cannot wrap onto another glyph.
    const int64_t key = int64_t{set} * kCaptionGlyphsPerSet + *g;
    if (key < INT32_MIN || key > INT32_MAX) return nullptr;
    const auto it = font.glyphs.find(static_cast<int32_t>(key));
    return it == font.glyphs.end() ? nullptr : &it->second;
}

// Characters without a glyph add nothing, just as render_caption_line skips them. The 64-bit sum
// leaves the narrowing to the callers.
int64_t text_width(const CaptionFont& font, std::string_view text, int32_t set)
{
    int64_t w = 0;
    for_each_char(text, [&](char32_t ch) {
        if (ch == U' ') {
            w += kCaptionSpaceAdvance;
        } else if (const CaptionGlyph* g = find_glyph(font, ch, set)) {
            w += g->width;
        }
    });
    return w;
}

// Copies the glyph's visible pixels with its left column at full-line column
// `pen`; the canvas holds the full line's columns from `first_column` on.
void copy_glyph(ArtCanvas& canvas, const CaptionGlyph& g, int64_t pen, int64_t first_column)
{
    // Four bytes per pixel; a glyph with fewer bytes than its size needs is skipped rather than
    // read past its end.
    if (g.pixels.size() < size_t{g.width} * g.height * 4) return;
    const int64_t left = pen - first_column;
    // Skips glyphs wholly outside the canvas. With pen 100, first column 120 and width 15, left is
    // -20 and the right edge -5, so nothing would show. A glyph cut by an edge goes on, and set()
    // then also gets columns outside the canvas.
    if (left >= int64_t{canvas.width} || left + g.width <= 0) return;
    const uint32_t rows = std::min(g.height, canvas.height);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t k = 0; k < g.width; ++k) {
            const uint8_t* p = g.pixels.data() + (size_t{r} * g.width + k) * 4;
            // Fully transparent pixels are not written, so they cannot erase what is already on
            // the canvas.
            if (p[3] == 0) continue;
            canvas.set(left + k, r, art_rgba(p[0], p[1], p[2], p[3]));
        }
    }
}

}  // namespace

CaptionFont caption_font_from_archive(const OmtArchive& archive)
{
    CaptionFont font;
    for (const OmtEntry& entry : archive.entries) {
        if (type_code_view(entry.type_code) != "Canv") continue;
        auto canvas = decode_entry_canvas(archive, entry);
        // An entry that cannot be decoded costs only its own glyph. If two entries share an id,
        // the later one wins.
        if (!canvas) continue;
        // Ids are signed in the game's files; a negative one can never be a glyph's key.
        font.glyphs.insert_or_assign(wrap32(entry.id),
                                     CaptionGlyph{std::move(canvas->pixels), canvas->width, canvas->height});
    }
    return font;
}

void load_caption_font(World& world)
{
    if (world.resource<CaptionFont>().loaded) return;
    const auto archive = load_omt_cached(world.resource<OmtCache>(), world.resource<const Vfs>(), "Font.omt");
    // Without an archive the font is empty: texts then measure only their spaces, and
    // render_caption_line returns nothing.
    CaptionFont font = archive ? caption_font_from_archive(*archive) : CaptionFont{};
    // A missing or broken font is not looked for again.
    font.loaded = true;
    world.resource<CaptionFont>() = std::move(font);
}

// Position of a character within a glyph set: digits from 0, capitals from 10, small letters from
// 36, then signs. "C" gives 12 and "c" gives 38. A space has no index, which is why callers handle
// it themselves.
std::optional<uint32_t> caption_glyph_index(char32_t ch)
{
    if (ch >= U'0' && ch <= U'9') return ch - U'0';
    if (ch >= U'A' && ch <= U'Z') return 10 + (ch - U'A');
    if (ch >= U'a' && ch <= U'z') return 36 + (ch - U'a');
    switch (ch) {
        case U'!':
            return 62;
        case U'\'':
        // Shares the apostrophe's glyph; 0x92 is the right single quotation mark in Windows-1252.
        case U'\u0092':
            return 63;
        case U',':
            return 64;
        case U'-':
            return 65;
        case U'$':
            return 66;
        case U'{':
        // Shares the brace's glyph; 0x85 is the ellipsis in Windows-1252.
        case U'\u0085':
            return 67;
        case U'&':
            return 68;
        case U'?':
            return 69;
        case U'.':
            return 70;
        case U'+':
            return 71;
        case U'=':
            return 72;
        case U'*':
            return 73;
        case U':':
            return 74;
        default:
            return std::nullopt;
    }
}

int32_t caption_text_width(const CaptionFont& font, std::string_view text, int32_t set)
{
    return saturate_int<int32_t>(text_width(font, text, set));
}

// The tallest glyph found decides, but the result never falls below minimum, even for a text
// without glyphs.
uint32_t caption_line_height(const CaptionFont& font, std::string_view text, int32_t set, uint32_t minimum)
{
    uint32_t h = minimum;
    for_each_char(text, [&](char32_t ch) {
        if (const CaptionGlyph* g = find_glyph(font, ch, set)) h = std::max(h, g->height);
    });
    return h;
}

// Breaks the text at spaces, measured with set 0. A text that fits comes back unchanged as one
// line; wrapped lines end in a space and have runs of spaces reduced to one.
std::vector<std::string> wrap_caption_text(const CaptionFont& font, std::string_view text)
{
    if (text_width(font, text, 0) <= kCaptionWrapWidth) return {std::string(text)};

    std::vector<std::string> lines(1);
    int64_t acc = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        // At the last word find() gives npos, which min() turns into the text's end; pos then
        // becomes size + 1 and ends the loop. For "ab cd" pos goes 0, 3, 6.
        const size_t end = std::min(text.find(' ', pos), text.size());
        const std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        const int64_t w = text_width(font, word, 0);
        // acc already holds the space after the previous word. If the limit were 100 and a space
        // 8, words of 60 and 30 would share a line, since 68 + 30 = 98.
        if (acc + w > kCaptionWrapWidth) {
            // Once the last allowed line is full, the rest of the text is dropped.
            if (lines.size() == kCaptionMaxLines) break;
            lines.emplace_back();
            acc = w;
        } else {
            acc += w;
        }
        lines.back().append(word);
        lines.back().push_back(' ');
        acc += kCaptionSpaceAdvance;
    }
    return lines;
}

// Measures with set 0, the same set wrap_caption_text uses, so placing and wrapping see equal
// widths.
std::vector<PlacedCaptionLine> place_caption_text(const CaptionFont& font, std::vector<std::string> lines,
                                                  int16_t line_count)
{
    return place_caption_lines(
        std::move(lines), [&](std::string_view text) { return caption_text_width(font, text, 0); }, line_count);
}

std::optional<CaptionLineCanvas> render_caption_line(const CaptionFont& font, const PlacedCaptionLine& line,
                                                     int32_t set)
{
    const CaptionGlyph* first = nullptr;
    for_each_char(line.text, [&](char32_t ch) {
        if (!first) first = find_glyph(font, ch, set);
    });
    // A line without a single drawable character gets no canvas.
    if (!first) return std::nullopt;

    const int64_t full_width = std::max<int64_t>(1, text_width(font, line.text, set));
    const uint32_t full_height = caption_line_height(font, line.text, set, first->height);

    // Keep the columns the screen shows (x 0 to 640) when the line is too
    // wide for a texture; glyphs are top-aligned, so the top rows matter.
    const int64_t width = std::min<int64_t>(full_width, kCaptionMaxImageSide);
    const int64_t first_column = std::clamp<int64_t>(-int64_t{line.x}, 0, full_width - width);
    const uint32_t height = std::min(full_height, kCaptionMaxImageSide);

    CaptionLineCanvas out{ArtCanvas(static_cast<uint32_t>(width), height),
                          saturate_int<int32_t>(int64_t{line.x} + first_column), line.y};
    // The pen counts in full-line columns and must advance exactly as text_width does; copy_glyph
    // subtracts first_column.
    int64_t pen = 0;
    for_each_char(line.text, [&](char32_t ch) {
        if (ch == U' ') {
            pen += kCaptionSpaceAdvance;
        } else if (const CaptionGlyph* g = find_glyph(font, ch, set)) {
            copy_glyph(out.canvas, *g, pen, first_column);
            pen += g->width;
        }
    });
    return out;
}

}  // namespace vask
