// The pack writer: an installed game folder appended to a copy of the
// executable, so the copy plays without the folder. The layout is in
// pack_format.hpp; the reader is open_pack (vfs.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/files/pack_format.hpp"
#include "engine/files/vfs.hpp"

namespace vask {

struct PackStats {
    uint64_t files = 0;
    // Header, entry table and data together (not the trailer).
    uint64_t bytes = 0;
};

// Whether a file of the game folder goes into the pack; installer and runtime
// files stay out. `key` is a whole game path key.
bool keep_in_pack(std::string_view key);

// The (key, file path) pairs of the index that keep_in_pack accepts, in key order.
std::vector<std::pair<std::string, std::filesystem::path>> collect_pack_entries(const GameFolderIndex& index);

// Writes `exe` (without any pack it carried) followed by the pack of
// `game_folder` to `output`. Each file's size is taken once and exactly that
// many bytes are copied; a file that changed meanwhile fails the write. The
// output may not lie inside the game folder. A partly written output remains
// on failure.
IoResult<PackStats> write_pack(const std::filesystem::path& exe, const std::filesystem::path& game_folder,
                               const std::filesystem::path& output);

// write_pack after the folder was indexed and filtered: `entries` are
// (key, file path) pairs in key order. A key of 65,536 bytes or more is refused.
IoResult<PackStats> write_pack_files(const std::filesystem::path& exe,
                                     std::span<const std::pair<std::string, std::filesystem::path>> entries,
                                     const std::filesystem::path& output);

}  // namespace vask
