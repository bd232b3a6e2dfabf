// Parsing a 20 MB archive of 2,000 canvases and decoding every canvas; a memcpy of the archive's
// size is the yardstick for the decoding throughput (both count the archive's bytes).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/memcpy_baseline.hpp"
#include "omt/canvas.hpp"
#include "omt/omt.hpp"
#include "tools/omt_writer.hpp"

namespace {

// About 10 KB a canvas: 16-bit, 80 x 62, mostly literal runs with a few repeats and keyed spans.
const std::vector<uint8_t>& archive_bytes()
{
    // Built on the first call and kept for the whole program, so the benchmarks share one archive.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<vask::OmtWriterEntry> entries;
        for (uint32_t i = 0; i < 2000; ++i) {
            vask::CanvasContent c;
            c.width = 80;
            c.height = 62;
            c.color_key = 0x7C1F;
            // The first 3 of every 16 pixels take the key colour, 15 of the 80 in a row. The rest
            // are scattered 15-bit values that depend on x, y and the canvas number, so neighbours
            // seldom repeat.
            for (uint32_t y = 0; y < c.height; ++y)
                for (uint32_t x = 0; x < c.width; ++x)
                    c.values.push_back(x % 16 < 3 ? 0x7C1F : ((x * 37 + y * 11 + i) * 2654435761u >> 17) & 0x7FFF);
            entries.push_back({"Canv", i, "canvas" + std::to_string(i), vask::write_canvas(c)});
        }
        return vask::write_omt(entries);
    }();
    return bytes;
}

// parse_omt is given the bytes by move, so each iteration needs its own copy, made while the clock
// is stopped. The archive is destroyed at the end of the loop body, which is timed.
void parse(benchmark::State& state)
{
    const auto& bytes = archive_bytes();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint8_t> copy = bytes;
        state.ResumeTiming();
        auto archive = vask::parse_omt(std::move(copy));
        benchmark::DoNotOptimize(archive);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void decode_every_canvas(benchmark::State& state)
{
    const auto& bytes = archive_bytes();
    auto archive = vask::parse_omt(bytes);
    // After SkipWithError the loop runs no iteration, so the empty result is not dereferenced
    // below.
    if (!archive) state.SkipWithError("archive did not parse");
    for (auto _ : state) {
        for (const auto& e : archive->entries) {
            auto canvas = vask::decode_entry_canvas(archive.value(), e);
            benchmark::DoNotOptimize(canvas);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Times both stages together on a new copy for each iteration, with the copying left out.
void parse_and_decode(benchmark::State& state)
{
    const auto& bytes = archive_bytes();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint8_t> copy = bytes;
        state.ResumeTiming();
        auto archive = vask::parse_omt(std::move(copy));
        for (const auto& e : archive->entries) {
            auto canvas = vask::decode_entry_canvas(archive.value(), e);
            benchmark::DoNotOptimize(canvas);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    // The archive's size in millions of bytes, to read beside the time.
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The size is worked out before memcpy_baseline starts its loop, so building the archive is not
// timed even if this benchmark runs first.
void memcpy_archive(benchmark::State& state)
{
    vask::bench::memcpy_baseline(state, archive_bytes().size());
}

}  // namespace

BENCHMARK(parse)->Unit(benchmark::kMillisecond);
BENCHMARK(memcpy_archive)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_every_canvas)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_and_decode)->Unit(benchmark::kMillisecond);
