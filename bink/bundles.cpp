/*
 * Fills the queues of decoded values, one per kind of block data, that a plane's blocks draw on.
 * setup_bundles comes first: it sizes each queue's count field from the plane's width, reads the
 * symbol maps and empties the queues. refill_bundles then visits the queues in index order and
 * reads a count and that many values into each one that has run dry. A count of zero closes a
 * queue until the next setup. Both calls consume one bit stream, so the order of reads is part of
 * the format.
 */
#include <algorithm>

#include "bink/video_state.hpp"

namespace vask {
namespace {

// Per table: the code of each symbol index (first-read bit lowest), then its length.
constexpr uint8_t kCodes[16][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 1, 3, 5, 7, 9, 11, 13, 15, 19, 21, 23, 25, 27, 29, 31},
    {0, 2, 1, 9, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31},
    {0, 2, 6, 1, 9, 5, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31},
    {0, 4, 2, 6, 1, 9, 5, 13, 3, 19, 11, 27, 7, 23, 15, 31},
    {0, 4, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 23, 15, 31},
    {0, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 27, 7, 23, 15, 31},
    {0, 1, 5, 3, 19, 11, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 1, 3, 19, 11, 43, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 1, 5, 13, 3, 19, 11, 27, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 2, 1, 5, 13, 3, 19, 11, 27, 7, 23, 55, 15, 47, 31, 63},
    {0, 1, 9, 5, 13, 3, 19, 11, 27, 7, 23, 55, 15, 47, 31, 63},
    {0, 2, 1, 3, 19, 11, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 1, 5, 3, 7, 39, 23, 55, 15, 79, 47, 111, 31, 95, 63, 127},
    {0, 1, 5, 3, 7, 23, 55, 119, 15, 79, 47, 111, 31, 95, 63, 127},
    {0, 2, 1, 5, 3, 7, 39, 23, 55, 15, 47, 111, 31, 95, 63, 127},
};
// Kept in step with kCodes, entry for entry. No length exceeds 7, which is why 128 lookup entries
// per table and a 7-bit window are enough.
constexpr uint8_t kLengths[16][16] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 2, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5}, {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5},
    {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5}, {1, 3, 3, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 2, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, {1, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6},
    {2, 2, 3, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6}, {1, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {2, 2, 2, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, {1, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7},
    {1, 3, 3, 3, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, {2, 2, 3, 3, 3, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7},
};

// Expands the codes into a direct lookup by the next 7 stream bits: each entry holds the symbol
// index in the high byte and the code length in the low byte. In table 1, index 1 has code 1 and
// length 4, so the 8 windows whose low four bits are 0001 receive 0x104, whatever their upper
// three bits are.
SymbolLookup build_lookup()
{
    SymbolLookup t{};
    for (uint32_t table = 0; table < 16; ++table) {
        for (uint32_t j = 0; j < 16; ++j) {
            const uint32_t n = kLengths[table][j];
            for (uint32_t v = 0; v < 128; ++v) {
                if ((v & ((1u << n) - 1)) == kCodes[table][j]) t[table][v] = static_cast<uint16_t>((j << 8) | n);
            }
        }
    }
    return t;
}

// Values read between refills in the bundle loops: four of the longest (a colour's two 7-bit codes)
// fit the 56 bits a top-up guarantees.
constexpr uint32_t kSymbolsPerRefill = 4;

// read(k) for k in [0, n), topping the reader up before every kSymbolsPerRefill values.
template <class Read>
void read_in_groups(BitReader& br, uint32_t n, Read&& read)
{
    // With n = 10, two full groups read values 0 to 3 and 4 to 7, and the last top-up covers
    // values 8 and 9. A callback may use at most 14 bits, because it reads without checks of its
    // own.
    uint32_t k = 0;
    for (; k + kSymbolsPerRefill <= n; k += kSymbolsPerRefill) {
        br.top_up();
        for (uint32_t j = 0; j < kSymbolsPerRefill; ++j) read(k + j);
    }
    br.top_up();
    for (; k < n; ++k) read(k);
}

// Applies a sign bit, which the stream holds only after a nonzero magnitude. Callers pass
// br.read(...) as the argument, so the magnitude is consumed before the sign.
int16_t read_signed(BitReader& br, uint32_t magnitude)
{
    const int16_t v = static_cast<int16_t>(magnitude);
    if (v != 0 && br.bit()) return static_cast<int16_t>(-v);
    return v;
}

// A leading 1 bit gives one 4-bit value for the whole bundle. Otherwise symbols 0 to 11 are values
// and 12 to 15 repeat the last value 4, 8, 12 or 32 times; a run that comes before any value
// repeats 0.
void fill_block_kinds(Bundle& b, BitReader& br, uint32_t n, BinkStatus& status)
{
    if (br.bit()) {
        b.values.assign(n, static_cast<int16_t>(br.read(4)));
        return;
    }
    static constexpr uint32_t kRepeats[4] = {4, 8, 12, 32};
    int16_t last = 0;
    for (uint32_t k = 0; b.values.size() < n; ++k) {
        // Here k counts symbols read, not values written, since one run symbol can add 32 values
        // while using at most 7 bits.
        if (k % kSymbolsPerRefill == 0) br.top_up();
        const uint8_t s = read_mapped_ready(br, b.map);
        if (s < 12) {
            last = s;
            b.values.push_back(s);
            continue;
        }
        const uint32_t rep = kRepeats[s - 12];
        // The loop condition keeps size below n, so the subtraction cannot wrap. A run that
        // overshoots is an error and is not cut short: with 10 values left, a run of 12 fails.
        if (rep > n - b.values.size()) {
            status = Unexpected{BinkError::invalid_bitstream("block type run too long")};
            return;
        }
        b.values.insert(b.values.end(), rep, last);
    }
}

// Stores a full first value, then groups of up to eight deltas that share a 4-bit width. Needs n
// to be at least 1, because the first value is stored unconditionally; refill_bundles ensures this
// by closing the bundle on a zero count.
void fill_dc(Bundle& b, BitReader& br, uint32_t n, bool is_signed, BinkStatus& status)
{
    int32_t v = is_signed ? read_signed(br, br.read(10)) : static_cast<int32_t>(br.read(11));
    b.values.push_back(static_cast<int16_t>(v));
    for (uint32_t done = 1; done < n;) {
        const uint32_t group = std::min<uint32_t>(8, n - done);
        const uint32_t width = br.read(4);
        if (width == 0) {
            // Width 0 means the group has no delta bits at all and repeats the running value.
            b.values.insert(b.values.end(), group, static_cast<int16_t>(v));
        } else {
            for (uint32_t i = 0; i < group; ++i) {
                // Three deltas of at most 16 bits fit one top-up.
                if (i % 3 == 0) br.top_up();
                // Magnitude first, then a sign bit if it is nonzero. From v = 100 with width 3,
                // magnitude 5 and sign 1 give 95, using four bits.
                const uint32_t d = br.show(width);
                br.consume(width);
                const bool negative = d != 0 && br.show(1) != 0;
                if (d != 0) br.consume(1);
                v += negative ? -static_cast<int32_t>(d) : static_cast<int32_t>(d);
                // Checked before the narrowing to int16_t, so a running sum that leaves the range
                // is reported and not wrapped.
                if (v < -32768 || v > 32767) {
                    status = Unexpected{BinkError::invalid_bitstream("DC value out of range")};
                    return;
                }
                b.values.push_back(static_cast<int16_t>(v));
            }
        }
        done += group;
    }
}

}  // namespace

// Built on the first call and shared from then on; the language makes initialisation of a local
// static happen once even with several threads.
const SymbolLookup& symbol_lookup()
{
    static const SymbolLookup table = build_lookup();
    return table;
}

// Joins the shared code table with one ordering of the symbols, so that a single lookup yields
// both the symbol and the bits to consume. Entry 0x104 with symbols[1] = 9 becomes 0x904. The
// table number must be below 16.
SymbolMap SymbolMap::make(uint8_t table, const std::array<uint8_t, 16>& symbols)
{
    SymbolMap m;
    m.table = table;
    m.symbols = symbols;
    const auto& lookup = symbol_lookup()[table];
    for (size_t v = 0; v < 128; ++v) {
        const uint16_t e = lookup[v];
        m.decode[v] = static_cast<uint16_t>((symbols[e >> 8] << 8) | (e & 0xFF));
    }
    return m;
}

SymbolMap read_symbol_map(BitReader& br)
{
    SymbolMap m;
    m.table = static_cast<uint8_t>(br.read(4));
    // Table 0 has no ordering in the stream; the map stays as constructed and no further bits are
    // read.
    if (m.table == 0) return m;

    if (br.bit()) {
        const uint32_t n = br.read(3);
        std::array<bool, 16> listed{};
        m.symbols.fill(0);
        for (uint32_t i = 0; i <= n; ++i) {
            m.symbols[i] = static_cast<uint8_t>(br.read(4));
            listed[m.symbols[i]] = true;
        }
        // Symbols not listed follow in ascending order: a list of 5, 2 continues 0, 1, 3, 4, 6 and
        // so on. The slot < 16 test matters when the list repeats a symbol, since more symbols are
        // then unlisted than slots remain.
        uint32_t slot = n + 1;
        for (uint8_t v = 0; v < 16 && slot < 16; ++v) {
            if (!listed[v]) m.symbols[slot++] = v;
        }
        return SymbolMap::make(m.table, m.symbols);
    }

    const uint32_t depth = br.read(2);
    std::array<uint8_t, 16> cur = m.symbols;
    std::array<uint8_t, 16> next{};
    // Orders the symbols by merging neighbouring runs of 1, 2, 4 and 8, stopping after depth + 1
    // passes. A 1 bit takes the next symbol from the second run and a 0 bit from the first; once
    // one run is used up, the rest of the other is copied without reading bits. At depth 0 this
    // only decides whether each adjacent pair is swapped.
    for (uint32_t i = 0; i <= depth; ++i) {
        const uint32_t size = 1u << i;
        uint32_t out = 0;
        for (uint32_t s = 0; s < 16; s += 2 * size) {
            uint32_t a = s;
            uint32_t b = s + size;
            const uint32_t a_end = s + size;
            const uint32_t b_end = s + 2 * size;
            while (a < a_end && b < b_end) next[out++] = br.bit() ? cur[b++] : cur[a++];
            while (a < a_end) next[out++] = cur[a++];
            while (b < b_end) next[out++] = cur[b++];
        }
        cur = next;
    }
    return SymbolMap::make(m.table, cur);
}

void setup_bundles(BinkVideoState& st, BitReader& br, uint32_t plane_width, uint32_t blocks_wide)
{
    // The width is raised to at least 8 and rounded up to a multiple of 8: 100 becomes 104, so
    // per_row is the bit length of 13 + 511 = 524.
    const uint32_t w8 = (std::max<uint32_t>(8, plane_width) + 7) & ~7u;
    const uint32_t per_row = bit_length((w8 >> 3) + 511);
    const uint32_t widths[kBundleCount] = {
        per_row,
        bit_length((w8 >> 4) + 511),
        bit_length(blocks_wide * 64 + 511),
        bit_length(blocks_wide * 8 + 511),
        per_row,
        per_row,
        per_row,
        per_row,
        bit_length(blocks_wide * 48 + 511),
    };
    for (uint32_t i = 0; i < kBundleCount; ++i) {
        Bundle& b = st.bundles[i];
        b.count_bits = widths[i];
        // The colour bundle's high maps precede its own map in the stream, and last_high restarts
        // at 0 along with them.
        if (i == kColours) {
            for (SymbolMap& m : st.colour.high) m = read_symbol_map(br);
            st.colour.last_high = 0;
        }
        // The two DC bundles have no map in the stream, as fill_dc reads plain bit fields.
        if (i != kIntraDc && i != kInterDc) b.map = read_symbol_map(br);
        b.values.clear();
        b.read = 0;
        b.ended = false;
    }
}

BinkStatus refill_bundles(BinkVideoState& st, BitReader& reader, uint8_t revision)
{
    // The destructor writes the position back on every return, the failing ones included.
    LocalBits local(reader);
    BitReader& br = local.bits;
    BinkStatus status = Ok{};
    for (uint32_t i = 0; i < kBundleCount; ++i) {
        Bundle& b = st.bundles[i];
        // A closed bundle is also empty, so without the ended test a further count would be read
        // for it and every later read would be misplaced.
        if (b.ended || b.read < b.values.size()) continue;
        b.values.clear();
        b.read = 0;
        const uint32_t n = br.read(b.count_bits);
        if (n == 0) {
            b.ended = true;
            continue;
        }
        switch (i) {
            case kBlockKinds:
            case kSubblockKinds:
                fill_block_kinds(b, br, n, status);
                break;
            case kColours:
                // A 1 bit means one value is read and repeated n times; the motion and run bundles
                // use the same switch.
                if (br.bit()) {
                    b.values.assign(n, read_colour_value(br, b.map, st.colour, revision));
                } else {
                    b.values.resize(n);
                    read_in_groups(br, n, [&](uint32_t k) {
                        b.values[k] = read_colour_value_ready(br, b.map, st.colour, revision);
                    });
                }
                break;
            case kPatterns:
                b.values.resize(n);
                read_in_groups(br, n, [&](uint32_t k) {
                    // Two symbols of at most 7 bits each, the low half first: 3 then 10 gives 163.
                    const uint8_t lo = read_mapped_ready(br, b.map);
                    const uint8_t hi = read_mapped_ready(br, b.map);
                    b.values[k] = static_cast<int16_t>(lo + 16 * hi);
                });
                break;
            case kMotionX:
            case kMotionY:
                if (br.bit()) {
                    b.values.assign(n, read_signed(br, br.read(4)));
                } else {
                    b.values.resize(n);
                    read_in_groups(br, n, [&](uint32_t k) {
                        // At most 8 bits per value with the sign, so a group of four stays within
                        // one top-up.
                        const uint8_t magnitude = read_mapped_ready(br, b.map);
                        const bool negative = magnitude != 0 && br.show(1) != 0;
                        if (magnitude != 0) br.consume(1);
                        b.values[k] = static_cast<int16_t>(negative ? -magnitude : magnitude);
                    });
                }
                break;
            case kIntraDc:
                fill_dc(b, br, n, false, status);
                break;
            case kInterDc:
                fill_dc(b, br, n, true, status);
                break;
            case kRuns:
                if (br.bit()) {
                    b.values.assign(n, static_cast<int16_t>(br.read(4)));
                } else {
                    b.values.resize(n);
                    read_in_groups(br, n, [&](uint32_t k) { b.values[k] = read_mapped_ready(br, b.map); });
                }
                break;
            default:
                break;
        }
        // Tested after each bundle, so a failed fill stops before its leftover bits are taken for
        // the next count.
        if (!status) return status;
    }
    return status;
}

}  // namespace vask
