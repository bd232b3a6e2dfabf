// Per-frame scene layout: the scene camera's fit, the re-layout of moving
// objects and the frame animations.
#pragma once

#include <cstddef>
#include <utility>

namespace vask {

class World;
struct FrameAnim;

// Every frame: scales the scene camera so 640 x 480 fits the window and points it at the view.
void fit_scene_camera(World& world);
// On FormRelayout: restarts playing animations and puts moving FORM objects back.
void layout_form_objects(World& world);
// Steps every FrameAnim by the frame time and shows its current frame.
void advance_frame_anims(World& world);
// One animation's stepping over dt seconds (no sprite).
void step_frame_anim(FrameAnim& anim, float dt);
// (lo, hi) of the playing range; (0, 0) without frames.
std::pair<size_t, size_t> frame_range(const FrameAnim& anim);
void restart_frame_anim(FrameAnim& anim);
void stop_frame_anim(FrameAnim& anim);

}  // namespace vask
