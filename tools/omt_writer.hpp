// Writers of OMT archives and canvases, for tests, benchmarks and the sample game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vask {

struct OmtWriterEntry {
    std::string type;  // four characters, e.g. "Canv"
    uint32_t id = 0;
    std::string name;  // stored byte for byte (Latin-1), at most 255 bytes
    std::vector<uint8_t> data;
};

// An archive holding the entries, grouped by type in the order each type first
// appears, entries in their given order within a type; resource data follows the
// 8-byte header in entry order, then the directory and the free blocks.
std::vector<uint8_t> write_omt(const std::vector<OmtWriterEntry>& entries,
                               const std::vector<std::pair<uint32_t, uint32_t>>& free_blocks = {});

struct CanvasContent {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 16;  // 16 or 32
    std::optional<uint32_t> color_key;
    std::vector<uint32_t> values;  // width * height stored pixel values, top row first
};

// Encodes the canvas: repeats of two or more equal values become repeat runs,
// everything else literal runs; runs longer than one code allows are split.
// Throws std::invalid_argument when the sizes disagree or a row's groups
// exceed the 65,535 bytes its length field can hold.
std::vector<uint8_t> write_canvas(const CanvasContent& content);

// A canvas header with the given row bytes (each row's length field and groups
// already encoded) as its pixel data; for building damaged canvases.
std::vector<uint8_t> write_canvas_raw(const CanvasContent& header, const std::vector<uint8_t>& rows);

// 8-bit channels to the 16-bit 5-5-5 stored value (bit 15 clear).
constexpr uint32_t rgb555(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t{static_cast<uint32_t>(r >> 3) << 10 | static_cast<uint32_t>(g >> 3) << 5 |
                    static_cast<uint32_t>(b >> 3)};
}

}  // namespace vask
