// The machine's copy and fill speed, the ceiling for every bytes-per-second
// figure the other benchmarks report: run it beside them. Sizes from a
// cache-sized block to a 640 x 480 and a 1280 x 960 RGBA picture and beyond
// the caches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Source and destination in one block, the destination `skew` bytes past a
// whole number of pages after the source. Some processors copy far slower
// when the two lie a few bytes apart modulo a page (a skew of 16); that is
// where two separately allocated buffers often land.
void BM_Memcpy(benchmark::State& state)
{
    const auto bytes = static_cast<size_t>(state.range(0));
    const auto skew = static_cast<size_t>(state.range(1));
    const size_t gap = (bytes + 4095) / 4096 * 4096 + skew;
    std::vector<uint8_t> block(gap + bytes + 4096, 1);
    uint8_t* from = block.data() + (4096 - reinterpret_cast<uintptr_t>(block.data()) % 4096);
    uint8_t* to = from + gap;
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)
    ->ArgNames({"bytes", "skew"})
    ->Args({64 << 10, 0})
    ->Args({64 << 10, 16})
    ->Args({640 * 480 * 4, 0})
    ->Args({1280 * 960 * 4, 0})
    ->Args({64 << 20, 0});

// Filling without reading, as zeroing a fresh buffer does.
void BM_Memset(benchmark::State& state)
{
    const auto bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> to(bytes, 1);
    for (auto _ : state) {
        std::memset(to.data(), 0, bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memset)->ArgName("bytes")->Arg(1280 * 960 * 4)->Arg(64 << 20);

}  // namespace
