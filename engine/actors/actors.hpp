// The actor world on the engine side: built from the scene's actor records
// when a scene's logic starts, linked to the entities that show the actors,
// suspended with the scene's objects when a scene asks to come back to where
// it was, and what the scene runtime asks of the scene's actors.
//
// Log target "vask::actors".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "logic/actors/world.hpp"
#include "platform/entity.hpp"
#include "platform/render.hpp"

namespace vask {

class World;
class EngineHost;

// CHAR, PLAY, KELP, ZRPL, DGPL, LABP, GBOT, LBOT, CBOT, BBOT or KBOT, exactly.
bool is_actor_tag(std::string_view tag);

// One actor record of the scene file: its index among the records and its
// name (bytes 6 .. min(length, 38), up to the first zero, Latin-1). The
// position in the list is the actor's row.
struct ActorRecord {
    size_t record = 0;
    std::string name;
};
std::vector<ActorRecord> actor_records(const SceneFile& file);

// The view offset as the logic sees it: CurrentScene's offset negated.
std::pair<float, float> view_offset(const World& world);

// Fills ActorWorldSlot for the entered scene: resets it, sets PendingScroll
// up, resumes the suspended scene of this name (true) or builds a new world
// from the actor records with their blink flags, animation lengths and
// scripts (false; also false without a scene file or actor records).
bool build_scene_actors(World& world);

// Links actor row i to the entity spawned from record i's scene record
// (ActorLink; ActorAnimated on the entity that shows its character). The
// entity per row, none where the record spawned nothing.
std::vector<Entity> link_actors_to_entities(World& world, const std::vector<ActorRecord>& records);

// The first-call set-up of a fresh world's players and robots once the
// scene's logic exists. Without a scene logic the actors start their own
// scripts by themselves.
void setup_actor_controllers(ActorWorld& world, EngineHost& host, bool has_logic);
// setup_actor_controllers in the actor-world scope, when a scene's logic
// starts. False without a world.
bool with_actor_world_setup(World& world, bool has_logic);

// True while the player actor runs an actor script and its current animation
// is "walk" or "door": the player is walking to a door and a scene change waits.
bool player_walks_to_door(World& world);

// The guard that holds a scene change back: true while a screen transition
// runs or the player walks to a door. The flow's change_blocked hook.
bool scene_change_busy(World& world);

// ---- suspended scenes ----

// The state of one entity spawned from a scene record, for the entity the
// same record produces when the scene loads again.
struct SavedObject {
    size_t record = 0;
    std::optional<std::pair<Rect4, float>> geometry;  // SceneObject rectangle and depth
    std::optional<Placement> placement;
    std::optional<ObjFields> fields;  // member 740 as record index + 1 (0 none)
    bool hidden = false;
};

// A sprite the scene logic spawned, kept alive hidden while its scene is away.
struct KeptEntity {
    Entity entity;
    Visibility visibility = Visibility::Inherited;
};

// At most one scene left with its actors, objects and sprites kept, to be
// resumed when it is entered again while NamedValues still holds its name.
struct SuspendedScene {
    std::optional<ActorWorld> world;
    std::string scene;
    std::vector<SavedObject> objects;
    std::vector<KeptEntity> kept;
    float view_x = 0.0f, view_y = 0.0f;  // as CurrentScene held it
};

// Leaving a scene whose logic stored an entry under the scene's name in
// NamedValues: keeps the actor world, the objects' state and the logic's
// sprites in SuspendedScene. A scene held there before is dropped with its
// kept sprites.
void suspend_scene_actors(World& world);

// Writes the saved state into the entities now spawned from the same records.
void restore_saved_entities(World& world, const std::vector<SavedObject>& objects);

// The resume check of a scene entry: resumes the scene held in
// SuspendedScene when it is `scene` (ASCII case ignored) and its NamedValues
// entry still exists (true), drops it when the entry is gone, else leaves it.
bool resume_suspended_scene(World& world, std::string_view scene, const std::vector<ActorRecord>& records);

// Takes the suspended scene out and despawns its kept sprites.
void drop_suspended_scene(World& world);

}  // namespace vask
