// Fuzzes the reader of the pack appended to an executable: any bytes must give
// no pack, a pack whose every entry reads back, or an error, never a crash or
// an unbounded allocation. Seed it with packs from write_pack.
//
// The file layer is compiled in here because the fuzz targets link only the
// format libraries; it needs nothing of the engine beyond its own sources.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/vfs.cpp"

namespace {

const std::filesystem::path& scratch_file()
{
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("vask-fuzz-pack-" + std::to_string(getpid()) + ".exe");
    return p;
}

}  // namespace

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
