// Pausing: a set of reasons (window focus, movie, menu); while any is set the
// game's virtual time stands still and playing sounds pause, except those
// marked KeepPlaying.
#pragma once

#include <cstdint>

namespace vask {

class World;

inline constexpr uint8_t kPauseFocus = 1;
inline constexpr uint8_t kPauseMovie = 2;
inline constexpr uint8_t kPauseMenu = 4;

struct PauseReasons {
    uint8_t bits = 0;
};

// A sound that keeps playing while the world is paused.
struct KeepPlaying {};
// A sound the world pause paused; only these are resumed.
struct PausedByWorld {};

// PauseReasons and the cursor over focus messages, made at build time so that
// no focus change is missed.
void init_pause(World& world);

void pause_world(World& world, uint8_t bits);
void resume_world(World& world, uint8_t bits);

// Systems of GameStatePlugin (Update, every state).
void focus_pause_system(World& world);
void pause_audio_system(World& world);

}  // namespace vask
