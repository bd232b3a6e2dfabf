// The sample game's beam, jump, climb and copter games: the player boxes,
// robots, beams, ropes, platforms, caves, sounds and texts their scene logics
// and player controllers look up. Each is a story minigame with lives (scene
// mode 1), reached with --scene <name>.
//
// cbmga01: the lab player, one spider robot, a key and four coloured beams;
//          walking onto the key ("key2") switches the red beams off.
// bcmga01: the jumping player on a row of platforms.
// bcmgc01: the rope player hanging on the middle of three ropes.
// kfmgc01: glimp's helicopter in a cave between two rock walls.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

// Two-tone floor tiles under a band of wall, so a scroll or a move shows.
KitPicture tiled_background(uint32_t wall, uint32_t floor)
{
    KitPicture p(640, 480, wall);
    p.rect(0, 160, 640, 320, floor);
    for (int y = 160; y < 480; y += 40)
        for (int x = (y / 40) % 2 * 40; x < 640; x += 80) p.rect(x, y, 40, 40, floor ^ 0x0421u);
    return p;
}

void add_bank_once(SampleFiles& files, std::string_view bank, const std::vector<std::string>& names)
{
    if (!files.count("Sounds/" + std::string(bank) + ".omt")) add_tone_bank(files, bank, names);
}

void add_common_banks(SampleFiles& files)
{
    add_bank_once(files, "powerups", {"powerup", "1up", "slomo", "speed"});
    std::vector<std::string> qj = numbered("qjgood", 1, 6);
    for (std::string& s : numbered("qjbad", 1, 9)) qj.push_back(std::move(s));
    qj.push_back("qjtarzan");
    add_bank_once(files, "qj", qj);
}

void add_beams(SampleFiles& files)
{
    const std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "LABP", .name = "qj", .left = 60, .top = 300, .w = 60, .h = 100}),
        kit_box({.tag = "LBOT", .name = "spider", .left = 520, .top = 60, .w = 60, .h = 60, .speed = 0.05f}),
        kit_box({.tag = "LKEY", .name = "key2", .left = 250, .top = 330, .w = 40, .h = 40}),
        // Red (1) across the middle and down the right, green (2) and blue (3) beyond them.
        kit_edge("LADD", "beam1", 0, 230, 640, 10, 0, 1),
        kit_edge("LADD", "beam2", 430, 0, 10, 480, 1, 1),
        kit_edge("LADD", "beam3", 0, 120, 640, 10, 0, 2),
        kit_edge("LADD", "beam4", 560, 0, 10, 480, 1, 3),
    };
    files["Scenes/cbmga01.scn3"] = write_scene(records);
    files["Sceneart/cbmga01.omt"] =
        write_omt({tiled_background(rgb555(70, 70, 90), rgb555(120, 120, 140)).entry(1, "background")});
    files["Text/cbmga01.qj3"] =
        write_line_file({"Switch the beams off", "Red beams off!", "Green beams off!", "Blue beams off!",
                         "Yellow beams off!", "Every beam is off,", "but some parts are still missing."},
                        kDefaultScrambleKey);
    add_bank_once(files, "parts", {"getpart"});
    add_bank_once(files, "cbmga", {"getkey", "spider", "robojelly", "zap"});
    add_figure(files, "qj", {"walk", "run", "rotate"});
    add_figure(files, "spider", {"walk", "rotate", "death"});
    add_figure(files, "key2");
}

void add_jumps(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "PLAY", .name = "qj", .left = 60, .top = 230, .w = 60, .h = 100}),
    };
    std::vector<OmtWriterEntry> art{tiled_background(rgb555(60, 90, 140), rgb555(90, 70, 50)).entry(1, "background")};
    art.push_back(kit_block(120, 20, rgb555(200, 160, 90), rgb555(120, 90, 40)).entry(2, "ledge"));
    for (int i = 0; i < 4; ++i)
        records.push_back(write_form({.image = "ledge",
                                      .x = static_cast<float>(40 + 160 * i),
                                      .y = static_cast<float>(330 - 30 * i),
                                      .z = 200}));
    files["Scenes/bcmga01.scn3"] = write_scene(records);
    files["Sceneart/bcmga01.omt"] = write_omt(art);
    files["Text/bcmga01.qj3"] = write_line_file({"Jump from ledge to ledge"}, kDefaultScrambleKey);
    add_bank_once(files, "gadgets", {"getgadget"});
    add_bank_once(files, "bcmga", {"jump", "land", "fall"});
    add_bank_once(files, "stalagbot", {"stalag"});
    add_figure(files, "qj", {"jump1", "jump2", "jump3", "jump4", "jump5", "Edge1", "Edge2"});
}

void add_ropes(SampleFiles& files)
{
    const std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "PLAY", .name = "qj", .left = 290, .top = 120, .w = 60, .h = 100, .mode = 2}),
        kit_edge("ROPE", "rope1", 150, 0, 8, 480),
        kit_edge("ROPE", "rope2", 316, 0, 8, 480),
        kit_edge("ROPE", "rope3", 482, 0, 8, 480),
    };
    KitPicture bg = tiled_background(rgb555(50, 40, 30), rgb555(80, 60, 40));
    for (const int x : {150, 316, 482}) bg.rect(x, 0, 8, 480, rgb555(200, 180, 120));
    files["Scenes/bcmgc01.scn3"] = write_scene(records);
    files["Sceneart/bcmgc01.omt"] = write_omt({bg.entry(1, "background")});
    files["Text/bcmgc01.qj3"] = write_line_file({"Climb down the ropes"}, kDefaultScrambleKey);
    add_bank_once(files, "gadgets", {"getgadget"});
    add_bank_once(files, "oskel", {"oskelcomment9", "oskelyay"});
    add_bank_once(files, "bcmgc", {"ropeclimb", "strafe", "fall"});
    add_figure(files, "qj",
               {"climb", "climbdown", "fall01", "fall02", "strafeL", "strafeL2", "strafeL3", "strafeR", "strafeR2",
                "strafeR3"});
}

void add_copter(SampleFiles& files)
{
    const std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "KELP", .name = "glimpcopter", .left = 100, .top = 200, .w = 80, .h = 60, .mode = 2}),
        kit_edge("CREV", "roof", 0, 0, 640, 60),
        kit_edge("CREV", "floor", 0, 420, 640, 60),
    };
    KitPicture bg = tiled_background(rgb555(30, 60, 50), rgb555(40, 80, 60));
    bg.rect(0, 0, 640, 60, rgb555(90, 70, 50)).rect(0, 420, 640, 60, rgb555(90, 70, 50));
    files["Scenes/kfmgc01.scn3"] = write_scene(records);
    files["Sceneart/kfmgc01.omt"] = write_omt({bg.entry(1, "background")});
    files["Text/kfmgc01.qj3"] = write_line_file({"Fly glimp through the cave"}, kDefaultScrambleKey);
    add_bank_once(files, "gear", {"getgear"});
    add_bank_once(files, "kfmgc", {"chopperloop", "crash"});
    add_bank_once(files, "glimp", numbered("glimpcomment", 1, 10));
    add_figure(files, "glimpcopter", {"walk", "walk2", "crawl", "fall1", "fall2"});
}

// The swing game's scene is the logic sample's; these are the sounds its logic names.
void add_swing_sounds(SampleFiles& files)
{
    add_bank_once(files, "gear", {"getgear"});
    add_bank_once(files, "kfmga", {"qjtarzan", "swing", "splash"});
    add_bank_once(files, "gatorbot", {"gator"});
}

}  // namespace

void add_beam_and_rope_files(SampleFiles& files)
{
    add_common_banks(files);
    add_beams(files);
    add_jumps(files);
    add_ropes(files);
    add_copter(files);
    add_swing_sounds(files);
}

}  // namespace vask
