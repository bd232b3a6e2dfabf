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
#include "tools/sample_game_models.hpp"
#include "tools/sample_game_scene_kit.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {

namespace {

constexpr uint32_t kWhite = rgb555(255, 255, 255), kInk = rgb555(10, 10, 30);

std::string two_digits(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The crate yard's lead character in a box of 60 x 100 whose top the puzzle
// puts 3 pixels above his cell: he stands 56 pixels tall with his feet on the
// cell's lower edge, 6 pixels below the box's middle, so he stays in his cell.
// Mode 3 is none of the PLAY controller's games (0 jumps on a click, 1 climbs
// toward the pointer, 2 hangs on a rope), so only the puzzle moves him.
RecordBytes crate_yard_player(float left, float top)
{
    RecordBuilder b(write_plain_record("PLAY", 18, "qj"));
    b.f32(42, left).f32(46, top).f32(50, 100.0f).i16(54, 4096).i16(60, 60).i16(62, 100).i16(112, 3);
    put_box_view(b, BoxView{56.0f / kFigureHeight, 400.0f, -6.0f});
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
    records.push_back(crate_yard_player(294, 380));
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
    // The puzzle puts the character on the raft in picture coordinates (x, y
    // and its depth 900): a camera over the picture's point (320, 155) with a
    // focal length of 400 shows him there at one pixel per unit, standing on
    // the raft's row.
    std::vector<RecordBytes> records{
        RecordBuilder(game_camera(5.0f)).f32(6, 320.0f).f32(10, 155.0f).f32(24, 400.0f).take()};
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

// The figures' camera: a focal length of 400 pixels shows a figure 400 units
// in front of it at one pixel per unit.
RecordBytes figure_camera()
{
    return RecordBuilder(game_camera(5.0f)).f32(24, 400.0f).take();
}

constexpr float kGround = -100.0f;  // the floor's height under the figures

// The floor the character walks on: 32 x 32 cells of 40 units, all free. He
// walks between the cells (17, 12) beside the screen, (19, 12) behind it,
// out of the picture, and (9, 10) in front of it, where he poses.
RecordBytes dressing_grid()
{
    GridSpec g;
    g.half = 16;
    g.cell_size = 40;
    g.origin_x = 300;
    g.origin_y = kGround;
    g.fourth = 1080;  // the z of the grid's centre
    return write_grid(g);
}

// A rectangle of a flat shape drawn by parts.
struct Part {
    int x, y, w, h;
};

// A garment, outlined in ink so a white one shows on the tray.
void draw_garment(KitPicture& p, std::initializer_list<Part> parts, uint32_t colour)
{
    for (const Part& r : parts) p.rect(r.x - 1, r.y - 1, r.w + 2, r.h + 2, kInk);
    for (const Part& r : parts) p.rect(r.x, r.y, r.w, r.h, colour);
}

// The character's shadow on the screen's cloth: arms 0 down, 1 up, 2 out.
KitPicture screen_shadow(int cx, int arms)
{
    KitPicture p(140, 160, kKitKey);
    const uint32_t shade = rgb555(30, 20, 15);
    p.rect(cx - 10, 12, 20, 20, shade).rect(cx - 15, 34, 30, 60, shade);
    p.rect(cx - 12, 94, 10, 50, shade).rect(cx + 2, 94, 10, 50, shade);
    if (arms == 0) p.rect(cx - 23, 36, 8, 50, shade).rect(cx + 15, 36, 8, 50, shade);
    if (arms == 1) p.rect(cx - 23, 0, 8, 40, shade).rect(cx + 15, 0, 8, 40, shade);
    if (arms == 2) p.rect(cx - 55, 38, 40, 8, shade).rect(cx + 15, 38, 40, 8, shade);
    return p;
}

void add_dressing_screen(SampleFiles& files)
{
    KitPicture bg(640, 480, rgb555(150, 110, 160));
    bg.rect(0, 380, 640, 100, rgb555(70, 50, 80));

    // The screen's cloth is dark: the wanted outfit is written in the game's
    // yellow across the middle of the picture, over the screen's left part.
    std::vector<OmtWriterEntry> art{bg.entry(1, "background"),
                                    kit_block(300, 285, rgb555(70, 50, 40), rgb555(140, 100, 60)).entry(2, "screen")};
    std::vector<RecordBytes> records{figure_camera(), kit_sprite("screen", 294, 23, 90), dressing_grid()};
    uint32_t id = 3;
    // Piece n belongs to an outfit, told by its colour, and is its hat, shirt
    // or boots; the hint names the colour of the outfit wanted.
    constexpr std::array<int, 15> kOutfitOf = {0, 0, 0, 4, 4, 4, 2, 2, 2, 3, 3, 3, 1, 1, 1};
    const std::array<uint32_t, 5> colours = {rgb555(60, 170, 60), rgb555(210, 40, 40), rgb555(130, 80, 40),
                                             rgb555(245, 245, 245), rgb555(50, 90, 220)};
    for (int n = 0; n < 15; ++n) {
        KitPicture piece = kit_block(32, 40, rgb555(190, 180, 200), kInk);
        const uint32_t colour = colours[static_cast<size_t>(kOutfitOf[static_cast<size_t>(n)])];
        if (n % 3 == 0) draw_garment(piece, {{4, 24, 24, 5}, {9, 12, 14, 12}}, colour);                // hat
        if (n % 3 == 1) draw_garment(piece, {{9, 9, 14, 24}, {4, 9, 5, 12}, {23, 9, 5, 12}}, colour);  // shirt
        if (n % 3 == 2) draw_garment(piece, {{6, 10, 7, 18}, {3, 27, 10, 5}, {19, 10, 7, 18}, {19, 27, 10, 5}}, colour);
        art.push_back(piece.entry(id++, "gear" + std::to_string(n + 1)));
        records.push_back(kit_sprite("gear" + std::to_string(n + 1), 0, 396, 20));
    }
    // Behind the screen: his shadow walks in, changes with his arms up and out,
    // stands, and walks out.
    const std::array<std::pair<const char*, std::array<std::pair<int, int>, 2>>, 4> shadows = {{
        {"enter", {{{30, 0}, {70, 0}}}},
        {"change", {{{70, 1}, {70, 2}}}},
        {"exit", {{{70, 0}, {110, 0}}}},
        {"idle", {{{70, 0}, {72, 0}}}},
    }};
    for (const auto& [anim, frames] : shadows) {
        for (size_t f = 0; f < frames.size(); ++f)
            art.push_back(screen_shadow(frames[f].first, frames[f].second)
                              .entry(id++, std::string(anim) + "0" + std::to_string(f + 1), true));
        records.push_back(kit_anim(anim, 374, 80, 40, 2, 4, std::string_view(anim) == "idle", true));
    }
    for (const char* arrow : {"arrowleft", "arrowright"}) {
        KitPicture p(30, 40, rgb555(240, 240, 120));
        p.frame(0, 0, 30, 40, 2, kInk);
        art.push_back(p.entry(id++, arrow));
    }
    records.push_back(kit_sprite("arrowleft", 4, 396, 10, false, "function 20"));
    records.push_back(kit_sprite("arrowright", 606, 396, 10, false, "function 30"));
    // The hint: a speech bubble that makes him say again what he wants.
    KitPicture bubble(60, 44, kKitKey);
    bubble.rect(4, 0, 52, 32, kWhite).rect(0, 4, 60, 24, kWhite).rect(12, 32, 10, 6, kWhite).rect(12, 38, 5, 6, kWhite);
    for (int k = 0; k < 3; ++k) bubble.rect(16 + 11 * k, 14, 6, 6, kInk);
    art.push_back(bubble.entry(id++, "hint", true));
    records.push_back(kit_sprite("hint", 20, 20, 10, false, "function 1"));
    records.push_back(kit_char("qj", 0, kGround, 820));  // on the cell he comes out to, (9, 10)
    add_scene(
        files, "kfpuzb01", std::move(records), std::move(art),
        {"QJ wants:", "Veg dinner - green", "Pirate - red", "Ranger - brown", "Karate - white", "Jellyfisher - blue"});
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
    // Each place, a dark socket, shows the number of its gadget in white, so a
    // player can tell them apart.
    for (size_t i = 0; i < kPlaces.size(); ++i) {
        const int x = kPlaces[i][0], y = kPlaces[i][1], n = static_cast<int>(i) + 1;
        bg.rect(x, y, 30, 30, rgb555(30, 40, 70))
            .frame(x - 2, y - 2, 34, 34, 2, rgb555(200, 220, 255))
            .digits(n < 10 ? x + 12 : x + 8, y + 10, std::to_string(n), 2, kWhite);
    }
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

// ---- cbpuzb01: a machine built from fifteen parts ----

// The machine fits on one screen. The puzzle places its parts in screen
// coordinates and the engine keeps scene objects in scene coordinates, so a
// wider, scrolled machine would leave the tray out of sight. The marker's
// fixed spots lie mostly beyond this screen; the steps whose marker falls on
// it (10, 14 and 15) have their place right under it, step 10's kept whole
// inside the screen's right edge.
void add_parts_machine(SampleFiles& files)
{
    // Top-left corner of the place of each assembly step.
    constexpr std::array<std::array<int16_t, 2>, 15> kPlaces = {{{40, 40},
                                                                 {110, 40},
                                                                 {180, 40},
                                                                 {250, 40},
                                                                 {320, 40},
                                                                 {40, 140},
                                                                 {110, 140},
                                                                 {180, 140},
                                                                 {250, 140},
                                                                 {597, 313},
                                                                 {40, 240},
                                                                 {110, 240},
                                                                 {180, 240},
                                                                 {452, 24},
                                                                 {386, 241}}};
    constexpr std::array<int16_t, 15> kOrder = {8, 2, 1, 12, 10, 11, 0, 7, 3, 5, 6, 4, 9, 14, 13};
    constexpr std::array<int16_t, 15> kTargets = {4, 6, 8, 12, 0, 2, 9, 13, 5, 1, 7, 3, 11, 10, 14};
    constexpr int kPlaceW = 34, kPlaceH = 44;
    const auto part_colour = [](int n) { return rgb555(static_cast<uint8_t>(80 + 10 * n), 200, 120); };

    // Each place shows its step (small, top left) and the number of the part
    // that fits there.
    KitPicture bg(640, 480, rgb555(70, 60, 50));
    bg.rect(20, 16, 500, 360, rgb555(110, 100, 90)).rect(576, 300, 60, 76, rgb555(110, 100, 90));
    for (size_t s = 0; s < kPlaces.size(); ++s) {
        const int x = kPlaces[s][0], y = kPlaces[s][1], part = kOrder[s] + 1, step = static_cast<int>(s) + 1;
        bg.frame(x - 3, y - 3, kPlaceW + 6, kPlaceH + 6, 2, rgb555(200, 190, 170))
            .digits(x + 1, y + 1, std::to_string(step), 1, kWhite)
            .digits(part < 10 ? x + 14 : x + 10, y + 20, std::to_string(part), 2, rgb555(160, 150, 135));
    }
    bg.rect(0, 390, 640, 90, rgb555(40, 35, 30));

    std::vector<OmtWriterEntry> art{bg.entry(1, "background")};
    std::vector<RecordBytes> records{game_camera(5.0f)};
    uint32_t id = 2;
    for (int n = 1; n <= 15; ++n) {
        art.push_back(kit_block(34, 40, part_colour(n), kInk)
                          .digits(n < 10 ? 13 : 9, 15, std::to_string(n), 2, kInk)
                          .entry(id++, "parts" + two_digits(n)));
        records.push_back(kit_sprite("parts" + two_digits(n), 0, 396, 20));
    }
    // A place the puzzle shows once its part is fitted: the part in the machine.
    for (size_t s = 0; s < kPlaces.size(); ++s) {
        const int part = kOrder[s] + 1, target = kTargets[static_cast<size_t>(kOrder[s])] + 1;
        art.push_back(kit_block(kPlaceW, kPlaceH, part_colour(part), kInk)
                          .digits(part < 10 ? 13 : 9, 17, std::to_string(part), 2, kInk)
                          .entry(id++, "part" + two_digits(target)));
        records.push_back(kit_sprite("part" + two_digits(target), kPlaces[s][0], kPlaces[s][1], 60, true));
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
    // The test button, which the puzzle puts at the top right, narrow enough
    // to leave the best score beside it in sight.
    art.push_back(kit_block(32, 64, rgb555(220, 60, 60), kWhite).entry(id++, "test"));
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
