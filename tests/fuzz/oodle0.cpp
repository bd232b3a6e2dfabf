// Fuzzes the Oodle0 decoder. Input: expanded size, stop0, stop1 (little-endian u32), then the stored bytes.
#include "granny/oodle0.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/bytes.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/oodle0_encoder.hpp"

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

namespace {

// The target's input for `data` coded by our encoder: the size and the two
// stops, then the stream.
vask::fuzz::Bytes coded(const vask::fuzz::Bytes& data, uint32_t stop0, uint32_t stop1,
                        const vask::Oodle0Params& params = vask::oodle0_default_params())
{
    vask::fuzz::Bytes out(12);
    vask::store_le<uint32_t>(out.data(), static_cast<uint32_t>(data.size()));
    vask::store_le<uint32_t>(out.data() + 4, stop0);
    vask::store_le<uint32_t>(out.data() + 8, stop1);
    const auto stream = vask::oodle0_compress(data, stop0, stop1, params);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace

// Seeds: streams of our encoder, so mutations start from inputs that decode:
// text with repeats, runs, noise, one byte, nothing, and a small window.
// The largest expansion the target asks for (64 KiB) needs inputs of about that size.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::Seeds seeds;
    if (std::getenv("VASK_FUZZ_SEEDS")) {
        const std::string text = "Zandor Reef Rescue: the reef, the reef robots and the reef again. ";
        vask::fuzz::Bytes words;
        for (int i = 0; i < 40; ++i) words.insert(words.end(), text.begin(), text.end());
        vask::fuzz::Bytes noise(3000);
        uint32_t seed = 12345;
        for (auto& b : noise) {
            seed = seed * 214013 + 2531011;
            b = static_cast<uint8_t>(seed >> 16);
        }
        vask::fuzz::Bytes mixed;
        for (int i = 0; i < 200; ++i) {
            mixed.insert(mixed.end(), static_cast<size_t>(i % 17), static_cast<uint8_t>(i));
            mixed.insert(mixed.end(), noise.begin() + i, noise.begin() + i + 5);
        }
        const auto n = [](const vask::fuzz::Bytes& b) { return static_cast<uint32_t>(b.size()); };
        seeds = {
            {"text", coded(words, n(words) / 3, 2 * n(words) / 3)},
            {"text-one-stream", coded(words, n(words), n(words))},
            {"run", coded(vask::fuzz::Bytes(5000, 'z'), 100, 4000)},
            {"noise", coded(noise, 1000, 2000)},
            {"mixed", coded(mixed, 0, n(mixed) / 2)},
            {"mixed-small-window", coded(mixed, n(mixed) / 4, n(mixed) / 2, vask::oodle0_default_params(64))},
            {"one-byte", coded({'Q'}, 1, 1)},
            {"empty", coded({}, 0, 0)},
        };
    }
    vask::fuzz::init_fuzz_target(argc, argv, (1 << 16) + 12, {}, seeds);
    return 0;
}
