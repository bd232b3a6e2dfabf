/*
 * Shows items and minigame figures of the scene as small live 3D renders inside 2D sprites. On
 * entering Playing, each matching scene record gets a camera and a model on a render layer of
 * their own, plus a sprite that displays the image the camera draws into. The sprite entity
 * carries Boxed3d, which links the three, and a Placement. From then on the layout pass reads
 * those two every frame and writes the sprite's position, the model's rotation and scale, and
 * whether the camera runs.
 */
#include "engine/chars/boxes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/bytes.hpp"
#include "base/text.hpp"
#include "engine/chars/chars.hpp"
#include "engine/chars/shadow.hpp"
#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/files/start_options.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "logic/actors/world.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr const char* kBoxesLog = "vask::boxes";

struct TagFolder {
    const char* tag;
    const char* folder;
};
constexpr TagFolder kItemFolders[] = {{"BOOT", "Booty"}, {"PRUP", "PowerUps"}, {"PROP", "Props"}, {"GADG", "Gadgets"},
                                      {"PART", "Parts"}, {"GEAR", "Gear"},     {"LKEY", "Keys"}};
constexpr const char* kBoxPlayerTags[] = {"PLAY", "ZRPL", "DGPL", "LABP", "KELP"};
constexpr const char* kBoxRobotTags[] = {"GBOT", "LBOT", "CBOT", "BBOT", "KBOT"};

}  // namespace

std::optional<std::string> item_folder_for_tag(std::string_view tag)
{
    for (const TagFolder& t : kItemFolders)
        if (tag == t.tag) return std::string(t.folder);
    return std::nullopt;
}

std::optional<uint8_t> person_kind_for_tag(std::string_view tag)
{
    for (const char* t : kBoxPlayerTags)
        if (tag == t) return 1;
    for (const char* t : kBoxRobotTags)
        if (tag == t) return 2;
    return std::nullopt;
}

std::optional<int16_t> item_number_from_name(std::string_view name)
{
    // Walks back from the end, so only the last run of digits counts: "part12" gives 11, and
    // digits earlier in the name are ignored.
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return std::nullopt;
    int64_t value = 0;
    for (size_t i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i] - '0');
        // Tested after every digit, so a very long number is refused before the 64-bit sum can
        // overflow. A name ending in a plain 0 gives -1.
        if (value > INT16_MAX) return std::nullopt;
    }
    return static_cast<int16_t>(value - 1);
}

float box_camera_tilt_degrees(int16_t value)
{
    int32_t t = (int32_t{value} * 360) >> 14;  // rounded down, also below zero
    // 15360 is 337.5 degrees, rounded down to 337 and wrapped to -23.
    if (t >= 181) t -= 360;
    // Short of 90 degrees the tangent that sets the camera's height stays finite.
    return std::clamp(static_cast<float>(t), -89.5f, 89.5f);
}

void spawn_boxed_models(World& world, Commands& commands)
{
    const auto* scene = world.get_resource<const CurrentScene>();
    if (!scene || !scene->scene_file) return;
    const std::string lower_name = to_ascii_lower(scene->name);
    // In scenes with either word in their name, in any case, the items start hidden; players and
    // robots do not.
    const bool puzzle = lower_name.find("puza") != std::string::npos || lower_name.find("triv") != std::string::npos;
    const bool debug = start_options(world).switches.box_debug;
    const auto* state = world.get_resource<const GameState>();
    // Shadows are on unless a GameState says otherwise.
    const bool shadows = !state || state->shadows;
    ModelStores stores = model_stores(world);

    // Numbers the boxes from 1 and gives each its render layer and camera order, so a camera sees
    // only its own model. Records skipped before a camera is spawned use no number.
    uint32_t n = 1;
    const auto& records = scene->scene_file->records;
    for (size_t i = 0; i < records.size(); ++i) {
        const SceneRecord& rec = records[i];
        const std::string tag = tag_text(rec);
        const auto folder = item_folder_for_tag(tag);
        uint8_t kind = 0;
        if (!folder) {
            const auto person = person_kind_for_tag(tag);
            if (!person) continue;
            kind = *person;
        }
        const std::optional<BoxRecord> r = read_box_record(rec);
        if (!r || r->name.empty()) continue;
        const std::string& name = r->name;
        // Zero, negative and NaN scales all fail this test and become 1.
        const float model_scale = r->model_scale > 0.0f ? r->model_scale : 1.0f;
        const float left = r->left, top = r->top, depth = r->depth;
        const int16_t heading = r->heading;
        const int16_t tilt_value = r->camera_tilt;
        const int16_t w_raw = r->width, h_raw = r->height;
        const float distance = r->camera_distance, lift = r->height_offset;
        const std::string& outfit = r->outfit;
        const uint16_t state_value = r->state;
        const uint16_t variant = kind == 2 ? r->variant : 0;

        const std::string path = kind == 0 ? fmt::format("Models/Items/{}/{}_model.GR2", *folder, name)
                                           : fmt::format("Models/People/{}/{}_model.GR2", name, name);
        const uint32_t w = w_raw < 2 ? 1u : static_cast<uint32_t>(w_raw);
        // Sizes below 2, negative ones included, become 1 before the unsigned conversion could
        // make them huge. The image gets two pixels per logic pixel: a height of 100 makes 200,
        // while 1500 is held at 2048.
        const uint32_t h = h_raw < 2 ? 1u : static_cast<uint32_t>(h_raw);
        // Bounded render targets: a record cannot ask for a huge image.
        Handle<Image> target = stores.images.add(
            Image::new_render_target(std::min(2 * w, kMaxBoxTargetSide), std::min(2 * h, kMaxBoxTargetSide)));

        const float t = box_camera_tilt_degrees(tilt_value) * 0.017453292f;
        // The transparent clear lets the 2D scene show around the model; the debug switch tints
        // the whole rectangle red instead.
        const Color clear = debug ? Color::srgba(1, 0, 0, 0.3f) : Color::linear_rgba(0, 0, 0, 0);
        const RenderLayers layer = RenderLayers::layer(n);
        // The field of view makes one unit at distance 400 cover one logic pixel: a height of 200
        // gives 2 * atan(0.25), about 28 degrees. Raised by distance * tan(t) and pitched down by
        // the same t, the camera keeps looking at the origin. Its order falls with n (-3 for the
        // first box), ahead of cameras with higher orders.
        const Entity camera =
            commands
                .spawn(Camera{.order = -2 - static_cast<int>(n),
                              .clear_color = ClearColorConfig::custom(clear),
                              .target = target},
                       Camera3d{},
                       Projection{PerspectiveProjection{2.0f * std::atan(static_cast<float>(h) * 0.5f / 400.0f), 1.0f,
                                                        10.0f, 4500.0f}},
                       layer,
                       Transform{{0.0f, distance * std::tan(t), distance},
                                 glm::quat(std::cos(-t / 2), std::sin(-t / 2), 0.0f, 0.0f),
                                 glm::vec3(1.0f)},
                       SceneEntity{})
                .id();
        // The root has to exist before the model's assets are built, since the builder is handed
        // this entity.
        const Entity model =
            commands
                .spawn(Transform{{0.0f, lift, 0.0f}, heading_rotation(heading), glm::vec3(model_scale)},
                       Visibility::Inherited, layer, SceneEntity{})
                .id();
        auto assets = build_model_assets(stores, commands, path, model, layer, nullptr, variant);
        ++n;  // used up even when the model fails
        if (!assets) {
            log_warn(kBoxesLog, "{} {}: no model {}", tag, name, path);
            // Camera and root were spawned before the outcome was known, so both are taken back,
            // and no sprite is made for this record.
            commands.despawn(camera);
            commands.despawn(model);
            continue;
        }
        std::optional<Entity> shadow;
        if (kind != 0) {
            Character c = load_character_anims(stores, name, std::move(*assets), layer, variant);
            const auto outfit_path = people_model_path(name, outfit);
            // The outfit goes onto the character before it is moved into the entity. The view
            // passed here points into outfit_path, which must outlive the call.
            apply_outfit(stores, commands, model, c,
                         outfit_path ? std::optional<std::string_view>(*outfit_path) : std::nullopt);
            commands.insert(model, std::move(c));
            if (shadows) {
                // An LBOT in state 1 has its shadow 50 units lower: a lift of 20 gives -30.
                const float offset = lift - (tag == "LBOT" && state_value == 1 ? 50.0f : 0.0f);
                shadow = spawn_model_shadow(stores, commands, "shadow", layer, offset, 1.0f);
            }
        }
        // A hidden box is still spawned in full, so showing it later only takes a change of
        // visibility.
        const bool hidden = (kind == 0 && puzzle) || (tag == "GBOT" && state_value == 3);
        // Filled by position, so a field added to Boxed3d must be added here in the same place.
        Boxed3d box{tag,
                    name,
                    model,
                    camera,
                    shadow,
                    kind == 0 ? item_number_from_name(name) : std::nullopt,
                    static_cast<float>(w),
                    static_cast<float>(h),
                    false,
                    kind};
        // Holds the record's corner, depth, heading and scale, because the layout pass works from
        // this component and never goes back to the record.
        const Placement placement{0.0f, 0.0f, left, top, depth, static_cast<float>(heading), model_scale};
        // The record gives the upper left corner, the sprite needs its centre: left 100 with width
        // 64 gives x 132, top 50 with height 32 gives y -66.
        const Transform at{{static_cast<float>(w) * 0.5f + left, -(static_cast<float>(h) * 0.5f + top),
                            depth_z(depth) + next_sprite_tie(sprite_counter(world))},
                           glm::quat(1, 0, 0, 0),
                           glm::vec3(1.0f)};
        // The index counts all records of the scene, including those that got no box, so it still
        // finds the right one.
        commands.spawn(SceneEntity{}, RecordIndex{i}, std::move(box), placement,
                       Sprite{.image = target,
                              .color = Color::white(),
                              .custom_size = glm::vec2(static_cast<float>(w), static_cast<float>(h))},
                       at, hidden ? Visibility::Hidden : Visibility::Inherited);
    }
}

void layout_boxed_models(World& world)
{
    const auto* time = world.get_resource<const Time<Virtual>>();
    const float dt = time ? time->delta_secs() : 0.0f;
    // Whole units of 1/16384 turn, 7 per millisecond: a 10 ms frame turns a model by 70, and a
    // full turn takes about 2.3 seconds.
    const float step = std::trunc(dt * 1000.0f * 7.0000005f);
    SpriteCounter& sprites = sprite_counter(world);
    world.query<const Boxed3d, Placement, Transform>().each(
        [&](Entity e, const Boxed3d& b, Placement& p, Transform& t) {
            if (b.spin) {
                p.c = std::fmod(p.c + step, 16384.0f);
                // fmod keeps the sign, so a negative heading needs this to land in 0 to 16384:
                // -4096 plus 70 becomes 12358.
                if (p.c < 0.0f) p.c += 16384.0f;
            }
            // Rebuilt from Placement every frame, so a box is moved by changing its Placement; a
            // change to the Transform alone is lost.
            t = Transform{{b.width * 0.5f + p.x, -(b.height * 0.5f + p.y), depth_z(p.z) + next_sprite_tie(sprites)},
                          glm::quat(1, 0, 0, 0),
                          glm::vec3(1.0f)};
            // The model and the camera are separate entities that may be gone before the box, so
            // each is checked before it is touched.
            if (world.is_alive(b.model))
                if (Transform* mt = world.find<Transform>(b.model)) {
                    mt->rotation = placement_rotation(p.a, p.b, p.c);
                    mt->scale = glm::vec3(p.scale);
                }
            if (world.is_alive(b.camera)) {
                const auto* v = world.find<const Visibility>(e);
                // The camera of a hidden box is switched off, which saves rendering an image
                // nobody sees, and comes back on once the box is shown.
                const bool active = !v || *v != Visibility::Hidden;
                // The flag is written only when it differs.
                if (const auto* cam = world.find<const Camera>(b.camera); cam && cam->is_active != active)
                    world.find<Camera>(b.camera)->is_active = active;
            }
        });
}

void BoxesPlugin::build(App& app) const
{
    app.init_resource<ModelCache>();
    app.init_resource<OmtCache>();
    // Runs after the scene has loaded because the boxes are read from its records.
    app.add_systems(
        OnEnter(AppState::Playing),
        system("spawn_boxed_models", spawn_boxed_models).after(frame::kLoadScene).after(frame::kSpawnCharacters));
    app.add_systems(Update, system("layout_boxed_models", layout_boxed_models).run_if(in_state(AppState::Playing)));
}

}  // namespace vask
