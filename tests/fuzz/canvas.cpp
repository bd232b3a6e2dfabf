// libFuzzer target: the canvas decoder on its own.
// With VASK_FUZZ_SEEDS=<folder> set, writes writer-made seed canvases there first.
#include "omt/canvas.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/fuzz/fuzz_support.hpp"
#include "tools/omt_writer.hpp"

namespace {

// Feeds arbitrary bytes to decode_canvas, after optionally writing a few valid canvases as seeds.
// Setup runs once before the inputs; a rejected input only has its error text built, while an
// accepted one must have a pixel buffer that matches its size.
void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 20, {});
    const char* folder = std::getenv("VASK_FUZZ_SEEDS");
    if (!folder) return 0;
    for (uint16_t depth : {16, 32}) {
        for (bool keyed : {false, true}) {
            vask::CanvasContent c;
            c.width = 13;
            c.height = 3;
            c.depth = depth;
            if (keyed) c.color_key = 0x001F;
            // The 39 values fill 13 x 3 pixels. Every fourth one equals the key colour, so keyed
            // seeds contain matching pixels; value 5 is 0x01010101, cut to 0x0101 at depth 16.
            for (uint32_t i = 0; i < 39; ++i) c.values.push_back(i % 4 == 0 ? 0x001F : (i / 3) * 0x01010101u);
            if (depth == 16)
                for (auto& v : c.values) v &= 0xFFFF;
            write_seed(folder, "canvas" + std::to_string(depth) + (keyed ? "k" : ""), vask::write_canvas(c));
        }
    }
    vask::CanvasContent empty;
    write_seed(folder, "empty", vask::write_canvas(empty));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto canvas = vask::decode_canvas({data, size});
    if (!canvas) {
        (void)canvas.error().text();
        return 0;
    }
    // Widening to size_t first keeps the product from overflowing 32 bits. The trap makes a
    // mismatch count as a crash.
    if (canvas->pixels.size() != size_t{canvas->width} * canvas->height * 4) __builtin_trap();
    return 0;
}
