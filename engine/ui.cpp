/*
 * Registers the relayout message and ties its posting to focus changes, unless that hook has been
 * filled before.
 */
#include "engine/ui.hpp"

#include "engine/game_state.hpp"
#include "platform/app.hpp"

namespace vask {

void refresh_scene(World& world)
{
    world.write_message(FormRelayout{});
}

void UiPlugin::build(App& app) const
{
    app.add_message<FormRelayout>();
    GameHooks& hooks = game_hooks_mut(app.world());
    if (!hooks.focus_changed) hooks.focus_changed = refresh_scene;
}

}  // namespace vask
