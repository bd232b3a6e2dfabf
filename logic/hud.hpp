// The HUD every game scene draws from its base state. It only reads: the
// same state always gives the same list, so the engine can skip rebuilding
// unchanged HUD text.
#pragma once

#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// Appends the scene's HUD items to `list`, reading the base, message_offset
// and input_blocked of the scene.
void draw_scene_hud(SceneLogic& scene, EngineHost& host, std::vector<HudDrawItem>& list);
// The score panel at x: its label and the score below it.
void push_score_panel(EngineHost& host, const SceneBase& base, int32_t x, std::vector<HudDrawItem>& list);

}  // namespace vask
