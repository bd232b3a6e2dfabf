/*
 * Wires the scene runtime into the app and frames the life of a scene. Entering Loading picks a
 * scene name or starts the opening movie, entering Playing loads the scene named in CurrentScene,
 * and leaving Playing removes what carries SceneEntity. That component is the shared mark: an
 * entity spawned for a scene without it, and without a marked ancestor, survives the teardown.
 */
#include "engine/scene/plugin.hpp"

#include "engine/av/music.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/font.hpp"
#include "engine/files/start_options.hpp"
#include "engine/scene/activate.hpp"
#include "engine/scene/anim.hpp"
#include "engine/scene/click.hpp"
#include "engine/scene/hub.hpp"
#include "engine/scene/load.hpp"
#include "engine/scene/sounds.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/hierarchy.hpp"

namespace vask {

void begin_scene_loading(World& world)
{
    CurrentScene& scene = world.resource<CurrentScene>();
    auto& next = world.resource<NextState<AppState>>();
    // A name that is already set wins over the command line.
    if (!scene.name.empty()) {
        next.set(AppState::Playing);
        return;
    }
    if (const auto& start = start_options(world).command_line.scene) {
        // The name must be stored before Playing is entered, since load_scene reads it from there.
        scene.name = *start;
        world.resource<MovieRequest>().boot_chain = false;
        next.set(AppState::Playing);
        return;
    }
    // With no scene to load, no state change is requested here; the movie message carries the flow
    // on.
    world.write_message(FlowStep::movie("mlegal"));
}

void despawn_scene_entities(World& world)
{
    // Despawning is deferred, because removing entities directly would change the world while the
    // query walks it.
    Commands commands = world.commands();
    world.query<const SceneEntity>().each([&](Entity e, const SceneEntity&) {
        // A child of another scene entity goes with its parent.
        if (const auto* parent = world.find<const Parent>(e);
            parent && world.is_alive(parent->entity) && world.has<SceneEntity>(parent->entity))
            return;
        commands.despawn_recursive(e);
    });
}

void ScenePlugin::build(App& app) const
{
    World& world = app.world();
    register_hook(world, &GameHooks::refresh_objects, apply_object_conditions, "ScenePlugin");
    register_hook(world, &GameHooks::scene_visited, is_recent_scene, "ScenePlugin");
    app.init_resource<OmtCache>();
    app.init_resource<CurrentScene>();
    app.init_resource<GameFont>();
    app.init_resource<RecentScenes>();
    app.init_resource<ClickDelay>();
    app.init_resource<HeldPost>();
    app.add_plugin<MusicPlugin>();
    app.add_plugin<HubPlugin>();
    app.add_systems(OnEnter(AppState::Loading), system("begin_scene_loading", begin_scene_loading));
    app.add_systems(OnEnter(AppState::Playing), system(frame::kLoadScene, load_scene));
    app.add_systems(OnExit(AppState::Playing), system("restore_held_post", restore_held_post));
    app.add_systems(OnExit(AppState::Playing), system("despawn_scene_entities", despawn_scene_entities));
    // Runs in every app state, unlike the chain below.
    app.add_systems(Update, system("fit_scene_camera", fit_scene_camera));
    // The order matters: frames advance before play_anim_sounds looks at them, so a sound starts
    // in the same update in which its trigger frame is reached.
    app.add_systems(
        Update,
        chain(system("layout_form_objects", layout_form_objects), system("advance_frame_anims", advance_frame_anims),
              system("play_anim_sounds", play_anim_sounds), system(frame::kSceneInteraction, scene_interaction))
            .run_if(in_state(AppState::Playing)));
}

}  // namespace vask
