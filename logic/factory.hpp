// Makes a game scene's logic from the scene's name. A scene is a game scene
// exactly when the factory knows its name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "logic/scene_logic.hpp"

namespace vask {

using SceneBuilder = std::unique_ptr<SceneLogic> (*)(std::string_view name, int16_t area, int16_t game);

struct SceneEntry {
    std::string_view name;  // lower case
    int16_t area;
    int16_t game;
    SceneBuilder build;
};

// The 36 game scenes: five areas times seven games, and the second fight scene.
std::span<const SceneEntry> scene_table();

// The scene of `name` (ASCII letters compared without case) with `mode`
// stored in its base; none for any other name.
std::unique_ptr<SceneLogic> open_scene_logic(std::string_view name, uint16_t mode);
// The scene of exactly this (already lower-cased) name, mode still 0.
std::unique_ptr<SceneLogic> create_scene_logic(std::string_view name);

}  // namespace vask
