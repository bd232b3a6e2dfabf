// The sample game's zr minigames played by the ZRPL boat and runner, each a
// story minigame with lives (scene mode 1) reached with --scene <name>. The
// player is a ZRPL box named "qj"; the robots are BBOT boxes the scenes'
// logics look up by name.
//
// zrmga01: the boat crossing: four lanes of "boatbot01".."boatbot03" boats
//          cross the harbour; the boat follows the pointer.
// zrmgb01: the blast game: two "robot" throwers on a pier; a click fires the
//          blower's blast (art "s", 27 frames) along the boat's heading.
// zrmgc01: the soda alley: four "alleybot" robots walk down in waves between
//          rolling cans (art "can"); a click throws a soda (art "soda") up the alley.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

// An actor box as the scene loader and the actor build read it.
RecordBytes actor_box(const char* tag, const char* name, float left, float top, int16_t w, int16_t h, int16_t mode,
                      float speed = 0)
{
    RecordBuilder r(write_plain_record(tag, std::string_view(tag) == "BBOT" ? 22 : 18, name));
    r.f32(38, 28.0f).f32(42, left).f32(46, top).f32(50, 100.0f);            // scale, box top-left, depth
    r.i16(54, 4096).i16(60, w).i16(62, h).f32(64, 400.0f).f32(68, -28.0f);  // facing, size, camera
    r.i16(112, mode);
    if (speed > 0) r.f32(114, speed).i16(118, 0).i16(120, 0);
    return r.take();
}

// Stripes across the view: water lanes, a pier or the alley's paving.
KitPicture stripes(uint32_t a, uint32_t b, int band)
{
    KitPicture p(640, 480, a);
    for (int y = band; y < 480; y += 2 * band) p.rect(0, y, 640, band, b);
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

void add_crossing(SampleFiles& files)
{
    std::vector<RecordBytes> records = {game_camera(1.0f), actor_box("ZRPL", "qj", 250, 330, 150, 150, 0)};
    for (const auto& [name, count] : {std::pair{"boatbot01", 4}, std::pair{"boatbot02", 4}, std::pair{"boatbot03", 2}})
        for (int n = 0; n < count; ++n) records.push_back(actor_box("BBOT", name, -400, 0, 150, 60, 0, 0.5f));
    files["Scenes/zrmga01.scn3"] = write_scene(records);
    files["Sceneart/zrmga01.omt"] =
        write_omt({stripes(rgb555(40, 100, 170), rgb555(50, 120, 190), 85).entry(1, "background")});
    files["Text/zrmga01.qj3"] = write_line_file({"Steer the boat across the harbour"}, kDefaultScrambleKey);
    add_tone_bank(files, "zrmga", {"horn01", "horn02", "horn03", "car01", "car02", "robowalk03"});
    for (const char* boat : {"boatbot01", "boatbot02", "boatbot03"}) add_figure(files, boat, {"walk", "hit"});
}

void add_blast(SampleFiles& files)
{
    files["Scenes/zrmgb01.scn3"] = write_scene({game_camera(1.0f), actor_box("ZRPL", "qj", 245, 300, 150, 150, 1),
                                                actor_box("BBOT", "robot", 60, 40, 150, 150, 1, 0.5f),
                                                actor_box("BBOT", "robot", 430, 60, 150, 150, 1, 0.5f)});
    std::vector<OmtWriterEntry> art{stripes(rgb555(110, 90, 70), rgb555(90, 75, 60), 40).entry(1, "background")};
    add_frames(art, "s", 27, 40, 40, rgb555(120, 200, 250));
    add_frames(art, "t", 22, 24, 24, rgb555(230, 120, 60));
    files["Sceneart/zrmgb01.omt"] = write_omt(art);
    files["Text/zrmgb01.qj3"] = write_line_file({"Blast the robots on the pier"}, kDefaultScrambleKey);
    add_tone_bank(files, "zrmgb", {"rbblast", "splat01", "robohit01", "robohit02", "tartar01", "robowalk03"});
    add_figure(files, "robot", {"walk", "kill", "death", "death2", "death3", "hit"});
}

void add_alley(SampleFiles& files)
{
    std::vector<RecordBytes> records = {game_camera(1.0f), actor_box("ZRPL", "qj", 245, 330, 150, 150, 2)};
    for (int n = 0; n < 4; ++n) records.push_back(actor_box("BBOT", "alleybot", -400, -400, 150, 150, 2, 0.5f));
    files["Scenes/zrmgc01.scn3"] = write_scene(records);
    std::vector<OmtWriterEntry> art{stripes(rgb555(90, 90, 100), rgb555(75, 75, 85), 30).entry(1, "background")};
    add_frames(art, "soda", 10, 20, 40, rgb555(220, 60, 60));  // "soda01" is also the stock icon
    add_frames(art, "can", 11, 40, 40, rgb555(200, 200, 210));
    add_frames(art, "canexp", 12, 300, 150, rgb555(250, 200, 80));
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
