// The movie player: the movie in progress, its start and the end of a movie
// that played over the scene. A movie is read whole and its sound track
// decoded at once into one in-memory WAVE sound; playback.hpp rewrites its
// picture frame by frame and reports its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bink/audio.hpp"
#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "platform/assets.hpp"
#include "platform/audio.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class Commands;
class Vfs;
class World;

// The movie in progress; at most one. An ended movie stays, inert, showing its
// last frame until clear_movie, finish_movie or the next start replaces it.
struct MoviePlayer {
    std::string name;           // as requested; emptied when the movie ends
    std::vector<uint8_t> data;  // the whole file; empty when it could not be read
    std::optional<BinkHeader> header;
    std::optional<BinkVideoDecoder> video;  // present exactly when the header is
    Handle<Image> image;                    // the picture the movie sprite shows
    uint64_t next_frame = 0;
    float elapsed = 0.0f;   // real seconds since the start
    float duration = 0.0f;  // frame count / frame rate; 0 without a usable rate
    bool over_scene = false;
    bool skip = false;   // a key or click asked to skip this frame
    bool ended = false;  // the end was reported (a movie without a name ends too)
};

// Both entities of a movie: its sprite and its sound.
struct MovieEntity {};

// Sprite depth of a movie over the scene (above everything the scene draws).
inline constexpr float kMovieOverSceneZ = 999.0f;

// The in-memory WAVE file of a decoded sound track: a 44-byte PCM header, then
// every sample. Sizes are 32-bit and wrap.
std::vector<uint8_t> movie_wave_file(const BinkAudio& audio);

// Reads "Movies/{name}.bik" (a missing game file layer counts as a missing
// file), spawns the movie's sprite and sound through `commands`, logs and
// traces the start, and inserts the MoviePlayer (replacing any other).
void start_movie(World& world, Commands& commands, std::string name, const Vfs* vfs, Assets<Image>& images,
                 Assets<AudioSource>& sounds, bool over_scene);

// The same from the whole world, applied at once; over the scene it first
// removes a movie that shows and pauses the world for the movie.
void start_movie(World& world, std::string name, bool over_scene);

// Frames per second of the header; 0 without a usable rate.
double movie_frame_rate(const BinkHeader& header);

// Removes a movie that played over the scene and resumes the world: true.
// Anything else (no movie, a full-screen one) is left alone: false.
bool finish_movie(World& world);

// Despawns the sprite and sound of any movie through `commands`.
void despawn_movie_entities(World& world, Commands& commands);

}  // namespace vask
