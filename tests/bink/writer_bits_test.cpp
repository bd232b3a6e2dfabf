// The writer's output pinned bit by bit against streams assembled by hand from
// the format's field layouts and code tables.
#include <gtest/gtest.h>

#include <string>

#include "tools/bink_writer.hpp"

namespace vask {
namespace {

// A stream built from fields, each written low bit first.
struct Bits {
    std::string s;  // '0'/'1' in stream order
    Bits& f(uint32_t value, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) s += ((value >> i) & 1) ? '1' : '0';
        return *this;
    }
    Bits& zeros(uint32_t n)
    {
        s.append(n, '0');
        return *this;
    }
    Bits& pad32()
    {
        while (s.size() % 32) s += '0';
        return *this;
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out((s.size() + 7) / 8, 0);
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '1') out[i / 8] = static_cast<uint8_t>(out[i / 8] | (1 << (i % 8)));
        return out;
    }
};

TEST(BinkWriterBits, FieldsArePackedLowBitFirst)
{
    BinkBitWriter w;
    w.put(5, 3);
    w.put(1, 1);
    w.put(0x3F, 6);
    w.align32();
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0xFD, 0x03, 0x00, 0x00}));
    EXPECT_EQ(w.bit_count(), 32u);
}

TEST(BinkWriterBits, ContainerLayout)
{
    BinkWriterMovie m;
    m.revision = 'h';
    m.width = 320;
    m.height = 240;
    m.rate_num = 25;
    m.rate_den = 2;
    m.video_flags = 0x20000;
    BinkWriterTrack t;
    t.sample_rate = 22050;
    t.stereo = true;
    t.track_id = 7;
    t.largest_decoded_size = 9;
    t.packets = {{0xAA, 0xBB}};
    m.tracks = {t};
    m.video = {{1, 2, 3, 4}};
    const std::vector<uint8_t> want = {'B',  'I',  'K',  'h',  0,    0,    0, 0,  // magic, revision, unused
                                       1,    0,    0,    0,                       // frames
                                       10,   0,    0,    0,                       // largest frame: 4 + 2 + 4
                                       1,    0,    0,    0,                       // unused (frame count again)
                                       0x40, 1,    0,    0,    240,  0,    0, 0,  // width, height
                                       25,   0,    0,    0,    2,    0,    0, 0,  // rate
                                       0,    0,    2,    0,                       // video flags
                                       1,    0,    0,    0,                       // tracks
                                       9,    0,    0,    0,                       // largest decoded size
                                       0x22, 0x56, 0x00, 0x30,                    // 22050, DCT | stereo
                                       7,    0,    0,    0,                       // track id
                                       65,   0,    0,    0,    74,   0,    0, 0,  // frame 0 at 64, keyframe; end
                                       2,    0,    0,    0,    0xAA, 0xBB, 1, 2, 3, 4};
    EXPECT_EQ(write_bink_movie(m), want);
}

// A silent mono 22050 Hz block: 23 bands (critical frequencies below 11025),
// then two runs of the widest zero run (64 x 8) with width 0.
TEST(BinkWriterBits, SilentAudioBlock)
{
    EXPECT_EQ(bink_audio_band_edges(22050).size(), 24u);
    Bits b;
    b.zeros(2);
    b.zeros(29).zeros(29);       // coefficients 0 and 1: exponent, mantissa, sign
    b.zeros(23 * 8);             // band quantisers
    b.f(1, 1).f(15, 4).f(0, 4);  // 2..513
    b.f(1, 1).f(15, 4).f(0, 4);  // 514..1023
    b.pad32();
    std::vector<uint8_t> want = {0x80, 0x07, 0, 0};  // 960 samples x 2 bytes
    for (uint8_t x : b.bytes()) want.push_back(x);
    EXPECT_EQ(encode_bink_audio_packet(22050, false, {bink_audio_tone_block(22050, false, 0, 0, 0)}), want);
}

// Coefficient 2 of 3 (band 0, quantiser 0) and coefficient 0 of 1.5.
TEST(BinkWriterBits, AudioCoefficientFields)
{
    BinkAudioBlock blk = bink_audio_tone_block(11025, false, 2, 3.0f, 0);
    blk.coefficients[0][0] = -1.5f;
    Bits b;
    b.zeros(2);
    // -1.5 = 3 * 2^-1: the writer keeps the largest mantissa below 2^23: 3 * 2^21 with exponent 1.
    b.f(1, 5).f(3u << 21, 23).f(1, 1);
    b.zeros(29);
    b.zeros(20 * 8);
    b.f(0, 1).f(2, 4).f(3, 2).f(0, 1).zeros(7 * 2);  // 2..9: width 2, value 3 and its sign, then zeros
    b.f(1, 1).f(15, 4).f(0, 4);                      // 10..: the widest zero run, clipped at 512
    b.pad32();
    const auto got = encode_bink_audio_packet(11025, false, {blk});
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 4, got.end()), b.bytes());
}

// One 8x8 fill block, revision 'i', greyscale: every map is table 0 (4 bits),
// the count widths of an 8-pixel plane are 10, 9, 10, 10, 10, 10, 10, 10, 10.
TEST(BinkWriterBits, FillBlockFrame)
{
    BinkVideoWriter w(8, 8, 'i', 0x20000);
    BinkFrameCode f;
    f.planes[0].blocks.resize(1);
    f.planes[0].blocks[0].kind = BinkBlockKind::Fill;
    f.planes[0].blocks[0].colour = 0x5A;
    Bits b;
    b.zeros(32);
    b.zeros(4 * 23);             // maps: kinds, sub-kinds, 16 high nibbles, colours, patterns, motion x/y, runs
    b.f(1, 10).f(1, 1).f(6, 4);  // one kind, all the same: 6
    b.f(0, 9);                   // sub-kinds end
    b.f(1, 10).f(1, 1).f(5, 4).f(10, 4);  // one colour, high nibble then low
    for (int i = 0; i < 6; ++i) b.f(0, 10);
    b.pad32();
    EXPECT_EQ(w.encode_frame(f), b.bytes());
}

// Revision 'g' codes colours as sign and magnitude, and prefix table 1 codes
// symbols 0..15 as 0/1, 1/4, 3/5, 5/5 ...: a pattern block's colours 0x80 and 0x05
// become 0x00 and 0xFB.
TEST(BinkWriterBits, ColoursThroughTableOneBeforeRevisionI)
{
    BinkVideoWriter w(8, 8, 'g', 0x20000);
    w.set_symbol_table(1);
    BinkFrameCode f;
    f.planes[0].blocks.resize(1);
    f.planes[0].blocks[0].kind = BinkBlockKind::Pattern;
    f.planes[0].blocks[0].pixels.fill(0x80);
    f.planes[0].blocks[0].pixels[9] = 0x05;  // row 1, column 1
    auto sym = [](Bits& b, uint32_t v) {
        static const uint32_t codes[16] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 19, 21, 23, 25, 27, 29, 31};
        static const uint32_t lens[16] = {1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
        b.f(codes[v], lens[v]);
    };
    Bits b;
    for (int m = 0; m < 23; ++m) b.f(1, 4).f(1, 1).f(0, 3).f(0, 4);  // table 1, a list of one value: 0
    b.f(1, 10).f(1, 1).f(8, 4);                                      // kind 8
    b.f(0, 9);
    b.f(2, 10).f(0, 1);        // two colours
    sym(b, 0x0), sym(b, 0x0);  // 0x80 -> 0x00
    sym(b, 0xF), sym(b, 0xB);  // 0x05 -> 0xFB
    b.f(8, 10);                // eight pattern rows
    for (uint32_t row : {0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u}) sym(b, row & 15), sym(b, row >> 4);
    for (int i = 0; i < 5; ++i) b.f(0, 10);
    b.pad32();
    EXPECT_EQ(w.encode_frame(f), b.bytes());
}

// An intra block whose only coefficient is number 5 = -3: one pass at b = 1
// decodes it inside the group of 4..7, then b = 0 finds nothing new.
TEST(BinkWriterBits, DctCoefficientWalk)
{
    BinkVideoWriter w(8, 8, 'i', 0x20000);
    BinkFrameCode f;
    f.planes[0].blocks.resize(1);
    f.planes[0].blocks[0].kind = BinkBlockKind::Intra;
    f.planes[0].blocks[0].dct.coefficients[0] = 16;
    f.planes[0].blocks[0].dct.coefficients[5] = -3;
    f.planes[0].blocks[0].dct.quant = 2;
    Bits b;
    b.zeros(32).zeros(4 * 23);
    b.f(1, 10).f(1, 1).f(5, 4);
    b.f(0, 9).f(0, 10).f(0, 10).f(0, 10).f(0, 10);  // sub-kinds, colours, patterns, motion x, motion y
    b.f(1, 10).f(16, 11);                           // intra DC: one value
    b.f(0, 10).f(0, 10);                            // inter DC, runs
    b.f(2, 4);                                      // two passes
    // b = 1: root 4 set; group 4..7: 4 later, 5 now (value 1 + 2, negative), 6 and 7 later;
    // then (8, tree) 0, roots 24 and 44 0, singles 1, 2, 3 0.
    b.f(1, 1).f(1, 1).f(0, 1).f(1, 1).f(1, 1).f(1, 1).f(1, 1);
    b.zeros(6);
    b.zeros(9);  // b = 0: 7, 6, 4, (8, tree), 24, 44, 1, 2, 3
    b.f(2, 4);   // quantiser
    b.pad32();
    EXPECT_EQ(w.encode_frame(f), b.bytes());
}

}  // namespace
}  // namespace vask
