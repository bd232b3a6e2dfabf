/*
 * Paints an underwater backdrop, a small creature and a bubble pixel by pixel onto ArtCanvas, and
 * turns a finished canvas into an Image. The painters write straight over what is already there,
 * so the order of calls decides what covers what. The backdrop's random state starts from a
 * constant and is passed by reference from painter to painter, so each number drawn shifts all
 * later ones. Shapes may hang over the canvas edge: ellipses are clipped before drawing, and the
 * light rays test each pixel before reading it.
 */
#include "engine/av/art.hpp"

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"

namespace vask {

namespace {

// A plus of five pixels: the centre and its four neighbours.
void mark_plus(ArtCanvas& canvas, int64_t x, int64_t y, uint32_t colour)
{
    canvas.set(x, y, colour);
    canvas.set(x, y - 1, colour);
    canvas.set(x - 1, y, colour);
    canvas.set(x + 1, y, colour);
    canvas.set(x, y + 1, colour);
}

// A pixel holds red in its lowest byte, then green, blue and alpha, so the shifts are 0, 8, 16 and
// 24.
uint8_t channel(uint32_t pixel, int shift)
{
    return static_cast<uint8_t>(pixel >> shift & 0xff);
}

// Each of R, G and B moved towards `target` by `amount`, rounded; opaque.
uint32_t blend_towards(uint32_t pixel, uint32_t target, float amount)
{
    uint8_t out[3];
    for (int c = 0; c < 3; ++c) {
        const float k = channel(pixel, 8 * c);
        const float t = channel(target, 8 * c);
        // A channel of 18 moved towards 160 by 0.18 gives 43.56, stored as 44.
        out[c] = static_cast<uint8_t>(std::clamp(saturating_round<int32_t>((t - k) * amount + k), 0, 255));
    }
    return art_rgba(out[0], out[1], out[2]);
}

// Towards zero, kept within 32 bits so neighbours one pixel away cannot overflow.
int64_t trunc_coord(float v)
{
    return saturating_cast<int32_t>(v);
}

float dither_threshold(uint32_t x, uint32_t y)
{
    // The 4 x 4 table tiles the canvas: pixels (1, 2) and (5, 6) share one threshold.
    return static_cast<float>(kDither4[y % 4][x % 4]) * 0.0625f;
}

void paint_water(ArtCanvas& canvas)
{
    static constexpr uint32_t kBands[4] = {art_rgba(18, 140, 186), art_rgba(14, 104, 160), art_rgba(10, 66, 122),
                                           art_rgba(8, 40, 86)};
    for (uint32_t y = 0; y < canvas.height; ++y) {
        const float a = static_cast<float>(y) / 240.0f * 3.0f;
        // Row 100 gives a = 1.25, so band 1 with f = 0.25: pixels whose threshold is below 0.25
        // take colour 2, the others colour 1. The cap at 2 keeps index + 1 inside the four
        // colours, even on a canvas taller than 240.
        const float band = std::min(std::floor(a), 2.0f);
        const float f = a - band;
        const auto index = static_cast<size_t>(band);
        for (uint32_t x = 0; x < canvas.width; ++x)
            canvas.set(x, y, kBands[f > dither_threshold(x, y) ? index + 1 : index]);
    }
}

void paint_light_rays(ArtCanvas& canvas)
{
    static constexpr int32_t kRays[4][2] = {{40, 18}, {120, 26}, {210, 14}, {270, 22}};
    const uint32_t light = art_rgba(160, 230, 240);
    for (const auto& [x0, w] : kRays) {
        for (int32_t y = 0; y < 170; ++y) {
            // Rays slant right and narrow on the way down. The first covers columns 40 to 57 in
            // row 0 and 80 to 87 in row 120.
            const int32_t start = x0 + y / 3;
            const int32_t count = w - y / 12;
            const float strength = (1.0f - static_cast<float>(y) / 170.0f) * 0.18f;
            for (int32_t x = start; x < start + count; ++x) {
                // Every third diagonal is left unlit. The contains test must come before get: the
                // ray from 270 starts at column 326 in its last row, beyond the 320 columns of the
                // backdrop.
                if ((x + y) % 3 == 0 || !canvas.contains(x, y)) continue;
                canvas.set(x, y, blend_towards(canvas.get(x, y), light, strength));
            }
        }
    }
}

void paint_mounds(ArtCanvas& canvas, uint32_t& random)
{
    for (int32_t j = 0; j < 9; ++j) {
        // Three numbers are drawn per mound, 27 in all; drawing more or fewer would change the
        // corals and seaweed painted later.
        const uint32_t p = xorshift_next(random);
        const uint32_t q = xorshift_next(random);
        const uint32_t u = xorshift_next(random);
        // The centre lies from 8 pixels left to 7 right of column 40 * j, so the outer mounds can
        // cross the canvas edge and rely on fill_ellipse to clip them.
        fill_ellipse(canvas, static_cast<int32_t>(p & 15) + 40 * j - 8, 196, static_cast<int32_t>(q & 15) + 18,
                     static_cast<int32_t>(u % 12) + 14, art_rgba(12, 58, 96));
    }
}

void paint_sand(ArtCanvas& canvas)
{
    for (uint32_t x = 0; x < canvas.width; ++x) {
        const float fx = static_cast<float>(x);
        // The two waves add up to at most 6 either way, so the sand's top edge stays between rows
        // 194 and 206.
        const int64_t h = trunc_coord(4.0f * std::sin(fx / 23.0f) + 2.0f * std::sin(fx / 9.0f));
        for (int64_t y = std::max<int64_t>(200 + h, 0), u = y - (200 + h); y < 240; ++y, ++u) {
            uint32_t colour;
            // u counts rows below the top edge. The dark grains are tested first, so they also
            // break up the bright two-row rim.
            if (dither_threshold(x, static_cast<uint32_t>(y)) < 0.12f)
                colour = art_rgba(204, 170, 104);
            else if (u < 2)
                colour = art_rgba(246, 226, 160);
            else
                colour = art_rgba(230, 200, 128);
            canvas.set(x, y, colour);
        }
    }
}

void paint_rocks(ArtCanvas& canvas)
{
    static constexpr int32_t kRocks[3][4] = {{30, 214, 22, 12}, {250, 218, 30, 14}, {300, 210, 16, 10}};
    for (const auto& [cx, cy, rx, ry] : kRocks) {
        fill_ellipse(canvas, cx, cy, rx, ry, art_rgba(92, 88, 110));
        // The lighter patch sits up and to the left: the first rock, centred at (30, 214), gets
        // one at (25, 210) with radii 11 and 4.
        fill_ellipse(canvas, cx - rx / 4, cy - ry / 3, rx / 2, ry / 3, art_rgba(128, 124, 150));
    }
}

void paint_corals(ArtCanvas& canvas, uint32_t& random)
{
    // Rows grow downwards, so -90 degrees points up. Starting at depth 0 gives a thick trunk and
    // three further levels of forks.
    draw_ray(canvas, 70, 210, -90.0f, 26.0f, art_rgba(242, 96, 120), random, 0);
    draw_ray(canvas, 188, 210, -90.0f, 26.0f, art_rgba(255, 156, 70), random, 0);
    draw_ray(canvas, 228, 210, -90.0f, 26.0f, art_rgba(186, 98, 210), random, 0);
}

void paint_seaweed(ArtCanvas& canvas, uint32_t& random)
{
    const uint32_t stem = art_rgba(44, 150, 70);
    const uint32_t shade = art_rgba(30, 118, 56);
    const uint32_t leaf = art_rgba(64, 176, 84);
    static constexpr int32_t kLeaf[5][2] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (int32_t d = 0; d < 7; ++d) {
        const uint32_t p = xorshift_next(random);
        const uint32_t q = xorshift_next(random);
        const int32_t base = 47 * d + static_cast<int32_t>(p % 12) + 8;
        const int32_t height = static_cast<int32_t>(q % 70) + 89;
        for (int32_t f = 0; f <= height; ++f) {
            // The strand's number shifts the wave, so neighbouring strands do not sway in step.
            const int64_t x =
                base + trunc_coord(3.0f * std::sin(static_cast<float>(f) / 14.0f + static_cast<float>(d)));
            const int64_t y = 212 - f;
            canvas.set(x, y, stem);
            canvas.set(x + 1, y, shade);
            // Leaves grow at heights 6, 19, 32 and so on, every 13 pixels.
            if (f % 13 != 6) continue;
            // Leaves alternate sides up the strand.
            const int64_t side = (f / 13) % 2 == 1 ? -1 : 1;
            for (const auto& [dx, dy] : kLeaf) canvas.set(x + side * dx, y + dy, leaf);
        }
    }
}

// The critter's single pixels, painted over tail, body and belly.
struct PixelRun {
    int8_t x, y;
};
constexpr PixelRun kCritterSpikes[] = {{13, 1}, {6, 3}, {20, 3}, {22, 10}, {7, 18}, {19, 18}};
constexpr PixelRun kCritterFin[] = {{10, 11}, {11, 11}, {12, 11}, {10, 12}, {11, 12}, {12, 12}};
// The eye leaves out exactly the five pixels that kCritterPupil fills, so a change to one list
// needs the same change in the other.
constexpr PixelRun kCritterEye[] = {{16, 6},  {17, 6},  {18, 6},  {15, 7},  {16, 7},  {17, 7},  {18, 7},  {19, 7},
                                    {14, 8},  {15, 8},  {16, 8},  {17, 8},  {19, 8},  {20, 8},  {14, 9},  {15, 9},
                                    {16, 9},  {20, 9},  {14, 10}, {15, 10}, {16, 10}, {17, 10}, {19, 10}, {20, 10},
                                    {15, 11}, {16, 11}, {17, 11}, {18, 11}, {19, 11}, {16, 12}, {17, 12}, {18, 12}};
constexpr PixelRun kCritterPupil[] = {{18, 8}, {17, 9}, {18, 9}, {19, 9}, {18, 10}};
constexpr PixelRun kCritterMouth[] = {{21, 13}, {22, 13}};
// Tail columns per row 6 to 15: the tail runs from column 1 to this one.
constexpr int8_t kCritterTailEnd[10] = {2, 2, 3, 3, 4, 4, 4, 3, 3, 2};

}  // namespace

ArtCanvas ArtCanvas::from_rgba(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba)
{
    ArtCanvas canvas(w, h);
    // Short data fills only the first pixels and an incomplete last pixel is dropped: 10 bytes for
    // a 2 x 2 canvas set two pixels. Surplus bytes are ignored.
    const size_t count = std::min(canvas.pixels.size(), rgba.size() / 4);
    for (size_t i = 0; i < count; ++i)
        canvas.pixels[i] = art_rgba(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
    return canvas;
}

Image pixels_to_image(ArtCanvas canvas)
{
    std::vector<uint8_t> bytes(canvas.pixels.size() * 4);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        const uint32_t p = canvas.pixels[i];
        // Writing the bytes one by one gives R, G, B, A order whatever the machine's byte order.
        bytes[4 * i] = channel(p, 0);
        bytes[4 * i + 1] = channel(p, 8);
        bytes[4 * i + 2] = channel(p, 16);
        bytes[4 * i + 3] = channel(p, 24);
    }
    ImageSampler sampler = ImageSampler::nearest();
    sampler.address_u = AddressMode::ClampToEdge;
    sampler.address_v = AddressMode::ClampToEdge;
    return Image::from_pixels(canvas.width, canvas.height, std::move(bytes), sampler);
}

void fill_ellipse(ArtCanvas& canvas, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour)
{
    // A zero radius divides zero by zero: no pixel passes.
    if (rx <= 0 || ry <= 0) return;
    // Only the rows and columns that lie on the canvas are visited.
    const int64_t i0 = std::max<int64_t>(-int64_t{ry}, -int64_t{cy});
    const int64_t i1 = std::min<int64_t>(ry, int64_t{canvas.height} - 1 - cy);
    // With cx = -8 and rx = 20 the offsets run from 8 to 20, which are columns 0 to 12. The 64-bit
    // type keeps the negation and the sums from overflowing for extreme centres.
    const int64_t j0 = std::max<int64_t>(-int64_t{rx}, -int64_t{cx});
    const int64_t j1 = std::min<int64_t>(rx, int64_t{canvas.width} - 1 - cx);
    const auto frx = static_cast<float>(rx);
    const auto fry = static_cast<float>(ry);
    for (int64_t i = i0; i <= i1; ++i) {
        const float v = static_cast<float>(i) / fry;
        for (int64_t j = j0; j <= j1; ++j) {
            const float u = static_cast<float>(j) / frx;
            if (u * u + v * v <= 1.0f) canvas.set(cx + j, cy + i, colour);
        }
    }
}

void draw_ray(ArtCanvas& canvas, int32_t x, int32_t y, float angle, float length, uint32_t colour, uint32_t& random,
              uint32_t depth)
{
    // Each pass draws one segment, recurses for the left fork and loops on for the right one. From
    // depth 0 that makes 1 + 2 + 4 + 8 segments, the last eight with a lightened tip.
    for (;;) {
        const float a = angle * 0.017453292f;
        const float step_x = std::cos(a);
        const float step_y = std::sin(a);
        // The fraction is dropped and a negative length draws no steps; a length of 26 gives
        // segments of 26, 17, 12 and 8 steps.
        const int64_t steps = std::max<int64_t>(saturating_cast<int64_t>(length), 0);
        float px = static_cast<float>(x);
        float py = static_cast<float>(y);
        for (int64_t s = 0; s < steps; ++s) {
            px += step_x;
            py += step_y;
            if (depth == 0)
                mark_plus(canvas, trunc_coord(px), trunc_coord(py), colour);
            else
                canvas.set(trunc_coord(px), trunc_coord(py), colour);
        }
        // Depth 3 is the last level; a deeper start ends here too instead of forking forever.
        if (depth >= 3) {
            mark_plus(canvas, trunc_coord(px), trunc_coord(py), blend_towards(colour, art_rgba(255, 255, 255), 0.35f));
            return;
        }
        // Both forks start from the whole pixel where this segment ended.
        x = saturating_cast<int32_t>(px);
        y = saturating_cast<int32_t>(py);
        length *= 0.68f;
        ++depth;
        const uint32_t p = xorshift_next(random);
        // The left fork turns by -36 to -21 degrees. It uses up its own random numbers before q is
        // drawn, so swapping the forks would change the whole coral.
        draw_ray(canvas, x, y, angle - 28.0f + static_cast<float>(static_cast<int32_t>(p & 15) - 8), length, colour,
                 random, depth);
        const uint32_t q = xorshift_next(random);
        // The right fork turns by 16 to 31 degrees from this segment's angle, which is why angle
        // may change only after the left fork has used it.
        angle = angle + 24.0f + static_cast<float>(static_cast<int32_t>(q & 15) - 8);
    }
}

ArtCanvas paint_backdrop()
{
    ArtCanvas canvas(320, 240);
    // Mounds, corals and seaweed share this one state in that order; the sand comes after the
    // mounds to cover their lower parts.
    uint32_t random = kBackdropSeed;
    paint_water(canvas);
    paint_light_rays(canvas);
    paint_mounds(canvas, random);
    paint_sand(canvas);
    paint_rocks(canvas);
    paint_corals(canvas, random);
    paint_seaweed(canvas, random);
    return canvas;
}

ArtCanvas paint_critter()
{
    ArtCanvas canvas(26, 22);
    const uint32_t orange = art_rgba(240, 120, 60);
    const uint32_t yellow = art_rgba(255, 200, 64);
    const uint32_t belly = art_rgba(255, 236, 160);
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t x = 1; x <= kCritterTailEnd[row]; ++x) canvas.set(x, 6 + row, orange);
    // The body is a disc around (13, 11) that starts at column 5 in row 11, right where the tail
    // ends at column 4.
    for (int32_t y = 0; y < 22; ++y)
        for (int32_t x = 0; x < 26; ++x)
            if ((x - 13) * (x - 13) + (y - 11) * (y - 11) <= 68) canvas.set(x, y, yellow);
    // The belly is an ellipse around (13, 14) with radii 6 and 3, so rows 11 to 17 hold all of it.
    for (int32_t y = 11; y <= 17; ++y) {
        for (int32_t x = 0; x < 26; ++x) {
            const float u = static_cast<float>(x - 13) / 6.0f;
            const float v = static_cast<float>(y - 14) / 3.0f;
            if (u * u + v * v <= 1.0f) canvas.set(x, y, belly);
        }
    }
    auto paint = [&](const auto& pixels, uint32_t colour) {
        for (const PixelRun& p : pixels) canvas.set(p.x, p.y, colour);
    };
    paint(kCritterSpikes, orange);
    paint(kCritterFin, orange);
    paint(kCritterEye, art_rgba(255, 255, 255));
    paint(kCritterPupil, art_rgba(20, 24, 40));
    paint(kCritterMouth, art_rgba(160, 60, 40));
    return canvas;
}

ArtCanvas paint_bubble(int32_t r)
{
    // A negative radius would give a negative side; it draws the smallest bubble instead.
    r = std::clamp(r, 0, 4096);
    // The diameter is 2 * r + 1, plus a clear pixel on each side: r = 4 gives a side of 11.
    const auto side = static_cast<uint32_t>(2 * r + 3);
    ArtCanvas canvas(side, side);
    // For r = 4 squared distances 9 to 16 form the rim and smaller ones the faint fill. For r = 0
    // this is 1, so the single centre pixel counts as fill.
    const int32_t inner = (r - 1) * (r - 1);
    for (int32_t i = -r; i <= r; ++i) {
        for (int32_t k = -r; k <= r; ++k) {
            const int32_t d = i * i + k * k;
            uint32_t colour = 0;
            if (inner <= d && d <= r * r)
                colour = art_rgba(210, 245, 255, 220);
            else if (d < inner)
                colour = art_rgba(170, 225, 245, 60);
            else
                continue;
            canvas.set(k + r + 1, i + r + 1, colour);
        }
    }
    // The highlight lies up and left of the centre: at (3, 3) for r = 4, whose centre is (5, 5).
    // For r of 0 or 1 it falls on the centre itself.
    const int32_t h = r + 1 - r / 2;
    canvas.set(h, h, art_rgba(255, 255, 255));
    return canvas;
}

Image make_backdrop_image()
{
    return pixels_to_image(paint_backdrop());
}
Image make_critter_image()
{
    return pixels_to_image(paint_critter());
}
Image make_bubble_image(int32_t r)
{
    return pixels_to_image(paint_bubble(r));
}

}  // namespace vask
