#include "omt/canvas.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.hpp"

namespace vask {

// Canvas layout, big-endian except the run codes:
//
//   0   "OmCv"        4  (unused)     8  "OmGW"
//   12  u16 W         14 u16 H        16 u16 depth (16 or 32; 8 is paletted)
//   18  (unused)      22 u16 key flag 24 u32 colour key, only when the flag is set
//   g   u16 palette size (must be 0), g = 28 with a key, 24 without
//   g+2 u32 S         g+6 S bytes: H rows
//
//   row   { u16 R; R bytes of run groups }
//   group { code: B bytes, signed, LITTLE-endian;
//           code < 0:  one pixel value, repeated 1 - code times
//           code >= 0: code + 1 pixel values }      B = depth / 8, values big-endian

namespace {

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t be32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

Unexpected<OmtError> fail(std::string message)
{
    return Unexpected{OmtError::canvas(std::move(message))};
}

struct Header {
    uint16_t width = 0, height = 0, depth = 0;
    bool has_key = false;
    uint32_t key = 0;
    size_t data_start = 0;
};

template <int B>
struct PixelFormat;

// 5-5-5 to 8-bit channels, indexed by the value without bit 15; each channel is c5 << 3 | c5 >> 2.
// Pixels are RGBA bytes read as one little-endian word: red in the low byte, alpha in the high one.
struct Rgb555Table {
    std::array<uint32_t, 32768> rgba{};
    constexpr Rgb555Table()
    {
        auto expand = [](uint32_t c5) { return c5 << 3 | c5 >> 2; };
        for (uint32_t v = 0; v < 32768; ++v)
            rgba[v] = expand(v >> 10 & 31) | expand(v >> 5 & 31) << 8 | expand(v & 31) << 16 | 0xFF000000u;
    }
};
constexpr Rgb555Table rgb555;

template <>
struct PixelFormat<2> {
    static uint32_t load(const uint8_t* p) { return be16(p); }
    // The key is compared with bit 15 included.
    static uint32_t to_rgba(uint32_t v, bool keyed, uint32_t key)
    {
        const uint32_t px = rgb555.rgba[v & 0x7FFF];
        return keyed && v == (key & 0xFFFF) ? px & 0x00FFFFFFu : px;
    }
    static int64_t code(const uint8_t* p) { return load_le<int16_t>(p); }
};

template <>
struct PixelFormat<4> {
    static uint32_t load(const uint8_t* p) { return be32(p); }
    // The whole value is compared, so a pixel with a non-zero top byte never matches the key.
    static uint32_t to_rgba(uint32_t v, bool keyed, uint32_t key)
    {
        const uint32_t px = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
        return keyed && v == (key & 0xFFFFFF) ? px : px | 0xFF000000u;
    }
    static int64_t code(const uint8_t* p) { return load_le<int32_t>(p); }
};

inline void store_pixel(uint8_t* out, uint32_t rgba)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(rgba), static_cast<uint8_t>(rgba >> 8),
                              static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 24)};
    std::memcpy(out, bytes, 4);
}

// Room after a row for the whole blocks the vector code writes past a group's last pixel: the next
// group overwrites them, or they fall beyond the row and are never copied.
constexpr size_t kRowSlack = 8 * 4;

// n pixels of one colour, in whole blocks of four where the machine has the vector instructions.
void fill_pixels(uint8_t* out, uint64_t n, uint32_t rgba)
{
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int32_t>(rgba));
    for (uint64_t i = 0; i < n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), four);
#else
    for (uint64_t i = 0; i < n; ++i) store_pixel(out + 4 * i, rgba);
#endif
}

// n literal pixel values at `in` to RGBA at `out`: with the vector instructions eight 16-bit or four
// 32-bit values at a time, in whole blocks while `readable` bytes allow; one at a time otherwise.
template <int B>
void convert_pixels(const uint8_t* in, uint64_t n, uint64_t readable, uint8_t* out, bool keyed, uint32_t key)
{
    uint64_t i = 0;
#if defined(__SSE2__)
    if constexpr (B == 2) {
        const __m128i key16 = _mm_set1_epi16(static_cast<int16_t>(key));
        const __m128i keyed16 = _mm_set1_epi16(keyed ? -1 : 0);
        const __m128i red_bits = _mm_set1_epi16(0x7C00);
        const __m128i green_bits = _mm_set1_epi16(0x03E0);
        const __m128i alpha = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
        // c5 << 3 | c5 >> 2 is floor(c5 * 33 / 4): each channel, moved to the top of its lane, takes
        // that as the high half of one product.
        const __m128i red_scale = _mm_set1_epi16(33 * 16);     // c5 << 10
        const __m128i green_scale = _mm_set1_epi16(33 * 512);  // c5 << 5
        const __m128i blue_scale = _mm_set1_epi16(33 * 8);     // c5 << 11
        for (; i < n && 2 * i + 16 <= readable; i += 8) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
            const __m128i v = _mm_or_si128(_mm_slli_epi16(raw, 8), _mm_srli_epi16(raw, 8));  // big-endian values
            const __m128i r = _mm_mulhi_epu16(_mm_and_si128(v, red_bits), red_scale);
            const __m128i g = _mm_mulhi_epu16(_mm_and_si128(v, green_bits), green_scale);
            const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(v, 11), blue_scale);
            const __m128i transparent = _mm_and_si128(_mm_cmpeq_epi16(v, key16), keyed16);
            const __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
            const __m128i ba = _mm_or_si128(b, _mm_andnot_si128(transparent, alpha));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi16(rg, ba));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), _mm_unpackhi_epi16(rg, ba));
        }
    } else {
        // Loaded little-endian, a value's bytes read (top, red, green, blue) upwards: shifted down one
        // byte they are red, green and blue in place, and the key compares byte-swapped.
        const uint32_t k = key & 0xFFFFFF;
        const uint32_t swapped = (k >> 16 & 0xFF) << 8 | (k >> 8 & 0xFF) << 16 | (k & 0xFF) << 24;
        const __m128i key32 = _mm_set1_epi32(static_cast<int32_t>(swapped));
        const __m128i keyed32 = _mm_set1_epi32(keyed ? -1 : 0);
        const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (; i < n && 4 * i + 16 <= readable; i += 4) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
            const __m128i transparent = _mm_and_si128(_mm_cmpeq_epi32(x, key32), keyed32);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                             _mm_or_si128(_mm_srli_epi32(x, 8), _mm_andnot_si128(transparent, alpha)));
        }
    }
#endif
    using F = PixelFormat<B>;
    for (; i < n; ++i) store_pixel(out + 4 * i, F::to_rgba(F::load(in + B * i), keyed, key));
}

// Decodes the rows into `pixels`, one row at a time through `row` (width * 4 + kRowSlack bytes):
// appended whole, the picture is never filled with zeros first.
template <int B>
std::optional<Unexpected<OmtError>> decode_rows(std::span<const uint8_t> bytes, const Header& h, uint8_t* row,
                                                std::vector<uint8_t>& pixels)
{
    using F = PixelFormat<B>;
    const uint8_t* data = bytes.data();
    const size_t end = bytes.size();
    const uint64_t width = h.width;
    size_t pos = h.data_start;
    for (uint32_t y = 0; y < h.height; ++y) {
        if (end - pos < 2) return fail(fmt::format("truncated at {:#x}", pos));
        const size_t row_end = pos + 2 + be16(data + pos);
        pos += 2;
        uint64_t count = 0;
        while (pos < row_end) {
            if (end - pos < B) return fail(fmt::format("truncated run code at {:#x}", pos));
            const int64_t code = F::code(data + pos);
            pos += B;
            if (code < 0) {
                const uint64_t n = static_cast<uint64_t>(1 - code);
                if (end - pos < B) return fail(fmt::format("truncated at {:#x}", pos));
                const uint32_t px = F::to_rgba(F::load(data + pos), h.has_key, h.key);
                pos += B;
                if (count + n > width) return fail(fmt::format("row {} overflows width {}", y, width));
                fill_pixels(row + count * 4, n, px);
                count += n;
            } else {
                const uint64_t n = static_cast<uint64_t>(code) + 1;
                const uint64_t available = (end - pos) / B;
                if (n > available) return fail(fmt::format("truncated at {:#x}", pos + available * B));
                if (count + n > width) return fail(fmt::format("row {} overflows width {}", y, width));
                convert_pixels<B>(data + pos, n, end - pos, row + count * 4, h.has_key, h.key);
                pos += n * B;
                count += n;
            }
        }
        if (pos != row_end || count != width)
            return fail(fmt::format("row {}: decoded {} pixels, expected {}", y, count, width));
        pixels.insert(pixels.end(), row, row + width * 4);
    }
    return std::nullopt;
}

}  // namespace

OmtResult<OmtCanvas> decode_canvas(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "OmCv", 4) != 0 || std::memcmp(bytes.data() + 8, "OmGW", 4) != 0)
        return fail("missing OmCv/OmGW magic");

    auto field16 = [&](size_t offset, uint16_t& out) {
        if (bytes.size() < offset + 2) return false;
        out = be16(bytes.data() + offset);
        return true;
    };
    auto truncated = [](size_t offset) { return fail(fmt::format("truncated at {:#x}", offset)); };

    Header h;
    uint16_t key_flag = 0;
    if (!field16(12, h.width)) return truncated(12);
    if (!field16(14, h.height)) return truncated(14);
    if (!field16(16, h.depth)) return truncated(16);
    if (!field16(22, key_flag)) return truncated(22);
    size_t g = 24;
    if (key_flag != 0) {
        if (bytes.size() < 28) return truncated(24);
        h.has_key = true;
        h.key = be32(bytes.data() + 24);
        g = 28;
    }
    uint16_t palette = 0;
    if (!field16(g, palette)) return truncated(g);
    if (bytes.size() < g + 6) return truncated(g + 2);
    const uint32_t data_size = be32(bytes.data() + g + 2);
    h.data_start = g + 6;

    if (h.depth == 8 || palette != 0) return fail(fmt::format("{}bpp paletted canvas not supported yet", h.depth));
    if (h.depth != 16 && h.depth != 32) return fail(fmt::format("unsupported depth {}", h.depth));
    const size_t remain = bytes.size() - h.data_start;
    if (data_size != remain) return fail(fmt::format("data size {} but {} bytes remain", data_size, remain));
    const uint64_t pixel_count = uint64_t{h.width} * h.height;
    if (h.width > max_canvas_side || h.height > max_canvas_side || pixel_count > max_canvas_pixels)
        return fail(fmt::format("{}x{} canvas is too large", h.width, h.height));

    OmtCanvas canvas;
    canvas.has_color_key = h.has_key;
    canvas.color_key = h.key;
    canvas.width = h.width;
    canvas.height = h.height;
    canvas.depth = h.depth;
    canvas.pixels.reserve(static_cast<size_t>(pixel_count) * 4);
    const auto row = std::make_unique_for_overwrite<uint8_t[]>(size_t{h.width} * 4 + kRowSlack);
    auto err = h.depth == 16 ? decode_rows<2>(bytes, h, row.get(), canvas.pixels)
                             : decode_rows<4>(bytes, h, row.get(), canvas.pixels);
    if (err) return std::move(*err);
    return canvas;
}

OmtResult<OmtCanvas> decode_entry_canvas(const OmtArchive& archive, const OmtEntry& entry)
{
    return decode_canvas(resource_data(archive, entry));
}

}  // namespace vask
