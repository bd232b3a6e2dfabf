/*
 * Turns UTF-8 text into positioned, textured quads. A layout call finds or opens the font, finds
 * or creates the state for that font at a whole pixel size, then walks the text word by word,
 * rasterising glyphs it has not met before. Glyph coverage is packed into atlas pages, which are
 * ordinary image assets, and each placed glyph carries the id of its page and its UV box. The
 * caches in Impl only grow, and layout relies on references into them staying put while it adds
 * glyphs. Measuring a width uses the font metrics alone and creates no atlas pages.
 */
#include "platform/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <span>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "base/arith.hpp"
#include "base/utf8.hpp"
#include "platform/font_data.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr uint32_t kPage = 1024;
constexpr float kMaxRasterSize = 256.0f;  // larger sizes are scaled quads

// One cached glyph at a raster size. atlas stays 0 when there is nothing to draw, as for a space;
// advance still moves the pen.
struct Glyph {
    float x0 = 0, y0 = 0, w = 0, h = 0;  // box relative to the pen on the baseline
    float advance = 0;
    glm::vec2 uv_min{0, 0}, uv_max{0, 0};
    AssetId atlas = 0;
};

// An atlas page filled in rows from the top. x and y are the top-left of the next free spot, and
// row_h is the tallest glyph in the current row.
struct Page {
    Handle<Image> image;
    uint32_t x = 0, y = 0, row_h = 0;
};

struct Face {
    // stb_truetype keeps a raw pointer into the font data instead of copying it, so the memory
    // behind bytes must outlive this struct.
    stbtt_fontinfo info{};
    std::span<const uint8_t> bytes;
    bool ok = false;
};

// State for one font at one pixel size. scale turns font units into pixels; descent is negative
// for fonts that reach below the baseline.
struct SizedFace {
    float scale = 0;
    float ascent = 0, descent = 0;
    std::unordered_map<uint32_t, Glyph> glyphs;
    // The ASCII glyphs made so far, found without a hash (entries of `glyphs` never move).
    std::array<const Glyph*, 128> ascii{};
    std::vector<Page> pages;
};

}  // namespace

struct FontCache::Impl {
    // Keyed by font asset id (0 = embedded); holds the font bytes alive.
    std::unordered_map<AssetId, std::shared_ptr<const Font>> owned;
    std::unordered_map<AssetId, Face> faces;
    // Keyed by font id and pixel size. Pages are not shared between keys, so each font and size
    // pair in use starts its own atlas. Map nodes do not move, so a returned reference survives
    // later insertions.
    std::map<std::pair<AssetId, int>, SizedFace> sized;
    // Scratch coverage for the glyph being rasterised, kept to reuse its storage.
    std::vector<uint8_t> bitmap;
    bool warned_full = false;

    Face& face(const Assets<Font>& fonts, const Handle<Font>& h)
    {
        AssetId id = h ? h.id() : 0;
        auto it = faces.find(id);
        if (it != faces.end()) return it->second;
        Face f;
        if (id != 0) {
            if (auto sp = fonts.lock(id)) {
                // Shares ownership of the font, because f.bytes and f.info point into its data for
                // as long as the face is cached.
                owned[id] = sp;
                f.bytes = sp->ttf;
            }
        }
        // Covers the empty handle, an id the assets do not hold and a font with no bytes.
        if (f.bytes.empty()) f.bytes = embedded_font_dejavu_sans();
        int offset = stbtt_GetFontOffsetForIndex(f.bytes.data(), 0);
        // A negative offset means the data is not a known font format, so initialising is skipped.
        f.ok = offset >= 0 && stbtt_InitFont(&f.info, f.bytes.data(), offset) != 0;
        if (!f.ok && id != 0) {
            log_warn("vask::text", "font {} is not a usable TrueType font; using the built-in font", id);
            f.bytes = embedded_font_dejavu_sans();
            f.ok = stbtt_InitFont(&f.info, f.bytes.data(), stbtt_GetFontOffsetForIndex(f.bytes.data(), 0)) != 0;
        }
        return faces.emplace(id, f).first->second;
    }

    SizedFace& sized_face(AssetId id, Face& f, int px)
    {
        auto key = std::make_pair(id, px);
        auto it = sized.find(key);
        if (it != sized.end()) return it->second;
        SizedFace s;
        if (f.ok) {
            // Scales so that ascent to descent spans px pixels. If the font is unusable, scale and
            // metrics stay 0.
            s.scale = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(px));
            int asc = 0, desc = 0, gap = 0;
            stbtt_GetFontVMetrics(&f.info, &asc, &desc, &gap);
            s.ascent = static_cast<float>(asc) * s.scale;
            s.descent = static_cast<float>(desc) * s.scale;
        }
        return sized.emplace(key, std::move(s)).first->second;
    }

    const Glyph& glyph(Assets<Image>& images, Face& f, SizedFace& s, uint32_t cp)
    {
        // Tries the direct table first; other code points, and the first use of an ASCII one, go
        // through the hash map in make_glyph.
        if (cp < s.ascii.size() && s.ascii[cp]) return *s.ascii[cp];
        const Glyph& g = make_glyph(images, f, s, cp);
        if (cp < s.ascii.size()) s.ascii[cp] = &g;
        return g;
    }

    const Glyph& make_glyph(Assets<Image>& images, Face& f, SizedFace& s, uint32_t cp)
    {
        auto it = s.glyphs.find(cp);
        if (it != s.glyphs.end()) return it->second;
        Glyph g;
        if (f.ok) {
            // A character the font lacks gives index 0, the font's own missing-glyph shape, so it
            // is still drawn and advances the pen.
            int index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
            int adv = 0, lsb = 0;
            stbtt_GetGlyphHMetrics(&f.info, index, &adv, &lsb);
            g.advance = static_cast<float>(adv) * s.scale;
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // The box is in whole pixels with y down from the baseline, so y0 is negative for
            // parts above it.
            stbtt_GetGlyphBitmapBox(&f.info, index, s.scale, s.scale, &x0, &y0, &x1, &y1);
            int w = x1 - x0, h = y1 - y0;
            // Blank glyphs keep only their advance. The extra 2 leaves a one-texel margin on both
            // sides, so the largest box is 1022 texels.
            if (w > 0 && h > 0 && static_cast<uint32_t>(w) + 2 <= kPage && static_cast<uint32_t>(h) + 2 <= kPage) {
                auto uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
                Page* page = s.pages.empty() ? nullptr : &s.pages.back();
                // Starts a new row when the glyph and its gap do not fit. With x = 1000 and a
                // width of 30, 1031 exceeds 1024, so x returns to 1 and y moves below the tallest
                // glyph of the row.
                if (page && page->x + uw + 1 > kPage) {
                    page->x = 1;
                    page->y += page->row_h + 1;
                    page->row_h = 0;
                }
                // Only the newest page is tried; space left on earlier pages is not used again.
                if (!page || page->y + uh + 1 > kPage) {
                    // At most 8 pages per font and size. Past that the glyph is cached without an
                    // atlas, so it takes up its width but is not drawn, and the warning is logged
                    // once per cache.
                    if (s.pages.size() >= 8) {
                        if (!warned_full) log_warn("vask::text", "glyph atlas full; some characters are not drawn");
                        warned_full = true;
                        return s.glyphs.emplace(cp, g).first->second;
                    }
                    Page np;
                    std::vector<uint8_t> px(size_t{kPage} * kPage * 4, 0);
                    // Texels start white with zero alpha and only alpha is written later. Linear
                    // filtering at glyph edges then blends towards transparent white, not black,
                    // and the quad's colour can tint the glyph.
                    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
                    np.image = images.add(Image::from_pixels(kPage, kPage, std::move(px), ImageSampler::linear()));
                    np.x = 1, np.y = 1;
                    s.pages.push_back(std::move(np));
                    // Fetched again because push_back may have moved the pages.
                    page = &s.pages.back();
                }
                bitmap.assign(size_t{uw} * uh, 0);
                stbtt_MakeGlyphBitmap(&f.info, bitmap.data(), w, h, w, s.scale, s.scale, index);
                if (Image* img = images.get_mut(page->image)) {
                    for (uint32_t y = 0; y < uh; ++y)
                        for (uint32_t x = 0; x < uw; ++x)
                            img->levels[0][((size_t{page->y} + y) * kPage + page->x + x) * 4 + 3] =
                                bitmap[size_t{y} * uw + x];
                }
                g.x0 = static_cast<float>(x0), g.y0 = static_cast<float>(y0);
                g.w = static_cast<float>(w), g.h = static_cast<float>(h);
                // UVs are fractions of the page: a glyph 10 texels wide at x = 1 spans 1/1024 to
                // 11/1024.
                g.uv_min = {static_cast<float>(page->x) / kPage, static_cast<float>(page->y) / kPage};
                g.uv_max = {static_cast<float>(page->x + uw) / kPage, static_cast<float>(page->y + uh) / kPage};
                g.atlas = page->image.id();
                // Leaves a one-texel gap so that filtering does not pick up the neighbouring
                // glyph.
                page->x += uw + 1;
                page->row_h = std::max(page->row_h, uh);
            }
        }
        return s.glyphs.emplace(cp, g).first->second;
    }
};

// A bad UTF-8 sequence draws as U+FFFD.
uint32_t next_code_point(std::string_view s, size_t& i)
{
    // The loops over text end only if size is at least 1, for malformed bytes too.
    const Utf8Char c = decode_utf8_at(s, i);
    i += c.size;
    return c.code_point;
}

FontCache::FontCache() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
FontCache::~FontCache() = default;
// A moved-from cache has no Impl; measure and layout must not be called on it until it is assigned
// again.
FontCache::FontCache(FontCache&&) noexcept = default;
FontCache& FontCache::operator=(FontCache&&) noexcept = default;

// Sums the advances at the exact size, without kerning.
float FontCache::measure(const Assets<Font>& fonts, const Handle<Font>& font, std::string_view text, float size)
{
    Face& f = impl_->face(fonts, font);
    if (!f.ok) return 0;
    float scale = stbtt_ScaleForPixelHeight(&f.info, size);
    float w = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_code_point(text, i);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
        w += static_cast<float>(adv) * scale;
    }
    return w;
}

void FontCache::layout(Assets<Image>& images, const Assets<Font>& fonts, const Handle<Font>& font,
                       std::string_view text, const TextStyle& style, TextLayout& out)
{
    out.glyphs.clear();
    out.size = {0, 0};
    out.lines = 0;
    // Written this way so that NaN is rejected too; the result is an empty layout with zero lines.
    if (!(style.size > 0)) return;
    Face& f = impl_->face(fonts, font);
    // Very large text is rasterised smaller and scaled up, keeping glyphs on one page.
    const float raster = std::min(style.size, kMaxRasterSize);
    // A size of 512 is rasterised at 256 and drawn with k = 2; up to 256, k is 1.
    const float k = style.size / raster;
    const int px = std::max(1, saturating_round<int>(raster));
    SizedFace& s = impl_->sized_face(font ? font.id() : 0, f, px);
    const float line_h = style.size * style.line_height;
    // Half of the extra line height goes above the text. For size 20 and line height 1.2, the
    // baseline is 2 pixels plus the ascent below the top of the line.
    const float baseline = (style.size * style.line_height - style.size) * 0.5f + s.ascent * k;

    size_t line_start_glyph = 0;
    float pen = 0, line_w = 0, y = 0;
    // Closes the current line: shifts its glyphs for alignment, widens the block if needed and
    // resets the pen for the next line.
    auto end_line = [&] {
        float shift = 0;
        if (style.align == TextAlign::Center) shift = -line_w * 0.5f;
        if (style.align == TextAlign::Right) shift = -line_w;
        for (size_t g = line_start_glyph; g < out.glyphs.size(); ++g) out.glyphs[g].pos.x += shift;
        out.size.x = std::max(out.size.x, line_w);
        ++out.lines;
        line_start_glyph = out.glyphs.size();
        pen = 0;
        line_w = 0;
        y += line_h;
    };
    size_t i = 0;
    // The bound includes text.size(), so empty text gives one line and "a\n" gives two, the second
    // one empty. Searching by byte for a space or newline is sound because neither occurs inside a
    // multi-byte UTF-8 sequence.
    while (i <= text.size()) {
        // One word (up to a space or a break) at a time, so wrapping never splits it.
        size_t word_end = i;
        while (word_end < text.size() && text[word_end] != ' ' && text[word_end] != '\n') ++word_end;
        // A word at the start of a line is not wrapped, so one wider than the limit overflows
        // instead of leaving an empty line before it.
        if (style.wrap && pen > 0) {
            float word_w = 0;
            for (size_t j = i; j < word_end;)
                word_w += impl_->glyph(images, f, s, next_code_point(text, j)).advance * k;
            // The space before the word is dropped at the break.
            if (pen + word_w > *style.wrap) end_line();
        }
        for (size_t j = i; j < word_end;) {
            const Glyph& g = impl_->glyph(images, f, s, next_code_point(text, j));
            if (g.atlas)
                out.glyphs.push_back(
                    {{pen + g.x0 * k, y + baseline + g.y0 * k}, {g.w * k, g.h * k}, g.uv_min, g.uv_max, g.atlas});
            pen += g.advance * k;
        }
        // Taken before the next space is added, so a wrap at that space leaves it out of the
        // line's width and alignment.
        line_w = pen;
        if (word_end >= text.size()) {
            end_line();
            break;
        }
        if (text[word_end] == '\n') {
            end_line();
        } else {
            pen += impl_->glyph(images, f, s, ' ').advance * k;
        }
        i = word_end + 1;
    }
    out.size.y = static_cast<float>(out.lines) * line_h;
    // Centred and right-aligned lines hang left of x = 0; move the block so
    // its left edge is at 0 and alignment is within the widest line.
    if (style.align != TextAlign::Left) {
        float shift = style.align == TextAlign::Center ? out.size.x * 0.5f : out.size.x;
        for (auto& g : out.glyphs) g.pos.x += shift;
    }
}

}  // namespace vask
