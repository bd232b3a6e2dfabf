// A memcpy of a given size, run inside a decoder's benchmark program so that
// its throughput has the machine's copy speed beside it in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vask::bench {

// Copies `bytes` bytes from one buffer to another per iteration; reports bytes per second.
inline void memcpy_baseline(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace vask::bench
