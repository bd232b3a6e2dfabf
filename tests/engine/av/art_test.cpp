/*
 * Pins down procedural pixel art by exact colours, counts and positions, so a change in a
 * painter's arithmetic shows up as a wrong number. The checks go from the bottom up: the random
 * sequence, the canvas-to-image conversion, the ellipse and branching-stroke primitives, then the
 * finished bubble, critter and backdrop. Pixels are packed 32-bit values with red in the low byte
 * and alpha in the high byte, and 0 is an untouched pixel. The tests share no canvas or random
 * state; the stroke tests own their random state and pass it in to be advanced.
 */
#include "engine/av/art.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vask {
namespace {

constexpr uint32_t kRed = art_rgba(255, 0, 0);

// Compares the whole packed value, so a pixel with the right red, green and blue but another alpha
// does not count.
size_t count_colour(const ArtCanvas& canvas, uint32_t colour)
{
    size_t n = 0;
    for (uint32_t p : canvas.pixels) n += p == colour;
    return n;
}

// Opaque black counts as painted, since its alpha byte makes the value non-zero; the single-stroke
// test draws in black and depends on this.
size_t count_set(const ArtCanvas& canvas)
{
    size_t n = 0;
    for (uint32_t p : canvas.pixels) n += p != 0;
    return n;
}

TEST(ArtTest, the_xorshift_sequence_from_the_backdrop_seed)
{
    // Worked out with 32-bit shifts 13 left, 17 right, 5 left.
    uint32_t state = kBackdropSeed;
    const uint32_t expected[] = {0x5e21ae49u, 0x16ffcc1du, 0x00ff6fc3u, 0x4de85140u, 0xbfce26a0u};
    for (uint32_t want : expected) {
        EXPECT_EQ(xorshift_next(state), want);
        // The returned number is also the new state, so comparing states later tells whether the
        // same count of numbers was drawn.
        EXPECT_EQ(state, want);
    }
}

TEST(ArtTest, pixels_to_image_keeps_the_bytes_in_rgba_order_with_a_nearest_sampler)
{
    ArtCanvas canvas(2, 1);
    canvas.set(0, 0, kRed);
    canvas.set(1, 0, art_rgba(1, 2, 3, 4));
    const Image image = pixels_to_image(std::move(canvas));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 1u);
    ASSERT_EQ(image.levels.size(), 1u);
    // The second pixel has four different channel values, so a swapped byte order would show.
    EXPECT_EQ(image.levels[0], (std::vector<uint8_t>{255, 0, 0, 255, 1, 2, 3, 4}));
    EXPECT_EQ(image.sampler.mag, Filter::Nearest);
    EXPECT_EQ(image.sampler.min, Filter::Nearest);
    EXPECT_EQ(image.sampler.mip, Filter::Nearest);
    EXPECT_EQ(image.sampler.address_u, AddressMode::ClampToEdge);
    EXPECT_EQ(image.sampler.address_v, AddressMode::ClampToEdge);
    EXPECT_TRUE(image.well_formed());

    const ArtCanvas back = ArtCanvas::from_rgba(2, 1, image.levels[0]);
    EXPECT_EQ(back.get(1, 0), art_rgba(1, 2, 3, 4));
}

TEST(ArtTest, fill_ellipse_fills_the_points_inside_and_clips_at_the_edges)
{
    ArtCanvas canvas(11, 11);
    // With radii 3 and 2 a point passes when dx * dx / 9 + dy * dy / 4 is at most 1. One row off
    // centre leaves dx * dx <= 6.75, so dx runs from -2 to 2 and gives 5 pixels; two rows off
    // leaves dx = 0. The rim belongs to the shape, hence the set pixel at (5, 3).
    fill_ellipse(canvas, 5, 5, 3, 2, kRed);
    // Rows of 1, 5, 7, 5 and 1 pixels.
    EXPECT_EQ(count_set(canvas), 19u);
    EXPECT_EQ(canvas.get(5, 3), kRed);
    EXPECT_EQ(canvas.get(4, 3), 0u);
    EXPECT_EQ(canvas.get(2, 5), kRed);
    EXPECT_EQ(canvas.get(1, 5), 0u);

    struct Case {
        int32_t cx, cy, rx, ry;
        size_t pixels;
    };
    const Case cases[] = {
        {5, 5, -1, 3, 0},                   // negative radius
        {5, 5, 3, -1, 0},                   //
        {5, 5, 0, 3, 0},                    // zero radius: nothing passes
        {5, 5, 3, 0, 0},                    //
        {0, 0, 2, 2, 6},                    // a quarter: (0..2, 0), (0..1, 1), (0, 2)
        {-20, -20, 2, 2, 0},                // wholly outside
        {INT32_MAX, INT32_MIN, 3, 3, 0},    // no overflow far away
        {5, 5, INT32_MAX, INT32_MAX, 121},  // huge: the whole canvas, quickly
    };
    for (const Case& c : cases) {
        ArtCanvas small(11, 11);
        fill_ellipse(small, c.cx, c.cy, c.rx, c.ry, kRed);
        EXPECT_EQ(count_set(small), c.pixels) << c.cx << " " << c.cy << " " << c.rx << " " << c.ry;
    }
}

TEST(ArtTest, draw_ray_grows_a_tree_of_fifteen_strokes_with_eight_light_tips)
{
    ArtCanvas canvas(64, 64);
    uint32_t random = 1234567;
    const uint32_t colour = art_rgba(242, 96, 120);
    draw_ray(canvas, 32, 60, -90.0f, 10.0f, colour, random, 0);

    // Seven forking strokes draw two numbers each.
    uint32_t expected_random = 1234567;
    // Fifteen strokes are 1 + 2 + 4 + 8 over four levels. The last eight are tips and draw no
    // numbers, so 7 x 2 = 14 steps from the same seed must land on the same state.
    for (int i = 0; i < 14; ++i) xorshift_next(expected_random);
    EXPECT_EQ(random, expected_random);

    // The trunk goes straight up as a five-pixel-wide plus.
    for (int y = 51; y <= 59; ++y) {
        EXPECT_EQ(canvas.get(32, y), colour) << y;
        EXPECT_EQ(canvas.get(31, y), colour) << y;
        EXPECT_EQ(canvas.get(33, y), colour) << y;
    }
    // The first plus is centred one step from the start, at (32, 59), so it reaches (32, 60) but
    // leaves (31, 60) empty.
    EXPECT_EQ(canvas.get(32, 60), colour);  // the lower arm of the first plus
    EXPECT_EQ(canvas.get(31, 60), 0u);

    // Tips: each channel k becomes (255 - k) * 0.35 + k, rounded.
    const uint32_t tip = art_rgba(247, 152, 167);
    // For 242, 96 and 120 the sums are 246.55, 151.65 and 167.25, which round to 247, 152 and 167.
    EXPECT_GT(count_colour(canvas, tip), 0u);
    // Eight tips of five pixels give at most 40. Overlaps can lower the count, so this is a bound
    // and not an exact number.
    EXPECT_LE(count_colour(canvas, tip), 40u);
    // Strokes overwrite and do not blend, so crossings bring in no fourth value.
    for (uint32_t p : canvas.pixels) EXPECT_TRUE(p == 0 || p == colour || p == tip);
}

TEST(ArtTest, draw_ray_at_the_canvas_edge_loses_only_the_pixels_outside)
{
    ArtCanvas wide(100, 64);
    ArtCanvas narrow(50, 64);
    uint32_t random_wide = 99;
    uint32_t random_narrow = 99;
    // A length of 30 at -80 degrees moves about 5.2 to the right, so the trunk itself crosses x =
    // 50 on the narrow canvas.
    draw_ray(wide, 47, 60, -80.0f, 30.0f, kRed, random_wide, 0);
    draw_ray(narrow, 47, 60, -80.0f, 30.0f, kRed, random_narrow, 0);
    // Clipped strokes must still draw their random numbers. If clipping cut a branch short, later
    // branches would be shaped by other numbers and the shared columns would differ.
    EXPECT_EQ(random_wide, random_narrow);
    size_t outside = 0;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            if (x < 50)
                EXPECT_EQ(narrow.get(x, y), wide.get(x, y)) << x << " " << y;
            else
                outside += wide.get(x, y) != 0;
        }
    }
    EXPECT_GT(outside, 0u);  // the tree did cross the edge
}

TEST(ArtTest, draw_ray_started_past_the_last_level_draws_one_stroke_and_stops)
{
    ArtCanvas canvas(16, 16);
    uint32_t random = 5;
    draw_ray(canvas, 2, 8, 0.0f, 5.0f, art_rgba(0, 0, 0), random, 7);
    // A stroke past the last level does not fork, so it draws no numbers and the state keeps its
    // value of 5.
    EXPECT_EQ(random, 5u);
    // Single pixels at x 3..7, then a tip plus around (7, 8) over the last two.
    const uint32_t tip = art_rgba(89, 89, 89);
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(canvas.get(x, 8), art_rgba(0, 0, 0)) << x;
    for (auto [x, y] : {std::pair{6, 8}, {7, 8}, {8, 8}, {7, 7}, {7, 9}}) EXPECT_EQ(canvas.get(x, y), tip);
    // Three single pixels and the five of the tip, which covers the stroke's own pixels at x 6 and
    // 7.
    EXPECT_EQ(count_set(canvas), 8u);

    // Negative and NaN lengths step nowhere.
    ArtCanvas none(16, 16);
    draw_ray(none, 2, 8, 0.0f, -3.0f, kRed, random, 3);
    // NaN compares false with every number, so the length check has to stop the stroke for NaN as
    // well as for negative values.
    draw_ray(none, 2, 8, 0.0f, std::numeric_limits<float>::quiet_NaN(), kRed, random, 3);
    EXPECT_EQ(count_colour(none, kRed), 0u);
}

TEST(ArtTest, bubbles_have_a_ring_a_faint_fill_and_one_white_highlight)
{
    const uint32_t ring = art_rgba(210, 245, 255, 220);
    const uint32_t fill = art_rgba(170, 225, 245, 60);
    const uint32_t white = art_rgba(255, 255, 255);

    const ArtCanvas small = paint_bubble(2);
    // The side is 2r + 3: a diameter of 2r + 1 and an empty pixel on both sides, which puts the
    // centre at (r + 1, r + 1).
    ASSERT_EQ(small.width, 7u);
    ASSERT_EQ(small.height, 7u);
    EXPECT_EQ(small.get(3, 3), fill);
    EXPECT_EQ(small.get(3, 1), ring);
    EXPECT_EQ(small.get(1, 3), ring);
    EXPECT_EQ(small.get(5, 5), 0u);  // d = 8 lies outside r = 2
    // Here d = 1 + 1 = 2 is already ring, so at this size the fill is left with the centre pixel.
    EXPECT_EQ(small.get(4, 4), ring);
    EXPECT_EQ(small.get(2, 2), white);
    for (auto [x, y] : {std::pair{0, 0}, {6, 0}, {0, 6}, {6, 6}, {1, 1}, {3, 0}}) EXPECT_EQ(small.get(x, y), 0u);
    // The disc d <= 4 has 1 + 3 + 5 + 3 + 1 = 13 pixels; one fill and one highlight leave 11 for
    // the ring.
    EXPECT_EQ(count_colour(small, ring), 11u);
    EXPECT_EQ(count_colour(small, fill), 1u);
    EXPECT_EQ(count_colour(small, white), 1u);

    struct Size {
        int32_t r;
        uint32_t side;
        int32_t highlight;
    };
    // The highlight lies r / 2, in whole numbers, up and left of the centre: 4 - 1 = 3 for radius
    // 3 and 6 - 2 = 4 for radius 5.
    for (const Size s : {Size{3, 9, 3}, Size{5, 13, 4}}) {
        const ArtCanvas c = paint_bubble(s.r);
        EXPECT_EQ(c.width, s.side);
        EXPECT_EQ(c.height, s.side);
        EXPECT_EQ(c.get(s.highlight, s.highlight), white) << s.r;
        EXPECT_EQ(count_colour(c, white), 1u);
        EXPECT_EQ(c.get(s.r + 1, s.r + 1), fill);
        EXPECT_EQ(c.get(s.r + 1, 1), ring);
        EXPECT_EQ(c.get(0, 0), 0u);
    }

    const Image image = make_bubble_image(5);
    EXPECT_EQ(image.width, 13u);
    EXPECT_EQ(image.levels[0].size(), 13u * 13u * 4u);
}

TEST(ArtTest, the_critter_matches_its_pixel_map)
{
    const char* const map[22] = {
        "..........................", ".............o............", "..........................",
        "......o....YYYYY....o.....", ".........YYYYYYYYY........", "........YYYYYYYYYYY.......",
        ".oo....YYYYYYYYYWWWY......", ".oo...YYYYYYYYYWWWWWY.....", ".ooo..YYYYYYYYWWWWKWW.....",
        ".ooo.YYYYYYYYYWWWKKKWY....", ".ooooYYYYYYYYYWWWWKWWYo...", ".ooooYYYYYooobYWWWWWYY....",
        ".ooooYYYYbooobbbWWWYYY....", ".ooo.YYYbbbbbbbbbbbYYmm...", ".ooo..YbbbbbbbbbbbbbY.....",
        ".oo...YYbbbbbbbbbbbYY.....", ".......YYbbbbbbbbbYY......", "........YYYYYbYYYYY.......",
        ".......o.YYYYYYYYY.o......", "...........YYYYY..........", "..........................",
        "..........................",
    };
    auto colour_of = [](char c) -> uint32_t {
        switch (c) {
            case 'o':
                return art_rgba(240, 120, 60);
            case 'Y':
                return art_rgba(255, 200, 64);
            case 'b':
                return art_rgba(255, 236, 160);
            case 'W':
                return art_rgba(255, 255, 255);
            case 'K':
                return art_rgba(20, 24, 40);
            case 'm':
                return art_rgba(160, 60, 40);
            default:
                return 0;
        }
    };
    const ArtCanvas critter = paint_critter();
    ASSERT_EQ(critter.width, 26u);
    ASSERT_EQ(critter.height, 22u);
    for (uint32_t y = 0; y < 22; ++y) {
        std::string row;
        for (uint32_t x = 0; x < 26; ++x) {
            const uint32_t p = critter.get(x, y);
            // A colour outside the palette stays '?', which is not used in the map, so it fails
            // the row instead of passing as empty. Turning pixels back into characters lets a
            // failure print both rows in readable form.
            char c = '?';
            for (char k : std::string(".oYbWKm"))
                if (colour_of(k) == p) c = k;
            row += c;
        }
        EXPECT_EQ(row, map[y]) << "row " << y;
    }
}

TEST(ArtTest, the_backdrop_water_dithers_between_bands)
{
    const ArtCanvas backdrop = paint_backdrop();
    ASSERT_EQ(backdrop.width, 320u);
    ASSERT_EQ(backdrop.height, 240u);
    const uint32_t band0 = art_rgba(18, 140, 186);
    const uint32_t band1 = art_rgba(14, 104, 160);

    // Columns 0-39 above row 54 hold only water. Row 45: a = 0.5625, so the
    // lighter band stays where the table value is above 9 (row 1 of the table:
    // 12, 4, 14, 6).
    for (uint32_t x = 0; x < 40; ++x) {
        // The table repeats every 4 columns. 12 and 14 exceed 16 * 0.5625 = 9 and keep the lighter
        // band; 4 and 6 do not.
        const uint32_t want = (x % 4 == 0 || x % 4 == 2) ? band0 : band1;
        EXPECT_EQ(backdrop.get(x, 45), want) << x;
        EXPECT_EQ(backdrop.get(x, 0), band0) << x;  // f = 0 passes no threshold
    }
    // Row 30 (table row 2: 3, 11, 1, 9) with a = 0.375.
    EXPECT_EQ(backdrop.get(8, 30), band1);
    // On the table's scale 0.375 * 16 = 6, so 3 and 1 give way to the darker band while 11 and 9
    // keep the lighter one. Column 8 is 0 modulo 4, so the four checks walk the table row from its
    // start.
    EXPECT_EQ(backdrop.get(9, 30), band0);
    EXPECT_EQ(backdrop.get(10, 30), band1);
    EXPECT_EQ(backdrop.get(11, 30), band0);
}

TEST(ArtTest, the_backdrop_light_rays_sand_and_rocks)
{
    const ArtCanvas backdrop = paint_backdrop();
    // Row 0 of the first ray: water band 0 moved 0.18 towards the light, rounded.
    EXPECT_EQ(backdrop.get(40, 0), art_rgba(44, 156, 196));
    EXPECT_EQ(backdrop.get(41, 0), art_rgba(44, 156, 196));
    EXPECT_EQ(backdrop.get(42, 0), art_rgba(18, 140, 186));  // x + y a multiple of 3
    EXPECT_EQ(backdrop.get(39, 0), art_rgba(18, 140, 186));
    EXPECT_EQ(backdrop.get(56, 0), art_rgba(44, 156, 196));
    EXPECT_EQ(backdrop.get(57, 0), art_rgba(18, 140, 186));  // the 18th and last pixel, but 57 = 3 x 19
    // 58 is no multiple of 3, so plain water here shows that the ray has ended: 18 columns from 40
    // reach 57.
    EXPECT_EQ(backdrop.get(58, 0), art_rgba(18, 140, 186));

    // Column 0: the sand starts at row 200 (h = 0); the dither speckles it.
    EXPECT_EQ(backdrop.get(0, 199), art_rgba(12, 58, 96));  // a distant mound
    EXPECT_EQ(backdrop.get(0, 200), art_rgba(204, 170, 104));
    EXPECT_EQ(backdrop.get(0, 201), art_rgba(246, 226, 160));
    EXPECT_EQ(backdrop.get(0, 202), art_rgba(230, 200, 128));
    EXPECT_EQ(backdrop.get(0, 203), art_rgba(230, 200, 128));
    EXPECT_EQ(backdrop.get(0, 204), art_rgba(204, 170, 104));

    // The middle rock and its highlight (centre 243, 214, radii 15, 4).
    EXPECT_EQ(backdrop.get(250, 230), art_rgba(92, 88, 110));
    // The check above lies 16 rows below this centre, outside the highlight's vertical radius of
    // 4, and so shows the rock's body colour.
    EXPECT_EQ(backdrop.get(243, 214), art_rgba(128, 124, 150));

    // Every pixel is opaque, and the picture is the same on every run.
    for (uint32_t p : backdrop.pixels) ASSERT_EQ(p >> 24, 255u);
    // The painter takes no seed, so a second call matches only if no random state carries over
    // from the first.
    EXPECT_EQ(paint_backdrop().pixels, backdrop.pixels);

    // The three coral trees leave light tips.
    EXPECT_GT(count_colour(backdrop, art_rgba(247, 152, 167)), 0u);
    // The colour checked above is the tip that the tree test works out for (242, 96, 120).
    EXPECT_GT(count_colour(backdrop, art_rgba(255, 191, 135)), 0u);
    EXPECT_GT(count_colour(backdrop, art_rgba(210, 153, 226)), 0u);
    // The seaweed's stems and leaves.
    EXPECT_GT(count_colour(backdrop, art_rgba(44, 150, 70)), 100u);
    EXPECT_GT(count_colour(backdrop, art_rgba(64, 176, 84)), 20u);
}

}  // namespace
}  // namespace vask
