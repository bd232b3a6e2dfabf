// Decoding a 640 x 480 movie of 300 frames that mixes every block kind, and
// its 44.1 kHz stereo audio track. A memcpy of one frame's planes, counted in
// frames per second, is the yardstick for the video figure; converting the
// shown frame to RGBA is measured apart.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/memcpy_baseline.hpp"
#include "bink/audio.hpp"
#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "tools/bink_writer.hpp"

namespace {

// Builds one movie in memory with the project's own Bink writer and times the decoders on it.
// movie_bytes makes the file on first use and keeps it; the video, RGBA and audio benchmarks parse
// its header before their loops. A failed parse or decode ends the benchmark with an error. The
// constants feed both the writer and the rate counters, which keeps the figures in step with the
// movie.
constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 300, kRate = 44100;

using vask::BinkBlockKind;

const std::vector<uint8_t>& movie_bytes()
{
    // A function-local static runs the writer once, on the first call. The benchmarks make that
    // call ahead of their timed loops, so encoding is not measured.
    static const std::vector<uint8_t> bytes = [] {
        vask::BinkWriterMovie m;
        m.width = kWidth;
        m.height = kHeight;
        m.rate_num = 30;
        vask::BinkVideoWriter w(kWidth, kHeight, 'i', 0);
        const BinkBlockKind kinds[] = {BinkBlockKind::Skip, BinkBlockKind::Scaled,  BinkBlockKind::Motion,
                                       BinkBlockKind::Run,  BinkBlockKind::Residue, BinkBlockKind::Intra,
                                       BinkBlockKind::Fill, BinkBlockKind::Inter,   BinkBlockKind::Pattern,
                                       BinkBlockKind::Raw};
        const BinkBlockKind subs[] = {BinkBlockKind::Run, BinkBlockKind::Intra, BinkBlockKind::Fill,
                                      BinkBlockKind::Pattern, BinkBlockKind::Raw};
        vask::BinkWriterTrack track;
        track.sample_rate = kRate;
        track.stereo = true;
        uint64_t produced = 0;
        for (uint32_t f = 0; f < kFrames; ++f) {
            vask::BinkPicture pic;
            vask::BinkVideoWriter::Plan plan;
            for (uint32_t p = 0; p < 3; ++p) {
                const vask::BinkPlaneGeometry g = vask::bink_plane_geometry(kWidth, kHeight, p);
                pic.planes[p].resize(size_t{g.width} * g.height);
                // A pattern of steps 6 pixels wide and 5 high that moves 2 pixels left and 1 up
                // each frame. In frame 0, plane 1, the pixel (12, 10) is 2 * 29 + 2 * 17 + 50 =
                // 142.
                for (uint32_t y = 0; y < g.height; ++y)
                    for (uint32_t x = 0; x < g.width; ++x)
                        pic.planes[p][size_t{y} * g.width + x] =
                            static_cast<uint8_t>(((x + f * 2) / 6 * 29 + (y + f) / 5 * 17 + p * 50) & 0xFF);
                for (uint32_t by = 0; by < g.blocks_y; ++by)
                    for (uint32_t bx = 0; bx < g.blocks_x; ++bx) {
                        // A repeatable hash of block and frame picks the kinds; the unsigned
                        // products may wrap. For block (0, 0) of frame 1 it is 977 >> 7 = 7:
                        // kinds[7] is Inter, and 7 >> 4 = 0 takes subs[0], Run.
                        const uint32_t h = (bx * 2654435761u ^ by * 40503u ^ f * 977u) >> 7;
                        vask::BinkVideoWriter::PlanEntry e;
                        // The first frame is all Raw, as there is no earlier picture for blocks
                        // that copy from one.
                        e.kind = f == 0 ? BinkBlockKind::Raw : kinds[h % 10];
                        e.sub_kind = subs[(h >> 4) % 5];
                        e.run_pattern = static_cast<uint8_t>((h >> 8) & 15);
                        // The vectors point inward at the left and top edges, so that a motion
                        // block does not read outside the plane.
                        e.motion_x = static_cast<int8_t>(bx == 0 ? 2 : -2);
                        e.motion_y = static_cast<int8_t>(by == 0 ? 1 : -1);
                        plan[p].push_back(e);
                    }
            }
            m.video.push_back(w.encode_picture(pic, &plan));
            // Audio: enough blocks of a few tones to keep pace with the frames.
            std::vector<vask::BinkAudioBlock> blocks;
            // Samples per channel due by the end of this frame: 1,470 after frame 0, 7,350 after
            // frame 4. Each block adds 1,920, so frames 0 to 3 get one block each, 7,680 in all,
            // and frame 4 gets none.
            const uint64_t needed = uint64_t{f + 1} * kRate / 30;
            while (produced < needed) {
                vask::BinkAudioBlock b = vask::bink_audio_tone_block(kRate, true, 40 + f % 7, 9000, -6000);
                // Every third coefficient from 2 to 398 gets a value from -1000 to 1000, so that
                // the decoder has more than the tone to unpack.
                for (uint32_t c = 0; c < 2; ++c)
                    for (uint32_t k = 2; k < 400; k += 3) b.coefficients[c][k] = float((k * 37 + f + c) % 2001) - 1000;
                blocks.push_back(b);
                produced += 2048 - 128;
            }
            // A frame without new blocks still gets an empty packet, which keeps packet f paired
            // with frame f.
            track.packets.push_back(blocks.empty() ? std::vector<uint8_t>{}
                                                   : vask::encode_bink_audio_packet(kRate, true, blocks));
        }
        m.tracks.push_back(std::move(track));
        return vask::write_bink_movie(m);
    }();
    return bytes;
}

void BM_BinkVideoDecode(benchmark::State& state)
{
    const auto& bytes = movie_bytes();
    auto header = vask::parse_bink_header(bytes);
    if (!header.has_value()) {
        state.SkipWithError(header.error().message().c_str());
        return;
    }
    vask::BinkFramePackets packets;
    for (auto _ : state) {
        // Frames build on the picture before them, so each iteration starts a new decoder and goes
        // through from frame 0.
        vask::BinkVideoDecoder dec = vask::bink_video_decoder_new(*header);
        for (uint64_t f = 0; f < header->frame_count(); ++f) {
            if (!vask::split_frame_packets(*header, bytes, f, packets).has_value() ||
                !vask::decode_video_frame(dec, packets.video).has_value()) {
                state.SkipWithError("frame failed to decode");
                return;
            }
        }
        benchmark::DoNotOptimize(dec.planes[0].bytes.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BinkVideoDecode)->Unit(benchmark::kMillisecond);

// The luma plane and two quarter-size chroma planes of one frame.
void BM_MemcpyFramePlanes(benchmark::State& state)
{
    vask::bench::memcpy_baseline(state, size_t{kWidth} * kHeight * 3 / 2);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyFramePlanes);

void BM_BinkFrameToRgba(benchmark::State& state)
{
    const auto& bytes = movie_bytes();
    auto header = vask::parse_bink_header(bytes);
    if (!header.has_value()) {
        state.SkipWithError(header.error().message().c_str());
        return;
    }
    vask::BinkVideoDecoder dec = vask::bink_video_decoder_new(*header);
    vask::BinkFramePackets packets;
    if (!vask::split_frame_packets(*header, bytes, 1, packets).has_value() ||
        !vask::decode_video_frame(dec, packets.video).has_value()) {
        state.SkipWithError("frame failed to decode");
        return;
    }
    // Allocated once, 1,228,800 bytes, so that the loop times the conversion alone.
    std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
    for (auto _ : state) {
        vask::write_rgba(dec, std::span<uint8_t>(rgba));
        benchmark::DoNotOptimize(rgba.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BinkFrameToRgba)->Unit(benchmark::kMillisecond);

void BM_BinkAudioDecode(benchmark::State& state)
{
    const auto& bytes = movie_bytes();
    auto header = vask::parse_bink_header(bytes);
    if (!header.has_value()) {
        state.SkipWithError(header.error().message().c_str());
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        auto audio = vask::decode_audio_track(*header, bytes, 0);
        if (!audio.has_value()) {
            state.SkipWithError(audio.error().message().c_str());
            return;
        }
        // The sample count covers both channels, hence the division by 2: 882,000 samples are 10
        // s. Every iteration decodes the same track, so the last value stands for all of them.
        seconds = double(audio->samples.size()) / 2.0 / kRate;
        benchmark::DoNotOptimize(audio->samples.data());
    }
    state.counters["audio_s/s"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BinkAudioDecode)->Unit(benchmark::kMillisecond);

}  // namespace
