// The software mixer: voices of decoded sounds summed into 44,100 Hz stereo
// s16. The audio device's thread (or the null backend) pulls samples; the game
// controls each voice through its shared VoiceControl without locking.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/wav.hpp"

namespace vask {

struct VoiceControl {
    std::atomic<bool> paused{false};
    std::atomic<float> volume{1.0f};
    std::atomic<bool> stopped{false};
    std::atomic<bool> finished{false};  // set by the mixer at the end (or on stop)
    std::atomic<uint64_t> position{0};  // frames played, for tests
};

class Mixer {
public:
    // Starts a voice; the control decides pause and volume from now on. The
    // voice ends when the control is stopped, or when the mixer is left as
    // its only holder (whoever controlled it is gone).
    void play(std::shared_ptr<const Pcm> pcm, bool looping, std::shared_ptr<VoiceControl> control);

    // Mixes `out.size() / 2` stereo frames, replacing its content.
    void mix(std::span<int16_t> out);

    size_t voice_count() const;

private:
    struct Voice {
        std::shared_ptr<const Pcm> pcm;
        std::shared_ptr<VoiceControl> control;
        size_t pos = 0;
        bool looping = false;
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<int32_t> acc_;
};

}  // namespace vask
