/*
 * Carries the state of the actors over to the entities that show them. sync_actor_visuals takes a
 * snapshot of the actor world, then for the entities with an ActorLink writes placement and
 * visibility, sets up the box camera of a boxed walker, brings the character's looks in line and
 * poses its joints. Data flows one way, from actor to entity, and the snapshot is indexed by actor
 * row, so its order must stay that of the actor list.
 */
#include "engine/actors/visuals.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/chars/models.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/start_options.hpp"
#include "engine/files/vfs.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

constexpr std::string_view kVisualsLog = "vask::actors";

bool same_name(std::optional<std::string_view> a, const std::optional<std::string>& b)
{
    if (!a || !b) return !a && !b;
    return iequals(*a, *b);
}

void set_visibility(World& world, Entity e, Visibility want)
{
    const auto* v = world.find<const Visibility>(e);
    if (!v || *v != want) world.insert(e, want);
}

void place_box_camera(World& world, const Boxed3d& box, const ActorVisual& v)
{
    if (!v.walker) return;
    // The camera stands at height d * tan(p) and turns down by p, so a camera looking along -z
    // still aims at the box's origin: 45 degrees at distance 100 gives (0, 100, 100).
    const float p = box_pitch_degrees(v.camera_pitch) * 0.017453292f;
    const float d = v.camera_distance;
    if (Transform* t = world.find<Transform>(box.camera))
        *t = Transform{{0.0f, d * std::tan(p), d}, glm::angleAxis(-p, glm::vec3(1, 0, 0)), glm::vec3(1.0f)};
    if (Transform* t = world.find<Transform>(box.model)) t->translation.y = v.model_lift;
}

// Character stores what is shown now, and only differences from it are acted on, so an actor whose
// looks are unchanged swaps nothing.
void mirror_looks(World& world, Entity shows, const ActorVisual& v, bool boxed, bool trace_blinks)
{
    Character* c = world.find<Character>(shows);
    if (!c) return;
    ModelStores stores = model_stores(world);
    Commands commands = world.commands();
    if (!same_name(v.outfit, c->outfit)) apply_outfit(stores, commands, shows, *c, v.outfit);
    if (v.extra_meshes != (c->outfit_shown != 0)) {
        c->outfit_shown = v.extra_meshes ? 1 : 0;
        for (Entity m : c->outfit_meshes)
            if (world.is_alive(m)) commands.insert(m, v.extra_meshes ? Visibility::Inherited : Visibility::Hidden);
    }
    // toggle_material_set is not told a direction, so it runs only when the flag has changed, and
    // the stored flag must be updated along with it.
    if (v.material_b != (c->outfit_alternate != 0)) {
        c->outfit_alternate = v.material_b ? 1 : 0;
        apply_material_swaps(world, toggle_material_set(c->outfit_look));
    }
    if (v.material_a != (c->base_alternate != 0)) {
        c->base_alternate = v.material_a ? 1 : 0;
        apply_material_swaps(world, toggle_material_set(c->base_look));
    }
    if (v.eyes_closed != (c->eyes_closed != 0)) {
        c->eyes_closed = v.eyes_closed ? 1 : 0;
        const MaterialSwaps swaps = blink_material_swaps(c->base_look, v.eyes_closed);
        if (trace_blinks)
            log_info(kVisualsLog, "{}: blink {} ({} groups)", v.name, v.eyes_closed ? "closed" : "open", swaps.size());
        apply_material_swaps(world, swaps);
    }
    if (!boxed && !same_name(v.held_item, c->held_item)) attach_held_item(stores, commands, *c, v.held_item);
    // Applies the queued changes before pose runs on the same entity.
    world.flush_commands();
}

// tracks points into file, so the layer holds the shared pointer until the pose is blended.
struct LoadedLayer {
    std::shared_ptr<const ModelFile> file;
    const TrackGroupDef* tracks = nullptr;
    float time = 0.0f;
    float weight = 0.0f;
};

void pose(World& world, Entity shows, const ActorVisual& v, std::vector<Transform>& out)
{
    const Character* c = world.find<const Character>(shows);
    const Vfs* vfs = world.get_resource<const Vfs>();
    if (!c || !vfs) return;
    auto& models = world.init_resource<ModelCache>();
    std::vector<LoadedLayer> layers;
    auto add = [&](const VisualLayer& layer) {
        auto file =
            load_gr2_cached(models, *vfs, fmt::format("Models/People/{}/{}_{}.GR2", v.name, v.name, layer.name));
        if (!file) return;
        // The lower bound keeps the divisor in layer_sample_time above zero; a file without
        // animations counts as one second long.
        const float duration = file->animations.empty() ? 1.0f : std::max(file->animations.front().duration, 0.001f);
        const TrackGroupDef* tracks = !file->animations.empty() && !file->animations.front().track_groups.empty()
                                          ? &file->animations.front().track_groups.front()
                                          : nullptr;
        layers.push_back({std::move(file), tracks, layer_sample_time(layer.time, layer.loops, duration), layer.weight});
    };
    if (v.current) add(*v.current);
    if (v.previous) add(*v.previous);
    for (const VisualLayer& t : v.talk) add(t);
    if (layers.empty()) return;
    // A layer on its own counts fully, for example a current one at 0.3 whose previous animation
    // failed to load.
    if (layers.size() == 1) layers.front().weight = 1.0f;
    std::vector<PoseLayer> pose_layers;
    pose_layers.reserve(layers.size());
    for (const LoadedLayer& l : layers) pose_layers.push_back({l.tracks, l.time, l.weight});
    blend_pose_layers(c->joint_names, c->rest_pose, pose_layers, out);
    for (size_t i = 0; i < out.size() && i < c->joints.size(); ++i)
        if (Transform* t = world.find<Transform>(c->joints[i])) *t = out[i];
}

// A loop count of 0 lets the talk animation repeat for as long as it is layered.
VisualLayer talk_layer(const TalkFade& f)
{
    return {"talk", f.elapsed, 0, talk_weight(f)};
}

}  // namespace

std::vector<ActorVisual> snapshot_actors(const std::vector<Actor>& actors)
{
    std::vector<ActorVisual> out;
    out.reserve(actors.size());
    for (const Actor& a : actors) {
        ActorVisual v;
        const AnimState& s = a.anim;
        if (s.current) v.current = VisualLayer{*s.current, s.elapsed, s.loops, anim_blend_factor(s)};
        if (s.previous) {
            // The previous animation fades out as the blend runs: 0.1 of 0.4 seconds gives 0.75. A
            // blend time of zero drops it to weight 0 at once.
            const float fade = s.blend_time > 0.0f ? s.blend_elapsed / s.blend_time : 1.0f;
            v.previous =
                VisualLayer{*s.previous, s.previous_elapsed, s.previous_loops, std::clamp(1.0f - fade, 0.0f, 1.0f)};
        }
        if (s.talk_state != 2) v.talk.push_back(talk_layer(TalkFade{0, 0.0f, 0.0f, s.talk_elapsed, s.talk_length}));
        for (const TalkFade& f : s.talk_fades) v.talk.push_back(talk_layer(f));
        v.name = a.name;
        if (a.outfit_model) v.outfit = *a.outfit_model;
        if (a.held_item) v.held_item = *a.held_item;
        v.walker = a.walker;
        v.camera_distance = a.extra_f32[0];
        v.model_lift = a.extra_f32[1];
        // Stored unsigned, read as signed: 65526 becomes -10.
        v.camera_pitch = static_cast<int16_t>(a.extra_u16[0]);
        v.position = a.position;
        v.scale = a.scale;
        v.tilt_a = static_cast<int16_t>(a.spin_angles[0]);
        v.tilt_b = static_cast<int16_t>(a.spin_angles[1]);
        v.heading = a.heading;
        v.visible = a.visible && !a.hidden;
        v.eyes_closed = a.eyes_closed;
        v.extra_meshes = a.outfit_changed;
        v.material_a = a.host_flag_1;
        v.material_b = a.host_flag_2;
        v.shadow = a.shadow;
        out.push_back(std::move(v));
    }
    return out;
}

float layer_sample_time(float time, int32_t loops, float duration)
{
    // For a 2 second animation with 3 loops, time 5 samples at 1, and from 6 on the end is held;
    // without this test fmod would jump back to the start at 6. With 0 loops it repeats without
    // end.
    if (loops >= 1 && time >= static_cast<float>(loops) * duration) return duration;
    return std::fmod(std::max(time, 0.0f), duration);
}

float box_pitch_degrees(int16_t pitch)
{
    // 16384 units are a full turn: 15360 gives 337.5, floored to 337 and then -23. The clamp stays
    // short of 90 degrees, where the tangent in place_box_camera would grow without bound.
    int32_t deg = static_cast<int32_t>(std::floor(static_cast<float>(pitch) * 360.0f / 16384.0f));
    if (deg >= 181) deg -= 360;
    return std::clamp(static_cast<float>(deg), -89.5f, 89.5f);
}

void sync_actor_visuals(World& world)
{
    const ActorWorld* actors = actor_world_ref(world);
    if (!actors) return;
    const std::vector<ActorVisual> visuals = snapshot_actors(actors->actors);
    const bool trace_blinks = start_options(world).switches.look_trace;
    std::vector<Transform> scratch;
    for (const Entity e : world.query<const ActorLink, const Placement, const Visibility>().entities()) {
        const size_t row = world.get<const ActorLink>(e).row;
        // A link whose row is beyond the current actors is left alone.
        if (row >= visuals.size()) continue;
        const ActorVisual& v = visuals[row];
        Placement& p = world.get<Placement>(e);
        if (p.x != v.position.x || p.y != v.position.y || p.z != v.position.z) {
            p.x = v.position.x;
            p.y = v.position.y;
            p.z = v.position.z;
        }
        p.c = static_cast<float>(v.heading & kHeadingMask);
        p.a = static_cast<float>(v.tilt_a);
        p.b = static_cast<float>(v.tilt_b);
        // A scale of zero or less would make the actor vanish or flip, so it counts as 1.
        p.scale = v.scale > 0.0f ? v.scale : 1.0f;
        set_visibility(world, e, v.visible ? Visibility::Inherited : Visibility::Hidden);

        Entity shows = e;
        const bool boxed = world.has<Boxed3d>(e);
        if (boxed) {
            const Boxed3d& box = world.get<const Boxed3d>(e);
            // Shadow and model are copied out of box before set_visibility may insert a component;
            // the reference is not used after that.
            const std::optional<Entity> shadow = box.shadow;
            shows = box.model;
            place_box_camera(world, box, v);
            if (shadow && world.is_alive(*shadow))
                set_visibility(world, *shadow, v.shadow ? Visibility::Inherited : Visibility::Hidden);
        }
        if (!world.is_alive(shows)) continue;
        mirror_looks(world, shows, v, boxed, trace_blinks);
        // A hidden actor is not posed, but its looks are kept up to date for when it shows again.
        if (v.visible) pose(world, shows, v, scratch);
    }
}

}  // namespace vask
