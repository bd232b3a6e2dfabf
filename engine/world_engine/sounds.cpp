// Sounds, voices, sound banks and music requests of the logic.
#include "engine/world_engine/sounds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "engine/av/music.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/core/components.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kWorldSoundsLog = "vask::world_engine";
// Put before the SoundName of a voice line, so voices can be told from other sounds. A lookup by
// plain name therefore misses them: "hello" does not match "voice:hello".
constexpr std::string_view kVoicePrefix = "voice:";

std::string sound_bank_path(std::string_view bank)
{
    return fmt::format("Sounds/{}.omt", bank);
}

// The scene's own bank: its name without the trailing digits ("zrbg01" -> "zrbg").
std::string_view scene_bank(std::string_view scene)
{
    while (!scene.empty() && scene.back() >= '0' && scene.back() <= '9') scene.remove_suffix(1);
    // The view still points into the caller's string, so that string must outlive it. A name made
    // only of digits leaves an empty view.
    return scene;
}

std::vector<Entity> sound_entities_where(World& world, const auto& matches)
{
    // The matches are gathered first, so that callers despawn them after the query has finished
    // and not while it is running.
    std::vector<Entity> found;
    world.query<const SoundName>().each([&](Entity e, const SoundName& n) {
        if (matches(n.name)) found.push_back(e);
    });
    return found;
}

}  // namespace

std::optional<Entity> play_logic_sound(World& world, std::string_view name, std::string_view bank, bool looping)
{
    // With the sound option at 0 no entity is made, so callers get none just as for a missing
    // sound. Without a GameState the sound counts as on.
    if (const auto* state = world.get_resource<const GameState>(); state && state->option(GameOption::Sound) == 0)
        return std::nullopt;
    const Vfs* found = world.get_resource<const Vfs>();
    if (!found) return std::nullopt;  // no game folder
    const auto& vfs = *found;
    auto& cache = world.resource<OmtCache>();
    // The order is the search order: the bank asked for, the loaded banks in load order, the
    // scene's bank, then the interface bank. The first archive that yields the sound wins, so a
    // name in an earlier bank hides the same name in a later one.
    std::vector<std::string> candidates;
    candidates.push_back(sound_bank_path(bank));
    for (const std::string& loaded : world.resource<const SoundBankCache>().banks)
        candidates.push_back(sound_bank_path(loaded));
    candidates.push_back(sound_bank_path(scene_bank(world.resource<const CurrentScene>().name)));
    candidates.emplace_back("Sounds/interface.omt");

    SoundBytes bytes;
    for (const std::string& path : candidates) {
        if (!vfs_exists(vfs, path)) continue;
        const auto archive = load_omt_cached(cache, vfs, path);
        if (!archive) continue;
        // An archive without this sound leaves bytes empty and the search goes on with the next
        // candidate.
        bytes = load_wav_sound(*archive, name);
        if (bytes) break;
    }
    if (!bytes) {
        log_debug(kWorldSoundsLog, "logic sound {}/{} not found", bank, name);
        return std::nullopt;
    }
    Handle<AudioSource> source = world.resource<Assets<AudioSource>>().add(AudioSource{*bytes});
    // SoundName is how the other functions find this sound again. A one-shot sound gets the
    // despawn setting, so its entity goes away when it ends; a looping one stays until something
    // despawns it.
    return world.spawn(SceneEntity{}, SoundName{std::string(name)}, AudioPlayer{source},
                       looping ? PlaybackSettings::loop() : PlaybackSettings::despawn());
}

bool sound_entity_playing(World& world, std::string_view name)
{
    bool found = false;
    // A sound counts as playing as long as an entity with exactly this name exists; the audio
    // output itself is not asked.
    world.query<const SoundName>().each([&](const SoundName& n) {
        if (n.name == name) found = true;
    });
    return found;
}

void stop_sound_entities(World& world, std::string_view name)
{
    // Stops each sound of that name, since the same sound can be playing several times over.
    for (Entity e : sound_entities_where(world, [&](const std::string& n) { return n == name; })) world.despawn(e);
}

void despawn_logic_entities(World& world)
{
    for (Entity e : sound_entities_where(world, [](const std::string&) { return true; })) world.despawn(e);
    // The voices' entities were despawned just above. Left in place, these entries would make the
    // logic step report each speaker as ended.
    if (auto* talkers = world.get_resource<Talkers>()) talkers->lines.clear();
    // Without an actor world at hand only the sounds and the talker list are cleared.
    if (ActorWorld* w = actor_world_mut(world)) {
        for (size_t row = 0; row < w->actors.size(); ++row) {
            (void)set_actor_talking(*w, row, false);
            // The values of an actor whose distance-dependent sound is not playing.
            w->actors[row].near_sound = -1;
            w->actors[row].near_sound_step = 6;
        }
    }
}

void play_object_sound(World& world, ObjectId object)
{
    const auto e = object_entity(world, object);
    if (!e) return;
    const auto* box = world.find<const Boxed3d>(*e);
    if (!box) return;
    // An item sound that still plays is not started again.
    if (sound_entity_playing(world, box->name)) return;
    // Copied because spawning the sound changes the world, after which a reference into the box
    // component might no longer hold.
    const std::string name = box->name;
    (void)play_logic_sound(world, name, "props", false);
}

// ---- operations ----

void WorldEngine::play_sound(std::string_view name, std::string_view bank, bool looping)
{
    (void)play_logic_sound(world(), name, bank, looping);
}

void play_voice_line(World& world, std::string_view name, std::string_view bank)
{
    // One voice line at a time, also when the new one cannot play.
    for (Entity e : sound_entities_where(world, [](const std::string& n) { return n.starts_with(kVoicePrefix); }))
        world.despawn(e);
    // The prefix is added only after the sound has started, because the archives are searched by
    // the plain name.
    if (auto e = play_logic_sound(world, name, bank, false))
        world.get<SoundName>(*e).name = fmt::format("{}{}", kVoicePrefix, name);
}

void WorldEngine::play_voice(std::string_view name, std::string_view bank)
{
    play_voice_line(world(), name, bank);
}

void WorldEngine::stop_sound(std::string_view name)
{
    stop_sound_entities(world(), name);
}

bool WorldEngine::sound_playing(std::string_view name)
{
    return sound_entity_playing(world(), name);
}

void WorldEngine::load_sound_bank(std::string_view bank)
{
    const Vfs* found = world().get_resource<const Vfs>();
    if (!found) return;
    const auto& vfs = *found;
    const std::string path = sound_bank_path(bank);
    // A bank without an archive is not recorded, so play_logic_sound does not try it on later
    // searches.
    if (!vfs_exists(vfs, path)) {
        log_debug(kWorldSoundsLog, "sound bank {} not found", bank);
        return;
    }
    (void)load_omt_cached(world().resource<OmtCache>(), vfs, path);
    auto& banks = world().resource<SoundBankCache>().banks;
    // A bank loaded again keeps its first place in the list, and with it its rank in the search
    // order; "Props" and "props" count as one.
    if (std::none_of(banks.begin(), banks.end(), [&](const std::string& b) { return iequals(b, bank); }))
        banks.emplace_back(bank);
}

void WorldEngine::set_sound_volume(std::string_view name, int32_t level)
{
    // Levels outside 0 to 255 are clamped before scaling: 300 gives 1.0, -5 gives 0.0 and 51 gives
    // 0.2.
    const float volume = static_cast<float>(std::clamp(level, 0, 255)) / 255.0f;
    for (Entity e : sound_entities_where(world(), [&](const std::string& n) { return n == name; })) {
        // play_logic_sound spawns its entity without a sink. Until there is one, the volume goes
        // into the playback settings, so that a level set right after play_sound is not lost.
        if (auto* sink = world().find<AudioSink>(e)) {
            sink->set_volume(volume);
        } else if (auto* settings = world().find<PlaybackSettings>(e)) {
            settings->volume = volume;
        }
    }
}

void WorldEngine::request_music_track(std::string_view name)
{
    request_music(world(), name);
}

void WorldEngine::stop_music_track()
{
    stop_music(world());
}

}  // namespace vask
