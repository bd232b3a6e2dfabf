// DCT and residue blocks with many coefficients from the writer, decoded, and
// compared with a dequantisation and integer inverse transform written here
// from the format's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "tools/bink_writer.hpp"

namespace vask {
namespace {

// Maps a coefficient number to its row-major position in the block: number 4 maps to 2 (row 0,
// column 2), number 2 to 8 (row 1, column 0). Each position appears once, so two coefficients can
// never land on the same cell.
constexpr uint8_t kScan[64] = {0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15, 20, 21, 28, 29, 22, 23,
                               30, 31, 16, 17, 24, 25, 32, 33, 40, 41, 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59,
                               18, 19, 26, 27, 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63};
// Indexed by row-major position, not by coefficient number, so a lookup has to go through kScan
// first. The same holds for kInter.
constexpr uint8_t kIntra[64] = {16, 16, 16, 19, 16, 19, 22, 22, 22, 22, 26, 24, 26, 22, 22, 27, 27, 27, 26, 26, 26, 29,
                                29, 29, 27, 27, 27, 26, 34, 34, 34, 29, 29, 29, 27, 27, 37, 34, 34, 32, 32, 29, 29, 38,
                                37, 35, 35, 34, 35, 40, 40, 40, 38, 38, 48, 48, 46, 46, 58, 56, 56, 69, 69, 83};
constexpr uint8_t kInter[64] = {16, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22,
                                22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 25, 24, 24, 24, 25,
                                26, 26, 26, 26, 25, 27, 27, 27, 27, 27, 28, 28, 28, 28, 30, 30, 30, 31, 31, 33};
// Multiplier chosen by a block's quantiser, which must stay within 0..15.
constexpr double kScale[16] = {1.0, 4.0 / 3, 5.0 / 3, 2.0,  8.0 / 3, 3.5,  4.0,  5.0,
                               6.0, 8.0,     12.0,    17.0, 22.0,    28.0, 34.0, 44.0};

// Fixed-point multiplier, with 65536 standing for 1.0, for coefficient number i at quantiser q. It
// is the matrix entry over 16, times a cosine scale for the row and one for the column, times the
// quantiser's step. For the intra matrix, q = 3 and i = 0 this gives 16/16 * 1 * 1 * 2.0 * 65536 =
// 131072.
uint32_t factor(const uint8_t* m, uint32_t q, uint32_t i)
{
    auto s = [](uint32_t k) {
        return k == 0 ? 1.0 : std::cos(double(k) * std::numbers::pi * 0.0625) * 1.4142135623730951;
    };
    const uint32_t p = kScan[i];
    const double d = m[p] * 0.0625 * s(p >> 3) * s(p & 7) * kScale[q];
    // Narrowing to float comes before the scaling, so the factor carries single precision. Keeping
    // the double would change the low bits of large factors and with them the exact comparison.
    const float f = static_cast<float>(d) * 65536.0f;
    return static_cast<uint32_t>(std::round(f));
}

// One-dimensional 8-point inverse transform, used for columns and then for rows. The multipliers
// are scaled by 2048, so 2896 stands for about 1.414, and each product is shifted back by 11 at
// once. Right shifts round toward minus infinity, so regrouping the arithmetic can change the
// result.
void butterfly(const int64_t* s, int64_t* t)
{
    const int64_t a0 = s[0] + s[4], a1 = s[0] - s[4], a2 = s[2] + s[6], a3 = ((s[2] - s[6]) * 2896) >> 11;
    const int64_t a4 = s[5] + s[3], a5 = s[5] - s[3], a6 = s[1] + s[7], a7 = s[1] - s[7];
    const int64_t b0 = a4 + a6, b1 = ((a5 + a7) * 3784) >> 11;
    // The factor is negative before the shift on purpose of exactness: with a5 = 1, -5352 >> 11 is
    // -3, while negating 5352 >> 11 would give -2. Each of b2, b3 and b4 builds on the one before
    // it.
    const int64_t b2 = ((a5 * -5352) >> 11) - b0 + b1, b3 = (((a6 - a4) * 2896) >> 11) - b2;
    const int64_t b4 = ((a7 * 2217) >> 11) + b3 - b1;
    t[0] = a0 + a2 + b0, t[1] = a1 + a3 - a2 + b2, t[2] = a1 - a3 + a2 + b3, t[3] = a0 - a2 - b4;
    t[4] = a0 - a2 + b4, t[5] = a1 - a3 + a2 - b3, t[6] = a1 + a3 - a2 - b2, t[7] = a0 + a2 - b0;
}

// Transform output of a coefficient set by coefficient number.
std::array<int32_t, 64> reference(const BinkDctCode& c, const uint8_t* matrix)
{
    int64_t blk[64] = {};
    // Dequantises into row-major order, leaving values scaled by 32 (65536 >> 11). The factor is
    // widened to 64 bits before multiplying, because an unsigned 32-bit product would wrap for
    // negative coefficients.
    for (uint32_t k = 0; k < 64; ++k)
        if (k == 0 || c.coefficients[k] != 0)
            blk[kScan[k]] = (int64_t{factor(matrix, c.quant, k)} * c.coefficients[k]) >> 11;
    int64_t mid[64];
    for (uint32_t col = 0; col < 8; ++col) {
        int64_t s[8], t[8];
        for (uint32_t r = 0; r < 8; ++r) s[r] = blk[r * 8 + col];
        butterfly(s, t);
        // With only s[0] non-zero, the butterfly also yields s[0] in all eight outputs, so this
        // shortcut does not alter the result.
        bool rest_zero = true;
        for (uint32_t r = 1; r < 8; ++r) rest_zero = rest_zero && s[r] == 0;
        for (uint32_t r = 0; r < 8; ++r) mid[r * 8 + col] = rest_zero ? s[0] : t[r];
    }
    std::array<int32_t, 64> out{};
    for (uint32_t r = 0; r < 8; ++r) {
        int64_t t[8];
        butterfly(&mid[r * 8], t);
        // Removes the remaining scale of 256. Adding 127 rather than 128 makes an exact half round
        // down. An intra DC of 1000 at quantiser 0 becomes 32000 after dequantisation, passes both
        // stages unchanged, and ends as 32127 >> 8 = 125 in every pixel.
        for (uint32_t k = 0; k < 8; ++k) out[r * 8 + k] = static_cast<int32_t>((t[k] + 127) >> 8);
    }
    return out;
}

// Both matrices start with 16, and the cosine scales and quantiser step are 1 here, so the factor
// is exactly 1.0 in fixed point.
TEST(BinkWriterDct, QuantFactorOfTheFirstCoefficient)
{
    EXPECT_EQ(factor(kIntra, 0, 0), 65536u);
    EXPECT_EQ(factor(kInter, 0, 0), 65536u);
}

// One coefficient set, run as both intra and inter. Number 0 is left out because the test sets it
// separately for each kind.
struct DctCase {
    const char* name;
    std::vector<std::pair<uint32_t, int32_t>> coefs;  // coefficient number, value
    uint8_t quant;
};

std::vector<DctCase> dct_cases()
{
    // The sets aim at different parts of the coefficient walk: single coefficients, members of a
    // group, and numbers 43 and 44 on either side of a root. The wide set uses 32767, the largest
    // magnitude before the writer refuses.
    std::vector<DctCase> out = {
        {"one_low", {{1, 1}}, 0},
        {"group_negative", {{5, -3}}, 0},
        {"each_root", {{2, 40}, {9, -17}, {27, 5}, {50, -2}, {63, 1}}, 3},
        {"wide", {{1, 32767}, {63, -32767}}, 0},
        {"late_group", {{20, 9}, {23, -1}, {43, 100}, {44, 1}}, 15},
    };
    DctCase all{"all", {}, 7};
    // The arithmetic is unsigned, so results below 30 wrap and the cast brings the negative value
    // back: k = 2 gives 13 - 30 = -17. Values span -30 to 30, and k = 14 gives 0.
    for (uint32_t k = 1; k < 64; ++k) all.coefs.push_back({k, static_cast<int32_t>((k * 37 % 61) - 30)});
    out.push_back(all);
    return out;
}

// Intra blocks store the transform output; inter blocks add it to the previous frame.
TEST(BinkWriterDct, CoefficientSetsMatchTheReferenceTransform)
{
    for (const DctCase& c : dct_cases()) {
        for (bool inter : {false, true}) {
            BinkWriterMovie m;
            m.width = m.height = 8;
            m.video_flags = 0x20000;
            BinkVideoWriter w(8, 8, 'i', 0x20000);
            BinkFrameCode base;
            base.planes[0].blocks.resize(1);
            base.planes[0].blocks[0].kind = BinkBlockKind::Raw;
            // Values run from 7 to 196, so they fit a byte, and each pixel is distinct, which
            // exposes a misplaced or transposed block.
            for (uint32_t i = 0; i < 64; ++i) base.planes[0].blocks[0].pixels[i] = static_cast<uint8_t>(i * 3 + 7);
            m.video.push_back(w.encode_frame(base));
            BinkFrameCode f;
            f.planes[0].blocks.resize(1);
            BinkBlockCode& b = f.planes[0].blocks[0];
            b.kind = inter ? BinkBlockKind::Inter : BinkBlockKind::Intra;
            b.dct.quant = c.quant;
            // Kept small enough for the 11-bit intra DC field, where 2048 is already refused.
            b.dct.coefficients[0] = inter ? -40 : 1000;
            for (auto [k, v] : c.coefs) b.dct.coefficients[k] = v;
            m.video.push_back(w.encode_frame(f));
            const std::array<int32_t, 64> want = reference(b.dct, inter ? kInter : kIntra);

            std::vector<uint8_t> file = write_bink_movie(m);
            auto h = parse_bink_header(file);
            ASSERT_TRUE(h.has_value());
            // One decoder serves both frames, in order, since the inter block needs the pixels
            // left by frame 0.
            BinkVideoDecoder dec = bink_video_decoder_new(*h);
            for (uint64_t fr = 0; fr < 2; ++fr) {
                auto pk = split_frame_packets(*h, file, fr);
                ASSERT_TRUE(pk.has_value());
                auto st = decode_video_frame(dec, pk->video);
                ASSERT_TRUE(st.has_value()) << c.name << ": " << st.error().message();
            }
            for (uint32_t i = 0; i < 64; ++i) {
                // Sums wrap modulo 256 instead of clamping: a total of 300 is expected as 44. The
                // wide set depends on this.
                const uint8_t expect = static_cast<uint8_t>((inter ? i * 3 + 7 : 0) + want[i]);
                ASSERT_EQ(dec.plane(0).at(i % 8, i / 8), expect)
                    << c.name << (inter ? " inter" : " intra") << " at " << i;
            }
        }
    }
}

// Residues: exact within 128 changes, cut short by the mask count otherwise.
TEST(BinkWriterDct, ResidueAddsItsValuesUntilTheMaskCountRunsOut)
{
    // The added list holds the change expected in the picture, which differs from values when the
    // mask count ends decoding early.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, int16_t>> values;  // row-major position, value
        uint8_t mask_count;
        std::vector<std::pair<uint32_t, int16_t>> added;
    };
    // The four values of the exact set have 2 + 2 + 8 + 1 = 13 set bits, well inside the limit, so
    // they arrive whole.
    std::vector<Case> cases = {
        {"exact", {{0, 5}, {1, -3}, {63, 255}, {20, -128}}, 127, {{0, 5}, {1, -3}, {63, 255}, {20, -128}}},
        // Mask count 0: only the first change (position 0 at mask 4) before stopping.
        {"first_only", {{0, 5}, {1, -3}}, 0, {{0, 4}}},
        // Mask count 1: mask 4 at 0, then at mask 2 the refinement of 0 reads 0 and position 1 gets -2.
        {"two_changes", {{0, 5}, {1, -3}}, 1, {{0, 4}, {1, -2}}},
        {"nothing", {}, 127, {}},
    };
    for (const Case& c : cases) {
        BinkWriterMovie m;
        m.width = m.height = 8;
        m.video_flags = 0x20000;
        BinkVideoWriter w(8, 8, 'i', 0x20000);
        BinkFrameCode fill;
        fill.planes[0].blocks.resize(1);
        fill.planes[0].blocks[0].kind = BinkBlockKind::Fill;
        // A flat background makes every difference from 100 a residue contribution.
        fill.planes[0].blocks[0].colour = 100;
        m.video.push_back(w.encode_frame(fill));
        BinkFrameCode f;
        f.planes[0].blocks.resize(1);
        BinkBlockCode& b = f.planes[0].blocks[0];
        b.kind = BinkBlockKind::Residue;
        b.mask_count = c.mask_count;
        for (auto [p, v] : c.values) b.residue[p] = v;
        m.video.push_back(w.encode_frame(f));
        std::vector<uint8_t> want(64, 100);
        // Wraps like the decoder's bytes: 100 + 255 is expected as 99, and 100 - 128 as 228.
        for (auto [p, v] : c.added) want[p] = static_cast<uint8_t>(100 + v);

        std::vector<uint8_t> file = write_bink_movie(m);
        auto h = parse_bink_header(file);
        ASSERT_TRUE(h.has_value());
        BinkVideoDecoder dec = bink_video_decoder_new(*h);
        for (uint64_t fr = 0; fr < 2; ++fr) {
            auto pk = split_frame_packets(*h, file, fr);
            ASSERT_TRUE(pk.has_value());
            auto st = decode_video_frame(dec, pk->video);
            ASSERT_TRUE(st.has_value()) << c.name << ": " << st.error().message();
        }
        for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(dec.plane(0).at(i % 8, i / 8), want[i]) << c.name << " at " << i;
    }
}

TEST(BinkWriterDct, RefusesWhatTheFormatCannotHold)
{
    // Four blocks, two per row, so index 2 is the first block of the second row.
    BinkVideoWriter w(16, 16, 'i', 0x20000);
    auto frame_with = [](BinkBlockCode b, uint32_t at) {
        BinkFrameCode f;
        f.planes[0].blocks.resize(4);
        f.planes[0].blocks[at] = b;
        return f;
    };
    BinkBlockCode big;
    big.kind = BinkBlockKind::Intra;
    // One past the largest magnitude that the wide set encodes successfully.
    big.dct.coefficients[3] = 32768;
    EXPECT_THROW(w.encode_frame(frame_with(big, 0)), BinkWriterError);
    BinkBlockCode dc;
    dc.kind = BinkBlockKind::Intra;
    dc.dct.coefficients[0] = 2048;
    EXPECT_THROW(w.encode_frame(frame_with(dc, 0)), BinkWriterError);
    BinkBlockCode scaled;
    scaled.kind = BinkBlockKind::Scaled;
    EXPECT_THROW(w.encode_frame(frame_with(scaled, 2)), BinkWriterError);  // odd row
    BinkBlockCode pattern;
    pattern.kind = BinkBlockKind::Pattern;
    // Pixels 1 and 2 differ from each other and from the rest, which makes three colours where a
    // pattern block holds two.
    pattern.pixels[1] = 1;
    pattern.pixels[2] = 2;
    EXPECT_THROW(w.encode_frame(frame_with(pattern, 0)), BinkWriterError);
    BinkBlockCode motion;
    motion.kind = BinkBlockKind::Motion;
    motion.motion_x = 16;
    EXPECT_THROW(w.encode_frame(frame_with(motion, 0)), BinkWriterError);
}

}  // namespace
}  // namespace vask
