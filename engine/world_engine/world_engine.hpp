// The engine's EngineHost: a thin value over the engine world, built on the
// stack for one call into logic and never stored by it.
//
//     WorldEngine host(world);
//     logic->update(host, dt_ms);
//
// Every operation looks up the resources it needs at the time of the call. An
// object id names the entity with that index in SceneObjectList (the scene's
// objects first, then what was added since); an id not listed, or whose entity
// is gone, is ignored and queries answer their empty value. Operations on the
// actor behind an object take the actor world out of ActorWorldSlot for the
// change and put it back; while the world is lent out they take the fallback
// their operation names (most do nothing).
//
// Resources: add_world_engine_resources (resources.hpp) registers the ones
// defined in this folder (ActorWorldSlot, SceneObjectList, DragAnchors,
// RandomSeed, NamedValues, SoundBankCache, Talkers, BarsRequest,
// BarsHalfRequest, PendingScroll, ScrollDelta, KeyHistory); the logic runner
// calls it from its plugin and fills or resets them at scene start. Read from
// other modules: GameState, CurrentScene, SceneTexts, UiRequest (the user
// interface), LogicCursor (this folder's type; the runner inserts it),
// LogicCanvas, DebugCursor, the script runner's state.
//
// Also here for the rooms above: the actor-world scopes (actor_slot.hpp), the
// script runner's actor commands (script_actors.hpp), object ids and the
// object lookups (scene_objects.hpp), play_logic_sound and the sound-off hook
// despawn_logic_entities (sounds.hpp), scroll_view and the queued scroll
// (view.hpp), the logic's random numbers (random.hpp), and the actor talk of
// spoken lines, start_actor_talk and stop_finished_talkers (talk.hpp).
//
// Log target "vask::world_engine".
#pragma once

#include "logic/engine_host.hpp"

namespace vask {

class World;

class WorldEngine final : public EngineHost {
public:
    explicit WorldEngine(World& world) : world_(&world) {}

    World& world() const { return *world_; }

#define VASK_HOST_SLOT(slot, result, name, params, args) result name params override;
#define VASK_HOST_HOOK(slot, result, name, params, args)
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK

private:
    World* world_;
};

}  // namespace vask
