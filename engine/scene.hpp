// The scene runtime's resources and components that the flow and the game
// state use, and ScenePlugin. Scene loading, layout, activation and clicks
// come with the scene runtime itself; until then a scene is entered empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/scn3.hpp"

namespace vask {

class App;
class World;

struct CurrentScene {
    std::string name;
    std::optional<SceneFile> scene_file;  // dropped by the flow when another scene is requested
    float view_x = 0.0f, view_y = 0.0f;   // view scrolled into the background, picture pixels
    float background_w = 0.0f, background_h = 0.0f;
};

// Every entity of the current scene; leaving Playing despawns exactly these.
struct SceneEntity {};

// The scenes activated most recently, oldest first, at most ten, no two equal ignoring case.
struct RecentScenes {
    std::vector<std::string> names;
};

// Milliseconds during which a new scene ignores clicks.
struct ClickDelay {
    float ms = 0.0f;
};

// A movie step held back while a load scene shows.
struct HeldPost {
    std::string text;
};

// Whether `name` is among the recently activated scenes (ASCII case ignored).
bool is_recent_scene(World& world, std::string_view name);

// True while a screen transition runs.
bool scene_change_busy(World& world);

// OnEnter(Loading): the pending scene name, else --scene, else the boot chain.
void begin_scene_loading(World& world);
// OnExit(Playing): moves a held post into an empty pending one.
void restore_held_post(World& world);
// OnExit(Playing): despawns the scene's entities (children with their parents).
void despawn_scene_entities(World& world);

// Adds MusicPlugin and HubPlugin, fills the hooks refresh_objects (not yet),
// change_blocked and scene_visited, and schedules the scene's state systems.
struct ScenePlugin {
    void build(App& app) const;
};

}  // namespace vask
