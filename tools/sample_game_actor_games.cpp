// The sample game's three actor-played minigames, each a story minigame with
// lives (scene mode 1) reached with --scene <name>. The lead character is a
// PLAY box named "qj"; the scenes' logics and the PLAY controller look up the
// rest by name.
//
// dgmgb01: qj on the first of four ledges; space jumps to the next, and every
//          landing scores.
// cbmgb01: qj on a tiled floor; a click walks him to the tile under it.
// bcmgb01: qj climbing a rock wall while the rocks "rock", "rock1" and
//          "rock2" (8 frames each) fall from the top.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

// The lead character's box as the scene loader and the actor build read it.
RecordBytes lead_box(float left, float top, int16_t mode)
{
    RecordBuilder r(write_plain_record("PLAY", 18, "qj"));
    r.f32(38, 40.0f).f32(42, left).f32(46, top).f32(50, 100.0f);               // scale, box top-left, depth
    r.i16(54, 4096).i16(60, 60).i16(62, 100).f32(64, 400.0f).f32(68, -40.0f);  // facing, size, camera
    r.i16(112, mode);
    return r.take();
}

// Tiles of 40 pixels, four walk cells a side, so a walk or a fall shows.
KitPicture tiles(uint32_t a, uint32_t b)
{
    KitPicture p(640, 480, a);
    for (int y = 0; y < 480; y += 40)
        for (int x = (y / 40) % 2 * 40; x < 640; x += 80) p.rect(x, y, 40, 40, b);
    return p;
}

void add_bank_once(SampleFiles& files, std::string_view bank, const std::vector<std::string>& names)
{
    if (!files.count("Sounds/" + std::string(bank) + ".omt")) add_tone_bank(files, bank, names);
}

std::vector<std::string> lead_voices()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 6; ++n) names.push_back("qjgood" + std::to_string(n));
    for (int n = 1; n <= 9; ++n) names.push_back("qjbad" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) names.push_back("qjjump" + std::to_string(n));
    return names;
}

void add_ledges(SampleFiles& files)
{
    std::vector<RecordBytes> records = {game_camera(1.0f), lead_box(60, 230, 0)};
    for (int i = 0; i < 4; ++i)
        records.push_back(write_form({.image = "ledge",
                                      .x = static_cast<float>(40 + 160 * i),
                                      .y = static_cast<float>(330 - 30 * i),
                                      .z = 200}));
    files["Scenes/dgmgb01.scn3"] = write_scene(records);
    files["Sceneart/dgmgb01.omt"] =
        write_omt({tiles(rgb555(90, 60, 40), rgb555(110, 80, 50)).entry(1, "background"),
                   kit_block(120, 20, rgb555(230, 190, 90), rgb555(140, 100, 40)).entry(2, "ledge")});
    files["Text/dgmgb01.qj3"] = write_line_file({"Jump along the ledges"}, kDefaultScrambleKey);
    add_bank_once(files, "booty", {"getboot"});
    add_bank_once(files, "dgmgb", {"jump", "land", "fall"});
    add_figure(files, "qj", {"jump1", "jump2", "jump3", "jump4", "jump5", "Edge1", "Edge2"});
}

void add_floor(SampleFiles& files)
{
    files["Scenes/cbmgb01.scn3"] = write_scene({game_camera(1.0f), lead_box(290, 260, 0)});
    files["Sceneart/cbmgb01.omt"] =
        write_omt({tiles(rgb555(70, 90, 110), rgb555(100, 120, 140)).entry(1, "background")});
    files["Text/cbmgb01.qj3"] = write_line_file({"Click where qj should walk"}, kDefaultScrambleKey);
    add_bank_once(files, "parts", {"getpart"});
    add_bank_once(files, "cbmgb", {"step"});
    add_figure(files, "qj", {"walk", "run", "rotate"});
}

void add_wall(SampleFiles& files)
{
    files["Scenes/bcmgb01.scn3"] = write_scene({game_camera(1.0f), lead_box(290, 330, 1)});
    std::vector<OmtWriterEntry> art{tiles(rgb555(100, 90, 80), rgb555(80, 70, 60)).entry(1, "background")};
    const uint32_t colours[] = {rgb555(200, 120, 60), rgb555(160, 160, 60), rgb555(200, 80, 80)};
    const std::string names[] = {"rock", "rock1", "rock2"};
    for (size_t k = 0; k < 3; ++k)
        for (int frame = 1; frame <= 8; ++frame) {
            KitPicture p = kit_block(40, 40, colours[k], rgb555(60, 40, 30));
            p.rect(10, 16, 20, 8, rgb555(60, 40, 30)).rect(18, 4 + 4 * (frame - 1), 4, 4, rgb555(250, 250, 250));
            art.push_back(p.entry(static_cast<uint32_t>(art.size() + 1),
                                  names[k] + (frame < 10 ? "0" : "") + std::to_string(frame)));
        }
    files["Sceneart/bcmgb01.omt"] = write_omt(art);
    files["Text/bcmgb01.qj3"] = write_line_file({"Climb the wall, mind the rocks"}, kDefaultScrambleKey);
    add_bank_once(files, "gadgets", {"getgadget"});
    // The jumping game of the same area shares this bank: written whole, whichever scene comes first.
    add_tone_bank(files, "bcmga", {"jump", "land", "fall", "hit01", "climbing01"});
    add_bank_once(files, "stalagbot", {"stalag"});
    add_figure(files, "qj", {"climb", "lostgrip", "fall01", "fall02", "jump4", "jump5"});
}

}  // namespace

void add_actor_game_files(SampleFiles& files)
{
    add_bank_once(files, "qj", lead_voices());
    add_ledges(files);
    add_floor(files);
    add_wall(files);
}

}  // namespace vask
