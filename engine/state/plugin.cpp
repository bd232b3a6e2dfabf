/*
 * Builds the game state at startup and registers the systems that work on it. The settings are
 * read into a local GameState that is then moved into the world, so the resource appears with its
 * options already in place.
 */
#include "engine/state/plugin.hpp"

#include "engine/core/hooks.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/pause.hpp"
#include "engine/state/settings.hpp"
#include "engine/state/users.hpp"
#include "platform/app.hpp"

namespace vask {

void GameStatePlugin::build(App& app) const
{
    World& world = app.world();
    const auto dir = config_dir(world);
    GameState state = game_state_default();
    // Must be set before read_settings, which returns at once without a path. With no
    // configuration folder the defaults stay and nothing is saved.
    if (dir) state.ini_path = *dir / "settings.ini";
    read_settings(state);
    world.insert_resource(std::move(state));
    world.init_resource<GameHooks>();
    init_pause(world);
    app.add_systems(OnEnter(AppState::Loading), system("load_profiles_system", load_profiles_system));
    app.add_systems(OnEnter(AppState::Playing), system("clear_scene_changing_system", [](World& w) {
                        w.resource<GameState>().scene_changing = false;
                    }));
    app.add_systems(Update, system("focus_pause_system", focus_pause_system));
    app.add_systems(Update, system("pause_audio_system", pause_audio_system));
}

}  // namespace vask
