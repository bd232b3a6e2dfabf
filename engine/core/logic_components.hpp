// Components of the sprites the logic runner draws for the scene logic, the
// link from a character to its actor, and the flag through which the runner
// keeps a press from the scene's clicks.
#pragma once

#include <cstddef>

namespace vask {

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

// The actor row of the actor world that a character entity shows.
struct ActorLink {
    size_t row = 0;
};

// Resource: set while this frame's press belongs to the user interface or the
// scene logic; the scene's hotspots and the characters then ignore it.
// Rewritten by the logic step every frame, cleared when a scene is left.
struct ClickTaken {
    bool taken = false;
};

}  // namespace vask
