// libFuzzer target: archive parsing, lookups and decoding every canvas entry.
// With VASK_FUZZ_SEEDS=<folder> set, writes writer-made seed archives there first.
#include <cstdlib>
#include <fstream>
#include <string>

#include "omt/canvas.hpp"
#include "omt/omt.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/omt_writer.hpp"

namespace {

// The folder must already exist: a stream that fails to open drops the bytes without an error.
void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

vask::CanvasContent seed_canvas(uint16_t depth, bool keyed)
{
    vask::CanvasContent c;
    c.width = 9;
    c.height = 4;
    c.depth = depth;
    if (keyed) c.color_key = 0x7C00;
    // One value for each of the 9 x 4 pixels. The first two of every five equal the colour key, so
    // a keyed canvas mixes key-coloured pixels with others.
    for (uint32_t i = 0; i < 36; ++i) c.values.push_back(i % 5 < 2 ? 0x7C00 : i * 0x1234567u);
    // Keeps the low 16 bits: value 2 goes from 0x2468ACE to 0x8ACE, while 0x7C00 stays as it is.
    if (depth == 16)
        for (auto& v : c.values) v &= 0xFFFF;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The sample game's archives, then our own below.
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 21, {".omt"});
    // Read after init_fuzz_target, which creates the folder the writes below rely on.
    const char* folder = std::getenv("VASK_FUZZ_SEEDS");
    if (!folder) return 0;
    using vask::write_omt;
    write_seed(folder, "empty", write_omt({}));
    write_seed(folder, "mixed",
               write_omt({{"Canv", 1, "bg", vask::write_canvas(seed_canvas(16, true))},
                          {"Wave", 2, "s\xE9", {'R', 'I', 'F', 'F'}},
                          {"Canv", 3, "fg", vask::write_canvas(seed_canvas(32, false))}},
                         {{8, 4}, {100, 2}}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto archive = vask::parse_omt(std::vector<uint8_t>(data, data + size));
    // Refusing the input is a normal result; building the error text is exercised too.
    if (!archive) {
        (void)archive.error().text();
        return 0;
    }
    for (const auto& e : archive->entries) {
        // Any match will do, not necessarily this entry, since entries may share a type and name.
        const auto* found = vask::find_resource(archive.value(), vask::type_code_view(e.type_code), e.name);
        if (!found) __builtin_trap();
        auto bytes = vask::resource_data(archive.value(), e);
        if (bytes.size() != e.size) __builtin_trap();
        if (vask::type_code_view(e.type_code) == "Canv") {
            auto canvas = vask::decode_entry_canvas(archive.value(), e);
            // A canvas that fails to decode is accepted. A decoded one holds four bytes a pixel,
            // so 9 x 4 gives 144.
            if (canvas && canvas->pixels.size() != size_t{canvas->width} * canvas->height * 4) __builtin_trap();
        }
    }
    return 0;
}
