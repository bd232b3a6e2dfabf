#include "omt/omt.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "base/text.hpp"

namespace vask {

// Archive layout, big-endian throughout:
//
//   0      "0MF2"
//   4      u32 D        directory offset from the start of the file
//   8 .. D resource data, reached only through the directory
//   D      u32 T        type count
//          T x type     { char code[4]; u32 K; K x entry }
//                 entry { u32 id; u32 offset; u32 size; u8 n; n bytes name (Latin-1) }
//          u32 F        free-block count
//          F x { u32 offset; u32 size }
//   nothing after the free blocks is read

std::string OmtError::text() const
{
    switch (kind) {
        case Kind::NotOmt:
            return "not an OMT file (missing 0MF2 magic)";
        case Kind::Truncated:
            return fmt::format("truncated {} at offset {:#x}", what, offset);
        case Kind::EntryOutOfBounds: {
            std::string code;
            for (char c : type_code) {
                auto b = static_cast<unsigned char>(c);
                code.push_back(b >= 33 && b <= 126 ? c : '?');
            }
            return fmt::format("resource {} #{} points outside the file", code, id);
        }
        case Kind::Canvas:
            return fmt::format("canvas: {}", message);
    }
    return {};
}

namespace {

// Cursor over the file; every read names the field it wants so a short file
// reports where it broke off.
class BigEndianCursor {
public:
    explicit BigEndianCursor(std::span<const uint8_t> data, uint64_t pos) : data_(data), pos_(pos) {}

    uint64_t pos() const { return pos_; }

    bool u32(uint32_t& out, const char* what, std::optional<OmtError>& err)
    {
        if (!range_fits(pos_, 4, data_.size())) {
            err = OmtError::truncated(what, pos_);
            return false;
        }
        const uint8_t* p = data_.data() + pos_;
        out = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
        pos_ += 4;
        return true;
    }

    bool bytes(size_t n, std::span<const uint8_t>& out, const char* what, std::optional<OmtError>& err)
    {
        if (!range_fits(pos_, n, data_.size())) {
            err = OmtError::truncated(what, pos_);
            return false;
        }
        out = data_.subspan(static_cast<size_t>(pos_), n);
        pos_ += n;
        return true;
    }

private:
    std::span<const uint8_t> data_;
    uint64_t pos_;
};

}  // namespace

OmtResult<OmtArchive> parse_omt(std::vector<uint8_t> bytes)
{
    static constexpr uint8_t magic[4] = {'0', 'M', 'F', '2'};
    if (bytes.size() < 4 || !std::equal(magic, magic + 4, bytes.begin())) return Unexpected{OmtError::not_omt()};

    OmtArchive archive;
    std::span<const uint8_t> file(bytes);
    std::optional<OmtError> err;

    uint32_t dir = 0;
    if (!BigEndianCursor(file, 4).u32(dir, "directory offset", err)) return Unexpected{*err};

    BigEndianCursor cur(file, dir);
    uint32_t type_count = 0;
    if (!cur.u32(type_count, "type count", err)) return Unexpected{*err};
    // Counts come from the file: grow as records are actually read rather than reserving from them.
    for (uint32_t t = 0; t < type_count; ++t) {
        std::span<const uint8_t> code_bytes;
        if (!cur.bytes(4, code_bytes, "type code", err)) return Unexpected{*err};
        OmtTypeCode code{};
        std::copy(code_bytes.begin(), code_bytes.end(), code.begin());
        uint32_t entry_count = 0;
        if (!cur.u32(entry_count, "entry count", err)) return Unexpected{*err};
        for (uint32_t k = 0; k < entry_count; ++k) {
            OmtEntry e;
            e.type_code = code;
            if (!cur.u32(e.id, "entry id", err) || !cur.u32(e.offset, "entry offset", err) ||
                !cur.u32(e.size, "entry size", err))
                return Unexpected{*err};
            std::span<const uint8_t> len;
            if (!cur.bytes(1, len, "name length", err)) return Unexpected{*err};
            std::span<const uint8_t> name;
            if (!cur.bytes(len[0], name, "entry name", err)) return Unexpected{*err};
            if (!range_fits(e.offset, e.size, file.size())) return Unexpected{OmtError::out_of_bounds(code, e.id)};
            e.name = latin1_to_utf8({reinterpret_cast<const char*>(name.data()), name.size()});
            archive.entries.push_back(std::move(e));
        }
    }

    uint32_t free_count = 0;
    if (!cur.u32(free_count, "free-block count", err)) return Unexpected{*err};
    for (uint32_t i = 0; i < free_count; ++i) {
        OmtFreeBlock b;
        if (!cur.u32(b.offset, "free-block offset", err) || !cur.u32(b.size, "free-block size", err))
            return Unexpected{*err};
        archive.free_blocks.push_back(b);
    }

    archive.bytes = std::move(bytes);
    return archive;
}

const OmtEntry* find_resource(const OmtArchive& archive, std::string_view type_code, std::string_view name)
{
    for (const OmtEntry& e : archive.entries)
        if (type_code_view(e.type_code) == type_code && e.name == name) return &e;
    return nullptr;
}

std::span<const uint8_t> resource_data(const OmtArchive& archive, const OmtEntry& entry)
{
    // Entries of a parsed archive always fit; the check keeps a hand-built entry from reading out of bounds.
    if (!range_fits(entry.offset, entry.size, archive.bytes.size())) return {};
    return std::span<const uint8_t>(archive.bytes).subspan(entry.offset, entry.size);
}

}  // namespace vask
