// The sample game's swing game "kfmga01": qj (a KELP player) hangs from the
// first of three swinging vines over the sea; a click lets go, and the hands
// catch the next vine when its rope passes through them. Each caught vine
// scrolls the view 320 pixels to the left, 26 times, while the vine left
// behind leap-frogs 960 pixels ahead: the vines hang 320 apart and the scene
// is 26 scrolls wider than the screen, the view starting at its right end.
// After the 26th vine qj drops to the beach and walks off the left edge. A
// story minigame with lives (scene mode 1), reached with --scene kfmga01.
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {

// sample_game_beams_ropes.cpp
RecordBytes lives_camera(uint16_t align_mode, uint16_t align_variant, float scroll_speed,
                         std::optional<std::vector<uint8_t>> mask);

namespace {

constexpr int kBeachLength = 640 + 26 * 320;
constexpr int kVineReach = 170;  // from a vine picture's middle to its edges

// Frame f of a swinging vine: a rope from the middle of the top edge at the
// angle the swing controller gives the frame (90 hangs straight down).
KitPicture vine_frame(int f)
{
    constexpr double kAngles[29] = {60.0,  60.4,  61.1,  62.1,  63.4,  65.0,  66.9,  69.3,  72.1,  74.5,
                                    77.0,  79.9,  82.3,  85.7,  88.6,  91.9,  95.0,  97.9,  100.7, 103.5,
                                    106.6, 108.9, 111.3, 113.7, 115.7, 117.3, 118.6, 119.6, 120.0};
    KitPicture p(2 * kVineReach, 330, kKitKey);
    const double a = kAngles[f] * std::numbers::pi / 180.0;
    for (int d = 0; d < 320; ++d) {
        const int x = kVineReach + static_cast<int>(std::lround(d * std::cos(a)));
        const int y = static_cast<int>(std::lround(d * std::sin(a)));
        p.rect(x - 2, y, 5, 2, d % 24 < 12 ? rgb555(60, 140, 40) : rgb555(40, 110, 30));
    }
    // Leaves along the rope.
    for (int d = 40; d < 320; d += 40) {
        const int x = kVineReach + static_cast<int>(std::lround(d * std::cos(a)));
        p.rect(x - 7, static_cast<int>(std::lround(d * std::sin(a))), 5, 4, rgb555(90, 190, 60));
    }
    return p;
}

// A vine whose top hangs at (pivot_x, 0), swinging back and forth at fps frames a second.
RecordBytes vine(float pivot_x, int16_t fps)
{
    AnimRecord r;
    r.header.name = "vine";
    r.header.x = pivot_x - kVineReach;
    r.header.y = 0;
    r.header.z = 300;
    r.frame_count = 29;
    r.fps = fps;
    r.looping = true;
    r.ping_pong = true;
    return write_anim(r);
}

}  // namespace

void add_logic_files(std::map<std::string, std::vector<uint8_t>>& files)
{
    // The first vine's top stands 440 pixels into the starting view.
    const float first = kBeachLength - 640 + 440;
    const std::vector<RecordBytes> records = {
        lives_camera(1, 0, 0.5f, std::nullopt),
        // Its first vine frame hangs the player from the first vine.
        kit_box({.tag = "KELP", .name = "qj", .left = first - 200, .top = 200, .w = 140, .h = 160}),
        vine(first, 20),
        vine(first - 320, 15),
        vine(first - 640, 25),
    };
    // Sea under the vines, so a missed vine drops qj into the water and out of
    // view (his life goes once he is 400 pixels below the screen); the sand at
    // the far end is where he lands after the last vine and walks off.
    KitPicture beach(kBeachLength, 480, rgb555(150, 200, 230));
    beach.rect(0, 330, kBeachLength, 150, rgb555(40, 120, 160)).rect(0, 370, 640, 110, rgb555(220, 200, 140));
    for (int x = 0; x < kBeachLength; x += 320) beach.rect(x + 100, 350, 120, 8, rgb555(230, 240, 250));
    std::vector<OmtWriterEntry> art{beach.entry(1, "background")};
    // Frames are numbered from 1, as the scene loader looks them up.
    for (int f = 0; f < 29; ++f)
        art.push_back(vine_frame(f).entry(static_cast<uint32_t>(2 + f),
                                          (f + 1 < 10 ? "vine0" : "vine") + std::to_string(f + 1), true));
    files["Scenes/kfmga01.scn3"] = write_scene(records);
    files["Sceneart/kfmga01.omt"] = write_omt(art);
    files["Text/kfmga01.qj3"] = write_line_file({"Swing from vine to vine"}, kDefaultScrambleKey);
    add_tone_bank(files, "kfmga", {"qjtarzan", "qjmonkey", "ropeswitch", "swing", "splash"});
    add_tone_bank(files, "gear", {"getgear"});
    add_tone_bank(files, "gatorbot", {"gator"});
    std::vector<std::string> qj = numbered("qjpain", 1, 14);
    for (std::string& s : numbered("qjlaugh", 1, 10)) qj.push_back(std::move(s));
    for (const char* s : {"qjgood4", "qjbad6"}) qj.emplace_back(s);
    add_tone_bank(files, "qj", qj);
    add_figure(files, "qj", {"swing1", "swing2", "swing1b", "swing2b", "fall", "walk"});
}

}  // namespace vask
