// The interface's frame while a scene plays: it takes what the logic and the
// scene asked for (UiRequest, HoverInfo) into UiState, moves the item popup,
// routes keys and the left button to the dialog, the menu or the scene, and
// publishes UiInputGate for the logic runner and the scene's clicks. Escape
// opens the game menu in a game scene and steps back out of menus, the hub
// and the area load scenes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/flow_requests.hpp"

namespace vask {

class World;

// Every frame while Playing, before the logic runner.
void update_ui(World& world);

// Escape where no menu, dialog, script or scene logic takes it: the flow step
// that leads back from the scene (the title menu asks to quit).
std::optional<FlowStep> escape_step(std::string_view scene);

// OnEnter(Playing): a fresh interface state (the pointer position stays) and
// no hover report.
void reset_ui_state(World& world);
// OnExit(Playing): the menu's pause ends, the state is reset (the pointer
// position stays) and the input gate is all zero.
void reset_ui(World& world);

}  // namespace vask
