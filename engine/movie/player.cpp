#include "engine/movie.hpp"

#include <fmt/format.h>

#include <span>
#include <utility>

#include "engine/flow.hpp"
#include "engine/game_state.hpp"
#include "engine/trace.hpp"
#include "engine/vfs.hpp"
#include "platform/app.hpp"
#include "platform/base/arith.hpp"
#include "platform/base/bytes.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

constexpr std::string_view kLog = "vask::movie";
constexpr uint32_t kFallbackWidth = 640;
constexpr uint32_t kFallbackHeight = 480;

double frame_rate(const BinkHeader& header)
{
    if (header.frame_rate_den == 0) return 0.0;
    return static_cast<double>(header.frame_rate_num) / static_cast<double>(header.frame_rate_den);
}

void despawn_movie_entities(World& world, Commands& commands)
{
    for (Entity e : world.query<const MovieEntity>().entities()) commands.despawn_recursive(e);
}

// The player ready to insert; the sprite and the sound are spawned through `commands`.
MoviePlayer open_movie(Commands& commands, std::string name, const Vfs* vfs, Assets<Image>& images,
                       Assets<AudioSource>& sounds, bool over_scene)
{
    MoviePlayer player;
    player.over_scene = over_scene;
    if (name.empty()) {
        // Nothing names a file: play it as a missing movie so the flow goes on.
        log_warn(kLog, "movie request without a name: nothing to play");
    } else {
        const std::string path = fmt::format("Movies/{}.bik", name);
        bool read = false;
        if (vfs) {
            if (auto bytes = vfs_read(*vfs, path)) {
                player.data = std::move(*bytes);
                read = true;
            }
        }
        if (!read) log_warn(kLog, "movie {}: not found (copy the CD's Movies folder into the game folder)", name);
        auto header = parse_bink_header(player.data);
        if (header) {
            player.header = std::move(*header);
        } else {
            log_warn(kLog, "movie {}: {}", name, header.error().message());
        }
    }

    uint32_t width = kFallbackWidth;
    uint32_t height = kFallbackHeight;
    if (player.header) {
        player.video.emplace(bink_video_decoder_new(*player.header));
        const double rate = frame_rate(*player.header);
        if (rate > 0.0) player.duration = static_cast<float>(static_cast<double>(player.header->frame_count()) / rate);
        width = player.header->width;
        height = player.header->height;
    }

    std::vector<uint8_t> black(size_t{width} * height * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    player.image = images.add(Image::from_pixels(width, height, std::move(black)));
    commands.spawn(Sprite{player.image}, Transform::from_xyz(0.0f, 0.0f, over_scene ? kMovieOverSceneZ : 0.0f),
                   MovieEntity{});

    if (player.header && !player.header->audio_tracks.empty()) {
        auto audio = decode_audio_track(*player.header, player.data, 0);
        if (audio) {
            Handle<AudioSource> sound = sounds.add(AudioSource{movie_wave_file(*audio)});
            commands.spawn(AudioPlayer{std::move(sound)}, PlaybackSettings::despawn(), MovieEntity{}, KeepPlaying{});
        } else {
            log_warn(kLog, "movie {}: audio: {}", name, audio.error().message());
        }
    }

    log_info(kLog, "movie {}: {:.1f}s{}", name, player.duration, over_scene ? " (over the scene)" : "");
    trace_event(fmt::format("movie {}{}", name, over_scene ? " (overlay)" : ""));
    player.name = std::move(name);
    return player;
}

// Decodes the frames due by now; a bad frame stops decoding for good and the
// last good frame stays on show.
void decode_due_frames(MoviePlayer& player, Assets<Image>& images)
{
    const BinkHeader& header = *player.header;
    const double position = frame_rate(header) * static_cast<double>(player.elapsed);
    uint64_t target = saturating_cast<uint64_t>(position);
    if (target < UINT64_MAX) ++target;
    target = std::min(target, header.frame_count());

    Image* image = nullptr;
    bool image_looked_up = false;
    BinkFramePackets packets;
    while (player.next_frame < target) {
        BinkStatus status = split_frame_packets(header, player.data, player.next_frame, packets);
        if (status) status = decode_video_frame(*player.video, packets.video);
        if (!status) {
            log_warn(kLog, "movie {}: frame {}: {}", player.name, player.next_frame, status.error().message());
            player.next_frame = header.frame_count();
            break;
        }
        // Written straight into the picture: it holds the last frame that decoded whole.
        if (!image_looked_up) {
            image = images.get_mut(player.image);
            image_looked_up = true;
            if (image && (image->levels.size() != 1 || image->width != player.video->width ||
                          image->height != player.video->height))
                image = nullptr;
        }
        if (image) write_rgba(*player.video, std::span<uint8_t>(image->levels[0]));
        ++player.next_frame;
    }
}

// The movie is over (skipped or run out): hand control back to the flow.
void report_end(World& world, Commands& commands, MoviePlayer& player, bool skipped)
{
    const std::string name = std::exchange(player.name, std::string());
    player.ended = true;
    MovieRequest& request = world.resource<MovieRequest>();
    if (request.boot_chain) {
        world.write_message(FlowStep{next_boot_step(request, name, skipped)});
        return;
    }
    commands.queue([name](World& w) { on_movie_finished(w, name); });
}

}  // namespace

std::vector<uint8_t> movie_wave_file(const BinkAudio& audio)
{
    const uint32_t n = static_cast<uint32_t>(audio.samples.size());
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

void start_movie(Commands& commands, std::string name, const Vfs* vfs, Assets<Image>& images,
                 Assets<AudioSource>& sounds, bool over_scene)
{
    commands.insert_resource(open_movie(commands, std::move(name), vfs, images, sounds, over_scene));
}

void start_movie(World& world, std::string name, bool over_scene)
{
    Commands commands = world.commands();
    if (over_scene) despawn_movie_entities(world, commands);
    start_movie(commands, std::move(name), world.get_resource<const Vfs>(), world.resource<Assets<Image>>(),
                world.resource<Assets<AudioSource>>(), over_scene);
    if (over_scene) commands.queue([](World& w) { pause_world(w, kPauseMovie); });
    world.flush_commands();
}

void end_movie(World& world, bool skipped)
{
    auto* player = world.get_resource<MoviePlayer>();
    if (!player || player->ended) return;
    Commands commands = world.commands();
    report_end(world, commands, *player, skipped);
}

bool finish_movie(World& world)
{
    const auto* player = world.get_resource<const MoviePlayer>();
    if (!player || !player->over_scene) return false;
    world.remove_resource<MoviePlayer>();
    for (Entity e : world.query<const MovieEntity>().entities()) world.despawn_recursive(e);
    resume_world(world, kPauseMovie);
    return true;
}

void start_entered_movie(World& world, Commands& commands)
{
    const auto& requested = world.resource<const MovieRequest>().requested;
    start_movie(commands, requested.value_or(std::string()), world.get_resource<const Vfs>(),
                world.resource<Assets<Image>>(), world.resource<Assets<AudioSource>>(), false);
}

void read_movie_input(World& world)
{
    auto* player = world.get_resource<MoviePlayer>();
    if (!player) return;
    auto& keys = world.resource<ButtonInput<KeyCode>>();
    auto& mouse = world.resource<ButtonInput<MouseButton>>();
    if (!keys.get_just_pressed().empty() || mouse.just_pressed(MouseButton::Left)) player->skip = true;
    // The scene under the movie must see no key or click, the skipping one included.
    if (player->over_scene) {
        keys.reset_all();
        mouse.reset_all();
    }
}

void start_requested_movie(World& world, Commands& commands)
{
    MovieRequest& request = world.resource<MovieRequest>();
    const bool over = std::exchange(request.over_scene, false);
    if (!over || !is_playing(world)) return;
    despawn_movie_entities(world, commands);
    start_movie(commands, request.requested.value_or(std::string()), world.get_resource<const Vfs>(),
                world.resource<Assets<Image>>(), world.resource<Assets<AudioSource>>(), true);
    commands.queue([](World& w) { pause_world(w, kPauseMovie); });
}

void follow_scene_camera(World& world)
{
    const auto* player = world.get_resource<const MoviePlayer>();
    if (!player || !player->over_scene) return;
    const auto camera = world.query<const Camera2d, const Transform>().without<MovieEntity>().first();
    if (!camera) return;
    const glm::vec3 at = world.get<const Transform>(*camera).translation;
    world.query<Transform>().with<MovieEntity>().each([&](Transform& t) {
        t.translation.x = at.x;
        t.translation.y = at.y;
    });
}

void advance_movie_frames(World& world, Commands& commands)
{
    MoviePlayer& player = world.resource<MoviePlayer>();
    if (player.ended) return;
    player.elapsed += world.resource<const Time<Real>>().delta_secs();
    if (player.header && player.video) decode_due_frames(player, world.resource<Assets<Image>>());
    const bool skipped = std::exchange(player.skip, false);
    if (skipped || player.elapsed >= player.duration) report_end(world, commands, player, skipped);
}

void clear_movie(World& world, Commands& commands)
{
    despawn_movie_entities(world, commands);
    commands.remove_resource<MoviePlayer>();
}

void MoviePlugin::build(App& app) const
{
    app.add_systems(OnEnter(AppState::Movie), system("start_entered_movie", start_entered_movie));
    app.add_systems(
        PreUpdate,
        system("read_movie_input", read_movie_input).after(kCollectInput).run_if(resource_exists<MoviePlayer>()));
    app.add_systems(Update,
                    chain(system("start_requested_movie", start_requested_movie),
                          system("follow_scene_camera", follow_scene_camera),
                          system("advance_movie_frames", advance_movie_frames).run_if(resource_exists<MoviePlayer>()))
                        .after("apply_pending_scene"));
    app.add_systems(OnExit(AppState::Movie), system("clear_movie", clear_movie));
    app.add_systems(OnExit(AppState::Playing), system("finish_movie", [](World& world) { (void)finish_movie(world); }));
}

}  // namespace vask
