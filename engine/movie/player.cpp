/*
 * Opens a movie file and builds what playback needs: the parsed header, the video decoder, a black
 * picture on a sprite and the sound track as a WAVE file. Failures to read or parse are logged and
 * still yield a player, with duration 0, so the flow goes on. The sprite and sound carry
 * MovieEntity, by which despawn_movie_entities and finish_movie find them. The pause set for a
 * movie over the scene is lifted by finish_movie.
 */
#include "engine/movie/player.hpp"

#include <fmt/format.h>

#include <span>
#include <utility>

#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/pause.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

constexpr std::string_view kMoviePlayerLog = "vask::movie";
// Picture size for a movie without a parsed header.
constexpr uint32_t kFallbackWidth = 640;
constexpr uint32_t kFallbackHeight = 480;

// Why the movie file at `path` could not be read, pointing at what is really missing.
std::string movie_missing_reason(const Vfs& vfs, std::string_view path, const IoError& error)
{
    // The hints below fit a missing file alone; other errors speak for themselves.
    if (error.kind != IoError::Kind::NotFound) return error.text();
    // The installer leaves the movies on the CD; a game without any has that to mend.
    if (vfs_list(vfs, "Movies/").empty()) return "not found (copy the CD's Movies folder into the game folder)";
    return fmt::format("{} is not in the game's Movies folder", path);
}

// The player ready to insert; the sprite and the sound are spawned through `commands`.
MoviePlayer open_movie(World& world, Commands& commands, std::string name, const Vfs* vfs, Assets<Image>& images,
                       Assets<AudioSource>& sounds, bool over_scene)
{
    MoviePlayer player;
    player.over_scene = over_scene;
    if (name.empty()) {
        // Nothing names a file: play it as a missing movie so the flow goes on.
        log_warn(kMoviePlayerLog, "movie request without a name: nothing to play");
    } else {
        const std::string path = fmt::format("Movies/{}.bik", name);
        if (!vfs) {
            log_warn(kMoviePlayerLog, "movie {}: no game data is open", name);
        } else if (auto bytes = vfs_read(*vfs, path)) {
            player.data = std::move(*bytes);
        } else {
            log_warn(kMoviePlayerLog, "movie {}: {}", name, movie_missing_reason(*vfs, path, bytes.error()));
        }
        // Runs on empty data too when the read failed; an error here leaves header and video
        // unset.
        auto header = parse_bink_header(player.data);
        if (header) {
            player.header = std::move(*header);
        } else {
            log_warn(kMoviePlayerLog, "movie {}: {}", name, header.error().message());
        }
    }

    uint32_t width = kFallbackWidth;
    uint32_t height = kFallbackHeight;
    if (player.header) {
        player.video.emplace(bink_video_decoder_new(*player.header));
        const double rate = movie_frame_rate(*player.header);
        // 300 frames at 30 per second last 10 s. Without a usable rate the duration stays 0, which
        // ends the movie on its first advance.
        if (rate > 0.0) player.duration = static_cast<float>(static_cast<double>(player.header->frame_count()) / rate);
        width = player.header->width;
        height = player.header->height;
    }

    // Black until the first frame is converted; 640 by 480 takes 1228800 bytes. Widening width to
    // size_t first keeps the product from wrapping at 32 bits.
    std::vector<uint8_t> black(size_t{width} * height * 4, 0);
    // Sets the alpha byte of each pixel; zero would leave the picture transparent.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    player.image = images.add(Image::from_pixels(width, height, std::move(black), ImageSampler::nearest()));
    commands.spawn(Sprite{player.image}, Transform::from_xyz(0.0f, 0.0f, over_scene ? kMovieOverSceneZ : 0.0f),
                   MovieEntity{});

    if (player.header && !player.header->audio_tracks.empty()) {
        // Only track 0 is played; when it fails to decode, the movie runs silent.
        auto audio = decode_audio_track(*player.header, player.data, 0);
        if (audio) {
            Handle<AudioSource> sound = sounds.add(AudioSource{movie_wave_file(*audio)});
            commands.spawn(AudioPlayer{std::move(sound)}, PlaybackSettings::despawn(), MovieEntity{}, KeepPlaying{});
        } else {
            log_warn(kMoviePlayerLog, "movie {}: audio: {}", name, audio.error().message());
        }
    }

    log_info(kMoviePlayerLog, "movie {}: {:.1f}s{}", name, player.duration, over_scene ? " (over the scene)" : "");
    trace_event(world, fmt::format("movie {}{}", name, over_scene ? " (overlay)" : ""));
    // Moved last, as the log and trace lines above still read it.
    player.name = std::move(name);
    return player;
}

}  // namespace

double movie_frame_rate(const BinkHeader& header)
{
    // Guards the division; 30000 over 1001 gives about 29.97.
    if (header.frame_rate_den == 0) return 0.0;
    return static_cast<double>(header.frame_rate_num) / static_cast<double>(header.frame_rate_den);
}

std::vector<uint8_t> movie_wave_file(const BinkAudio& audio)
{
    const uint32_t n = static_cast<uint32_t>(audio.samples.size());
    // Two bytes for each 16-bit sample: 1000 samples give 2000 data bytes and a RIFF size of 2036,
    // which counts the 44-byte header less the 8 bytes of the RIFF tag and the size itself.
    const uint32_t data_bytes = n * 2u;
    ByteWriter w;
    w.bytes().reserve(44 + audio.samples.size() * 2);
    w.put_string("RIFF");
    w.put<uint32_t>(data_bytes + 36u);
    w.put_string("WAVE");
    w.put_string("fmt ");
    w.put<uint32_t>(16);
    w.put<uint16_t>(1);
    w.put<uint16_t>(audio.channels);
    w.put<uint32_t>(audio.sample_rate);
    // Bytes per second: 44100 Hz in stereo gives 176400, and the block size below is 4.
    w.put<uint32_t>(audio.sample_rate * uint32_t{audio.channels} * 2u);
    w.put<uint16_t>(static_cast<uint16_t>(audio.channels * 2u));
    w.put<uint16_t>(16);
    w.put_string("data");
    w.put<uint32_t>(data_bytes);
    std::vector<uint8_t>& out = w.bytes();
    const size_t at = out.size();
    out.resize(at + audio.samples.size() * 2);
    for (size_t i = 0; i < audio.samples.size(); ++i) store_le<int16_t>(out.data() + at + i * 2, audio.samples[i]);
    return w.take();
}

void start_movie(World& world, Commands& commands, std::string name, const Vfs* vfs, Assets<Image>& images,
                 Assets<AudioSource>& sounds, bool over_scene)
{
    commands.insert_resource(open_movie(world, commands, std::move(name), vfs, images, sounds, over_scene));
}

void start_movie(World& world, std::string name, bool over_scene)
{
    Commands commands = world.commands();
    // The query behind this runs now, before the new movie is spawned, so only the old movie's
    // entities are queued for removal.
    if (over_scene) despawn_movie_entities(world, commands);
    start_movie(world, commands, std::move(name), world.get_resource<const Vfs>(), world.resource<Assets<Image>>(),
                world.resource<Assets<AudioSource>>(), over_scene);
    if (over_scene) commands.queue([](World& w) { pause_world(w, kPauseMovie); });
    // Applies the queued removal, spawns, insertion and pause before returning.
    world.flush_commands();
}

void despawn_movie_entities(World& world, Commands& commands)
{
    for (Entity e : world.query<const MovieEntity>().entities()) commands.despawn_recursive(e);
}

bool finish_movie(World& world)
{
    const auto* player = world.get_resource<const MoviePlayer>();
    if (!player || !player->over_scene) return false;
    world.remove_resource<MoviePlayer>();
    // Despawned at once rather than through commands, so nothing of the movie is left when the
    // world resumes.
    for (Entity e : world.query<const MovieEntity>().entities()) world.despawn_recursive(e);
    resume_world(world, kPauseMovie);
    return true;
}

}  // namespace vask
