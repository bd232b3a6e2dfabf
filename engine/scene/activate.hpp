// Scene activation: the moment a loaded scene comes alive, and the object
// conditions it applies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vask {

class World;

// The scenes activated most recently, oldest first, at most ten, no two equal ignoring case.
struct RecentScenes {
    std::vector<std::string> names;
};

// A movie step held back while a load scene shows.
struct HeldPost {
    std::string text;
};

// Runs once after each successful load: hub, conditions, music, the post, the click delay,
// the opening transition, the object trace and the recent scenes.
void activate_scene(World& world);
// Shows or hides every object with an ObjCondition (and conditioned characters).
void apply_object_conditions(World& world);
// Adds the name to the recent scenes (at most ten, no two equal ignoring case).
void remember_scene(RecentScenes& recent, std::string_view name);
// Whether `name` is among the recently activated scenes (ASCII case ignored).
bool is_recent_scene(World& world, std::string_view name);
// OnExit(Playing): moves a held post into an empty pending one.
void restore_held_post(World& world);

}  // namespace vask
