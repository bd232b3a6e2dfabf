// The logic runner in the application: hooks, shared resources, systems.
#include "engine/actors/actor_click.hpp"
#include "engine/actors/actors.hpp"
#include "engine/actors/visuals.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/ui_requests.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/logic_host/output.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/state/app_state.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/sounds.hpp"
#include "engine/world_engine/talk.hpp"
#include "platform/app.hpp"

namespace vask {

// Wires the runner together in three steps: hooks first, then the resources its systems and hooks
// share, then the systems with their order and run conditions. The functions keep no state of
// their own, so whatever must last from frame to frame lives in the resources set up here.
void LogicHostPlugin::build(App& app) const
{
    World& world = app.world();
    constexpr std::string_view kOwner = "LogicHostPlugin";
    // These four hooks reach the logic through its slot. Called while a logic call is running,
    // they find the slot empty: the condition answers 2, the level is none, and the other two do
    // nothing.
    register_hook(world, &GameHooks::logic_condition, logic_condition, kOwner);
    register_hook(world, &GameHooks::logic_level, logic_level, kOwner);
    register_hook(world, &GameHooks::after_movie, after_movie, kOwner);
    register_hook(world, &GameHooks::scene_function, run_scene_function, kOwner);
    register_hook(world, &GameHooks::sound_off, despawn_logic_entities, kOwner);
    register_hook(world, &GameHooks::change_blocked, scene_change_busy, kOwner);
    register_hook(world, &GameHooks::show_listed_object, set_listed_character_shown, kOwner);
    register_hook(world, &GameHooks::speaker_talking, set_speaker_talking, kOwner);
    register_hook(world, &GameHooks::voice_talk, start_voice_talk, kOwner);

    // The talks of voice lines end with their sounds.
    app.add_systems(Update, system("stop_finished_talkers", stop_finished_talkers).run_if(in_state(AppState::Playing)));

    // Resources another plugin inserted first keep their values.
    app.init_resource<SceneLogicSlot>();
    // update_logic_host writes this flag in each frame it runs, and end_scene_logic clears it.
    app.init_resource<ClickTaken>();
    app.init_resource<HudTextImages>();
    app.init_resource<HudCache>();
    add_world_engine_resources(world);
    app.init_resource<LastPointer>();
    app.init_resource<SuspendedScene>();
    app.add_plugin<CanvasPlugin>();

    // The start step lists the spawned entities by record and reads the scene's name and file. Run
    // any earlier, it would miss objects and describe the wrong scene.
    app.add_systems(OnEnter(AppState::Playing), system("start_scene_logic", start_scene_logic)
                                                    .after(frame::kLoadScene)
                                                    .after(frame::kSpawnCharacters)
                                                    .after(frame::kSpawnBoxedModels));
    // The logic's leave call still needs the scene's entities, so it has to come before they are
    // despawned.
    app.add_systems(OnExit(AppState::Playing), system("end_scene_logic", end_scene_logic).before(frame::kDespawnScene));

    // The frame chain; upload_canvas (the canvas plugin's) sits third.
    const Condition playing = in_state(AppState::Playing);
    // The order before scene interaction matters because this step settles ClickTaken for the
    // frame.
    app.add_systems(Update, system(frame::kUpdateLogicHost, update_logic_host)
                                .after(frame::kSendDebugAction)
                                .before(frame::kSceneInteraction)
                                .run_if(playing));
    // Placed after the logic step so that the visuals follow this frame's actor positions, not
    // those of the frame before.
    app.add_systems(Update, system(frame::kSyncActorVisuals, sync_actor_visuals)
                                .after(frame::kUpdateLogicHost)
                                .before(frame::kUploadCanvas)
                                .before(frame::kAnimateCharacters)
                                .run_if(playing));
    // The chain fixes the order of the two: the HUD is rebuilt first, then the logic's sprites are
    // placed.
    app.add_systems(Update, chain(system("apply_logic_output", apply_logic_output),
                                  system("place_logic_sprites", place_logic_sprites))
                                .after(frame::kUploadCanvas)
                                .before(frame::kSceneInteraction)
                                .run_if(playing));
    // Characters answer a press once the logic step has said whether it took it.
    app.add_systems(Update, system("click_actor", click_actor).after(frame::kUpdateLogicHost).run_if(playing));
}

}  // namespace vask
