// Movie decoder fuzz target. Input starting with "BIK" is a whole movie file:
// header, every audio track and the first frames. Anything else is one video
// packet, decoded twice (so motion reads a decoded frame) for a small frame
// whose revision, flags and size come from the first four bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bink/audio.hpp"
#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/bink_writer.hpp"

namespace {

using namespace vask;

void decode_movie(std::span<const uint8_t> bytes)
{
    auto h = parse_bink_header(bytes);
    if (!h) {
        (void)h.error().message();
        return;
    }
    for (uint64_t t = 0; t < h->audio_tracks.size() && t < 2; ++t) {
        auto a = decode_audio_track(*h, bytes, t);
        if (!a) (void)a.error().message();
    }
    // Keep each run quick: the largest frames allocate tens of megabytes.
    if (uint64_t{h->width} * h->height > (uint64_t{1} << 20)) return;
    BinkVideoDecoder dec = bink_video_decoder_new(*h);
    BinkFramePackets packets;
    for (uint64_t f = 0; f < h->frame_count() && f < 64; ++f) {
        if (!split_frame_packets(*h, bytes, f, packets)) continue;
        auto s = decode_video_frame(dec, packets.video);
        if (!s) (void)s.error().message();
    }
    RgbaImage img;
    write_rgba(dec, img);
}

void decode_packet(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 4) return;
    BinkHeader h;
    h.revision = static_cast<uint8_t>('d' + bytes[0] % 6);
    h.video_flags = (bytes[1] & 1 ? kBinkFlagAlpha : 0) | (bytes[1] & 2 ? kBinkFlagGreyscale : 0);
    h.width = 1 + bytes[2] % 96;
    h.height = 1 + bytes[3] % 64;
    BinkVideoDecoder dec = bink_video_decoder_new(h);
    const auto packet = bytes.subspan(4);
    for (int i = 0; i < 2; ++i) {
        auto s = decode_video_frame(dec, packet);
        if (!s) (void)s.error().message();
    }
    RgbaImage img;
    write_rgba(dec, img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (size >= 3 && data[0] == 'B' && data[1] == 'I' && data[2] == 'K') {
        decode_movie(bytes);
    } else {
        decode_packet(bytes);
    }
    return 0;
}

// Seeds: the sample game's movies and two of our own; whole movies fit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 21, {".bik"},
                                 {{"solid-32x16", vask::make_solid_movie(32, 16, 3, 200, 40, 90)},
                                  {"solid-8x8", vask::make_solid_movie(8, 8, 1, 0, 0, 0)}});
    return 0;
}
