// Fuzzes the reader of the pack appended to an executable: any bytes must give
// no pack, a pack whose every entry reads back, or an error, never a crash or
// an unbounded allocation. Seeds: packs of part of the sample game and of a
// tiny folder, written by write_pack.
//
// The file layer and the pack writer are compiled in here because the fuzz
// targets link only the format libraries; they need nothing of the engine
// beyond their own sources.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/files/vfs.cpp"
// The writer after the reader it shares the file layer with.
#include "engine/files/pack.cpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

const std::filesystem::path& scratch_file()
{
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("vask-fuzz-pack-" + std::to_string(getpid()) + ".exe");
    return p;
}

void remove_scratch()
{
    std::error_code ec;
    std::filesystem::remove(scratch_file(), ec);
}

// A pack of `folder` after a two-byte stand-in for the executable.
vask::fuzz::Bytes pack_of(const std::filesystem::path& folder, const std::filesystem::path& work)
{
    vask::fuzz::write_seed(work, "exe", {'M', 'Z'});
    if (!vask::write_pack(work / "exe", folder, work / "packed")) return {};
    return vask::fuzz::read_all(work / "packed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The path first: statics made before the handler is registered outlive it.
    (void)scratch_file();
    std::atexit(remove_scratch);
    vask::fuzz::Seeds seeds;
    if (std::getenv("VASK_FUZZ_SEEDS")) {
        namespace fs = std::filesystem;
        const fs::path work = fs::temp_directory_path() / ("vask-fuzz-packs-" + std::to_string(getpid()));
        fs::create_directories(work / "tiny/Scenes");
        fs::create_directories(work / "tiny/Sceneart");
        vask::fuzz::write_seed(work / "tiny", "qj3.omt", {'Q'});
        vask::fuzz::write_seed(work / "tiny/Scenes", "A.scn3", {'x', 'y'});
        seeds.emplace_back("tiny", pack_of(work / "tiny", work));
        // The whole sample game packs to more than the input limit and would be
        // cut; its smaller files, in key order up to 256 KiB, make a pack that
        // is whole and of the game's own layout.
        uint64_t total = 0;
        for (const std::string& file : vask::write_sample_game(work / "sample")) {
            const uint64_t size = fs::file_size(work / "sample" / file);
            if (size > (32u << 10) || total + size > (256u << 10)) continue;
            total += size;
            fs::create_directories((work / "small" / file).parent_path());
            fs::copy_file(work / "sample" / file, work / "small" / file);
        }
        seeds.emplace_back("sample-small", pack_of(work / "small", work));
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 22, {}, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& path = scratch_file();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        if (size != 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    auto opened = vask::open_pack(path);
    if (opened && opened->has_value()) {
        const vask::Vfs& vfs = **opened;
        for (const auto& [key, span] : vfs.pack_entries()) {
            // Entries may share bytes, but each lies inside the input, so every one reads.
            if (span.size > size) __builtin_trap();
            // Names are stored as keys; one that is not (capitals, a leading '/') cannot be asked for.
            if (vask::normalize_game_path(key) != key) continue;
            auto r = vask::vfs_read(vfs, key);
            if (!r || r->size() != span.size) __builtin_trap();
            (void)vask::vfs_exists(vfs, key);
        }
        (void)vask::vfs_list(vfs, "");
    }
    return 0;
}
