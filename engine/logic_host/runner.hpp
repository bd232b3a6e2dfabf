// The logic runner: keeps the current scene's logic and lends it out. Until the
// runner and the engine host exist, no scene logic is created, and one that a
// caller puts in is kept but not called through a host.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/scene_logic.hpp"

namespace vask {

class App;
class World;

// A sprite drawn for the logic: its size in logic pixels.
struct LogicSprite {
    float w = 0.0f;
    float h = 0.0f;
};

// Top-left corner of a logic sprite relative to the view, logic pixels.
struct ScreenPos {
    float x = 0.0f;
    float y = 0.0f;
};

// The text tables of the running scene logic: the scene's own "Text/{scene}"
// and "Text/generic". A missing line reads as empty text.
struct SceneTexts {
    std::vector<std::string> scene;
    std::vector<std::string> generic;
};

// Main-thread-only: the loaded scene logic, if any.
struct SceneLogicSlot {
    std::unique_ptr<SceneLogic> logic;
};

// Takes the loaded logic out of the world; give it back with put_scene_logic.
std::unique_ptr<SceneLogic> take_scene_logic(World& world);
void put_scene_logic(World& world, std::unique_ptr<SceneLogic> logic);

// The flow step "function": the scene logic's numbered function (-1 for a missing number).
void run_scene_function(World& world, int32_t n, int32_t argument);

// Hooks: 2 (undecided) without a scene logic; the level of the loaded logic.
uint8_t logic_condition(World& world, int32_t a, int32_t b);
std::optional<int16_t> logic_level(World& world);
void after_movie(World& world);

// Fills the hooks logic_condition, logic_level and after_movie.
struct LogicHostPlugin {
    void build(App& app) const;
};

}  // namespace vask
