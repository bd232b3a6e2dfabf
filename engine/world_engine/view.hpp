// The scene's view as the logic moves it, at once or by a scroll queued for
// the logic runner to play out, and the pointer as the logic sees it.
#pragma once

#include <cstdint>
#include <utility>

namespace vask {

class World;

// The scroll the logic queued: the logic runner plays it out frame by frame
// (the script runner's scroll wait ends when `remaining` is exactly 0).
struct PendingScroll {
    float remaining = 0.0f;  // pixels, signed; 0 = none
    float speed = 0.0f;      // pixels per millisecond
    int16_t direction = 0;   // the direction code the runner's scroll step switches on
};

// View movement made by scroll_view that the logic runner has not yet
// reported to the scene logic (it reports whole pixels and keeps the rest).
struct ScrollDelta {
    float dx = 0.0f;
    float dy = 0.0f;
};

// The pointer in screen logic pixels as the logic runner saw it this frame;
// (-1, -1) when it is outside the window.
struct LogicCursor {
    float x = -1.0f;
    float y = -1.0f;
};

// Moves the view offset by (-dx, -dy) at once, each axis kept inside the
// background (0 .. max(background - screen, 0)), and adds the movement made
// to ScrollDelta for the scene logic. Returns the movement made (old offset
// minus new). Positive dx moves the picture right. The engine host's
// scroll_view_by and the logic runner's scroll step both move the view here.
std::pair<float, float> scroll_view(World& world, float dx, float dy);

}  // namespace vask
