// The logic canvas: one 640 x 480 RGBA picture in the logic space on which
// scene logics (through the engine host) and the test harness's hitbox crosses
// draw rectangles and lines. It is shown by a sprite covering the visible
// screen; drawing only touches the pixel buffer, and the image follows at the
// next upload, at most once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/assets.hpp"
#include "platform/entity.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class App;
class World;

inline constexpr int32_t kCanvasWidth = 640;
inline constexpr int32_t kCanvasHeight = 480;
inline constexpr size_t kCanvasBytes = size_t{kCanvasWidth} * kCanvasHeight * 4;  // 1,228,800

// Three 16-bit channels; a drawn pixel keeps the high byte of each and is opaque.
struct CanvasColour {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    // The engine host's packing: red in bits 0..15, green in 16..31, blue in 32..47.
    static CanvasColour from_packed(uint64_t packed)
    {
        return {static_cast<uint16_t>(packed & 0xffff), static_cast<uint16_t>((packed >> 16) & 0xffff),
                static_cast<uint16_t>((packed >> 32) & 0xffff)};
    }
};

struct LogicCanvas {
    // Rows from the top, RGBA; empty before the first scene logic starts.
    // Pixel (x, y) is bytes 4 * (x + 640 * y) .. + 3.
    std::vector<uint8_t> pixels;
    Handle<Image> image;  // empty before the first scene logic starts
    std::optional<Entity> sprite;
    bool shown = false;  // the sprite should be visible
    bool dirty = false;  // pixels changed since the last upload
};

// A fresh transparent canvas, image and hidden sprite for the scene logic that
// is starting; the previous image handle is released. Requires CurrentScene,
// the image store and LogicCanvas.
void create_canvas(World& world);

// Fills x0 <= x < x1, y0 <= y < y1, clipped to the canvas. Marks the canvas
// dirty even when nothing is left after clipping.
void canvas_fill_rect(LogicCanvas& canvas, CanvasColour colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Bresenham from (x0, y0) to (x1, y1), both ends drawn; at most 4096 points
// are visited, and points off the canvas are skipped but counted.
void canvas_draw_line(LogicCanvas& canvas, CanvasColour colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Clears every pixel to transparent black and marks the canvas dirty.
void canvas_clear(LogicCanvas& canvas);

// Every frame while Playing: the sprite's visibility follows `shown` (written
// only on change) and a dirty canvas is copied into its image once.
void upload_canvas(World& world);

// Inserts LogicCanvas (empty) and schedules upload_canvas while Playing. Added
// by the logic runner's plugin.
struct CanvasPlugin {
    void build(App& app) const;
};

}  // namespace vask
