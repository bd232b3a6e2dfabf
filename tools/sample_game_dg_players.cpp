// The sample game's dg minigames with the DGPL player: the flag game, the
// coin game and the boxing fight the coin game starts. Each is a story
// minigame with lives (scene mode 1), reached with --scene <name>.
//
// dgmga01: qj among four field stands, each offering a flag of its colour,
//          and four home stands above them, each taking one colour (the home
//          flags stay hidden until brought); a guard robot beside the start.
// dgmgc01: vrills among twenty coins, five round each of four drop places
//          where the coin sprites ("coincut") show, and a robot in a corner.
// dgmgc02: vrills and the robot scurvybot facing each other in the ring.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_models.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

// sample_game_beams_ropes.cpp
void add_timed_anims(SampleFiles& files, std::string_view character,
                     const std::vector<std::pair<std::string, double>>& anims);

namespace {

// A stand's members: 746 the colour of the flag it offers, 748 the colour it
// takes home (the scene loader gives a LADD record's two values these numbers).
RecordBytes stand(std::string name, int16_t x, int16_t y, int16_t offers, int16_t takes)
{
    return kit_edge("LADD", std::move(name), x, y, 60, 40, offers, takes);
}

std::vector<std::string> joined_lists(std::initializer_list<std::vector<std::string>> lists)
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
        joined_lists(
            {{"flag", "getflag1"}, numbered("ctfswipe", 1, 4), numbered("kaching", 1, 2), numbered("coindump", 1, 2)}));
    add_tone_bank(
        files, "vrills",
        joined_lists({numbered("vrillscomment", 1, 9), numbered("vrillslaugh", 1, 2), numbered("vrillspain", 1, 3)}));
    add_tone_bank(files, "scurvybot", {"robowalk", "swing"});
    add_tone_bank(files, "dgmgc",
                  joined_lists({{"boxingbell", "endboxingbell", "robotdie"},
                                numbered("boos", 1, 3),
                                numbered("punch", 1, 5),
                                numbered("crowdcheer", 1, 3),
                                numbered("metalhit", 1, 5),
                                numbered("swipe", 1, 5)}));
    std::vector<std::string> qj = joined_lists(
        {numbered("qjgood", 1, 6), numbered("qjbad", 1, 9), numbered("qjyell", 1, 4), numbered("qjpain", 1, 14)});
    add_tone_bank(files, "qj", qj);
}

// The field stand and the home stand of flag colour i (0..3): the home straight above the field stand.
constexpr int16_t flag_x(int i)
{
    return static_cast<int16_t>(80 + 140 * i);
}
constexpr int16_t kFieldStandY = 240, kHomeStandY = 110;

void add_flag_game(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "DGPL", .name = "qj", .left = 290, .top = 320, .w = 60, .h = 100}),
        // Beside the start, off the way to the stands: a player who walks up to it is swung at.
        kit_box({.tag = "GBOT", .name = "guard", .left = 430, .top = 340, .w = 60, .h = 100, .speed = 0.05f}),
    };
    std::vector<OmtWriterEntry> art{
        field_background(rgb555(60, 140, 60), rgb555(230, 230, 230)).entry(1, "background")};
    const char* colours[] = {"blue", "black", "red", "yellow"};
    const uint32_t tints[] = {rgb555(40, 80, 220), rgb555(20, 20, 20), rgb555(220, 40, 40), rgb555(240, 220, 40)};
    // A low pedestal along the foot of each stand's rectangle, the flag planted in it.
    art.push_back(kit_block(60, 14, rgb555(150, 110, 60), rgb555(90, 60, 30)).entry(2, "standart"));
    for (int i = 0; i < 4; ++i) {
        const std::string c = colours[i];
        const int16_t x = flag_x(i);
        const auto colour = static_cast<int16_t>(i + 1);
        // A sprite shows the picture of its own name: the home flag and the field flag each need one.
        KitPicture flag(20, 40, kKitKey);
        flag.rect(0, 0, 3, 40, rgb555(90, 60, 30))
            .rect(3, 2, 17, 14, tints[i])
            .frame(3, 2, 17, 14, 1, rgb555(250, 250, 250));
        art.push_back(flag.entry(static_cast<uint32_t>(3 + 2 * i), c, true));
        art.push_back(flag.entry(static_cast<uint32_t>(4 + 2 * i), c + "1", true));
        // The stands' pictures lie under the flags, which restack by their lower edges.
        records.push_back(kit_sprite("standart", x, kHomeStandY + 26.0f, 50));
        records.push_back(kit_sprite("standart", x, kFieldStandY + 26.0f, 50));
        records.push_back(kit_sprite(c, x + 20.0f, kHomeStandY - 6.0f, 300, true));
        records.push_back(kit_sprite(c + "1", x + 20.0f, kFieldStandY - 6.0f, 300));
        records.push_back(stand("home" + std::to_string(i + 1), x, kHomeStandY, 0, colour));
        records.push_back(stand("stand" + std::to_string(i + 1), x, kFieldStandY, colour, 0));
    }
    files["Scenes/dgmga01.scn3"] = write_scene(records);
    files["Sceneart/dgmga01.omt"] = write_omt(art);
    files["Text/dgmga01.qj3"] = write_line_file({"Bring the four flags home"}, kDefaultScrambleKey);
    add_figure(files, "qj", {"walk", "run", "run2", "rotate", "flagidle", "flagwalk"});
    // The swipe, the slip and the fall last what a real one does, not the figure's idle swing.
    add_timed_anims(files, "qj", {{"attack02", 0.5}, {"carcrash2", 0.8}, {"slip", 0.8}});
    // The player's model while carrying each colour: the figure in a shirt of the flag's colour.
    for (int i = 0; i < 4; ++i) {
        const std::string model = "Models/People/qj/qjflag0" + std::to_string(i + 1) + "_model";
        files[model + ".GR2"] = files.at("Models/People/qj/qj_model.GR2");
        files[model + ".omt"] = figure_texture_archive(tints[i]);
    }
    add_figure(files, "guard", {"walk", "rotate", "hit", "getup"});
    add_timed_anims(files, "guard", {{"attack", 0.8}, {"death", 1.0}});
}

// Coin k's box centre: five coins on an arc outside each of the four drop places.
std::pair<float, float> coin_centre(int k)
{
    const int place = k / 5, n = k % 5;
    const float px = place % 2 == 0 ? 170.0f : 470.0f, py = place / 2 == 0 ? 150.0f : 340.0f;
    // The arc opens away from the middle of the field, so no walk to a coin passes another.
    const float away = std::atan2(py - 245.0f, px - 320.0f);
    const float rad = away + (static_cast<float>(n) - 2.0f) * 35.0f * std::numbers::pi_v<float> / 180.0f;
    return {std::round(px + 85.0f * std::cos(rad)), std::round(py + 85.0f * std::sin(rad))};
}

void add_coin_game(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "DGPL", .name = "vrills", .left = 290, .top = 190, .w = 60, .h = 100, .mode = 2}),
        kit_box({.tag = "GBOT",
                 .name = "scurvybot",
                 .left = 290,
                 .top = 370,
                 .w = 60,
                 .h = 100,
                 .mode = 2,
                 .speed = 0.03f}),
    };
    std::vector<OmtWriterEntry> art{
        field_background(rgb555(150, 120, 80), rgb555(200, 170, 120)).entry(1, "background")};
    art.push_back(kit_block(24, 16, rgb555(240, 200, 40), rgb555(160, 120, 20)).entry(2, "coincut"));
    KitPicture chest = kit_block(56, 34, rgb555(110, 80, 50), rgb555(70, 50, 30));
    chest.rect(0, 12, 56, 3, rgb555(70, 50, 30)).rect(25, 10, 6, 8, rgb555(230, 200, 60));
    art.push_back(chest.entry(3, "chest"));
    for (int place = 0; place < 4; ++place) {
        const int16_t x = place % 2 == 0 ? 130 : 430, y = place / 2 == 0 ? 125 : 315;
        // A coin put down lands centred on the drop place's top-left corner: the chest stands there.
        records.push_back(kit_sprite("chest", x - 28.0f, y - 17.0f, 50));
        records.push_back(kit_edge("LADD", "drop" + std::to_string(place + 1), x, y, 80, 50));
    }
    for (int k = 0; k < 20; ++k) {
        records.push_back(kit_sprite("coincut", 0, 0, 300, true));
        const auto [cx, cy] = coin_centre(k);
        records.push_back(kit_box({.tag = "BOOT", .name = "coin0", .left = cx - 15, .top = cy - 15, .w = 30, .h = 30}));
    }
    files["Scenes/dgmgc01.scn3"] = write_scene(records);
    files["Sceneart/dgmgc01.omt"] = write_omt(art);
    files["Text/dgmgc01.qj3"] = write_line_file({"Carry the coins to the chests"}, kDefaultScrambleKey);
    add_figure(files, "vrills", {"walk", "run", "rotate", "carryidle", "carrywalk"});
    add_timed_anims(files, "vrills", {{"boxing", 0.4}, {"hit", 0.5}, {"death", 1.0}, {"victory", 1.0}});
    for (const char* part : {"_model.GR2", "_model.omt"})
        files[std::string("Models/People/vrills/vrillfit6") + part] =
            files.at(std::string("Models/People/vrills/vrills") + part);
    add_figure(files, "scurvybot", {"walk", "rotate"});
    add_timed_anims(files, "scurvybot", {{"attack", 0.5}, {"hit", 0.5}, {"death", 1.0}, {"victory", 1.0}});
}

void add_boxing(SampleFiles& files)
{
    const std::vector<RecordBytes> records = {
        game_camera(1.0f),
        // The fight steps the fighters along x and never turns them: their records face them at each other.
        kit_box({.tag = "DGPL",
                 .name = "vrills",
                 .left = 160,
                 .top = 260,
                 .w = 80,
                 .h = 140,
                 .mode = 10,
                 .heading = kFacingRight}),
        kit_box({.tag = "GBOT",
                 .name = "scurvybot",
                 .left = 400,
                 .top = 260,
                 .w = 80,
                 .h = 140,
                 .mode = 10,
                 .heading = kFacingLeft,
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
