/*
 * Turns the bytes of a Granny 2 file into expanded sections plus one file-wide map from a
 * pointer's place to its target. The parser goes from magic to header to section table, then
 * expands each section and checks its relocations before taking the next; the first failure ends
 * it and no partial file is returned. Readers of the finished GrannyFile ask relocation_at where a
 * pointer leads, then fetch words or text there with the read_section functions, which check
 * section and offset themselves.
 */
#include "granny/container.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "base/text.hpp"
#include "granny/oodle0.hpp"

namespace vask {

std::string debug_string(const Reference& r)
{
    return fmt::format("Reference {{ section: {}, offset: {} }}", r.section, r.offset);
}

std::string debug_string(const Relocation& r)
{
    return fmt::format("Relocation {{ offset: {}, target: {} }}", r.offset, debug_string(r.target));
}

namespace {

GrannyError no_section(uint32_t section)
{
    return GrannyError::corrupt(fmt::format("no section {}", section));
}

}  // namespace

GrannyResult<GrannyFile> parse_granny_file(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kGrannyMagic.size() || !std::equal(kGrannyMagic.begin(), kGrannyMagic.end(), bytes.begin())) {
        return Unexpected{GrannyError::bad_magic()};
    }
    const ByteReader in(bytes);
    // Bounded read of one header word. Fields are read in file order, so a short file is reported
    // by its first missing field: 20 bytes hold the header size at 16 but fail on "header format"
    // at 20.
    auto field = [&](uint64_t at, const char* what) -> GrannyResult<uint32_t> {
        if (auto v = in.read_at<uint32_t>(at)) return *v;
        return Unexpected{GrannyError::truncated(what, at)};
    };

    auto header_size = field(16, "header size");
    if (!header_size) return Unexpected{header_size.error()};
    auto header_format = field(20, "header format");
    if (!header_format) return Unexpected{header_format.error()};
    if (*header_format != 0)
        return Unexpected{GrannyError::unsupported(fmt::format("header format {}", *header_format))};
    auto revision = field(32, "revision");
    if (!revision) return Unexpected{revision.error()};
    if (*revision != kGrannyRevision) {
        return Unexpected{GrannyError::unsupported(fmt::format("file format revision {}", *revision))};
    }

    GrannyFile file;
    file.revision = *revision;
    auto crc = field(40, "CRC");
    if (!crc) return Unexpected{crc.error()};
    file.crc = *crc;
    auto table_offset = field(44, "section table offset");
    if (!table_offset) return Unexpected{table_offset.error()};
    auto section_count = field(48, "section count");
    if (!section_count) return Unexpected{section_count.error()};
    uint32_t refs[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto v = field(52 + 4 * i, "reference");
        if (!v) return Unexpected{v.error()};
        refs[i] = *v;
    }
    file.root_type = {refs[0], refs[1]};
    file.root_object = {refs[2], refs[3]};
    auto type_tag = field(68, "type tag");
    if (!type_tag) return Unexpected{type_tag.error()};
    file.type_tag = *type_tag;

    // The sums are 64-bit because u32 offsets and counts from the file could wrap and pass. With
    // table offset 56 and 3 sections the table ends at 32 + 56 + 3 * 44 = 220, which the header
    // size must reach. That size is the file's own claim; the entry reads below catch a table past
    // the real end.
    const uint64_t table_start = uint64_t{32} + *table_offset;
    if (table_start + uint64_t{kGrannySectionEntrySize} * *section_count > *header_size) {
        return Unexpected{
            GrannyError::corrupt(fmt::format("{} sections overrun the {}-byte header", *section_count, *header_size))};
    }

    // Small inputs may claim large outputs: the compressed sections of one file share one budget,
    // checked before any of them is expanded.
    uint64_t expanded_total = 0;
    for (uint32_t i = 0; i < *section_count; ++i) {
        const uint64_t entry = table_start + uint64_t{kGrannySectionEntrySize} * i;
        const auto compression = in.read_at<uint32_t>(entry);
        const auto expanded = in.read_at<uint32_t>(entry + 12);
        // A cut-off entry only ends the counting; the main loop reads the same entry again and
        // returns the error for it.
        if (!compression || !expanded) break;
        if (*compression == 1) expanded_total += *expanded;
    }
    if (expanded_total > kMaxExpandedFile) {
        return Unexpected{
            GrannyError::corrupt(fmt::format("sections expand to more than {:#x} bytes", kMaxExpandedFile))};
    }

    // The count comes from the file, so it reserves at most 1024 entries up front; more sections
    // still fit by growth.
    file.sections.reserve(std::min<uint32_t>(*section_count, 1024));
    for (uint32_t i = 0; i < *section_count; ++i) {
        const uint64_t entry = table_start + uint64_t{kGrannySectionEntrySize} * i;
        uint32_t w[11];
        for (int k = 0; k < 11; ++k) {
            auto v = field(entry + 4 * k, "section header");
            if (!v) return Unexpected{v.error()};
            w[k] = *v;
        }
        GrannySection s;
        s.compression = w[0];
        s.data_offset = w[1];
        s.data_size = w[2];
        s.expanded_size = w[3];
        s.alignment = w[4];
        s.stop0 = w[5];
        s.stop1 = w[6];
        s.relocation_offset = w[7];
        s.relocation_count = w[8];
        s.mixed_marshalling_offset = w[9];
        s.mixed_marshalling_count = w[10];

        // Must come before subspan, which does not check its range. An empty section placed
        // exactly at the end of the file passes.
        if (uint64_t{s.data_offset} + s.data_size > bytes.size()) {
            return Unexpected{GrannyError::truncated("section data", s.data_offset)};
        }
        const auto stored = bytes.subspan(s.data_offset, s.data_size);
        if (s.compression == 0) {
            if (s.data_size != s.expanded_size) {
                return Unexpected{GrannyError::corrupt(fmt::format("uncompressed section {} changes size", i))};
            }
            s.data.assign(stored.begin(), stored.end());
        } else if (s.compression == 1) {
            auto data = oodle0_decompress(stored, s.expanded_size, s.stop0, s.stop1);
            if (!data) return Unexpected{data.error()};
            s.data = std::move(data).value();
        } else {
            return Unexpected{GrannyError::unsupported(fmt::format("section {} compression {}", i, s.compression))};
        }

        // Bounds the unchecked loads below, and also the reserve: a large count passes only if the
        // file really has 12 bytes for each relocation.
        if (uint64_t{s.relocation_offset} + uint64_t{kGrannyRelocationSize} * s.relocation_count > bytes.size()) {
            return Unexpected{GrannyError::truncated("relocations", s.relocation_offset)};
        }
        s.relocations.reserve(s.relocation_count);
        file.relocations.reserve(file.relocations.size() + s.relocation_count);
        for (uint32_t r = 0; r < s.relocation_count; ++r) {
            const uint8_t* p = bytes.data() + s.relocation_offset + uint64_t{kGrannyRelocationSize} * r;
            Relocation rel{load_le<uint32_t>(p), {load_le<uint32_t>(p + 4), load_le<uint32_t>(p + 8)}};
            // The target may be a later section, so it is compared with the table's count, not
            // with the sections parsed so far. The 4-byte pointer must lie wholly inside its own
            // section: with 16 expanded bytes, offset 12 passes and 13 fails. The target's offset
            // is checked only when something is read there.
            if (rel.target.section >= *section_count || uint64_t{rel.offset} + 4 > s.expanded_size) {
                return Unexpected{
                    GrannyError::corrupt(fmt::format("section {} relocation {} out of range", i, debug_string(rel)))};
            }
            // For a repeated source offset the map keeps the last target, while the section's own
            // list keeps both entries in file order.
            file.relocations.insert_or_assign(Reference{i, rel.offset}, rel.target);
            s.relocations.push_back(rel);
        }
        // Sections are appended without gaps, so a Reference's section number indexes this vector
        // directly.
        file.sections.push_back(std::move(s));
    }
    return file;
}

// Matches the pointer's exact first byte; an unknown section also gives none, not an error.
std::optional<Reference> relocation_at(const GrannyFile& file, uint32_t section, uint32_t offset)
{
    auto it = file.relocations.find(Reference{section, offset});
    if (it == file.relocations.end()) return std::nullopt;
    return it->second;
}

// Checked against the expanded data in 64 bits, so an offset near the u32 limit cannot wrap. In an
// 8-byte section offset 4 is the last that works.
GrannyResult<uint32_t> read_section_u32(const GrannyFile& file, uint32_t section, uint32_t offset)
{
    if (section >= file.sections.size()) return Unexpected{no_section(section)};
    const auto& data = file.sections[section].data;
    if (uint64_t{offset} + 4 > data.size()) return Unexpected{GrannyError::truncated("section word", offset)};
    return load_le<uint32_t>(data.data() + offset);
}

// The view excludes the zero byte and points into the section's data, so it must not outlive that
// data or be kept across a change to it. Text that reaches the section's end without a zero is an
// error, not a shortened string.
GrannyResult<std::string_view> read_section_latin1(const GrannyFile& file, uint32_t section, uint32_t offset)
{
    if (section >= file.sections.size()) return Unexpected{no_section(section)};
    const auto& data = file.sections[section].data;
    if (offset >= data.size()) return Unexpected{GrannyError::truncated("string", offset)};
    const auto* begin = data.data() + offset;
    const auto* end = static_cast<const uint8_t*>(std::memchr(begin, 0, data.size() - offset));
    if (end == nullptr) return Unexpected{GrannyError::truncated("string", offset)};
    return std::string_view(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
}

// Returns its own copy, which may outlive the file; bytes above 0x7F take two bytes in UTF-8, so
// it can be longer than the stored text.
GrannyResult<std::string> read_section_string(const GrannyFile& file, uint32_t section, uint32_t offset)
{
    auto bytes = read_section_latin1(file, section, offset);
    if (!bytes) return Unexpected{bytes.error()};
    return latin1_to_utf8(*bytes);
}

}  // namespace vask
