// The scroll the logic queued, played out frame by frame, and the form
// objects that swing between their two bounds carrying the actors that ride
// them. The view itself moves through scroll_view (the engine host's).
#pragma once

namespace vask {

class World;

// Plays out PendingScroll for `time_ms` of logic time at its speed (at least
// 0.01 pixel per ms) along its direction code (0 +x, 3 -x, 4 -y, others +y).
// True in the frame in which the scroll ends: played out to within 0.001
// pixel, or a step that moves nothing (the view at its bound). A 0 ms step
// (the game paused, or the scene logic holding the motion) keeps the scroll
// pending: a script waiting on it keeps waiting and the view goes on from
// where it stood.
bool step_scroll(World& world, float time_ms);

// Moves every form object (SceneObject, FormMotion and a transform) by
// direction x speed x dt along x, turning at its bounds, and moves the actor
// riding each one (ObjFields member 764 = actor row + 1) by the same amount.
void move_oscillating_objects(World& world, float dt_ms);

}  // namespace vask
