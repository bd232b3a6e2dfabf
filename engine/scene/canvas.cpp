/*
 * Keeps a drawing surface in memory and shows it over the scene through one sprite. Drawing calls
 * change only the pixel buffer and set a dirty flag, and a system that runs while playing later
 * copies the buffer into the image. The canvas has to be created for a scene before anything can
 * appear, because creation makes both the image and the sprite. It also clears the buffer, so
 * earlier drawing is lost.
 */
#include "engine/scene/canvas.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

// Bounds the work when the ends lie far apart. A level line from x = -5000 to 100 stops after x =
// -905 and so draws nothing.
constexpr int kMaxLinePoints = 4096;

// Drawing before the first scene logic finds no buffer; it starts from a zeroed one.
void ensure_buffer(LogicCanvas& canvas)
{
    if (canvas.pixels.size() != kCanvasBytes) canvas.pixels.assign(kCanvasBytes, 0);
}

// Does no bounds check: callers must clip the point and call ensure_buffer first. Pixel (2, 1)
// starts at byte 4 * (2 + 640) = 2568.
void put_pixel(LogicCanvas& canvas, CanvasColour colour, int32_t x, int32_t y)
{
    uint8_t* p = canvas.pixels.data() + 4 * (static_cast<size_t>(x) + static_cast<size_t>(kCanvasWidth) * y);
    p[0] = static_cast<uint8_t>(colour.red >> 8);
    p[1] = static_cast<uint8_t>(colour.green >> 8);
    p[2] = static_cast<uint8_t>(colour.blue >> 8);
    p[3] = 255;
}

}  // namespace

void create_canvas(World& world)
{
    Handle<Image> image = world.resource<Assets<Image>>().add(Image::from_pixels(
        kCanvasWidth, kCanvasHeight, std::vector<uint8_t>(kCanvasBytes, 0), ImageSampler::nearest()));
    const CurrentScene& scene = world.resource<const CurrentScene>();
    const float vx = scene.view_x;
    const float vy = scene.view_y;
    // As a SceneEntity the sprite goes away with the scene. It is centred on the view as it is
    // now, and nothing here moves it later.
    const Entity sprite =
        world.spawn(SceneEntity{}, LogicSprite{static_cast<float>(kCanvasWidth), static_cast<float>(kCanvasHeight)},
                    ScreenPos{0.0f, 0.0f}, Sprite{.image = image},
                    Transform::from_xyz(vx + 320.0f, -(vy + 240.0f), 800.0f + next_sprite_tie(sprite_counter(world))),
                    Visibility::Hidden);
    LogicCanvas& canvas = world.resource<LogicCanvas>();
    canvas.pixels.assign(kCanvasBytes, 0);
    canvas.shown = false;
    // The new image already matches the cleared buffer, so no upload is due.
    canvas.dirty = false;
    canvas.image = std::move(image);
    canvas.sprite = sprite;
}

void canvas_fill_rect(LogicCanvas& canvas, CanvasColour colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Clipping comes first, so the loops visit canvas pixels only: x from -10 to 5 becomes 0 to 5.
    // Corners in reverse order leave nothing to fill.
    const int32_t left = std::max(x0, 0);
    const int32_t right = std::min(x1, kCanvasWidth);
    const int32_t top = std::max(y0, 0);
    const int32_t bottom = std::min(y1, kCanvasHeight);
    if (left < right && top < bottom) {
        ensure_buffer(canvas);
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) put_pixel(canvas, colour, x, y);
    }
    canvas.dirty = true;
}

void canvas_draw_line(LogicCanvas& canvas, CanvasColour colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // 64-bit throughout: the distances between two arbitrary i32 points do not fit 32 bits.
    const int64_t dx = std::llabs(int64_t{x1} - x0);
    const int64_t dy = std::llabs(int64_t{y1} - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    // The error term decides which axis moves next. From (0, 0) to (3, 1) it starts at 3 - 1 = 2
    // and the points are (0, 0), (1, 0), (2, 1) and (3, 1).
    int64_t err = dx - dy;
    int64_t x = x0;
    int64_t y = y0;
    for (int i = 0; i < kMaxLinePoints; ++i) {
        if (x >= 0 && x < kCanvasWidth && y >= 0 && y < kCanvasHeight) {
            ensure_buffer(canvas);
            put_pixel(canvas, colour, static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
        // Tested after drawing, so the end point is included and two equal ends give one pixel.
        if (x == x1 && y == y1) break;
        // Taken once, before either axis changes err, so both tests judge the same error and a
        // diagonal step can move x and y together.
        const int64_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    canvas.dirty = true;
}

void canvas_clear(LogicCanvas& canvas)
{
    canvas.pixels.assign(kCanvasBytes, 0);
    canvas.dirty = true;
}

void upload_canvas(World& world)
{
    LogicCanvas& canvas = world.resource<LogicCanvas>();
    // Without a sprite the dirty flag stays set.
    if (!canvas.sprite) return;
    // Read first and write only on change, so the renderer does not see a change every frame.
    if (const Visibility* visibility = world.find<const Visibility>(*canvas.sprite)) {
        const Visibility wanted = canvas.shown ? Visibility::Inherited : Visibility::Hidden;
        if (*visibility != wanted) world.get<Visibility>(*canvas.sprite) = wanted;
    }
    // Comes after the visibility update, so showing or hiding works without any new drawing.
    if (!canvas.dirty) return;
    // Cleared before the checks below, so an upload that fails is not tried again until something
    // is drawn.
    canvas.dirty = false;
    // A buffer of the wrong size cannot become the image: the picture would not be well formed.
    if (canvas.pixels.size() != kCanvasBytes) return;
    if (Image* image = world.resource<Assets<Image>>().get_mut(canvas.image)) {
        // The image gets its own copy as its single level; the canvas keeps its buffer to draw on.
        image->levels.assign(1, canvas.pixels);
        image->width = kCanvasWidth;
        image->height = kCanvasHeight;
    }
}

void CanvasPlugin::build(App& app) const
{
    app.init_resource<LogicCanvas>();
    app.add_systems(Update, system(frame::kUploadCanvas, upload_canvas).run_if(in_state(AppState::Playing)));
}

}  // namespace vask
