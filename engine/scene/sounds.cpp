/*
 * Plays sounds out of the archives under Sounds as short-lived scene entities. play_scene_sound
 * does the loading and spawning; play_reply_sound calls it unless find_voice_object finds a
 * matching SoundName, and play_anim_sounds calls it for animations, keeping the returned entity in
 * AnimSound to know whether the sound still runs.
 */
#include "engine/scene/sounds.hpp"

#include <fmt/format.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr std::string_view kSceneSoundsLog = "vask::scene";

}  // namespace

std::optional<Entity> play_scene_sound(World& world, std::string_view name, std::optional<std::string_view> bank)
{
    // Without a GameState sound counts as switched on.
    if (const auto* state = world.get_resource<const GameState>(); state && state->option(GameOption::Sound) == 0)
        return std::nullopt;
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs) return std::nullopt;
    std::string bank_name;
    if (bank) {
        bank_name = std::string(*bank);
    } else {
        const std::string& scene = world.resource<const CurrentScene>().name;
        // Scene "harbor01" uses bank "harbor". The length check keeps the subtraction from
        // wrapping on names shorter than two characters.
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
        // The line break keeps name and bank apart, so "ab" in "c" and "a" in "bc" give different
        // keys. Lower case makes spellings that differ only in case warn once.
        const std::string key = to_ascii_lower(fmt::format("{}\n{}", name, bank_name));
        std::lock_guard lock(mutex);
        if (warned.insert(key).second) log_warn(kSceneSoundsLog, "sound {} not in {}", name, bank_name);
        return std::nullopt;
    }
    auto& sources = world.resource<Assets<AudioSource>>();
    Handle<AudioSource> source = sources.add(AudioSource{*bytes});
    // The entity removes itself when playback ends, which play_anim_sounds relies on, and goes
    // with the scene if that ends first.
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
    // Collected first, because the loop spawns and despawns entities.
    std::vector<Entity> entities = world.query<const AnimSound, const FrameAnim>().entities();
    for (Entity e : entities) {
        auto* sound = world.find<AnimSound>(e);
        const auto* anim = world.find<const FrameAnim>(e);
        if (!sound || !anim) continue;
        // A finished sound is forgotten here, which lets the next pass over the trigger frame
        // start it again.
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
        // Fires on arrival at the trigger frame only. With trigger 5 and updates seeing 4, 5, 5,
        // the second starts the sound and the third does not, even if it has already ended.
        if (playing && current == sound->trigger_frame && !sound->playing_sound && sound->last_frame != current &&
            world.has_resource<Vfs>()) {
            // Component addresses stay put while the sound entity is spawned.
            sound->playing_sound = play_scene_sound(world, sound->sound, std::nullopt);
        }
        // Forgetting the frame while stopped lets an animation restarted on its trigger frame
        // sound again.
        sound->last_frame = playing ? std::optional<size_t>(current) : std::nullopt;
    }
}

bool find_voice_object(World& world, std::string_view name)
{
    bool found = false;
    world.query<const SoundName>().each([&](const SoundName& n) {
        if (found) return;
        std::string_view s = n.name;
        // The length test comes first, so both substr calls stay in range.
        if (iequals(s, name) ||
            (s.size() == name.size() + 6 && iequals(s.substr(0, 6), "voice:") && iequals(s.substr(6), name)))
            found = true;
    });
    return found;
}

}  // namespace vask
