// Line files and scripts from arbitrary bytes: the first byte picks the key.
#include <cstdint>
#include <cstdlib>

#include "gamedata/qj3.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/qj3_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t key = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);

    auto lines = vask::read_line_file(file, key);
    if (lines) {
        // Whatever reads must write back to the same lines (a newline after
        // the last line too, which may itself end in one).
        auto again = vask::read_line_file(vask::write_line_file(*lines, key, true), key);
        if (!again || *again != *lines) std::abort();
    }
    if (auto learned = vask::learn_scramble_key(file)) {
        if (!vask::read_line_file(file, *learned)) std::abort();
    }
    (void)vask::load_script(file, key);
    return 0;
}

// Seeds: the sample game's line files and scripts, each after the key byte
// they are scrambled with.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 18, {".qj3"}, {}, [](vask::fuzz::Bytes file) {
        file.insert(file.begin(), vask::kDefaultScrambleKey);
        return file;
    });
    return 0;
}
