#include "omt/canvas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A second build of the row decoder for AVX2, chosen when the program runs. GCC only: the region is
// made with its target pragma. Not on Windows, where GCC does not align the stack for 32-byte values.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define VASK_CANVAS_HAS_WIDE 1
#include <immintrin.h>
#else
#define VASK_CANVAS_HAS_WIDE 0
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

// Room kept after the picture for the whole blocks the widest vector code writes past a row's end.
constexpr size_t kPictureSlack = 64;

namespace plain {
#define VASK_CANVAS_WIDE 0
#include "omt/canvas_rows.inc"
#undef VASK_CANVAS_WIDE
}  // namespace plain

#if VASK_CANVAS_HAS_WIDE
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#define VASK_CANVAS_WIDE 1
#include "omt/canvas_rows.inc"
#undef VASK_CANVAS_WIDE
}  // namespace wide
#pragma GCC pop_options
#endif

std::optional<Unexpected<OmtError>> decode_rows_of_depth(std::span<const uint8_t> bytes, const Header& h,
                                                         std::vector<uint8_t>& pixels, bool portable)
{
#if VASK_CANVAS_HAS_WIDE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !portable)
        return h.depth == 16 ? wide::decode_rows<2>(bytes, h, pixels) : wide::decode_rows<4>(bytes, h, pixels);
#else
    (void)portable;
#endif
    return h.depth == 16 ? plain::decode_rows<2>(bytes, h, pixels) : plain::decode_rows<4>(bytes, h, pixels);
}

OmtResult<OmtCanvas> decode_canvas_with(std::span<const uint8_t> bytes, bool portable)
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
    canvas.pixels.reserve(static_cast<size_t>(pixel_count) * 4 + kPictureSlack);
    auto err = decode_rows_of_depth(bytes, h, canvas.pixels, portable);
    if (err) return std::move(*err);
    return canvas;
}

}  // namespace

OmtResult<OmtCanvas> decode_canvas(std::span<const uint8_t> bytes)
{
    return decode_canvas_with(bytes, false);
}

OmtResult<OmtCanvas> decode_canvas_portable(std::span<const uint8_t> bytes)
{
    return decode_canvas_with(bytes, true);
}

OmtResult<OmtCanvas> decode_entry_canvas(const OmtArchive& archive, const OmtEntry& entry)
{
    return decode_canvas(resource_data(archive, entry));
}

}  // namespace vask
