/*
 * Decodes Bink video packets into planes that persist between frames, and converts those planes to
 * RGBA. decode_video_frame walks the planes in stream order over one shared BitReader, so a plane
 * has to be consumed exactly before the next can start. decode_plane snapshots the old pixels,
 * sets up the bundles, then refills them at the start of a block row and hands the blocks to
 * PlaneDecode, which writes in place and fetches moved blocks from the snapshot. Bundles and
 * snapshot live in BinkVideoState and are reused by one plane after another. The conversion only
 * reads the planes, so frames can be decoded without being converted.
 */
#include "bink/video.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bink/dct.hpp"
#include "bink/video_state.hpp"

namespace vask {
namespace {

// Fill order of each run pattern: row-major positions of an 8x8 block.
constexpr uint8_t kRunPatterns[16][64] = {
    {0,  8,  16, 24, 32, 40, 48, 56, 57, 49, 41, 33, 25, 17, 9,  1,  2,  10, 18, 26, 34, 42,
     50, 58, 59, 51, 43, 35, 27, 19, 11, 3,  4,  12, 20, 28, 36, 44, 52, 60, 61, 53, 45, 37,
     29, 21, 13, 5,  6,  14, 22, 30, 38, 46, 54, 62, 63, 55, 47, 39, 31, 23, 15, 7},
    {59, 58, 57, 56, 48, 49, 50, 51, 43, 42, 41, 40, 32, 33, 34, 35, 27, 26, 25, 24, 16, 17,
     18, 19, 11, 10, 9,  8,  0,  1,  2,  3,  4,  5,  6,  7,  15, 14, 13, 12, 20, 21, 22, 23,
     31, 30, 29, 28, 36, 37, 38, 39, 47, 46, 45, 44, 52, 53, 54, 55, 63, 62, 61, 60},
    {25, 17, 18, 26, 27, 19, 11, 3,  2,  10, 9,  1,  0,  8,  16, 24, 32, 40, 48, 56, 57, 49,
     41, 42, 50, 58, 59, 51, 43, 35, 34, 33, 29, 21, 22, 30, 31, 23, 15, 7,  6,  14, 13, 5,
     4,  12, 20, 28, 36, 44, 52, 60, 61, 53, 45, 46, 54, 62, 63, 55, 47, 39, 38, 37},
    {3,  11, 2,  10, 1,  9,  0,  8,  16, 24, 17, 25, 18, 26, 19, 27, 35, 43, 34, 42, 33, 41,
     32, 40, 48, 56, 49, 57, 50, 58, 51, 59, 60, 52, 61, 53, 62, 54, 63, 55, 47, 39, 46, 38,
     45, 37, 44, 36, 28, 20, 29, 21, 30, 22, 31, 23, 15, 7,  14, 6,  13, 5,  12, 4},
    {24, 25, 16, 17, 8,  9,  0,  1,  2,  3,  10, 11, 18, 19, 26, 27, 28, 29, 20, 21, 12, 13,
     4,  5,  6,  7,  14, 15, 22, 23, 30, 31, 39, 38, 47, 46, 55, 54, 63, 62, 61, 60, 53, 52,
     45, 44, 37, 36, 35, 34, 43, 42, 51, 50, 59, 58, 57, 56, 49, 48, 41, 40, 33, 32},
    {0,  1,  2,  3,  8,  9,  10, 11, 16, 17, 18, 19, 24, 25, 26, 27, 32, 33, 34, 35, 40, 41,
     42, 43, 48, 49, 50, 51, 56, 57, 58, 59, 4,  5,  6,  7,  12, 13, 14, 15, 20, 21, 22, 23,
     28, 29, 30, 31, 36, 37, 38, 39, 44, 45, 46, 47, 52, 53, 54, 55, 60, 61, 62, 63},
    {6,  7,  15, 14, 13, 5,  12, 4,  3,  11, 2,  10, 9,  1,  0,  8,  16, 24, 17, 25, 18, 26,
     19, 27, 20, 28, 21, 29, 22, 30, 23, 31, 39, 47, 38, 46, 37, 45, 36, 44, 35, 43, 34, 42,
     33, 41, 32, 40, 49, 48, 56, 57, 58, 50, 59, 51, 60, 52, 61, 53, 54, 55, 63, 62},
    {0,  1,  2,  3,  4,  5,  6,  7,  15, 14, 13, 12, 11, 10, 9,  8,  16, 17, 18, 19, 20, 21,
     22, 23, 31, 30, 29, 28, 27, 26, 25, 24, 32, 33, 34, 35, 36, 37, 38, 39, 47, 46, 45, 44,
     43, 42, 41, 40, 48, 49, 50, 51, 52, 53, 54, 55, 63, 62, 61, 60, 59, 58, 57, 56},
    {0,  8,  9,  1,  2,  3,  11, 10, 18, 19, 27, 26, 25, 17, 16, 24, 32, 40, 41, 33, 34, 35,
     43, 42, 50, 49, 48, 56, 57, 58, 59, 51, 52, 60, 61, 62, 63, 55, 54, 53, 45, 44, 36, 37,
     38, 46, 47, 39, 31, 23, 22, 30, 29, 28, 20, 21, 13, 12, 4,  5,  6,  14, 15, 7},
    {24, 25, 16, 17, 8,  9,  0,  1,  2,  3,  10, 11, 18, 19, 26, 27, 28, 29, 20, 21, 12, 13,
     4,  5,  6,  7,  14, 15, 22, 23, 30, 31, 38, 39, 46, 47, 54, 55, 62, 63, 60, 61, 52, 53,
     44, 45, 36, 37, 34, 35, 42, 43, 50, 51, 58, 59, 56, 57, 48, 49, 40, 41, 32, 33},
    {0,  8,  1,  9,  2,  10, 3,  11, 19, 27, 18, 26, 17, 25, 16, 24, 32, 40, 33, 41, 34, 42,
     35, 43, 51, 59, 50, 58, 49, 57, 48, 56, 60, 52, 61, 53, 62, 54, 63, 55, 47, 39, 46, 38,
     45, 37, 44, 36, 31, 23, 30, 22, 29, 21, 28, 20, 12, 4,  13, 5,  14, 6,  15, 7},
    {0,  8,  16, 24, 25, 26, 27, 19, 11, 3,  2,  1,  9,  17, 18, 10, 4,  12, 20, 28, 29, 30,
     31, 23, 15, 7,  6,  5,  13, 21, 22, 14, 36, 44, 52, 60, 61, 62, 63, 55, 47, 39, 38, 37,
     45, 53, 54, 46, 32, 40, 48, 56, 57, 58, 59, 51, 43, 35, 34, 33, 41, 49, 50, 42},
    {0,  8,  9,  1,  2,  3,  11, 10, 19, 27, 26, 18, 17, 16, 24, 25, 33, 32, 40, 41, 42, 34,
     35, 43, 51, 59, 58, 50, 49, 57, 56, 48, 52, 60, 61, 53, 54, 62, 63, 55, 47, 39, 38, 46,
     45, 44, 36, 37, 29, 28, 20, 21, 22, 30, 31, 23, 14, 15, 7,  6,  5,  13, 12, 4},
    {24, 16, 8,  0,  1,  2,  3,  11, 19, 27, 26, 25, 17, 10, 9,  18, 28, 20, 12, 4,  5,  6,
     7,  15, 23, 31, 30, 29, 21, 14, 13, 22, 60, 52, 44, 36, 37, 38, 39, 47, 55, 63, 62, 61,
     53, 46, 45, 54, 56, 48, 40, 32, 33, 34, 35, 43, 51, 59, 58, 57, 49, 42, 41, 50},
    {0,  8,  9,  1,  2,  10, 18, 17, 16, 24, 25, 26, 27, 19, 11, 3,  7,  6,  14, 15, 23, 22,
     21, 13, 5,  4,  12, 20, 28, 29, 30, 31, 63, 62, 54, 55, 47, 46, 45, 53, 61, 60, 52, 44,
     36, 37, 38, 39, 56, 48, 49, 57, 58, 50, 42, 41, 40, 32, 33, 34, 35, 43, 51, 59},
    {0,  1,  8,  9,  16, 17, 24, 25, 32, 33, 40, 41, 48, 49, 56, 57, 58, 59, 50, 51, 42, 43,
     34, 35, 26, 27, 18, 19, 10, 11, 2,  3,  4,  5,  12, 13, 20, 21, 28, 29, 36, 37, 44, 45,
     52, 53, 60, 61, 62, 63, 54, 55, 46, 47, 38, 39, 30, 31, 22, 23, 14, 15, 6,  7},
};

// These numbers are the symbols the stream itself carries: values taken from the kBlockKinds and
// kSubblockKinds bundles are compared with them directly, so they cannot be renumbered.
enum BlockKind : int16_t {
    kSkip = 0,
    kScaled = 1,
    kMotion = 2,
    kRun = 3,
    kResidue = 4,
    kIntra = 5,
    kFill = 6,
    kInter = 7,
    kPattern = 8,
    kRaw = 9,
};

// Rounds up to a multiple of 16: 20 gives 35 & ~15 = 32, while 16 stays 16.
uint32_t align16(uint32_t v)
{
    return (v + 15) & ~15u;
}

// Both dimensions are padded because blocks are written whole, even when the picture ends inside
// one. A 20x20 plane gets stride 32 and 32 rows, 1024 bytes, while width and height keep the
// unpadded 20.
BinkPlane make_plane(uint32_t w, uint32_t h, uint8_t fill)
{
    BinkPlane p;
    p.width = w;
    p.height = h;
    p.stride = align16(w);
    p.bytes.assign(size_t{p.stride} * align16(h), fill);
    return p;
}

// Shared by the readers below: a block asked for a value that the last refill did not supply.
BinkError exhausted()
{
    return BinkError::invalid_bitstream("bundle exhausted");
}

// One plane being decoded: where blocks go and where their inputs come from.
struct PlaneDecode {
    // `pixels` and `previous` are buffers of the same `size` and `stride`, padding included, so
    // one offset names the same spot in both. The struct owns nothing and must not outlive the
    // decode_plane call that builds it.
    BitReader& br;
    BinkVideoState& st;
    uint8_t* pixels;
    const uint8_t* previous;
    size_t size;
    size_t stride;

    BinkStatus take(BundleId id, int16_t& v)
    {
        if (!st.bundles[id].take(v)) return Unexpected{exhausted()};
        return Ok{};
    }
    // Like take, but narrowed to the byte a pixel needs. On failure `c` is left as it was, which
    // is why some callers set it to 0 first.
    BinkStatus colour(uint8_t& c)
    {
        int16_t v;
        if (!st.bundles[kColours].take(v)) return Unexpected{exhausted()};
        c = static_cast<uint8_t>(v);
        return Ok{};
    }

    // Copies an 8x8 block from the snapshot, displaced by a vector from the two motion bundles.
    // Reading the snapshot and not `pixels` keeps blocks already decoded in this frame from
    // leaking into the prediction.
    BinkStatus motion_copy(size_t offset)
    {
        int16_t x;
        int16_t y;
        if (auto s = take(kMotionX, x); !s) return s;
        if (auto s = take(kMotionY, y); !s) return s;
        // Computed signed and in 64 bits, since a vector may point up or left: offset 8 with x =
        // -16, y = 0 gives -8, which the next test rejects before the value is used as an index.
        const int64_t source = static_cast<int64_t>(offset) + x + int64_t{y} * static_cast<int64_t>(stride);
        // The last byte read is at source + 7 * stride + 7. With stride 32 and size 1024 the
        // highest accepted source is 1024 - 232 = 792, the bottom right block. The limit is the
        // padded plane, not the visible picture.
        if (source < 0 || static_cast<uint64_t>(source) + 7 * stride + 8 > size) {
            return Unexpected{BinkError::invalid_bitstream("motion vector points outside the frame")};
        }
        copy_block_8x8(pixels, previous, static_cast<size_t>(source), offset, stride);
        return Ok{};
    }

    // Fills 64 bytes along one of 16 scan orders chosen by 4 bits. Lengths and colours come from
    // bundles, while the flag that tells a single-colour run from individually coloured pixels is
    // read straight from the bit stream, so the order of the reads matters.
    BinkStatus run_block(uint8_t* out)
    {
        const uint8_t* pattern = kRunPatterns[br.read(4)];
        std::fill(out, out + 64, uint8_t{0});
        uint32_t i = 0;
        // Stops at 63, not 64, because a single remaining position is coded without a length or a
        // flag; it is handled after the loop.
        while (i < 63) {
            int16_t r;
            if (auto s = take(kRuns, r); !s) return s;
            const uint32_t len = static_cast<uint32_t>(r) + 1;
            // A stored r means r + 1 pixels. r = -1 would give length 0 and the loop would not
            // advance, so negatives are refused. At i = 60, r = 3 ends exactly at 64, while r = 4
            // would reach 65 and is an error.
            if (r < 0 || i + len > 64) return Unexpected{BinkError::invalid_bitstream("run block overflows")};
            if (br.bit()) {
                uint8_t c = 0;
                if (auto s = colour(c); !s) return s;
                if (len <= 8 && i + 8 <= 64) {
                    // A fixed eight, whatever the length: the positions past this run belong to the
                    // runs that follow, which write them again.
                    for (uint32_t k = 0; k < 8; ++k) out[pattern[i + k]] = c;
                } else {
                    // Exact length, for long runs and for those near the end: at i = 58 a fixed
                    // eight would index the pattern up to 65, beyond its 64 entries.
                    for (uint32_t k = 0; k < len; ++k) out[pattern[i + k]] = c;
                }
            } else {
                for (uint32_t k = 0; k < len; ++k) {
                    if (auto s = colour(out[pattern[i + k]]); !s) return s;
                }
            }
            i += len;
        }
        // Runs that cover 63 positions leave one pixel, which takes just a colour. If the runs
        // reached 64 nothing more may be read, or later blocks would get the wrong colours.
        if (i == 63) return colour(out[pattern[63]]);
        return Ok{};
    }

    // Coefficients, quantiser and transform shared by intra and inter blocks.
    BinkStatus transform_block(BundleId dc, const QuantTable& quant, int32_t* out)
    {
        // Starts at zero so that positions without a coded coefficient contribute nothing. The
        // first coefficient comes from the bundle `dc` names, the others from the bit stream.
        int32_t coeffs[64] = {};
        uint8_t coded[64];
        int16_t first;
        if (auto s = take(dc, first); !s) return s;
        coeffs[0] = first;
        auto count = read_dct_coefficients(br, coeffs, coded);
        if (!count) return Unexpected{count.error()};
        // The table index follows the coefficients in the stream, so it can only be read here,
        // after they have been parsed and before they are scaled.
        const uint32_t q = br.read(4);
        dequantise(coeffs, coded, *count, quant[q].data());
        inverse_transform_8x8(coeffs, out);
        return Ok{};
    }

    // Used for scaled sub-blocks, which need packed bytes to enlarge and not a block stored into
    // the plane. The cast keeps the low 8 bits, so 260 becomes 4; it does not clamp.
    BinkStatus intra_block(uint8_t* out)
    {
        int32_t values[64];
        if (auto s = transform_block(kIntraDc, st.intra_quant, values); !s) return s;
        for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(values[i]);
        return Ok{};
    }

    // Two colours, then one 8-bit mask per row with bit 0 as the leftmost pixel. A mask of 5 gives
    // b a b a a a a a.
    BinkStatus pattern_block(uint8_t* out)
    {
        uint8_t a;
        uint8_t b;
        if (auto s = colour(a); !s) return s;
        if (auto s = colour(b); !s) return s;
        for (int row = 0; row < 8; ++row) {
            int16_t v;
            if (auto s = take(kPatterns, v); !s) return s;
            for (int i = 0; i < 8; ++i) out[row * 8 + i] = ((v >> i) & 1) ? b : a;
        }
        return Ok{};
    }

    // Checks for all 64 values at once and then reads the bundle's storage directly, so `read` has
    // to be advanced by hand. On failure the bundle is left untouched.
    BinkStatus raw_block(uint8_t* out)
    {
        Bundle& colours = st.bundles[kColours];
        if (colours.left() < 64) return Unexpected{exhausted()};
        const int16_t* v = colours.values.data() + colours.read;
        for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(v[i]);
        colours.read += 64;
        return Ok{};
    }

    // A 16x16 area from an 8x8 source, clipped to the plane so that a block in
    // the last column never spills into the next row.
    BinkStatus scaled_block(size_t offset)
    {
        // The source block has its own kind. Those that depend on pixels already in a plane (skip,
        // motion, residue, inter) are refused, as is another scaled block, because `src` is a
        // free-standing 8x8 buffer.
        int16_t sub;
        if (auto s = take(kSubblockKinds, sub); !s) return s;
        uint8_t src[64];
        BinkStatus status = Ok{};
        switch (sub) {
            case kFill: {
                uint8_t c = 0;
                status = colour(c);
                std::fill(src, src + 64, c);
                break;
            }
            case kRun:
                status = run_block(src);
                break;
            case kIntra:
                status = intra_block(src);
                break;
            case kPattern:
                status = pattern_block(src);
                break;
            case kRaw:
                status = raw_block(src);
                break;
            default:
                return Unexpected{BinkError::invalid_bitstream("bad scaled sub-block type")};
        }
        // Tested before drawing, so a source block that failed halfway is not enlarged into the
        // plane.
        if (!status) return status;
        const size_t x0 = offset % stride;
        const size_t y0 = offset / stride;
        // A scaled block may start at an odd block column. With stride 32 and x0 = 24 only 8
        // columns remain, and writing 16 would overwrite the start of the next row.
        const size_t cols = std::min<size_t>(16, stride - x0);
        const size_t rows = std::min<size_t>(16, size / stride - y0);
#if defined(__SSE2__)
        // The vector path stores 16 bytes at a time, so it is limited to areas that were not
        // clipped. The stores are unaligned because offsets are multiples of 8, not 16.
        if (cols == 16 && rows == 16) {
            // Each source row, its bytes doubled, makes two rows.
            for (size_t r = 0; r < 8; ++r) {
                const __m128i half = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + r * 8));
                const __m128i wide = _mm_unpacklo_epi8(half, half);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + offset + 2 * r * stride), wide);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + offset + (2 * r + 1) * stride), wide);
            }
            return Ok{};
        }
#endif
        // Halving both coordinates doubles the pixels: r = 5, k = 9 reads src[2 * 8 + 4] =
        // src[20].
        for (size_t r = 0; r < rows; ++r) {
            uint8_t* p = pixels + offset + r * stride;
            for (size_t k = 0; k < cols; ++k) p[k] = src[(r / 2) * 8 + k / 2];
        }
        return Ok{};
    }

    // Decodes one block at byte `offset` of the plane. A skipped block needs no work, since the
    // plane still holds the last frame's pixels there. An error can leave a moved block without
    // its correction.
    BinkStatus block(int16_t kind, size_t offset)
    {
        uint8_t bytes[64];
        int32_t values[64];
        switch (kind) {
            case kSkip:
                return Ok{};
            case kScaled:
                return scaled_block(offset);
            case kMotion:
                return motion_copy(offset);
            case kRun:
                if (auto s = run_block(bytes); !s) return s;
                put_block_8x8(pixels, offset, stride, bytes);
                return Ok{};
            case kResidue: {
                // The copy overwrites the destination, so it has to come before the residue is
                // added to it.
                if (auto s = motion_copy(offset); !s) return s;
                const int32_t mask_count = static_cast<int32_t>(br.read(7));
                std::fill(values, values + 64, 0);
                if (auto s = read_residue(br, values, mask_count); !s) return s;
                add_block_8x8(pixels, offset, stride, values);
                return Ok{};
            }
            case kIntra:
                if (auto s = transform_block(kIntraDc, st.intra_quant, values); !s) return s;
                store_block_8x8(pixels, offset, stride, values);
                return Ok{};
            case kFill: {
                uint8_t c = 0;
                if (auto s = colour(c); !s) return s;
                for (size_t r = 0; r < 8; ++r) std::fill_n(pixels + offset + r * stride, 8, c);
                return Ok{};
            }
            case kInter:
                // Same order as for residue: prediction first, then the transformed difference on
                // top, with its own first-coefficient bundle and quantiser tables.
                if (auto s = motion_copy(offset); !s) return s;
                if (auto s = transform_block(kInterDc, st.inter_quant, values); !s) return s;
                add_block_8x8(pixels, offset, stride, values);
                return Ok{};
            case kPattern:
                if (auto s = pattern_block(bytes); !s) return s;
                put_block_8x8(pixels, offset, stride, bytes);
                return Ok{};
            case kRaw:
                if (auto s = raw_block(bytes); !s) return s;
                put_block_8x8(pixels, offset, stride, bytes);
                return Ok{};
            // Kinds come from the stream, so a number outside the list is bad input and ends the
            // plane.
            default:
                return Unexpected{BinkError::invalid_bitstream("unknown block type")};
        }
    }
};

// Decodes one plane from the reader's current position and leaves the reader at the start of the
// next. On error the rows finished so far stay in the plane.
BinkStatus decode_plane(BinkVideoDecoder& dec, BitReader& br, uint32_t index, bool chroma)
{
    BinkPlane& plane = dec.planes[index];
    BinkVideoState& st = *dec.state;
    // Has to happen before the first block is written, because motion_copy expects the whole plane
    // as the last frame left it.
    st.previous.assign(plane.bytes.begin(), plane.bytes.end());

    // Rounded up so a partly visible block is still coded: width 20 gives 27 / 8 = 3 luma blocks
    // and 35 / 16 = 2 chroma blocks, as a chroma block spans 16 luma pixels.
    const uint32_t bw = chroma ? (dec.width + 15) / 16 : (dec.width + 7) / 8;
    const uint32_t bh = chroma ? (dec.height + 15) / 16 : (dec.height + 7) / 8;
    // Rounds down, unlike the stored chroma plane: width 21 gives 10 here but an 11-pixel plane.
    // It only feeds the count widths in setup_bundles, where a different value could shift the
    // reading of the bits that follow.
    const uint32_t pw = chroma ? dec.width / 2 : dec.width;
    setup_bundles(st, br, pw, bw);

    PlaneDecode pd{br, st, plane.bytes.data(), st.previous.data(), plane.bytes.size(), plane.stride};
    const uint64_t total = br.size_bits();
    for (uint32_t by = 0; by < bh; ++by) {
        // Only used-up bundles get new values, so a bundle may carry what is left from one block
        // row to the next.
        if (auto s = refill_bundles(st, br, dec.revision); !s) return s;
        const size_t row_offset = size_t{by} * 8 * plane.stride;
        for (uint32_t bx = 0; bx < bw;) {
            int16_t kind;
            if (!st.bundles[kBlockKinds].take(kind)) return Unexpected{exhausted()};
            // A scaled block covers two block rows and its kind appears in both. The even row drew
            // all 16 lines, so the odd row consumes the kind and steps over two columns without
            // drawing.
            if (kind == kScaled && (by & 1)) {
                bx += 2;
                continue;
            }
            if (auto s = pd.block(kind, row_offset + size_t{bx} * 8); !s) return s;
            bx += kind == kScaled ? 2 : 1;
        }
        // Checked once per block row, so the blocks of the row that ran over are already drawn
        // when the error is returned. Ending exactly at `total` is valid.
        if (br.pos() > total)
            return Unexpected{BinkError::invalid_bitstream("plane data runs past the end of the frame")};
    }
    // The next plane starts on a 32-bit boundary; without this its symbol maps would be read from
    // leftover bits.
    br.align32();
    return Ok{};
}

}  // namespace

// Defaulted here and not in the header, because destroying or moving the unique_ptr needs the
// complete BinkVideoState, which the header only declares.
BinkVideoDecoder::BinkVideoDecoder() = default;
BinkVideoDecoder::~BinkVideoDecoder() = default;
BinkVideoDecoder::BinkVideoDecoder(BinkVideoDecoder&&) noexcept = default;
BinkVideoDecoder& BinkVideoDecoder::operator=(BinkVideoDecoder&&) noexcept = default;

BinkVideoDecoder bink_video_decoder_new(const BinkHeader& header)
{
    BinkVideoDecoder d;
    d.width = header.width;
    d.height = header.height;
    d.revision = header.revision;
    d.alpha = header.has_alpha();
    d.greyscale = header.greyscale();
    // Half size rounded up, so an odd last column or row has a chroma sample: width 21 gives 11,
    // and x = 20 reads sample 10.
    const uint32_t cw = d.width - d.width / 2;
    const uint32_t ch = d.height - d.height / 2;
    d.planes[kBinkLuma] = make_plane(d.width, d.height, 0);
    // 128 is the zero point of chroma. A greyscale movie never decodes these planes, so they keep
    // it and the conversion yields pure grey.
    d.planes[kBinkPlaneU] = make_plane(cw, ch, 128);
    d.planes[kBinkPlaneV] = make_plane(cw, ch, 128);
    if (d.alpha) d.planes[kBinkAlpha] = make_plane(d.width, d.height, 255);
    d.state = std::make_unique<BinkVideoState>();
    build_quant_tables(d.state->intra_quant, d.state->inter_quant);
    // Luma is the largest plane (alpha only equals it), so the per-plane snapshot does not
    // reallocate.
    d.state->previous.reserve(d.planes[kBinkLuma].bytes.size());
    return d;
}

// Plane order in a packet is alpha if present, luma, then the two chroma planes. An error returns
// at once, so the planes after the failing one keep their previous content.
BinkStatus decode_video_frame(BinkVideoDecoder& dec, std::span<const uint8_t> packet)
{
    BitReader br(packet);
    const uint64_t total = br.size_bits();
    if (total == 0) return Ok{};
    if (dec.alpha) {
        if (dec.revision >= 'i') br.set_pos(32);
        if (auto s = decode_plane(dec, br, kBinkAlpha, false); !s) return s;
    }
    // From revision 'i' on, 32 bits precede the luma data, just as 32 precede alpha above. They
    // have to be passed over even when there is no alpha plane.
    if (dec.revision > 'h') br.skip(32);
    if (auto s = decode_plane(dec, br, kBinkLuma, false); !s) return s;
    // A packet may end after luma, or after the first chroma plane; the planes left out keep the
    // previous frame's pixels.
    if (br.pos() >= total || dec.greyscale) return Ok{};
    // From 'h' on the chroma planes come V first.
    const bool v_first = dec.revision >= 'h';
    if (auto s = decode_plane(dec, br, v_first ? kBinkPlaneV : kBinkPlaneU, true); !s) return s;
    if (br.pos() >= total) return Ok{};
    return decode_plane(dec, br, v_first ? kBinkPlaneU : kBinkPlaneV, true);
}

namespace {

// The conversion's terms by sample value, and a limiter indexed by the
// shifted sum; the sums lie within -277..534.
struct YuvTables {
    // Products in fixed point with 8 fraction bits, so a pixel costs only lookups and additions.
    std::array<int32_t, 256> y{}, rv{}, gu{}, gv{}, bu{};
    std::array<uint8_t, 1024> clamp{};
    static constexpr int kClampBias = 384;

    YuvTables()
    {
        for (int i = 0; i < 256; ++i) {
            // Equals 298 * (i - 16) + 128: video black is 16 and the 128 rounds the later shift by
            // 8. i = 16 gives 128, which shifts to 0; i = 235 gives 65390, which shifts to 255.
            y[i] = 298 * i - 4640;
            rv[i] = 409 * (i - 128);
            gu[i] = -100 * (i - 128);
            gv[i] = -208 * (i - 128);
            bu[i] = 516 * (i - 128);
        }
        for (int i = 0; i < 1024; ++i) clamp[i] = static_cast<uint8_t>(std::clamp(i - kClampBias, 0, 255));
    }
    // The bias makes negative sums valid indices: -277 maps to 107 and 534 to 918, both inside the
    // 1024 entries. A sum of -4640 shifts to -19, index 365, and yields 0.
    uint8_t limit(int32_t sum) const { return clamp[(sum >> 8) + kClampBias]; }
};

// Built on the first call and shared by later ones; the language guarantees a single
// initialisation even with several threads.
const YuvTables& yuv_tables()
{
    static const YuvTables t;
    return t;
}

}  // namespace

void write_rgba(const BinkVideoDecoder& dec, std::span<uint8_t> out)
{
    // Widened before multiplying so the product is formed in size_t. The check precedes the first
    // write, so a short buffer is never partly filled.
    const size_t need = size_t{dec.width} * dec.height * 4;
    if (out.size() < need) {
        std::fputs("RGBA buffer too small\n", stderr);
        std::abort();
    }
    const YuvTables& t = yuv_tables();
    const BinkPlane& luma = dec.planes[kBinkLuma];
    const BinkPlane& pu = dec.planes[kBinkPlaneU];
    const BinkPlane& pv = dec.planes[kBinkPlaneV];
    const BinkPlane* alpha = dec.alpha ? &dec.planes[kBinkAlpha] : nullptr;
    uint8_t* o = out.data();
    for (uint32_t y = 0; y < dec.height; ++y) {
        const uint8_t* yr = luma.bytes.data() + size_t{y} * luma.stride;
        // One chroma row serves two picture rows, and likewise for columns below, without
        // interpolation.
        const uint8_t* ur = pu.bytes.data() + size_t{y / 2} * pu.stride;
        const uint8_t* vr = pv.bytes.data() + size_t{y / 2} * pv.stride;
        const uint8_t* ar = alpha ? alpha->bytes.data() + size_t{y} * alpha->stride : nullptr;
        for (uint32_t x = 0; x < dec.width; ++x) {
            const int32_t base = t.y[yr[x]];
            const uint8_t u = ur[x / 2];
            const uint8_t v = vr[x / 2];
            // Worked example: Y 81, U 90, V 240 gives base 19498. Red is 19498 + 45808 = 65306,
            // shifted to 255; green is 19498 + 3800 - 23296 = 2, shifted to 0; blue is 19498 -
            // 19608 = -110, limited to 0.
            o[0] = t.limit(base + t.rv[v]);
            o[1] = t.limit(base + t.gu[u] + t.gv[v]);
            o[2] = t.limit(base + t.bu[u]);
            o[3] = ar ? ar[x] : 255;
            o += 4;
        }
    }
}

std::vector<uint8_t> frame_to_rgba(const BinkVideoDecoder& dec)
{
    std::vector<uint8_t> out(size_t{dec.width} * dec.height * 4);
    write_rgba(dec, out);
    return out;
}

void write_rgba(const BinkVideoDecoder& dec, RgbaImage& out)
{
    // The pixel count is tested as well as the dimensions, so an image whose buffer does not match
    // its stated size is rebuilt and does not reach the abort in the span overload.
    if (out.width != dec.width || out.height != dec.height || out.pixels.size() != size_t{dec.width} * dec.height * 4) {
        out = RgbaImage(dec.width, dec.height);
    }
    write_rgba(dec, out.pixels);
}

}  // namespace vask
