// The pack: an installed game folder appended to a copy of the executable, so
// the copy plays without the folder. Little-endian throughout:
//
//   [executable, H bytes]
//   header  @H     "VASKPACK" | u32 version (1) | u32 entry count N
//   entries        N x ( u16 name length L | name (game path key, UTF-8) |
//                        u64 data offset from H | u64 data size )
//   data           each file's bytes in entry order, no padding
//   trailer        u64 H | "VASKPAK1"          (the last 16 bytes)
//
// The reader is open_pack (engine/vfs.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/vfs.hpp"

namespace vask {

inline constexpr std::array<char, 8> kPackHeaderMagic{'V', 'A', 'S', 'K', 'P', 'A', 'C', 'K'};
inline constexpr std::array<char, 8> kPackTrailerMagic{'V', 'A', 'S', 'K', 'P', 'A', 'K', '1'};
inline constexpr uint64_t kPackHeaderSize = 16;
inline constexpr uint64_t kPackTrailerSize = 16;
inline constexpr uint32_t kPackVersion = 1;
// An entry's name length is a u16.
inline constexpr size_t kPackMaxNameLength = 65535;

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

// "--pack <installed game folder> <output.exe>": `args` are the arguments after
// "--pack"; `exe` is the running executable, when the platform could find it.
// Returns the exit code: 0 done, 1 failed, 2 usage.
int run_pack_command(std::span<const std::string> args, const std::optional<std::filesystem::path>& exe,
                     std::ostream& out, std::ostream& err);

}  // namespace vask
