// Fuzzes the Oodle0 decoder. Input: expanded size, stop0, stop1 (little-endian u32), then the stored bytes.
#include "granny/oodle0.hpp"

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12) return 0;
    // Output sizes up to 64 KiB keep each run short.
    const uint32_t expanded = vask::load_le<uint32_t>(data) & 0xFFFF;
    const uint32_t stop0 = vask::load_le<uint32_t>(data + 4);
    const uint32_t stop1 = vask::load_le<uint32_t>(data + 8);
    auto out = vask::oodle0_decompress({data + 12, size - 12}, expanded, stop0, stop1);
    if (out.has_value() && out->size() != expanded) __builtin_trap();
    return 0;
}

// The largest expansion the target asks for (64 KiB) needs inputs of about that size.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(argc, argv, (1 << 16) + 12, {});
    return 0;
}
