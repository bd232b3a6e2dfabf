/*
 * Checks the parts that turn a Bink video bit stream into values: the bit reader, the prefix code
 * tables, the symbol maps, the colour reader and the bundles of a plane. Most tests write a stream
 * with the bit writer, read it back and check the reader's position along with the values, because
 * one bit too many or too few would spoil everything after it. For the bundles, setup comes first,
 * as it fixes the count widths and reads the maps; a refill then loads values, which are taken out
 * one at a time.
 */
#include "bink/bitreader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bink/video_state.hpp"
#include "tests/bink/bink_fixtures.hpp"

namespace vask {
namespace {

using bink_test::BitWriter;

TEST(BinkBits, reads_lowest_bit_first_and_zeros_past_the_end)
{
    const uint8_t data[] = {0xB1, 0x78, 0x56, 0x34, 0x12, 0x9A};
    BitReader br(data);
    // 0xB1 is 1011 0001 in binary, so the first bit is 1, the next three are 0 and the upper
    // nibble is 0xB.
    EXPECT_EQ(br.read(1), 1u);
    EXPECT_EQ(br.read(3), 0u);
    EXPECT_EQ(br.read(4), 0xBu);
    // A peek must not move the reader: the following read gets the low nibble of the same word.
    EXPECT_EQ(br.peek(32), 0x12345678u);
    EXPECT_EQ(br.read(4), 0x8u);
    EXPECT_EQ(br.read(32), 0xA1234567u);  // straddles five bytes
    EXPECT_EQ(br.pos(), 44u);
    EXPECT_EQ(br.read(32), 0x9u);  // the last nibble, then zeros
    EXPECT_EQ(br.read(32), 0u);
    EXPECT_EQ(br.pos(), 108u);  // runs on past the end
    br.align32();
    EXPECT_EQ(br.pos(), 128u);
    br.set_pos(64);
    // Aligning on a multiple of 32 stays put and does not move on to the next one.
    br.align32();
    EXPECT_EQ(br.pos(), 64u);
}

// Reads, skips, jumps and top-ups in random order, against a model that looks up each bit where it
// lies: the reader's word and its refills must never show anything else, near the end of the data
// or past it.
TEST(BinkBits, agrees_with_bit_by_bit_reading_through_every_kind_of_move)
{
    // The fixed seed makes each run draw the same moves, so a failing run and step can be
    // repeated.
    std::mt19937 rng(7);
    for (int run = 0; run < 200; ++run) {
        // From 0 to 39 bytes, which includes empty data and ends that fall inside a machine word.
        std::vector<uint8_t> data(rng() % 40);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        auto bit_at = [&](uint64_t i) { return i / 8 < data.size() ? (data[i / 8] >> (i % 8)) & 1u : 0u; };
        auto bits_at = [&](uint64_t at, unsigned k) {
            uint32_t v = 0;
            for (unsigned j = 0; j < k; ++j) v |= bit_at(at + j) << j;
            return v;
        };
        BitReader br(data);
        uint64_t pos = 0;
        for (int step = 0; step < 60; ++step) {
            const unsigned k = 1 + rng() % 32;
            switch (rng() % 7) {
                case 0:
                    ASSERT_EQ(br.read(k), bits_at(pos, k)) << run << " " << step;
                    pos += k;
                    break;
                case 1:
                    ASSERT_EQ(br.bit(), bit_at(pos) != 0) << run << " " << step;
                    pos += 1;
                    break;
                case 2:
                    ASSERT_EQ(br.peek(k), bits_at(pos, k)) << run << " " << step;
                    break;
                case 3: {
                    // Most skips are 0 to 8 bits and stay near the current word; one in three goes
                    // up to 199 and can jump well past it.
                    const uint64_t n = rng() % 3 == 0 ? rng() % 200 : rng() % 9;
                    br.skip(n);
                    pos += n;
                    break;
                }
                case 4:
                    // The target may lie up to 69 bits past the end. The added 70 also keeps the
                    // divisor above 0 when the data is empty.
                    pos = rng() % (data.size() * 8 + 70);
                    br.set_pos(pos);
                    break;
                case 5:
                    br.align32();
                    // Rounds up to a multiple of 32: 33 becomes 64, and 64 stays 64.
                    pos = (pos + 31) & ~uint64_t{31};
                    break;
                default: {
                    // Three fields of up to 16 bits after one top-up, as the bundle loops read them.
                    br.top_up();
                    // Three fields of 16 bits make 48, so a single top_up has to leave at least
                    // that many bits ready wherever the reader stands.
                    for (int f = 0; f < 3; ++f) {
                        const unsigned w = 1 + rng() % 16;
                        ASSERT_EQ(br.show(w), bits_at(pos, w)) << run << " " << step;
                        br.consume(w);
                        pos += w;
                    }
                }
            }
            // Checked after every step, so a position that drifts is caught at the move that
            // caused it.
            ASSERT_EQ(br.pos(), pos) << run << " " << step;
        }
    }
}

TEST(BinkBits, every_prefix_table_is_complete_and_decodes_its_codes)
{
    const auto& lookup = symbol_lookup();
    for (int t = 0; t < 16; ++t) {
        for (int v = 0; v < 128; ++v) {
            // The low byte of an entry is the code's length. A length of 1 to 7 for all 128
            // patterns means that no input is without a code and no code needs more than the seven
            // bits looked up.
            const uint16_t e = lookup[t][v];
            ASSERT_GE(e & 0xFF, 1) << "table " << t << " bits " << v;
            ASSERT_LE(e & 0xFF, 7);
        }
    }
    // Codes given as (table, symbol index, code, length).
    const struct {
        uint8_t table, index;
        uint32_t code;
        unsigned length;
    } codes[] = {
        {0, 9, 9, 4}, {1, 0, 0, 1}, {1, 1, 1, 4},     {1, 2, 3, 5},    {1, 3, 5, 5},   {8, 0, 0, 1},
        {8, 1, 1, 2}, {8, 2, 3, 5}, {13, 15, 127, 7}, {14, 7, 119, 7}, {15, 6, 39, 6}, {5, 10, 3, 4},
    };
    for (const auto& c : codes) {
        BitWriter w;
        // The first bit read is the lowest bit of the code, so code 3 of length 5 is read as 1, 1,
        // 0, 0, 0. The junk behind it shares the seven looked-up bits and must change neither the
        // symbol nor the number of bits used.
        w.put(c.code, c.length).put(0x5A, 8);  // junk after the code
        BitReader br(w.bytes);
        EXPECT_EQ(read_symbol_index(br, c.table), c.index) << int(c.table) << " " << c.code;
        EXPECT_EQ(br.pos(), c.length);
    }
}

std::array<uint8_t, 16> seq(std::initializer_list<int> v)
{
    // Fills from the front and leaves the rest 0. The list must not be longer than 16, as the
    // index is not checked.
    std::array<uint8_t, 16> a{};
    size_t i = 0;
    for (int x : v) a[i++] = static_cast<uint8_t>(x);
    return a;
}

TEST(BinkBits, reads_symbol_maps_of_each_form)
{
    struct Case {
        const char* name;
        BitWriter bits;
        std::array<uint8_t, 16> symbols;
        uint64_t length;
    };
    std::vector<Case> cases;
    cases.push_back({"table 0 is the identity", BitWriter().put(0, 4).put(0xFF, 8),
                     seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), 4});
    {
        BitWriter w;
        // A map starts with its table number in 4 bits. For a table other than 0, a set flag
        // announces a list of symbols, with its length stored as one less: 7 means eight.
        w.put(3, 4).bit(true).put(7, 3);
        for (int v = 15; v >= 8; --v) w.put(v, 4);
        cases.push_back({"eight listed, the rest in order", w,
                         seq({15, 14, 13, 12, 11, 10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7}), 4 + 1 + 3 + 32});
    }
    {
        BitWriter w;
        // Three listed symbols take three slots although all are 5. The other values then follow
        // in rising order, and 14 and 15 no longer fit.
        w.put(3, 4).bit(true).put(2, 3).put(5, 4).put(5, 4).put(5, 4);
        cases.push_back({"repeats run out of slots first", w, seq({5, 5, 5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}),
                         4 + 1 + 3 + 12});
    }
    // A clear flag announces merging, with the number of levels stored as one less. Level 0 merges
    // neighbours into pairs with one bit each, where 1 takes the right one first; the one left
    // over needs no bit, so 8 bits serve 16 symbols.
    cases.push_back({"one merge level, every bit 1", BitWriter().put(2, 4).bit(false).put(0, 2).put(0xFF, 8),
                     seq({1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14}), 4 + 1 + 2 + 8});
    cases.push_back({"two merge levels, every bit 0", BitWriter().put(2, 4).bit(false).put(1, 2).put(0, 16),
                     seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), 4 + 1 + 2 + 8 + 8});
    {
        // Level 0 swaps nothing; level 1 merges [0,1] with [2,3] as 2, 0, 3, 1 and so on.
        BitWriter w;
        w.put(2, 4).bit(false).put(1, 2).put(0, 8);
        // Bits 1, 0, 1 take 2 from the right, 0 from the left and 3 from the right. The right side
        // is then used up and 1 is copied without a bit, so each group takes 3 bits here, but only
        // 2 in the case before.
        for (int g = 0; g < 4; ++g) w.bit(true).bit(false).bit(true);
        cases.push_back(
            {"interleaving merge", w, seq({2, 0, 3, 1, 6, 4, 7, 5, 10, 8, 11, 9, 14, 12, 15, 13}), 4 + 1 + 2 + 8 + 12});
    }
    for (auto& c : cases) {
        BitReader br(c.bits.bytes);
        const SymbolMap m = read_symbol_map(br);
        EXPECT_EQ(m.symbols, c.symbols) << c.name;
        EXPECT_EQ(br.pos(), c.length) << c.name;
    }
    // Reading through a map is the table's symbol index looked up in the map's list.
    const SymbolMap m = SymbolMap::make(7, seq({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3}));
    // Codes have at most 7 bits, so these 128 values cover every input. Two readers on the same
    // byte show that the map changes the symbol but not the number of bits used.
    for (uint32_t bits = 0; bits < 128; ++bits) {
        const uint8_t one[1] = {static_cast<uint8_t>(bits)};
        BitReader a(one);
        BitReader b(one);
        EXPECT_EQ(read_mapped(a, m), m.symbols[read_symbol_index(b, 7)]);
        EXPECT_EQ(a.pos(), b.pos());
    }
}

SymbolMap identity()
{
    return SymbolMap{};
}

ColourContext identity_context()
{
    ColourContext ctx;
    // There is one map for each possible previous high nibble, and all must be set, because any of
    // them may be chosen by what was read before.
    ctx.high.fill(identity());
    return ctx;
}

TEST(BinkBits, colour_values_are_sign_and_magnitude_before_revision_i)
{
    const struct {
        int coded;
        uint8_t revision;
        int value;
    } cases[] = {
        {0x80, 'i', 128}, {0xFF, 'i', 255}, {0x00, 'i', 0},   {0x80, 'h', 128},
        {0xFF, 'h', 1},   {0x00, 'h', 128}, {0x7F, 'd', 255}, {0x81, 'g', 127},
    };
    // Before revision i the top bit is a sign and the other seven an offset from 128: 0xFF gives
    // 128 - 127 = 1, 0x7F gives 128 + 127 = 255, and both 0x00 and 0x80 give 128.
    for (const auto& c : cases) {
        ColourContext ctx = identity_context();
        BitWriter w;
        w.put(c.coded >> 4, 4).put(c.coded & 15, 4);
        BitReader br(w.bytes);
        EXPECT_EQ(read_colour_value(br, identity(), ctx, c.revision), c.value) << c.coded << " " << c.revision;
        // The context keeps the high nibble as it was coded, not that of the converted value.
        EXPECT_EQ(ctx.last_high, c.coded >> 4);
    }
    // The high nibble's map is chosen by the previous high nibble.
    ColourContext ctx = identity_context();
    // The first value reads 3 and 1 through identity maps and leaves 3 as the previous high
    // nibble. The second then reads its coded 0 through this map, which turns it into 9, and with
    // the low nibble 2 gives 0x92.
    ctx.high[3] = SymbolMap::make(0, seq({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
    BitWriter w;
    w.put(3, 4).put(1, 4).put(0, 4).put(2, 4);
    BitReader br(w.bytes);
    EXPECT_EQ(read_colour_value(br, identity(), ctx, 'i'), 0x31);
    EXPECT_EQ(read_colour_value(br, identity(), ctx, 'i'), 0x92);
}

TEST(BinkBits, bundle_count_widths_follow_the_plane_size)
{
    auto widths = [](uint32_t pw, uint32_t bw) {
        BinkVideoState st;
        const uint8_t zeros[16] = {};
        BitReader br(zeros);
        setup_bundles(st, br, pw, bw);
        // Setup reads 23 maps. In an all-zero stream each is table 0, which takes 4 bits and
        // nothing more.
        EXPECT_EQ(br.pos(), 23u * 4);
        std::vector<uint32_t> out;
        for (const Bundle& b : st.bundles) out.push_back(b.count_bits);
        return out;
    };
    // For 80 blocks a row the largest colour count is 80 * 64 + 511 = 5631, which needs 13 bits,
    // and the largest pattern count is 80 * 8 + 511 = 1151, which needs 11.
    EXPECT_EQ(widths(640, 80), (std::vector<uint32_t>{10, 10, 13, 11, 10, 10, 10, 10, 13}));
    EXPECT_EQ(widths(320, 40), (std::vector<uint32_t>{10, 10, 12, 10, 10, 10, 10, 10, 12}));
    // A width of 0 counts as 8 pixels: the block kinds get 1 + 511 = 512, which needs 10 bits, and
    // the sub-kinds 0 + 511, which needs 9.
    EXPECT_EQ(widths(0, 1), (std::vector<uint32_t>{10, 9, 10, 10, 10, 10, 10, 10, 10}));
}

// A state for an 8-pixel plane (every count 10 bits, sub-kinds 9) with identity maps.
BinkVideoState small_state()
{
    BinkVideoState st;
    BitWriter w;
    bink_test::identity_maps(w);
    BitReader br(w.bytes);
    setup_bundles(st, br, 8, 1);
    return st;
}

std::vector<int16_t> values(const Bundle& b)
{
    return {b.values.begin(), b.values.end()};
}

TEST(BinkBits, refills_every_bundle_kind)
{
    BinkVideoState st = small_state();
    // The nine bundles follow each other without padding, in the order the refill reads them.
    BitWriter w;
    // block kinds: 12 repeats the last kind (0 at first) 4 times; 13 repeats 3 eight times.
    w.put(14, 10).bit(false).put(12, 4).put(3, 4).put(13, 4).put(7, 4);
    // A set flag after the count means one value shared by the whole bundle; a clear one means a
    // value for each entry.
    w.put(5, 9).bit(true).put(6, 4);                                                      // sub-kinds: five 6s
    w.put(2, 10).bit(false).put(0xA, 4).put(0xB, 4).put(0x3, 4).put(0x4, 4);              // colours 0xAB, 0x34
    // Patterns have no such flag and are coded low nibble first, the opposite of colours.
    w.put(1, 10).put(0x5, 4).put(0xC, 4);                                                 // pattern 0xC5
    w.put(3, 10).bit(false).put(0, 4).put(15, 4).bit(true).put(2, 4).bit(false);          // motion x: 0, -15, 2
    w.put(4, 10).bit(true).put(7, 4).bit(true);                                           // motion y: four -7s
    // The first value is plain. The deltas that follow share a width of 11 bits: 2047 - 2047 = 0,
    // then 0 + 5 = 5.
    w.put(3, 10).put(2047, 11).put(11, 4).put(2047, 11).bit(true).put(5, 11).bit(false);  // intra dc
    // The first inter DC has a 10-bit magnitude and a sign only if it is not 0. Width 0 means the
    // deltas take no bits and the value repeats.
    w.put(2, 10).put(0, 10).put(0, 4);                       // inter dc: 0 unsigned, then 0
    w.put(3, 10).bit(false).put(1, 4).put(15, 4).put(0, 4);  // runs
    BitReader br(w.bytes);
    ASSERT_TRUE(refill_bundles(st, br, 'i').has_value());
    EXPECT_EQ(br.pos(), w.pos);
    EXPECT_EQ(values(st.bundles[kBlockKinds]), (std::vector<int16_t>{0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 7}));
    EXPECT_EQ(values(st.bundles[kSubblockKinds]), (std::vector<int16_t>(5, 6)));
    EXPECT_EQ(values(st.bundles[kColours]), (std::vector<int16_t>{0xAB, 0x34}));
    EXPECT_EQ(values(st.bundles[kPatterns]), (std::vector<int16_t>{0xC5}));
    EXPECT_EQ(values(st.bundles[kMotionX]), (std::vector<int16_t>{0, -15, 2}));
    EXPECT_EQ(values(st.bundles[kMotionY]), (std::vector<int16_t>(4, -7)));
    EXPECT_EQ(values(st.bundles[kIntraDc]), (std::vector<int16_t>{2047, 0, 5}));
    EXPECT_EQ(values(st.bundles[kInterDc]), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(values(st.bundles[kRuns]), (std::vector<int16_t>{1, 15, 0}));

    // Bundles that still hold values read nothing at the next row; a used-up one refills.
    int16_t v;
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(st.bundles[kBlockKinds].take(v));
    EXPECT_FALSE(st.bundles[kBlockKinds].take(v));
    BitWriter w2;
    w2.put(0, 10);  // block kinds end for the plane
    BitReader br2(w2.bytes);
    ASSERT_TRUE(refill_bundles(st, br2, 'i').has_value());
    // Ten bits are the block kinds' count alone; the other eight bundles still hold values and
    // read nothing.
    EXPECT_EQ(br2.pos(), 10u);
    EXPECT_TRUE(st.bundles[kBlockKinds].ended);
    BitReader br3(w2.bytes);
    // A count of 0 ends a bundle for the plane, so later refills skip it although it is empty.
    ASSERT_TRUE(refill_bundles(st, br3, 'i').has_value());
    EXPECT_EQ(br3.pos(), 0u);
    EXPECT_FALSE(st.bundles[kBlockKinds].take(v));
}

TEST(BinkBits, refuses_bad_refills)
{
    // The test streams stop after the bundle in question. Reads past the end give zeros, so the
    // remaining bundles see a count of 0 and end without an error.
    auto refill_error = [](BitWriter w) {
        BinkVideoState st = small_state();
        BitReader br(w.bytes);
        auto s = refill_bundles(st, br, 'i');
        return s.has_value() ? std::string("ok") : s.error().message();
    };
    // Four kinds wanted; a run of 8 does not fit.
    EXPECT_EQ(refill_error(BitWriter().put(4, 10).bit(false).put(1, 4).put(13, 4)),
              "invalid bitstream: block type run too long");
    // Exactly filling is fine.
    EXPECT_EQ(refill_error(BitWriter().put(5, 10).bit(false).put(1, 4).put(12, 4)), "ok");
    // Intra DC 2047 pushed past 32767 by deltas of 2047 (group of 8 at width 11).
    BitWriter dc;
    dc.put(0, 10).put(0, 9).put(0, 10).put(0, 10).put(0, 10).put(0, 10);  // bundles 0..5 end
    // The first value and two groups of eight deltas make 17. After 15 deltas the value is 16 *
    // 2047 = 32752, which still fits; the last one takes it to 34799, past the 16-bit range.
    dc.put(17, 10).put(2047, 11).put(11, 4);
    for (int i = 0; i < 8; ++i) dc.put(2047, 11).bit(false);
    dc.put(11, 4);
    for (int i = 0; i < 8; ++i) dc.put(2047, 11).bit(false);
    EXPECT_EQ(refill_error(dc), "invalid bitstream: DC value out of range");
}

}  // namespace
}  // namespace vask
