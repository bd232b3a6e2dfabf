/*
 * Runs two looping tracks, channel B for the scene's music and channel A for its ambience.
 * MusicRequest holds the wanted names, and MusicChannels holds what each channel has taken up: a
 * track name and the entity that plays it. apply_music_request hands both names to play_music,
 * which looks for the sound in archives named after the current scene and spawns a track. The stop
 * functions leave MusicRequest alone, so the music_on hook can start the same tracks again.
 */
#include "engine/av/music.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kMusicLog = "vask::music";

bool is_char_start(char c)
{
    // UTF-8 continuation bytes have the top bits 10: 0xC3 starts a character, 0xA9 does not. The
    // name cuts below rely on this to keep characters whole.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

std::string loaded_scene_name(World& world)
{
    const auto* scene = world.get_resource<const CurrentScene>();
    return scene ? scene->name : std::string();
}

// A missing game state counts as Music on.
bool music_option_on(World& world)
{
    const auto* state = world.get_resource<const GameState>();
    return !state || state->option(GameOption::Music) != 0;
}

}  // namespace

char channel_letter(TrackChannel channel)
{
    return channel == TrackChannel::A ? 'A' : 'B';
}

std::string music_area(std::string_view scene)
{
    // "AB07a" gives "AB"; a name of up to two bytes, or one where the cut would split a character,
    // is kept whole.
    if (scene.size() > 2 && is_char_start(scene[2])) return std::string(scene.substr(0, 2));
    return std::string(scene);
}

std::string ambience_stem(std::string_view scene)
{
    // Unlike in music_area, a name of up to two bytes gives an empty result; "AB07a" gives "AB0".
    if (scene.size() <= 2) return {};
    const size_t cut = scene.size() - 2;
    return is_char_start(scene[cut]) ? std::string(scene.substr(0, cut)) : std::string(scene);
}

std::string music_archive_path(std::string_view scene)
{
    return fmt::format("Music/{}.omt", music_area(scene));
}

std::string ambience_archive_path(std::string_view scene)
{
    return fmt::format("Sounds/{}.omt", ambience_stem(scene));
}

void request_music(World& world, std::string_view name)
{
    world.resource<MusicRequest>().music_name = std::string(name);
    apply_music_request(world);
}

void stop_music(World& world)
{
    despawn_music_channel(world, TrackChannel::B);
    // The name has to go as well: if it stayed, play_music would take a later request for the same
    // track as already met and start nothing.
    world.resource<MusicChannels>()[TrackChannel::B].track_name.clear();
}

void apply_music_request(World& world)
{
    // Copies: play_music may touch the world's resources.
    const MusicRequest request = world.resource<const MusicRequest>();
    // A name made only of blanks is trimmed to empty, which stops the channel.
    play_music(world, TrackChannel::B, trim_ascii_space(request.music_name));
    play_music(world, TrackChannel::A, trim_ascii_space(request.ambience_name));
}

void stop_all_music(World& world)
{
    // Does not go through play_music with empty names, because that returns at once while Music is
    // off.
    for (const TrackChannel channel : {TrackChannel::A, TrackChannel::B}) {
        despawn_music_channel(world, channel);
        world.resource<MusicChannels>()[channel].track_name.clear();
    }
}

void keep_ambience(World& world)
{
    const std::string name(trim_ascii_space(world.resource<const MusicRequest>().ambience_name));
    if (name.empty()) return;
    const MusicChannel& a = world.resource<const MusicChannels>()[TrackChannel::A];
    // Whatever track is alive on channel A stays, even one of another name.
    if (a.track_entity && world.is_alive(*a.track_entity)) return;
    // Ambience archive only: this hook does not fall back to the music archive.
    const SoundBytes bytes = find_audio_resource(world, ambience_archive_path(loaded_scene_name(world)), name);
    if (!bytes) return;
    const Entity track = spawn_track(world, bytes);
    // The old entity is absent or dead here, so nothing needs despawning. The name is recorded
    // only once a sound was found, unlike in play_music.
    MusicChannel& channel = world.resource<MusicChannels>()[TrackChannel::A];
    channel.track_name = name;
    channel.track_entity = track;
}

void play_music(World& world, TrackChannel channel, std::string_view name)
{
    // While Music is off the channels are left alone and nothing is recorded;
    // MusicRequest keeps the wish for when it is switched on again.
    if (!music_option_on(world)) return;
    MusicChannel& slot = world.resource<MusicChannels>()[channel];
    if (name.empty()) {
        if (!slot.track_name.empty()) {
            despawn_music_channel(world, channel);
            world.resource<MusicChannels>()[channel].track_name.clear();
        }
        return;
    }
    // The same track (any letter case) keeps playing without a restart, even
    // when it was never found: asking again does not search again.
    if (iequals(name, slot.track_name)) return;
    despawn_music_channel(world, channel);
    // From here on a failed search leaves the channel with a name but no entity.
    world.resource<MusicChannels>()[channel].track_name = std::string(name);

    const std::string scene = loaded_scene_name(world);
    SoundBytes bytes;
    if (channel == TrackChannel::B) {
        bytes = find_audio_resource(world, music_archive_path(scene), name);
    } else {
        bytes = find_audio_resource(world, ambience_archive_path(scene), name);
        if (!bytes) bytes = find_audio_resource(world, music_archive_path(scene), name);
    }
    if (!bytes) {
        log_debug(kMusicLog, "music {}: {} not found for {}", channel_letter(channel), name, scene);
        return;
    }
    const Entity track = spawn_track(world, bytes);
    world.resource<MusicChannels>()[channel].track_entity = track;
    log_info(kMusicLog, "music {}: {}", channel_letter(channel), name);
}

void despawn_music_channel(World& world, TrackChannel channel)
{
    // The slot is emptied before the despawn, and the alive check covers a track that has already
    // gone. The track name stays, so callers clear or replace it themselves.
    const std::optional<Entity> entity = std::exchange(world.resource<MusicChannels>()[channel].track_entity, {});
    if (entity && world.is_alive(*entity)) world.despawn_recursive(*entity);
}

SoundBytes find_audio_resource(World& world, std::string_view archive_path, std::string_view name)
{
    const auto* vfs = world.get_resource<const Vfs>();
    // A scene without this archive is an ordinary null result, settled before the cache is asked
    // to load anything.
    if (!vfs || !vfs_exists(*vfs, archive_path)) return nullptr;
    const std::shared_ptr<const OmtArchive> archive =
        load_omt_cached(world.init_resource<OmtCache>(), *vfs, archive_path);
    if (!archive) return nullptr;
    return load_wav_sound(*archive, name);
}

Entity spawn_track(World& world, const SoundBytes& bytes)
{
    // bytes must not be null, as it is dereferenced here; keep_ambience and play_music return
    // earlier when nothing was found.
    Handle<AudioSource> source = world.resource<Assets<AudioSource>>().add(AudioSource{*bytes});
    return world.spawn(MusicTrack{}, AudioPlayer{std::move(source)}, PlaybackSettings::loop());
}

void MusicPlugin::build(App& app) const
{
    app.init_resource<MusicChannels>();
    app.init_resource<MusicRequest>();
    register_hook(app.world(), &GameHooks::music_on, apply_music_request, "MusicPlugin");
    register_hook(app.world(), &GameHooks::music_off, stop_all_music, "MusicPlugin");
    register_hook(app.world(), &GameHooks::sound_on, keep_ambience, "MusicPlugin");
}

}  // namespace vask
