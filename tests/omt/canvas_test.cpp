/*
 * Checks the canvas decoder against byte arrays written by hand, against colours computed
 * separately from the stored values, and against damaged input. A CanvasContent carries the size,
 * depth, key and pixel values; write_canvas encodes those values as run groups, while
 * write_canvas_raw puts given row bytes behind the same header, which allows layouts the encoder
 * would not choose. The results go through decode_canvas, and in one test also through
 * decode_canvas_portable. The hand-built canvases come first because they tie both reader and
 * writer to fixed bytes, which the later tests depend on.
 */
#include "omt/canvas.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/omt_writer.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in order, which lets a layout mix text magics with brace lists of numbers.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes bytes_of(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Flattens the pixels to the decoder's output form: four bytes each, in the order red, green,
// blue, alpha.
Bytes rgba(std::initializer_list<std::array<uint8_t, 4>> pixels)
{
    Bytes out;
    for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Success becomes "decoded", so one string comparison covers both outcomes.
std::string canvas_error_text(const Bytes& bytes)
{
    auto r = decode_canvas(bytes);
    return r ? std::string("decoded") : r.error().text();
}

// Leaves values empty; a test that encodes pixels must fill in width times height of them, row by
// row. Without a key the header is 4 bytes shorter, which moves the pixel data from 0x22 to 0x1e.
CanvasContent header(uint16_t w, uint16_t h, uint16_t depth = 16, std::optional<uint32_t> key = std::nullopt)
{
    CanvasContent s;
    s.width = w;
    s.height = h;
    s.depth = depth;
    s.color_key = key;
    return s;
}

// 4 x 2, depth 16, colour key 0x7C00. Row 0: code -3 and 0x7FFF; row 1: code 3
// and the values 0x8000, 0x7C00, 0xFC00, 0x0421.
// clang-format off
const Bytes keyed16 = cat({bytes_of("OmCv"), {0, 0, 0, 0}, bytes_of("OmGW"), {0, 4, 0, 2, 0, 16, 0, 0, 0, 0, 0, 1},
                           {0, 0, 0x7C, 0}, {0, 0}, {0, 0, 0, 18},  // key, palette size, S
                           {0, 4, 0xFD, 0xFF, 0x7F, 0xFF},
                           {0, 10, 3, 0, 0x80, 0, 0x7C, 0, 0xFC, 0, 0x04, 0x21}});
// clang-format on

TEST(Canvas, decodes_a_hand_built_16_bit_canvas_with_a_colour_key)
{
    // Run codes are little-endian and signed, but pixel values are big-endian. A negative code n
    // repeats one value 1 - n times, so -3 (FD FF) fills the 4 pixels of row 0. A code n of zero
    // or more announces n + 1 separate values, so 3 is followed by four of them. Each row starts
    // with its byte length, 4 and 10 here, and those plus two length fields make up the data size
    // of 18.
    auto r = decode_canvas(keyed16);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->width, 4u);
    EXPECT_EQ(r->height, 2u);
    EXPECT_EQ(r->depth, 16);
    EXPECT_TRUE(r->has_color_key);
    EXPECT_EQ(r->color_key, 0x7C00u);
    // The key 0x7C00 keeps its red but gets alpha 0. 0xFC00 has the same colour bits with bit 15
    // set, so it does not match the key and stays opaque. In 0x0421 each channel is 1, which
    // widens to 8.
    EXPECT_EQ(r->pixels, rgba({{255, 255, 255, 255},
                               {255, 255, 255, 255},
                               {255, 255, 255, 255},
                               {255, 255, 255, 255},
                               {0, 0, 0, 255},
                               {255, 0, 0, 0},
                               {255, 0, 0, 255},
                               {8, 8, 8, 255}}));

    CanvasContent content = header(4, 2, 16, 0x7C00);
    content.values = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x8000, 0x7C00, 0xFC00, 0x0421};
    // Equality shows that the writer chooses the same groups: a repeat for row 0 and a single
    // literal group for row 1.
    EXPECT_EQ(write_canvas(content), keyed16);
}

TEST(Canvas, decodes_a_hand_built_32_bit_canvas_matching_the_key_on_the_whole_value)
{
    // 3 x 1, key 0x12345678 (only its low 24 bits count): code -1 and 0x00345678, code 0 and 0xFF345678.
    // clang-format off
    const Bytes bytes = cat({bytes_of("OmCv"), {0, 0, 0, 0}, bytes_of("OmGW"), {0, 3, 0, 1, 0, 32, 0, 0, 0, 0, 0, 1},
                             {0x12, 0x34, 0x56, 0x78}, {0, 0}, {0, 0, 0, 18},
                             {0, 16, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0xFF, 0x34, 0x56, 0x78}});
    // clang-format on
    auto r = decode_canvas(bytes);
    // At depth 32 the code takes 4 bytes as well, so the two groups use 8 bytes each and the row
    // length is 16.
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->depth, 32);
    // The key is cut to 0x345678 but the stored value is not, so 0xFF345678 fails to match. Alpha
    // comes from the key test alone: the first two pixels are clear and the third is opaque.
    EXPECT_EQ(r->pixels, rgba({{0x34, 0x56, 0x78, 0}, {0x34, 0x56, 0x78, 0}, {0x34, 0x56, 0x78, 255}}));

    CanvasContent content = header(3, 1, 32, 0x12345678);
    content.values = {0x00345678, 0x00345678, 0xFF345678};
    EXPECT_EQ(write_canvas(content), bytes);
}

TEST(Canvas, empty_canvases_decode)
{
    // With width 0 there are no pixel values to supply, yet a height of 3 must survive the round
    // trip.
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{0, 0}, {0, 3}}) {
        CanvasContent content = header(w, h);
        auto r = decode_canvas(write_canvas(content));
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_TRUE(r->pixels.empty());
        EXPECT_EQ(r->height, h);
    }
}

TEST(Canvas, writer_runs_decode_like_one_literal_group_per_pixel)
{
    // Encodes the same pixels in two ways, with the writer's own grouping and with one group per
    // pixel, and expects identical output.
    for (uint16_t depth : {16, 32}) {
        CanvasContent content = header(37, 5, depth, depth == 16 ? 0x1234u : 0xAB123456u);
        // Runs of every length 1..6, the key value, and a few high-bit values.
        for (uint32_t i = 0; i < 37u * 5; ++i) {
            // The formula yields 0 to 8, with equal neighbours where it changes slowly; 8 stands
            // for the key.
            const uint32_t v = (i * i / 7) % 9;
            content.values.push_back(v == 8 ? (depth == 16 ? 0x1234u : 0x00123456u)
                                            : v * 0x1111111u ^ (i % 3 == 0 ? 0x80000000u : 0));
            if (depth == 16) content.values.back() &= 0xFFFF;
        }
        // Holds the hand-made rows, in which no pixel depends on how the writer forms its groups.
        Bytes literal;
        const int b = depth / 8;
        for (uint16_t y = 0; y < content.height; ++y) {
            // Each pixel costs a code and a value of b bytes each. At depth 32 that is 37 * 8 =
            // 296 bytes, so the high byte of the row length is used too.
            const int row_bytes = content.width * 2 * b;
            literal.push_back(static_cast<uint8_t>(row_bytes >> 8));
            literal.push_back(static_cast<uint8_t>(row_bytes));
            for (uint16_t x = 0; x < content.width; ++x) {
                // Code 0 means one literal pixel, and being all zeros it reads the same in either
                // byte order.
                literal.insert(literal.end(), static_cast<size_t>(b), 0);
                const uint32_t v = content.values[y * content.width + x];
                for (int k = b - 1; k >= 0; --k) literal.push_back(static_cast<uint8_t>(v >> (8 * k)));
            }
        }
        const Bytes encoded = write_canvas(content);
        // The comparison would prove little if the writer also emitted single pixels; a smaller
        // result shows that it really merges them.
        EXPECT_LT(encoded.size(), write_canvas_raw(content, literal).size());
        auto a = decode_canvas(encoded);
        auto c = decode_canvas(write_canvas_raw(content, literal));
        ASSERT_TRUE(a) << a.error().text();
        ASSERT_TRUE(c) << c.error().text();
        EXPECT_EQ(a->pixels, c->pixels) << depth;
    }
}

// The colour of one stored value, worked out from the format's rules alone.
std::array<uint8_t, 4> expected_pixel(uint32_t v, uint16_t depth, std::optional<uint32_t> key)
{
    // Shifts bind tighter than &, so v >> 10 & 31 takes the five red bits. Bit 15 reaches no
    // channel and counts only in the key comparison.
    if (depth == 16) {
        // Repeats the top three bits at the bottom so the full range is reached: 31 gives 248 | 7
        // = 255, and 16 gives 128 | 4 = 132.
        auto expand = [](uint32_t c5) { return static_cast<uint8_t>(c5 << 3 | c5 >> 2); };
        const bool clear = key && v == (*key & 0xFFFF);
        return {expand(v >> 10 & 31), expand(v >> 5 & 31), expand(v & 31), static_cast<uint8_t>(clear ? 0 : 255)};
    }
    // Only the key loses its top byte. A stored value with a non-zero top byte therefore never
    // matches, although that byte is not part of the colour.
    const bool clear = key && v == (*key & 0xFFFFFF);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            static_cast<uint8_t>(clear ? 0 : 255)};
}

TEST(Canvas, long_literal_groups_convert_every_value_like_single_pixels)
{
    // One literal group per row, long enough for whole blocks of pixels and a remainder: channel
    // extremes, bit 15 and a non-zero top byte beside the key, the key itself, and zero (what an
    // unkeyed canvas holds as its key).
    struct Case {
        uint16_t depth;
        std::optional<uint32_t> key;
    } cases[] = {{16, 0x7C1F}, {16, std::nullopt}, {16, 0x8421}, {32, 0xAB123456}, {32, std::nullopt}};
    // The key 0x8421 has bit 15 set, which shows that at depth 16 the key is compared with all 16
    // bits.
    for (const auto& c : cases) {
        CanvasContent content = header(45, 3, c.depth, c.key);
        // Unkeyed cases use 0x0421 in the same positions, where it must come out opaque.
        const uint32_t key_value = c.key ? (c.depth == 16 ? *c.key & 0xFFFF : *c.key & 0xFFFFFF) : 0x0421;
        for (uint32_t i = 0; i < 45u * 3; ++i) {
            // Unsigned multiplication wraps, so the values are scattered but the same on each run.
            uint32_t v = c.depth == 16 ? (i * 2654435761u >> 13) & 0xFFFF : (i * 2654435761u) & 0xFFFFFF;
            // The later conditions win over the earlier ones. Index 0 meets three of them and ends
            // as the channel maximum, while index 22 is first set beside the key and then to 0.
            if (i % 7 == 0) v = key_value;
            // For key 0x7C1F this gives 0xFC1F, the same colour but opaque. For 0x8421 the bit is
            // already set, so the value remains the key and is clear.
            if (i % 11 == 0) v = key_value | (c.depth == 16 ? 0x8000u : 0x01000000u);
            if (i % 13 == 0) v = c.depth == 16 ? 0x7FFF : 0xFFFFFF;
            if (i % 17 == 5) v = 0;
            content.values.push_back(v);
        }
        Bytes rows;
        const size_t b = c.depth / 8;
        for (uint16_t y = 0; y < content.height; ++y) {
            // One code and then 45 values: 2 + 90 = 92 bytes at depth 16, 4 + 180 = 184 at depth
            // 32.
            const size_t row_bytes = b + content.width * b;
            rows.push_back(static_cast<uint8_t>(row_bytes >> 8));
            rows.push_back(static_cast<uint8_t>(row_bytes));
            rows.push_back(static_cast<uint8_t>(content.width - 1));  // the code, little-endian
            // The code is 44 and fits in its low byte, so the remaining b - 1 bytes are zero.
            rows.insert(rows.end(), b - 1, 0);
            for (uint16_t x = 0; x < content.width; ++x) {
                const uint32_t v = content.values[y * content.width + x];
                // Tests k before lowering it, so the unsigned counter visits b - 1 down to 0 and
                // ends without an extra pass.
                for (size_t k = b; k-- > 0;) rows.push_back(static_cast<uint8_t>(v >> (8 * k)));
            }
        }
        auto r = decode_canvas(write_canvas_raw(content, rows));
        ASSERT_TRUE(r) << r.error().text();
        Bytes want;
        // The expected bytes come from the values themselves, so an error in the decoder cannot
        // hide in them.
        for (uint32_t v : content.values) {
            const auto p = expected_pixel(v, c.depth, c.key);
            want.insert(want.end(), p.begin(), p.end());
        }
        EXPECT_EQ(r->pixels, want) << c.depth << " key " << c.key.value_or(0);
    }
}

// Literal groups of every length from 1 to 40 between repeats, at both depths, keyed or not, and a
// canvas tall enough to be made ready in several steps: the decoder this machine runs, the portable
// one and the values' own colours agree, groups near the data's end included.
TEST(Canvas, the_portable_decoder_and_the_default_one_agree_on_every_group_length)
{
    struct Case {
        uint16_t w, h, depth;
        std::optional<uint32_t> key;
    } cases[] = {{97, 9, 16, 0x7C1F}, {97, 9, 16, std::nullopt}, {61, 7, 32, 0xAB123456}, {300, 120, 16, 0x0421}};
    for (const auto& c : cases) {
        CanvasContent content = header(c.w, c.h, c.depth, c.key);
        // Also keeps the top byte at zero for depth 32, so the key value placed below really
        // matches the key.
        const uint32_t mask = c.depth == 16 ? 0xFFFF : 0xFFFFFF;
        const uint32_t key_value = (c.key ? *c.key : 0x0421) & mask;
        // The stretches grow by one each time: one literal and a pair, two literals and a pair,
        // and so on. After 40, literal % 40 + 1 starts again at 1.
        uint32_t literal = 1;  // length of the current literal stretch, 1..40
        uint32_t left = literal;
        for (uint32_t i = 0; i < uint32_t{c.w} * c.h; ++i) {
            if (left > 0) {
                --left;
                uint32_t v = (i * 2654435761u >> 7) & mask;
                // Puts the key inside the literal stretches at changing positions, so clear and
                // opaque pixels meet within one group.
                if (i % 9 == 0) v = key_value;
                content.values.push_back(v);
            } else {
                // A pair of equal values ends the stretch as a repeat group.
                content.values.push_back(key_value ^ 1);
                // The increment in the condition counts the second value of the pair, since the
                // loop adds only one per pass. The bound check drops that value when the canvas is
                // already full, which keeps the count at exactly w * h. The pair is the key with
                // its lowest bit flipped, a near miss that must stay opaque.
                if (++i < uint32_t{c.w} * c.h) content.values.push_back(key_value ^ 1);
                literal = literal % 40 + 1;
                left = literal;
            }
        }
        const Bytes bytes = write_canvas(content);
        Bytes want;
        for (uint32_t v : content.values) {
            const auto px = expected_pixel(v, c.depth, c.key);
            want.insert(want.end(), px.begin(), px.end());
        }
        // Both decoders are compared with the computed colours and not just with each other, so an
        // error they share would show as well.
        auto fast = decode_canvas(bytes);
        auto portable = decode_canvas_portable(bytes);
        ASSERT_TRUE(fast) << fast.error().text();
        ASSERT_TRUE(portable) << portable.error().text();
        EXPECT_EQ(fast->pixels, want) << c.w << "x" << c.h << " depth " << c.depth;
        EXPECT_EQ(portable->pixels, want) << c.w << "x" << c.h << " depth " << c.depth;
    }
}

TEST(Canvas, the_writer_splits_repeats_longer_than_one_code_and_the_reader_refuses_the_size)
{
    // As literals this row would need 80,000 bytes of values, more than its 16-bit length can
    // state; as repeats it needs 8.
    CanvasContent content = header(40000, 1);
    content.values.assign(40000, 0x1234);
    const Bytes bytes = write_canvas(content);
    // 32,769 pixels (code -32768), then 7,231 (code -7230 = 0xE3C2).
    EXPECT_EQ(Bytes(bytes.begin() + 30, bytes.end()), (Bytes{0, 8, 0x00, 0x80, 0x12, 0x34, 0xC2, 0xE3, 0x12, 0x34}));
    // The encoding is well formed, so the refusal is due to the width alone.
    EXPECT_EQ(canvas_error_text(bytes), "canvas: 40000x1 canvas is too large");
}

TEST(Canvas, canvases_beyond_the_size_bounds_are_refused_before_decoding)
{
    // A side of 16384 passes and 16385 does not. In the last case both sides are within that
    // limit, but 8193 * 8193 is 67,125,249 pixels, so the area must be bounded too.
    struct Case {
        uint16_t w, h;
        bool ok;
    } cases[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}, {8193, 8193, false}};
    for (const auto& c : cases) {
        CanvasContent content = header(c.w, c.h);
        if (c.ok) content.values.assign(size_t{c.w} * c.h, 0x0001);
        // Refused canvases need no rows: the size is checked before any row is read.
        auto r = decode_canvas(c.ok ? write_canvas(content) : write_canvas_raw(content, {}));
        if (c.ok) {
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(r->pixels.size(), size_t{c.w} * c.h * 4);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().kind, OmtError::Kind::Canvas);
            EXPECT_EQ(r.error().text(), fmt::format("canvas: {}x{} canvas is too large", c.w, c.h));
        }
    }
}

TEST(Canvas, damaged_canvases_report_what_broke_and_where)
{
    // Code -1 repeats 0x1111 twice and fills the single row, giving 6 bytes of data behind a
    // 30-byte header. It must decode, since the cut cases below are made from it.
    const Bytes plain = write_canvas_raw(header(2, 1), {0, 4, 0xFF, 0xFF, 0x11, 0x11});  // data starts at 0x1e
    ASSERT_EQ(canvas_error_text(plain), "decoded");
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
    // The writer works out the data size from the rows it is given, so a short row is reported as
    // a row error and not as a size mismatch.
    auto rows = [](CanvasContent h, Bytes r) { return write_canvas_raw(h, r); };
    // The key adds 4 bytes at 0x18 and moves the palette size to 0x1c. In the plain canvas 0x18
    // holds the palette size itself.
    const Bytes keyed = write_canvas_raw(header(2, 1, 16, 5), {0, 4, 0xFF, 0xFF, 0x11, 0x11});
    Bytes longer = plain;
    // Appended after the data size was written, so the stated 6 no longer agrees with the 7 bytes
    // present.
    longer.push_back(0);

    // A truncation names the start of the field, not the cut: 15 bytes end inside the height,
    // which begins at 0xe. Code -2 means 3 pixels and overflows width 2. The 32-bit code 00 00 00
    // 80 is -2147483648, whose count of 2147483649 does not fit a signed 32-bit number, yet it
    // must still be reported as an overflow. A row length of 9 sends the decoder looking for
    // another code at 0x24, where the data ends.
    struct Case {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {bytes_of("OmCv"), "missing OmCv/OmGW magic"},
        {cat({bytes_of("OmCv"), {0, 0, 0, 0}, bytes_of("OmGX")}), "missing OmCv/OmGW magic"},
        {cut(plain, 12), "truncated at 0xc"},
        {cut(plain, 15), "truncated at 0xe"},
        {cut(plain, 16), "truncated at 0x10"},
        {cut(plain, 23), "truncated at 0x16"},
        {cut(keyed, 27), "truncated at 0x18"},
        {cut(keyed, 29), "truncated at 0x1c"},
        {cut(plain, 25), "truncated at 0x18"},
        {cut(plain, 29), "truncated at 0x1a"},
        {rows(header(2, 1, 8), {}), "8bpp paletted canvas not supported yet"},
        {rows(header(2, 1, 24), {}), "unsupported depth 24"},
        {longer, "data size 6 but 7 bytes remain"},
        {rows(header(2, 1), {}), "truncated at 0x1e"},
        {rows(header(2, 1), {0, 2, 0xFF}), "truncated run code at 0x20"},
        {rows(header(2, 1), {0, 4, 0xFF, 0xFF, 0x11}), "truncated at 0x22"},
        {rows(header(2, 1), {0, 6, 0x01, 0x00, 0x11, 0x11, 0x22}), "truncated at 0x24"},
        {rows(header(2, 1), {0, 4, 0xFE, 0xFF, 0x11, 0x11}), "row 0 overflows width 2"},
        {rows(header(2, 1), {0, 8, 0x02, 0x00, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33}), "row 0 overflows width 2"},
        {rows(header(2, 1, 32), {0, 8, 0, 0, 0, 0x80, 0, 0, 0, 0}), "row 0 overflows width 2"},
        {rows(header(2, 1), {0, 4, 0x00, 0x00, 0x11, 0x11}), "row 0: decoded 1 pixels, expected 2"},
        // The row's length stops one byte inside its only group: the count is right, the end is not.
        {rows(header(2, 1), {0, 3, 0xFF, 0xFF, 0x11, 0x11}), "row 0: decoded 2 pixels, expected 2"},
        {rows(header(2, 2), {0, 4, 0xFF, 0xFF, 0x11, 0x11, 0, 0}), "row 1: decoded 0 pixels, expected 2"},
        {rows(header(2, 1), {0, 9, 0xFF, 0xFF, 0x11, 0x11}), "truncated run code at 0x24"},
    };
    for (const auto& c : cases) {
        auto r = decode_canvas(c.bytes);
        // Stops at a case that decodes by mistake, because r would then hold no error to inspect.
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().kind, OmtError::Kind::Canvas);
        EXPECT_EQ(r.error().text(), "canvas: " + c.text);
    }
    // Depth 16 with a palette is refused as paletted too.
    Bytes palette = plain;
    // Byte 25 is the low byte of the palette size at 0x18. No palette bytes are added, so the
    // refusal must come before the decoder tries to read them.
    palette[25] = 3;
    EXPECT_EQ(canvas_error_text(palette), "canvas: 16bpp paletted canvas not supported yet");
}

TEST(Canvas, decodes_an_archive_entry)
{
    // Joins the two halves: a canvas is encoded, stored in an archive, found again through its
    // entry and decoded. The value 0x001F has only the blue bits set, which widen to 255, and
    // without a key the pixel is opaque.
    CanvasContent content = header(1, 1);
    content.values = {0x001F};
    auto a = parse_omt(write_omt({{"Canv", 1, "dot", write_canvas(content)}}));
    ASSERT_TRUE(a);
    auto r = decode_entry_canvas(a.value(), a->entries[0]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixels, rgba({{0, 0, 255, 255}}));
}

}  // namespace
}  // namespace vask
