// The scene's view as the logic moves it.
#pragma once

#include <utility>

namespace vask {

class World;

// Moves the view offset by (-dx, -dy) at once, each axis kept inside the
// background (0 .. max(background - screen, 0)), and adds the movement made
// to ScrollDelta for the scene logic. Returns the movement made (old offset
// minus new). Positive dx moves the picture right. The engine host's
// scroll_view_by and the logic runner's scroll step both move the view here.
std::pair<float, float> scroll_view(World& world, float dx, float dy);

}  // namespace vask
