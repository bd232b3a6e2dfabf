/*
 * Starts sounds for player entities, feeds mixed samples to an SDL device or a scratch buffer, and
 * cleans up after sounds that have ended. With a device open, SDL calls audio_callback, which
 * pulls from the Mixer outside the frame loop; without one, sync_audio pulls by itself. The frame
 * loop and the mixing meet in the Mixer and in the VoiceControl that a voice shares with its
 * entity's AudioSink. The device holds a raw pointer to the Mixer, so it must be closed before
 * that Mixer is released.
 */
#include "platform/audio.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/ecs.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

void audio_callback(void* user, Uint8* stream, int len)
{
    auto* mixer = static_cast<Mixer*>(user);
    // len counts bytes but the mixer takes samples: 1024 stereo frames arrive as 4096 bytes and
    // become a span of 2048 values.
    mixer->mix(std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2));
}

}  // namespace

AudioOutput& AudioOutput::operator=(AudioOutput&& o) noexcept
{
    if (this == &o) return *this;
    // The old device goes first, because its callback uses the Mixer that the next line may free.
    // The incoming device is undisturbed, as its Mixer keeps its heap address when ownership
    // moves.
    close_device();
    mixer = std::move(o.mixer);
    // Clearing the source's device fields keeps its destructor from closing the device taken over
    // here.
    device = std::exchange(o.device, false);
    device_id = std::exchange(o.device_id, 0);
    pending_frames = o.pending_frames;
    scratch = std::move(o.scratch);
    capture = o.capture;
    captured = std::move(o.captured);
    return *this;
}

AudioOutput::~AudioOutput()
{
    close_device();
}

void AudioOutput::close_device()
{
    if (device && device_id) {
        SDL_CloseAudioDevice(device_id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // After this reset a second call does nothing, so the destructor may follow an explicit close.
    device = false;
    device_id = 0;
}

void keeping_alsa_lines_out(const std::function<void()>& open)
{
#ifdef _WIN32
    open();
#else
    std::FILE* caught = std::tmpfile();
    if (!caught) return open();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    if (saved < 0 || dup2(fileno(caught), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        std::fclose(caught);
        return open();
    }
    open();
    // Flushed before stderr is restored, so text still buffered from open lands in the temporary
    // file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(caught);
    std::string line;
    // The extra test on line passes on a last line that lacks a newline: for "ALSA lib x\nfoo",
    // foo is printed once EOF arrives.
    for (int c = std::fgetc(caught); c != EOF || !line.empty(); c = std::fgetc(caught)) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (std::string_view(line).starts_with("ALSA lib "))
            log_debug("vask::audio", "{}", line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        line.clear();
        if (c == EOF) break;
    }
    std::fclose(caught);
#endif
}

bool open_audio_device(AudioOutput& out)
{
    int init = 0;
    keeping_alsa_lines_out([&] { init = SDL_InitSubSystem(SDL_INIT_AUDIO); });
    if (init != 0) {
        log_info("vask::audio", "no audio device ({}); running silent", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = out.mixer.get();
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = 0;
    // With no allowed changes SDL converts for the hardware, so the callback gets the 16-bit
    // stereo asked for.
    keeping_alsa_lines_out([&] { id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); });
    if (id == 0) {
        log_info("vask::audio", "no audio device ({}); running silent", SDL_GetError());
        // Balances the init above; close_device would skip it, since device is still false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    out.device = true;
    out.device_id = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void sync_audio(World& world)
{
    auto* out = world.get_resource<AudioOutput>();
    auto* sources = world.get_resource<const Assets<AudioSource>>();
    if (!out || !sources) return;
    AudioCache& cache = world.init_resource<AudioCache>();

    for (Entity e : world.query<const AudioPlayer>().without<AudioSink>().entities()) {
        const AudioPlayer& p = world.get<const AudioPlayer>(e);
        const PlaybackSettings* ps = world.find<const PlaybackSettings>(e);
        const PlaybackSettings settings = ps ? *ps : PlaybackSettings{};
        const AudioSource* src = sources->get(p.source);
        const AssetId id = p.source.id();
        std::shared_ptr<const Pcm> pcm;
        if (src && !cache.refused.contains(id)) {
            auto it = cache.decoded.find(id);
            if (it != cache.decoded.end()) {
                pcm = it->second;
            } else {
                auto decoded = decode_wav(src->bytes);
                if (auto* err = std::get_if<std::string>(&decoded)) {
                    log_warn("vask::audio", "sound {} not played: {}", id, *err);
                    cache.refused.insert(id);
                } else {
                    pcm = std::make_shared<const Pcm>(std::move(std::get<Pcm>(decoded)));
                    cache.decoded.emplace(id, pcm);
                }
            }
        }
        // Reached for a missing asset as well as a refused one. Without a sink the entity would
        // match the query again next time, hence the player is removed.
        if (!pcm) {
            // A sound that cannot play counts as ended at once, so nothing waits on it forever.
            if (settings.mode == PlaybackMode::Despawn)
                world.despawn(e);
            else
                world.remove<AudioPlayer>(e);
            continue;
        }
        auto control = std::make_shared<VoiceControl>();
        control->volume = settings.volume;
        control->paused = settings.paused;
        // Passed as a copy on purpose: the mixer ends a voice once it alone holds the control, and
        // the local reference covers the gap until the sink exists.
        out->mixer->play(pcm, settings.mode == PlaybackMode::Loop, control);
        world.insert(e, AudioSink(control));
    }

    // Null output: the mixer advances with the real clock so one-shot sounds end.
    if (!out->device) {
        const auto* real = world.get_resource<const Time<Real>>();
        // The fraction carries over: a delta of 1/64 s at 44100 Hz gives 689.0625 frames, so 689
        // are mixed and 0.0625 is kept.
        double frames = (real ? real->delta_secs_f64() : 0.0) * kMixRate + out->pending_frames;
        auto whole = static_cast<size_t>(std::floor(frames));
        out->pending_frames = frames - static_cast<double>(whole);
        // In chunks, so a long frame does not need a long buffer.
        while (whole > 0) {
            const size_t n = std::min<size_t>(whole, 4096);
            out->scratch.resize(n * 2);
            out->mixer->mix(out->scratch);
            if (out->capture) out->captured.insert(out->captured.end(), out->scratch.begin(), out->scratch.end());
            whole -= n;
        }
    }

    // Runs after the null output has mixed, so a sound that ended there is handled in the same
    // call.
    for (Entity e : world.query<const AudioSink>().entities()) {
        const AudioSink& sink = world.get<const AudioSink>(e);
        if (!sink.finished()) continue;
        const PlaybackSettings* ps = world.find<const PlaybackSettings>(e);
        const PlaybackMode mode = ps ? ps->mode : PlaybackMode::Once;
        if (mode == PlaybackMode::Despawn) {
            world.despawn(e);
        } else if (mode == PlaybackMode::Remove) {
            world.remove<AudioSink>(e);
            // The player has to go with the sink, or the sound would start again at the next sync.
            world.remove<AudioPlayer>(e);
        }
    }

    // Decoded sounds whose asset is gone are not needed again.
    std::erase_if(cache.decoded, [&](const auto& kv) { return !sources->contains(kv.first); });
}

}  // namespace vask
