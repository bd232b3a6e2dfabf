// Fuzzes the value tree and model extraction over whatever the container accepts.
#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "granny/container.hpp"
#include "granny/model.hpp"
#include "granny/value.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Same guard as the container target: no giant expansions from tiny inputs.
    vask::ByteReader r({data, size});
    auto table = r.read_at<uint32_t>(44);
    auto count = r.read_at<uint32_t>(48);
    if (table && count) {
        for (uint64_t i = 0; i < *count && i < 4096; ++i) {
            auto expanded = r.read_at<uint32_t>(32 + uint64_t{*table} + 44 * i + 12);
            if (!expanded) break;
            if (*expanded > (256u << 10)) return 0;
        }
    }
    auto file = vask::parse_granny_file({data, size});
    if (!file) return 0;
    // Smaller budgets than real loads keep each run short; the checks are the same.
    vask::ValueReader reader(*file, {64, 200'000, 100'000});
    auto tree = reader.read_root();
    if (!tree) {
        (void)tree.error().message();
        return 0;
    }
    auto model = vask::extract_model(tree->root);
    if (!model) return 0;
    for (const auto& anim : model->animations) {
        for (const auto& group : anim.track_groups) {
            for (const auto& track : group.transform_tracks) {
                auto t = vask::sample_transform_track(track, anim.duration * 0.5f);
                (void)vask::decompose_matrix(t);
            }
        }
    }
    return 0;
}

// Seeds: the sample game's models and animations; whole files fit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 21, {".gr2"});
    return 0;
}
