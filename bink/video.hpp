// Bink video: planes that persist from frame to frame, updated in place by
// each video packet in 8x8 blocks, and their conversion to RGBA.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/image.hpp"
#include "bink/lib.hpp"

namespace vask {

struct BinkPlane {
    std::vector<uint8_t> bytes;  // stride * rows, rows and stride padded to 16
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;

    uint8_t at(uint32_t x, uint32_t y) const { return bytes[size_t{y} * stride + x]; }
};

// Bundles, symbol maps, quantiser tables and scratch space; see bink/video_state.hpp.
struct BinkVideoState;

enum BinkPlaneIndex : uint32_t { kBinkLuma = 0, kBinkPlaneU = 1, kBinkPlaneV = 2, kBinkAlpha = 3 };

class BinkVideoDecoder {
public:
    ~BinkVideoDecoder();
    BinkVideoDecoder(BinkVideoDecoder&&) noexcept;
    BinkVideoDecoder& operator=(BinkVideoDecoder&&) noexcept;

    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t revision = 'i';
    bool alpha = false;
    bool greyscale = false;
    // Luma (starts 0), U and V (start 128, half size rounded up), alpha (starts
    // 255; empty without the alpha flag).
    std::array<BinkPlane, 4> planes;
    std::unique_ptr<BinkVideoState> state;

    const BinkPlane& plane(uint32_t i) const { return planes[i]; }

private:
    BinkVideoDecoder();  // only bink_video_decoder_new makes one, so `state` is always there
    friend BinkVideoDecoder bink_video_decoder_new(const BinkHeader& header);
};

// Never fails for a header that parse_bink_header accepted.
BinkVideoDecoder bink_video_decoder_new(const BinkHeader& header);

// Decodes the next frame's video packet (frames in file order from frame 0)
// into the planes. An empty packet keeps the picture. On error the planes
// keep what was decoded so far and the decoder stays usable. Nothing is
// converted here: a player that catches up several frames converts only the
// one it shows, with the calls below.
BinkStatus decode_video_frame(BinkVideoDecoder& dec, std::span<const uint8_t> packet);

// width * height RGBA8 pixels, top row first.
std::vector<uint8_t> frame_to_rgba(const BinkVideoDecoder& dec);
// Fills the first width * height * 4 bytes of `out`; a shorter buffer is a
// programming error and stops the program ("RGBA buffer too small").
void write_rgba(const BinkVideoDecoder& dec, std::span<uint8_t> out);
// Into an image, resized to the frame only when its size differs.
void write_rgba(const BinkVideoDecoder& dec, RgbaImage& out);

}  // namespace vask
