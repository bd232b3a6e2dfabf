// The hitbox overlay of the test harness (--hitboxes): every frame of a
// playing scene the logic canvas shows, over what the scene drew on it, a
// white box around each walking actor, a green cross on the ZRPL player, a
// red zone around each BBOT robot sized by that player, and the outlines of
// the CREV (yellow), LADD and ROPE (cyan) objects. The boxes only reach the
// uploaded picture: once it is uploaded the canvas is given back as the scene
// left it, so a scene that draws once (a health bar) keeps its drawing and
// moving actors leave no trails.
#pragma once

namespace vask {

class App;
class World;

// Keeps the canvas as the scene left it, then draws the boxes over it and shows it.
void draw_hitboxes(World& world);
// Gives the canvas back as draw_hitboxes found it (pixels and shown flag).
void restore_hitbox_underlay(World& world);

// Schedules draw_hitboxes while Playing, after the logic step and before the
// canvas upload, so the overlay shows in the same frame, and
// restore_hitbox_underlay after the upload.
void add_hitbox_overlay(App& app);

}  // namespace vask
