/*
 * Takes a scene from loading to clean-up. Entering Loading picks what comes next: the scene
 * already named in CurrentScene, one given by --scene, or the boot movies. Leaving Playing brings
 * back held script text and despawns the scene's entities. ScenePlugin also installs the two
 * queries that other code asks through GameHooks.
 */
#include "engine/scene.hpp"

#include <utility>

#include "engine/flow.hpp"
#include "engine/game_dir.hpp"
#include "engine/game_state.hpp"
#include "engine/hub.hpp"
#include "engine/music.hpp"
#include "engine/script.hpp"
#include "engine/transition.hpp"
#include "platform/app.hpp"
#include "platform/base/text.hpp"
#include "platform/log.hpp"

namespace vask {

// Case is ignored; without RecentScenes the answer is false.
bool is_recent_scene(World& world, std::string_view name)
{
    const auto* recent = world.get_resource<const RecentScenes>();
    if (!recent) return false;
    for (const std::string& n : recent->names)
        if (iequals(n, name)) return true;
    return false;
}

// Without TransitionBars nothing blocks a change.
bool scene_change_busy(World& world)
{
    const auto* bars = world.get_resource<const TransitionBars>();
    return bars && bars->state != 0;
}

void begin_scene_loading(World& world)
{
    CurrentScene& scene = world.resource<CurrentScene>();
    auto& next = world.resource<NextState<AppState>>();
    if (!scene.name.empty()) {
        next.set(AppState::Playing);
        return;
    }
    const auto& args = process_env().args;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--scene") continue;
        // A trailing --scene with no name after it falls through to the boot movies.
        if (i + 1 >= args.size()) break;
        scene.name = args[i + 1];
        // Off, so that a movie ending later goes to on_movie_finished instead of the next boot
        // step.
        world.resource<MovieRequest>().boot_chain = false;
        next.set(AppState::Playing);
        return;
    }
    world.write_message(FlowStep{"movie mlegal"});
}

void restore_held_post(World& world)
{
    auto& held = world.resource<HeldPost>();
    auto& pending = world.resource<PendingScript>();
    // Text already pending wins; the held text then stays in HeldPost for a later exit.
    if (pending.text.empty() && !held.text.empty()) pending.text = std::exchange(held.text, std::string());
}

void despawn_scene_entities(World& world)
{
    Commands commands = world.commands();
    world.query<const SceneEntity>().each([&](Entity e, const SceneEntity&) {
        // A child of another scene entity goes with its parent.
        if (const auto* parent = world.find<const Parent>(e);
            parent && world.is_alive(parent->entity) && world.has<SceneEntity>(parent->entity))
            return;
        // Queued rather than done here, as the query is still iterating.
        commands.despawn_recursive(e);
    });
}

void ScenePlugin::build(App& app) const
{
    World& world = app.world();
    GameHooks& hooks = game_hooks_mut(world);
    hooks.change_blocked = scene_change_busy;
    hooks.scene_visited = is_recent_scene;
    app.init_resource<CurrentScene>();
    app.init_resource<RecentScenes>();
    app.init_resource<ClickDelay>();
    app.init_resource<HeldPost>();
    app.add_plugin<MusicPlugin>();
    app.add_plugin<HubPlugin>();
    app.add_systems(OnEnter(AppState::Loading), system("begin_scene_loading", begin_scene_loading));
    app.add_systems(OnExit(AppState::Playing), system("restore_held_post", restore_held_post));
    app.add_systems(OnExit(AppState::Playing), system("despawn_scene_entities", despawn_scene_entities));
}

}  // namespace vask
