// The frame order: the names under which systems and sets order themselves
// across plugins, declared once here, stage by stage as a frame runs them.
//
// Every frame the platform runs First, PreUpdate, StateTransition, Update,
// PostUpdate, Last, Render and AudioSync. Inside a schedule, systems run in
// the order the plugins register them (assemble_game adds the plugins in a
// fixed order) unless a before/after constraint says otherwise. A constraint
// names a system or a set of its own schedule; one that names nothing is a
// wiring error that the start-up check (app/frame_check.hpp) reports.
//
// A system that other plugins order against is registered under its name from
// here (`system(frame::kLoadScene, load_scene)`); a plugin orders itself by
// these names (`.after(frame::kLoadScene)`). Systems nobody orders against
// keep a plain name in their plugin.
#pragma once

#include "platform/media.hpp"
#include "platform/time.hpp"

namespace vask {

namespace frame {

// --- First -----------------------------------------------------------------------------------
// The platform's clocks (kUpdateTime), then the harness's debug clock, which
// keeps running while the game is paused.
inline constexpr const char* kTickDebugClock = "tick_debug_clock";

// --- PreUpdate -------------------------------------------------------------------------------
// The platform collects the frame's input (kCollectInput); the harness adds its
// scripted input before the platform's interface reads it (kUpdateInteractions)
// and before the movie player looks for a skip.
inline constexpr const char* kPlayDebugInput = "play_debug_input";
inline constexpr const char* kReadMovieInput = "read_movie_input";

// --- OnEnter(Playing) ------------------------------------------------------------------------
// The scene loads (its activation runs as a command right after), then the
// opening transition, the characters, and the item boxes after the characters.
inline constexpr const char* kLoadScene = "load_scene";
inline constexpr const char* kSpawnCharacters = "spawn_characters";
inline constexpr const char* kSpawnBoxedModels = "spawn_boxed_models";

// --- OnExit(Playing) -------------------------------------------------------------------------
// The scene logic ends (and may keep its scene for a return) before the
// scene's entities go.
inline constexpr const char* kDespawnScene = "despawn_scene_entities";

// --- Update ----------------------------------------------------------------------------------
// The flow carries out its steps and takes a pending scene; the movie player
// starts and advances movies after it.
inline constexpr const char* kApplyPendingScene = "apply_pending_scene";
// The harness's world actions (win, lose, events) reach the scene logic before
// the logic runner steps it.
inline constexpr const char* kSendDebugAction = "send_debug_action";
// While Playing: the user interface, then the logic runner's chain (logic
// frame, actor visuals, canvas upload, HUD), before the scene's click handling
// (the last of the scene's chain). The logic runner registers kUpdateLogicHost
// after kSendDebugAction and kUpdateUi, kSyncActorVisuals before
// kAnimateCharacters, and its chain before kSceneInteraction.
inline constexpr const char* kUpdateUi = "update_ui";
inline constexpr const char* kUpdateLogicHost = "update_logic_host";
inline constexpr const char* kSyncActorVisuals = "sync_actor_visuals";
inline constexpr const char* kUploadCanvas = "upload_canvas";
// The logic runner's HUD output; the interface's pictures are placed after it.
inline constexpr const char* kApplyLogicOutput = "apply_logic_output";
inline constexpr const char* kSceneInteraction = "scene_interaction";
// Character animation follows the actor visuals.
inline constexpr const char* kAnimateCharacters = "animate_characters";
// Transitions and captions run before the script set: the sound queue, fades
// and the script runner, whose systems join it with in_set(kScriptSet).
inline constexpr const char* kScriptSet = "ScriptSet";

}  // namespace frame

}  // namespace vask
