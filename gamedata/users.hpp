// The users file "users.qj3": six 360-byte progress slots back to back (2160
// bytes, no header). A slot's content is opaque here. Errors are plain I/O
// errors; nothing here logs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "base/files.hpp"

namespace vask {

inline constexpr size_t kUserSlotSize = 360;
inline constexpr uint16_t kUserSlots = 6;
inline constexpr size_t kUsersFileSize = kUserSlotSize * kUserSlots;

using UserSlot = std::array<uint8_t, kUserSlotSize>;

// One slot. A missing file is created with zeros and zeros are returned (for
// any slot number); another error reaching the file is returned and nothing is
// written. A slot above 5 fails with kind InvalidInput, "user {} out of range"
// (the number printed as signed 16-bit). Bytes of the slot past the end of a
// short file read as zero, as the next write stores them.
IoResult<UserSlot> read_user(const std::filesystem::path& path, uint16_t slot);

// Replaces one slot and rewrites the whole file (padded with zeros or cut to
// 2160 bytes). A missing file starts as zeros; another read error is returned
// and nothing is written. A slot above 5 is refused: "user {} out of range".
IoResult<Ok> write_user(const std::filesystem::path& path, uint16_t slot,
                        std::span<const uint8_t, kUserSlotSize> block);

// Writes the whole file, creating its folder; atomically where the folder
// allows a temporary file, in place otherwise.
IoResult<Ok> write_users_file(const std::filesystem::path& path, std::span<const uint8_t, kUsersFileSize> data);

// Whether the existing file can keep the progress where it is: a regular file,
// not a link (the file it names may lie anywhere), of at least 2 bytes that
// accepts a write in place (its first 2 bytes are written back unchanged).
// Otherwise the error says why; a missing file is kind NotFound. A pipe or a
// device is refused without waiting on it.
IoResult<Ok> probe_rewritable(const std::filesystem::path& path);

struct UsersFileChoice {
    std::filesystem::path path;
    // Why the first folder's users file, which is there, is not used (the
    // probe's error, naming that file); none when it is used or absent.
    std::optional<IoError> passed_over;
};

// `first` + "users.qj3" when `rewritable` accepts it, else `second` + "users.qj3".
UsersFileChoice users_file_path(
    const std::optional<std::filesystem::path>& first, const std::filesystem::path& second,
    const std::function<IoResult<Ok>(const std::filesystem::path&)>& rewritable = probe_rewritable);

}  // namespace vask
