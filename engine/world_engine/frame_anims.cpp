// Frame animations of scene objects and logic sprites, and new animated
// sprites from the scene's art.
#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/anim.hpp"
#include "engine/scene/load.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"

namespace vask {

bool WorldEngine::anim_playing(ObjectId object)
{
    const FrameAnim* anim = frame_anim_of(world(), object);
    return anim && anim->playing;
}

bool WorldEngine::anim_playing_again(ObjectId object)
{
    return anim_playing(object);
}

uint32_t WorldEngine::anim_frame(ObjectId object)
{
    const FrameAnim* anim = frame_anim_of(world(), object);
    // Frame 0 also stands for an object without a frame animation.
    return anim ? static_cast<uint32_t>(anim->current) : 0;
}

float WorldEngine::anim_rate(ObjectId object)
{
    const FrameAnim* anim = frame_anim_of(world(), object);
    return anim ? anim->fps : 0.0f;
}

bool WorldEngine::anim_reversed(ObjectId object)
{
    const FrameAnim* anim = frame_anim_of(world(), object);
    return anim && anim->backwards;
}

void WorldEngine::restart_anim(ObjectId object)
{
    if (FrameAnim* anim = frame_anim_of(world(), object)) restart_frame_anim(*anim);
}

void WorldEngine::show_and_restart_anim(ObjectId object)
{
    // The object is shown even when it has no frame animation. Going to frame 0 before the restart
    // is what restart_anim leaves out.
    set_object_hidden(object, false);
    if (FrameAnim* anim = frame_anim_of(world(), object)) {
        anim->current = 0;
        restart_frame_anim(*anim);
    }
}

void WorldEngine::stop_anim(ObjectId object)
{
    if (FrameAnim* anim = frame_anim_of(world(), object)) stop_frame_anim(*anim);
}

// Does the same as stop_anim.
void WorldEngine::reset_anim(ObjectId object)
{
    stop_anim(object);
}

void WorldEngine::set_anim_mode(ObjectId object, bool backwards, bool hold)
{
    if (FrameAnim* anim = frame_anim_of(world(), object)) {
        anim->backwards = backwards;
        anim->hold = hold;
    }
}

void WorldEngine::set_anim_rate(ObjectId object, float fps)
{
    // Taken as it is, whereas spawn_sceneart_anim replaces a rate of zero or below by 15.
    if (FrameAnim* anim = frame_anim_of(world(), object)) anim->fps = fps;
}

void WorldEngine::set_anim_speed(ObjectId object, float fps)
{
    set_anim_rate(object, fps);
}

void WorldEngine::set_anim_range(ObjectId object, int32_t first, int32_t last)
{
    FrameAnim* anim = frame_anim_of(world(), object);
    if (!anim) return;
    // Negative starts become 0 and an end before the start becomes the start: (-3, 5) gives 0 to
    // 5, (4, 2) gives 4 to 4.
    const int32_t f = std::max(first, 0);
    anim->range = std::pair<size_t, size_t>{static_cast<size_t>(f), static_cast<size_t>(std::max(f, last))};
}

// Sets up n steps backwards with the frame time at zero. With n of zero or below nothing plays and
// no steps are left.
void WorldEngine::step_anim_back(ObjectId object, int32_t n)
{
    FrameAnim* anim = frame_anim_of(world(), object);
    if (!anim) return;
    anim->rewinding = 1;
    anim->rewind_steps = std::max(n, 0);
    anim->playing = n > 0;
    anim->time = 0.0f;
}

// A missing file system, scene archive or frame sequence gives none before anything is spawned.
std::optional<ObjectId> WorldEngine::spawn_sceneart_anim(std::string_view art, int32_t frames, float fps, float x,
                                                         float y, float depth)
{
    const Vfs* found = world().get_resource<const Vfs>();
    if (!found) return std::nullopt;
    const auto& vfs = *found;
    const std::string path = fmt::format("Sceneart/{}.omt", world().resource<const CurrentScene>().name);
    if (!vfs_exists(vfs, path)) return std::nullopt;
    const auto archive = load_omt_cached(world().resource<OmtCache>(), vfs, path);
    if (!archive) return std::nullopt;
    auto seq = load_frame_sequence(*archive, world().resource<Assets<Image>>(), art, saturate_int<uint16_t>(frames));
    if (!seq) return std::nullopt;
    const float w = seq->width, h = seq->height;
    const auto [vx, vy] = current_view_offset(world());
    // The tie value is added to the z of the depth so that sprites at one depth get an order
    // between them.
    const float z = depth_z(-depth) + next_sprite_tie(sprite_counter(world()));
    FrameAnim anim;
    anim.frames = std::move(seq->frames);
    anim.fps = fps > 0.0f ? fps : 15.0f;
    anim.pause = 0.0f;
    anim.hold = true;
    // Read ahead of the spawn call, which hands anim away in the same argument list.
    const Handle<Image> first = anim.frames.front();
    // ScreenPos keeps the given corner, while the Transform holds the centre in the scene with y
    // negated: corner (100, 50), size 40 by 20 and view (300, 0) give (420, -60).
    const Entity e = world().spawn(SceneEntity{}, LogicSprite{w, h}, ScreenPos{x, y}, Sprite{first},
                                   Transform::from_xyz(x + vx + w * 0.5f, -(y + vy + h * 0.5f), z), std::move(anim));
    world().resource<SceneObjectList>().add(e);
    // The entity index serves as the object id the caller gets back.
    return e.index;
}

}  // namespace vask
