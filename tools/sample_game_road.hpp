// The sample game's road by clicks: menus, the reef map, the areas' load
// scenes, each game's instruction page and the story scenes between games.
#pragma once

#include "tools/sample_game_scene_kit.hpp"

namespace vask {

// The menus, the map and the five load scenes with their texts, sounds and
// music.
void add_road_scenes(SampleFiles& files);

// Each game's instruction page and scene ("{game}00"), the help narration and
// the story scenes ("{game}t01"); written after the game scenes, whose sound
// banks gain the narration.
void add_game_pages(SampleFiles& files);

}  // namespace vask
