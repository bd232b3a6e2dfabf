/*
 * Checks how caption text is measured, wrapped, placed and turned into a picture, and how glyphs
 * get into the font. Most tests use a small hand-made font whose widths of 10, 1 and 3 pixels are
 * easy to add up. Text goes through wrapping, placement and then rendering; the first two measure
 * with set 0, and the glyph set to draw with is chosen at rendering. The load tests need the
 * opened game files, the archive cache and the font resource in the World before load_caption_font
 * runs.
 */
#include "engine/av/caption_font.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/files/assets.hpp"
#include "omt/omt.hpp"
#include "platform/ecs.hpp"
#include "tests/engine/support/scene_test_support.hpp"
#include "tools/omt_writer.hpp"

namespace vask {
namespace {

constexpr uint32_t kWhite = art_rgba(255, 255, 255);
constexpr uint32_t kCaptionRed = art_rgba(255, 0, 0);
constexpr uint32_t kGreen = art_rgba(0, 255, 0);
constexpr uint32_t kBlue = art_rgba(0, 0, 255);

// Fills the glyph with one colour, four bytes per pixel from the low byte up, which gives the
// order red, green, blue, alpha.
Glyph block(uint32_t w, uint32_t h, uint32_t colour)
{
    Glyph g{{}, w, h};
    for (uint32_t i = 0; i < w * h; ++i)
        for (int b = 0; b < 4; ++b) g.pixels.push_back(static_cast<uint8_t>(colour >> (8 * b)));
    return g;
}

// Growing the list fills gaps with empty sets, so storing into set 2 also creates set 1. A glyph
// already stored for the character is replaced.
void put(GameFont& font, size_t set, char32_t ch, Glyph glyph)
{
    if (font.sets.size() <= set) font.sets.resize(set + 1);
    font.sets[set].glyphs[ch] = std::move(glyph);
}

// Set 0: "x" 10 x 4 white with a red first column, "i" 1 x 6 white, "'" 3 x 4
// white. Set 2: "x" 10 x 4 blue. Set 1 is empty.
GameFont test_font()
{
    GameFont font;
    Glyph x = block(10, 4, kWhite);
    // A row of 10 pixels is 40 bytes, so r * 40 is the first pixel of row r. The red column marks
    // where a glyph starts in a rendered line.
    for (uint32_t r = 0; r < 4; ++r)
        for (int b = 0; b < 4; ++b) x.pixels[r * 40 + b] = static_cast<uint8_t>(kCaptionRed >> (8 * b));
    put(font, 0, U'x', x);
    put(font, 0, U'i', block(1, 6, kWhite));
    put(font, 0, U'\'', block(3, 4, kWhite));
    put(font, 2, U'x', block(10, 4, kBlue));
    return font;
}

std::string repeat(char ch, size_t n)
{
    return std::string(n, ch);
}

TEST(GameFontTest, measures_spaces_glyphs_of_the_set_and_nothing_for_unknown_characters)
{
    const GameFont font = test_font();
    struct Case {
        std::string text;
        int32_t set;
        int32_t width;
    };
    // A space is 5 wide and "x" is 10, so "x x" gives 10 + 5 + 10 = 25. Characters without a glyph
    // add nothing, and the text after them is still measured.
    const Case cases[] = {
        {"", 0, 0},
        {"   ", 0, 15},
        {"x x", 0, 25},
        {"x x", 2, 25},
        {"x", 1, 0},             // no set 1
        {"'\xc2\x92", 0, 6},     // U+0092 is the apostrophe
        {"\xe2\x80\x99", 0, 3},  // so is U+2019: the game has one glyph table
        {"\"x\"\n", 0, 10},      // no glyphs, no room
        {"\xff x", 0, 15},       // a bad byte counts nothing
        {"xi", 0, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(caption_text_width(font, c.text, c.set), c.width) << c.text;
    EXPECT_EQ(caption_text_width(GameFont{}, "x x ", 0), 10);

    // The tallest glyph sets the height, here 6 from "i" over 4 from "x". The last argument is a
    // lower bound, which raises 4 to 5 in the second check.
    EXPECT_EQ(caption_line_height(font, "xi", 0, 0), 6u);
    EXPECT_EQ(caption_line_height(font, "x", 0, 5), 5u);
    EXPECT_EQ(caption_line_height(font, "x  \"", 2, 0), 4u);
}

TEST(GameFontTest, widths_sum_without_wrapping_around)
{
    GameFont font = test_font();
    Glyph wide;
    // The glyph has a width but no pixels, which is enough because the text is measured and
    // wrapped here, not rendered.
    wide.width = 0x7fffffffu;
    put(font, 0, U'M', wide);
    // Twice 0x7fffffff is 4294967294, which is held at INT32_MAX; as a signed 32-bit value it
    // would be -2.
    EXPECT_EQ(caption_text_width(font, "MM", 0), INT32_MAX);
    // A 32-bit sum would turn negative and keep this on one line.
    EXPECT_EQ(wrap_caption_text(font, "MM xx"), (std::vector<std::string>{"", "MM ", "xx "}));
}

TEST(GameFontTest, wraps_long_texts_at_spaces_into_at_most_five_lines)
{
    const GameFont font = test_font();
    const std::string w10 = repeat('x', 10), w60 = repeat('x', 60);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // A text of up to 630 pixels comes back untouched, so 62 * 10 + 2 * 5 = 630 keeps its double
    // space. One pixel more, 6 * 100 + 6 * 5 + 1 = 631, sends it through the splitter, which drops
    // empty words and puts one space after each word it keeps. Six words of 105 then fill a line
    // to exactly 630, and "i" moves to the next.
    const Case cases[] = {
        {"630 pixels stay one line, spaces kept", repeat('x', 62) + "  ", {repeat('x', 62) + "  "}},
        {"a line end takes no room", "xx\n", {"xx\n"}},
        {"631 pixels split, every line ends in a space",
         w10 + " " + w10 + " " + w10 + " " + w10 + " " + w10 + " " + w10 + " i",
         {w10 + " " + w10 + " " + w10 + " " + w10 + " " + w10 + " " + w10 + " ", "i "}},
        {"empty words are dropped", "  " + w10 + "   " + w60 + " ", {w10 + " ", w60 + " "}},
        {"a first word wider than a line leaves the first line empty",
         repeat('x', 63) + "i " + w10,
         {"", repeat('x', 63) + "i ", w10 + " "}},
        {"words for a sixth line are dropped",
         w60 + " " + w60 + " " + w60 + " " + w60 + " " + w60 + " " + w60 + " i",
         {w60 + " ", w60 + " ", w60 + " ", w60 + " ", w60 + " "}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_caption_text(font, c.text), c.lines) << c.what;
    // Without glyphs every text is short.
    EXPECT_EQ(wrap_caption_text(GameFont{}, w60 + " " + w60), (std::vector<std::string>{w60 + " " + w60}));
}

TEST(GameFontTest, places_lines_by_their_set_0_width_above_a_base_that_sinks_with_the_count)
{
    const GameFont font = test_font();
    // Half the width, in whole numbers, is taken from the middle x = 320: 320 - 50 = 270, and 641
    // / 2 = 320 gives 0. The empty line still takes its slot of 22 rows.
    const auto placed = place_caption_text(font, {repeat('x', 10), "", repeat('x', 64) + "i"}, 3);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].x, 270);
    EXPECT_EQ(placed[1].x, 320);
    EXPECT_EQ(placed[2].x, 0);  // 641 wide
    EXPECT_EQ(placed[0].y, 416);
    EXPECT_EQ(placed[1].y, 438);
    EXPECT_EQ(placed[2].y, 460);
}

// The canvas pixel at (x, y).
uint32_t at(const CaptionLineCanvas& line, uint32_t x, uint32_t y)
{
    return line.canvas.get(x, y);
}

TEST(CaptionLineTest, draws_glyphs_top_aligned_at_the_pen_in_the_chosen_set)
{
    const GameFont font = test_font();
    // Space 5, quote no glyph and no room, "i" 6 high.
    const auto line = render_caption_line(font, {"x \"xi", 100, 440}, 0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->x, 100);
    EXPECT_EQ(line->y, 440);
    // 10 + 5 + 0 + 10 + 1 = 26, so the second "x" starts at column 15 and "i" fills column 25.
    EXPECT_EQ(line->canvas.width, 26u);
    EXPECT_EQ(line->canvas.height, 6u);
    EXPECT_EQ(at(*line, 0, 0), kCaptionRed);
    EXPECT_EQ(at(*line, 9, 3), kWhite);
    EXPECT_EQ(at(*line, 10, 0), 0u);  // the space
    EXPECT_EQ(at(*line, 15, 0), kCaptionRed);
    EXPECT_EQ(at(*line, 25, 5), kWhite);
    EXPECT_EQ(at(*line, 20, 4), 0u);  // below the shorter glyph

    const auto blue = render_caption_line(font, {"x", 0, 0}, 2);
    ASSERT_TRUE(blue);
    EXPECT_EQ(at(*blue, 0, 0), kBlue);
}

TEST(CaptionLineTest, skips_transparent_glyph_pixels)
{
    GameFont font;
    Glyph g = block(2, 1, kGreen);
    g.pixels[0] = 255;  // red with alpha 0
    g.pixels[1] = g.pixels[2] = g.pixels[3] = 0;
    put(font, 0, U'o', g);
    const auto line = render_caption_line(font, {"o", 0, 0}, 0);
    ASSERT_TRUE(line);
    // A plain copy of the glyph would leave 0x000000ff here, so 0 shows that the pixel was
    // skipped.
    EXPECT_EQ(at(*line, 0, 0), 0u);
    EXPECT_EQ(at(*line, 1, 0), kGreen);
}

TEST(CaptionLineTest, draws_nothing_without_a_glyph_in_the_set)
{
    const GameFont font = test_font();
    EXPECT_FALSE(render_caption_line(font, {"", 320, 440}, 0));
    // Two spaces are 10 wide but have no glyph, so width alone does not decide whether a line is
    // drawn.
    EXPECT_FALSE(render_caption_line(font, {"\"  \"\n", 320, 440}, 0));
    EXPECT_FALSE(render_caption_line(font, {"x", 320, 440}, 1));
    EXPECT_FALSE(render_caption_line(GameFont{}, {"x", 320, 440}, 0));
}

TEST(CaptionLineTest, a_line_too_big_for_a_texture_keeps_the_part_on_screen)
{
    GameFont font = test_font();
    const std::string text = repeat('x', 300);  // 3000 pixels
    const auto placed = place_caption_text(font, {text}, 1);
    // 320 - 3000 / 2 = -1180, so 1180 pixels of the line lie left of the screen.
    ASSERT_EQ(placed[0].x, -1180);
    const auto line = render_caption_line(font, placed[0], 0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->canvas.width, kCaptionMaxImageSide);
    // Every screen column shows what the whole line would: red where a glyph starts.
    for (int32_t sx = 0; sx < 640; ++sx) {
        // The cut canvas may start further right than the line did, so line->x, not the placed x,
        // turns a screen column into a canvas column. The range checks come before the cast to
        // unsigned, which would hide a negative column.
        const int64_t column = sx - line->x;
        ASSERT_GE(column, 0);
        ASSERT_LT(column, int64_t{line->canvas.width});
        const bool glyph_start = (sx + 1180) % 10 == 0;
        ASSERT_EQ(at(*line, static_cast<uint32_t>(column), 0), glyph_start ? kCaptionRed : kWhite) << sx;
    }

    // A line that fits keeps its place; a tall glyph keeps its top rows.
    put(font, 0, U'T', block(2, 3000, kWhite));
    // 2 + 10 = 12 columns fit, so x stays 5, while the 3000 rows are cut off at the bottom.
    const auto tall = render_caption_line(font, {"Tx", 5, 440}, 0);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->x, 5);
    EXPECT_EQ(tall->canvas.width, 12u);
    EXPECT_EQ(tall->canvas.height, kCaptionMaxImageSide);
    EXPECT_EQ(at(*tall, 0, kCaptionMaxImageSide - 1), kWhite);
}

TEST(GameFontLoadTest, reads_the_game_font_once)
{
    CanvasContent tiny;
    tiny.width = 2;
    tiny.height = 1;
    tiny.values = {rgb555(255, 0, 0), rgb555(0, 255, 0)};
    // The extra pixel tells the second entry with number 10 apart from the first.
    CanvasContent wide = tiny;
    wide.width = 3;
    wide.values.push_back(rgb555(0, 0, 255));
    const std::vector<OmtWriterEntry> entries = {
        {"Canv", 10, "glyph10", write_canvas(tiny)}, {"Canv", 160, "glyph160", write_canvas(tiny)},  // set 2, "A"
        {"Canv", 11, "broken", {1, 2, 3}},           {"Wave", 12, "sound", write_canvas(tiny)},
        {"Canv", 10, "again", write_canvas(wide)},
    };
    test::SceneGame game("caption-font");
    game.file("Font.omt", write_omt(entries));

    World world;
    world.insert_resource(game.open());
    world.init_resource<OmtCache>();
    world.init_resource<GameFont>();
    load_caption_font(world);
    const GameFont& font = world.resource<const GameFont>();
    EXPECT_TRUE(font.read_attempted);
    ASSERT_EQ(font.sets.size(), 3u);
    // Of two entries with the same number the later one wins, hence a width of 3. The three-byte
    // entry leaves "B" without a glyph and does not stop the entries after it from loading.
    EXPECT_EQ(find_glyph_in(font, U'A', 0)->width, 3u);
    EXPECT_FALSE(find_glyph_in(font, U'B', 0));
    EXPECT_EQ(find_glyph_in(font, U'A', 2)->pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));

    // Later calls leave the font alone.
    world.resource<GameFont>().sets.clear();
    load_caption_font(world);
    EXPECT_TRUE(world.resource<const GameFont>().sets.empty());
}

TEST(GameFontLoadTest, a_missing_font_is_not_looked_for_again)
{
    test::SceneGame game("caption-nofont");
    World world;
    world.insert_resource(game.open());
    world.init_resource<OmtCache>();
    world.init_resource<GameFont>();
    load_caption_font(world);
    // The attempt is recorded even though there is no file, which is what keeps later calls from
    // searching again.
    EXPECT_TRUE(world.resource<const GameFont>().read_attempted);
    EXPECT_TRUE(world.resource<const GameFont>().sets.empty());
    // Text can still be measured without a font: letters take no room and the space keeps its 5.
    EXPECT_EQ(caption_text_width(world.resource<const GameFont>(), "ab c", 0), 5);
}

}  // namespace
}  // namespace vask
