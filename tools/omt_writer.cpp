/*
 * Serialises resource archives and run-length coded images into byte vectors. An archive is built
 * front to back: entry data goes down first while its offsets are collected, then a directory
 * lists those offsets grouped by type, and the header is patched with the directory's position.
 * Images take a separate path: write_canvas turns pixels into rows with a length in front, and
 * write_canvas_raw puts the header before them. Inputs that fail a check throw, so no partial
 * result is returned.
 */
#include "tools/omt_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace vask {

namespace {

void put_be16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    put_be16(out, v >> 16);
    put_be16(out, v & 0xFFFF);
}

void put_value(std::vector<uint8_t>& out, uint16_t depth, uint32_t v)
{
    if (depth == 16)
        put_be16(out, v & 0xFFFF);
    else
        put_be32(out, v);
}

// Run codes are the one little-endian field of a canvas.
void put_code(std::vector<uint8_t>& out, uint16_t depth, int32_t code)
{
    // The cast gives the two's complement pattern, so code -1 goes out as two FF bytes at depth 16
    // and four at depth 32.
    const auto u = static_cast<uint32_t>(code);
    const int bytes = depth == 16 ? 2 : 4;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// The header takes 30 bytes, or 34 with a color key, which is four bytes wide at either depth and
// present only when the flag before it is 1.
void put_header(std::vector<uint8_t>& out, const CanvasContent& content, uint32_t data_size)
{
    for (char c : std::string_view("OmCv")) out.push_back(static_cast<uint8_t>(c));
    put_be32(out, 0);
    for (char c : std::string_view("OmGW")) out.push_back(static_cast<uint8_t>(c));
    put_be16(out, content.width);
    put_be16(out, content.height);
    put_be16(out, content.depth);
    put_be32(out, 0);
    put_be16(out, content.color_key ? 1 : 0);
    if (content.color_key) put_be32(out, *content.color_key);
    put_be16(out, 0);  // palette size
    put_be32(out, data_size);
}

}  // namespace

std::vector<uint8_t> write_omt(const std::vector<OmtWriterEntry>& entries,
                               const std::vector<std::pair<uint32_t, uint32_t>>& free_blocks)
{
    // The last four bytes hold the place of the directory offset, unknown until all entry data is
    // written.
    std::vector<uint8_t> out = {'0', 'M', 'F', '2', 0, 0, 0, 0};
    std::vector<uint32_t> offsets;
    for (const auto& e : entries) {
        // Offsets count from the start of the archive: entries of 10 and 6 bytes land at 8 and 18,
        // and the directory then starts at 24.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    const auto dir = static_cast<uint32_t>(out.size());
    out[4] = static_cast<uint8_t>(dir >> 24);
    out[5] = static_cast<uint8_t>(dir >> 16);
    out[6] = static_cast<uint8_t>(dir >> 8);
    out[7] = static_cast<uint8_t>(dir);

    std::vector<std::string> types;
    for (const auto& e : entries) {
        // The type code is stored without a length, so any other size would shift every field
        // after it.
        if (e.type.size() != 4) throw std::invalid_argument("type code must have four characters");
        if (e.name.size() > 255) throw std::invalid_argument("entry name longer than 255 bytes");
        if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
    }
    put_be32(out, static_cast<uint32_t>(types.size()));
    for (const auto& type : types) {
        out.insert(out.end(), type.begin(), type.end());
        const auto count = std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.type == type; });
        put_be32(out, static_cast<uint32_t>(count));
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (e.type != type) continue;
            put_be32(out, e.id);
            put_be32(out, offsets[i]);
            put_be32(out, static_cast<uint32_t>(e.data.size()));
            out.push_back(static_cast<uint8_t>(e.name.size()));
            out.insert(out.end(), e.name.begin(), e.name.end());
        }
    }
    put_be32(out, static_cast<uint32_t>(free_blocks.size()));
    for (auto [offset, size] : free_blocks) {
        put_be32(out, offset);
        put_be32(out, size);
    }
    return out;
}

std::vector<uint8_t> write_canvas(const CanvasContent& content)
{
    if (content.depth != 16 && content.depth != 32) throw std::invalid_argument("canvas depth must be 16 or 32");
    const size_t w = content.width;
    if (content.values.size() != w * content.height) throw std::invalid_argument("canvas needs width * height values");
    // A repeat run covers 1 - code pixels and a literal run code + 1, so the
    // most negative and most positive codes bound a run's length.
    const size_t max_repeat = content.depth == 16 ? 32769 : 0x80000001u;
    const size_t max_literal = content.depth == 16 ? 32768 : 0x80000000u;

    std::vector<uint8_t> rows;
    std::vector<uint8_t> groups;
    for (size_t y = 0; y < content.height; ++y) {
        const uint32_t* row = content.values.data() + y * w;
        groups.clear();
        size_t x = 0;
        while (x < w) {
            size_t same = 1;
            while (x + same < w && row[x + same] == row[x]) ++same;
            if (same >= 2) {
                const size_t n = std::min(same, max_repeat);
                // Two equal pixels give code -1 and 32769 give -32768, the lowest 16-bit value. A
                // single pixel left over from a split becomes a literal.
                put_code(groups, content.depth, static_cast<int32_t>(1 - static_cast<int64_t>(n)));
                put_value(groups, content.depth, row[x]);
                x += n;
                continue;
            }
            // Literal values up to the next pair of equal neighbours.
            size_t n = 1;
            while (x + n < w && n < max_literal && !(x + n + 1 < w && row[x + n] == row[x + n + 1])) ++n;
            // For the row 5 7 7 the scan stops at n = 1, so 5 goes out with code 0 and the pair is
            // left for a repeat run. The row 5 6 7 gives one run with code 2.
            put_code(groups, content.depth, static_cast<int32_t>(n - 1));
            for (size_t i = 0; i < n; ++i) put_value(groups, content.depth, row[x + i]);
            x += n;
        }
        // At depth 16, 32766 pixels without equal neighbours take 2 + 65532 bytes and fit; one
        // pixel more makes 65536 and throws.
        if (groups.size() > 0xFFFF) throw std::invalid_argument("canvas row too long for its length field");
        put_be16(rows, static_cast<uint32_t>(groups.size()));
        rows.insert(rows.end(), groups.begin(), groups.end());
    }
    return write_canvas_raw(content, rows);
}

std::vector<uint8_t> write_canvas_raw(const CanvasContent& header, const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> out;
    put_header(out, header, static_cast<uint32_t>(rows.size()));
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

}  // namespace vask
