// The pack's byte layout, shared by its writer (pack.hpp) and its reader
// (open_pack, vfs.hpp). Little-endian throughout:
//
//   [executable, H bytes]
//   header  @H     "VASKPACK" | u32 version (1) | u32 entry count N
//   entries        N x ( u16 name length L | name (game path key, UTF-8) |
//                        u64 data offset from H | u64 data size )
//   data           each file's bytes in entry order, no padding
//   trailer        u64 H | "VASKPAK1"          (the last 16 bytes)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vask {

inline constexpr std::array<char, 8> kPackHeaderMagic{'V', 'A', 'S', 'K', 'P', 'A', 'C', 'K'};
inline constexpr std::array<char, 8> kPackTrailerMagic{'V', 'A', 'S', 'K', 'P', 'A', 'K', '1'};
inline constexpr uint64_t kPackHeaderSize = 16;
inline constexpr uint64_t kPackTrailerSize = 16;
inline constexpr uint32_t kPackVersion = 1;
// An entry's name length is a u16.
inline constexpr size_t kPackMaxNameLength = 65535;

}  // namespace vask
