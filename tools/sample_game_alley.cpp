// The sample game's zr minigames played by the ZRPL boat and runner, each a
// story minigame with lives (scene mode 1) reached with --scene <name>. The
// player is a ZRPL box named "qj"; the robots are BBOT boxes the scenes'
// logics look up by name.
//
// zrmga01: the boat crossing: four lanes of "boatbot01".."boatbot03" boats
//          cross the harbour; the boat follows the pointer to the pier at the
//          top, and the view moves on to the next of ten harbour screens.
// zrmgb01: the blast game: qj walks toward the pointer below a fence and
//          turns with it; a click fires the blower's blast (art "s", 27
//          frames) along his heading at the two "robot" throwers beyond.
// zrmgc01: the soda alley: qj runs up an alley two screens long while four
//          "alleybot" robots walk down in waves between rolling cans (art
//          "can"); a click throws a soda (art "soda") up the alley.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

constexpr int kHarbourScreens = 10;  // ten crossings win the boat game
constexpr int kAlleyScreens = 4;

// An actor box as the scene loader and the actor build read it.
RecordBytes actor_box(const char* tag, const char* name, float left, float top, int16_t w, int16_t h, int16_t mode,
                      float speed = 0, int16_t heading = 4096)
{
    RecordBuilder r(write_plain_record(tag, std::string_view(tag) == "BBOT" ? 22 : 18, name));
    r.f32(42, left).f32(46, top).f32(50, 100.0f).i16(54, heading).i16(60, w).i16(62, h);  // box, depth, facing, size
    put_box_view(r, box_view(h, false));
    r.i16(112, mode);
    if (speed > 0) r.f32(114, speed).i16(118, 0).i16(120, 0);
    return r.take();
}

// The camera of a scene taller than the view: the view starts at the foot of
// the background (alignment on, mode 1 with a variant) and its queued scrolls
// run at `speed` pixels per millisecond.
RecordBytes foot_camera(float speed)
{
    return RecordBuilder(game_camera(1.0f)).u16(198, 1).u16(200, 1).f32(202, speed).u16(206, 1).take();
}

// Stripes across the view: water lanes, a pier or the alley's paving.
KitPicture stripes(uint32_t a, uint32_t b, int band, uint16_t height = 480)
{
    KitPicture p(640, height, a);
    for (int y = band; y < height; y += 2 * band) p.rect(0, y, 640, band, b);
    return p;
}

// `frames` numbered frames "{art}01".. of a blob whose spot moves, so the animation shows.
void add_frames(std::vector<OmtWriterEntry>& art, const std::string& name, int frames, uint16_t w, uint16_t h,
                uint32_t fill)
{
    for (int frame = 1; frame <= frames; ++frame) {
        KitPicture p = kit_block(w, h, fill, rgb555(40, 40, 40));
        p.rect(2 + (frame - 1) % std::max(1, w - 6), h / 2 - 2, 4, 4, rgb555(250, 250, 250));
        art.push_back(p.entry(static_cast<uint32_t>(art.size() + 1),
                              name + (frame < 10 ? "0" : "") + std::to_string(frame), true));
    }
}

// Ten harbour screens stacked upward: on each a pier at the top, the four boat
// lanes the crossing lays out (85 pixels apart from y 50) and a beach at the
// foot with the number of the crossing that starts there.
KitPicture harbour()
{
    KitPicture p(640, kHarbourScreens * 480, rgb555(40, 100, 170));
    for (int s = 0; s < kHarbourScreens; ++s) {
        const int top = s * 480;
        p.rect(0, top, 640, 40, rgb555(140, 100, 60));
        for (int x = 20; x < 640; x += 80) p.rect(x, top + 40, 12, 10, rgb555(110, 80, 50));  // pier posts
        for (int lane = 0; lane < 4; ++lane) {
            p.rect(0, top + 50 + 85 * lane, 640, 60, rgb555(50, 120, 190));
            for (int x = 0; x < 640; x += 60) p.rect(x, top + 130 + 85 * lane, 30, 3, rgb555(220, 230, 240));
        }
        p.rect(0, top + 400, 640, 80, rgb555(200, 180, 120));
        p.digits(16, top + 420, std::to_string(kHarbourScreens - s), 8, rgb555(250, 250, 250));
    }
    return p;
}

void add_crossing(SampleFiles& files)
{
    const float foot = (kHarbourScreens - 1) * 480.0f;
    std::vector<RecordBytes> records = {foot_camera(4.0f),
                                        actor_box("ZRPL", "qj", 285, foot + 400, 70, 60, 0, 0, 12288)};
    for (const auto& [name, count] : {std::pair{"boatbot01", 4}, std::pair{"boatbot02", 4}, std::pair{"boatbot03", 2}})
        for (int n = 0; n < count; ++n) records.push_back(actor_box("BBOT", name, -400, 0, 150, 60, 0, 0.5f));
    files["Scenes/zrmga01.scn3"] = write_scene(records);
    files["Sceneart/zrmga01.omt"] = write_omt({harbour().entry(1, "background")});
    files["Text/zrmga01.qj3"] = write_line_file({"Steer the boat across the harbour"}, kDefaultScrambleKey);
    add_tone_bank(files, "zrmga", {"horn01", "horn02", "horn03", "car01", "car02", "robowalk03"});
    for (const char* boat : {"boatbot01", "boatbot02", "boatbot03"}) add_figure(files, boat, {"walk", "hit"});
}

// The blast game's camera: a walk mask keeps qj below the fence at y 200, so
// he walks and turns toward the pointer but never reaches the throwers.
RecordBytes blast_camera()
{
    CameraSpec c;
    c.camera_z = 500;
    c.focal = 1;
    c.ambient_red = c.ambient_green = c.ambient_blue = 200;
    c.mask_width = 64;
    c.mask_height = 48;
    c.mask = std::vector<uint8_t>(size_t{64} * 48, 0);
    for (size_t i = 0; i < size_t{64} * 20; ++i) (*c.mask)[i] = 1;
    return RecordBuilder(write_camera(c)).f32(162, 1.0f).take();
}

void add_blast(SampleFiles& files)
{
    files["Scenes/zrmgb01.scn3"] = write_scene({blast_camera(), actor_box("ZRPL", "qj", 220, 260, 200, 200, 0),
                                                actor_box("BBOT", "robot", 30, 0, 200, 200, 1, 0.5f),
                                                actor_box("BBOT", "robot", 410, 0, 200, 200, 1, 0.5f)});
    KitPicture ground = stripes(rgb555(110, 90, 70), rgb555(90, 75, 60), 40);
    ground.rect(0, 196, 640, 8, rgb555(170, 170, 180));
    for (int x = 10; x < 640; x += 40) ground.rect(x, 180, 6, 24, rgb555(170, 170, 180));  // the fence
    std::vector<OmtWriterEntry> art{ground.entry(1, "background")};
    add_frames(art, "s", 27, 40, 40, rgb555(120, 200, 250));
    add_frames(art, "t", 22, 24, 24, rgb555(230, 120, 60));
    files["Sceneart/zrmgb01.omt"] = write_omt(art);
    files["Text/zrmgb01.qj3"] = write_line_file({"Blast the robots on the pier"}, kDefaultScrambleKey);
    add_tone_bank(files, "zrmgb", {"rbblast", "splat01", "robohit01", "robohit02", "tartar01", "robowalk03"});
    add_figure(files, "robot", {"walk", "kill", "death", "death2", "death3", "hit"});
}

void add_alley(SampleFiles& files)
{
    const float foot = (kAlleyScreens - 1) * 480.0f;
    std::vector<RecordBytes> records = {foot_camera(0.125f), actor_box("ZRPL", "qj", 245, foot + 330, 150, 150, 2)};
    for (int n = 0; n < 4; ++n) records.push_back(actor_box("BBOT", "alleybot", -400, -400, 150, 150, 2, 0.5f));
    files["Scenes/zrmgc01.scn3"] = write_scene(records);
    KitPicture paving = stripes(rgb555(90, 90, 100), rgb555(75, 75, 85), 30, kAlleyScreens * 480);
    for (int s = 0; s < kAlleyScreens; ++s) {
        paving.rect(0, s * 480, 90, 480, rgb555(120, 70, 60)).rect(550, s * 480, 90, 480, rgb555(120, 70, 60));
        for (int y = s * 480; y < (s + 1) * 480; y += 40)  // brick courses of the alley walls
            paving.rect(0, y, 90, 3, rgb555(80, 50, 40)).rect(550, y, 90, 3, rgb555(80, 50, 40));
    }
    std::vector<OmtWriterEntry> art{paving.entry(1, "background")};
    add_frames(art, "soda", 10, 20, 40, rgb555(220, 60, 60));  // "soda01" is also the stock icon
    add_frames(art, "can", 11, 40, 40, rgb555(200, 200, 210));
    for (int frame = 1; frame <= 12; ++frame) {  // a burst that grows and fades to its edge
        KitPicture burst(300, 150, kKitKey);
        const int r = 10 + 10 * frame;
        burst.rect(150 - r, 75 - r / 2, 2 * r, r, rgb555(250, 200, 80));
        burst.rect(150 - r / 2, 75 - r / 4, r, r / 2, frame < 9 ? rgb555(250, 250, 220) : kKitKey);
        art.push_back(burst.entry(static_cast<uint32_t>(art.size() + 1),
                                  std::string("canexp") + (frame < 10 ? "0" : "") + std::to_string(frame), true));
    }
    files["Sceneart/zrmgc01.omt"] = write_omt(art);
    files["Text/zrmgc01.qj3"] = write_line_file({"Throw sodas at the alley robots"}, kDefaultScrambleKey);
    std::vector<std::string> sounds = {"empty",     "throw",    "can01",      "can02",     "can03",       "robohit03",
                                       "robohit04", "gcanhit1", "gcanhit2",   "gcanhit3",  "porvberzerk", "robowalk",
                                       "canroll",   "rbloop",   "canspickup", "robowalk03"};
    add_tone_bank(files, "zrmgc", sounds);
    std::vector<std::string> porv = numbered("porvicgood", 1, 7, true);
    for (const std::string& n : numbered("porviclaugh", 1, 5, true)) porv.push_back(n);
    for (const std::string& n : numbered("porvicpain", 1, 5, true)) porv.push_back(n);
    porv.push_back("porvicbad05");
    add_tone_bank(files, "porv", porv);
    add_figure(files, "alleybot", {"walk", "kill", "death", "idle1"});
}

}  // namespace

void add_alley_files(SampleFiles& files)
{
    std::vector<std::string> voices = numbered("qjpain", 1, 14, false);
    voices.push_back("qjreefblower01");
    add_tone_bank(files, "qj", voices);
    add_figure(files, "qj", {"walk", "run", "Hit", "hit1", "hit2", "throw1", "crazyrun", "blast", "carcrash3"});
    add_crossing(files);
    add_blast(files);
    add_alley(files);
}

}  // namespace vask
