// Granny 2 files: header, section table, sections (plain or Oodle0) and the
// relocation table through which every pointer in the data is followed.
//
// Header (little-endian, offsets from the file start):
//   0 magic[16]  16 header size  20 header format (0)  32 revision (6)  40 CRC
//   44 section table offset (from byte 32)  48 section count
//   52 root type (section, offset)  60 root object (section, offset)  68 type tag
// Section entry, 44 bytes: compression, data offset, data size, expanded size,
//   alignment, stop0, stop1, relocation offset, relocation count,
//   mixed-marshalling offset, mixed-marshalling count.
// Relocation, 12 bytes: source offset, target section, target offset.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "granny/error.hpp"

namespace vask {

inline constexpr std::array<uint8_t, 16> kGrannyMagic = {0xB8, 0x67, 0xB0, 0xCA, 0xF8, 0x6D, 0xB1, 0x0F,
                                                         0x84, 0x72, 0x8C, 0x7E, 0x5E, 0x19, 0x00, 0x1E};
inline constexpr uint32_t kGrannyRevision = 6;
inline constexpr uint32_t kGrannySectionEntrySize = 44;
inline constexpr uint32_t kGrannyRelocationSize = 12;

// A place in a Granny file: section index and byte offset in its expanded data.
struct Reference {
    uint32_t section = 0;
    uint32_t offset = 0;

    bool operator==(const Reference&) const = default;
    Reference operator+(uint32_t n) const { return {section, offset + n}; }
};

struct Relocation {
    uint32_t offset = 0;  // where the pointer lives in its own section
    Reference target;
    bool operator==(const Relocation&) const = default;
};

// Debug forms, e.g. "Reference { section: 2, offset: 64 }".
std::string debug_string(const Reference& r);
std::string debug_string(const Relocation& r);

struct ReferenceHash {
    size_t operator()(const Reference& r) const noexcept
    {
        return std::hash<uint64_t>{}((uint64_t{r.section} << 32) | r.offset);
    }
};

struct GrannySection {
    std::vector<uint8_t> data;  // expanded
    std::vector<Relocation> relocations;
    uint32_t compression = 0;
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
    uint32_t expanded_size = 0;
    uint32_t alignment = 0;
    uint32_t stop0 = 0;
    uint32_t stop1 = 0;
    uint32_t relocation_offset = 0;
    uint32_t relocation_count = 0;
    uint32_t mixed_marshalling_offset = 0;
    uint32_t mixed_marshalling_count = 0;
};

struct GrannyFile {
    std::vector<GrannySection> sections;
    // (section, source offset) -> target; a later entry with the same key wins.
    std::unordered_map<Reference, Reference, ReferenceHash> relocations;
    Reference root_type;
    Reference root_object;
    uint32_t revision = kGrannyRevision;
    uint32_t crc = 0;
    uint32_t type_tag = 0;
};

// The sum of all expanded sections of one file is held to this as well.
inline constexpr uint64_t kMaxExpandedFile = uint64_t{256} << 20;

GrannyResult<GrannyFile> parse_granny_file(std::span<const uint8_t> bytes);

// The target of the pointer stored at (section, offset); none is a null pointer.
std::optional<Reference> relocation_at(const GrannyFile& file, uint32_t section, uint32_t offset);
inline std::optional<Reference> relocation_at(const GrannyFile& file, Reference at)
{
    return relocation_at(file, at.section, at.offset);
}

GrannyResult<uint32_t> read_section_u32(const GrannyFile& file, uint32_t section, uint32_t offset);
// Zero-terminated Latin-1 text, returned as UTF-8.
GrannyResult<std::string> read_section_string(const GrannyFile& file, uint32_t section, uint32_t offset);
// The same text's Latin-1 bytes, a view into the section.
GrannyResult<std::string_view> read_section_latin1(const GrannyFile& file, uint32_t section, uint32_t offset);

}  // namespace vask
