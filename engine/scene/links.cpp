// The scene runtime's calls into neighbouring modules. Where a module does not
// offer its part yet, the least its contract allows stands here (marked).
#include "engine/game_state.hpp"
#include "engine/hub.hpp"
#include "engine/logic_host.hpp"
#include "engine/music.hpp"
#include "engine/scene.hpp"
#include "engine/transition.hpp"
#include "platform/app.hpp"

namespace vask::scene_links {

bool hub_in_load_scene(World& world)
{
    return world.resource<const HubState>().in_load_scene;
}

bool hub_in_stats_menu(World& world)
{
    return world.resource<const HubState>().in_stats_menu;
}

void hub_reset(World& world, std::string_view scene)
{
    reset_hub_state(world, scene);
}

void hub_area_complete(World& world)
{
    on_area_complete(world);
}

void hub_update_stats(World& world)
{
    update_hub_stats(world);
}

void scene_apply_music_request(World& world)
{
    apply_music_request(world);
}

void scene_clear_hover_info(World& world)
{
    scene_write_hover_info(world, HoverResult{});
}

// Stand-in until the user interface's HoverInfo exists: nothing shows the hover line.
void scene_write_hover_info(World&, const HoverResult&) {}

void scene_start_transition(World& world, uint8_t kind)
{
    start_transition(world, static_cast<TransitionKind>(kind));
}

// Stand-in until the engine host's object lists exist: characters follow the object rule.
bool scene_set_character_shown(World&, Entity, bool)
{
    return false;
}

// Stand-in until the actor world exists: no player walks.
bool scene_player_walks_to_door(World&)
{
    return false;
}

bool scene_input_blocked(World& world)
{
    const auto* slot = world.get_resource<const SceneLogicSlot>();
    return slot && slot->logic && slot->logic->base().item_object.has_value();
}

// Stand-in until the user interface's input gate exists: every press reaches the scene.
bool scene_click_passes(World&)
{
    return true;
}

std::string generic_locked_text(World& world)
{
    const auto* texts = world.get_resource<const SceneTexts>();
    if (!texts || texts->generic.size() < 4) return {};
    return texts->generic[3];
}

}  // namespace vask::scene_links
