// The sample game's three actor-played minigames, each a story minigame with
// lives (scene mode 1) reached with --scene <name>. The lead character is a
// player box named "qj"; the scenes' logics and the player controllers look
// up the rest by name.
//
// dgmgb01: qj (a PLAY jumper) on the lowest of thirty ledges stacked up a
//          cliff; every second ledge swings from side to side. Space jumps
//          to the next, every landing scores, every second landing moves the
//          view up, and a jump that misses its ledge costs a life.
// cbmgb01: qj (a LABP walker) on a tiled floor; a click walks him to the tile
//          under it. A part lies on the way, a spider robot shocks him when
//          he walks into it, and reaching the ladder wins.
// bcmgb01: qj (a PLAY climber) climbing a rock wall toward the pointer while
//          the rocks "rock", "rock1" and "rock2" (8 frames each) fall from
//          the top; climbing off the top of the wall wins.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

constexpr int kLedges = 30;      // the 29th landing wins
constexpr int kLedgeRise = 150;  // a jump rises 175 pixels and comes down 25 onto the next ledge
constexpr uint16_t kCliffHeight = kLedges * kLedgeRise + 130;

// Tiles of 40 pixels, four walk cells a side, so a walk or a fall shows.
KitPicture tiles(uint32_t a, uint32_t b, uint16_t height = 480)
{
    KitPicture p(640, height, a);
    for (int y = 0; y < height; y += 40)
        for (int x = (y / 40) % 2 * 40; x < 640; x += 80) p.rect(x, y, 40, 40, b);
    return p;
}

std::vector<std::string> lead_voices()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 6; ++n) names.push_back("qjgood" + std::to_string(n));
    for (int n = 1; n <= 9; ++n) names.push_back("qjbad" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) names.push_back("qjjump" + std::to_string(n));
    for (int n = 1; n <= 10; ++n) names.push_back("qjlaugh" + std::to_string(n));
    for (int n = 1; n <= 14; ++n) names.push_back("qjpain" + std::to_string(n));
    for (const char* n : {"qjzapped", "qjzapped2", "qjwhew01", "qjaah01"}) names.push_back(n);
    return names;
}

// The jumper on the lowest ledge: the view starts at the foot of the cliff and
// the scrolls the landings queue run at half a pixel per millisecond.
void add_ledges(SampleFiles& files)
{
    // The figure's feet stand a tenth of its box above the box's foot, so the
    // ledge tops lie there; the landing test allows 25 pixels either way.
    const float foot = kCliffHeight - 50.0f;  // top of the lowest ledge
    std::vector<RecordBytes> records = {
        RecordBuilder(game_camera(1.0f)).u16(198, 1).u16(200, 1).f32(202, 0.5f).u16(206, 1).take(),
        kit_box({.tag = "PLAY", .name = "qj", .left = 290, .top = foot - 90, .w = 60, .h = 100}),
    };
    // Every second ledge swings from side to side, so a jump onto it needs timing.
    for (int i = 0; i < kLedges; ++i) {
        const bool swings = i % 2 == 1;
        records.push_back(write_form({.image = "ledge",
                                      .x = 290,
                                      .y = foot - static_cast<float>(kLedgeRise * i),
                                      .z = 200,
                                      .motion = swings ? int16_t{1} : int16_t{0},
                                      .bound_a = 190,
                                      .bound_b = 390,
                                      .speed = swings ? 0.05f : 0.0f}));
    }
    files["Scenes/dgmgb01.scn3"] = write_scene(records);
    KitPicture cliff = tiles(rgb555(90, 60, 40), rgb555(110, 80, 50), kCliffHeight);
    cliff.rect(180, 0, 300, kCliffHeight, rgb555(70, 50, 35));  // the cleft the ledges stand in
    files["Sceneart/dgmgb01.omt"] =
        write_omt({cliff.entry(1, "background"),
                   kit_block(80, 20, rgb555(230, 190, 90), rgb555(140, 100, 40)).entry(2, "ledge")});
    files["Text/dgmgb01.qj3"] = write_line_file({"Jump up the ledges"}, kDefaultScrambleKey);
    add_bank_once(files, "booty", {"getboot"});
    add_bank_once(files, "dgmgb", {"jump", "land", "landing", "landing2", "fall"});
    add_figure(files, "qj", {"jump1", "jump2", "jump3", "jump4", "jump5", "Edge1", "Edge2"});
}

void add_floor(SampleFiles& files)
{
    files["Scenes/cbmgb01.scn3"] = write_scene({
        game_camera(1.0f),
        kit_box({.tag = "LABP", .name = "qj", .left = 60, .top = 300, .w = 60, .h = 100, .mode = 1}),
        kit_box({.tag = "PART", .name = "parts3", .left = 290, .top = 340, .w = 40, .h = 40}),
        kit_box({.tag = "LBOT", .name = "spider", .left = 290, .top = 90, .w = 60, .h = 60, .speed = 0.05f}),
        kit_edge("LADD", "ladder", 520, 220, 60, 220),
    });
    KitPicture floor = tiles(rgb555(70, 90, 110), rgb555(100, 120, 140));
    floor.rect(524, 220, 8, 220, rgb555(170, 120, 60)).rect(568, 220, 8, 220, rgb555(170, 120, 60));
    for (int y = 230; y < 440; y += 20) floor.rect(524, y, 52, 5, rgb555(170, 120, 60));  // the ladder's rungs
    files["Sceneart/cbmgb01.omt"] = write_omt({floor.entry(1, "background")});
    files["Text/cbmgb01.qj3"] = write_line_file({"Click where qj should walk"}, kDefaultScrambleKey);
    add_bank_once(files, "parts", {"getpart"});
    add_bank_once(files, "cbmgb", {"step", "robozap1", "robozap2", "robozap3"});
    add_figure(files, "qj", {"walk", "run", "rotate", "shock", "slip"});
    add_figure(files, "spider", {"walk", "rotate", "death", "attack"});
}

// The climber climbs by himself at the view's scroll speed, 0.05 pixels per millisecond.
void add_wall(SampleFiles& files)
{
    files["Scenes/bcmgb01.scn3"] =
        write_scene({RecordBuilder(game_camera(1.0f)).f32(202, 0.05f).take(),
                     // Facing the wall he climbs, his back to the viewer.
                     kit_box({.tag = "PLAY",
                              .name = "qj",
                              .left = 290,
                              .top = 330,
                              .w = 60,
                              .h = 100,
                              .mode = 1,
                              .heading = kFacingAway})});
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
    add_tone_bank(files, "qj", lead_voices());
    add_ledges(files);
    add_floor(files);
    add_wall(files);
}

}  // namespace vask
