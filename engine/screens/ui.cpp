#include "engine/screens/ui.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "engine/scene/components.hpp"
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
            if (!out) out = std::pair{t.translation.x - 320.0f, -240.0f - t.translation.y};
        });
    return out.value_or(std::pair{0.0f, 0.0f});
}

std::string popup_debug(const UiPopup& popup)
{
    if (const auto* c = std::get_if<popup::Congrats>(&popup))
        return fmt::format("Congrats {{ name: \"{}\", bank: \"{}\", next: \"{}\" }}", c->name, c->bank, c->next);
    if (const auto* n = std::get_if<popup::Name>(&popup)) return fmt::format("Name(\"{}\")", n->voice);
    return "None";
}

std::string current_scene_name(World& world)
{
    const CurrentScene* scene = world.get_resource<const CurrentScene>();
    return scene ? to_ascii_lower(scene->name) : std::string{};
}

std::optional<std::string> area_load_step(std::string_view name)
{
    if (name.size() < 2) return std::nullopt;
    const std::string code = to_ascii_lower(name.substr(0, 2));
    for (const std::string_view area : {"bc", "zr", "kf", "cb", "dg"})
        if (code == area) return fmt::format("scene {}load01", code);
    return std::nullopt;
}

void reset_ui_state_keep_cursor(UiState& state)
{
    const auto cursor = state.cursor_pos;
    state = UiState{};
    state.cursor_pos = cursor;
}

}  // namespace vask
