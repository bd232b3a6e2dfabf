// The sample game's dg minigames with the DGPL player: the flag game, the
// coin game and the boxing fight the coin game starts. Each is a story
// minigame with lives (scene mode 1), reached with --scene <name>.
//
// dgmga01: qj among four field flags, their home flags (hidden until brought
//          home) and a stand under each; a guard robot.
// dgmgc01: vrills with three coins to carry to two drop places, the coin
//          sprites ("coincut") the logic shows there, and a robot on patrol.
// dgmgc02: vrills and the robot scurvybot facing each other in the ring.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

RecordBytes stand(std::string name, int16_t x, int16_t y)
{
    return kit_edge("LADD", std::move(name), x, y, 60, 40);
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> lists)
{
    std::vector<std::string> out;
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

// A grass field with a chalk line where the home stands are.
KitPicture field_background(uint32_t grass, uint32_t line)
{
    KitPicture p(640, 480, grass);
    p.rect(0, 150, 640, 4, line);
    for (int x = 0; x < 640; x += 80) p.rect(x, 300, 40, 4, line);
    return p;
}

void add_dg_banks(SampleFiles& files)
{
    add_tone_bank(files, "powerups", {"powerup", "1up", "slomo", "speed"});
    add_tone_bank(files, "booty", {"getbooty"});
    add_tone_bank(
        files, "dgmga",
        joined(
            {{"flag", "getflag1"}, numbered("ctfswipe", 1, 4), numbered("kaching", 1, 2), numbered("coindump", 1, 2)}));
    add_tone_bank(
        files, "vrills",
        joined({numbered("vrillscomment", 1, 9), numbered("vrillslaugh", 1, 2), numbered("vrillspain", 1, 3)}));
    add_tone_bank(files, "scurvybot", {"robowalk", "swing"});
    add_tone_bank(files, "dgmgc",
                  joined({{"boxingbell", "endboxingbell", "robotdie"},
                          numbered("boos", 1, 3),
                          numbered("punch", 1, 5),
                          numbered("crowdcheer", 1, 3),
                          numbered("metalhit", 1, 5),
                          numbered("swipe", 1, 5)}));
    std::vector<std::string> qj = joined({numbered("qjgood", 1, 6), numbered("qjbad", 1, 9), numbered("qjyell", 1, 4)});
    add_tone_bank(files, "qj", qj);
}

void add_flag_game(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "DGPL", .name = "qj", .left = 290, .top = 320, .w = 60, .h = 100}),
        kit_box({.tag = "GBOT", .name = "guard", .left = 520, .top = 200, .w = 60, .h = 100, .speed = 0.05f}),
    };
    std::vector<OmtWriterEntry> art{
        field_background(rgb555(60, 140, 60), rgb555(230, 230, 230)).entry(1, "background")};
    const char* colours[] = {"blue", "black", "red", "yellow"};
    const uint32_t tints[] = {rgb555(40, 80, 220), rgb555(20, 20, 20), rgb555(220, 40, 40), rgb555(240, 220, 40)};
    for (int i = 0; i < 4; ++i) {
        const std::string c = colours[i];
        const float home_x = 60.0f + 150.0f * static_cast<float>(i), field_x = 80.0f + 140.0f * static_cast<float>(i);
        art.push_back(kit_block(20, 40, tints[i], rgb555(90, 60, 30)).entry(static_cast<uint32_t>(2 + i), c));
        records.push_back(kit_sprite(c, home_x + 20, 100, 300, true));
        records.push_back(kit_sprite(c + "1", field_x + 20, 230, 300));
        records.push_back(stand("home" + std::to_string(i + 1), static_cast<int16_t>(home_x), 110));
        records.push_back(stand("stand" + std::to_string(i + 1), static_cast<int16_t>(field_x), 240));
    }
    files["Scenes/dgmga01.scn3"] = write_scene(records);
    files["Sceneart/dgmga01.omt"] = write_omt(art);
    files["Text/dgmga01.qj3"] = write_line_file({"Bring the four flags home"}, kDefaultScrambleKey);
    add_figure(files, "qj", {"walk", "run", "run2", "rotate", "flagidle", "flagwalk", "attack02", "carcrash2"});
    add_figure(files, "guard", {"walk", "rotate", "swing", "hit", "getup"});
}

void add_coin_game(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "DGPL", .name = "vrills", .left = 150, .top = 300, .w = 60, .h = 100, .mode = 2}),
        kit_box(
            {.tag = "GBOT", .name = "scurvybot", .left = 540, .top = 60, .w = 60, .h = 100, .mode = 2, .speed = 0.03f}),
        stand("drop1", 280, 320),
        stand("drop2", 500, 200),
    };
    std::vector<OmtWriterEntry> art{
        field_background(rgb555(150, 120, 80), rgb555(200, 170, 120)).entry(1, "background")};
    art.push_back(kit_block(24, 16, rgb555(240, 200, 40), rgb555(160, 120, 20)).entry(2, "coincut"));
    art.push_back(kit_block(80, 50, rgb555(110, 80, 50), rgb555(70, 50, 30)).entry(3, "chest"));
    records.push_back(kit_sprite("chest", 270, 310, 400));
    for (int i = 0; i < 3; ++i) {
        records.push_back(kit_sprite("coincut", 0, 0, 300, true));
        records.push_back(kit_box({.tag = "BOOT",
                                   .name = "coin0",
                                   .left = i == 0 ? 210.0f : 340.0f + 60.0f * static_cast<float>(i),
                                   .top = i == 0 ? 330.0f : 400.0f,
                                   .w = 30,
                                   .h = 30}));
    }
    files["Scenes/dgmgc01.scn3"] = write_scene(records);
    files["Sceneart/dgmgc01.omt"] = write_omt(art);
    files["Text/dgmgc01.qj3"] = write_line_file({"Carry the coins to the chest"}, kDefaultScrambleKey);
    add_figure(files, "vrills",
               {"walk", "run", "rotate", "carryidle", "carrywalk", "boxing", "hit", "death", "victory"});
    add_figure(files, "scurvybot", {"walk", "rotate", "attack", "hit", "death", "victory"});
    add_figure(files, "coin0");
}

void add_boxing(SampleFiles& files)
{
    const std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "DGPL", .name = "vrills", .left = 160, .top = 260, .w = 80, .h = 140, .mode = 10}),
        kit_box({.tag = "GBOT",
                 .name = "scurvybot",
                 .left = 400,
                 .top = 260,
                 .w = 80,
                 .h = 140,
                 .mode = 10,
                 .speed = 0.05f}),
    };
    KitPicture ring(640, 480, rgb555(40, 40, 60));
    ring.rect(40, 380, 560, 60, rgb555(180, 170, 150)).frame(40, 200, 560, 240, 4, rgb555(200, 40, 40));
    files["Scenes/dgmgc02.scn3"] = write_scene(records);
    files["Sceneart/dgmgc02.omt"] = write_omt({ring.entry(1, "background")});
    files["Text/dgmgc02.qj3"] =
        write_line_file({"Round 1", "Round 2", "Round 3", "Round 4", "Round 5", "Final round"}, kDefaultScrambleKey);
}

}  // namespace

void add_dg_player_files(SampleFiles& files)
{
    add_dg_banks(files);
    add_flag_game(files);
    add_coin_game(files);
    add_boxing(files);
}

}  // namespace vask
