#include "platform/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace vask {

void Mixer::play(std::shared_ptr<const Pcm> pcm, bool looping, std::shared_ptr<VoiceControl> control)
{
    std::lock_guard lock(mutex_);
    voices_.push_back({std::move(pcm), std::move(control), 0, looping});
}

size_t Mixer::voice_count() const
{
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::mix(std::span<int16_t> out)
{
    std::lock_guard lock(mutex_);
    acc_.assign(out.size(), 0);
    const size_t frames = out.size() / 2;
    for (Voice& v : voices_) {
        VoiceControl& c = *v.control;
        // Only the mixer still holds the control: the sink went with its
        // entity (a scene's sounds, a replaced music track), so the sound
        // ends with it. A looping voice would otherwise play, and keep its
        // samples, for the rest of the run.
        if (c.stopped.load(std::memory_order_relaxed) || v.control.use_count() == 1) {
            c.finished = true;
            continue;
        }
        if (c.paused.load(std::memory_order_relaxed)) continue;
        float vol = c.volume.load(std::memory_order_relaxed);
        if (!(vol >= 0.0f)) vol = 0.0f;  // NaN and negatives are silence
        // Fixed point keeps the inner loop integer; 1.0 = 65536.
        const int64_t gain = static_cast<int64_t>(std::min(vol, 16.0f) * 65536.0f);
        const size_t total = v.pcm->frames();
        size_t f = 0;
        while (f < frames) {
            if (v.pos >= total) {
                if (!v.looping || total == 0) break;
                v.pos = 0;
            }
            size_t n = std::min(frames - f, total - v.pos);
            const int16_t* src = v.pcm->samples.data() + v.pos * 2;
            int32_t* dst = acc_.data() + f * 2;
            for (size_t i = 0; i < n * 2; ++i) dst[i] += static_cast<int32_t>((src[i] * gain) >> 16);
            v.pos += n;
            f += n;
        }
        c.position.store(c.position.load(std::memory_order_relaxed) + f, std::memory_order_relaxed);
        if (!v.looping && v.pos >= total) c.finished = true;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.control->finished.load(std::memory_order_relaxed); });
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
}

}  // namespace vask
