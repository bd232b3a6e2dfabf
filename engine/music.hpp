// Music and ambience. So far only the request a scene activation writes; the
// hooks music_on, music_off and sound_on stay empty until the player exists.
#pragma once

#include <string>

namespace vask {

class App;

struct MusicRequest {
    std::string ambience;  // channel 0
    std::string music;     // channel 1
};

struct MusicPlugin {
    void build(App& app) const;
};

}  // namespace vask
