/*
 * Builds movies in memory: it packs video frames and audio packets bit by bit and wraps them in a
 * container with an offset table. For video, encode_picture lets plan_plane choose a code for the
 * blocks of a plane and replay it on a model of the decoder's picture, and encode_frame then turns
 * the codes into bits. Planning is what moves the model forward, so pictures must go through one
 * BinkVideoWriter in display order; a direct encode_frame call leaves the model as it was. Input
 * that the bit layout cannot hold is mostly rejected by throwing BinkWriterError through fail().
 */
#include "tools/bink_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/bytes.hpp"

namespace vask {

namespace {

// Prefix codes, indexed by table and then by symbol. BinkBitWriter::put sends the lowest bit
// first, so the codes are stored in that order too: in table 1, symbol 0 is the single bit 0, and
// symbol 1 is code 1 in four bits, sent as 1, 0, 0, 0.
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
// Bit counts for kCodes at the same indices. The two tables must change together, or one code
// could become the start of another and the stream could no longer be split into symbols.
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
// Fill order of a run block: row-major positions.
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

// Coding order of coefficients: row-major position of coefficient number i.
constexpr uint8_t kScan[64] = {0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15, 20, 21, 28, 29, 22, 23,
                               30, 31, 16, 17, 24, 25, 32, 33, 40, 41, 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59,
                               18, 19, 26, 27, 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63};

// Band limits in hertz. They must stay in rising order, because bink_audio_band_edges turns them
// into consecutive band edges.
constexpr uint32_t kCriticalFrequencies[] = {100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270, 1480,  1720,
                                             2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};
// Run lengths in groups of eight coefficients, so entry 0 spans 16 and entry 15 spans 512. The
// search in encode_bink_audio_packet starts at the last entry and relies on the rising order to
// find the widest run first.
constexpr uint32_t kRunTable[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

// Number of bits needed to hold v: 0 gives 0, 1 gives 1, 255 gives 8 and 256 gives 9. Most width
// fields in this format are filled from it.
uint32_t bit_length(uint32_t v)
{
    return v == 0 ? 0 : 32 - static_cast<uint32_t>(std::countl_zero(v));
}
uint32_t align16(uint32_t v)
{
    return (v + 15) & ~15u;
}

[[noreturn]] void fail(const char* what)
{
    throw BinkWriterError(what);
}

// 29-bit float: 5 bits exponent, 23 bits mantissa, sign; value = m * 2^(e - 23).
void put_float29(BinkBitWriter& w, float value)
{
    double mag = std::fabs(static_cast<double>(value));
    // Looks for the smallest exponent whose mantissa still fits 23 bits after rounding; the bound
    // ends in .5 because 8388607.5 would round up to 2^23. For 1.0, e = 0 gives 8388608, which is
    // too large, so e = 1 and the mantissa is 4194304.
    uint32_t e = 0;
    while (e < 31 && std::ldexp(mag, 23 - static_cast<int>(e)) >= 8388607.5) ++e;
    double m = std::round(std::ldexp(mag, 23 - static_cast<int>(e)));
    // The exponent stops at 31, so magnitudes that are still too large saturate at the biggest
    // mantissa.
    uint32_t mant = static_cast<uint32_t>(std::min(m, 8388607.0));
    w.put(e, 5);
    w.put(mant, 23);
    // A value that rounds to mantissa 0 gets no sign, so a tiny negative number becomes plain
    // zero.
    w.put_bit(value < 0 && mant != 0);
}

}  // namespace

// Appends the low bits of value, lowest first, filling bytes from bit 0 upwards. On an empty
// writer, put(5, 3) sends 1, 0, 1 and leaves the byte 0x05. Since value has 32 bits, bits must not
// exceed 32.
void BinkBitWriter::put(uint32_t value, uint32_t bits)
{
    for (uint32_t i = 0; i < bits; ++i) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1u << (bits_ % 8)));
        ++bits_;
    }
}

// Pads with zero bits up to the next 32-bit boundary; a writer that is already on one, or empty,
// gains nothing.
void BinkBitWriter::align32()
{
    while (bits_ % 32 != 0) put(0, 1);
}

// ---- container ----

std::vector<uint8_t> write_bink_movie(const BinkWriterMovie& movie)
{
    const uint32_t tracks = static_cast<uint32_t>(movie.tracks.size());
    const uint32_t frames = static_cast<uint32_t>(movie.video.size());
    // The frame bodies are built before any header byte, because the header holds the largest body
    // size and the offset table needs the size of every body.
    std::vector<std::vector<uint8_t>> bodies(frames);
    uint32_t largest = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        ByteWriter b;
        for (const BinkWriterTrack& t : movie.tracks) {
            static const std::vector<uint8_t> none;
            // Both arms of the conditional are const lvalues of the same type, so p refers to the
            // packet without copying it. A track with fewer packets than there are frames
            // contributes a size of 0 and no bytes.
            const std::vector<uint8_t>& p = f < t.packets.size() ? t.packets[f] : none;
            b.put(static_cast<uint32_t>(p.size()));
            b.put_bytes(p);
        }
        b.put_bytes(movie.video[f]);
        // Offsets must be even (bit 0 marks keyframes): an odd frame gets a zero byte on its video packet.
        bodies[f] = b.take();
        if (bodies[f].size() % 2 != 0) bodies[f].push_back(0);
        largest = std::max(largest, static_cast<uint32_t>(bodies[f].size()));
    }
    ByteWriter w;
    w.put_string("BIK");
    w.put(movie.revision);
    w.put(uint32_t{0});
    w.put(frames);
    w.put(largest);
    w.put(frames);
    w.put(movie.width);
    w.put(movie.height);
    w.put(movie.rate_num);
    w.put(movie.rate_den);
    w.put(movie.video_flags);
    w.put(tracks);
    for (const BinkWriterTrack& t : movie.tracks) w.put(t.largest_decoded_size);
    for (const BinkWriterTrack& t : movie.tracks) {
        uint16_t flags = t.flags_extra;
        if (!t.rdft) flags |= 0x1000;
        if (t.stereo) flags |= 0x2000;
        w.put(t.sample_rate);
        w.put(flags);
    }
    for (const BinkWriterTrack& t : movie.tracks) w.put(t.track_id);
    // The first body starts after 44 fixed bytes (the tag with its revision, then ten 4-byte
    // fields), 12 bytes per track (decoded size, rate with flags, id) and 4 bytes per offset. One
    // track and two frames give 44 + 12 + 12 = 68. A header field added or removed here has to be
    // matched in this sum.
    uint64_t offset = 44 + 12ull * tracks + 4ull * (frames + 1);
    // Writes one offset more than there are frames; the last one is the end of the final body.
    // Only the first frame's offset is marked as a keyframe, so a start of 68 is stored as 69.
    for (uint32_t f = 0; f <= frames; ++f) {
        w.put(static_cast<uint32_t>(offset) | (f == 0 && frames > 0 ? 1u : 0u));
        if (f < frames) offset += bodies[f].size();
    }
    for (const auto& b : bodies) w.put_bytes(b);
    return w.take();
}

// ---- audio ----

uint32_t bink_audio_frame_length(uint32_t sample_rate)
{
    // Coefficients per block and channel: 8000 Hz gives 512, 22050 Hz gives 1024 and 44100 Hz
    // gives 2048.
    return sample_rate < 22050 ? 512 : sample_rate < 44100 ? 1024 : 2048;
}

// Splits the coefficients from 2 up to the frame length into bands; band k runs from edges[k] up
// to but not including edges[k + 1]. It starts at 2 because coefficients 0 and 1 are stored as
// floats outside the bands.
std::vector<uint32_t> bink_audio_band_edges(uint32_t sample_rate)
{
    const uint32_t n = bink_audio_frame_length(sample_rate);
    const uint32_t half = sample_rate - sample_rate / 2;
    std::vector<uint32_t> edges{2};
    // Scales a limit in hertz to a coefficient index and rounds it down to an even one. At 44100
    // Hz, 100 Hz becomes 100 * 2048 / 22050 = 9, then 8. Limits at or above half the sample rate
    // are dropped, so low rates have fewer bands: 18 at 8000 Hz against 25 at 44100 Hz.
    for (uint32_t f : kCriticalFrequencies)
        if (f < half) edges.push_back(static_cast<uint32_t>((uint64_t{f} * n) / half) & ~1u);
    edges.push_back(n);
    return edges;
}

// Step size for a quantiser index: index 0 gives 1, and each further index multiplies the step by
// about 1.165.
float bink_audio_quantiser(uint32_t index)
{
    return std::pow(10.0f, static_cast<float>(index) * 0.0664f);
}

// For each channel of each block, writes two floats, one quantiser index per band, and then the
// quantised values in runs that share a bit width. The finished bits follow a 32-bit count of the
// bytes they decode to.
std::vector<uint8_t> encode_bink_audio_packet(uint32_t sample_rate, bool stereo,
                                              const std::vector<BinkAudioBlock>& blocks)
{
    if (sample_rate == 0) fail("audio sample rate 0");
    const uint32_t n = bink_audio_frame_length(sample_rate);
    const std::vector<uint32_t> edges = bink_audio_band_edges(sample_rate);
    const uint32_t bands = static_cast<uint32_t>(edges.size() - 1);
    const uint32_t channels = stereo ? 2 : 1;
    BinkBitWriter w;
    for (const BinkAudioBlock& block : blocks) {
        w.put(0, 2);
        for (uint32_t c = 0; c < channels; ++c) {
            // Works on a copy, so a short coefficient list can be filled up with zeros, or a long
            // one cut to n, without changing the caller's block.
            std::vector<float> x = block.coefficients[c];
            x.resize(n, 0.0f);
            put_float29(w, x[0]);
            put_float29(w, x[1]);
            // Per band the smallest quantiser that keeps every value inside 15 bits.
            std::vector<uint32_t> qi(bands, 0);
            for (uint32_t k = 0; k < bands; ++k) {
                // A peak of 100000 needs a step of at least 3.05: index 7 gives about 2.92 and
                // index 8 about 3.40, so 8 is chosen. The search ends at 95, and the clamp further
                // down catches what is still too large there.
                float peak = 0;
                for (uint32_t i = edges[k]; i < edges[k + 1]; ++i) peak = std::max(peak, std::fabs(x[i]));
                while (qi[k] < 95 && peak / bink_audio_quantiser(qi[k]) > 32767.0f) ++qi[k];
                w.put(qi[k], 8);
            }
            std::vector<int32_t> v(n, 0);
            for (uint32_t k = 0; k < bands; ++k)
                for (uint32_t i = edges[k]; i < edges[k + 1]; ++i) {
                    float q = std::round(x[i] / bink_audio_quantiser(qi[k]));
                    v[i] = static_cast<int32_t>(std::clamp(q, -32767.0f, 32767.0f));
                }
            // Runs pay no attention to band edges. They start at 2, after the two float
            // coefficients, and go on to n without a gap.
            uint32_t i = 2;
            while (i < n) {
                // Long runs only for silence: the widest run table entry whose span is all zero.
                int code = -1;
                // The span is cut off at n, so a silent tail of any length matches entry 15 at
                // once. A wholly silent block of 2048 takes four such runs, from 2, 514, 1026 and
                // 1538.
                for (int t = 15; t >= 0; --t) {
                    uint32_t j = std::min(n, i + 8 * kRunTable[t]);
                    if (std::all_of(v.begin() + i, v.begin() + j, [](int32_t a) { return a == 0; })) {
                        code = t;
                        break;
                    }
                }
                // Without a silent span from the table, a run is a single group of eight, or fewer
                // at the end; the flag bit 0 below stands for that length.
                uint32_t j = code >= 0 ? std::min(n, i + 8 * kRunTable[code]) : std::min(n, i + 8);
                if (code >= 0) {
                    w.put_bit(true);
                    w.put(static_cast<uint32_t>(code), 4);
                } else {
                    w.put_bit(false);
                }
                uint32_t peak = 0;
                // The values of a run share the width of its largest magnitude. Quantised values
                // are clamped to 32767, so the width is at most 15 and fits its four bits.
                for (uint32_t a = i; a < j; ++a) peak = std::max(peak, static_cast<uint32_t>(std::abs(v[a])));
                const uint32_t width = bit_length(peak);
                w.put(width, 4);
                // A width of 0 already says that the run is silent, so no values follow it.
                if (width > 0)
                    for (; i < j; ++i) {
                        w.put(static_cast<uint32_t>(std::abs(v[i])), width);
                        // Zero has no sign bit; writing one would shift all the bits after it.
                        if (v[i] != 0) w.put_bit(v[i] < 0);
                    }
                i = j;
            }
        }
        // Padding comes after all channels of a block, so every block starts on a 32-bit boundary
        // but the second channel need not.
        w.align32();
    }
    ByteWriter out;
    // Size of the decoded audio in bytes, at two bytes per sample. A block counts for n - n / 16
    // samples, so a mono block at 44100 Hz gives 1920 samples or 3840 bytes. make_solid_movie
    // relies on the same count.
    out.put(static_cast<uint32_t>(blocks.size() * (n - n / 16) * channels * 2));
    out.put_bytes(w.bytes());
    return out.take();
}

// Makes a block with one coefficient set per channel. An index beyond the frame length leaves the
// block silent, and right is ignored for mono.
BinkAudioBlock bink_audio_tone_block(uint32_t sample_rate, bool stereo, uint32_t index, float left, float right)
{
    const uint32_t n = bink_audio_frame_length(sample_rate);
    BinkAudioBlock b;
    for (uint32_t c = 0; c < (stereo ? 2u : 1u); ++c) {
        b.coefficients[c].assign(n, 0.0f);
        if (index < n) b.coefficients[c][index] = c == 0 ? left : right;
    }
    return b;
}

// ---- video ----

BinkPlaneGeometry bink_plane_geometry(uint32_t width, uint32_t height, uint32_t plane)
{
    // Planes 1 and 2 are halved with rounding up, and stride and rows are padded to multiples of
    // 16. For a width of 20, luma has 3 blocks in a stride of 32, and chroma is 10 wide with 2
    // blocks in a stride of 16.
    BinkPlaneGeometry g;
    const bool chroma = plane == 1 || plane == 2;
    g.width = chroma ? width - width / 2 : width;
    g.height = chroma ? height - height / 2 : height;
    g.blocks_x = chroma ? (width + 15) / 16 : (width + 7) / 8;
    g.blocks_y = chroma ? (height + 15) / 16 : (height + 7) / 8;
    g.stride = align16(g.width);
    g.rows = align16(g.height);
    return g;
}

// Maps to the limited range: black becomes 16, 128, 128 and white becomes 235, 128, 128. The
// chroma weights of each row add up to zero, which is why greys land on 128.
void bink_rgb_to_yuv(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, uint8_t& u, uint8_t& v)
{
    const double yy = 16.0 + (65.738 * r + 129.057 * g + 25.064 * b) / 256.0;
    const double uu = 128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0;
    const double vv = 128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0;
    y = static_cast<uint8_t>(std::clamp(std::lround(yy), 0L, 255L));
    u = static_cast<uint8_t>(std::clamp(std::lround(uu), 0L, 255L));
    v = static_cast<uint8_t>(std::clamp(std::lround(vv), 0L, 255L));
}

BinkPicture bink_picture_from_rgba(const RgbaImage& image)
{
    const uint32_t w = image.width, h = image.height;
    BinkPicture pic;
    pic.planes[0].resize(size_t{w} * h);
    pic.planes[3].resize(size_t{w} * h);
    const uint32_t cw = w - w / 2, ch = h - h / 2;
    // Chroma is the mean over 2x2 pixels, and count records how many pixels really fell into each
    // cell. A 3x3 image gives cells of 4, 2, 2 and 1 pixels, so odd edges are not darkened by
    // pixels that do not exist.
    std::vector<uint32_t> su(size_t{cw} * ch, 0), sv(su.size(), 0), count(su.size(), 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* px = image.at(x, y);
            uint8_t yy, uu, vv;
            bink_rgb_to_yuv(px[0], px[1], px[2], yy, uu, vv);
            pic.planes[0][size_t{y} * w + x] = yy;
            pic.planes[3][size_t{y} * w + x] = px[3];
            const size_t c = size_t{y / 2} * cw + x / 2;
            su[c] += uu;
            sv[c] += vv;
            ++count[c];
        }
    pic.planes[1].resize(su.size());
    pic.planes[2].resize(su.size());
    for (size_t c = 0; c < su.size(); ++c) {
        // Adding half the count before dividing rounds to nearest instead of down.
        pic.planes[1][c] = static_cast<uint8_t>((su[c] + count[c] / 2) / std::max(count[c], 1u));
        pic.planes[2][c] = static_cast<uint8_t>((sv[c] + count[c] / 2) / std::max(count[c], 1u));
    }
    return pic;
}

namespace {

// The values index RowData::values and the field widths in encode_plane, and they are also the
// order in which the bundles are written. Reordering them changes the stream.
enum Bundle : uint32_t { kKinds, kSubKinds, kColours, kPatterns, kMotionX, kMotionY, kIntraDc, kInterDc, kRuns };

// One node of the coefficient tree, starting at number k. Mode 0 covers 20 coefficients, mode 1
// covers 16, mode 2 covers 4 and mode 3 a single one. The pair 0, 0 marks a used-up entry; it
// cannot be mistaken for a real one, because the mode 0 ranges start at 4, 24 and 44.
struct CoefEntry {
    uint8_t k;
    uint8_t mode;
};

// Mirrors the decoder's walk over the coefficient list and writes the bit it
// reads at every step. `significant(k, thr)` tells whether coefficient number k
// is still uncoded and at least thr in magnitude; `code(k)` writes one value
// and returns false when the block must stop there.
template <class Significant, class Code>
bool walk_list(BinkBitWriter& w, CoefEntry (&list)[128], uint32_t& start, uint32_t& end, int32_t thr,
               Significant significant, Code code)
{
    auto any = [&](uint32_t from, uint32_t count) {
        for (uint32_t k = from; k < from + count && k < 64; ++k)
            if (significant(k, thr)) return true;
        return false;
    };
    // Handles four neighbours. Those still below the threshold go to the front of the list as
    // single entries; the current pass has already gone by that place, so they come up first in
    // the next pass with its lower threshold.
    auto group = [&](uint32_t k) {
        for (uint32_t i = k; i < k + 4; ++i) {
            if (!significant(i, thr)) {
                w.put_bit(true);
                if (start == 0) fail("coefficient list overflow");
                list[--start] = {static_cast<uint8_t>(i), 3};
            } else {
                w.put_bit(false);
                if (!code(i)) return false;
            }
        }
        return true;
    };
    // pos is local, while start and end belong to the caller, so the list keeps its shape from one
    // bit plane to the next.
    uint32_t pos = start;
    while (pos < end) {
        const CoefEntry e = list[pos];
        if (e.k == 0 && e.mode == 0) {
            ++pos;
            continue;
        }
        const uint32_t span = e.mode == 0 ? 20 : e.mode == 1 ? 16 : e.mode == 2 ? 4 : 1;
        const bool sig = any(e.k, span);
        w.put_bit(sig);
        // A range with nothing to code costs one 0 bit and stays in the list for the next
        // threshold.
        if (!sig) {
            ++pos;
            continue;
        }
        switch (e.mode) {
            case 0:
                // pos stays where it is, so the remaining 16 coefficients are looked at again in
                // this same pass. Entry 4 in mode 0 codes 4 to 7 and becomes 8 in mode 1, covering
                // 8 to 23.
                list[pos] = {static_cast<uint8_t>(e.k + 4), 1};
                if (!group(e.k)) return false;
                break;
            case 1:
                // Splits 16 coefficients into four groups of four. The first replaces this entry
                // and is visited next; the other three go to the end and are reached later in this
                // pass, since the loop tests the growing end.
                list[pos].mode = 2;
                for (uint32_t d = 4; d <= 12; d += 4) {
                    if (end > 127) fail("coefficient list overflow");
                    list[end++] = {static_cast<uint8_t>(e.k + d), 2};
                }
                break;
            case 2:
                list[pos++] = {0, 0};
                if (!group(e.k)) return false;
                break;
            default:
                list[pos++] = {0, 0};
                if (!code(e.k)) return false;
                break;
        }
    }
    return true;
}

// Writes coefficients 1 to 63, from the highest bit plane down; the DC at index 0 travels in its
// own bundle. The array is indexed by coefficient number, not by position in the block, unlike the
// residue, which goes through kScan.
void put_dct(BinkBitWriter& w, const std::array<int32_t, 64>& c)
{
    uint32_t peak = 0;
    for (uint32_t k = 1; k < 64; ++k) peak = std::max(peak, static_cast<uint32_t>(std::abs(c[k])));
    if (peak > 32767) fail("DCT coefficient beyond 15 bits");
    const uint32_t n = bit_length(peak);
    w.put(n, 4);
    // With no AC coefficients, the zero width ends the data and no list bits follow.
    if (n == 0) return;
    CoefEntry list[128] = {};
    // The list starts in the middle of the array because walk_list grows it at both ends. Three
    // ranges of 20 cover 4 to 63, and three single entries cover 1 to 3.
    uint32_t start = 64, end = 70;
    list[64] = {4, 0};
    list[65] = {24, 0};
    list[66] = {44, 0};
    list[67] = {1, 3};
    list[68] = {2, 3};
    list[69] = {3, 3};
    bool done[64] = {};
    for (int b = static_cast<int>(n) - 1; b >= 0; --b) {
        auto significant = [&](uint32_t k, int32_t thr) { return !done[k] && std::abs(c[k]) >= thr; };
        auto code = [&](uint32_t k) {
            const uint32_t mag = static_cast<uint32_t>(std::abs(c[k]));
            // Larger values were finished in higher planes, so the magnitude lies between 2^b and
            // 2^(b+1) - 1 and its top bit is already known. For -6, coded at b = 2, this writes 6
            // - 4 = 2 in two bits, followed by a sign bit of 1.
            if (b > 0) w.put(mag - (1u << b), static_cast<uint32_t>(b));
            w.put_bit(c[k] < 0);
            done[k] = true;
            return true;
        };
        walk_list(w, list, start, end, int32_t{1} << b, significant, code);
    }
}

// Writes a residue and returns what the decoder will add (it may stop early).
std::array<int32_t, 64> put_residue(BinkBitWriter& w, const std::array<int16_t, 64>& res, uint8_t mask_count)
{
    uint32_t peak = 0;
    for (int16_t v : res) peak = std::max(peak, static_cast<uint32_t>(std::abs(v)));
    if (peak > 255) fail("residue beyond 8 bits");
    // Index of the highest used bit plane; a peak of 255 gives 7, the most that three bits can
    // hold. A residue of all zeros gives 0 and still walks one plane.
    const uint32_t e = peak == 0 ? 0 : bit_length(peak) - 1;
    w.put(mask_count & 127u, 7);
    w.put(e, 3);
    std::array<int32_t, 64> applied{};
    // Budget of set bits the decoder will apply. It is tested after a bit has been applied, so a
    // mask_count of 0 still lets one through and 63 lets 64 through.
    int32_t r = mask_count & 127;
    CoefEntry list[128] = {};
    uint32_t start = 64, end = 68;
    list[64] = {4, 0};
    list[65] = {24, 0};
    list[66] = {44, 0};
    // Unlike in put_dct, coefficient 0 belongs to the data, so the first four form an ordinary
    // group.
    list[67] = {0, 2};
    std::vector<uint8_t> nonzero;
    bool coded[64] = {};
    for (int32_t mask = int32_t{1} << e; mask != 0; mask >>= 1) {
        // Coefficients found in earlier planes are refined before new ones are looked for. A
        // residue of 5 starts as 4 in plane 4, gets a 0 bit in plane 2 and a 1 bit in plane 1,
        // ending at 5; if the budget runs out before that, the decoder keeps 4.
        for (uint8_t p : nonzero) {
            const bool bit = (std::abs(res[p]) & mask) != 0;
            w.put_bit(bit);
            if (bit) {
                applied[p] += applied[p] < 0 ? -mask : mask;
                if (r <= 0) return applied;
                --r;
            }
        }
        auto significant = [&](uint32_t k, int32_t thr) { return !coded[k] && std::abs(res[kScan[k]]) >= thr; };
        auto code = [&](uint32_t k) {
            const uint8_t p = kScan[k];
            coded[k] = true;
            nonzero.push_back(p);
            w.put_bit(res[p] < 0);
            applied[p] = res[p] < 0 ? -mask : mask;
            if (r <= 0) return false;
            --r;
            return true;
        };
        // A false result means the budget is spent. Nothing more may be written, because the
        // decoder stops reading this block at the same bit.
        if (!walk_list(w, list, start, end, mask, significant, code)) return applied;
    }
    return applied;
}

// What one block row puts in each bundle, and the bits its blocks read straight from the stream.
struct RowData {
    // Indexed by Bundle. encode_plane writes these values ahead of the direct bits of the row that
    // uses them.
    std::array<std::vector<int32_t>, 9> values;
    BinkBitWriter direct;
};

void push_colour(RowData& row, uint8_t c)
{
    row.values[kColours].push_back(c);
}

// Follows the pixels along the chosen fill order as runs and literal stretches. The order 7, 7, 7,
// 1, 2, 5, 5 becomes a run of three 7s (length value 2, flag 1, one colour), then a literal
// stretch of 1 and 2 (length value 1, flag 0, two colours), then a run of 5s.
void code_run(RowData& row, const BinkBlockCode& b)
{
    const uint8_t* order = kRunPatterns[b.run_pattern & 15];
    row.direct.put(b.run_pattern & 15u, 4);
    uint32_t i = 0;
    // Stops at 63 because a last single pixel has no length or flag; its colour is added after the
    // loop.
    while (i < 63) {
        const uint32_t left = 64 - i;
        uint32_t same = 1;
        while (same < 16 && same < left && b.pixels[order[i + same]] == b.pixels[order[i]]) ++same;
        if (same >= 2) {
            row.values[kRuns].push_back(static_cast<int32_t>(same - 1));
            row.direct.put_bit(true);
            push_colour(row, b.pixels[order[i]]);
            i += same;
            continue;
        }
        // Literal stretch up to the next pair of equal neighbours.
        uint32_t len = 1;
        // Lengths stop at 16, since length - 1 has to fit a four-bit symbol.
        while (len < 16 && len < left && !(len + 1 < left && b.pixels[order[i + len]] == b.pixels[order[i + len + 1]]))
            ++len;
        row.values[kRuns].push_back(static_cast<int32_t>(len - 1));
        row.direct.put_bit(false);
        for (uint32_t k = 0; k < len; ++k) push_colour(row, b.pixels[order[i + k]]);
        i += len;
    }
    if (i == 63) push_colour(row, b.pixels[order[63]]);
}

// Stores two colours and one byte per row, with the leftmost pixel in bit 0. The first pixel's
// colour is the one for 0 bits, so a row a, c, c, a, a, a, a, a gives 6. In a block of one colour
// both stored colours are equal and the row bytes are 0.
void code_pattern(RowData& row, const BinkBlockCode& b)
{
    const uint8_t a = b.pixels[0];
    uint8_t c = a;
    for (uint8_t p : b.pixels)
        if (p != a) c = p;
    push_colour(row, a);
    push_colour(row, c);
    for (uint32_t y = 0; y < 8; ++y) {
        int32_t bits = 0;
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t p = b.pixels[y * 8 + x];
            if (p != a && p != c) fail("pattern block with more than two colours");
            if (p != a) bits |= 1 << x;
        }
        row.values[kPatterns].push_back(bits);
    }
}

void code_intra(RowData& row, const BinkDctCode& d)
{
    // The same range as the 11-bit first value in put_dc. The DC goes to its bundle here because
    // put_dct leaves index 0 out.
    if (d.coefficients[0] < 0 || d.coefficients[0] > 2047) fail("intra DC outside 0..2047");
    row.values[kIntraDc].push_back(d.coefficients[0]);
    put_dct(row.direct, d.coefficients);
    row.direct.put(d.quant & 15u, 4);
}

void code_motion(RowData& row, const BinkBlockCode& b)
{
    // Magnitudes are sent as four-bit symbols or in a four-bit field, and put_symbol would
    // silently mask anything larger.
    if (std::abs(b.motion_x) > 15 || std::abs(b.motion_y) > 15) fail("motion offset beyond 15");
    row.values[kMotionX].push_back(b.motion_x);
    row.values[kMotionY].push_back(b.motion_y);
}

// Codes the 8x8 source of a scaled block. Kinds that depend on the previous frame, and nested
// scaling, end in the default branch and throw.
void code_source(RowData& row, BinkBlockKind kind, const BinkBlockCode& b)
{
    switch (kind) {
        case BinkBlockKind::Run:
            code_run(row, b);
            break;
        case BinkBlockKind::Intra:
            code_intra(row, b.dct);
            break;
        case BinkBlockKind::Fill:
            push_colour(row, b.colour);
            break;
        case BinkBlockKind::Pattern:
            code_pattern(row, b);
            break;
        case BinkBlockKind::Raw:
            for (uint8_t p : b.pixels) push_colour(row, p);
            break;
        default:
            fail("bad scaled sub-block kind");
    }
}

}  // namespace

namespace {

struct PlaneWriter {
    BinkBitWriter& w;
    uint8_t table;
    uint8_t revision;
    uint32_t last_high = 0;

    // Masks v to four bits, so callers have to keep values within 0 to 15 themselves.
    void put_symbol(uint32_t v) { w.put(kCodes[table][v & 15], kLengths[table][v & 15]); }

    // Every map is the identity, coded with the chosen prefix table.
    void put_map()
    {
        w.put(table, 4);
        if (table == 0) return;
        w.put_bit(true);  // explicit list of one value; the rest fill in increasing order
        w.put(0, 3);
        w.put(0, 4);
    }

    // Sends the high four bits first. Before revision 'i' the byte is a sign and magnitude around
    // 128: 200 becomes 72, and 100 becomes 156, which is the sign bit plus 28. Pixel 0 is sent as
    // 1, and shown_colour mirrors that.
    void put_colour(int32_t pixel)
    {
        uint32_t v = static_cast<uint32_t>(pixel) & 0xFF;
        if (revision < 'i') v = v >= 128 ? v - 128 : 256 - std::max(v, 1u);  // sign and magnitude; 0 cannot be coded
        put_symbol(v >> 4);
        put_symbol(v & 15);
        last_high = v >> 4;
    }

    void put_signed(int32_t v)
    {
        put_symbol(static_cast<uint32_t>(std::abs(v)));
        if (v != 0) w.put_bit(v < 0);
    }

    // Sends the first value in full and the rest as differences, in groups of up to eight with a
    // shared width. Intra values 800, 808, 800 are sent as 800 in 11 bits, a width of 4, and then
    // +8 and -8. v must not be empty.
    void put_dc(const std::vector<int32_t>& v, bool is_signed)
    {
        if (is_signed) {
            if (std::abs(v[0]) > 1023) fail("inter DC first value beyond 10 bits");
            w.put(static_cast<uint32_t>(std::abs(v[0])), 10);
            if (v[0] != 0) w.put_bit(v[0] < 0);
        } else {
            if (v[0] < 0 || v[0] > 2047) fail("intra DC first value outside 0..2047");
            w.put(static_cast<uint32_t>(v[0]), 11);
        }
        for (size_t g = 1; g < v.size(); g += 8) {
            const size_t end = std::min(v.size(), g + 8);
            uint32_t width = 0;
            for (size_t i = g; i < end; ++i)
                width = std::max(width, bit_length(static_cast<uint32_t>(std::abs(v[i] - v[i - 1]))));
            if (width > 15) fail("DC step beyond 15 bits");
            w.put(width, 4);
            // A width of 0 means that the whole group repeats the value before it, so no bits
            // follow.
            if (width == 0) continue;
            for (size_t i = g; i < end; ++i) {
                const int32_t d = v[i] - v[i - 1];
                w.put(static_cast<uint32_t>(std::abs(d)), width);
                if (d != 0) w.put_bit(d < 0);
            }
        }
    }

    // Writes the values of one refill in the form of its bundle. v must not be empty, since
    // several branches read v[0]; encode_plane sends a count of 0 itself and does not call this.
    void put_bundle(uint32_t bundle, const std::vector<int32_t>& v)
    {
        const bool same = std::all_of(v.begin(), v.end(), [&](int32_t a) { return a == v[0]; });
        switch (bundle) {
            case kKinds:
            case kSubKinds:
            case kRuns:
                w.put_bit(same);
                if (same) {
                    w.put(static_cast<uint32_t>(v[0]), 4);
                    return;
                }
                // Run lengths use all sixteen symbols, so none is free to serve as a repeat code
                // as in the block kinds below.
                if (bundle == kRuns) {
                    for (int32_t a : v) put_symbol(static_cast<uint32_t>(a));
                    return;
                }
                {
                    // last starts at 0, so leading zeros can use repeat codes at once. Symbols 15,
                    // 14, 13 and 12 repeat the last value 32, 12, 8 and 4 times. Fourteen blocks
                    // of kind 6 become a literal 6, symbol 14 for twelve more and a literal 6 for
                    // the last, because fewer than four repeats have no code.
                    int32_t last = 0;
                    size_t i = 0;
                    while (i < v.size()) {
                        size_t rep = 0;
                        while (i + rep < v.size() && v[i + rep] == last) ++rep;
                        static constexpr uint32_t kRepeat[4] = {32, 12, 8, 4};
                        bool used = false;
                        for (uint32_t r = 0; r < 4 && !used; ++r)
                            if (rep >= kRepeat[r]) {
                                put_symbol(15 - r);
                                i += kRepeat[r];
                                used = true;
                            }
                        if (used) continue;
                        put_symbol(static_cast<uint32_t>(v[i]));
                        last = v[i++];
                    }
                }
                return;
            case kColours:
                w.put_bit(same);
                if (same) {
                    put_colour(v[0]);
                    return;
                }
                for (int32_t a : v) put_colour(a);
                return;
            case kPatterns:
                for (int32_t a : v) {
                    // The low half goes first, which is the left four pixels; colours are sent the
                    // other way round, high half first.
                    put_symbol(static_cast<uint32_t>(a) & 15);
                    put_symbol((static_cast<uint32_t>(a) >> 4) & 15);
                }
                return;
            case kMotionX:
            case kMotionY:
                w.put_bit(same);
                if (same) {
                    w.put(static_cast<uint32_t>(std::abs(v[0])), 4);
                    if (v[0] != 0) w.put_bit(v[0] < 0);
                    return;
                }
                for (int32_t a : v) put_signed(a);
                return;
            case kIntraDc:
                put_dc(v, false);
                return;
            default:
                put_dc(v, true);
                return;
        }
    }
};

// The value the decoder will show for p. Before revision 'i' put_colour cannot send 0 and sends 1,
// so the model has to hold 1 as well.
uint8_t shown_colour(uint8_t revision, uint8_t p)
{
    return revision < 'i' && p == 0 ? 1 : p;
}

}  // namespace

// Sets the model to the picture assumed before the first frame: luma 0, chroma 128 and alpha 255.
// Without the alpha flag plane 3 stays empty, which decoded() uses to leave it out.
BinkVideoWriter::BinkVideoWriter(uint32_t width, uint32_t height, uint8_t revision, uint32_t video_flags)
    : width_(width), height_(height), revision_(revision), flags_(video_flags)
{
    for (uint32_t p = 0; p < 4; ++p) {
        const BinkPlaneGeometry g = bink_plane_geometry(width, height, p);
        const uint8_t init = p == 0 ? 0 : p == 3 ? 255 : 128;
        if (p < 3 || (flags_ & 0x100000) != 0) model_[p].assign(size_t{g.stride} * g.rows, init);
    }
}

// Works in two passes. The first sorts what the blocks need into bundles and direct bits per row;
// the second interleaves them, because the values of a row have to arrive before the blocks that
// use them. It reads the block codes alone and leaves the model untouched.
void BinkVideoWriter::encode_plane(BinkBitWriter& w, uint32_t plane, const BinkPlaneCode& code) const
{
    const BinkPlaneGeometry g = bink_plane_geometry(width_, height_, plane);
    const bool chroma = plane == 1 || plane == 2;
    // The width is halved rounding down here, while bink_plane_geometry rounds up. It serves just
    // for the count field widths.
    const uint32_t pw = chroma ? width_ / 2 : width_;
    const uint32_t w8 = (std::max(8u, pw) + 7) & ~7u;
    const uint32_t bw = g.blocks_x, bh = g.blocks_y;
    // Bits in the count field of each bundle, in Bundle order. The widths are not stored, so a
    // reader must work out the same ones. For luma 640 pixels wide, kinds take bit_length(80 +
    // 511) = 10 bits and colours take bit_length(80 * 64 + 511) = 13.
    const uint32_t widths[9] = {bit_length((w8 >> 3) + 511), bit_length((w8 >> 4) + 511), bit_length(bw * 64 + 511),
                                bit_length(bw * 8 + 511),    bit_length((w8 >> 3) + 511), bit_length((w8 >> 3) + 511),
                                bit_length((w8 >> 3) + 511), bit_length((w8 >> 3) + 511), bit_length(bw * 48 + 511)};
    if (code.blocks.size() < size_t{bw} * bh) fail("plane code has too few blocks");

    std::vector<RowData> rows(bh);
    std::vector<uint8_t> scaled_here(size_t{bw} * bh, 0);
    for (uint32_t by = 0; by < bh; ++by) {
        RowData& row = rows[by];
        for (uint32_t bx = 0; bx < bw;) {
            // The lower half of a scaled block repeats kind 1 once and passes over two blocks; the
            // colours and other data were sent with the upper row.
            if ((by & 1) && scaled_here[size_t{by - 1} * bw + bx]) {
                row.values[kKinds].push_back(1);
                bx += 2;
                continue;
            }
            const BinkBlockCode& b = code.blocks[size_t{by} * bw + bx];
            row.values[kKinds].push_back(static_cast<int32_t>(b.kind));
            switch (b.kind) {
                case BinkBlockKind::Skip:
                    break;
                case BinkBlockKind::Scaled:
                    if (by & 1) fail("scaled block on an odd row");
                    scaled_here[size_t{by} * bw + bx] = 1;
                    row.values[kSubKinds].push_back(static_cast<int32_t>(b.sub_kind));
                    // The sub-block's data goes into the same bundles as that of ordinary blocks,
                    // after its kind is stored in a bundle of its own.
                    code_source(row, b.sub_kind, b);
                    bx += 2;
                    continue;
                case BinkBlockKind::Motion:
                    code_motion(row, b);
                    break;
                case BinkBlockKind::Run:
                    code_run(row, b);
                    break;
                case BinkBlockKind::Residue:
                    code_motion(row, b);
                    put_residue(row.direct, b.residue, b.mask_count);
                    break;
                case BinkBlockKind::Intra:
                    code_intra(row, b.dct);
                    break;
                case BinkBlockKind::Fill:
                    push_colour(row, b.colour);
                    break;
                case BinkBlockKind::Inter:
                    code_motion(row, b);
                    // The first DC of a refill has a tighter limit of 1023 in put_dc, so a value
                    // accepted here can still be rejected there.
                    if (std::abs(b.dct.coefficients[0]) > 32767) fail("inter DC beyond 16 bits");
                    row.values[kInterDc].push_back(b.dct.coefficients[0]);
                    put_dct(row.direct, b.dct.coefficients);
                    row.direct.put(b.dct.quant & 15u, 4);
                    break;
                case BinkBlockKind::Pattern:
                    code_pattern(row, b);
                    break;
                case BinkBlockKind::Raw:
                    for (uint8_t p : b.pixels) push_colour(row, p);
                    break;
            }
            ++bx;
        }
    }

    PlaneWriter pwr{w, table_, revision_};
    for (uint32_t bundle = 0; bundle < 9; ++bundle) {
        // Colours get sixteen maps ahead of the one written for the bundle itself, and the two DC
        // bundles get none: 23 maps in all. They are identical, so put_symbol does not need to
        // know which one applies.
        if (bundle == kColours)
            for (uint32_t m = 0; m < 16; ++m) pwr.put_map();
        if (bundle != kIntraDc && bundle != kInterDc) pwr.put_map();
    }
    // held counts the values a reader still has in its buffer for a bundle; ended marks bundles
    // closed by a count of 0, which must not be refilled again.
    std::array<size_t, 9> held{};
    std::array<bool, 9> ended{};
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bundle = 0; bundle < 9; ++bundle) {
            if (ended[bundle] || held[bundle] != 0) continue;
            // A refill carries the next row that takes values; a count of 0 would end the bundle for the plane.
            uint32_t next = by;
            while (next < bh && rows[next].values[bundle].empty()) ++next;
            // If colours first appear in row 5, their refill is already sent at row 0 and held
            // stays above 0 until row 5 uses it up. If no later row has values, the count of 0
            // closes the bundle.
            if (next == bh) {
                w.put(0, widths[bundle]);
                ended[bundle] = true;
                continue;
            }
            const std::vector<int32_t>& v = rows[next].values[bundle];
            if (v.size() >= (size_t{1} << widths[bundle])) fail("bundle count beyond its field");
            w.put(static_cast<uint32_t>(v.size()), widths[bundle]);
            pwr.put_bundle(bundle, v);
            held[bundle] = v.size();
        }
        // A refill holds exactly one row, so this takes away either everything held or nothing,
        // and the unsigned count cannot go below 0.
        for (uint32_t bundle = 0; bundle < 9; ++bundle) held[bundle] -= rows[by].values[bundle].size();
        const BinkBitWriter& d = rows[by].direct;
        // Copied bit by bit because w is usually not at a byte boundary here.
        for (uint64_t i = 0; i < d.bit_count(); ++i) w.put((d.bytes()[i / 8] >> (i % 8)) & 1, 1);
    }
    // Lets the next plane, or the 32-bit field before it, start on a 32-bit boundary.
    w.align32();
}

// Writes alpha first, then luma, then chroma. From revision 'h' on, plane 2 goes before plane 1.
// Nothing here changes the model, so a caller with hand-made codes cannot expect decoded() to
// follow them.
std::vector<uint8_t> BinkVideoWriter::encode_frame(const BinkFrameCode& frame)
{
    BinkBitWriter w;
    const bool alpha = (flags_ & 0x100000) != 0;
    if (alpha) {
        if (revision_ >= 'i') w.put(0, 32);
        encode_plane(w, 3, frame.planes[3]);
    }
    if (revision_ > 'h') w.put(0, 32);
    encode_plane(w, 0, frame.planes[0]);
    if ((flags_ & 0x20000) == 0 && !frame.omit_chroma) {
        const bool v_first = revision_ >= 'h';
        encode_plane(w, v_first ? 2 : 1, frame.planes[v_first ? 2 : 1]);
        encode_plane(w, v_first ? 1 : 2, frame.planes[v_first ? 1 : 2]);
    }
    return w.bytes();
}

// Picks a kind for each block, fills in its code and applies the same result to the model, so that
// cur ends up as what the decoder will show. Lossy kinds put their approximation into the model,
// not the wanted pixels, and the next frame is compared against that.
BinkPlaneCode BinkVideoWriter::plan_plane(uint32_t plane, const std::vector<uint8_t>& target,
                                          const std::vector<PlanEntry>* plan)
{
    const BinkPlaneGeometry g = bink_plane_geometry(width_, height_, plane);
    const uint32_t bw = g.blocks_x, bh = g.blocks_y, stride = g.stride;
    std::vector<uint8_t>& cur = model_[plane];
    // Motion has to read the frame as it was before any block changed, so the old model is copied
    // before cur is written.
    const std::vector<uint8_t> prev = cur;
    // Padding outside the picture keeps what the decoder holds there.
    std::vector<uint8_t> tgt = cur;
    // The target is packed without padding, g.width bytes per row, and is spread out to the
    // model's stride below.
    if (target.size() < size_t{g.width} * g.height) fail("picture plane too small");
    for (uint32_t y = 0; y < g.height; ++y)
        std::memcpy(tgt.data() + size_t{y} * stride, target.data() + size_t{y} * g.width, g.width);

    BinkPlaneCode code;
    code.blocks.resize(size_t{bw} * bh);
    // Marks the blocks already drawn by a scaled block above or to the left, which the main loop
    // then passes over.
    std::vector<uint8_t> covered(size_t{bw} * bh, 0);
    auto read8 = [&](const std::vector<uint8_t>& src, size_t off, std::array<uint8_t, 64>& out) {
        for (uint32_t y = 0; y < 8; ++y) std::memcpy(out.data() + y * 8, src.data() + off + size_t{y} * stride, 8);
    };
    auto write8 = [&](size_t off, const std::array<uint8_t, 64>& in) {
        for (uint32_t y = 0; y < 8; ++y) std::memcpy(cur.data() + off + size_t{y} * stride, in.data() + y * 8, 8);
    };
    auto mean = [](const std::array<uint8_t, 64>& px) {
        uint32_t s = 0;
        for (uint8_t p : px) s += p;
        return static_cast<uint8_t>((s + 32) / 64);
    };
    auto moved = [&](size_t off, int8_t mx, int8_t my, std::array<uint8_t, 64>& out) {
        const int64_t src = static_cast<int64_t>(off) + mx + int64_t{my} * stride;
        // The last byte read is at src + 7 * stride + 7, so an offset that would end past the
        // buffer throws before the copy.
        if (src < 0 || static_cast<uint64_t>(src) + 7ull * stride + 8 > prev.size())
            fail("motion offset points outside the plane");
        read8(prev, static_cast<size_t>(src), out);
    };
    // Codes an 8x8 source of `kind` from `px`; returns the pixels the decoder will show.
    auto source = [&](BinkBlockKind kind, BinkBlockCode& b, const std::array<uint8_t, 64>& px) {
        std::array<uint8_t, 64> shown{};
        switch (kind) {
            case BinkBlockKind::Fill:
                b.colour = mean(px);
                shown.fill(shown_colour(revision_, b.colour));
                break;
            case BinkBlockKind::Intra:
                b.dct = {};
                // A DC of 8 * mean stands for a flat block of that mean. The largest, 8 * 255 =
                // 2040, stays within the limit of code_intra.
                b.dct.coefficients[0] = 8 * mean(px);
                shown.fill(mean(px));
                break;
            case BinkBlockKind::Pattern: {
                const uint8_t a = px[0];
                uint8_t c = a;
                for (uint8_t p : px)
                    if (p != a) {
                        c = p;
                        break;
                    }
                // Moves each pixel to the nearer of two colours, the first pixel and the first one
                // that differs from it; ties go to the first. This leaves at most two colours, as
                // code_pattern demands.
                for (uint32_t i = 0; i < 64; ++i) b.pixels[i] = std::abs(px[i] - a) <= std::abs(px[i] - c) ? a : c;
                for (uint32_t i = 0; i < 64; ++i) shown[i] = shown_colour(revision_, b.pixels[i]);
                break;
            }
            default:  // run, raw
                b.pixels = px;
                for (uint32_t i = 0; i < 64; ++i) shown[i] = shown_colour(revision_, px[i]);
                break;
        }
        return shown;
    };

    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const size_t idx = size_t{by} * bw + bx;
            if (covered[idx]) continue;
            const size_t off = size_t{by} * 8 * stride + size_t{bx} * 8;
            std::array<uint8_t, 64> want{}, have{};
            read8(tgt, off, want);
            read8(cur, off, have);
            PlanEntry e;
            // A plan entry overrides the automatic choice, even where the block is unchanged.
            // Otherwise an equal block is skipped and a block of one colour is filled; any other
            // keeps the default kind of PlanEntry.
            if (plan && idx < plan->size()) {
                e = (*plan)[idx];
            } else if (want == have) {
                e.kind = BinkBlockKind::Skip;
            } else if (std::all_of(want.begin(), want.end(), [&](uint8_t p) { return p == want[0]; })) {
                e.kind = BinkBlockKind::Fill;
            }
            // A scaled block covers 2x2 blocks and must start on an even row, so one that does not
            // fit falls back to raw pixels.
            if (e.kind == BinkBlockKind::Scaled && ((by & 1) || bx + 1 >= bw || by + 1 >= bh))
                e.kind = BinkBlockKind::Raw;
            BinkBlockCode& b = code.blocks[idx];
            b.kind = e.kind;
            b.motion_x = e.motion_x;
            b.motion_y = e.motion_y;
            b.run_pattern = e.run_pattern;
            switch (e.kind) {
                case BinkBlockKind::Skip:
                    break;
                case BinkBlockKind::Motion:
                    moved(off, e.motion_x, e.motion_y, have);
                    write8(off, have);
                    break;
                case BinkBlockKind::Inter:
                case BinkBlockKind::Residue: {
                    std::array<uint8_t, 64> base{};
                    moved(off, e.motion_x, e.motion_y, base);
                    if (e.kind == BinkBlockKind::Inter) {
                        // Averages the differences after wrapping them to a signed byte: 250 over
                        // a base of 5 counts as -11, not 245. The clamp to 127 keeps the DC at 8 *
                        // 127 = 1016 or less in magnitude, inside the 1023 that put_dc accepts for
                        // a first value.
                        int32_t sum = 0;
                        for (uint32_t i = 0; i < 64; ++i)
                            sum += static_cast<int8_t>(static_cast<uint8_t>(want[i] - base[i]));
                        const int32_t d = std::clamp(static_cast<int32_t>(std::lround(sum / 64.0)), -127, 127);
                        b.dct = {};
                        b.dct.coefficients[0] = 8 * d;
                        for (uint32_t i = 0; i < 64; ++i) base[i] = static_cast<uint8_t>(base[i] + d);
                    } else {
                        for (uint32_t i = 0; i < 64; ++i)
                            b.residue[i] = static_cast<int8_t>(static_cast<uint8_t>(want[i] - base[i]));
                        // Runs the coder into a throwaway buffer just to learn which part of the
                        // residue fits the mask_count budget. encode_plane later repeats the call
                        // with the same input, so the model and the stream agree.
                        BinkBitWriter scratch;
                        const std::array<int32_t, 64> applied = put_residue(scratch, b.residue, b.mask_count);
                        for (uint32_t i = 0; i < 64; ++i) base[i] = static_cast<uint8_t>(base[i] + applied[i]);
                    }
                    write8(off, base);
                    break;
                }
                case BinkBlockKind::Scaled: {
                    b.sub_kind = e.sub_kind;
                    // Takes the top left pixel of each 2x2 group, so half pixel (3, 2) comes from
                    // (6, 4) in the target. Each pixel shown is then drawn twice in both
                    // directions.
                    std::array<uint8_t, 64> half{};
                    for (uint32_t y = 0; y < 8; ++y)
                        for (uint32_t x = 0; x < 8; ++x) half[y * 8 + x] = tgt[off + size_t{2 * y} * stride + 2 * x];
                    // Any other sub-kind would make code_source throw, so it is turned into raw
                    // here.
                    if (b.sub_kind != BinkBlockKind::Run && b.sub_kind != BinkBlockKind::Intra &&
                        b.sub_kind != BinkBlockKind::Fill && b.sub_kind != BinkBlockKind::Pattern)
                        b.sub_kind = BinkBlockKind::Raw;
                    const std::array<uint8_t, 64> shown = source(b.sub_kind, b, half);
                    for (uint32_t y = 0; y < 16; ++y)
                        for (uint32_t x = 0; x < 16; ++x)
                            cur[off + size_t{y} * stride + x] = shown[(y / 2) * 8 + x / 2];
                    // Covers the right, lower and lower right neighbours. Their codes keep their
                    // defaults, and encode_plane passes over those blocks.
                    covered[idx + 1] = covered[idx + bw] = covered[idx + bw + 1] = 1;
                    break;
                }
                default:
                    write8(off, source(e.kind, b, want));
                    break;
            }
        }
    return code;
}

// Plans the planes that the flags call for and then writes the frame. Without a plan, plan_plane
// chooses for itself; alpha is left out without its flag, and chroma when the grey flag is set.
std::vector<uint8_t> BinkVideoWriter::encode_picture(const BinkPicture& picture, const Plan* plan)
{
    BinkFrameCode frame;
    const bool alpha = (flags_ & 0x100000) != 0;
    const bool grey = (flags_ & 0x20000) != 0;
    for (uint32_t p = 0; p < 4; ++p) {
        if ((p == 3 && !alpha) || ((p == 1 || p == 2) && grey)) continue;
        frame.planes[p] = plan_plane(p, picture.planes[p], plan ? &(*plan)[p] : nullptr);
    }
    return encode_frame(frame);
}

// Copies the model without its padding. A plane that has no model comes back empty.
BinkPicture BinkVideoWriter::decoded() const
{
    BinkPicture out;
    for (uint32_t p = 0; p < 4; ++p) {
        if (model_[p].empty()) continue;
        const BinkPlaneGeometry g = bink_plane_geometry(width_, height_, p);
        out.planes[p].resize(size_t{g.width} * g.height);
        for (uint32_t y = 0; y < g.height; ++y)
            std::memcpy(out.planes[p].data() + size_t{y} * g.width, model_[p].data() + size_t{y} * g.stride, g.width);
    }
    return out;
}

std::vector<uint8_t> make_solid_movie(uint32_t width, uint32_t height, uint32_t frames, uint8_t r, uint8_t g, uint8_t b,
                                      uint32_t sample_rate)
{
    BinkWriterMovie movie;
    movie.width = width;
    movie.height = height;
    BinkVideoWriter writer(width, height, 'i', 0);
    BinkPicture pic;
    uint8_t yuv[3];
    bink_rgb_to_yuv(r, g, b, yuv[0], yuv[1], yuv[2]);
    for (uint32_t p = 0; p < 3; ++p) {
        const BinkPlaneGeometry geo = bink_plane_geometry(width, height, p);
        pic.planes[p].assign(size_t{geo.width} * geo.height, yuv[p]);
    }
    // A block wholly inside the picture has one colour, so it is coded as a fill, or skipped if
    // the model already holds that colour. From the second frame on such blocks match the model
    // and are skipped.
    for (uint32_t f = 0; f < frames; ++f) movie.video.push_back(writer.encode_picture(pic));
    if (sample_rate != 0) {
        BinkWriterTrack t;
        t.sample_rate = static_cast<uint16_t>(sample_rate);
        const uint32_t n = bink_audio_frame_length(sample_rate);
        const uint32_t per_block = n - n / 16;
        // Enough blocks to cover each frame's share of time.
        const double seconds = double(movie.rate_den) / movie.rate_num;
        // Both counts run from the start of the movie, so surplus samples carry over. At 44100 Hz
        // and 30 frames a second a frame needs about 1470 samples and a block gives 1920: frames
        // one to four get one block each, 7680 samples in all, and the fifth needs about 7350 and
        // gets an empty packet.
        uint64_t produced = 0, needed = 0;
        for (uint32_t f = 0; f < frames; ++f) {
            needed = static_cast<uint64_t>(std::ceil((f + 1) * seconds * sample_rate));
            std::vector<BinkAudioBlock> blocks;
            while (produced < needed) {
                blocks.push_back(bink_audio_tone_block(sample_rate, false, 0, 0.0f, 0.0f));
                produced += per_block;
            }
            t.packets.push_back(blocks.empty() ? std::vector<uint8_t>{}
                                               : encode_bink_audio_packet(sample_rate, false, blocks));
        }
        movie.tracks.push_back(std::move(t));
    }
    return write_bink_movie(movie);
}

}  // namespace vask
