/*
 * Checks the bitmap font from its archive entries to finished text images. Glyph ids are grouped
 * into sets, build_glyph_sets turns them into a GameFont, and measuring, line breaking and drawing
 * all work on that. The tests use solid glyphs of chosen widths so that each expected width can be
 * added up by hand. Widths rest on three rules: a space advances 5 pixels, a character without a
 * glyph advances nothing, and a set number past the end means the last set. Lines are limited to
 * 630 pixels.
 */
#include "engine/files/font.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/font_writer.hpp"
#include "tools/omt_writer.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

GameFont font_of(const std::vector<FontGlyphEntry>& glyphs)
{
    auto a = parse_omt(write_font_archive(glyphs));
    EXPECT_TRUE(a);
    return GameFont{build_glyph_sets(a.value())};
}

std::string many(char c, size_t n)
{
    return std::string(n, c);
}

TEST(Font, glyph_numbers_follow_the_font_order)
{
    // Digits take 0 to 9, capitals 10 to 35, small letters 36 to 61 and punctuation 62 to 74.
    // Several characters share a glyph: the apostrophe and the curly quote have 63, and the brace
    // and the ellipsis 67. U+0092 and U+0085 are where Windows-1252 keeps that quote and the
    // ellipsis.
    struct Case {
        char32_t ch;
        std::optional<uint32_t> g;
    } cases[] = {{U'0', 0},
                 {U'9', 9},
                 {U'A', 10},
                 {U'Z', 35},
                 {U'a', 36},
                 {U'z', 61},
                 {U'!', 62},
                 {U'\'', 63},
                 {U'\u0092', 63},
                 {U'\u2019', 63},
                 {U',', 64},
                 {U'-', 65},
                 {U'$', 66},
                 {U'{', 67},
                 {U'\u0085', 67},
                 {U'\u2026', 67},
                 {U'&', 68},
                 {U'?', 69},
                 {U'.', 70},
                 {U'+', 71},
                 {U'=', 72},
                 {U'*', 73},
                 {U':', 74},
                 {U' ', std::nullopt},
                 {U'#', std::nullopt},
                 {U'}', std::nullopt},
                 {U'\u00E9', std::nullopt},
                 {U'\t', std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(glyph_index(c.ch), c.g) << static_cast<uint32_t>(c.ch);
    // The writer's own table agrees on every ASCII character.
    for (char32_t ch = 33; ch < 127; ++ch) {
        const auto g = glyph_index(ch);
        if (g) {
            // A set spans 75 ids, one for each glyph number from 0 to 74, so set 2 starts at 150.
            EXPECT_EQ(font_glyph_id(2, static_cast<char>(ch)), 150 + *g);
        }
    }
}

TEST(Font, builds_every_set_up_to_the_highest_id_and_measures_in_it)
{
    // The highest id belongs to set 2, so set 1 must exist although no glyph was given for it;
    // otherwise set numbers would not match positions in the vector.
    const GameFont font = font_of({{0, 'A', solid_canvas(7, 3, 0x7FFF)},
                                   {0, 'B', solid_canvas(7, 5, 0x7FFF)},
                                   {0, '\'', solid_canvas(2, 2, 0x7FFF)},
                                   {2, ':', solid_canvas(4, 9, 0x7FFF)}});
    ASSERT_EQ(font.sets.size(), 3u);
    EXPECT_EQ(font.sets[0].glyphs.size(), 3u);
    // The height of a set is that of its tallest glyph, here B.
    EXPECT_EQ(font.sets[0].height, 5u);
    EXPECT_TRUE(font.sets[1].glyphs.empty());
    EXPECT_EQ(font.sets[1].height, 0u);
    EXPECT_EQ(font.sets[2].height, 9u);
    EXPECT_EQ(font.sets[2].glyphs.count(U':'), 1u);

    // In the first row A, space and B add up to 7 + 5 + 7 = 19. In the empty set 1 the same text
    // keeps just the 5 of its space.
    struct Case {
        std::string text;
        uint32_t set, width;
    } cases[] = {
        {"A B", 0, 19},
        {"AB\t\n#", 0, 14},  // characters without glyphs advance nothing
        {"\xE2\x80\x99"
         "\xC2\x92'",
         0, 6},  // U+2019 and U+0092 use the apostrophe
        {"A\xFF"
         "B",
         0, 14},        // a stray byte is no character of the font
        {"A B", 1, 5},  // an empty set still spaces
        {"::", 9, 8},   // past the last set: the last set
        {"", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(font_text_width(font, c.text, c.set), c.width) << c.text;
    // With no sets at all there is nothing to fall back on, so even the space measures 0.
    EXPECT_EQ(font_text_width(GameFont{}, "A B", 0), 0u);
}

TEST(Font, ignores_other_types_negative_or_far_ids_and_broken_canvases)
{
    // Three entries share the id of A: the first is replaced by the second, and the third fails to
    // decode. The id 0xFFFFFFFF is -1 when read as signed, and max_font_glyph_id is the first id
    // out of range.
    std::vector<OmtWriterEntry> entries = {
        {"Canv", font_glyph_id(0, 'A'), "a", write_canvas(solid_canvas(3, 1, 1))},
        {"Canv", font_glyph_id(0, 'A'), "a again", write_canvas(solid_canvas(4, 1, 1))},
        {"Canv", font_glyph_id(0, 'A'), "a damaged", {'O', 'm', 'C', 'v'}},
        {"Canv", font_glyph_id(0, 'B'), "b", {'O', 'm', 'C', 'v'}},
        {"Wave", font_glyph_id(5, 'C'), "c", write_canvas(solid_canvas(3, 1, 1))},
        {"Canv", 0xFFFFFFFF, "negative", write_canvas(solid_canvas(3, 1, 1))},
        {"Canv", max_font_glyph_id, "far", write_canvas(solid_canvas(3, 1, 1))},
    };
    auto a = parse_omt(write_omt(entries));
    ASSERT_TRUE(a);
    const auto sets = build_glyph_sets(a.value());
    // A single set shows that the sound entry with an id in set 5 was skipped; counting it would
    // have made six.
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].glyphs.size(), 1u);
    // The later good entry of an id wins; a damaged one after it does not wipe it.
    EXPECT_EQ(sets[0].glyphs.at(U'A').width, 4u);

    entries.resize(1);
    // One below the limit is still accepted, and the sets before it are created empty, 64 in all.
    entries[0].id = max_font_glyph_id - 1;  // the last glyph of set 63
    auto b = parse_omt(write_omt(entries));
    ASSERT_TRUE(b);
    EXPECT_EQ(build_glyph_sets(b.value()).size(), 64u);
    EXPECT_TRUE(build_glyph_sets(OmtArchive{}).empty());
}

class FontLayout : public ::testing::Test {
protected:
    // 'a' is 10 pixels wide, 'b' 1.
    GameFont font = font_of({{0, 'a', solid_canvas(10, 2, 1)}, {0, 'b', solid_canvas(1, 2, 1)}});
    std::vector<std::string> lines(std::string_view text) { return layout_text(font, text, 0); }
};

TEST_F(FontLayout, a_text_that_fits_stays_one_line_as_it_is)
{
    const std::string fits = many('a', 60) + " " + many('b', 25);  // 600 + 5 + 25 = 630
    EXPECT_EQ(lines(fits), std::vector<std::string>{fits});
    EXPECT_EQ(lines(""), std::vector<std::string>{""});
    // Without any sets the text measures 0, so it counts as fitting however long it is.
    EXPECT_EQ(layout_text(GameFont{}, many('a', 200), 0), std::vector<std::string>{many('a', 200)});
}

TEST_F(FontLayout, wraps_wider_texts_at_white_space_with_a_space_after_every_word)
{
    // One more b than in the fitting text gives 600 + 5 + 26 = 631, a pixel over the limit.
    const std::vector<std::string> expected = {many('a', 60) + " ", many('b', 26) + " "};
    EXPECT_EQ(lines(many('a', 60) + " " + many('b', 26)), expected);
    // Runs of separators and those at either end produce no empty words, so the lines come out the
    // same.
    EXPECT_EQ(lines(" " + many('a', 60) + "\n\n" + many('b', 26) + "\t"), expected);
    // A line feed measures nothing; a carriage return is part of its word.
    EXPECT_EQ(lines(many('a', 60) + "\n" + many('b', 30)),
              std::vector<std::string>{many('a', 60) + "\n" + many('b', 30)});
    EXPECT_EQ(lines(many('a', 60) + "\n" + many('b', 31) + "\r"),
              (std::vector<std::string>{many('a', 60) + " ", many('b', 31) + "\r "}));
    // Short words share a line until the next one would pass 630.
    EXPECT_EQ(lines(many('a', 60) + " bb b " + many('a', 3) + " b"),
              (std::vector<std::string>{many('a', 60) + " bb b ", many('a', 3) + " b "}));
}

TEST_F(FontLayout, the_shared_wrap_splits_only_at_the_separators_it_is_given)
{
    const auto width = [&](std::string_view word) { return uint64_t{font_text_width(font, word, 0)}; };
    // Measured whole, this text is 626 wide because the tab adds nothing. Split at the tab, the
    // words are joined by a space of 5 and reach 631, so they no longer share a line.
    const std::string text = many('a', 60) + "\t" + many('b', 26);
    // The HUD breaks at tabs; the captions, which pass spaces only, keep the tab in its word.
    EXPECT_EQ(wrap_words(text, " \t\n", width), (std::vector<std::string>{many('a', 60) + " ", many('b', 26) + " "}));
    EXPECT_EQ(wrap_words(text, " ", width), std::vector<std::string>{text + " "});
}

TEST_F(FontLayout, a_set_of_its_own_has_no_stand_in)
{
    // find_glyph_in looks in the given set alone, while font_text_width moves a set number past
    // the end to the last set. The same number 1 therefore finds no glyph but still measures 10.
    EXPECT_TRUE(find_glyph_in(font, U'a', 0));
    EXPECT_TRUE(find_glyph_in(font, U'\u2019', 0) == nullptr);  // no apostrophe in this font
    EXPECT_FALSE(find_glyph_in(font, U'a', 1));                 // the HUD would use the last set
    EXPECT_EQ(font_text_width(font, "a", 1), 10u);
}

TEST_F(FontLayout, a_first_word_wider_than_a_line_leaves_the_first_line_empty)
{
    // At 640 pixels the word does not fit even on a fresh line. It is not broken up: the line in
    // progress is closed while still empty, and the word gets one to itself.
    EXPECT_EQ(lines(many('a', 64) + " b"), (std::vector<std::string>{"", many('a', 64) + " ", "b "}));
}

TEST_F(FontLayout, stops_after_five_lines)
{
    std::string text;
    for (int i = 0; i < 7; ++i) text += many('a', 60) + " ";
    // Each word fills a line, since two would need 1205 pixels. The sixth and seventh words are
    // dropped.
    EXPECT_EQ(lines(text), std::vector<std::string>(5, many('a', 60) + " "));
}

TEST(FontRender, draws_glyphs_left_to_right_without_blending_keyed_pixels)
{
    CanvasContent b;  // 3 x 1: keyed, green, keyed
    b.width = 3;
    b.height = 1;
    b.color_key = 0x7C00;
    b.values = {0x7C00, 0x03E0, 0x7C00};
    const GameFont font = font_of({{0, 'A', solid_canvas(2, 2, 0x7C00)}, {0, 'B', b}});
    // The width is 2 + 3 + 5 + 0 + 2 = 12, as the # has no glyph. The second A therefore starts at
    // x = 10.
    auto image = render_text_image(font, "AB #A", 0);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 12u);
    ASSERT_EQ(image->height, 2u);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, clear = {0, 0, 0, 0};
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 12; ++x) {
            auto want = clear;
            if (x < 2 || x >= 10) want = red;
            // B starts at x = 2 and its middle pixel is the green one. It is one row high and sits
            // at the top, so row 1 stays clear below it.
            if (x == 3 && y == 0) want = green;
            const uint8_t* p = image->at(x, y);
            EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), want) << x << "," << y;
        }
    }
}

TEST(FontRender, sizes_spaces_empty_texts_and_missing_sets)
{
    // The two sets differ in height so that the table can show the image height coming from the
    // set and not from the text. A text that advances nothing still gets a width of 1.
    const GameFont font = font_of({{0, 'A', solid_canvas(2, 6, 0x7C00)}, {1, 'A', solid_canvas(3, 4, 0x001F)}});
    struct Case {
        std::string text;
        uint32_t set, w, h;
    } cases[] = {{" ", 0, 5, 6}, {"", 0, 1, 6}, {"A", 1, 3, 4}, {"A", 9, 3, 4}, {"#", 1, 1, 4}};
    for (const auto& c : cases) {
        auto image = render_text_image(font, c.text, c.set);
        ASSERT_TRUE(image) << c.text;
        EXPECT_EQ(image->width, c.w) << c.text;
        EXPECT_EQ(image->height, c.h) << c.text;
    }
    auto blank = render_text_image(font, " ", 0);
    // A space draws nothing, so its 5 by 6 pixels stay fully transparent.
    EXPECT_EQ(blank->pixels, Bytes(5 * 6 * 4, 0));

    // Set 0 exists here just because set 1 does, and its height is 0. Both sides are raised to 1,
    // so the image is never empty.
    const GameFont empty_set = font_of({{1, 'A', solid_canvas(2, 2, 1)}});
    auto one = render_text_image(empty_set, "", 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width * one->height, 1u);
    // A font without sets gives no image, unlike an empty set.
    EXPECT_FALSE(render_text_image(GameFont{}, "A", 0));
}

TEST(FontRender, refuses_a_text_wider_than_any_texture)
{
    // At 100 pixels a glyph, the limit lies between 16300 and 16400 pixels. Past it the text is
    // refused as a whole and not cut.
    const GameFont font = font_of({{0, 'A', solid_canvas(100, 2, 1)}});
    EXPECT_TRUE(render_text_image(font, many('A', 163), 0));
    EXPECT_FALSE(render_text_image(font, many('A', 164), 0));
}

}  // namespace
}  // namespace vask
