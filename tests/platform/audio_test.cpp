/*
 * Follows sound from WAV bytes to mixed output: decoding into stereo samples at the mix rate,
 * summing voices in the mixer, and the entities that start, steer and end those voices. Most
 * entity tests step a headless app whose null output advances by a fixed 441 frames per update,
 * which makes every position and sample predictable. The device tests at the end set SDL
 * environment variables for the whole process, so what they set must come before the device is
 * opened.
 */
#include "platform/audio.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/bytes.hpp"
#include "platform/log.hpp"
#include "tests/platform/media_fixture.hpp"

namespace vask {
namespace {

// Packs samples as they lie in a WAV data chunk, low byte first: 0x1234 becomes 0x34, 0x12.
std::vector<uint8_t> s16(std::initializer_list<int16_t> v)
{
    ByteWriter w;
    for (int16_t s : v) w.put<int16_t>(s);
    return w.take();
}

// A canonical file laid out by hand: 44-byte header, then the samples.
TEST(Wav, decodes_a_hand_made_file_byte_for_byte)
{
    // The RIFF size of 40 is the 36 header bytes after that field plus 4 bytes of samples. The
    // byte rate 0x0002B110 is 176,400, or 44,100 frames of 4 bytes.
    const std::vector<uint8_t> file = {
        'R',  'I',  'F',  'F', 40, 0, 0,  0, 'W',  'A',  'V',  'E',                    // RIFF, size, WAVE
        'f',  'm',  't',  ' ', 16, 0, 0,  0, 1,    0,    2,    0,   0x44, 0xAC, 0, 0,  // fmt: PCM, 2 ch, 44100
        0x10, 0xB1, 0x02, 0,   4,  0, 16, 0,                                           // byte rate, align 4, 16 bits
        'd',  'a',  't',  'a', 4,  0, 0,  0, 0x34, 0x12, 0xFE, 0xFF};                  // one frame: 0x1234, -2
    // The other tests build their input with make_wav, so it is held against the hand-made bytes
    // first.
    EXPECT_EQ(file, make_wav(2, 44100, 16, s16({0x1234, -2})));
    auto pcm = decode_wav(file);
    ASSERT_TRUE(std::holds_alternative<Pcm>(pcm)) << std::get<std::string>(pcm);
    EXPECT_EQ(std::get<Pcm>(pcm).samples, (std::vector<int16_t>{0x1234, -2}));
}

TEST(Wav, converts_8_bit_mono_and_resamples_to_the_mix_rate)
{
    // 8-bit is unsigned around 128; mono is copied to both sides.
    auto pcm = std::get<Pcm>(decode_wav(make_wav(1, 44100, 8, std::vector<uint8_t>{128, 255, 0})));
    // Each value becomes (v - 128) * 256: 255 gives 32,512 and 0 gives -32,768.
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));

    // 22,050 Hz doubles the frame count; new frames lie halfway between neighbours.
    auto up = std::get<Pcm>(decode_wav(make_wav(1, 22050, 16, s16({0, 1000, 2000}))));
    ASSERT_EQ(up.frames(), 6u);
    // Indices count samples of both sides, so index 2 is the left side of frame 1, halfway between
    // 0 and 1000. Index 10 is frame 5, which has no right-hand neighbour and repeats the last
    // value.
    EXPECT_EQ(up.samples[2], 500);
    EXPECT_EQ(up.samples[4], 1000);
    EXPECT_EQ(up.samples[10], 2000);

    // 88,200 Hz halves it.
    auto down = std::get<Pcm>(decode_wav(make_wav(2, 88200, 16, s16({1, 2, 3, 4, 5, 6, 7, 8}))));
    // Of the four input frames the first and third are kept, without averaging.
    EXPECT_EQ(down.samples, (std::vector<int16_t>{1, 2, 5, 6}));
}

TEST(Wav, refuses_malformed_files_with_a_reason)
{
    // Overwrites fields of a valid header at their fixed offsets. The alignment is passed along
    // with the other values so that it fits them, as in 3 channels of 2 bytes making 6; otherwise
    // a case could fail for the wrong reason.
    auto with_fmt = [](uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align) {
        std::vector<uint8_t> f = make_wav(1, 8000, 16, s16({1, 2}));
        store_le<uint16_t>(&f[20], tag);
        store_le<uint16_t>(&f[22], channels);
        store_le<uint16_t>(&f[32], align);
        store_le<uint16_t>(&f[34], bits);
        return f;
    };
    std::vector<uint8_t> no_data = make_wav(1, 8000, 16, {});
    // 36 bytes is the 12-byte RIFF header plus the 24-byte fmt chunk, so the file ends just where
    // the data chunk would begin.
    no_data.resize(36);
    std::vector<uint8_t> zero_rate = make_wav(1, 8000, 16, s16({1}));
    store_le<uint32_t>(&zero_rate[24], 0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a RIFF WAVE"},
        {"riff header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no fmt chunk"},
        {"no data chunk", no_data, "no data chunk"},
        {"compressed", with_fmt(2, 1, 16, 2), "format tag 2"},
        {"three channels", with_fmt(1, 3, 16, 6), "channel count 3"},
        {"24-bit", with_fmt(1, 1, 24, 3), "24 bits"},
        {"wrong block alignment", with_fmt(1, 1, 16, 4), "block alignment"},
        {"sample rate 0", zero_rate, "sample rate 0"},
    };
    for (const auto& c : cases) {
        auto r = decode_wav(c.bytes);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.name;
        EXPECT_NE(std::get<std::string>(r).find(c.reason), std::string::npos)
            << c.name << ": " << std::get<std::string>(r);
    }
}

TEST(Wav, cuts_a_data_chunk_that_runs_past_the_end_to_whole_frames)
{
    std::vector<uint8_t> f = make_wav(2, 44100, 16, s16({1, 2, 3, 4}));
    store_le<uint32_t>(&f[40], 1001);  // claims far more than is there
    // Seven sample bytes remain: one whole frame of 4, and 3 bytes that are discarded.
    f.pop_back();                      // and the last frame is cut short
    auto pcm = decode_wav(f);
    ASSERT_TRUE(std::holds_alternative<Pcm>(pcm));
    EXPECT_EQ(std::get<Pcm>(pcm).samples, (std::vector<int16_t>{1, 2}));
}

TEST(Mixer, sums_voices_with_volume_and_clamps)
{
    Mixer m;
    auto loud = std::make_shared<Pcm>(Pcm{{30000, -30000, 30000, -30000}});
    // The control is shared between the caller and the voice, so its finished flag can still be
    // read after the mixer has let go of the voice.
    auto a = std::make_shared<VoiceControl>();
    auto b = std::make_shared<VoiceControl>();
    b->volume = 0.5f;
    m.play(loud, false, a);
    m.play(loud, false, b);
    std::vector<int16_t> out(6);
    m.mix(out);
    // The sum is 30000 + 15000 = 45000, beyond 16 bits, and is held at the limit instead of
    // wrapping round. The buffer has three frames but the sounds only two, so the last frame is
    // silent.
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768, 0, 0}));
    EXPECT_TRUE(a->finished);
    EXPECT_EQ(m.voice_count(), 0u);
}

// Sound entities on the null output: 10 ms frames advance the mixer by 441 frames.
struct AudioApp : ::testing::Test {
    // Must stay above the world reference, since members are initialised in the order they are
    // declared.
    std::unique_ptr<App> app = test::headless_app();
    World& w = app->world();
    AudioOutput& out() { return w.resource<AudioOutput>(); }

    // Makes a constant tone already at the mix rate, so the frame count given is also its length
    // in mixer frames, and the value appears unchanged on both sides at volume 1.
    Handle<AudioSource> tone(size_t frames, int16_t value)
    {
        std::vector<int16_t> s(frames, value);
        ByteWriter bw;
        for (int16_t v : s) bw.put<int16_t>(v);
        return w.resource<Assets<AudioSource>>().add(AudioSource{make_wav(1, 44100, 16, bw.bytes())});
    }
};

TEST_F(AudioApp, once_then_despawn_ends_when_the_sound_has_played)
{
    Entity e = w.spawn(AudioPlayer{tone(1000, 100)}, PlaybackSettings::despawn());
    app->update();  // starts and plays 441 frames
    ASSERT_TRUE(w.has<AudioSink>(e));
    app->update();  // 882
    EXPECT_TRUE(w.is_alive(e));
    // The last 118 frames are played here, and the entity is gone by the end of the same update.
    app->update();  // 1000: done
    EXPECT_FALSE(w.is_alive(e));
}

TEST_F(AudioApp, loops_pauses_resumes_and_follows_volume)
{
    out().capture = true;
    Entity e = w.spawn(AudioPlayer{tone(100, 1000)}, PlaybackSettings::loop().with_volume(0.5f));
    for (int i = 0; i < 3; ++i) app->update();
    AudioSink& sink = w.get<AudioSink>(e);
    EXPECT_FALSE(sink.finished());
    // The position counts all frames played and does not wrap at the loop point: 1323, though the
    // sound is only 100 frames long.
    EXPECT_EQ(sink.position(), 3u * 441u);
    // Captured output is counted in samples, two for each frame.
    ASSERT_EQ(out().captured.size(), 3u * 441u * 2u);
    EXPECT_EQ(out().captured.back(), 500);

    sink.pause();
    app->update();
    EXPECT_TRUE(sink.is_paused());
    EXPECT_EQ(sink.position(), 3u * 441u);
    // Pausing holds the position, but the output goes on and receives silence.
    EXPECT_EQ(out().captured.back(), 0);

    sink.play();
    // Volume may go above 1: the tone of 1000 comes out as 2000.
    sink.set_volume(2.0f);
    app->update();
    EXPECT_EQ(sink.position(), 4u * 441u);
    EXPECT_EQ(out().captured.back(), 2000);

    sink.stop();
    app->update();
    EXPECT_TRUE(sink.finished());
    EXPECT_TRUE(w.is_alive(e));  // a looping entity is not despawned by the platform
}

// A scene's looping sounds and a replaced music track go with their entities:
// the mixer lets go of them and of their samples.
TEST_F(AudioApp, a_sound_ends_when_its_entity_is_despawned)
{
    out().capture = true;
    Entity loop = w.spawn(AudioPlayer{tone(100, 1000)}, PlaybackSettings::loop());
    // Far longer than the two updates to come, so this voice can only vanish because its entity
    // does.
    Entity once = w.spawn(AudioPlayer{tone(100000, 1000)}, PlaybackSettings::once());
    app->update();
    ASSERT_EQ(out().mixer->voice_count(), 2u);
    // Both tones sound at once: 1000 + 1000.
    EXPECT_EQ(out().captured.back(), 2000);
    // A weak pointer watches the samples without keeping them alive, which a shared one would do.
    std::weak_ptr<const Pcm> samples = w.resource<AudioCache>().decoded.begin()->second;
    w.despawn(loop);
    w.despawn(once);
    app->update();
    EXPECT_EQ(out().mixer->voice_count(), 0u);
    EXPECT_EQ(out().captured.back(), 0);
    // The voices are gone after one update; the cache is given a second one before it has to be
    // empty.
    app->update();
    EXPECT_TRUE(w.resource<AudioCache>().decoded.empty());
    EXPECT_TRUE(samples.expired());
}

TEST_F(AudioApp, a_sound_that_starts_paused_waits_and_one_shots_keep_their_sink)
{
    Entity paused = w.spawn(AudioPlayer{tone(10, 1)}, PlaybackSettings::once().with_paused(true));
    Entity once = w.spawn(AudioPlayer{tone(10, 1)}, PlaybackSettings::once());
    Entity removed = w.spawn(AudioPlayer{tone(10, 1)}, PlaybackSettings::remove());
    // Two updates cover 882 frames against sounds of 10, so whatever is not paused has ended.
    app->update();
    app->update();
    EXPECT_FALSE(w.get<AudioSink>(paused).finished());
    EXPECT_TRUE(w.get<AudioSink>(once).finished());
    // This setting strips the sound components when the sound ends but leaves the entity itself
    // alive.
    EXPECT_TRUE(w.is_alive(removed));
    EXPECT_FALSE(w.has<AudioPlayer>(removed));
    EXPECT_FALSE(w.has<AudioSink>(removed));
}

TEST_F(AudioApp, a_malformed_sound_is_refused_and_counts_as_ended)
{
    LogCapture log;
    auto bad = w.resource<Assets<AudioSource>>().add(AudioSource{{'j', 'u', 'n', 'k'}});
    Entity despawning = w.spawn(AudioPlayer{bad}, PlaybackSettings::despawn());
    Entity looping = w.spawn(AudioPlayer{bad}, PlaybackSettings::loop());
    app->update();
    EXPECT_FALSE(w.is_alive(despawning));
    // Failing counts as ending, and each entity is treated by its settings: the first is
    // despawned, while the looping one stays and just loses its player.
    EXPECT_TRUE(w.is_alive(looping));
    EXPECT_FALSE(w.has<AudioPlayer>(looping));
    // Two entities play the same bad asset, yet the warning is logged once.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::audio", "not a RIFF WAVE"), 1u);
}

// Only the ALSA library's own lines are kept off standard error while the
// device opens; anything else written there passes on unchanged.
TEST(AudioDevice, alsa_noise_goes_to_the_debug_log_and_other_errors_still_show)
{
#ifdef _WIN32
    GTEST_SKIP();
#else
    LogCapture log(LogLevel::debug);
    testing::internal::CaptureStderr();
    keeping_alsa_lines_out([] {
        std::fprintf(stderr, "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n");
        std::fprintf(stderr, "something else went wrong\n");
        // The final text has no newline. It must not be lost in waiting for one, and is expected
        // as a line of its own before "after".
        std::fprintf(stderr, "ALSA lib conf.c:5703:(snd_config_expand) Evaluate error\nlast words");
    });
    std::fprintf(stderr, "after\n");
    // The log's own console lines at debug level aside, standard error holds the rest as written.
    std::string rest;
    std::istringstream caught(testing::internal::GetCapturedStderr());
    // Debug lines are echoed to standard error as well, so the echoed ALSA lines are dropped here
    // before comparing.
    for (std::string line; std::getline(caught, line);)
        if (line.find(" debug vask::audio: ALSA lib ") == std::string::npos) rest += line + "\n";
    EXPECT_EQ(rest, "something else went wrong\nlast words\nafter\n");
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::audio", "ALSA lib pcm.c:2666"));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::audio", "ALSA lib conf.c:5703"));
#endif
}

// A fixed-step run (tests, the harness) mixes on the null output even where a
// device could open, so a sound ends after its length in game time.
TEST(AudioDevice, a_fixed_step_run_opens_no_device)
{
    // The dummy driver needs no hardware, so a missing device below is due to the manual clock and
    // not to the machine.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    App app;
    // The clock goes in before the plugin, because the device is checked straight after the plugin
    // is added, with no update between.
    app.insert_resource(ManualClock{std::chrono::milliseconds(16)});
    app.add_plugin(AudioPlugin{MediaBackend::Windowed});
    EXPECT_FALSE(app.world().resource<AudioOutput>().device);
}

TEST(AudioDevice, the_disk_driver_receives_the_mixed_samples)
{
    const char* tmp = std::getenv("VASK_TEST_TMP");
    std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    const auto file = dir / "disk_audio.raw";
    // Removes the output of an earlier run, which could otherwise pass for this one's.
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    {
        // The output lives in this inner block so that it is destroyed before the file is read
        // back.
        AudioOutput out;
        if (!open_audio_device(out)) GTEST_SKIP() << "SDL disk audio driver not available";
        auto pcm = std::make_shared<Pcm>();
        // Opposite signs on the two sides would show up swapped or shifted channels.
        for (int i = 0; i < 4096; ++i) pcm->samples.insert(pcm->samples.end(), {1234, -1234});
        auto control = std::make_shared<VoiceControl>();
        out.mixer->play(pcm, true, control);
        // The device pulls samples while this thread sleeps. The wait ends once 4096 frames have
        // been mixed, or after 200 rounds of 5 ms, about a second.
        for (int i = 0; i < 200 && control->position < 4096; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    // Cut to whole 4-byte frames, so that reading a sample never runs past the end.
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(raw.data()), raw.size() / 4 * 4);
    // The device may take silence before the voice starts; after that it gets the sound.
    size_t at = 0;
    while (at < bytes.size() && load_le<int16_t>(bytes.data() + at) == 0) at += 4;
    // At least 64 frames must follow the first nonzero one, or the loop below would read beyond
    // the data.
    ASSERT_LT(at + 4 * 64, bytes.size()) << "no sound reached the device";
    for (size_t i = at; i < at + 4 * 64; i += 4) {
        EXPECT_EQ(load_le<int16_t>(bytes.data() + i), 1234);
        EXPECT_EQ(load_le<int16_t>(bytes.data() + i + 2), -1234);
    }
}

}  // namespace
}  // namespace vask
