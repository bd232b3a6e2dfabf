#include "engine/scene.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "engine/assets.hpp"
#include "engine/flow.hpp"
#include "engine/font.hpp"
#include "engine/game_dir.hpp"
#include "engine/game_state.hpp"
#include "engine/hub.hpp"
#include "engine/music.hpp"
#include "engine/script.hpp"
#include "engine/vfs.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/base/text.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr std::string_view kLog = "vask::scene";

std::atomic<uint64_t> g_sprite_counter{0};

}  // namespace

uint64_t take_sprite_number()
{
    return g_sprite_counter.fetch_add(1, std::memory_order_relaxed);
}

float next_sprite_tie()
{
    return static_cast<float>(take_sprite_number() % 100) * 0.0005f;
}

float depth_z(float depth)
{
    // NaN depths (from logic) sit at the middle rather than poisoning the draw order.
    const float d = -depth / 9999.0f;
    if (d != d) return 0.0f;
    return 800.0f * std::clamp(d, -1.0f, 1.0f);
}

Transform picture_transform(float x, float y, float w, float h, float z)
{
    return Transform::from_xyz(x + w * 0.5f, -(y + h * 0.5f), z);
}

// --- Sounds ------------------------------------------------------------------------------------

std::optional<Entity> play_scene_sound(World& world, std::string_view name, std::optional<std::string_view> bank)
{
    if (const auto* state = world.get_resource<const GameState>(); state && state->option(GameOption::Sound) == 0)
        return std::nullopt;
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs) return std::nullopt;
    std::string bank_name;
    if (bank) {
        bank_name = std::string(*bank);
    } else {
        const std::string& scene = world.resource<const CurrentScene>().name;
        bank_name = scene.size() >= 2 ? scene.substr(0, scene.size() - 2) : std::string();
    }
    auto& cache = world.init_resource<OmtCache>();
    const std::string path = fmt::format("Sounds/{}.omt", bank_name);
    // A missing bank is looked for again each time, but not reported by the cache every time.
    const auto archive = vfs_exists(*vfs, path) ? load_omt_cached(cache, *vfs, path) : nullptr;
    SoundBytes bytes = archive ? load_wav_sound(*archive, name) : nullptr;
    if (!bytes) {
        // An animation reaches its sound frame on every loop; say it once.
        static std::mutex mutex;
        static std::set<std::string> warned;
        const std::string key = to_ascii_lower(fmt::format("{}\n{}", name, bank_name));
        std::lock_guard lock(mutex);
        if (warned.insert(key).second) log_warn(kLog, "sound {} not in {}", name, bank_name);
        return std::nullopt;
    }
    auto& sources = world.resource<Assets<AudioSource>>();
    Handle<AudioSource> source = sources.add(AudioSource{*bytes});
    return world.spawn(SceneEntity{}, AudioPlayer{source}, PlaybackSettings::despawn());
}

void play_reply_sound(World& world, std::string_view name, std::optional<std::string_view> bank)
{
    if (!world.has_resource<Vfs>()) return;
    if (find_voice_object(world, name)) return;
    (void)play_scene_sound(world, name, bank);
}

void play_anim_sounds(World& world)
{
    std::vector<Entity> entities = world.query<const AnimSound, const FrameAnim>().entities();
    for (Entity e : entities) {
        auto* sound = world.find<AnimSound>(e);
        const auto* anim = world.find<const FrameAnim>(e);
        if (!sound || !anim) continue;
        if (sound->playing_sound && !world.is_alive(*sound->playing_sound)) sound->playing_sound.reset();
        const auto* vis = world.find<const Visibility>(e);
        const bool hidden = vis && *vis == Visibility::Hidden;
        if (hidden) {
            if (sound->playing_sound) world.despawn_recursive(*sound->playing_sound);
            sound->playing_sound.reset();
            sound->last_frame.reset();
            continue;
        }
        const bool playing = anim->playing;
        const size_t current = anim->current;
        if (playing && current == sound->trigger_frame && !sound->playing_sound && sound->last_frame != current &&
            world.has_resource<Vfs>()) {
            // Component addresses stay put while the sound entity is spawned.
            sound->playing_sound = play_scene_sound(world, sound->sound, std::nullopt);
        }
        sound->last_frame = playing ? std::optional<size_t>(current) : std::nullopt;
    }
}

// --- Recent scenes -----------------------------------------------------------------------------

void remember_scene(RecentScenes& recent, std::string_view name)
{
    std::erase_if(recent.names, [&](const std::string& n) { return iequals(n, name); });
    const bool full = recent.names.size() >= 10;
    recent.names.emplace_back(name);
    if (full) recent.names.erase(recent.names.begin());
}

bool is_recent_scene(World& world, std::string_view name)
{
    const auto* recent = world.get_resource<const RecentScenes>();
    if (!recent) return false;
    return std::any_of(recent->names.begin(), recent->names.end(),
                       [&](const std::string& n) { return iequals(n, name); });
}

// --- State systems -----------------------------------------------------------------------------

void begin_scene_loading(World& world)
{
    CurrentScene& scene = world.resource<CurrentScene>();
    auto& next = world.resource<NextState<AppState>>();
    if (!scene.name.empty()) {
        next.set(AppState::Playing);
        return;
    }
    const auto& args = process_env().args;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--scene") continue;
        if (i + 1 >= args.size()) break;
        scene.name = args[i + 1];
        world.resource<MovieRequest>().boot_chain = false;
        next.set(AppState::Playing);
        return;
    }
    world.write_message(FlowStep{"movie mlegal"});
}

void restore_held_post(World& world)
{
    auto& held = world.resource<HeldPost>();
    auto& pending = world.resource<PendingScript>();
    if (pending.text.empty() && !held.text.empty()) pending.text = std::exchange(held.text, std::string());
}

void despawn_scene_entities(World& world)
{
    Commands commands = world.commands();
    world.query<const SceneEntity>().each([&](Entity e, const SceneEntity&) {
        // A child of another scene entity goes with its parent.
        if (const auto* parent = world.find<const Parent>(e);
            parent && world.is_alive(parent->entity) && world.has<SceneEntity>(parent->entity))
            return;
        commands.despawn_recursive(e);
    });
}

void ScenePlugin::build(App& app) const
{
    World& world = app.world();
    GameHooks& hooks = game_hooks_mut(world);
    hooks.refresh_objects = apply_object_conditions;
    hooks.change_blocked = scene_change_busy;
    hooks.scene_visited = is_recent_scene;
    app.init_resource<OmtCache>();
    app.init_resource<CurrentScene>();
    app.init_resource<GameFont>();
    app.init_resource<RecentScenes>();
    app.init_resource<ClickDelay>();
    app.init_resource<HeldPost>();
    app.add_plugin<MusicPlugin>();
    app.add_plugin<HubPlugin>();
    app.add_systems(OnEnter(AppState::Loading), system("begin_scene_loading", begin_scene_loading));
    app.add_systems(OnEnter(AppState::Playing), system("load_scene", load_scene));
    app.add_systems(OnExit(AppState::Playing), system("restore_held_post", restore_held_post));
    app.add_systems(OnExit(AppState::Playing), system("despawn_scene_entities", despawn_scene_entities));
    app.add_systems(Update, system("fit_scene_camera", fit_scene_camera));
    app.add_systems(
        Update,
        chain(system("layout_form_objects", layout_form_objects), system("advance_frame_anims", advance_frame_anims),
              system("play_anim_sounds", play_anim_sounds), system("scene_interaction", scene_interaction))
            .run_if(in_state(AppState::Playing)));
}

}  // namespace vask
