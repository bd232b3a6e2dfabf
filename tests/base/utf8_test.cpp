/*
 * Checks the UTF-8 decoder, encoder and validator and the Latin-1 and UTF-16 converters against
 * byte strings written out by hand. A helper decodes a text from front to back, so an expected
 * list fixes the code points and also how many bytes a broken sequence takes. The encoder and the
 * converters are tested by round trips as well, with separate cases for input that has no valid
 * form in the target.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vask {
namespace {

struct Piece {
    char32_t code_point;
    uint8_t size;
    bool valid;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> pieces(std::string_view text)
{
    std::vector<Piece> out;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        out.push_back({c.code_point, c.size, c.valid});
        // The decoder's own size moves the index on, so a bad piece must also report at least 1 or
        // this loop would not end.
        i += c.size;
    }
    return out;
}

TEST(Utf8, decodes_shortest_forms_and_takes_each_bad_sequence_as_one_piece)
{
    constexpr char32_t R = kReplacementChar;
    struct Case {
        const char* name;
        std::string_view in;
        std::vector<Piece> out;
    } cases[] = {
        {"ascii", "a\x7F", {{U'a', 1, true}, {0x7F, 1, true}}},
        {"two bytes, smallest and largest", "\xC2\x80\xDF\xBF", {{0x80, 2, true}, {0x7FF, 2, true}}},
        {"three bytes", "\xE0\xA0\x80\xEF\xBF\xBD", {{0x800, 3, true}, {0xFFFD, 3, true}}},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {{0xD7FF, 3, true}, {0xE000, 3, true}}},
        {"four bytes, smallest and largest",
         "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {{0x10000, 4, true}, {0x10FFFF, 4, true}}},
        {"overlong two bytes: C0 and C1 never lead", "\xC0\xAF", {{R, 1, false}, {R, 1, false}}},
        {"overlong three bytes", "\xE0\x80\xAF", {{R, 3, false}}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {{R, 4, false}}},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {{R, 3, false}, {R, 3, false}}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {{R, 4, false}}},
        {"bytes that never lead", "\xF5\xFF", {{R, 1, false}, {R, 1, false}}},
        {"stray continuation bytes", "\x80\xBF", {{R, 1, false}, {R, 1, false}}},
        {"cut short by another byte", "\xE6\xB8x", {{R, 2, false}, {U'x', 1, true}}},
        {"cut short by a new lead", "\xC3\xC3\xA9", {{R, 1, false}, {0xE9, 2, true}}},
        {"cut short by the end", "x\xF0\x9F\x90", {{U'x', 1, true}, {R, 3, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pieces(c.in), c.out) << c.name;
        // One bad piece makes the whole text invalid, which holds the validator to the same rules
        // as the decoder.
        bool all_valid = true;
        for (const Piece& p : c.out) all_valid = all_valid && p.valid;
        EXPECT_EQ(is_valid_utf8(c.in), all_valid) << c.name;
    }
}

TEST(Utf8, encodes_what_it_decodes_and_replaces_what_no_text_may_hold)
{
    // The edges of each encoded length: 0x7F takes one byte and 0x80 two, 0x7FF two and 0x800
    // three, 0xFFFF three and 0x10000 four.
    for (char32_t cp : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF},
                        char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string text;
        append_utf8(text, cp);
        const Utf8Char back = decode_utf8_at(text, 0);
        EXPECT_TRUE(back.valid) << std::hex << static_cast<uint32_t>(cp);
        EXPECT_EQ(back.code_point, cp);
        EXPECT_EQ(back.size, text.size());
    }
    // The first and last surrogate and the first value past U+10FFFF; the three expected bytes are
    // U+FFFD in UTF-8.
    for (char32_t cp : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
        std::string text;
        append_utf8(text, cp);
        EXPECT_EQ(text, "\xEF\xBF\xBD") << std::hex << static_cast<uint32_t>(cp);
    }
}

TEST(Utf8, latin1_round_trips_and_anything_else_becomes_the_replacement)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_TRUE(is_valid_utf8(latin1_to_utf8(all)));
    EXPECT_EQ(utf8_to_latin1(latin1_to_utf8(all)), all);
    EXPECT_EQ(latin1_to_utf8("\xE9"), "\xC3\xA9");
    // The literal is split because a hex escape takes in every hex digit after it, so the b would
    // become part of the escape.
    EXPECT_EQ(utf8_to_latin1("a\xE2\x82\xAC"
                             "b"),
              "a?b");                                             // the euro sign is not Latin-1
    // C1 and 81 give one mark each, but the cut-short E6 B8 is a single piece and gives one, hence
    // three before the x.
    EXPECT_EQ(utf8_to_latin1("\xC1\x81\xE6\xB8x", '_'), "___x");  // an overlong A is two bad bytes
}

TEST(Utf8, utf16_pairs_surrogates_and_replaces_lone_ones)
{
    EXPECT_EQ(utf8_from_utf16(u"J\u00FCrgen \u6E38 \xD83D\xDC20"), "J\xC3\xBCrgen \xE6\xB8\xB8 \xF0\x9F\x90\xA0");
    // Neither half has its partner beside it: the high one is followed by b and the low one ends
    // the text.
    EXPECT_EQ(utf8_from_utf16(std::u16string{u'a', char16_t{0xD83D}, u'b', char16_t{0xDC20}}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(utf16_from_utf8(utf8_from_utf16(u"\xD83D\xDC20x")), u"\xD83D\xDC20x");
}

}  // namespace
}  // namespace vask
