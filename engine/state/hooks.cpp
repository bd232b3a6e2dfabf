/*
 * Readers get a copy of the hook table, while plugins get the stored one to fill.
 */
#include "engine/state/hooks.hpp"

#include "platform/app.hpp"

namespace vask {

GameHooks game_hooks(World& world)
{
    const auto* hooks = world.get_resource<const GameHooks>();
    return hooks ? *hooks : GameHooks{};
}

GameHooks& game_hooks_mut(World& world)
{
    return world.init_resource<GameHooks>();
}

}  // namespace vask
