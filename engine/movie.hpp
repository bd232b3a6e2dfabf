// The movie player. Until the player with its decoder exists, a stand-in plays
// every movie for no time at all: it starts, pauses the world, and ends in the
// same frame, so the boot chain and the movie ends run as they will later.
#pragma once

#include <string>
#include <string_view>

namespace vask {

class App;
class World;

// The movie that plays; absent when none does.
struct MoviePlayer {
    std::string name;
    bool over_scene = false;
    bool ended = false;  // an ended movie over a scene waits for finish_movie
};

// Entities of a movie shown over a scene.
struct MovieEntity {};

// Starts `name` (full-screen, or over the running scene).
void start_movie(World& world, std::string name, bool over_scene);
// The end (or skip) of the playing movie: the next boot step, or on_movie_finished.
void end_movie(World& world, bool skipped);
// Ends and cleans up a movie that played over the scene; false when there was none.
bool finish_movie(World& world);

struct MoviePlugin {
    void build(App& app) const;
};

}  // namespace vask
