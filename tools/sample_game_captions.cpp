// The sample game's captions: the scene "zrtalk01", whose activation starts
// the script "zrtalk", in which the lead character says two lines half a
// second apart: the first without a voice, so it counts down for 2 s, the
// second with one (a tone standing in for it). The scene is reached with
// --scene zrtalk01.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/scn3_writer.hpp"
#include "tools/wav_writer.hpp"

namespace vask {

namespace {

// A rising triangle-wave tone, quiet enough to sit under the music.
std::vector<uint8_t> voice_tone(uint32_t ms)
{
    constexpr uint32_t rate = 22050, period = 100;
    const uint32_t n = rate * ms / 1000;
    std::vector<uint8_t> samples;
    samples.reserve(size_t{n} * 2);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t phase = static_cast<int32_t>(i % period);
        const int32_t tri = phase < 50 ? phase * 120 - 3000 : 3000 - (phase - 50) * 120;
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(tri));
        samples.push_back(static_cast<uint8_t>(s & 0xFF));
        samples.push_back(static_cast<uint8_t>(s >> 8));
    }
    return write_pcm_wav(1, rate, 16, std::move(samples));
}

// Sky over sea, with a dark band where the captions' lines go.
std::vector<uint8_t> talk_background()
{
    CanvasContent c;
    c.width = 640;
    c.height = 480;
    c.values.resize(size_t{640} * 480);
    for (uint32_t y = 0; y < 480; ++y) {
        const uint32_t colour = y >= 424 && y < 476 ? rgb555(16, 24, 48)
                                : y < 240           ? rgb555(90, 170, 210)
                                                    : rgb555(30, 110, 130);
        for (uint32_t x = 0; x < 640; ++x) c.values[size_t{y} * 640 + x] = colour;
    }
    return write_canvas(c);
}

}  // namespace

void add_caption_files(std::map<std::string, std::vector<uint8_t>>& files)
{
    CameraSpec camera;
    camera.version = 23;
    camera.camera_z = 500;
    camera.focal = 1;
    camera.music_track = "zrtheme";
    camera.start_step = "script zrtalk";
    files["Scenes/zrtalk01.scn3"] = write_scene({write_camera(camera)});
    files["Sceneart/zrtalk01.omt"] = write_omt({{"Canv", 1, "background", talk_background()}});

    // The script's caption lines come from the scene's text table.
    files["Text/zrtalk01.qj3"] = write_line_file(
        {"Zandor Reef", "Hello! The reef needs our help.", "Captions show what we say, even without a voice."},
        kDefaultScrambleKey);
    files["Scripts/zrtalk.qj3"] = write_script_lines(
        {{"caption", "none", "2", "qj"}, {"idle", "0.5"}, {"caption", "qjhello", "1", "qj"}}, kDefaultScrambleKey);
    // A voice ends with the audio device's clock, not the game's fixed steps,
    // so it outlasts any short run by far and no trace depends on its end.
    files["Sounds/zrtalk.omt"] = write_omt({{"Wave", 1, "qjhello", voice_tone(10000)}});
}

}  // namespace vask
