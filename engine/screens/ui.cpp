/*
 * Small helpers shared by the interface's parts: a readable form of the popup's voice state, the
 * scene name in lower case, the load step derived from such a name, and the state reset.
 */
#include "engine/screens/ui.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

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

std::optional<FlowStep> area_load_step(std::string_view name)
{
    if (name.size() < 2) return std::nullopt;
    // Lower case first, so "ZRmga01" gives "zr" and the step "zrload01".
    const std::string code = to_ascii_lower(name.substr(0, 2));
    for (const std::string_view area : {"bc", "zr", "kf", "cb", "dg"})
        if (code == area) return FlowStep::scene(code + "load01");
    return std::nullopt;
}

void reset_ui_state_keep_cursor(UiState& state)
{
    // Kept because track_cursor detects movement by comparing with it.
    const auto cursor = state.cursor_pos;
    state = UiState{};
    state.cursor_pos = cursor;
}

}  // namespace vask
