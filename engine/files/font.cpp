/*
 * Turns the canvases of an OMT archive into glyph sets, then measures, wraps and draws UTF-8 text
 * with them. The sets from build_glyph_sets have to be in the GameFont before the text functions
 * find anything; with no sets they give width 0, the unwrapped text or no image. Measuring and
 * drawing decode characters and look up glyphs through the same helpers, so a picture sized by the
 * measured width has room for what is drawn. Nothing is kept between calls: the font is passed in
 * and only read.
 */
#include "engine/files/font.hpp"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/arith.hpp"
#include "base/utf8.hpp"
#include "omt/canvas.hpp"

namespace vask {

namespace {

// Shared by measuring, wrapping and drawing; if one of them used another value, lines would
// overrun their limit or pictures would be cut off.
constexpr uint32_t space_advance = 5;
constexpr uint64_t wrap_width = 630;
constexpr size_t max_lines = 5;

// A bad UTF-8 sequence reads as U+FFFD, which has no glyph and advances nothing.
char32_t next_char(std::string_view s, size_t& i)
{
    const Utf8Char c = decode_utf8_at(s, i);
    i += c.size;
    return c.code_point;
}

// The game's text uses typographic apostrophes and ellipses (in Unicode and
// in the Windows code page); the font draws them with its "'" and "{" glyphs.
char32_t substitute(char32_t ch)
{
    if (ch == U'\u2019' || ch == U'\u0092') return U'\'';
    if (ch == U'\u2026' || ch == U'\u0085') return U'{';
    return ch;
}

const GlyphSet* pick_set(const GameFont& font, uint32_t set)
{
    // The result points into font.sets, so it is valid only until that vector changes. The early
    // return also keeps back() from being called on an empty vector.
    if (font.sets.empty()) return nullptr;
    return set < font.sets.size() ? &font.sets[set] : &font.sets.back();
}

const Glyph* find_glyph(const GlyphSet& set, char32_t ch)
{
    auto it = set.glyphs.find(substitute(ch));
    return it == set.glyphs.end() ? nullptr : &it->second;
}

uint64_t advance(const GlyphSet& set, char32_t ch)
{
    // Answered before the lookup because glyph_index has no number for a space, so a lookup would
    // give width 0.
    if (ch == U' ') return space_advance;
    const Glyph* g = find_glyph(set, ch);
    return g ? g->width : 0;
}

uint64_t width_in(const GlyphSet& set, std::string_view text)
{
    // Summed in 64 bits so that a long text cannot wrap round to a small width and pass the limits
    // its callers check.
    uint64_t w = 0;
    for (size_t i = 0; i < text.size();) w += advance(set, next_char(text, i));
    return w;
}

}  // namespace

std::optional<uint32_t> glyph_index(char32_t ch)
{
    // Digits take 0 to 9, capitals 10 to 35 and small letters 36 to 61, so 'c' is 36 + 2 = 38.
    // Numbers must stay below 75, or they would run into the canvas ids of the next set.
    if (ch >= U'0' && ch <= U'9') return ch - U'0';
    if (ch >= U'A' && ch <= U'Z') return 10 + (ch - U'A');
    if (ch >= U'a' && ch <= U'z') return 36 + (ch - U'a');
    switch (ch) {
        case U'!':
            return 62;
        case U'\'':
        case U'\u0092':
        case U'\u2019':
            return 63;
        case U',':
            return 64;
        case U'-':
            return 65;
        case U'$':
            return 66;
        case U'{':
        case U'\u0085':
        case U'\u2026':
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

std::vector<GlyphSet> build_glyph_sets(const OmtArchive& archive)
{
    // Every entry of an id, in archive order: the last one that decodes is the
    // glyph, so a damaged duplicate never wipes a good one.
    std::map<uint32_t, std::vector<const OmtEntry*>> by_id;
    for (const OmtEntry& e : archive.entries) {
        // Ids are signed in the game's files; negative ones (bit 31 set) are not glyphs.
        if (type_code_view(e.type_code) != "Canv" || e.id >= max_font_glyph_id) continue;
        by_id[e.id].push_back(&e);
    }
    if (by_id.empty()) return {};

    // The map is sorted, so its last key is the highest id: 160 gives 160 / 75 + 1 = 3 sets. The
    // id limit above keeps this at 64 sets or fewer.
    std::vector<GlyphSet> sets(by_id.rbegin()->first / 75 + 1);
    for (uint32_t s = 0; s < sets.size(); ++s) {
        // ASCII is enough here: the typographic forms are turned into "'" and "{" at lookup and
        // need no entries of their own.
        for (char32_t ch = 0; ch < 128; ++ch) {
            const auto g = glyph_index(ch);
            if (!g) continue;
            // For set 1 and 'B' (number 11) this looks up canvas id 86.
            auto it = by_id.find(s * 75 + *g);
            if (it == by_id.end()) continue;
            std::optional<OmtCanvas> canvas;
            for (auto e = it->second.rbegin(); e != it->second.rend() && !canvas; ++e)
                if (auto decoded = decode_entry_canvas(archive, **e)) canvas = std::move(decoded.value());
            if (!canvas) continue;
            sets[s].height = std::max(sets[s].height, canvas->height);
            sets[s].glyphs[ch] = Glyph{std::move(canvas->pixels), canvas->width, canvas->height};
        }
    }
    return sets;
}

uint32_t font_text_width(const GameFont& font, std::string_view text, uint32_t set)
{
    const GlyphSet* gs = pick_set(font, set);
    return gs ? saturate_int<uint32_t>(width_in(*gs, text)) : 0;
}

const Glyph* find_glyph_in(const GameFont& font, char32_t ch, uint32_t set)
{
    return set < font.sets.size() ? find_glyph(font.sets[set], ch) : nullptr;
}

std::vector<std::string> wrap_words(std::string_view text, std::string_view separators,
                                    const std::function<uint64_t(std::string_view)>& width)
{
    std::vector<std::string> lines(1);
    // Width of the current line, including the space after each word. After a 300 pixel word it is
    // 305, so a 325 pixel word still fits at exactly 630 and a 326 pixel one moves to the next
    // line.
    uint64_t w = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(separators, i);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        i = end;
        const std::string_view word = text.substr(start, end - start);
        const uint64_t ww = width(word);
        if (w + ww <= wrap_width) {
            w += ww;
        } else {
            // Ends the whole wrap, so shorter words later in the text are dropped too and the kept
            // text has no gaps.
            if (lines.size() == max_lines) break;
            lines.emplace_back();
            w = ww;
        }
        lines.back().append(word);
        lines.back().push_back(' ');
        w += space_advance;
    }
    return lines;
}

std::vector<std::string> layout_text(const GameFont& font, std::string_view text, uint32_t set)
{
    const GlyphSet* gs = pick_set(font, set);
    // Text that fits comes back as one line with its tabs and line feeds intact and no space
    // added, unlike wrapped lines, which end in a space.
    if (!gs || text.empty() || width_in(*gs, text) <= wrap_width) return {std::string(text)};
    return wrap_words(text, " \t\n", [&](std::string_view word) { return width_in(*gs, word); });
}

std::optional<RgbaImage> render_text_image(const GameFont& font, std::string_view text, uint32_t set)
{
    const GlyphSet* gs = pick_set(font, set);
    if (!gs) return std::nullopt;
    const uint64_t w = std::max<uint64_t>(width_in(*gs, text), 1);
    const uint64_t h = std::max<uint32_t>(gs->height, 1);
    // A text can sum to any width; refuse pictures no texture could hold rather than allocate them.
    if (w > max_canvas_side || w * h > max_canvas_pixels) return std::nullopt;

    RgbaImage image(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    uint64_t x = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t ch = next_char(text, i);
        if (ch == U' ') {
            x += space_advance;
            continue;
        }
        const Glyph* g = find_glyph(*gs, ch);
        // Guards the copy below, which would read past the end of a pixel buffer shorter than the
        // glyph's size claims.
        if (!g || g->pixels.size() < size_t{g->width} * g->height * 4) continue;
        const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(g->height, h));
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < g->width && x + c < w; ++c) {
                const uint8_t* src = g->pixels.data() + (size_t{r} * g->width + c) * 4;
                // Pixels are copied whole, alpha included, without blending; fully transparent
                // ones are skipped and leave the image as it was.
                if (src[3] != 0) std::memcpy(image.at(static_cast<uint32_t>(x + c), r), src, 4);
            }
        }
        x += g->width;
    }
    return image;
}

}  // namespace vask
