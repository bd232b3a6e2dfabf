#include "omt/canvas.hpp"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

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

// A run code: B bytes, signed, little-endian.
template <int B>
int64_t run_code(const uint8_t* p)
{
    using T = std::conditional_t<B == 2, int16_t, int32_t>;
    if constexpr (std::endian::native == std::endian::little) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return load_le<T>(p);
    }
}

inline void store_pixel(uint8_t* out, uint32_t rgba)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(rgba), static_cast<uint8_t>(rgba >> 8),
                              static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 24)};
    std::memcpy(out, bytes, 4);
}

// Room after a row for the whole blocks the vector code writes past a group's last pixel: the next
// group or row overwrites them, or they fall into the room kept after the picture.
constexpr size_t kRowSlack = 8 * 4;
// Bytes a block of literal values reads.
constexpr size_t kBlockBytes = 16;

// n pixels of one colour, in whole blocks of four where the machine has the vector instructions.
[[gnu::always_inline]] inline void fill_pixels(uint8_t* out, uint64_t n, uint32_t rgba)
{
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int32_t>(rgba));
    for (uint64_t i = 0; i < n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), four);
#else
    for (uint64_t i = 0; i < n; ++i) store_pixel(out + 4 * i, rgba);
#endif
}

// Literal values to RGBA, one canvas's key made ready once: with the vector instructions a block of
// eight 16-bit or four 32-bit values (kBlockBytes read, a whole block written) at a time.
template <int B>
class Converter;

// 16-bit values: the key is compared with bit 15 included.
template <>
class Converter<2> {
public:
    static constexpr uint64_t kBlock = 8;

    // Without a key the match value lies outside the 16-bit values, so no pixel matches.
    Converter(bool keyed, uint32_t key) : match_(keyed ? key & 0xFFFF : 0x10000)
    {
#if defined(__SSE2__)
        key16_ = _mm_set1_epi16(static_cast<int16_t>(key));
        keyed16_ = _mm_set1_epi16(keyed ? -1 : 0);
#endif
    }
    uint32_t one(const uint8_t* in) const
    {
        const uint32_t v = be16(in);
        const uint32_t px = rgb555.rgba[v & 0x7FFF];
        return v == match_ ? px & 0x00FFFFFFu : px;
    }

#if defined(__SSE2__)
    [[gnu::always_inline]] void block(const uint8_t* in, uint8_t* out) const
    {
        const __m128i red_bits = _mm_set1_epi16(0x7C00);
        const __m128i green_bits = _mm_set1_epi16(0x03E0);
        const __m128i alpha = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
        // c5 << 3 | c5 >> 2 is floor(c5 * 33 / 4): each channel, moved to the top of its lane, takes
        // that as the high half of one product.
        const __m128i red_scale = _mm_set1_epi16(33 * 16);     // c5 << 10
        const __m128i green_scale = _mm_set1_epi16(33 * 512);  // c5 << 5
        const __m128i blue_scale = _mm_set1_epi16(33 * 8);     // c5 << 11
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i v = _mm_or_si128(_mm_slli_epi16(raw, 8), _mm_srli_epi16(raw, 8));  // big-endian values
        const __m128i r = _mm_mulhi_epu16(_mm_and_si128(v, red_bits), red_scale);
        const __m128i g = _mm_mulhi_epu16(_mm_and_si128(v, green_bits), green_scale);
        const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(v, 11), blue_scale);
        const __m128i transparent = _mm_and_si128(_mm_cmpeq_epi16(v, key16_), keyed16_);
        const __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
        const __m128i ba = _mm_or_si128(b, _mm_andnot_si128(transparent, alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rg, ba));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rg, ba));
    }
#endif

private:
    uint32_t match_;
#if defined(__SSE2__)
    __m128i key16_, keyed16_;
#endif
};

// 32-bit values: the whole value is compared, so a pixel with a non-zero top byte never matches
// the key; a keyed pixel keeps alpha 0.
template <>
class Converter<4> {
public:
    static constexpr uint64_t kBlock = 4;

    // Without a key the match value lies outside the 32-bit values.
    Converter(bool keyed, uint32_t key) : match_(keyed ? key & 0xFFFFFF : uint64_t{1} << 32)
    {
#if defined(__SSE2__)
        // Loaded little-endian, a value's bytes read (top, red, green, blue) upwards: shifted down one
        // byte they are red, green and blue in place, and the key compares byte-swapped.
        const uint32_t k = key & 0xFFFFFF;
        const uint32_t swapped = (k >> 16 & 0xFF) << 8 | (k >> 8 & 0xFF) << 16 | (k & 0xFF) << 24;
        key32_ = _mm_set1_epi32(static_cast<int32_t>(swapped));
        keyed32_ = _mm_set1_epi32(keyed ? -1 : 0);
#endif
    }
    uint32_t one(const uint8_t* in) const
    {
        const uint32_t v = be32(in);
        const uint32_t px = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
        return v == match_ ? px : px | 0xFF000000u;
    }

#if defined(__SSE2__)
    [[gnu::always_inline]] void block(const uint8_t* in, uint8_t* out) const
    {
        const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i transparent = _mm_and_si128(_mm_cmpeq_epi32(x, key32_), keyed32_);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_srli_epi32(x, 8), _mm_andnot_si128(transparent, alpha)));
    }
#endif

private:
    uint64_t match_;
#if defined(__SSE2__)
    __m128i key32_, keyed32_;
#endif
};

// n literal values at `in` to RGBA at `out`: in whole blocks while `readable` bytes allow, one at a
// time after that.
template <int B>
[[gnu::always_inline]] inline void convert_pixels(const Converter<B>& c, const uint8_t* in, uint64_t n,
                                                  uint64_t readable, uint8_t* out)
{
    uint64_t i = 0;
#if defined(__SSE2__)
    for (; i < n && B * i + kBlockBytes <= readable; i += Converter<B>::kBlock) c.block(in + B * i, out + 4 * i);
#endif
    for (; i < n; ++i) store_pixel(out + 4 * i, c.one(in + B * i));
}

// The same when kBlockBytes past the last value are known to be readable.
template <int B>
[[gnu::always_inline]] inline void convert_whole_blocks(const Converter<B>& c, const uint8_t* in, uint64_t n,
                                                        uint8_t* out)
{
#if defined(__SSE2__)
    for (uint64_t i = 0; i < n; i += Converter<B>::kBlock) c.block(in + B * i, out + 4 * i);
#else
    for (uint64_t i = 0; i < n; ++i) store_pixel(out + 4 * i, c.one(in + B * i));
#endif
}

// The groups of a row whose bytes, and kBlockBytes more, lie inside the data: bounds are checked once
// per group, against the row and the picture. Stops at the row's end or before the first group that
// does not fit whole, which the careful loop then reads and reports; returns the pixels made.
template <int B>
[[gnu::always_inline]] inline uint64_t decode_whole_groups(const Converter<B>& c, const uint8_t* data, size_t& pos,
                                                           size_t row_end, uint8_t* row, uint64_t width)
{
    const uint8_t* p = data + pos;
    const uint8_t* const stop = data + row_end;
    uint8_t* o = row;
    uint8_t* const o_end = row + width * 4;
    while (stop - p >= 2 * B) {
        const int64_t code = run_code<B>(p);
        if (code < 0) {
            const auto n = static_cast<uint64_t>(1 - code);
            if (n > static_cast<uint64_t>(o_end - o) / 4) break;
            fill_pixels(o, n, c.one(p + B));
            p += 2 * B;
            o += 4 * n;
        } else {
            const auto n = static_cast<uint64_t>(code) + 1;
            if (n >= static_cast<uint64_t>(stop - p) / B || n > static_cast<uint64_t>(o_end - o) / 4) break;
            convert_whole_blocks(c, p + B, n, o);
            p += B * (n + 1);
            o += 4 * n;
        }
    }
    pos = static_cast<size_t>(p - data);
    return static_cast<uint64_t>(o - row) / 4;
}

// Decodes the rows into `pixels`, which grows by one row at a time and always holds kRowSlack bytes
// after the row being written: the whole blocks a row's vector stores write past its end land there,
// and the next row overwrites them. Growing row by row zeroes only as much as it keeps.
template <int B>
std::optional<Unexpected<OmtError>> decode_rows(std::span<const uint8_t> bytes, const Header& h,
                                                std::vector<uint8_t>& pixels)
{
    const Converter<B> c(h.has_key, h.key);
    const uint8_t* data = bytes.data();
    const size_t end = bytes.size();
    const uint64_t width = h.width;
    size_t pos = h.data_start;
    for (uint32_t y = 0; y < h.height; ++y) {
        if (end - pos < 2) return fail(fmt::format("truncated at {:#x}", pos));
        const size_t row_end = pos + 2 + be16(data + pos);
        pos += 2;
        pixels.resize(size_t{y + 1} * width * 4 + kRowSlack);
        uint8_t* const row = pixels.data() + size_t{y} * width * 4;
        uint64_t count = 0;
        if (row_end <= end && end - row_end >= kBlockBytes)
            count = decode_whole_groups(c, data, pos, row_end, row, width);
        while (pos < row_end) {
            if (end - pos < B) return fail(fmt::format("truncated run code at {:#x}", pos));
            const int64_t code = run_code<B>(data + pos);
            pos += B;
            if (code < 0) {
                const uint64_t n = static_cast<uint64_t>(1 - code);
                if (end - pos < B) return fail(fmt::format("truncated at {:#x}", pos));
                const uint32_t px = c.one(data + pos);
                pos += B;
                if (count + n > width) return fail(fmt::format("row {} overflows width {}", y, width));
                fill_pixels(row + count * 4, n, px);
                count += n;
            } else {
                const uint64_t n = static_cast<uint64_t>(code) + 1;
                const uint64_t available = (end - pos) / B;
                if (n > available) return fail(fmt::format("truncated at {:#x}", pos + available * B));
                if (count + n > width) return fail(fmt::format("row {} overflows width {}", y, width));
                convert_pixels(c, data + pos, n, end - pos, row + count * 4);
                pos += n * B;
                count += n;
            }
        }
        if (pos != row_end || count != width)
            return fail(fmt::format("row {}: decoded {} pixels, expected {}", y, count, width));
    }
    pixels.resize(width * 4 * h.height);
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
    canvas.pixels.reserve(static_cast<size_t>(pixel_count) * 4 + kRowSlack);
    auto err = h.depth == 16 ? decode_rows<2>(bytes, h, canvas.pixels) : decode_rows<4>(bytes, h, canvas.pixels);
    if (err) return std::move(*err);
    return canvas;
}

OmtResult<OmtCanvas> decode_entry_canvas(const OmtArchive& archive, const OmtEntry& entry)
{
    return decode_canvas(resource_data(archive, entry));
}

}  // namespace vask
