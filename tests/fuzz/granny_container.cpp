// Fuzzes the Granny 2 container: header, section table, decompression, relocations.
#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "granny/container.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

// Tiny inputs may legally ask for sections of up to 256 MiB; keep runs fast by skipping those.
bool claims_large_sections(const uint8_t* data, size_t size)
{
    vask::ByteReader r({data, size});
    auto table = r.read_at<uint32_t>(44);
    auto count = r.read_at<uint32_t>(48);
    if (!table || !count) return false;
    for (uint64_t i = 0; i < *count && i < 4096; ++i) {
        auto expanded = r.read_at<uint32_t>(32 + uint64_t{*table} + 44 * i + 12);
        if (!expanded) break;
        if (*expanded > (256u << 10)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (claims_large_sections(data, size)) return 0;
    auto file = vask::parse_granny_file({data, size});
    if (!file) {
        (void)file.error().message();
        return 0;
    }
    for (uint32_t s = 0; s < file->sections.size(); ++s) {
        for (const auto& rel : file->sections[s].relocations) {
            auto target = vask::relocation_at(*file, s, rel.offset);
            if (target) {
                (void)vask::read_section_u32(*file, target->section, target->offset);
                (void)vask::read_section_string(*file, target->section, target->offset);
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
