/*
 * Passes the pointer report and the interface's click gate through world resources, and derives
 * the view offset from a camera's translation.
 */
#include "engine/core/ui_requests.hpp"

#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

void write_hover_info(World& world, const HoverInfo& info)
{
    HoverInfo& held = world.resource<HoverInfo>();
    if (held != info) held = info;
}

void clear_hover_info(World& world)
{
    write_hover_info(world, HoverInfo{});
}

bool ui_passes_scene_click(World& world)
{
    return world.resource<const UiInputGate>().scene_click != 0;
}

std::pair<float, float> camera_view_offset(World& world)
{
    std::optional<std::pair<float, float>> out;
    world.query<const Camera2d, const Transform, const RenderLayers>().each(
        [&](const Camera2d&, const Transform& t, const RenderLayers&) {
            // The first match wins. A camera at (320, -240) gives (0, 0), one at (330, -250) gives
            // (10, 10).
            if (!out) out = std::pair{t.translation.x - 320.0f, -240.0f - t.translation.y};
        });
    return out.value_or(std::pair{0.0f, 0.0f});
}

}  // namespace vask
