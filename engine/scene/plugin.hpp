// ScenePlugin: the scene runtime's resources, hooks and systems, the start of
// loading and the teardown when Playing is left.
#pragma once

namespace vask {

class App;
class World;

// OnEnter(Loading): the pending scene name, else --scene, else the boot chain.
void begin_scene_loading(World& world);
// OnExit(Playing): despawns the scene's entities (children with their parents).
void despawn_scene_entities(World& world);

// Adds MusicPlugin and HubPlugin, registers the hooks refresh_objects and
// scene_visited, and schedules the scene systems.
struct ScenePlugin {
    void build(App& app) const;
};

}  // namespace vask
