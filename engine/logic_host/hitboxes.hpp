// The hitbox overlay of the test harness (--hitboxes): every frame of a
// playing scene the logic canvas shows, in place of what the scene drew on
// it, a white box around each walking actor, a green cross on the ZRPL
// player, a red zone around each BBOT robot sized by that player, and the
// outlines of the CREV (yellow), LADD and ROPE (cyan) objects.
#pragma once

namespace vask {

class App;
class World;

void draw_hitboxes(World& world);

// Schedules draw_hitboxes while Playing, after the logic step and before the
// canvas upload, so the overlay shows in the same frame.
void add_hitbox_overlay(App& app);

}  // namespace vask
