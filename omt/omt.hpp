// OMT archives: the game's container of named resources (art, sounds, fonts,
// textures). The parsed archive keeps the file's bytes whole; entries are
// views into them, so a lookup copies nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.hpp"

namespace vask {

// A resource type as its four stored bytes, e.g. "Canv" or "Wave".
using OmtTypeCode = std::array<char, 4>;

constexpr OmtTypeCode omt_type(std::string_view code)
{
    OmtTypeCode t{};
    for (size_t i = 0; i < 4 && i < code.size(); ++i) t[i] = code[i];
    return t;
}

inline std::string_view type_code_view(const OmtTypeCode& t)
{
    return {t.data(), t.size()};
}

struct OmtEntry {
    std::string name;  // Latin-1 bytes held as UTF-8
    OmtTypeCode type_code{};
    uint32_t id = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct OmtFreeBlock {
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Every entry's data lies inside `bytes`.
struct OmtArchive {
    std::vector<uint8_t> bytes;
    std::vector<OmtEntry> entries;  // types in file order, entries in file order within each type
    std::vector<OmtFreeBlock> free_blocks;
};

struct OmtError {
    enum class Kind { NotOmt, Truncated, EntryOutOfBounds, Canvas };

    Kind kind = Kind::NotOmt;
    const char* what = "";  // Truncated: the field that was cut short
    uint64_t offset = 0;    // Truncated: where that field should have begun
    OmtTypeCode type_code{};
    uint32_t id = 0;
    std::string message;  // Canvas

    static OmtError not_omt() { return {}; }
    static OmtError truncated(const char* what, uint64_t offset)
    {
        OmtError e;
        e.kind = Kind::Truncated;
        e.what = what;
        e.offset = offset;
        return e;
    }
    static OmtError out_of_bounds(OmtTypeCode type_code, uint32_t id)
    {
        OmtError e;
        e.kind = Kind::EntryOutOfBounds;
        e.type_code = type_code;
        e.id = id;
        return e;
    }
    static OmtError canvas(std::string message)
    {
        OmtError e;
        e.kind = Kind::Canvas;
        e.message = std::move(message);
        return e;
    }

    std::string text() const;
};

// A value or the error that prevented it.
template <class T>
using OmtResult = Expected<T, OmtError>;

// Parses a whole file; the archive takes the bytes over.
OmtResult<OmtArchive> parse_omt(std::vector<uint8_t> bytes);

// The first entry in file order with this type and exactly this name (letter case matters).
const OmtEntry* find_resource(const OmtArchive& archive, std::string_view type_code, std::string_view name);

// The entry's bytes inside the archive.
std::span<const uint8_t> resource_data(const OmtArchive& archive, const OmtEntry& entry);

}  // namespace vask
