// Movie playback: the boot chain's logo movies and other full-screen movies in
// the Movie state, and movies over a running scene in Playing. The picture is
// rewritten frame by frame as real time passes; any key or a left click skips
// the movie. At the end control goes back to the flow.
#pragma once

namespace vask {

class App;
class Commands;
class World;

// Ends the playing movie now, as a skip or at its natural end: the next boot
// step while the boot chain runs, else on_movie_finished (deferred).
void end_movie(World& world, bool skipped);

// Systems, registered by MoviePlugin.
void start_entered_movie(World& world, Commands& commands);    // OnEnter(Movie)
void read_movie_input(World& world);                           // PreUpdate, after input is collected
void start_requested_movie(World& world, Commands& commands);  // Update, chained with the two below
void follow_scene_camera(World& world);
void advance_movie_frames(World& world, Commands& commands);
void clear_movie(World& world, Commands& commands);  // OnExit(Movie)

struct MoviePlugin {
    void build(App& app) const;
};

}  // namespace vask
