/*
 * Drives the MoviePlayer resource from start to end. A start system opens the requested movie,
 * read_movie_input turns a key or left click into the skip flag, and advance_movie_frames adds
 * real time, decodes the frames due and reports the end. The end either writes the next boot step
 * or queues on_movie_finished. Once ended is set, frames no longer advance, but the player stays
 * until it is removed or replaced.
 */
#include "engine/movie/playback.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/arith.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/files/vfs.hpp"
#include "engine/movie/boot.hpp"
#include "engine/movie/player.hpp"
#include "engine/state/app_state.hpp"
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

constexpr std::string_view kPlaybackLog = "vask::movie";

// Decodes the frames due by now and shows the newest; a bad frame stops
// decoding for good and the picture shown before it stays.
void decode_due_frames(MoviePlayer& player, Assets<Image>& images)
{
    // The caller has checked that header and video are both present.
    const BinkHeader& header = *player.header;
    const double position = movie_frame_rate(header) * static_cast<double>(player.elapsed);
    uint64_t target = saturating_cast<uint64_t>(position);
    // Frame 0 is due at time zero, hence the one added: at 15 frames per second and 0.5 s the
    // position is 7.5, so target becomes 8 and frames 0 to 7 are due. The test keeps a saturated
    // value from wrapping to 0.
    if (target < UINT64_MAX) ++target;
    target = std::min(target, header.frame_count());

    bool decoded = false;
    BinkFramePackets packets;
    // After a slow frame several may be due; they all pass through the decoder in order, since
    // later frames can build on earlier ones.
    while (player.next_frame < target) {
        BinkStatus status = split_frame_packets(header, player.data, player.next_frame, packets);
        if (status) status = decode_video_frame(*player.video, packets.video);
        if (!status) {
            log_warn(kPlaybackLog, "movie {}: frame {}: {}", player.name, player.next_frame, status.error().message());
            // Makes the loop condition false from now on; time still runs, so the movie ends at
            // its usual duration.
            player.next_frame = header.frame_count();
            // The planes hold part of the bad frame: the picture keeps the last frame converted.
            return;
        }
        decoded = true;
        ++player.next_frame;
    }
    if (!decoded) return;
    // Only the newest of the frames decoded now is shown, so only it is converted.
    Image* image = images.get_mut(player.image);
    // The conversion fills the image's buffer in place, so the image must still exist and match
    // the decoder's size.
    if (image && image->levels.size() == 1 && image->width == player.video->width &&
        image->height == player.video->height)
        write_rgba(*player.video, std::span<uint8_t>(image->levels[0]));
}

// The movie is over (skipped or run out): hand control back to the flow.
void report_end(World& world, Commands& commands, MoviePlayer& player, bool skipped)
{
    // The name moves into a local for the boot step or the queued lambda; ended then stops a
    // second report.
    const std::string name = std::exchange(player.name, std::string());
    player.ended = true;
    MovieRequest& request = world.resource<MovieRequest>();
    if (request.boot_chain) {
        world.write_message(next_boot_step(request, name, skipped));
        return;
    }
    commands.queue([name](World& w) { on_movie_finished(w, name); });
}

}  // namespace

void end_movie(World& world, bool skipped)
{
    auto* player = world.get_resource<MoviePlayer>();
    if (!player || player->ended) return;
    Commands commands = world.commands();
    report_end(world, commands, *player, skipped);
}

void start_entered_movie(World& world, Commands& commands)
{
    // A missing name becomes an empty one, which start_movie turns into a movie of zero duration,
    // so the flow still moves on.
    const auto& requested = world.resource<const MovieRequest>().requested;
    start_movie(world, commands, requested.value_or(std::string()), world.get_resource<const Vfs>(),
                world.resource<Assets<Image>>(), world.resource<Assets<AudioSource>>(), false);
}

void read_movie_input(World& world)
{
    auto* player = world.get_resource<MoviePlayer>();
    if (!player) return;
    auto& keys = world.resource<ButtonInput<KeyCode>>();
    auto& mouse = world.resource<ButtonInput<MouseButton>>();
    // Latched here in PreUpdate and consumed by advance_movie_frames in Update.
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
    start_movie(world, commands, request.requested.value_or(std::string()), world.get_resource<const Vfs>(),
                world.resource<Assets<Image>>(), world.resource<Assets<AudioSource>>(), true);
    commands.queue([](World& w) { pause_world(w, kPauseMovie); });
}

void follow_scene_camera(World& world)
{
    const auto* player = world.get_resource<const MoviePlayer>();
    if (!player || !player->over_scene) return;
    // The scene camera draws the default layer; the overlay camera has layers of its own.
    const auto camera = world.query<const Camera2d, const Transform>().without<MovieEntity, RenderLayers>().first();
    if (!camera) return;
    const glm::vec3 at = world.get<const Transform>(*camera).translation;
    // Only x and y follow, so the sprite keeps the depth that puts it above the scene.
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
    // Checked after decoding, so the frames due now are shown before the end is reported. A
    // duration of 0 ends the movie on its first pass here.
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
        system(frame::kReadMovieInput, read_movie_input).after(kCollectInput).run_if(resource_exists<MoviePlayer>()));
    // The run_if is needed because advance_movie_frames fetches MoviePlayer as a resource that
    // must exist; follow_scene_camera tests for it itself.
    app.add_systems(Update,
                    chain(system("start_requested_movie", start_requested_movie),
                          system("follow_scene_camera", follow_scene_camera),
                          system("advance_movie_frames", advance_movie_frames).run_if(resource_exists<MoviePlayer>()))
                        .after(frame::kApplyPendingScene));
    app.add_systems(OnExit(AppState::Movie), system("clear_movie", clear_movie));
    // Leaving the scene ends an overlay that still plays, so its entities and its pause do not
    // carry over.
    app.add_systems(OnExit(AppState::Playing), system("finish_movie", [](World& world) { (void)finish_movie(world); }));
}

}  // namespace vask
