#include "engine/boxes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/chars.hpp"
#include "engine/game_state.hpp"
#include "engine/scene.hpp"
#include "logic/actors/mod.hpp"
#include "platform/app.hpp"
#include "platform/base/bytes.hpp"
#include "platform/base/text.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr const char* kLog = "vask::boxes";

struct TagFolder {
    const char* tag;
    const char* folder;
};
constexpr TagFolder kItemFolders[] = {{"BOOT", "Booty"}, {"PRUP", "PowerUps"}, {"PROP", "Props"}, {"GADG", "Gadgets"},
                                      {"PART", "Parts"}, {"GEAR", "Gear"},     {"LKEY", "Keys"}};
constexpr const char* kPlayerTags[] = {"PLAY", "ZRPL", "DGPL", "LABP", "KELP"};
constexpr const char* kRobotTags[] = {"GBOT", "LBOT", "CBOT", "BBOT", "KBOT"};

template <class T>
T field(const ByteReader& r, size_t at)
{
    return r.read_at<T>(at).value_or(T{});
}

}  // namespace

std::optional<std::string> item_folder_for_tag(std::string_view tag)
{
    for (const TagFolder& t : kItemFolders)
        if (tag == t.tag) return std::string(t.folder);
    return std::nullopt;
}

std::optional<uint8_t> person_kind_for_tag(std::string_view tag)
{
    for (const char* t : kPlayerTags)
        if (tag == t) return 1;
    for (const char* t : kRobotTags)
        if (tag == t) return 2;
    return std::nullopt;
}

std::optional<int16_t> item_number_from_name(std::string_view name)
{
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return std::nullopt;
    int64_t value = 0;
    for (size_t i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > INT16_MAX) return std::nullopt;
    }
    return static_cast<int16_t>(value - 1);
}

float box_camera_tilt_degrees(int16_t value)
{
    int32_t t = (int32_t{value} * 360) >> 14;  // rounded down, also below zero
    if (t >= 181) t -= 360;
    return std::clamp(static_cast<float>(t), -89.5f, 89.5f);
}

std::optional<Entity> spawn_model_shadow(ModelStores& stores, Commands& commands, std::string_view folder,
                                         RenderLayers layers, float height_offset, float scale)
{
    if (!stores.vfs) return std::nullopt;
    auto archive =
        load_omt_cached(stores.archives, *stores.vfs, fmt::format("Models/People/{}/{}_model.omt", folder, folder));
    if (!archive) return std::nullopt;
    std::optional<Image> image = canvas_to_image(*archive, "shadow");
    if (!image) image = canvas_to_image(*archive, folder);
    if (!image || image->levels.empty()) return std::nullopt;
    // Black, as opaque as the canvas is dark: the alpha mask keeps the darker half.
    for (std::vector<uint8_t>& level : image->levels)
        for (size_t i = 0; i + 3 < level.size(); i += 4) {
            const uint8_t r = level[i], a = level[i + 3];
            level[i] = level[i + 1] = level[i + 2] = 0;
            level[i + 3] = a == 0 ? 0 : static_cast<uint8_t>(255 - r);
        }
    Handle<Image> handle = stores.images.add(std::move(*image));
    Mesh plane;
    plane.positions = {{-53.5f, 0, -50.0f}, {53.5f, 0, -50.0f}, {53.5f, 0, 50.0f}, {-53.5f, 0, 50.0f}};
    plane.normals.assign(4, glm::vec3(0, 1, 0));
    plane.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    plane.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
    Transform at{{0.0f, height_offset, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(scale)};
    return commands
        .spawn(Mesh3d{stores.meshes.add(std::move(plane))},
               MeshMaterial3d{stores.materials.add(model_material(handle))}, at, Visibility::Hidden, layers,
               SceneEntity{})
        .id();
}

void spawn_boxed_models(World& world, Commands& commands)
{
    const auto* scene = world.get_resource<const CurrentScene>();
    if (!scene || !scene->scene_file) return;
    const std::string lower_name = to_ascii_lower(scene->name);
    const bool puzzle = lower_name.find("puza") != std::string::npos || lower_name.find("triv") != std::string::npos;
    const bool debug = std::getenv("VASK_BOX_DEBUG") != nullptr;
    const auto* state = world.get_resource<const GameState>();
    const bool shadows = !state || state->shadows;
    ModelStores stores = model_stores(world);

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
        if (rec.bytes.size() < 72) continue;
        const std::string name = read_fixed_name(rec.bytes, 6);
        if (name.empty()) continue;

        const ByteReader r(rec.bytes);
        const float model_scale = field<float>(r, 38) > 0.0f ? field<float>(r, 38) : 1.0f;
        const float left = field<float>(r, 42), top = field<float>(r, 46), depth = field<float>(r, 50);
        const int16_t heading = field<int16_t>(r, 54);
        const int16_t tilt_value = field<int16_t>(r, 56);
        const int16_t w_raw = field<int16_t>(r, 60), h_raw = field<int16_t>(r, 62);
        const float distance = field<float>(r, 64), lift = field<float>(r, 68);
        const std::string outfit = rec.bytes.size() >= 114 ? read_fixed_name(rec.bytes, 72) : std::string();
        const uint16_t state_value = rec.bytes.size() >= 114 ? field<uint16_t>(r, 112) : 0;
        const uint16_t variant = kind == 2 && rec.bytes.size() >= 124 ? field<uint16_t>(r, 122) : 0;

        const std::string path = kind == 0 ? fmt::format("Models/Items/{}/{}_model.GR2", *folder, name)
                                           : fmt::format("Models/People/{}/{}_model.GR2", name, name);
        const uint32_t w = w_raw < 2 ? 1u : static_cast<uint32_t>(w_raw);
        const uint32_t h = h_raw < 2 ? 1u : static_cast<uint32_t>(h_raw);
        // Bounded render targets: a record cannot ask for a huge image.
        Handle<Image> target = stores.images.add(
            Image::new_render_target(std::min(2 * w, kMaxBoxTargetSide), std::min(2 * h, kMaxBoxTargetSide)));

        const float t = box_camera_tilt_degrees(tilt_value) * 0.017453292f;
        const Color clear = debug ? Color::srgba(1, 0, 0, 0.3f) : Color::linear_rgba(0, 0, 0, 0);
        const RenderLayers layer = RenderLayers::layer(n);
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
        const Entity model =
            commands
                .spawn(Transform{{0.0f, lift, 0.0f}, heading_rotation(heading), glm::vec3(model_scale)},
                       Visibility::Inherited, layer, SceneEntity{})
                .id();
        auto assets = build_model_assets(stores, commands, path, model, layer, nullptr, variant);
        ++n;  // used up even when the model fails
        if (!assets) {
            log_warn(kLog, "{} {}: no model {}", tag, name, path);
            commands.despawn(camera);
            commands.despawn(model);
            continue;
        }
        std::optional<Entity> shadow;
        if (kind != 0) {
            Character c = load_character_anims(stores, name, std::move(*assets), layer, variant);
            const auto outfit_path = people_model_path(name, outfit);
            apply_outfit(stores, commands, model, c,
                         outfit_path ? std::optional<std::string_view>(*outfit_path) : std::nullopt);
            commands.insert(model, std::move(c));
            if (shadows) {
                const float offset = lift - (tag == "LBOT" && state_value == 1 ? 50.0f : 0.0f);
                shadow = spawn_model_shadow(stores, commands, "shadow", layer, offset, 1.0f);
            }
        }
        const bool hidden = (kind == 0 && puzzle) || (tag == "GBOT" && state_value == 3);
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
        const Placement placement{0.0f, 0.0f, left, top, depth, static_cast<float>(heading), model_scale};
        const Transform at{{static_cast<float>(w) * 0.5f + left, -(static_cast<float>(h) * 0.5f + top),
                            depth_z(depth) + next_sprite_tie()},
                           glm::quat(1, 0, 0, 0),
                           glm::vec3(1.0f)};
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
    const float step = std::trunc(dt * 1000.0f * 7.0000005f);
    world.query<const Boxed3d, Placement, Transform>().each(
        [&](Entity e, const Boxed3d& b, Placement& p, Transform& t) {
            if (b.spin) {
                p.c = std::fmod(p.c + step, 16384.0f);
                if (p.c < 0.0f) p.c += 16384.0f;
            }
            t = Transform{{b.width * 0.5f + p.x, -(b.height * 0.5f + p.y), depth_z(p.z) + next_sprite_tie()},
                          glm::quat(1, 0, 0, 0),
                          glm::vec3(1.0f)};
            if (world.is_alive(b.model))
                if (Transform* mt = world.find<Transform>(b.model)) {
                    mt->rotation = placement_rotation(p.a, p.b, p.c);
                    mt->scale = glm::vec3(p.scale);
                }
            if (world.is_alive(b.camera)) {
                const auto* v = world.find<const Visibility>(e);
                const bool active = !v || *v != Visibility::Hidden;
                if (const auto* cam = world.find<const Camera>(b.camera); cam && cam->is_active != active)
                    world.find<Camera>(b.camera)->is_active = active;
            }
        });
}

void BoxesPlugin::build(App& app) const
{
    app.init_resource<ModelCache>();
    app.init_resource<OmtCache>();
    app.add_systems(OnEnter(AppState::Playing),
                    system("spawn_boxed_models", spawn_boxed_models).after("load_scene").after("spawn_characters"));
    app.add_systems(Update, system("layout_boxed_models", layout_boxed_models).run_if(in_state(AppState::Playing)));
}

}  // namespace vask
