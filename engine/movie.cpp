/*
 * Runs a requested movie through start, pause and end without showing a picture. Entering the
 * Movie state, or an Update with over_scene set, takes the name out of MovieRequest and calls
 * start_movie, which inserts MoviePlayer and pauses the world. play_movies then calls end_movie,
 * which picks the next boot step or queues on_movie_finished. A movie over a scene keeps its
 * MoviePlayer and the pause until finish_movie.
 */
#include "engine/movie.hpp"

#include <fmt/format.h>

#include <utility>

#include "engine/flow.hpp"
#include "engine/game_state.hpp"
#include "engine/trace.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kLog = "vask::movie";

void start_requested_full_screen(World& world)
{
    auto& request = world.resource<MovieRequest>();
    if (!request.requested) return;
    std::string name = std::move(*request.requested);
    request.requested.reset();
    start_movie(world, std::move(name), false);
}

void start_requested_movie(World& world)
{
    auto& request = world.resource<MovieRequest>();
    // The flag is cleared even when nothing starts, so a request made outside play does not start
    // over a later scene.
    const bool over = std::exchange(request.over_scene, false);
    if (!over || !is_playing(world) || !request.requested) return;
    std::string name = std::move(*request.requested);
    request.requested.reset();
    start_movie(world, std::move(name), true);
}

// The stand-in has no pictures: a movie ends in the frame it started.
void play_movies(World& world)
{
    const auto* player = world.get_resource<const MoviePlayer>();
    if (player && !player->ended) end_movie(world, false);
}

}  // namespace

void start_movie(World& world, std::string name, bool over_scene)
{
    trace_event(fmt::format("movie {}{}", name, over_scene ? " (overlay)" : ""));
    log_warn(kLog, "movie {}: no movie player yet", name);
    world.insert_resource(MoviePlayer{std::move(name), over_scene, false});
    pause_world(world, kPauseMovie);
}

void end_movie(World& world, bool skipped)
{
    auto* player = world.get_resource<MoviePlayer>();
    if (!player || player->ended) return;
    // Taken out first, because removing the resource below destroys the player that owns the
    // string.
    const std::string name = std::exchange(player->name, std::string());
    if (player->over_scene) {
        // Kept in the world, since finish_movie recognises an overlay by this resource; the flag
        // stops play_movies from ending it again.
        player->ended = true;
    } else {
        world.remove_resource<MoviePlayer>();
        resume_world(world, kPauseMovie);
    }
    auto& request = world.resource<MovieRequest>();
    if (request.boot_chain) {
        world.write_message(FlowStep{next_boot_step(request, name, skipped)});
        return;
    }
    world.commands().queue([name](World& w) { on_movie_finished(w, name); });
}

bool finish_movie(World& world)
{
    const auto* player = world.get_resource<const MoviePlayer>();
    if (!player || !player->over_scene) return false;
    world.remove_resource<MoviePlayer>();
    Commands commands = world.commands();
    for (Entity e : world.query<const MovieEntity>().entities()) commands.despawn_recursive(e);
    resume_world(world, kPauseMovie);
    return true;
}

void MoviePlugin::build(App& app) const
{
    app.add_systems(OnEnter(AppState::Movie), system("start_movie_full_screen", start_requested_full_screen));
    // Starting comes before playing, so a movie requested here also ends in this frame.
    app.add_systems(Update,
                    chain(system("start_requested_movie", start_requested_movie), system("play_movies", play_movies))
                        .after("apply_pending_scene"));
}

}  // namespace vask
