// Inside the video decoder: prefix-code lookup, symbol maps, the nine value
// bundles refilled at every block row, and the per-decoder tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bink/bitreader.hpp"
#include "bink/lib.hpp"

namespace vask {

// 16 tables x 128 entries of (symbol index << 8) | code length, indexed by the next 7 bits.
using SymbolLookup = std::array<std::array<uint16_t, 128>, 16>;
const SymbolLookup& symbol_lookup();

inline uint8_t read_symbol_index(BitReader& br, uint8_t table)
{
    const uint16_t e = symbol_lookup()[table][br.peek(7)];
    br.consume(e & 0xFF);
    return static_cast<uint8_t>(e >> 8);
}

// A prefix-code table and the values its 16 symbol indices stand for. `decode`
// joins both: (value << 8) | code length for every 7-bit lookahead, so a read
// is one lookup. The default is the identity over table 0 (plain 4-bit values).
struct SymbolMap {
    uint8_t table = 0;
    std::array<uint8_t, 16> symbols{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::array<uint16_t, 128> decode = identity_decode();

    static SymbolMap make(uint8_t table, const std::array<uint8_t, 16>& symbols);

private:
    static constexpr std::array<uint16_t, 128> identity_decode()
    {
        std::array<uint16_t, 128> d{};
        for (uint16_t v = 0; v < 128; ++v) d[v] = static_cast<uint16_t>(((v & 15) << 8) | 4);
        return d;
    }
};

// A symbol from 7 bits made ready (BitReader::need).
inline uint8_t read_mapped_ready(BitReader& br, const SymbolMap& map)
{
    const uint16_t e = map.decode[br.show(7)];
    br.consume(e & 0xFF);
    return static_cast<uint8_t>(e >> 8);
}

inline uint8_t read_mapped(BitReader& br, const SymbolMap& map)
{
    br.need(7);
    return read_mapped_ready(br, map);
}

SymbolMap read_symbol_map(BitReader& br);

struct ColourContext {
    std::array<SymbolMap, 16> high{};
    uint8_t last_high = 0;
};

// A pixel value: high nibble through the map chosen by the last high nibble,
// low nibble through the colour bundle's map; sign and magnitude before 'i'.
// Its at most 14 bits must have been made ready (BitReader::need).
inline int16_t read_colour_value_ready(BitReader& br, const SymbolMap& colour_map, ColourContext& ctx, uint8_t revision)
{
    const uint8_t h = read_mapped_ready(br, ctx.high[ctx.last_high]);
    ctx.last_high = h;
    const uint8_t l = read_mapped_ready(br, colour_map);
    int v = h * 16 + l;
    if (revision < 'i') v = v >= 128 ? 128 - (v - 128) : v + 128;
    return static_cast<int16_t>(v);
}

inline int16_t read_colour_value(BitReader& br, const SymbolMap& colour_map, ColourContext& ctx, uint8_t revision)
{
    br.need(14);
    return read_colour_value_ready(br, colour_map, ctx, revision);
}

enum BundleId : uint32_t {
    kBlockKinds = 0,
    kSubblockKinds,
    kColours,
    kPatterns,
    kMotionX,
    kMotionY,
    kIntraDc,
    kInterDc,
    kRuns,
    kBundleCount,
};

struct Bundle {
    std::vector<int16_t> values;  // capacity kept across rows, planes and frames
    size_t read = 0;
    uint32_t count_bits = 0;
    bool ended = false;
    SymbolMap map;

    bool take(int16_t& v)
    {
        if (read >= values.size()) return false;
        v = values[read++];
        return true;
    }
    size_t left() const { return values.size() - read; }
};

// floor(log2 v) + 1; 0 for 0.
inline uint32_t bit_length(uint32_t v)
{
    uint32_t n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

struct BinkVideoState {
    std::array<Bundle, kBundleCount> bundles;
    ColourContext colour;
    std::array<std::array<uint32_t, 64>, 16> intra_quant{};
    std::array<std::array<uint32_t, 64>, 16> inter_quant{};
    std::vector<uint8_t> previous;  // the plane being decoded, as the last frame left it
};

// Sets count widths for a plane of `plane_width` pixels and `blocks_wide` blocks
// per row, and reads the maps, in bundle order.
void setup_bundles(BinkVideoState& st, BitReader& br, uint32_t plane_width, uint32_t blocks_wide);
// Refills the bundles that are used up, in bundle order; called at each block row.
BinkStatus refill_bundles(BinkVideoState& st, BitReader& br, uint8_t revision);

}  // namespace vask
