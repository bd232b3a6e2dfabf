/*
 * Turns coded bits into 8x8 blocks of values and writes blocks into planes. Both coefficient
 * readers walk a shared kind of pending list from the highest bit plane down, so large values
 * appear first. read_dct_coefficients leaves values in the block together with the coefficient
 * numbers that dequantise needs to scale them; the result has the scale inverse_transform_8x8
 * expects. read_residue produces its values directly, without quantiser factors.
 */
#include "bink/dct.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/arith.hpp"

namespace vask {

// Each run of four entries is a 2x2 square, such as 0, 1, 8, 9, so the groups of four in walk_list
// cover neighbouring positions.
const std::array<uint8_t, 64> kBinkScan = {
    0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15, 20, 21, 28, 29, 22, 23,
    30, 31, 16, 17, 24, 25, 32, 33, 40, 41, 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59,
    18, 19, 26, 27, 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63,
};

namespace {

constexpr double kQuantScales[16] = {1.0, 4.0 / 3.0, 5.0 / 3.0, 2.0,  8.0 / 3.0, 3.5,  4.0,  5.0,
                                     6.0, 8.0,       12.0,      17.0, 22.0,      28.0, 34.0, 44.0};

// Both matrices are in row-major order, unlike the finished tables, and 16 stands for a factor of
// 1.
constexpr uint8_t kIntraMatrix[64] = {
    16, 16, 16, 19, 16, 19, 22, 22, 22, 22, 26, 24, 26, 22, 22, 27, 27, 27, 26, 26, 26, 29,
    29, 29, 27, 27, 27, 26, 34, 34, 34, 29, 29, 29, 27, 27, 37, 34, 34, 32, 32, 29, 29, 38,
    37, 35, 35, 34, 35, 40, 40, 40, 38, 38, 48, 48, 46, 46, 58, 56, 56, 69, 69, 83,
};
constexpr uint8_t kInterMatrix[64] = {
    16, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22,
    22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 25, 24, 24, 24, 25,
    26, 26, 26, 26, 25, 27, 27, 27, 27, 27, 28, 28, 28, 28, 30, 30, 30, 31, 31, 33,
};

// Part of the inverse transform's scaling, folded into the quantiser factors so that butterfly
// needs fewer multiplications. It is 1 for k = 0, and also for k = 4 up to rounding, as the cosine
// of a quarter of pi times the root of 2.
double basis_scale(int k)
{
    if (k == 0) return 1.0;
    return std::cos(static_cast<double>(k) * std::numbers::pi * 0.0625) * 1.4142135623730951;
}

// Factors are 16.16 fixed point and stored by coefficient number, while matrix and basis are
// looked up by position p. For q = 0, i = 0 the product is 16 * 0.0625 = 1, stored as 65536.
void build_table(QuantTable& t, const uint8_t* matrix)
{
    for (int q = 0; q < 16; ++q) {
        for (int i = 0; i < 64; ++i) {
            const int p = kBinkScan[i];
            const double f = matrix[p] * 0.0625 * basis_scale(p >> 3) * basis_scale(p & 7) * kQuantScales[q];
            // The product is narrowed to float before scaling; computing in double throughout
            // could change the low bits of some factors.
            t[q][i] = saturating_round<uint32_t>(static_cast<float>(f) * 65536.0f);
        }
    }
}

// Mode 3 is a single coefficient k and mode 2 the four from k. Modes 0 and 1 are the two stages of
// a larger span that opens up piece by piece.
struct Entry {
    uint8_t k;
    uint8_t mode;
};

// The list of pending coefficient groups both block codings walk, a pass per bit plane.
struct CoefficientList {
    // Starts in the middle so it can grow both ways. Entries put in front during a pass wait for
    // the next one, while entries added at the back are reached in the same pass.
    std::array<Entry, 128> e{};
    uint32_t start = 64;
    uint32_t end = 64;

    bool prepend(uint8_t k)
    {
        if (start == 0) return false;
        e[--start] = {k, 3};
        return true;
    }
    bool append(uint8_t k)
    {
        if (end > 127) return false;
        e[end++] = {k, 2};
        return true;
    }
};

// One pass over the list; `single(k)` decodes one coded value and may ask to stop (returns false with
// status still ok) or fail.
template <class Single>
BinkStatus walk_list(BitReader& br, CoefficientList& list, Single&& single, bool& stop)
{
    // For each of four coefficients, a 1 bit postpones it to a later pass as a single and a 0 bit
    // decodes it now.
    auto group = [&](uint8_t k) -> BinkStatus {
        for (int i = 0; i < 4; ++i) {
            const auto n = static_cast<uint8_t>(k + i);
            if (br.bit()) {
                if (!list.prepend(n)) return Unexpected{BinkError::invalid_bitstream("coefficient list overflow")};
            } else {
                if (auto s = single(n, stop); !s || stop) return s;
            }
        }
        return Ok{};
    };
    // Fixed before the loop, since group moves list.start down; list.end is read afresh each time
    // to include appended entries.
    const uint32_t first = list.start;
    for (uint32_t pos = first; pos < list.end;) {
        const Entry ent = list.e[pos];
        // A cleared slot costs no bit, while a live entry spends one to say whether it opens in
        // this pass. Testing the mode too keeps the {0, 2} entry of read_residue live.
        if ((ent.k == 0 && ent.mode == 0) || !br.bit()) {
            ++pos;
            continue;
        }
        switch (ent.mode) {
            case 0: {
                // The position stays put, so the rest of the span is asked about again in this
                // pass. From {4, 0}, coefficients 4 to 7 are decoded and the entry becomes {8, 1};
                // once that opens, groups at 8, 12, 16 and 20 complete 4 to 23.
                list.e[pos] = {static_cast<uint8_t>(ent.k + 4), 1};
                if (auto s = group(ent.k); !s || stop) return s;
                break;
            }
            case 1:
                list.e[pos].mode = 2;
                for (int step = 4; step <= 12; step += 4) {
                    if (!list.append(static_cast<uint8_t>(ent.k + step))) {
                        return Unexpected{BinkError::invalid_bitstream("coefficient list overflow")};
                    }
                }
                break;
            case 2: {
                // Finished entries are blanked and not removed, so the positions of the others
                // hold.
                list.e[pos++] = {0, 0};
                if (auto s = group(ent.k); !s || stop) return s;
                break;
            }
            default: {
                list.e[pos++] = {0, 0};
                if (auto s = single(ent.k, stop); !s || stop) return s;
                break;
            }
        }
    }
    return Ok{};
}

}  // namespace

void build_quant_tables(QuantTable& intra, QuantTable& inter)
{
    build_table(intra, kIntraMatrix);
    build_table(inter, kInterMatrix);
}

BinkResult<uint32_t> read_dct_coefficients(BitReader& reader, int32_t* block, uint8_t* coded)
{
    LocalBits local(reader);
    BitReader& br = local.bits;
    CoefficientList list;
    // The spans cover 4 to 23, 24 to 43 and 44 to 63, and the singles 1 to 3. Coefficient 0 is
    // left out because the caller supplies it.
    for (uint8_t k : {4, 24, 44}) list.e[list.end++] = {k, 0};
    for (uint8_t k : {1, 2, 3}) list.e[list.end++] = {k, 3};

    uint32_t count = 0;
    const uint32_t planes = br.read(4);
    bool stop = false;
    for (int b = static_cast<int>(planes) - 1; b >= 0; --b) {
        auto single = [&](uint8_t k, bool&) -> BinkStatus {
            // Keeps writes to coded within 64 entries and k within the scan table.
            if (count > 63 || k > 63) return Unexpected{BinkError::invalid_bitstream("too many DCT coefficients")};
            int32_t v;
            if (b == 0) {
                v = br.bit() ? -1 : 1;
            } else {
                // The top bit is implied by the plane: at b = 3, reading 5 gives 13, and a sign
                // bit of 1 makes it -13. At b = 0 the magnitude can only be 1, so just the sign is
                // read.
                v = static_cast<int32_t>(br.read(static_cast<unsigned>(b))) + (1 << b);
                if (br.bit()) v = -v;
            }
            block[kBinkScan[k]] = v;
            coded[count++] = k;
            return Ok{};
        };
        if (auto s = walk_list(br, list, single, stop); !s) return Unexpected{s.error()};
    }
    return count;
}

// Each pass first refines the values already set and then looks for new ones, with the mask
// halving from at most 128 down to 1. Unlike the DCT list, this one includes coefficient 0. The
// budget is tested after a change is made, so up to mask_count + 1 changes happen: a count of 0
// still allows one.
BinkStatus read_residue(BitReader& reader, int32_t* block, int32_t mask_count)
{
    LocalBits local(reader);
    BitReader& br = local.bits;
    CoefficientList list;
    for (uint8_t k : {4, 24, 44}) list.e[list.end++] = {k, 0};
    list.e[list.end++] = {0, 2};

    std::array<uint8_t, 64> nonzero{};
    uint32_t nonzero_count = 0;
    int32_t r = mask_count;
    bool stop = false;
    for (int32_t mask = 1 << br.read(3); mask != 0; mask >>= 1) {
        // One bit per coefficient already set: taken up to 32 at a time and visited by their 1 bits,
        // which keeps the unpredictable bits out of the branches.
        for (uint32_t i = 0; i < nonzero_count;) {
            const uint32_t n = std::min<uint32_t>(nonzero_count - i, 32);
            for (uint32_t bits = br.peek(n); bits != 0; bits &= bits - 1) {
                const auto j = static_cast<uint32_t>(std::countr_zero(bits));
                const uint8_t p = nonzero[i + j];
                // Moves away from zero: with mask 4, -8 becomes -12.
                block[p] += block[p] < 0 ? -mask : mask;
                if (r <= 0) {
                    // Only the bits up to the deciding one are consumed, so the reader stops right
                    // after it even though 32 were examined.
                    br.consume(j + 1);
                    return Ok{};
                }
                --r;
            }
            br.consume(n);
            i += n;
        }
        auto single = [&](uint8_t k, bool& done) -> BinkStatus {
            if (nonzero_count >= 64 || k > 63)
                return Unexpected{BinkError::invalid_bitstream("too many residue coefficients")};
            const uint8_t p = kBinkScan[k];
            nonzero[nonzero_count++] = p;
            block[p] = br.bit() ? -mask : mask;
            if (r <= 0) {
                done = true;
            } else {
                --r;
            }
            return Ok{};
        };
        if (auto s = walk_list(br, list, single, stop); !s || stop) return s;
    }
    return Ok{};
}

// Scales in place, leaving 5 fractional bits: 3 with factor 65536 becomes 96. Coefficient 0 is
// handled apart because read_dct_coefficients does not list it in coded.
void dequantise(int32_t* block, const uint8_t* coded, uint32_t count, const uint32_t* factors)
{
    block[0] = static_cast<int32_t>((int64_t{factors[0]} * block[0]) >> 11);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t k = coded[i];
        const uint8_t p = kBinkScan[k];
        block[p] = static_cast<int32_t>((int64_t{factors[k]} * block[p]) >> 11);
    }
}

namespace {

// One 8-point pass, with even inputs in the a0 to a3 terms and odd ones in the rest. Multipliers
// have 11 fractional bits, removed by the shifts. b2, b3 and b4 each build on the one before, so
// their order is fixed.
void butterfly(const int64_t* s, int64_t* t)
{
    const int64_t a0 = s[0] + s[4];
    const int64_t a1 = s[0] - s[4];
    const int64_t a2 = s[2] + s[6];
    const int64_t a3 = ((s[2] - s[6]) * 2896) >> 11;
    const int64_t a4 = s[5] + s[3];
    const int64_t a5 = s[5] - s[3];
    const int64_t a6 = s[1] + s[7];
    const int64_t a7 = s[1] - s[7];
    const int64_t b0 = a4 + a6;
    const int64_t b1 = ((a5 + a7) * 3784) >> 11;
    const int64_t b2 = ((a5 * -5352) >> 11) - b0 + b1;
    const int64_t b3 = (((a6 - a4) * 2896) >> 11) - b2;
    const int64_t b4 = ((a7 * 2217) >> 11) + b3 - b1;
    t[0] = a0 + a2 + b0;
    t[1] = a1 + a3 - a2 + b2;
    t[2] = a1 - a3 + a2 + b3;
    t[3] = a0 - a2 - b4;
    t[4] = a0 - a2 + b4;
    t[5] = a1 - a3 + a2 - b3;
    t[6] = a1 + a3 - a2 - b2;
    t[7] = a0 + a2 - b0;
}

}  // namespace

void inverse_transform_8x8(const int32_t* in, int32_t* out)
{
    int64_t tmp[64];
    int64_t s[8];
    int64_t t[8];
    for (int col = 0; col < 8; ++col) {
        bool flat = true;
        for (int row = 1; row < 8; ++row) flat = flat && in[row * 8 + col] == 0;
        // With only the first input nonzero, butterfly would return that value eight times, so the
        // shortcut is exact.
        if (flat) {
            for (int row = 0; row < 8; ++row) tmp[row * 8 + col] = in[col];
            continue;
        }
        for (int row = 0; row < 8; ++row) s[row] = in[row * 8 + col];
        butterfly(s, t);
        for (int row = 0; row < 8; ++row) tmp[row * 8 + col] = t[row];
    }
    for (int row = 0; row < 8; ++row) {
        butterfly(tmp + row * 8, t);
        // Drops the 5 fractional bits and the factor of 8 from the two passes. A lone DC of 25600
        // gives 100 everywhere; an exact half rounds down.
        for (int k = 0; k < 8; ++k) out[row * 8 + k] = static_cast<int32_t>((t[k] + 127) >> 8);
    }
}

void put_block_8x8(uint8_t* plane, size_t offset, size_t stride, const uint8_t* block)
{
    for (size_t row = 0; row < 8; ++row) {
        uint8_t* p = plane + offset + row * stride;
        for (size_t i = 0; i < 8; ++i) p[i] = block[row * 8 + i];
    }
}

// Keeps the low eight bits without clamping: 260 is stored as 4.
void store_block_8x8(uint8_t* plane, size_t offset, size_t stride, const int32_t* values)
{
    for (size_t row = 0; row < 8; ++row) {
        uint8_t* p = plane + offset + row * stride;
        for (size_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(values[row * 8 + i]);
    }
}

// Adds modulo 256, which also handles negative values: -3 is added as 253, taking 10 to 7.
void add_block_8x8(uint8_t* plane, size_t offset, size_t stride, const int32_t* values)
{
    for (size_t row = 0; row < 8; ++row) {
        uint8_t* p = plane + offset + row * stride;
        for (size_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(p[i] + static_cast<uint8_t>(values[row * 8 + i]));
    }
}

// Source and destination share one stride. Bytes are copied in ascending order, which affects the
// result if the two blocks overlap in one buffer.
void copy_block_8x8(uint8_t* dst, const uint8_t* src, size_t src_offset, size_t dst_offset, size_t stride)
{
    for (size_t row = 0; row < 8; ++row) {
        const uint8_t* s = src + src_offset + row * stride;
        uint8_t* d = dst + dst_offset + row * stride;
        for (size_t i = 0; i < 8; ++i) d[i] = s[i];
    }
}

}  // namespace vask
