// The sample game's first set of puzzles: the crate yard ("dgpuza01"), the
// log raft ("kfpuza01"), the dressing screen ("kfpuzb01"), the gadget board
// ("bcpuzb01") and the machine of parts ("cbpuzb01"). Each scene's logic lays
// out its own pieces, so the scenes only hold them, drawn as flat blocks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/bink_writer.hpp"
#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {

namespace {

constexpr uint32_t kWhite = rgb555(255, 255, 255), kInk = rgb555(10, 10, 30);

std::string two_digits(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// A player's box record: the scene's lead character as the puzzle moves it.
RecordBytes player_box(std::string_view tag, std::string_view name, float left, float top)
{
    RecordBuilder b(write_plain_record(tag, 18, name));
    b.f32(38, 40.0f).f32(42, left).f32(46, top).f32(50, 100.0f).i16(54, 4096);
    b.i16(60, 60).i16(62, 100).f32(64, 400.0f).f32(68, -40.0f).i16(112, 1);
    return b.take();
}

RecordBytes spot(std::string action, int16_t x, int16_t y, int16_t w, int16_t h)
{
    SpotRecord r;
    r.action = std::move(action);
    r.x_a = x;
    r.x_b = static_cast<int16_t>(x + w);
    r.y_a = y;
    r.y_b = static_cast<int16_t>(y + h);
    r.score_area = -1;
    r.score_game = -1;
    return write_spot(r);
}

void add_scene(SampleFiles& files, const std::string& name, std::vector<RecordBytes> records,
               std::vector<OmtWriterEntry> art, std::vector<std::string> lines)
{
    files["Scenes/" + name + ".scn3"] = write_scene(records);
    files["Sceneart/" + name + ".omt"] = write_omt(art);
    files["Text/" + name + ".qj3"] = write_line_file(lines, kDefaultScrambleKey);
}

// ---- dgpuza01: crates pushed into the hole of a 7 x 7 yard ----

void add_crate_yard(SampleFiles& files)
{
    KitPicture bg(640, 480, rgb555(90, 70, 50));
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            bg.rect(125 + 56 * c + 1, 50 + 56 * r + 1, 54, 54,
                    (r + c) % 2 == 0 ? rgb555(170, 150, 110) : rgb555(150, 130, 95));
    bg.rect(125 + 56 * 3 + 4, 50 + 56 * 3 + 4, 48, 48, rgb555(20, 15, 10));  // the hole

    std::vector<OmtWriterEntry> art{bg.entry(1, "background"),
                                    kit_block(40, 40, rgb555(200, 140, 60), rgb555(110, 60, 20)).entry(2, "crate01")};
    uint32_t id = 3;
    for (int n = 1; n <= 4; ++n)
        art.push_back(kit_block(40, 50, rgb555(120, 80, 40), rgb555(60, 40, 20))
                          .digits(14, 15, std::to_string(n), 3, kWhite)
                          .entry(id++, "barrel0" + std::to_string(n)));
    for (int f = 1; f <= 3; ++f) {
        KitPicture p(56, 56, kKitKey);
        p.rect(28 - 8 * f, 28 - 8 * f, 16 * f, 16 * f, rgb555(80, 60, 40));
        art.push_back(p.entry(id++, "fall0" + std::to_string(f), true));
    }

    std::vector<RecordBytes> records{game_camera(5.0f)};
    for (int i = 0; i < 5; ++i) records.push_back(kit_sprite("crate01", 20, 60.0f + 45.0f * float(i), 50));
    for (int n : {1, 2, 3, 4, 3})
        records.push_back(kit_sprite("barrel0" + std::to_string(n), 560, 60.0f + 55.0f * float(n), 50));
    records.push_back(kit_anim("fall", 293, 218, 60, 3, 8, false, true));
    records.push_back(player_box("PLAY", "qj", 294, 380));
    add_scene(files, "dgpuza01", std::move(records), std::move(art),
              {"No more moves", "for these crates", "for this crate"});
    add_figure(files, "qj");
    add_tone_bank(files, "dgpuza", {"drag1", "drag2", "drag3", "boxfall1", "boxfall2", "boxfall3"});
}

// ---- kfpuza01: logs slid on a 6 x 6 grid until the raft floats out ----

void add_log_raft(SampleFiles& files)
{
    KitPicture bg(640, 480, rgb555(40, 110, 160));
    bg.rect(140, 66, 342, 342, rgb555(60, 140, 190));
    for (int i = 0; i <= 6; ++i) {
        bg.rect(140 + 57 * i, 66, 1, 342, rgb555(30, 90, 130));
        bg.rect(140, 66 + 57 * i, 342, 1, rgb555(30, 90, 130));
    }
    bg.rect(482, 66 + 114, 158, 57, rgb555(60, 140, 190));  // the way out, right of row 2

    struct Log {
        const char* stem;
        uint16_t w, h;
        uint32_t colour;
    };
    constexpr std::array<Log, 4> kLogs = {{{"long", 171, 57, rgb555(140, 90, 40)},
                                           {"wide", 114, 57, rgb555(160, 110, 50)},
                                           {"short", 57, 114, rgb555(120, 80, 40)},
                                           {"tall", 57, 171, rgb555(100, 70, 30)}}};
    std::vector<OmtWriterEntry> art{bg.entry(1, "background")};
    std::vector<RecordBytes> records{game_camera(5.0f)};
    uint32_t id = 2;
    for (const Log& log : kLogs)
        for (int n = 1; n <= 3; ++n) {
            const std::string name = log.stem + two_digits(n);
            const bool raft = name == "wide02";
            art.push_back(kit_block(log.w, log.h, raft ? rgb555(230, 200, 60) : log.colour, rgb555(50, 30, 10))
                              .entry(id++, name));
            records.push_back(kit_sprite(name, 0, 0, 50));
        }
    records.push_back(kit_char("qj", 120, -60, 900));
    add_scene(files, "kfpuza01", std::move(records), std::move(art), {"The raft", "Slide the logs."});
    add_tone_bank(files, "kfpuza", {"raftmove", "itemclick"});
}

// ---- kfpuzb01: the pieces of five outfits dragged onto the screen ----

void add_dressing_screen(SampleFiles& files)
{
    KitPicture bg(640, 480, rgb555(150, 110, 160));
    bg.rect(0, 380, 640, 100, rgb555(70, 50, 80));

    std::vector<OmtWriterEntry> art{bg.entry(1, "background"),
                                    kit_block(300, 285, rgb555(230, 220, 200), rgb555(120, 90, 60)).entry(2, "screen")};
    std::vector<RecordBytes> records{game_camera(5.0f), kit_sprite("screen", 294, 23, 90)};
    uint32_t id = 3;
    for (int n = 1; n <= 15; ++n) {
        const uint32_t colour = rgb555(static_cast<uint8_t>(60 + 12 * n), 160, static_cast<uint8_t>(240 - 12 * n));
        art.push_back(kit_block(32, 40, colour, kInk)
                          .digits(n < 10 ? 12 : 8, 14, std::to_string(n), 2, kInk)
                          .entry(id++, "gear" + std::to_string(n)));
        records.push_back(kit_sprite("gear" + std::to_string(n), 0, 396, 20));
    }
    for (const char* anim : {"enter", "change", "exit", "idle"}) {
        for (int f = 1; f <= 2; ++f)
            art.push_back(kit_block(60, 100, rgb555(200, 120, 60), kInk)
                              .digits(20, 40, std::to_string(f), 4, kInk)
                              .entry(id++, std::string(anim) + "0" + std::to_string(f)));
        records.push_back(kit_anim(anim, 420, 120, 40, 2, 4, std::string_view(anim) == "idle", true));
    }
    for (const char* arrow : {"arrowleft", "arrowright"}) {
        KitPicture p(30, 40, rgb555(240, 240, 120));
        p.frame(0, 0, 30, 40, 2, kInk);
        art.push_back(p.entry(id++, arrow));
    }
    records.push_back(kit_sprite("arrowleft", 4, 396, 10, false, "function 20"));
    records.push_back(kit_sprite("arrowright", 606, 396, 10, false, "function 30"));
    records.push_back(spot("function 1", 20, 20, 120, 60));
    records.push_back(kit_char("qj", -150, -100, 900));
    add_scene(files, "kfpuzb01", std::move(records), std::move(art),
              {"QJ wants:", "Veg dinner", "Pirate", "Ranger", "Karate", "Jellyfisher"});
    add_tone_bank(files, "kfpuzb",
                  {"itemclick", "dropclothes", "qjpatties", "qjarrr", "qjmurkmere", "qjkarate", "qjjellyfishing"});
}

// ---- bcpuzb01: fifteen gadgets dragged onto their places ----

void add_gadget_board(SampleFiles& files)
{
    // Where each gadget 1..15 rests on its place.
    constexpr std::array<std::array<int16_t, 2>, 15> kPlaces = {{{268, 129},
                                                                 {167, 235},
                                                                 {149, 315},
                                                                 {360, 223},
                                                                 {307, 234},
                                                                 {171, 155},
                                                                 {260, 45},
                                                                 {247, 237},
                                                                 {389, 141},
                                                                 {372, 69},
                                                                 {195, 50},
                                                                 {325, 124},
                                                                 {386, 317},
                                                                 {229, 307},
                                                                 {298, 303}}};
    KitPicture bg(640, 480, rgb555(60, 80, 120));
    bg.rect(120, 30, 320, 340, rgb555(90, 110, 150));
    for (const auto& p : kPlaces) bg.frame(p[0] - 2, p[1] - 2, 34, 34, 2, rgb555(200, 220, 255));
    bg.rect(0, 404, 640, 60, rgb555(40, 50, 80));  // the tray

    std::vector<OmtWriterEntry> art{bg.entry(1, "background")};
    std::vector<RecordBytes> records{game_camera(5.0f)};
    uint32_t id = 2;
    for (int n = 1; n <= 15; ++n) {
        const std::string name = "gadget" + std::to_string(n);
        art.push_back(kit_block(30, 30, rgb555(250, static_cast<uint8_t>(100 + 10 * n), 60), kInk)
                          .digits(n < 10 ? 11 : 7, 10, std::to_string(n), 2, kInk)
                          .entry(id++, name));
        records.push_back(kit_sprite(name, 0, 419, 20));
    }
    // The places: hotspots whose action ends in the gadget's number.
    for (size_t i = 0; i < kPlaces.size(); ++i) {
        const int16_t x = kPlaces[i][0], y = kPlaces[i][1];
        records.push_back(spot("function " + std::to_string(i + 1), x, y, 30, 30));
    }
    for (const char* arrow : {"arrowleft", "arrowright"}) {
        KitPicture p(24, 40, rgb555(240, 240, 120));
        p.frame(0, 0, 24, 40, 2, kInk);
        art.push_back(p.entry(id++, arrow));
    }
    records.push_back(kit_sprite("arrowleft", 2, 414, 10, false, "function 20"));
    records.push_back(kit_sprite("arrowright", 614, 414, 10, false, "function 30"));
    add_scene(files, "bcpuzb01", std::move(records), std::move(art), {"The gadget board", "Put each gadget back."});
    std::vector<std::string> gadgets;
    for (int n = 1; n <= 15; ++n) gadgets.push_back("gadget" + std::to_string(n));
    add_tone_bank(files, "gadgets", gadgets);
    add_tone_bank(files, "bcpuzb", {"right", "wrong"});
}

// ---- cbpuzb01: a machine two screens wide built from fifteen parts ----

void add_parts_machine(SampleFiles& files)
{
    // Where the marker of each assembly step points, the part's target under it.
    constexpr std::array<std::array<int16_t, 2>, 15> kSteps = {{{1381, 15},
                                                                {1603, 34},
                                                                {1765, 76},
                                                                {1570, 237},
                                                                {1378, 263},
                                                                {1204, 153},
                                                                {1089, 253},
                                                                {934, 0},
                                                                {1001, 78},
                                                                {611, 289},
                                                                {727, 140},
                                                                {690, 59},
                                                                {681, 0},
                                                                {457, 0},
                                                                {391, 217}}};
    constexpr std::array<int16_t, 15> kOrder = {8, 2, 1, 12, 10, 11, 0, 7, 3, 5, 6, 4, 9, 14, 13};
    constexpr std::array<int16_t, 15> kTargets = {4, 6, 8, 12, 0, 2, 9, 13, 5, 1, 7, 3, 11, 10, 14};

    KitPicture bg(1920, 480, rgb555(70, 60, 50));
    bg.rect(360, 20, 1460, 360, rgb555(110, 100, 90));
    for (const auto& s : kSteps) bg.frame(s[0] - 4, s[1] + 36, 68, 68, 2, rgb555(200, 190, 170));
    bg.rect(0, 390, 1920, 90, rgb555(40, 35, 30));

    std::vector<OmtWriterEntry> art{bg.entry(1, "background")};
    std::vector<RecordBytes> records{game_camera(5.0f)};
    uint32_t id = 2;
    for (int n = 1; n <= 15; ++n) {
        const uint32_t colour = rgb555(static_cast<uint8_t>(80 + 10 * n), 200, 120);
        art.push_back(kit_block(34, 40, colour, kInk)
                          .digits(n < 10 ? 13 : 9, 15, std::to_string(n), 2, kInk)
                          .entry(id++, "parts" + two_digits(n)));
        records.push_back(kit_sprite("parts" + two_digits(n), 0, 396, 20));
    }
    for (size_t s = 0; s < kSteps.size(); ++s) {
        const int target = kTargets[static_cast<size_t>(kOrder[s])] + 1;
        art.push_back(kit_block(60, 60, rgb555(120, 220, 140), kInk)
                          .digits(20, 18, std::to_string(target), 3, kInk)
                          .entry(id++, "part" + two_digits(target)));
        records.push_back(kit_sprite("part" + two_digits(target), kSteps[s][0], float(kSteps[s][1] + 40), 60, true));
    }
    KitPicture marker(24, 24, kKitKey);
    for (int j = 0; j < 12; ++j) marker.rect(j, 2 * j, 24 - 2 * j, 2, rgb555(255, 60, 60));
    art.push_back(marker.entry(id++, "a", true));
    art.push_back(marker.entry(id++, "a1", true));
    records.push_back(kit_sprite("a", 0, 0, 30, true));
    records.push_back(kit_sprite("a1", 0, 0, 30, true));
    for (const char* arrow : {"leftarrow", "rightarrow"}) {
        KitPicture p(24, 40, rgb555(240, 240, 120));
        p.frame(0, 0, 24, 40, 2, kInk);
        art.push_back(p.entry(id++, arrow));
    }
    records.push_back(kit_sprite("leftarrow", 2, 396, 10, false, "function 20"));
    records.push_back(kit_sprite("rightarrow", 614, 396, 10, false, "function 30"));
    art.push_back(kit_block(94, 64, rgb555(220, 60, 60), kWhite).entry(id++, "test"));
    add_scene(files, "cbpuzb01", std::move(records), std::move(art), {"The machine", "Build it part by part."});

    add_tone_bank(files, "cbpuzb", {"itemclick", "test"});
    files["Movies/final.bik"] = make_solid_movie(64, 48, 6, 60, 200, 90, 22050);
    const std::vector<uint8_t> fail = make_solid_movie(64, 48, 6, 200, 60, 60, 22050);
    for (int n = 1; n <= 15; ++n) files["Movies/fail" + two_digits(n) + ".bik"] = fail;
}

}  // namespace

void add_puzzle_a_files(SampleFiles& files)
{
    set_generic_lines(files, {{43, "Play again?"}});
    add_crate_yard(files);
    add_log_raft(files);
    add_dressing_screen(files);
    add_gadget_board(files);
    add_parts_machine(files);
}

}  // namespace vask
