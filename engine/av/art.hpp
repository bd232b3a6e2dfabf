// Artwork painted in code: a small canvas of 32-bit pixels with two drawing
// primitives, the launcher's pictures (an underwater backdrop, a critter and
// bubbles), and the conversion of any canvas into an image asset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image_asset.hpp"

namespace vask {

// A pixel: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31, so its
// little-endian bytes are R, G, B, A.
constexpr uint32_t art_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

// Width x height pixels, rows from the top, all zero (transparent black) when
// made. Writes outside the canvas are skipped.
struct ArtCanvas {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    ArtCanvas() = default;
    ArtCanvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t{w} * h, 0) {}

    bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void set(int64_t x, int64_t y, uint32_t colour)
    {
        if (contains(x, y)) pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * width] = colour;
    }
    // 0 outside the canvas.
    uint32_t get(int64_t x, int64_t y) const
    {
        return contains(x, y) ? pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * width] : 0;
    }

    // A canvas from RGBA8 bytes (width * height * 4, rows from the top); none
    // of the bytes past that size are read, missing ones are zero.
    static ArtCanvas from_rgba(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba);
};

// The 4 x 4 ordered-dither table, [y mod 4][x mod 4].
inline constexpr uint8_t kDither4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The backdrop's random sequence starts from this state.
inline constexpr uint32_t kBackdropSeed = 0x5ea51de5u;

// One xorshift step (13, 17, 5); returns the new state.
constexpr uint32_t xorshift_next(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// An RGBA8 sRGB image of the canvas's bytes with a nearest-neighbour,
// clamp-to-edge sampler.
Image pixels_to_image(ArtCanvas canvas);

// Fills the pixels with (j / rx)^2 + (i / ry)^2 <= 1 around (cx, cy); a
// negative or zero radius fills nothing.
void fill_ellipse(ArtCanvas& canvas, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour);

// A stroke from (x, y) at `angle` degrees (y grows downwards, so -90 is up)
// that forks twice per level into a small tree with light tips at depth 3.
// Draws from `random` depth-first, left branch first.
void draw_ray(ArtCanvas& canvas, int32_t x, int32_t y, float angle, float length, uint32_t colour, uint32_t& random,
              uint32_t depth);

// The launcher's pictures as canvases: 320 x 240, 26 x 22, and 2r + 3 square.
ArtCanvas paint_backdrop();
ArtCanvas paint_critter();
ArtCanvas paint_bubble(int32_t r);

Image make_backdrop_image();
Image make_critter_image();
Image make_bubble_image(int32_t r);

}  // namespace vask
