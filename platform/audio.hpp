// Sound entities: an AudioPlayer with PlaybackSettings starts at the next
// audio sync and gets an AudioSink to control it. Sounds are WAV bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/assets.hpp"
#include "platform/audio_mixer.hpp"

namespace vask {

class World;

// A sound asset: the bytes of a WAV file, decoded when first played.
struct AudioSource {
    std::vector<uint8_t> bytes{};
};

struct AudioPlayer {
    Handle<AudioSource> source{};
};

enum class PlaybackMode : uint8_t {
    Once,     // plays to the end; the entity keeps its finished sink
    Loop,     // repeats until stopped or despawned
    Despawn,  // plays once, then the entity is despawned
    Remove,   // plays once, then AudioPlayer and AudioSink are removed
};

struct PlaybackSettings {
    PlaybackMode mode = PlaybackMode::Once;
    float volume = 1.0f;  // linear
    bool paused = false;

    static PlaybackSettings once() { return {}; }
    static PlaybackSettings loop() { return {PlaybackMode::Loop}; }
    static PlaybackSettings despawn() { return {PlaybackMode::Despawn}; }
    static PlaybackSettings remove() { return {PlaybackMode::Remove}; }
    PlaybackSettings with_volume(float v) const
    {
        PlaybackSettings s = *this;
        s.volume = v;
        return s;
    }
    PlaybackSettings with_paused(bool p) const
    {
        PlaybackSettings s = *this;
        s.paused = p;
        return s;
    }
};

// Control of one playing sound; the mixer sees changes at once.
class AudioSink {
public:
    explicit AudioSink(std::shared_ptr<VoiceControl> c) : c_(std::move(c)) {}
    void pause() { c_->paused = true; }
    void play() { c_->paused = false; }
    bool is_paused() const { return c_->paused; }
    void set_volume(float v) { c_->volume = v; }
    float volume() const { return c_->volume; }
    // Ends the sound for good.
    void stop() { c_->stopped = true; }
    // The sound has ended (or was stopped).
    bool finished() const { return c_->finished || c_->stopped; }
    // Frames of 44.1 kHz output played so far.
    uint64_t position() const { return c_->position; }

private:
    std::shared_ptr<VoiceControl> c_;
};

// Resource: where mixed samples go.
struct AudioOutput {
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    bool device = false;  // an SDL device pulls from the mixer
    uint32_t device_id = 0;
    double pending_frames = 0;  // null output: fractional frames owed
    std::vector<int16_t> scratch{};
    // Null output only: every mixed sample, for tests (off unless set).
    bool capture = false;
    std::vector<int16_t> captured{};

    AudioOutput() = default;
    AudioOutput(AudioOutput&& o) noexcept { *this = std::move(o); }
    AudioOutput& operator=(AudioOutput&& o) noexcept;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();
    void close_device();
};

// Resource: decoded sounds by asset id, and sounds already refused.
struct AudioCache {
    std::unordered_map<AssetId, std::shared_ptr<const Pcm>> decoded{};
    std::unordered_set<AssetId> refused{};
};

// Opens the SDL audio device for `out`; false (and one INFO line) when there
// is none, leaving `out` a null output.
bool open_audio_device(AudioOutput& out);

// Runs `open` with standard error caught, then passes on what it wrote there
// but for the ALSA library's own lines ("ALSA lib ..."), which go to the debug
// log: without a sound card it prints nine of them on every start.
void keeping_alsa_lines_out(const std::function<void()>& open);

// AudioSync: starts new players, applies the end of finished sounds and, for a
// null output, mixes as many frames as the real clock advanced.
void sync_audio(World& world);

}  // namespace vask
