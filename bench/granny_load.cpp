// Model loading costs: Oodle0 decompression of a large section, and parsing plus extraction of a
// character-sized model with its animations. A memcpy of the section's expanded size is the
// yardstick for the decompression throughput.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/memcpy_baseline.hpp"
#include "granny/container.hpp"
#include "granny/model.hpp"
#include "granny/oodle0.hpp"
#include "tools/granny_builder.hpp"
#include "tools/oodle0_encoder.hpp"

namespace vask {
namespace {

// 16 MiB resembling model data: runs of floats with small changes, names and indices.
const std::vector<uint8_t>& section_data()
{
    static const std::vector<uint8_t> data = [] {
        // The seed is fixed and mt19937 yields the same numbers on every platform, so the
        // compressed size can be compared between runs.
        std::mt19937 rng(1);
        std::vector<uint8_t> d;
        d.reserve(16u << 20);
        float x = 0;
        uint32_t index = 0;
        while (d.size() < (16u << 20)) {
            switch (rng() % 4) {
                case 0:
                case 1: {
                    // Steps of 0 to 1.875 in eighths: x never falls, and neighbouring values often
                    // share their high bytes, which gives the compressor repeats to find.
                    x += static_cast<float>(rng() % 16) * 0.125f;
                    uint8_t b[4];
                    std::memcpy(b, &x, 4);
                    d.insert(d.end(), b, b + 4);
                    break;
                }
                case 2: {
                    index += rng() % 3;
                    // Low byte first: an index of 258 is stored as 2, 1, 0, 0.
                    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(index >> (8 * i)));
                    break;
                }
                default: {
                    static const char* names[] = {"Bip01 Spine", "Bip01 L Hand", "Bip01 R Foot", "TextureCoordinates0"};
                    const char* n = names[rng() % 4];
                    // The + 1 takes in the terminating zero, so "Bip01 Spine" adds 12 bytes.
                    d.insert(d.end(), n, n + std::strlen(n) + 1);
                }
            }
        }
        // The last piece can run past the end, by up to 19 bytes for the longest name; the cut
        // makes the size exactly 16 MiB.
        d.resize(16u << 20);
        return d;
    }();
    return data;
}

void BM_Oodle0Decompress16MB(benchmark::State& state)
{
    const auto& data = section_data();
    const auto n = static_cast<uint32_t>(data.size());
    // Static because the library may call this function several times while it settles the
    // iteration count. The two split points, 5,592,405 and 11,184,810, must be the same here and
    // in the oodle0_decompress call.
    static const std::vector<uint8_t> stored = oodle0_compress(data, n / 3, n / 3 * 2, oodle0_default_params(4096));
    for (auto _ : state) {
        auto out = oodle0_decompress(stored, n, n / 3, n / 3 * 2);
        if (!out.has_value() || out->size() != n) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out);
    }
    // Counts expanded bytes, not stored ones, to compare with the memcpy of the same size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
    state.counters["stored_MB"] = static_cast<double>(stored.size()) / (1 << 20);
}
BENCHMARK(BM_Oodle0Decompress16MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Memcpy16MB(benchmark::State& state)
{
    bench::memcpy_baseline(state, section_data().size());
}
BENCHMARK(BM_Memcpy16MB)->Unit(benchmark::kMillisecond);

// 5,000 triangles, 60 bones, 30 animations with a track per bone.
void BM_ModelLoad(benchmark::State& state)
{
    // Both files come from equal trees and both are built on the first call, whichever Arg runs,
    // ahead of the timed loop.
    static const std::vector<uint8_t> plain = build_granny_file(synthetic_model_tree(5000, 60, 30), false);
    static const std::vector<uint8_t> packed = build_granny_file(synthetic_model_tree(5000, 60, 30), true);
    const auto& bytes = state.range(0) ? packed : plain;
    for (auto _ : state) {
        auto file = parse_granny_file(bytes);
        if (!file.has_value()) state.SkipWithError("parse failed");
        auto model = load_granny_model(*file);
        // 30 is the animation count asked of synthetic_model_tree above; the two must change
        // together.
        if (!model.has_value() || model->animations.size() != 30) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model);
    }
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
    state.SetLabel(state.range(0) ? "compressed" : "plain");
}
BENCHMARK(BM_ModelLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vask
