// Per-frame scene layout: the camera fit, the form re-layout and the frame animations.
#include "engine/scene/anim.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/components.hpp"
#include "engine/core/ui_requests.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

// Frames one animation may step in one frame of the game. Far beyond any rate
// the game sets; a rate of +inf (a step of 0 s) or a huge one stops here
// instead of holding the frame.
constexpr int kMaxStepsPerFrame = 1000;

}  // namespace

// Clamps the optional range so that lo <= hi <= last frame. With five frames, (3, 9) gives (3, 4)
// and the reversed (7, 2) gives (4, 4). Without frames the result is (0, 0), which is no valid
// index, so callers must check for that themselves.
std::pair<size_t, size_t> frame_range(const FrameAnim& anim)
{
    if (anim.frames.empty()) return {0, 0};
    const size_t last = anim.frames.size() - 1;
    if (!anim.range) return {0, last};
    const size_t lo = std::min(anim.range->first, last);
    const size_t hi = std::max(lo, std::min(anim.range->second, last));
    return {lo, hi};
}

void restart_frame_anim(FrameAnim& anim)
{
    anim.playing = true;
    anim.time = 0.0f;
    anim.wait = 0.0f;
    anim.rewinding = 0;
    // With a step limit the run goes on from the current frame and only its step count is
    // refilled. Without one it starts at the end it moves away from: hi when backwards, otherwise
    // lo.
    if (anim.step_limit > 0) {
        anim.steps_left = anim.step_limit;
    } else {
        const auto [lo, hi] = frame_range(anim);
        anim.current = anim.backwards ? hi : lo;
    }
}

void stop_frame_anim(FrameAnim& anim)
{
    anim.playing = false;
    // Clearing the wait matters: a pause left over would make step_frame_anim start the animation
    // again.
    anim.wait = 0.0f;
    anim.rewinding = 0;
    // Goes to frame 0 of the whole list, not to the start of the range.
    anim.current = 0;
}

// While playing, collects time and spends it in whole steps; while stopped, only counts down a
// pause. An animation without frames stops at once.
void step_frame_anim(FrameAnim& anim, float dt)
{
    if (anim.playing) {
        if (anim.frames.empty()) {
            anim.playing = false;
            return;
        }
        const auto [lo, hi] = frame_range(anim);
        // The floor of 0.5 frames per second makes a rate of zero or below step every 2 s instead
        // of dividing by zero.
        const float step = 1.0f / std::max(anim.fps, 0.5f);
        anim.time += dt;
        // The end of a run that does not loop: hold keeps the last frame, otherwise the first of
        // the range returns. A positive pause arms the wait after which the run restarts.
        auto stop_at_end = [&anim, first = lo] {
            anim.playing = false;
            if (!anim.hold) anim.current = first;
            if (anim.pause > 0.0f) anim.wait = anim.pause;
        };
        // Several steps may fall into one call: at 10 frames per second, 0.25 s gives two steps
        // and leaves about 0.05 s for the next call.
        for (int steps = 0; anim.playing && anim.time >= step; ++steps) {
            if (steps == kMaxStepsPerFrame) {
                anim.time = 0.0f;  // the time it could not step is dropped
                break;
            }
            // The time is spent before the cases below, so each path that continues has still
            // moved the loop towards its end.
            anim.time -= step;
            // A rewind walks back until rewind_steps runs out or lo is reached, then stops. It
            // passes by looping, hold and pause.
            if (anim.rewinding == 1) {
                if (anim.current <= lo) {
                    anim.rewinding = 0;
                    anim.playing = false;
                    break;
                }
                --anim.current;
                --anim.rewind_steps;
                if (anim.rewind_steps <= 0 || anim.current <= lo) {
                    anim.rewinding = 0;
                    anim.playing = false;
                }
                continue;
            }
            // The end is tested before moving, so the last frame stays up for a full step before
            // the animation wraps, turns or stops.
            if (anim.backwards && anim.current <= lo) {
                if (!anim.looping) {
                    stop_at_end();
                } else if (anim.ping_pong) {
                    anim.backwards = false;
                    // Turning goes straight to the neighbour so the end frame is not shown twice:
                    // a range of 0 to 3 runs 0 1 2 3 2 1 0 1. A range of one frame stays put.
                    if (hi > lo) anim.current = lo + 1;
                } else {
                    anim.current = hi;
                }
                continue;
            }
            if (!anim.backwards && anim.current >= hi) {
                if (!anim.looping) {
                    stop_at_end();
                } else if (anim.ping_pong) {
                    anim.backwards = true;
                    if (hi > lo) anim.current = hi - 1;
                } else {
                    anim.current = lo;
                }
                continue;
            }
            if (anim.backwards)
                --anim.current;
            else
                ++anim.current;
            // Only plain moves count against the limit; a wrap or a turn at the end of the range,
            // handled above, does not.
            if (anim.step_limit > 0) {
                --anim.steps_left;
                if (anim.steps_left <= 0) anim.playing = false;
            }
        }
        // A stopped run keeps the time it had left, as the stepping does.
        return;
    }
    // When the pause runs out the animation restarts in this call, but its first step waits for
    // the next one.
    if (anim.wait > 0.0f) {
        anim.wait -= dt;
        if (anim.wait <= 0.0f) restart_frame_anim(anim);
    }
}

void advance_frame_anims(World& world)
{
    const float dt = world.resource<const Time<Virtual>>().delta_secs();
    world.query<FrameAnim, const Sprite>().each([&](Entity e, FrameAnim& anim, const Sprite& sprite) {
        step_frame_anim(anim, dt);
        // Comparing through the const sprite first keeps an unchanged picture from being written
        // each frame. The bounds test leaves the sprite alone when there are no frames.
        if (anim.current < anim.frames.size() && !(sprite.image == anim.frames[anim.current]))
            world.get<Sprite>(e).image = anim.frames[anim.current];
    });
}

void layout_form_objects(World& world)
{
    struct RelayoutReader {
        MessageReader<FormRelayout> reader;
    };
    // The reader lives in the world as a resource, so its position lasts between calls and a
    // message is not handled twice.
    auto& reader = world.init_resource<RelayoutReader>().reader;
    // All waiting messages are read, so several of them cause a single re-layout.
    bool arrived = false;
    while (reader.next(world)) arrived = true;
    if (!arrived) return;
    // Runs before the scene file is looked at, so playing animations restart even without one.
    world.query<FrameAnim>().each([](FrameAnim& anim) {
        if (anim.playing) restart_frame_anim(anim);
    });
    const CurrentScene& scene = world.resource<const CurrentScene>();
    if (!scene.scene_file) return;
    const auto& records = scene.scene_file->records;
    world.query<const RecordIndex, SceneObject, FormMotion, Transform>().each(
        [&](const RecordIndex& index, SceneObject& object, FormMotion& motion, Transform& transform) {
            if (index.index >= records.size() || !records[index.index].has_tag("FORM")) return;
            const FormRecord form = read_form_record(records[index.index]);
            const float x = form.x, y = form.y;
            // The size is kept and only the corner returns to the record: [50, 60, 150, 100] with
            // a form at 10, 20 becomes [10, 20, 110, 60].
            const float w = object.rect[2] - object.rect[0], h = object.rect[3] - object.rect[1];
            object.rect = {x, y, x + w, y + h};
            motion.direction = 1.0f;
            // Passing the old z back in keeps the object's drawing depth.
            transform = picture_transform(x, y, w, h, transform.translation.z);
        });
}

void fit_scene_camera(World& world)
{
    auto windows = world.query<const Window>().entities();
    // Without exactly one window there is no clear size to fit, so the cameras stay as they are.
    if (windows.size() != 1) return;
    const WindowResolution& res = world.get<const Window>(windows.front()).resolution;
    const float w = res.width(), h = res.height();
    // A minimised window reports 0 x 0: keep the cameras as they were.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    const AppState state = world.resource<const State<AppState>>().get();
    const bool scene_view = state == AppState::Playing || state == AppState::Movie;
    // Outside Playing and Movie the camera keeps scale 1 at the origin.
    float scale = 1.0f;
    if (scene_view) {
        // The larger ratio wins so that the whole picture fits. A 1280 x 720 window gives 0.5 and
        // 0.667; at 0.667 the picture covers 960 x 720 and leaves room at the sides.
        const float qx = 640.0f / w, qy = 480.0f / h;
        scale = std::isnan(qx) ? qy : std::isnan(qy) ? qx : std::max(qx, qy);
    }
    float x = 0.0f, y = 0.0f;
    if (state == AppState::Playing) {
        const CurrentScene& scene = world.resource<const CurrentScene>();
        // Half of 640 x 480 turns the view's top left corner into its centre, and y changes sign
        // because picture y grows downwards. A view at 100, 0 puts the camera at 420, -240.
        x = scene.view_x + 320.0f;
        y = -(scene.view_y + 240.0f);
    }
    // Cameras with RenderLayers are left out and keep their own scale and place.
    world.query<const Camera2d, Projection, Transform>().without<RenderLayers>().each(
        [&](const Camera2d&, Projection& projection, Transform& transform) {
            auto* ortho = projection.orthographic();
            if (!ortho) return;
            ortho->scale = scale;
            transform.translation.x = x;
            transform.translation.y = y;
        });
}

}  // namespace vask
