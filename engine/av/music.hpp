// Music and ambience: two looping background channels, A (ambience) and B
// (music), set from the scene's request and by the scene logic. The Music and
// Sound options act on them through three game hooks. No per-frame system:
// everything happens inside these calls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files/assets.hpp"
#include "platform/entity.hpp"

namespace vask {

class App;
class World;

enum class TrackChannel : uint8_t { A = 0, B = 1 };

// 'A' or 'B', as a channel is logged.
char channel_letter(TrackChannel channel);

// What the scene (and the logic, for the music) asked for. Stored as given,
// trimmed when applied; empty means none.
struct MusicRequest {
    std::string ambience_name;  // channel A
    std::string music_name;     // channel B
};

struct MusicChannel {
    std::string track_name;              // last started or attempted; empty: stopped
    std::optional<Entity> track_entity;  // none when nothing was spawned (e.g. not found)
};

struct MusicChannels {
    std::array<MusicChannel, 2> channels{};
    MusicChannel& operator[](TrackChannel c) { return channels[static_cast<size_t>(c)]; }
    const MusicChannel& operator[](TrackChannel c) const { return channels[static_cast<size_t>(c)]; }
};

// Marks a looping track entity. It survives scene changes and pauses with the world.
struct MusicTrack {};

// Archive names from the scene name: the area is the first two bytes ("zr"),
// the stem all but the last two ("zrmga" for "zrmga01"), each cut only on a
// character start.
std::string music_area(std::string_view scene);
std::string ambience_stem(std::string_view scene);
// "Music/{area}.omt" and "Sounds/{stem}.omt".
std::string music_archive_path(std::string_view scene);
std::string ambience_archive_path(std::string_view scene);

// The logic's request: the music name recorded, then the request applied.
void request_music(World& world, std::string_view name);
// Stops channel B and clears its name; the recorded request stays, so turning
// Music off and on again brings the track back.
void stop_music(World& world);
// Plays the recorded request: B first, then A. Game hook music_on.
void apply_music_request(World& world);
// Stops both channels and clears their names. Game hook music_off.
void stop_all_music(World& world);
// Restarts the ambience on A when it has no live entity, whatever the Music
// option. Game hook sound_on.
void keep_ambience(World& world);

// Plays `name` on the channel unless Music is off or the same name (ASCII case
// ignored) is already recorded there; an empty name stops the channel. A sound
// not found leaves the channel silent with the name recorded.
void play_music(World& world, TrackChannel channel, std::string_view name);
// Despawns the channel's entity if it still lives; the name stays.
void despawn_music_channel(World& world, TrackChannel channel);
// The WAV bytes of `name` in the archive at `archive_path`; none without game
// data, without the archive, or without a usable sound of that name.
SoundBytes find_audio_resource(World& world, std::string_view archive_path, std::string_view name);
// A looping track entity playing the bytes.
Entity spawn_track(World& world, const SoundBytes& bytes);

// Inserts MusicChannels and MusicRequest and registers the hooks music_on,
// music_off and sound_on.
struct MusicPlugin {
    void build(App& app) const;
};

}  // namespace vask
