#include "omt/canvas.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>

#include "platform/base/bytes.hpp"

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
struct Rgb555Table {
    std::array<std::array<uint8_t, 4>, 32768> rgba{};
    constexpr Rgb555Table()
    {
        auto expand = [](uint32_t c5) { return static_cast<uint8_t>(c5 << 3 | c5 >> 2); };
        for (uint32_t v = 0; v < 32768; ++v) rgba[v] = {expand(v >> 10 & 31), expand(v >> 5 & 31), expand(v & 31), 255};
    }
};
constexpr Rgb555Table rgb555;

template <>
struct PixelFormat<2> {
    static uint32_t load(const uint8_t* p) { return be16(p); }
    static void to_rgba(uint32_t v, bool keyed, uint32_t key, uint8_t out[4])
    {
        std::memcpy(out, rgb555.rgba[v & 0x7FFF].data(), 4);
        // The key is compared with bit 15 included.
        if (keyed && v == (key & 0xFFFF)) out[3] = 0;
    }
    static int64_t code(const uint8_t* p) { return load_le<int16_t>(p); }
};

template <>
struct PixelFormat<4> {
    static uint32_t load(const uint8_t* p) { return be32(p); }
    static void to_rgba(uint32_t v, bool keyed, uint32_t key, uint8_t out[4])
    {
        out[0] = static_cast<uint8_t>(v >> 16);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v);
        // The whole value is compared, so a pixel with a non-zero top byte never matches the key.
        out[3] = keyed && v == (key & 0xFFFFFF) ? 0 : 255;
    }
    static int64_t code(const uint8_t* p) { return load_le<int32_t>(p); }
};

template <int B>
std::optional<Unexpected<OmtError>> decode_rows(std::span<const uint8_t> bytes, const Header& h, uint8_t* out)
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
        uint8_t* row = out + size_t{y} * width * 4;
        uint64_t count = 0;
        while (pos < row_end) {
            if (end - pos < B) return fail(fmt::format("truncated run code at {:#x}", pos));
            const int64_t code = F::code(data + pos);
            pos += B;
            if (code < 0) {
                const uint64_t n = static_cast<uint64_t>(1 - code);
                if (end - pos < B) return fail(fmt::format("truncated at {:#x}", pos));
                uint8_t px[4];
                F::to_rgba(F::load(data + pos), h.has_key, h.key, px);
                pos += B;
                if (count + n > width) return fail(fmt::format("row {} overflows width {}", y, width));
                uint8_t* dst = row + count * 4;
                for (uint64_t i = 0; i < n; ++i, dst += 4) std::memcpy(dst, px, 4);
                count += n;
            } else {
                const uint64_t n = static_cast<uint64_t>(code) + 1;
                const uint64_t available = (end - pos) / B;
                if (n > available) return fail(fmt::format("truncated at {:#x}", pos + available * B));
                if (count + n > width) return fail(fmt::format("row {} overflows width {}", y, width));
                uint8_t* dst = row + count * 4;
                for (uint64_t i = 0; i < n; ++i, pos += B, dst += 4)
                    F::to_rgba(F::load(data + pos), h.has_key, h.key, dst);
                count += n;
            }
        }
        if (pos != row_end || count != width)
            return fail(fmt::format("row {}: decoded {} pixels, expected {}", y, count, width));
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
    canvas.pixels.resize(static_cast<size_t>(pixel_count) * 4);
    auto err =
        h.depth == 16 ? decode_rows<2>(bytes, h, canvas.pixels.data()) : decode_rows<4>(bytes, h, canvas.pixels.data());
    if (err) return std::move(*err);
    return canvas;
}

OmtResult<OmtCanvas> decode_entry_canvas(const OmtArchive& archive, const OmtEntry& entry)
{
    return decode_canvas(resource_data(archive, entry));
}

}  // namespace vask
