// The item popup: when the player picks up an item, a small panel rises at
// the lower right, blinks while a congratulation voice and then the item's
// name play, and falls away; then the scene logic hears that it is over.
// It runs on real time, so another pause than the menu's does not stop it.
#pragma once

namespace vask {

class World;

// A requested popup for another bank or item than the one shown starts over
// from below the screen with a new congratulation voice.
void start_requested_popup(World& world);
// The panel's blink, rise and fall by `frame_ms` milliseconds.
void step_popup_motion(World& world, float frame_ms);
// The voice chain: congratulation, then the item's name, then the fall.
void step_popup_voices(World& world);

}  // namespace vask
