/*
 * Turns the scene's CHAR records into entities carrying a Placement and a Character, and adds the
 * camera and ambient light they are seen with. While the game is playing, each Update first
 * advances and samples animations into the joint entities, then copies placements into the root
 * transforms, taking shadow and held item along. Characters with ActorAnimated skip the first step
 * but not the second. Outfit and held-item changes go through ModelStores and Commands and replace
 * what the Character recorded before. Counted animations that end are appended to the shared
 * AnimEndQueue; nothing here empties it.
 */
#include "engine/chars/chars.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "base/bytes.hpp"
#include "base/text.hpp"
#include "engine/chars/shadow.hpp"
#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/files/start_options.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "granny/track.hpp"
#include "logic/actors/world.hpp"
#include "platform/app.hpp"
#include "platform/hierarchy.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr const char* kCharsLog = "vask::chars";
// Cosine and sine of 45 degrees. A quaternion holds half the angle, so a 90 degree turn uses this
// value for both w and the axis part; glm's constructor takes w first.
constexpr float kHalfSqrt2 = 0.70710677f;
// Qy(-90 degrees) and Qx(-90 degrees): together they stand the model's z axis up.
const glm::quat kQyMinus90(kHalfSqrt2, 0.0f, -kHalfSqrt2, 0.0f);
const glm::quat kQxMinus90(kHalfSqrt2, -kHalfSqrt2, 0.0f, 0.0f);

// Lets apply_outfit recognise a path by '/' alone, whichever slash the data uses.
std::string slashes(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The axis must have unit length, since angleAxis does not normalise it; the callers pass
// coordinate axes.
glm::quat about(glm::vec3 axis, float radians)
{
    return glm::angleAxis(radians, axis);
}

}  // namespace

float angle_radians(float v)
{
    // Steps to degrees (360/16384), then degrees to radians: v = 4096 gives 90 degrees, about
    // 1.5708. The result is not wrapped, so v may be negative or more than a full turn.
    return v * 360.0f * 6.1035156e-05f * 0.017453292f;
}

glm::quat placement_rotation(float a, float b, float c)
{
    // Quaternion products act from right to left: the model is stood up first, then rolled, tilted
    // and at last turned to its heading. Swapping factors changes the pose as soon as two angles
    // are non-zero.
    return about({0, 1, 0}, angle_radians(c)) * about({1, 0, 0}, angle_radians(a)) *
           about({0, 0, 1}, -angle_radians(b)) * kQyMinus90 * kQxMinus90;
}

glm::quat heading_rotation(float c)
{
    return about({0, 1, 0}, angle_radians(c)) * kQyMinus90 * kQxMinus90;
}

// --- Animation ---------------------------------------------------------------------------------

Character load_character_anims(ModelStores& stores, std::string_view name, ModelAssets assets, RenderLayers layers,
                               uint16_t variant)
{
    // The asset's list of mesh entities is not kept; the base meshes stay reachable through the
    // parts of base_look.mesh_groups.
    Character c;
    c.name = std::string(name);
    if (stores.vfs)
        c.idle_animation =
            load_gr2_cached(stores.models, *stores.vfs, fmt::format("Models/People/{}/{}_{}.GR2", name, name, "idle1"));
    c.joints = std::move(assets.joints);
    c.joint_names = std::move(assets.joint_names);
    c.rest_pose = std::move(assets.joint_rest);
    c.base_look.material_sets = std::move(assets.material_sets);
    c.base_look.mesh_groups = std::move(assets.mesh_groups);
    c.render_layers = layers;
    c.variant = variant;
    // Without an idle file, current stays empty and advance_character_anim returns false until
    // set_character_anim supplies an animation.
    if (c.idle_animation) c.current = CharacterAnim{"idle1", c.idle_animation, 0.0f, -1, true};
    return c;
}

void set_character_anim(Character& character, std::shared_ptr<const ModelFile> file, int32_t n, std::string_view name)
{
    // For n = 3 this stores repeats 3 and no looping; for n = 0 it stores repeats 1, which is
    // ignored because looping is set. Any animation still running is overwritten and never reaches
    // the AnimEndQueue.
    character.current = CharacterAnim{std::string(name), std::move(file), 0.0f, std::max(n, 1), n <= 0};
}

// The result tells the caller whether sampling makes sense this frame, so sample_character_pose
// should follow only on true.
bool advance_character_anim(Character& character, float dt, AnimEndQueue& ended)
{
    if (!character.current) return false;
    CharacterAnim& anim = *character.current;
    if (!anim.file || anim.file->animations.empty()) return false;
    anim.time += dt;
    const float duration = anim.file->animations.front().duration;
    if (anim.time > duration) {
        // The overshoot is carried into the next cycle: at duration 2.0 a time of 2.1 becomes 0.1,
        // so the loop keeps its rhythm. The lower bound of 0.001 keeps fmod from dividing by zero,
        // which would give NaN.
        if (anim.looping) {
            anim.time = std::fmod(anim.time, std::max(duration, 0.001f));
        } else if (anim.repeats > 1) {
            // One call uses up at most one repeat, however many cycles dt spans: with duration 1.0
            // and 3 repeats, a time of 2.5 becomes 0.5 with 2 left.
            --anim.repeats;
            anim.time = std::fmod(anim.time, std::max(duration, 0.001f));
        } else {
            // anim refers into character.current, so the name has to be moved out before current
            // is replaced or reset.
            std::string name = std::move(anim.name);
            if (character.idle_animation)
                character.current = CharacterAnim{"idle1", character.idle_animation, 0.0f, -1, true};
            else
                character.current.reset();
            ended.ended.emplace_back(character.name, std::move(name));
            // The joints keep their last pose for this frame; the idle animation, if there is one,
            // is first sampled on the next call.
            return false;
        }
    }
    return !anim.file->animations.front().track_groups.empty() && !character.joint_names.empty();
}

// Meant to run after advance_character_anim returned true. The early returns only resize `out`,
// leaving old or default transforms in it that are not a pose.
void sample_character_pose(const Character& character, std::vector<Transform>& out)
{
    const size_t n = character.joint_names.size();
    out.resize(n);
    if (!character.current || !character.current->file || character.current->file->animations.empty()) return;
    const AnimationDef& anim = character.current->file->animations.front();
    if (anim.track_groups.empty()) return;
    // Only the first track group of the first animation is read, matching the check at the end of
    // advance_character_anim.
    const TrackGroupDef& group = anim.track_groups.front();
    const float t = character.current->time;
    for (size_t i = 0; i < n; ++i) {
        // Tracks are matched to joints by name, so an animation need not list its bones in the
        // skeleton's order.
        if (const TransformTrackDef* track = find_transform_track(group, character.joint_names[i]))
            out[i] = granny_to_transform(sample_transform_track(*track, t));
        else
            out[i] = i < character.rest_pose.size() ? character.rest_pose[i] : Transform{};
    }
}

void blend_pose_layers(std::span<const std::string> joint_names, std::span<const Transform> rest,
                       std::span<const PoseLayer> layers, std::vector<Transform>& out)
{
    out.resize(joint_names.size());
    std::vector<const TransformTrackDef*> found(layers.size());  // one lookup per layer and joint
    for (size_t i = 0; i < joint_names.size(); ++i) {
        float total = 0.0f;
        // The total counts just the layers that have a track for this joint. With weights 3 and 1
        // the shares are 0.75 and 0.25, but a joint found only in the second layer takes that
        // layer in full.
        for (size_t l = 0; l < layers.size(); ++l) {
            found[l] = layers[l].tracks ? find_transform_track(*layers[l].tracks, joint_names[i]) : nullptr;
            if (found[l]) total += layers[l].weight;
        }
        // Written as a negation so that a NaN total also falls back to the rest pose instead of
        // reaching the division.
        if (!(total > 0.0f)) {
            out[i] = i < rest.size() ? rest[i] : Transform{};
            continue;
        }
        glm::vec3 translation(0.0f), scale(0.0f);
        glm::vec4 rotation(0.0f);
        glm::quat first(1, 0, 0, 0);
        bool any = false;
        for (size_t l = 0; l < layers.size(); ++l) {
            if (!found[l]) continue;
            const Transform t = granny_to_transform(sample_transform_track(*found[l], layers[l].time));
            const float w = layers[l].weight / total;
            glm::quat q = t.rotation;
            if (!any) first = q;
            // q and -q are the same turn; mix along the shorter way.
            if (glm::dot(q, first) < 0.0f) q = -q;
            any = true;
            translation += w * t.translation;
            scale += w * t.scale;
            rotation += w * glm::vec4(q.x, q.y, q.z, q.w);
        }
        // A weighted sum of unit quaternions is usually shorter than one, so it is scaled back to
        // unit length. The threshold avoids dividing by a length of almost zero when the rotations
        // cancel out.
        const float len2 = glm::dot(rotation, rotation);
        if (len2 > 1e-12f) rotation /= std::sqrt(len2);
        out[i].translation = translation;
        out[i].scale = scale;
        // The vec4 holds x, y, z, w, while the quaternion constructor wants w first.
        out[i].rotation = glm::quat(rotation.w, rotation.x, rotation.y, rotation.z);
    }
}

void animate_characters(World& world)
{
    const auto* time = world.get_resource<const Time<Virtual>>();
    // Without a virtual clock dt is 0, and the animations are still posed but stand still.
    const float dt = time ? time->delta_secs() : 0.0f;
    auto& ended = world.init_resource<AnimEndQueue>();
    // One buffer serves all characters; sample_character_pose resizes it for each, so its memory
    // is reused.
    std::vector<Transform> pose;
    world.query<Character>().without<ActorAnimated>().each([&](Entity, Character& c) {
        if (!advance_character_anim(c, dt, ended)) return;
        sample_character_pose(c, pose);
        // Pose and joints run in parallel by index. The shorter one sets the limit, and a joint
        // without a Transform is passed over.
        for (size_t i = 0; i < pose.size() && i < c.joints.size(); ++i)
            if (Transform* t = world.find<Transform>(c.joints[i])) *t = pose[i];
    });
}

void apply_placements(World& world)
{
    world.query<const Placement, const Character>().each([&](Entity e, const Placement& p, const Character& c) {
        Transform* t = world.find<Transform>(e);
        if (!t) return;
        // Game z grows away from the viewer and world z toward it, so a placement z of 300 becomes
        // -300.
        const glm::vec3 at(p.x, p.y, -p.z);
        *t = Transform{at, placement_rotation(p.a, p.b, p.c), glm::vec3(p.scale)};
        const auto* vis = world.find<const Visibility>(e);
        const Visibility v = vis ? *vis : Visibility::Inherited;
        // Followers get position and visibility copied explicitly. Their scale is fixed at 1, so
        // the character's own scale does not reach them. Visibility is written only when it
        // differs, which spares an insert in every frame.
        auto follow = [&](std::optional<Entity> follower, glm::quat rotation) {
            if (!follower || !world.is_alive(*follower)) return;
            if (Transform* ft = world.find<Transform>(*follower)) *ft = Transform{at, rotation, glm::vec3(1.0f)};
            const auto* fv = world.find<const Visibility>(*follower);
            if (!fv || *fv != v) world.insert(*follower, v);
        };
        // The shadow ignores all three angles and the held item uses only the heading, so tilt and
        // roll stay with the character.
        follow(c.shadow_entity, glm::quat(1, 0, 0, 0));
        follow(c.held_entity, heading_rotation(p.c));
    });
}

// --- Looks ---------------------------------------------------------------------------------------

MaterialSwaps toggle_material_set(ModelLook& look)
{
    MaterialSwaps out;
    for (const MeshGroup& group : look.mesh_groups) {
        if (group.parts.empty()) continue;
        // The first part decides which set the group flips. Parts using other sets are still
        // reported, with whatever those sets currently show.
        const size_t first = group.parts.front().second;
        if (first < look.material_sets.size() && look.material_sets[first].alternate)
            look.material_sets[first].current ^= 1;
        for (const auto& [entity, set] : group.parts)
            out.emplace_back(entity, set < look.material_sets.size()
                                         ? look.material_sets[set].choice(look.material_sets[set].current)
                                         : std::nullopt);
    }
    return out;
}

// Only computes the swaps; nothing changes on screen until they go through apply_material_swaps.
MaterialSwaps blink_material_swaps(const ModelLook& look, bool closed)
{
    MaterialSwaps out;
    for (const MeshGroup& group : look.mesh_groups) {
        if (!group.skinned || group.parts.empty()) continue;
        const size_t first = group.parts.front().second;
        std::optional<Handle<StandardMaterial>> material;
        // If the model has no eyes-closed material the choice is empty, and apply_material_swaps
        // then leaves the mesh as it is.
        if (first < look.material_sets.size()) material = look.material_sets[first].choice(closed ? 2 : 0);
        for (const auto& part : group.parts) out.emplace_back(part.first, material);
    }
    return out;
}

void apply_material_swaps(World& world, const MaterialSwaps& swaps)
{
    for (const auto& [entity, material] : swaps) {
        if (!material || !world.is_alive(entity)) continue;
        // The comparison uses a const lookup; the mutable one below is reached only when there is
        // something to write.
        const auto* current = world.find<const MeshMaterial3d>(entity);
        // Unchanged meshes are not marked changed.
        if (!current || current->material == *material) continue;
        world.find<MeshMaterial3d>(entity)->material = *material;
    }
}

// --- Outfits and held items ----------------------------------------------------------------------

void apply_outfit(ModelStores& stores, Commands& commands, Entity entity, Character& character,
                  std::optional<std::string_view> outfit)
{
    // The old meshes must be queued for removal before the list is cleared, as it is the only
    // record used to remove them.
    for (Entity e : character.outfit_meshes) commands.despawn_recursive(e);
    character.outfit_meshes.clear();
    character.outfit_look = ModelLook{};
    // The name is recorded before loading, so it stays set even if no model is found and the
    // character ends up without outfit meshes.
    character.outfit = outfit ? std::optional<std::string>(std::string(*outfit)) : std::nullopt;
    character.outfit_alternate = 0;
    character.outfit_shown = 1;
    if (!outfit || trim_ascii_space(*outfit).empty()) return;
    // For character "ann", "red" becomes "Models/People/ann/red_Model.GR2", while "a\b" becomes
    // "a/b.GR2". Slashes are unified first because the test for a path looks only for '/'.
    const std::string n = slashes(trim_ascii_space(*outfit));
    const std::string path = n.find('/') != std::string::npos
                                 ? fmt::format("{}.GR2", n)
                                 : fmt::format("Models/People/{}/{}_Model.GR2", character.name, n);
    // Passing the character's joints makes the outfit bind to the skeleton already being animated
    // instead of spawning a second one.
    const JointList joints = character.joint_list();
    auto assets =
        build_model_assets(stores, commands, path, entity, character.render_layers, &joints, character.variant);
    if (assets) {
        character.outfit_meshes = std::move(assets->mesh_entities);
        character.outfit_look.material_sets = std::move(assets->material_sets);
        character.outfit_look.mesh_groups = std::move(assets->mesh_groups);
    } else if (stores.vfs && vfs_exists(*stores.vfs, path)) {
        log_warn(kCharsLog, "outfit {} could not be loaded", path);
    } else {
        log_debug(kCharsLog, "outfit {} not in the data", path);
    }
}

void attach_held_item(ModelStores& stores, Commands& commands, Character& character,
                      std::optional<std::string_view> item)
{
    // Removing the root recursively also takes its joints and meshes, so their ids need not be
    // stored.
    if (character.held_entity) {
        commands.despawn_recursive(*character.held_entity);
        character.held_entity.reset();
    }
    if (!item) {
        character.held_item.reset();
        return;
    }
    character.held_item = std::string(*item);
    const std::string path = slashes(fmt::format("Models/Items/{}_model.GR2", *item));
    // The held item is a root of its own (placed every frame), so it carries the scene tag itself
    // and leaves with the scene.
    const Entity held = commands.spawn(Transform{}, Visibility::Inherited, character.render_layers, SceneEntity{}).id();
    // Recorded before the model is built: if the file is missing, the empty entity is still known
    // and is removed by the next call.
    character.held_entity = held;
    if (!build_model_assets(stores, commands, path, held, character.render_layers, nullptr, 0))
        log_debug(kCharsLog, "held item {} not found", *item);
}

void outfit_command(World& world, Entity entity, std::string_view outfit)
{
    if (!world.is_alive(entity) || !world.has<Character>(entity)) return;
    Commands commands = world.commands();
    ModelStores stores = model_stores(world);
    Character& c = world.get<Character>(entity);
    // Blank text is turned into no outfit here, so Character::outfit ends up empty instead of
    // holding the blanks.
    apply_outfit(stores, commands, entity, c, trim_ascii_space(outfit).empty() ? std::nullopt : std::optional(outfit));
    // Carries out the queued despawns and spawns, after the last use of the Character reference.
    world.flush_commands();
}

// --- Logic runner helpers ------------------------------------------------------------------------

std::vector<AnimLayer> talk_layers(const TalkFade* first, std::span<const TalkFade> rest)
{
    std::vector<AnimLayer> out;
    // Weights are passed on as talk_weight gives them; they need not add up to 1, because
    // blend_pose_layers divides by their total.
    auto add = [&](const TalkFade& f) { out.push_back(AnimLayer{"talk", f.elapsed, 0, talk_weight(f), true}); };
    if (first) add(*first);
    for (const TalkFade& f : rest) add(f);
    return out;
}

std::vector<std::string> actor_trace_line(std::span<const Actor> actors)
{
    std::vector<std::string> out;
    out.reserve(actors.size());
    for (const Actor& a : actors) {
        const bool hidden = !a.visible || a.hidden;
        // For an actor with a walker, the walker's own flag decides and the plain walking flag is
        // ignored.
        const bool walking = a.walker ? a.walker_walking : a.walking;
        // Rounding first sends halves away from zero: 2.5 prints as 3, where the format alone
        // would round to even and print 2.
        out.push_back(fmt::format("{}:{} ({:.0f},{:.0f},{:.0f}) h{} {}{}{}", a.tag, a.name, std::round(a.position.x),
                                  std::round(a.position.y), std::round(a.position.z), a.heading,
                                  a.anim.current ? *a.anim.current : std::string("-"), hidden ? " hidden" : "",
                                  walking ? " walking" : ""));
    }
    return out;
}

// --- Spawning --------------------------------------------------------------------------------------

void spawn_characters(World& world, Commands& commands)
{
    const auto* scene = world.get_resource<const CurrentScene>();
    if (!scene || !scene->scene_file) return;
    if (start_options(world).switches.no_chars) return;
    const SceneFile& file = *scene->scene_file;
    // The record's index is kept beside the parsed data because it goes into RecordIndex on the
    // entity.
    std::vector<std::pair<size_t, CharRecord>> chars;
    for (size_t i = 0; i < file.records.size(); ++i)
        if (file.records[i].has_tag("CHAR")) chars.emplace_back(i, parse_char_record(file.records[i]));
    // A scene without characters gets neither the 3D camera nor a new AmbientLight.
    if (chars.empty()) return;

    // The focal length in pixels: 480 picture pixels span the view at that distance.
    float focal = file.records.empty() ? 600.0f : file.focal_length;
    if (!(focal >= 1.0f)) focal = 1.0f;  // also NaN
    // Half the picture height over the focal length is the tangent of half the angle: a focal
    // length of 600 gives about 43.6 degrees, 240 gives 90.
    const float fov = 2.0f * std::atan(240.0f / focal);
    int pitch_deg = static_cast<int16_t>(file.camera_pitch);
    // Brings angles past the half turn to their negative equivalent: 350 becomes -10.
    if (pitch_deg >= 181) pitch_deg -= 360;
    const float pitch = static_cast<float>(pitch_deg) * 3.14159265f / 180.0f;
    // The camera uses the same z mirroring as the placements, so the two agree. The quaternion is
    // a turn about x, built from the half angle.
    Transform camera_at{{file.camera_x, file.camera_y, -file.camera_z},
                        glm::quat(std::cos(pitch / 2), std::sin(pitch / 2), 0.0f, 0.0f),
                        glm::vec3(1.0f)};
    commands.spawn(Camera{.order = 1, .clear_color = ClearColorConfig::none()}, Camera3d{},
                   Projection{PerspectiveProjection{fov, 1.0f, 1.0f, 20000.0f}}, camera_at, SceneEntity{});

    auto channel = [](uint16_t v) {
        // The value is read as signed before clamping: 0xFFFF is -1 and gives 0, 300 gives 1.0,
        // and 128 gives about 0.5.
        return static_cast<float>(std::clamp<int>(static_cast<int16_t>(v), 0, 255)) / 255.0f;
    };
    commands.insert_resource(AmbientLight{
        Color::srgba(channel(file.ambient_red), channel(file.ambient_green), channel(file.ambient_blue), 1.0f),
        1500.0f});

    const auto* state = world.get_resource<const GameState>();
    // Shadows are on when there is no GameState to say otherwise.
    const bool shadows = !state || state->shadows;
    const RenderLayers layers = RenderLayers::layer(0);
    ModelStores stores = model_stores(world);
    for (const auto& [index, rec] : chars) {
        const std::string path = fmt::format("Models/People/{}/{}_model.GR2", rec.name, rec.name);
        // Such a character is built in full and only hidden, so it can be shown later by changing
        // its Visibility.
        const bool hidden = iequals(trim_ascii_space(rec.condition), "zero");
        // Tilt and roll start at 0, and a scale that is zero, negative or NaN is replaced by 1.
        const Placement placement{
            0.0f, 0.0f, rec.x, rec.y, rec.z, static_cast<float>(rec.heading), rec.scale > 0.0f ? rec.scale : 1.0f};
        const Entity e = commands
                             .spawn(SceneEntity{}, RecordIndex{index}, placement, Transform{},
                                    hidden ? Visibility::Hidden : Visibility::Inherited)
                             .id();
        auto assets = build_model_assets(stores, commands, path, e, layers, nullptr, 0);
        if (!assets) {
            log_warn(kCharsLog, "character {}: no model", rec.name);
            // A plain despawn is enough: build_model_assets gives up before it spawns anything, so
            // the entity has no children yet.
            commands.despawn(e);
            continue;
        }
        Character c = load_character_anims(stores, rec.name, std::move(*assets), layers, 0);
        const auto outfit = people_model_path(rec.name, rec.outfit);
        apply_outfit(stores, commands, e, c, outfit ? std::optional<std::string_view>(*outfit) : std::nullopt);
        const std::string_view shadow = trim_ascii_space(rec.shadow);
        if (shadows && shadow.size() >= 2)
            if (auto s = spawn_model_shadow(stores, commands, shadow, layers, 0.0f, 1.0f)) {
                c.shadow_entity = *s;
                // The shadow starts out visible even for a hidden character; apply_placements
                // copies the character's visibility to it.
                commands.insert(*s, Visibility::Inherited);
            }
        // Inserted last because the Character is moved away here; outfit and shadow must be filled
        // in before.
        commands.insert(e, std::move(c));
    }
}

void CharsPlugin::build(App& app) const
{
    app.init_resource<ModelCache>();
    app.init_resource<AnimEndQueue>();
    app.init_resource<OmtCache>();
    // Must run after the scene is loaded, since spawn_characters reads CurrentScene and silently
    // does nothing without it.
    app.add_systems(OnEnter(AppState::Playing),
                    system(frame::kSpawnCharacters, spawn_characters).after(frame::kLoadScene));
    app.add_systems(Update, chain(system(frame::kAnimateCharacters, animate_characters),
                                  system("apply_placements", apply_placements))
                                .run_if(in_state(AppState::Playing)));
}

}  // namespace vask
