// The view and its scrolls, the pointer, the requests for the transition
// bars, the script state and the logic canvas.
#include "engine/world_engine/view.hpp"

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "engine/core/components.hpp"
#include "engine/core/script_status.hpp"
#include "engine/core/trace.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

// min(max(v, 0), limit); a NaN gives 0.
float clamp_view(float v, float limit)
{
    // A comparison with NaN is false, so testing v > 0 turns NaN into 0 before std::min sees it.
    return std::min(v > 0.0f ? v : 0.0f, limit);
}

// The largest view offset on each axis for a 640 x 480 screen: a background 1000 wide gives 360,
// and one narrower than the screen gives 0, which pins that axis.
std::pair<float, float> view_limits(const CurrentScene& scene)
{
    return {std::max(scene.background_w - 640.0f, 0.0f), std::max(scene.background_h - 480.0f, 0.0f)};
}

// The logic's point on the window in logical pixels, through the scene camera
// (the 2D camera without render layers, so never the overlay camera).
std::optional<std::pair<float, float>> logic_point_on_window(World& world, float x, float y)
{
    const auto window = primary_window(world);
    if (!window) return std::nullopt;
    const WindowResolution& res = world.get<const Window>(*window).resolution;
    // Named copies, not a structured binding: the lambda below captures them.
    const auto offset = current_view_offset(world);
    const float vx = offset.first, vy = offset.second;
    std::optional<std::pair<float, float>> out;
    world.query<const Camera, const Camera2d, const Projection, const GlobalTransform>().without<RenderLayers>().each(
        [&](const Camera& camera, const Camera2d&, const Projection& projection, const GlobalTransform& global) {
            // The first camera that yields a finite point wins; later matches are ignored.
            if (out) return;
            const auto* ortho = std::get_if<OrthographicProjection>(&projection.value);
            // The scale is a divisor below, and the negated test turns away NaN as well as zero
            // and negative values.
            if (!ortho || !(ortho->scale > 0.0f)) return;
            const float sf = res.effective_scale_factor();
            float left = 0.0f, top = 0.0f, w = res.width(), h = res.height();
            // A camera viewport is given in physical pixels, so the window's scale factor brings
            // it to the logical pixels used for the rest.
            if (camera.viewport) {
                left = static_cast<float>(camera.viewport->x) / sf;
                top = static_cast<float>(camera.viewport->y) / sf;
                w = static_cast<float>(camera.viewport->width) / sf;
                h = static_cast<float>(camera.viewport->height) / sf;
            }
            const glm::vec3 centre = global.translation();
            // Adding the view offset turns a screen point into a background point, and y changes
            // sign because world y grows upwards. With the view at (100, 0), the point (320, 240)
            // becomes (420, -240).
            const float wx = x + vx, wy = -(y + vy);
            // The camera's centre falls in the middle of its viewport, and the scale is world
            // units per logical pixel. With left 0, width 1280 and scale 0.5, a point 10 units
            // right of the centre lands at 640 + 20 = 660.
            const float px = left + w * 0.5f + (wx - centre.x) / ortho->scale;
            const float py = top + h * 0.5f - (wy - centre.y) / ortho->scale;
            if (std::isfinite(px) && std::isfinite(py)) out = {px, py};
        });
    return out;
}

}  // namespace

std::pair<float, float> scroll_view(World& world, float dx, float dy)
{
    auto& scene = world.resource<CurrentScene>();
    const auto [limit_x, limit_y] = view_limits(scene);
    const float old_x = scene.view_x, old_y = scene.view_y;
    scene.view_x = clamp_view(old_x - dx, limit_x);
    scene.view_y = clamp_view(old_y - dy, limit_y);
    // Measured after clamping, so callers and ScrollDelta get the real movement and not the wish:
    // from view_x 10 with dx 30 the view stops at 0 and moved_x is 10.
    const float moved_x = old_x - scene.view_x, moved_y = old_y - scene.view_y;
    if (moved_x != 0.0f || moved_y != 0.0f) {
        auto& delta = world.resource<ScrollDelta>();
        delta.dx += moved_x;
        delta.dy += moved_y;
    }
    return {moved_x, moved_y};
}

// ---- the view ----

ViewOffset WorldEngine::get_view_offset()
{
    const auto [x, y] = current_view_offset(world());
    // The sign is turned for the logic, so a view 360 pixels into the background reads as -360;
    // values beyond 16 bits stick at the nearest end.
    return ViewOffset{saturating_cast<int16_t>(-x), saturating_cast<int16_t>(-y)};
}

void WorldEngine::set_view_offset(int32_t x, int32_t y)
{
    // The logic passes the offset negated, as get_view_offset reports it.
    auto& scene = world().resource<CurrentScene>();
    const auto [limit_x, limit_y] = view_limits(scene);
    // An x of -100 puts the view at 100, while a positive x clamps to 0. Unlike scroll_view, this
    // jump adds nothing to ScrollDelta.
    scene.view_x = clamp_view(-static_cast<float>(x), limit_x);
    scene.view_y = clamp_view(-static_cast<float>(y), limit_y);
}

void WorldEngine::scroll_view_by(int32_t dx, int32_t dy)
{
    (void)scroll_view(world(), static_cast<float>(dx), static_cast<float>(dy));
}

void WorldEngine::queue_scroll(int32_t pixels)
{
    if (pixels == 0) return;
    // Requests add up with their signs: 100 followed by -40 leaves 60, and opposite amounts can
    // cancel to 0, after which scroll_pending answers false.
    world().resource<PendingScroll>().remaining += static_cast<float>(pixels);
}

bool WorldEngine::scroll_pending()
{
    return world().resource<const PendingScroll>().remaining != 0.0f;
}

float WorldEngine::scroll_speed()
{
    return world().resource<const PendingScroll>().speed;
}

void WorldEngine::set_scroll_direction(int32_t code)
{
    world().resource<PendingScroll>().direction = wrap16(code);
}

// ---- the pointer and keys ----

PointerPos WorldEngine::cursor_pos()
{
    const auto* cursor = world().get_resource<const LogicCursor>();
    // Without the resource the answer is (0, 0), which differs from the (-1, -1) of a pointer
    // outside the window.
    if (!cursor) return PointerPos{0, 0};
    return PointerPos{saturating_cast<int32_t>(cursor->x), saturating_cast<int32_t>(cursor->y)};
}

void WorldEngine::move_pointer(int32_t x, int32_t y)
{
    // Only the pointer moves: the logic keeps it on a target, it never clicks.
    if (auto* scripted = world().get_resource<DebugCursor>(); scripted && scripted->point) {
        // A scripted point is kept in the logic's own coordinates, so it needs no mapping through
        // the camera, and the early return leaves CursorPosition as it was.
        scripted->point = std::pair{static_cast<float>(x), static_cast<float>(y)};
        return;
    }
    const auto point = logic_point_on_window(world(), static_cast<float>(x), static_cast<float>(y));
    // With no primary window or no usable camera the pointer stays where it is.
    if (!point) return;
    if (auto* cursor = world().get_resource<CursorPosition>())
        cursor->position = glm::vec2(point->first, point->second);
}

uint16_t WorldEngine::last_two_keys()
{
    return world().resource<const KeyHistory>().keys;
}

// ---- scripts and the transition bars ----

bool WorldEngine::script_running()
{
    return script_is_running(world());
}

void WorldEngine::request_bars_close_half()
{
    // Zero is a real request here; the optional being filled is what marks it as pending.
    world().resource<BarsHalfRequest>().value = 0.0f;
}

void WorldEngine::request_bars_close()
{
    // The whole request is replaced, so of a close and an open made before either is taken, the
    // later one stands.
    world().resource<BarsRequest>() = BarsRequest{1, 0.0f};
}

void WorldEngine::request_bars_open()
{
    world().resource<BarsRequest>() = BarsRequest{3, 0.0f};
}

int32_t WorldEngine::bars_request()
{
    // Gives 1 after request_bars_close and 3 after request_bars_open, with 0 for none; a half
    // close is kept in BarsHalfRequest and does not show here.
    return world().resource<const BarsRequest>().kind;
}

bool WorldEngine::bars_request_pending()
{
    return world().resource<const BarsHalfRequest>().value.has_value() ||
           world().resource<const BarsRequest>().kind != 0;
}

// ---- the logic canvas ----

void WorldEngine::clear_canvas()
{
    canvas_clear(world().resource<LogicCanvas>());
}

void WorldEngine::fill_canvas_rect(uint64_t colour, CanvasRect rect)
{
    canvas_fill_rect(world().resource<LogicCanvas>(), CanvasColour::from_packed(colour), rect.x0, rect.y0, rect.x1,
                     rect.y1);
}

void WorldEngine::redraw_canvas_rects(uint64_t colour, std::span<const CanvasRect> rects, bool shown)
{
    auto& canvas = world().resource<LogicCanvas>();
    // Clearing first makes the rectangles the canvas's whole content, so an empty span leaves it
    // blank.
    canvas_clear(canvas);
    const CanvasColour c = CanvasColour::from_packed(colour);
    for (const CanvasRect& r : rects) canvas_fill_rect(canvas, c, r.x0, r.y0, r.x1, r.y1);
    canvas.shown = shown;
}

void WorldEngine::draw_canvas_line(uint64_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    canvas_draw_line(world().resource<LogicCanvas>(), CanvasColour::from_packed(colour), x0, y0, x1, y1);
}

}  // namespace vask
