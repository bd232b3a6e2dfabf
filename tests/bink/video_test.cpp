#include "bink/video.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "bink/audio.hpp"
#include "bink/dct.hpp"
#include "tests/bink/bink_fixtures.hpp"

namespace vask {
namespace {

using bink_test::BitWriter;
using bink_test::Widths;
using List = std::optional<std::vector<int>>;
const List kEnd = std::vector<int>{};

// One block row: what each bundle is refilled with (nullopt: nothing is
// read, the bundle still holds values or has ended; empty: it ends), then
// the fields the row's blocks read straight from the stream.
struct Row {
    List kinds = std::nullopt, sub = std::nullopt, colours = std::nullopt, patterns = std::nullopt;
    List mx = std::nullopt, my = std::nullopt, intra = std::nullopt, inter = std::nullopt, runs = std::nullopt;
    std::function<void(BitWriter&)> fields = nullptr;
};

void nibble_list(BitWriter& w, unsigned bits, const List& l)
{
    if (!l) return;
    w.put(l->size(), bits);
    if (l->empty()) return;
    w.bit(false);
    for (int v : *l) w.put(static_cast<uint32_t>(v), 4);
}

// Colours are sign and magnitude before revision 'i' (0 has no code there).
int code_colour(int c, uint8_t revision)
{
    if (revision >= 'i') return c;
    return c >= 128 ? c - 128 : 256 - c;
}

void write_plane(BitWriter& w, uint32_t pw, uint32_t bw, const std::vector<Row>& rows, uint8_t revision = 'i')
{
    const Widths c(pw, bw);
    bink_test::identity_maps(w);
    for (const Row& r : rows) {
        nibble_list(w, c.kinds, r.kinds);
        nibble_list(w, c.sub, r.sub);
        if (r.colours) {
            std::vector<int> coded;
            for (int v : *r.colours) coded.push_back(code_colour(v, revision));
            bink_test::colours(w, c.colours, coded);
        }
        if (r.patterns) {
            w.put(r.patterns->size(), c.patterns);
            for (int p : *r.patterns) w.put(p & 15, 4).put(p >> 4, 4);
        }
        for (const List* m : {&r.mx, &r.my}) {
            if (!*m) continue;
            w.put((*m)->size(), c.motion);
            if ((*m)->empty()) continue;
            w.bit(false);
            for (int v : **m) {
                w.put(static_cast<uint32_t>(std::abs(v)), 4);
                if (v != 0) w.bit(v < 0);
            }
        }
        if (r.intra) bink_test::dcs(w, c.dc, false, *r.intra);
        if (r.inter) bink_test::dcs(w, c.dc, true, *r.inter);
        nibble_list(w, c.runs, r.runs);
        if (r.fields) r.fields(w);
    }
    w.align32();
}

// A row that only ends every bundle it does not use.
Row ending(Row r)
{
    for (List* l : {&r.kinds, &r.sub, &r.colours, &r.patterns, &r.mx, &r.my, &r.intra, &r.inter, &r.runs}) {
        if (!*l) *l = kEnd;
    }
    return r;
}

// Every block of a w x h (in blocks) plane filled with one colour.
void fill_plane(BitWriter& w, uint32_t pw, uint32_t bw, uint32_t bh, int colour, uint8_t revision = 'i')
{
    std::vector<Row> rows;
    for (uint32_t y = 0; y < bh; ++y) {
        Row r;
        r.kinds = std::vector<int>(bw, 6);
        r.colours = std::vector<int>(bw, colour);
        rows.push_back(y == 0 ? ending(r) : r);
    }
    write_plane(w, pw, bw, rows, revision);
}

BinkHeader header(uint32_t w, uint32_t h, uint8_t revision = 'i', uint32_t flags = 0)
{
    BinkHeader hd;
    hd.width = w;
    hd.height = h;
    hd.revision = revision;
    hd.video_flags = flags;
    return hd;
}

// A revision 'i' packet with only a luma plane.
std::vector<uint8_t> luma_packet(uint32_t width, const std::vector<Row>& rows)
{
    BitWriter w;
    w.put(0, 32);
    write_plane(w, width, (width + 7) / 8, rows);
    return w.bytes;
}

std::string decode_error(BinkVideoDecoder& d, const std::vector<uint8_t>& packet)
{
    auto s = decode_video_frame(d, packet);
    return s.has_value() ? std::string("ok") : s.error().message();
}

std::vector<uint8_t> block_pixels(const BinkPlane& p, uint32_t x0, uint32_t y0)
{
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) out.push_back(p.at(x0 + x, y0 + y));
    return out;
}

// Intra or inter coefficient fields with nothing but the DC: no coefficient planes, quantiser 0.
void dc_only(BitWriter& w)
{
    w.put(0, 4).put(0, 4);
}

TEST(BinkVideo, a_flat_intra_block_of_dc_8v_gives_v_and_inter_blocks_add_modulo_256)
{
    const struct {
        int dc;
        int pixel;
    } intra[] = {{0, 0}, {8, 1}, {800, 100}, {8 * 250, 250}, {2048, 0}, {-8, 255}, {2047, 0}};
    for (const auto& c : intra) {
        // The first DC of a row is unsigned 11 bits; the second block's DC may be anything.
        BinkVideoDecoder d = bink_video_decoder_new(header(16, 8));
        Row r =
            ending({.kinds = std::vector<int>{5, 5}, .intra = std::vector<int>{0, c.dc}, .fields = [](BitWriter& w) {
                        dc_only(w), dc_only(w);
                    }});
        ASSERT_EQ(decode_error(d, luma_packet(16, {r})), "ok") << c.dc;
        EXPECT_EQ(block_pixels(d.plane(kBinkLuma), 0, 0), std::vector<uint8_t>(64, 0)) << c.dc;
        EXPECT_EQ(block_pixels(d.plane(kBinkLuma), 8, 0), std::vector<uint8_t>(64, c.pixel)) << c.dc;
    }

    BinkVideoDecoder d = bink_video_decoder_new(header(8, 8));
    ASSERT_EQ(
        decode_error(
            d, luma_packet(
                   8, {ending({.kinds = std::vector<int>{5}, .intra = std::vector<int>{2000}, .fields = dc_only})})),
        "ok");
    const struct {
        int dc;
        int pixel;
    } inter[] = {{80, 4}, {-80, 250}, {0, 250}, {-800, 150}};
    for (const auto& c : inter) {
        ASSERT_EQ(decode_error(d, luma_packet(8, {ending({.kinds = std::vector<int>{7},
                                                          .mx = std::vector<int>{0},
                                                          .my = std::vector<int>{0},
                                                          .inter = std::vector<int>{c.dc},
                                                          .fields = dc_only})})),
                  "ok");
        EXPECT_EQ(block_pixels(d.plane(kBinkLuma), 0, 0), std::vector<uint8_t>(64, c.pixel)) << c.dc;
    }
}

TEST(BinkVideo, intra_coefficients_match_a_direct_cosine_sum)
{
    // DC plus one coefficient at row 0, column 1 (coefficient number 1), quantiser 0. In the
    // orthonormal 2-D DCT the block is (dc + sqrt(2) c cos((2x + 1) pi / 16)) / 8.
    const int dc = 1024;
    const int coeff = 200;
    auto fields = [](BitWriter& w) {
        // Eight bit planes. Pass b = 7: (4,0), (24,0), (44,0) say no; (1,3) says yes and codes
        // 200 = 72 + 128 as 7 bits and a + sign; (2,3), (3,3) say no. Seven more passes of five
        // live entries, all no. Then quantiser 0.
        w.put(8, 4);
        w.put(0, 3).bit(true).put(72, 7).bit(false).put(0, 2);
        w.put(0, 35);
        w.put(0, 4);
    };
    BinkVideoDecoder d = bink_video_decoder_new(header(8, 8));
    ASSERT_EQ(decode_error(
                  d, luma_packet(
                         8, {ending({.kinds = std::vector<int>{5}, .intra = std::vector<int>{dc}, .fields = fields})})),
              "ok");
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const double expect = (dc + std::sqrt(2.0) * coeff * std::cos((2 * x + 1) * pi / 16)) / 8;
            EXPECT_NEAR(d.plane(kBinkLuma).at(x, y), expect, 1.0) << x << "," << y;
        }
    }
}

TEST(BinkVideo, decodes_fill_raw_pattern_and_run_blocks)
{
    std::vector<int> raw(64);
    for (int i = 0; i < 64; ++i) raw[i] = 3 * i;
    // 32 x 8 luma: fill, raw, pattern, run.
    std::vector<int> colours = {77};
    colours.insert(colours.end(), raw.begin(), raw.end());
    colours.insert(colours.end(), {10, 200});                   // pattern's two colours
    for (int x = 0; x < 8; ++x) colours.push_back(20 * x + 5);  // run: one colour a column
    auto fields = [](BitWriter& w) {
        w.put(0, 4);                              // run pattern 0: down column 0, up column 1, ...
        for (int i = 0; i < 8; ++i) w.bit(true);  // each run of 8 in one colour
    };
    Row r = ending({.kinds = std::vector<int>{6, 9, 8, 3},
                    .colours = colours,
                    .patterns = std::vector<int>{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x81},
                    .runs = std::vector<int>(8, 7),
                    .fields = fields});
    BinkVideoDecoder d = bink_video_decoder_new(header(32, 8));
    ASSERT_EQ(decode_error(d, luma_packet(32, {r})), "ok");
    const BinkPlane& p = d.plane(kBinkLuma);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(p.at(x, y), 77);
            EXPECT_EQ(p.at(8 + x, y), 3 * (y * 8 + x));
            const bool b = x == y || (y == 7 && x == 0);
            EXPECT_EQ(p.at(16 + x, y), b ? 200 : 10) << x << "," << y;
            EXPECT_EQ(p.at(24 + x, y), 20 * x + 5);
        }
    }
}

TEST(BinkVideo, run_blocks_end_exactly_at_64_or_take_one_more_colour_at_63)
{
    // Pattern 0 visits position 7 last; each run is one colour.
    auto packet = [](std::vector<int> runs, std::vector<int> colours) {
        const size_t n = runs.size();
        return luma_packet(
            8, {ending({.kinds = std::vector<int>{3}, .colours = colours, .runs = runs, .fields = [n](BitWriter& w) {
                            w.put(0, 4);
                            for (size_t i = 0; i < n; ++i) w.bit(true);
                        }})});
    };
    BinkVideoDecoder d = bink_video_decoder_new(header(8, 8));
    ASSERT_EQ(decode_error(d, packet({15, 15, 15, 14}, {40, 40, 40, 40, 90})), "ok");
    std::vector<uint8_t> expect(64, 40);
    expect[7] = 90;
    EXPECT_EQ(block_pixels(d.plane(kBinkLuma), 0, 0), expect);
    ASSERT_EQ(decode_error(d, packet({15, 15, 15, 15}, {41, 41, 41, 41})), "ok");
    EXPECT_EQ(block_pixels(d.plane(kBinkLuma), 0, 0), std::vector<uint8_t>(64, 41));
    // Ending at 63 without the extra colour runs out.
    EXPECT_EQ(decode_error(d, packet({15, 15, 15, 14}, {40, 40, 40, 40})), "invalid bitstream: bundle exhausted");
}

TEST(BinkVideo, motion_reads_the_previous_frame_and_skip_keeps_it)
{
    // 16 x 16 luma, four blocks. Frame 1: four fills. Frame 2: block (0,0) refilled,
    // block (1,1) copies block (0,0) as it was in frame 1, the others skip.
    BinkVideoDecoder d = bink_video_decoder_new(header(16, 16));
    Row r0 = ending({.kinds = std::vector<int>{6, 6}, .colours = std::vector<int>{11, 22}});
    Row r1{.kinds = std::vector<int>{6, 6}, .colours = std::vector<int>{33, 44}};
    ASSERT_EQ(decode_error(d, luma_packet(16, {r0, r1})), "ok");

    // The motion values are given on row 0 and stay in their bundles until row 1 takes them.
    Row m0 = ending({.kinds = std::vector<int>{6, 0},
                     .colours = std::vector<int>{99},
                     .mx = std::vector<int>{-8},
                     .my = std::vector<int>{-8}});
    Row m1{.kinds = std::vector<int>{0, 2}};
    BitWriter w;
    w.put(0, 32);
    write_plane(w, 16, 2, {m0, m1});
    ASSERT_EQ(decode_error(d, w.bytes), "ok");
    const BinkPlane& p = d.plane(kBinkLuma);
    EXPECT_EQ(block_pixels(p, 0, 0), std::vector<uint8_t>(64, 99));
    EXPECT_EQ(block_pixels(p, 8, 0), std::vector<uint8_t>(64, 22));
    EXPECT_EQ(block_pixels(p, 0, 8), std::vector<uint8_t>(64, 33));
    EXPECT_EQ(block_pixels(p, 8, 8), std::vector<uint8_t>(64, 11));
}

TEST(BinkVideo, motion_offsets_are_checked_against_the_plane_bytes)
{
    auto motion_error = [](int x, int y, int bx, int by) {
        BinkVideoDecoder d = bink_video_decoder_new(header(16, 16));
        std::vector<int> k0 = {0, 0};
        std::vector<int> k1 = {0, 0};
        (by == 0 ? k0 : k1)[bx] = 2;
        Row r0 = ending({.kinds = k0, .mx = std::vector<int>{x}, .my = std::vector<int>{y}});
        Row r1{.kinds = k1};
        if (by == 0) r1.mx = r1.my = kEnd;  // used up on row 0, so row 1 reads their counts
        return decode_error(d, luma_packet(16, {r0, r1}));
    };
    EXPECT_EQ(motion_error(-1, 0, 0, 0), "invalid bitstream: motion vector points outside the frame");
    EXPECT_EQ(motion_error(0, -1, 1, 0), "invalid bitstream: motion vector points outside the frame");
    EXPECT_EQ(motion_error(8, 8, 1, 0), "invalid bitstream: motion vector points outside the frame");
    EXPECT_EQ(motion_error(7, 8, 0, 0), "ok");
    EXPECT_EQ(motion_error(15, 0, 0, 0), "ok");  // leaves the row sideways but stays in the plane
    EXPECT_EQ(motion_error(7, 0, 1, 1), "invalid bitstream: motion vector points outside the frame");
    EXPECT_EQ(motion_error(-8, -8, 1, 1), "ok");
}

TEST(BinkVideo, motion_left_of_the_second_row_wraps_to_the_row_above)
{
    BinkVideoDecoder d = bink_video_decoder_new(header(16, 16));
    for (uint32_t row = 0; row < 16; ++row) d.planes[kBinkLuma].bytes[row * 16 + 15] = static_cast<uint8_t>(100 + row);
    // Row 0 skips both blocks; row 1 moves block (0,1) by (-1, 0).
    BitWriter v;
    v.put(0, 32);
    write_plane(v, 16, 2,
                {Row{.kinds = std::vector<int>{0, 0},
                     .sub = kEnd,
                     .colours = kEnd,
                     .patterns = kEnd,
                     .mx = std::vector<int>{-1},
                     .my = std::vector<int>{0},
                     .intra = kEnd,
                     .inter = kEnd,
                     .runs = kEnd},
                 Row{.kinds = std::vector<int>{2, 0}}});
    ASSERT_EQ(decode_error(d, v.bytes), "ok");
    // Each row of the block starts with the last pixel of the row above it.
    const BinkPlane& p = d.plane(kBinkLuma);
    for (uint32_t y = 0; y < 8; ++y) {
        EXPECT_EQ(p.at(0, 8 + y), 100 + 7 + y) << y;
        EXPECT_EQ(p.at(1, 8 + y), 0);
    }
}

TEST(BinkVideo, residue_blocks_add_a_sparse_correction)
{
    // Worked by hand: mask count 5, mask 4. First pass: the list's group entry (0, mode 2) codes
    // numbers 0 (+4), 2 (-4 at position 8) and 3 (+4 at 9) and queues number 1. Mask 2: position 0
    // grows to 6, 8 is left, 9 grows to 6; then number 1 is coded -2 and the count runs out.
    auto fields = [](BitWriter& w) {
        w.put(5, 7).put(2, 3);
        w.bit(false).bit(false).bit(false).bit(true);  // (4,0) (24,0) (44,0) no; (0,2) yes
        w.bit(false).bit(false);                       // number 0: coded, sign +
        w.bit(true);                                   // number 1: queued
        w.bit(false).bit(true);                        // number 2: coded, sign -
        w.bit(false).bit(false);                       // number 3: coded, sign +
        w.bit(true).bit(false).bit(true);              // refine 0, 8, 9
        w.bit(true).bit(true);                         // queued number 1: coded, sign -
    };
    BinkVideoDecoder d = bink_video_decoder_new(header(8, 8));
    ASSERT_EQ(
        decode_error(d, luma_packet(8, {ending({.kinds = std::vector<int>{6}, .colours = std::vector<int>{100}})})),
        "ok");
    ASSERT_EQ(decode_error(d, luma_packet(8, {ending({.kinds = std::vector<int>{4},
                                                      .mx = std::vector<int>{0},
                                                      .my = std::vector<int>{0},
                                                      .fields = fields})})),
              "ok");
    std::vector<uint8_t> expect(64, 100);
    expect[0] = 106;
    expect[1] = 98;
    expect[8] = 96;
    expect[9] = 106;
    EXPECT_EQ(block_pixels(d.plane(kBinkLuma), 0, 0), expect);
}

TEST(BinkVideo, scaled_blocks_double_their_source_and_stay_inside_the_plane)
{
    std::vector<int> raw(64);
    for (int i = 0; i < 64; ++i) raw[i] = i + 1;
    // 16 x 16: row 0 holds one scaled raw block, row 1 carries its lower half (the second kind 1).
    BinkVideoDecoder d = bink_video_decoder_new(header(16, 16));
    ASSERT_EQ(
        decode_error(
            d, luma_packet(16, {ending({.kinds = std::vector<int>{1, 1}, .sub = std::vector<int>{9}, .colours = raw}),
                                Row{.sub = kEnd, .colours = kEnd}})),
        "ok");
    const BinkPlane& p = d.plane(kBinkLuma);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(p.at(x, y), (y / 2) * 8 + x / 2 + 1) << x << "," << y;

    // A scaled block at the last column reaches past the stride: it is cut at
    // the row's end instead of running into the next row.
    BinkVideoDecoder e = bink_video_decoder_new(header(16, 16));
    ASSERT_EQ(decode_error(e, luma_packet(16, {ending({.kinds = std::vector<int>{0, 1},
                                                       .sub = std::vector<int>{6},
                                                       .colours = std::vector<int>{70}}),
                                               Row{.kinds = std::vector<int>{0, 1}, .sub = kEnd, .colours = kEnd}})),
              "ok");
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(e.plane(kBinkLuma).at(x, y), x < 8 ? 0 : 70) << x << "," << y;
    }

    // Sub-kinds: fill, run, intra and pattern, each doubled.
    // Row 0 takes one of its two kinds and row 1 the other; row 1 reads new counts for the bundles
    // row 0 used up.
    const std::vector<int> two = {1, 1};
    const struct {
        int sub;
        Row row0, row1;
        int pixel;
    } subs[] = {
        {6, ending({.kinds = two, .sub = std::vector<int>{6}, .colours = std::vector<int>{31}}),
         Row{.sub = kEnd, .colours = kEnd}, 31},
        {3,
         ending({.kinds = two,
                 .sub = std::vector<int>{3},
                 .colours = std::vector<int>(4, 32),
                 .runs = std::vector<int>(4, 15),
                 .fields = [](BitWriter& w) { w.put(9, 4).put(0xF, 4); }}),
         Row{.sub = kEnd, .colours = kEnd, .runs = kEnd}, 32},
        {5, ending({.kinds = two, .sub = std::vector<int>{5}, .intra = std::vector<int>{8 * 33}, .fields = dc_only}),
         Row{.sub = kEnd, .intra = kEnd}, 33},
        {8,
         ending({.kinds = two,
                 .sub = std::vector<int>{8},
                 .colours = std::vector<int>{34, 1},
                 .patterns = std::vector<int>(8, 0)}),
         Row{.sub = kEnd, .colours = kEnd, .patterns = kEnd}, 34},
    };
    for (const auto& s : subs) {
        BinkVideoDecoder f = bink_video_decoder_new(header(16, 16));
        ASSERT_EQ(decode_error(f, luma_packet(16, {s.row0, s.row1})), "ok") << s.sub;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(f.plane(kBinkLuma).at(x, y), s.pixel) << s.sub;
    }
}

TEST(BinkVideo, refuses_bad_blocks_and_short_packets)
{
    auto error_of = [](uint32_t width, std::vector<Row> rows, size_t cut = 0) {
        BinkVideoDecoder d = bink_video_decoder_new(header(width, 8));
        const auto packet = luma_packet(width, rows);
        return decode_error(d, std::vector<uint8_t>(packet.begin(), packet.end() - static_cast<std::ptrdiff_t>(cut)));
    };
    auto kinds = [](std::vector<int> k) { return ending({.kinds = k}); };
    EXPECT_EQ(error_of(8, {kinds({10})}), "invalid bitstream: unknown block type");
    EXPECT_EQ(error_of(8, {kinds({11})}), "invalid bitstream: unknown block type");
    EXPECT_EQ(error_of(16, {kinds({0})}), "invalid bitstream: bundle exhausted");
    EXPECT_EQ(error_of(8, {kinds({6})}), "invalid bitstream: bundle exhausted");  // no colour
    EXPECT_EQ(error_of(8, {kinds({9})}), "invalid bitstream: bundle exhausted");
    EXPECT_EQ(error_of(8, {ending({.kinds = std::vector<int>{9}, .colours = std::vector<int>(63, 1)})}),
              "invalid bitstream: bundle exhausted");
    EXPECT_EQ(error_of(16, {ending({.kinds = std::vector<int>{1}, .sub = std::vector<int>{2}})}),
              "invalid bitstream: bad scaled sub-block type");
    EXPECT_EQ(error_of(8, {ending({.kinds = std::vector<int>{3},
                                   .colours = std::vector<int>{1, 2, 3, 4},
                                   .runs = std::vector<int>{15, 15, 15, 0, 15},
                                   .fields = [](BitWriter& w) { w.put(0, 4).put(0xF, 4); }})}),
              "invalid bitstream: run block overflows");
    // 64 raw colours need 512 bits; cut the packet inside them.
    EXPECT_EQ(error_of(8, {ending({.kinds = std::vector<int>{9}, .colours = std::vector<int>(64, 1)})}, 40),
              "invalid bitstream: plane data runs past the end of the frame");
}

// A plane filled with one colour for each of the planes a packet holds, in stream order.
struct Layout {
    uint8_t revision;
    bool alpha;
    bool greyscale;
    std::vector<uint32_t> order;  // plane numbers in stream order
    bool lead_skip;               // 32 bits before the first plane
    bool skip_after_alpha;        // 32 bits between alpha and luma
};

TEST(BinkVideo, planes_come_in_the_order_of_the_revision)
{
    const Layout layouts[] = {
        {'d', false, false, {0, 1, 2}, false, false},   {'g', false, false, {0, 1, 2}, false, false},
        {'h', false, false, {0, 2, 1}, false, false},   {'i', false, false, {0, 2, 1}, true, false},
        {'h', true, false, {3, 0, 2, 1}, false, false}, {'i', true, false, {3, 0, 2, 1}, true, true},
        {'f', true, false, {3, 0, 1, 2}, false, false}, {'i', false, true, {0}, true, false},
    };
    const uint8_t colours[4] = {11, 22, 33, 44};  // by stream position
    for (const Layout& l : layouts) {
        uint32_t flags = (l.alpha ? kBinkFlagAlpha : 0) | (l.greyscale ? kBinkFlagGreyscale : 0);
        BinkVideoDecoder d = bink_video_decoder_new(header(24, 8, l.revision, flags));
        BitWriter w;
        if (l.lead_skip) w.put(0x12345678, 32);
        for (size_t i = 0; i < l.order.size(); ++i) {
            const bool chroma = l.order[i] == 1 || l.order[i] == 2;
            fill_plane(w, chroma ? 12 : 24, chroma ? 2 : 3, 1, colours[i], l.revision);
            if (l.skip_after_alpha && i == 0) w.put(0x9ABCDEF0, 32);
        }
        if (l.greyscale) fill_plane(w, 12, 2, 1, 99);  // bits that must not be read
        SCOPED_TRACE(testing::Message() << l.revision << (l.alpha ? " alpha" : "") << (l.greyscale ? " grey" : ""));
        ASSERT_EQ(decode_error(d, w.bytes), "ok");
        std::array<int, 4> expect = {0, 128, 128, l.alpha ? 255 : -1};
        for (size_t i = 0; i < l.order.size(); ++i) expect[l.order[i]] = colours[i];
        for (uint32_t plane = 0; plane < (l.alpha ? 4u : 3u); ++plane) {
            const BinkPlane& p = d.plane(plane);
            const uint32_t w8 = plane == 1 || plane == 2 ? 16 : 24;
            for (uint32_t x = 0; x < w8; ++x) EXPECT_EQ(p.at(x, 0), expect[plane]) << "plane " << plane;
        }
        EXPECT_EQ(d.plane(3).bytes.empty(), !l.alpha);
    }
}

TEST(BinkVideo, a_packet_may_end_after_luma_and_an_empty_one_changes_nothing)
{
    BinkVideoDecoder d = bink_video_decoder_new(header(8, 8, 'g'));
    BitWriter w;
    fill_plane(w, 8, 1, 1, 50, 'g');
    fill_plane(w, 4, 1, 1, 60, 'g');
    auto full = w.bytes;
    ASSERT_EQ(decode_error(d, full), "ok");
    EXPECT_EQ(d.plane(kBinkPlaneU).at(0, 0), 60);
    EXPECT_EQ(d.plane(kBinkPlaneV).at(0, 0), 128);

    BitWriter l;
    fill_plane(l, 8, 1, 1, 70, 'g');
    ASSERT_EQ(decode_error(d, l.bytes), "ok");
    EXPECT_EQ(d.plane(kBinkLuma).at(3, 3), 70);
    EXPECT_EQ(d.plane(kBinkPlaneU).at(0, 0), 60);

    const auto before = d.planes;
    ASSERT_EQ(decode_error(d, {}), "ok");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.planes[i].bytes, before[i].bytes);
}

TEST(BinkVideo, an_error_keeps_the_blocks_before_it_and_the_decoder_goes_on)
{
    BinkVideoDecoder d = bink_video_decoder_new(header(16, 8));
    ASSERT_EQ(
        decode_error(d, luma_packet(16, {ending({.kinds = std::vector<int>{6, 10}, .colours = std::vector<int>{5}})})),
        "invalid bitstream: unknown block type");
    EXPECT_EQ(d.plane(kBinkLuma).at(0, 0), 5);
    EXPECT_EQ(d.plane(kBinkLuma).at(8, 0), 0);
    ASSERT_EQ(
        decode_error(d, luma_packet(16, {ending({.kinds = std::vector<int>{0, 6}, .colours = std::vector<int>{9}})})),
        "ok");
    EXPECT_EQ(d.plane(kBinkLuma).at(0, 0), 5);
    EXPECT_EQ(d.plane(kBinkLuma).at(8, 0), 9);
}

TEST(BinkVideo, planes_have_padded_strides_and_start_black_neutral_and_opaque)
{
    BinkVideoDecoder d = bink_video_decoder_new(header(17, 9, 'i', kBinkFlagAlpha));
    EXPECT_EQ(d.plane(kBinkLuma).stride, 32u);
    EXPECT_EQ(d.plane(kBinkLuma).bytes.size(), 32u * 16);
    EXPECT_EQ(d.plane(kBinkPlaneU).width, 9u);
    EXPECT_EQ(d.plane(kBinkPlaneU).height, 5u);
    EXPECT_EQ(d.plane(kBinkPlaneU).stride, 16u);
    EXPECT_EQ(d.plane(kBinkPlaneV).bytes, std::vector<uint8_t>(16 * 16, 128));
    EXPECT_EQ(d.plane(kBinkAlpha).bytes, std::vector<uint8_t>(32 * 16, 255));
    EXPECT_EQ(d.plane(kBinkLuma).bytes, std::vector<uint8_t>(32 * 16, 0));
}

TEST(BinkVideo, converts_planes_to_rgba)
{
    BinkVideoDecoder d = bink_video_decoder_new(header(3, 2, 'i', kBinkFlagAlpha));
    // Nothing decoded: opaque black.
    std::vector<uint8_t> black;
    for (int i = 0; i < 6; ++i) black.insert(black.end(), {0, 0, 0, 255});
    EXPECT_EQ(frame_to_rgba(d), black);
    auto set = [&](uint32_t plane, uint32_t x, uint32_t y, uint8_t v) {
        d.planes[plane].bytes[size_t{y} * d.planes[plane].stride + x] = v;
    };
    set(kBinkLuma, 0, 0, 16);
    set(kBinkLuma, 1, 0, 235);
    set(kBinkLuma, 2, 0, 100);  // odd width: the last column uses chroma column 1
    set(kBinkLuma, 0, 1, 100);
    set(kBinkPlaneU, 1, 0, 50);
    set(kBinkPlaneV, 1, 0, 200);
    set(kBinkAlpha, 2, 0, 7);
    const auto px = frame_to_rgba(d);
    ASSERT_EQ(px.size(), 3u * 2 * 4);
    const std::vector<uint8_t> expect = {
        0,  0,  0,  255, 255, 255, 255, 255, 213, 70, 0, 7,  // (298*100-4640 + 409*72) >> 8 = 213 ...
        98, 98, 98, 255, 0,   0,   0,   255, 96,  0,  0, 255,
    };
    EXPECT_EQ(px, expect);

    RgbaImage img;
    write_rgba(d, img);
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.pixels, expect);
    std::vector<uint8_t> big(40, 0xEE);
    write_rgba(d, big);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), big.begin()));
    EXPECT_EQ(big[24], 0xEE);

    BinkVideoDecoder one = bink_video_decoder_new(header(1, 1));
    EXPECT_EQ(frame_to_rgba(one), (std::vector<uint8_t>{0, 0, 0, 255}));
    std::vector<uint8_t> small(3);
    EXPECT_DEATH(write_rgba(one, small), "RGBA buffer too small");
}

TEST(BinkVideo, quantiser_tables_start_from_the_base_matrices)
{
    QuantTable intra;
    QuantTable inter;
    build_quant_tables(intra, inter);
    EXPECT_EQ(intra[0][0], 65536u);
    EXPECT_EQ(inter[0][0], 65536u);
    EXPECT_EQ(intra[15][0], 65536u * 44);
    EXPECT_EQ(intra[1][0], 87381u);  // 65536 * 4/3 rounded
    // Coefficient 1 is row 0, column 1: 16/16 * sqrt(2) cos(pi/16) * 65536.
    EXPECT_NEAR(intra[0][1], 90901.0, 1.0);
    EXPECT_NEAR(inter[0][1], 17 / 16.0 * 90901.0, 2.0);
}

TEST(BinkVideo, inverse_transform_of_a_lone_dc_is_flat)
{
    int32_t in[64] = {};
    int32_t out[64];
    in[0] = 256 * 37;
    inverse_transform_8x8(in, out);
    for (int v : out) EXPECT_EQ(v, 37);
    in[0] = -256;
    inverse_transform_8x8(in, out);
    for (int v : out) EXPECT_EQ(v, -1);
}

// Rows of the ten kinds in the order scaled, fill, raw, pattern, run, intra, inter, motion, residue,
// skip (11 block columns), with every bundle used up on every row.
void mixed_plane(BitWriter& w, uint32_t pw, uint32_t bh)
{
    std::vector<Row> rows;
    for (uint32_t y = 0; y < bh; ++y) {
        std::vector<int> colours;
        if (y % 2 == 0) {
            for (int i = 0; i < 64; ++i) colours.push_back((i * 7 + y) & 255);
        }
        colours.push_back(100);
        for (int i = 0; i < 64; ++i) colours.push_back((i * 3) & 255);
        colours.insert(colours.end(), {10, 200});
        for (int i = 0; i < 8; ++i) colours.push_back(i * 20);
        Row r{.kinds = std::vector<int>{1, 6, 9, 8, 3, 5, 7, 2, 4, 0},
              // Sub-kinds used up on an even row are refilled on the odd row after it.
              .sub = y == 0 || y % 2 == 1 ? List(std::vector<int>{9}) : std::nullopt,
              .colours = colours,
              .patterns = std::vector<int>{0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x0F, 0xF0},
              .mx = std::vector<int>{1, 2, -1},
              .my = std::vector<int>{0, 0, 0},
              .intra = std::vector<int>{800},
              .inter = std::vector<int>{-8},
              .runs = std::vector<int>(8, 7),
              .fields = [](BitWriter& f) {
                  f.put(0, 4).put(0xFF, 8);                                                              // run
                  f.put(8, 4).put(0, 3).bit(true).put(72, 7).bit(false).put(0, 2).put(0, 35).put(3, 4);  // intra
                  f.put(4, 4).put(0, 3).bit(true).put(2, 3).bit(true).put(0, 2).put(0, 15).put(2, 4);    // inter
                  f.put(3, 7).put(1, 3).put(0, 3).bit(true).put(0x2D, 8).put(0, 5);                      // residue
              }};
        rows.push_back(r);
    }
    write_plane(w, pw, 11, rows);
}

TEST(BinkVideo, decoding_and_converting_frames_allocates_nothing_once_warm)
{
    BinkVideoDecoder d = bink_video_decoder_new(header(88, 32, 'i', kBinkFlagAlpha));
    BitWriter w;
    w.put(0, 32);
    mixed_plane(w, 88, 4);
    w.put(0, 32);
    mixed_plane(w, 88, 4);
    fill_plane(w, 44, 6, 2, 90);
    fill_plane(w, 44, 6, 2, 160);
    const std::vector<uint8_t> packet = w.bytes;
    RgbaImage img;
    ASSERT_EQ(decode_error(d, packet), "ok");
    write_rgba(d, img);
    EXPECT_EQ(d.plane(kBinkAlpha).at(20, 0), 100);  // the fill block
    EXPECT_EQ(d.plane(kBinkPlaneU).at(0, 0), 160);  // V comes first from 'h' on
    EXPECT_EQ(d.plane(kBinkPlaneV).at(0, 0), 90);

    const long before = bink_test::allocation_count();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(decode_video_frame(d, packet).has_value());
        write_rgba(d, img);
    }
    EXPECT_EQ(bink_test::allocation_count() - before, 0);
    (void)frame_to_rgba(d);  // the counter does see allocations
    EXPECT_GT(bink_test::allocation_count() - before, 0);
}

TEST(BinkMovie, every_cut_and_damaged_byte_of_a_movie_fails_cleanly)
{
    // Two frames, each a mono audio block (one coefficient) and a picture of every block kind.
    BitWriter a;
    a.put(0, 2).put(23, 5).put(1000, 23).bit(false).put(0, 29).put(0, 8 * 23);
    a.bit(true).put(15, 4).put(0, 4).bit(true).put(15, 4).put(0, 4).align32();
    std::vector<uint8_t> audio(4, 0);
    audio.insert(audio.end(), a.bytes.begin(), a.bytes.end());
    BitWriter v;
    v.put(0, 32);
    mixed_plane(v, 88, 4);
    fill_plane(v, 44, 6, 2, 90);
    fill_plane(v, 44, 6, 2, 160);
    const auto frame = bink_test::frame_bytes({audio}, v.bytes);
    const auto file = bink_test::movie('i', 88, 32, 0, {{22050, 0x1000}}, {frame, frame});

    auto play = [](std::span<const uint8_t> bytes) {
        auto h = parse_bink_header(bytes);
        if (!h) return false;
        auto sound = decode_audio_track(*h, bytes, 0);
        BinkVideoDecoder d = bink_video_decoder_new(*h);
        bool all = sound.has_value();
        for (uint64_t f = 0; f < h->frame_count(); ++f) {
            auto p = split_frame_packets(*h, bytes, f);
            all = all && p.has_value() && decode_video_frame(d, p->video).has_value();
        }
        (void)frame_to_rgba(d);
        return all;
    };
    ASSERT_TRUE(play(file));
    // Cuts: the decoder sees only the shorter file, so a frame past the cut is refused.
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(play(cut)) << n;
    }
    // Damage inside the packets may or may not be noticed, but never reads or writes out of bounds.
    for (size_t i = 0; i < file.size(); ++i) {
        for (uint8_t x : {0x01, 0xFF}) {
            std::vector<uint8_t> bad = file;
            bad[i] ^= x;
            (void)play(bad);
        }
    }
}

}  // namespace
}  // namespace vask
