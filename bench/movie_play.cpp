// Frames per second the movie player can show: split, decode and convert one
// frame of a 640 x 480 movie into the picture's pixels, as each update does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "platform/assets.hpp"
#include "platform/image_asset.hpp"
#include "tools/bink_writer.hpp"

namespace {

using namespace vask;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
// The benchmark plays these frames over and over.
constexpr uint32_t kFrames = 24;

// A diagonal gradient that scrolls each frame, so most blocks change.
std::vector<uint8_t> moving_movie()
{
    BinkWriterMovie movie;
    movie.width = kWidth;
    movie.height = kHeight;
    BinkVideoWriter writer(kWidth, kHeight);
    // Red moves by 4 and green by 2 a frame, while blue stays still. The casts wrap at 256: in
    // frame 3, the red at x 250 is 262 - 256 = 6.
    for (uint32_t f = 0; f < kFrames; ++f) {
        RgbaImage picture(kWidth, kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                uint8_t* p = picture.at(x, y);
                p[0] = static_cast<uint8_t>(x + 4 * f);
                p[1] = static_cast<uint8_t>(y + 2 * f);
                p[2] = static_cast<uint8_t>((x + y) / 4);
                p[3] = 255;
            }
        movie.video.push_back(writer.encode_picture(bink_picture_from_rgba(picture)));
    }
    return write_bink_movie(movie);
}

// The movie is built and its header parsed before the loop, so neither is timed.
void BM_movie_frame(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = moving_movie();
    auto header = parse_bink_header(bytes);
    if (!header) {
        state.SkipWithError("movie did not parse");
        return;
    }
    Assets<Image> images;
    Handle<Image> image = images.add(Image::from_pixels(kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight * 4)));
    std::optional<BinkVideoDecoder> decoder;
    BinkFramePackets packets;
    // Starting at the end makes the first iteration take the rewind branch, which creates the
    // decoder.
    uint64_t frame = kFrames;
    for (auto _ : state) {
        // Bink frames build on the ones before them, so going back to frame 0 needs a fresh
        // decoder. Its creation is timed, once in 24 frames.
        if (frame == kFrames) {
            decoder.emplace(bink_video_decoder_new(*header));
            frame = 0;
        }
        // `packets` is reused from frame to frame. Decoding runs only if the split succeeded, and
        // a failure of either ends the benchmark.
        BinkStatus status = split_frame_packets(*header, bytes, frame, packets);
        if (status) status = decode_video_frame(*decoder, packets.video);
        if (!status) {
            state.SkipWithError("frame did not decode");
            return;
        }
        Image* out = images.get_mut(image);
        write_rgba(*decoder, std::span<uint8_t>(out->levels[0]));
        benchmark::DoNotOptimize(out->levels[0].data());
        ++frame;
    }
    // One iteration is one frame, so the iterations divided by the measured time give the frame
    // rate.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_movie_frame)->Unit(benchmark::kMillisecond);

}  // namespace
