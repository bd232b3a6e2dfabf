// The sample game's memory, costume, chimes, switch and balance puzzles and
// the rowing game kfmgb01: the objects, hotspots, characters, pictures, sounds
// and texts their scene logics look up by name. Reached with --scene <name>.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/sample_game_scene_table.hpp"

namespace vask {

namespace {

const TableBank kQj{"qj", {"qjgood4", "qjgood6", "qjbad2", "qjbad6", "H000N", "H000G", "H000F"}};

uint32_t shade(int i, int of)
{
    const auto t = static_cast<uint8_t>(40 + 200 * i / of);
    return rgb555(t, static_cast<uint8_t>(255 - t), 160);
}

// A memory hole's four frames: the shut lid (the same on every hole, so a
// shut hole gives nothing away), the lid sliding up in two steps, and the
// open face, whose colour and letter tell it from every other face.
std::vector<std::pair<std::string, KitPicture>> hole_frames(const std::string& face, uint32_t colour, char letter)
{
    constexpr uint16_t w = 60, h = 70;
    const uint32_t lid = rgb555(96, 72, 48), lid_edge = rgb555(48, 36, 24);
    KitPicture open = kit_block(w, h, colour, rgb555(24, 24, 24));
    open.text_centred(w / 2, 22, std::string(1, letter), 6, rgb555(16, 16, 16));
    std::vector<std::pair<std::string, KitPicture>> frames;
    const std::vector<std::string> names = numbered(face, 1, 4, true);
    for (int n = 0; n < 4; ++n) {
        KitPicture p = open;
        const int lid_height = h * (3 - n) / 3;  // 70, 46, 23, 0
        if (lid_height > 0) {
            p.rect(0, 0, w, lid_height, lid);
            p.frame(0, 0, w, lid_height, 3, lid_edge);
            p.rect(w / 2 - 8, lid_height - 12, 16, 5, lid_edge);  // the handle
        }
        frames.emplace_back(names[static_cast<size_t>(n)], std::move(p));
    }
    return frames;
}

// Memory: two hidden copies of every face; the logic deals and places them.
SceneTable memory()
{
    SceneTable s{.name = "zrpuza01", .top = rgb555(160, 120, 60), .bottom = rgb555(110, 80, 40)};
    struct Face {
        const char* name;
        uint32_t colour;
    };
    const Face faces[] = {
        {"asshole", rgb555(230, 60, 60)},   {"drivhole", rgb555(240, 150, 40)}, {"tarhole", rgb555(240, 230, 60)},
        {"trivhole", rgb555(140, 230, 60)}, {"QJmanhole", rgb555(40, 170, 70)}, {"oskelhole", rgb555(40, 200, 180)},
        {"tamshole", rgb555(90, 210, 250)}, {"Porvhole", rgb555(50, 100, 230)}, {"vrillhole", rgb555(150, 80, 220)},
        {"moxhole", rgb555(230, 80, 200)},  {"tank", rgb555(250, 170, 200)},    {"stalagmite", rgb555(160, 110, 60)},
        {"scurvy", rgb555(235, 235, 235)},  {"pirate", rgb555(130, 130, 150)},
    };
    char letter = 'A';
    for (const Face& face : faces) {
        for (int copy = 0; copy < 2; ++copy)
            s.anims.push_back(TableAnim{.name = face.name, .w = 60, .h = 70, .frames = 4, .fps = 12, .hidden = true});
        for (auto& frame : hole_frames(face.name, face.colour, letter++)) s.pictures.push_back(std::move(frame));
    }
    for (const char* item : {"prop11", "prop12", "prop13"})
        s.sprites.push_back(TableSprite{
            .name = item, .x = 290, .y = 200, .w = 60, .h = 60, .colour = rgb555(255, 220, 0), .z = 5, .hidden = true});
    s.sounds = {{"zrpuza", {"manhole01", "manhole02", "match", "nomatch"}},
                {"memory", {"pickqj",        "qj",        "pickoskel",     "oskel",     "picktamsel",    "tamsel",
                            "pickporv",      "porvic",    "pickvrills",    "vrills",    "pickmoxlet",    "moxlet",
                            "picktankbot",   "tankbot",   "pickstalagbot", "stalagbot", "pickscurvybot", "scurvybot",
                            "pickpiratebot", "piratebot", "picklightbot",  "lightbot",  "pickdarkbot",   "darkbot",
                            "picktriviabot", "triviabot", "pickbigbot",    "bigbot"}},
                kQj};
    s.lines = {"Find the pairs."};
    return s;
}

// Costume: fifteen pieces at their places on Trevolt's picture, the shelf arrows.
SceneTable costume()
{
    SceneTable s{.name = "zrpuzb01", .top = rgb555(150, 100, 160), .bottom = rgb555(100, 60, 110)};
    for (int k = 0; k < 15; ++k)
        s.sprites.push_back(TableSprite{.name = "prop" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1),
                                        .x = static_cast<int16_t>(200 + (k % 5) * 50),
                                        .y = static_cast<int16_t>(60 + (k / 5) * 60),
                                        .w = 40,
                                        .h = 40,
                                        .colour = shade(k, 15),
                                        .z = 50});
    s.sprites.push_back(TableSprite{.name = "prop02a",
                                    .x = 250,
                                    .y = 60,
                                    .w = 40,
                                    .h = 40,
                                    .colour = rgb555(255, 255, 255),
                                    .z = 45,
                                    .hidden = true});
    s.sprites.push_back(
        TableSprite{.name = "arrowleft", .x = 5, .y = 390, .w = 30, .h = 40, .colour = rgb555(255, 255, 255), .z = 20});
    s.sprites.push_back(TableSprite{
        .name = "arrowright", .x = 605, .y = 390, .w = 30, .h = 40, .colour = rgb555(255, 255, 255), .z = 20});
    s.spots = {TableSpot{.action = "function 20", .x = 5, .y = 390, .w = 30, .h = 40},
               TableSpot{.action = "function 30", .x = 605, .y = 390, .w = 30, .h = 40}};
    s.figures.push_back({.name = "trevolt", .x = 80, .y = -100, .z = 900, .scale = 60, .anims = {"idle1"}});
    s.sounds = {{"zrpuzb", {"magicright", "magicwrong"}}, kQj};
    s.lines = {"Dress Trevolt."};
    return s;
}

// Chimes: the 5 x 4 board of stones with a button on every edge of every line.
SceneTable chimes()
{
    SceneTable s{.name = "bcpuza01", .top = rgb555(60, 90, 120), .bottom = rgb555(40, 60, 90)};
    for (int v = 0; v < 20; ++v)
        s.sprites.push_back(TableSprite{.name = "stalagmite" + std::to_string(v % 5 + 1) + char('a' + v / 5),
                                        .x = static_cast<int16_t>(183 + 60 * (v % 5)),
                                        .y = static_cast<int16_t>(101 + 63 * (v / 5)),
                                        .w = 55,
                                        .h = 60,
                                        .colour = shade(v / 5, 4),
                                        .z = 50});
    for (int n = 1; n <= 18; ++n)
        s.sprites.push_back(TableSprite{.name = "down" + std::string(n < 10 ? "0" : "") + std::to_string(n),
                                        .x = static_cast<int16_t>(10 + 34 * (n - 1)),
                                        .y = 440,
                                        .w = 30,
                                        .h = 30,
                                        .colour = rgb555(255, 80, 80),
                                        .z = 20,
                                        .hidden = true});
    s.sprites.push_back(
        TableSprite{.name = "topbuttons", .x = 181, .y = 60, .w = 300, .h = 36, .colour = rgb555(90, 90, 90), .z = 30});
    s.sprites.push_back(TableSprite{
        .name = "lowerbuttons", .x = 181, .y = 356, .w = 300, .h = 36, .colour = rgb555(90, 90, 90), .z = 30});
    s.sprites.push_back(
        TableSprite{.name = "left", .x = 141, .y = 100, .w = 36, .h = 252, .colour = rgb555(90, 90, 90), .z = 30});
    s.sprites.push_back(
        TableSprite{.name = "right", .x = 485, .y = 100, .w = 36, .h = 252, .colour = rgb555(90, 90, 90), .z = 30});
    for (int r = 0; r < 4; ++r) {
        const auto y = static_cast<int16_t>(100 + 63 * r);
        s.spots.push_back({.action = "function 0 " + std::to_string(r), .x = 141, .y = y, .w = 36, .h = 63});
        s.spots.push_back({.action = "function 1 " + std::to_string(r), .x = 485, .y = y, .w = 36, .h = 63});
    }
    for (int c = 0; c < 5; ++c) {
        const auto x = static_cast<int16_t>(181 + 60 * c);
        s.spots.push_back({.action = "function 2 " + std::to_string(c), .x = x, .y = 60, .w = 60, .h = 36});
        s.spots.push_back({.action = "function 3 " + std::to_string(c), .x = x, .y = 356, .w = 60, .h = 36});
    }
    for (const char* item : {"gadget6", "gadget7", "gadget8"})
        s.sprites.push_back(TableSprite{
            .name = item, .x = 290, .y = 200, .w = 60, .h = 60, .colour = rgb555(255, 220, 0), .z = 5, .hidden = true});
    s.sounds = {{"bcpuza", {"click01", "stonedrag", "chimes"}}, kQj};
    s.lines = {"Line up the stones."};
    return s;
}

// Switches: eight switches under their hotspots, eight arms, the door and QJ.
SceneTable switches()
{
    // QJ walks away from the viewer: from (18, -500) on the floor (y -100) up
    // the grid's column 15 to the door at depth 1040. The camera stands behind
    // and above his start looking 30 degrees down, so the walk climbs the
    // screen from the lower left (feet near 180,370) to below the score (near
    // 400,90), clear of the switches and the door.
    SceneTable s{.name = "cbpuza01",
                 .camera = {.x = 200, .y = 350, .z = -950, .pitch = 330},
                 .top = rgb555(70, 70, 90),
                 .bottom = rgb555(50, 50, 60)};
    for (int n = 1; n <= 8; ++n) {
        const auto x = static_cast<int16_t>(40 + 72 * (n - 1));
        s.anims.push_back(TableAnim{.name = "switch" + std::to_string(n),
                                    .x = x,
                                    .y = 400,
                                    .w = 40,
                                    .h = 50,
                                    .colour = rgb555(200, 200, 80),
                                    .frames = 4,
                                    .fps = 12,
                                    .z = 30});
        s.spots.push_back({.action = "function " + std::to_string(n), .x = x, .y = 400, .w = 40, .h = 50});
        s.anims.push_back(TableAnim{.name = "arm" + std::to_string(n),
                                    .x = x,
                                    .y = 120,
                                    .w = 40,
                                    .h = 120,
                                    .colour = rgb555(160, 160, 200),
                                    .frames = 4,
                                    .fps = 8,
                                    .z = 40});
    }
    s.anims.push_back(TableAnim{.name = "door",
                                .x = 560,
                                .y = 150,
                                .w = 70,
                                .h = 150,
                                .colour = rgb555(140, 90, 40),
                                .frames = 4,
                                .fps = 6,
                                .z = 60});
    s.figures.push_back(
        {.name = "qj", .x = -250, .y = -100, .z = 900, .scale = 50, .anims = {"idle1", "door", "walk1"}});
    for (const char* item : {"parts4", "parts5", "parts6"})
        s.sprites.push_back(TableSprite{
            .name = item, .x = 290, .y = 200, .w = 60, .h = 60, .colour = rgb555(255, 220, 0), .z = 5, .hidden = true});
    s.sounds = {{"cbpuza", {"switch1", "switch2", "switch3", "switch4", "arm1", "arm2", "arm3", "arm4"}}, kQj};
    s.lines = {"Open the door."};
    return s;
}

// ---- balance ----

constexpr uint32_t kBalanceInk = rgb555(30, 24, 16), kBalanceGold = rgb555(250, 200, 40),
                   kBalanceBrass = rgb555(190, 150, 60);

// Treasure n (1 to 15), 30 x 30, keyed: coins, gems, pearls, goblets, a crown,
// a ring, a chest and a bar, each standing on the picture's lower edge.
KitPicture treasure(int n)
{
    const uint32_t silver = rgb555(200, 205, 215);
    const uint32_t gems[5] = {rgb555(220, 40, 50), rgb555(40, 190, 80), rgb555(50, 110, 230), rgb555(160, 60, 200),
                              rgb555(250, 140, 30)};
    const uint32_t gem = gems[n % 5];
    KitPicture p(30, 30, kKitKey);
    switch ((n - 1) % 8) {
        case 0:  // a coin
            p.oval(15, 17, 12, 12, kBalanceInk)
                .oval(15, 17, 10, 10, n > 8 ? silver : kBalanceGold)
                .oval(15, 17, 6, 6, kBalanceBrass);
            break;
        case 1:  // a cut gem
            for (int y = 0; y < 24; ++y) {
                const int half = y < 8 ? 6 + y : 13 - (y - 8) * 13 / 16;
                p.rect(15 - half - 1, 5 + y, 2 * half + 2, 1, kBalanceInk).rect(15 - half, 5 + y, 2 * half, 1, gem);
            }
            p.rect(9, 9, 5, 3, rgb555(255, 255, 255));
            break;
        case 2:  // a pearl on a shell
            p.oval(15, 26, 14, 4, rgb555(240, 180, 160))
                .oval(15, 16, 10, 10, kBalanceInk)
                .oval(15, 16, 9, 9, rgb555(245, 240, 250));
            p.oval(11, 12, 3, 3, rgb555(255, 255, 255));
            break;
        case 3:  // a goblet
            p.rect(5, 3, 20, 13, kBalanceInk)
                .rect(7, 5, 16, 9, n > 8 ? silver : kBalanceGold)
                .rect(13, 16, 4, 8, kBalanceInk);
            p.rect(7, 24, 16, 5, kBalanceInk).rect(8, 25, 14, 3, n > 8 ? silver : kBalanceGold).rect(13, 8, 4, 4, gem);
            break;
        case 4:  // a crown
            p.rect(3, 14, 24, 14, kBalanceInk).rect(5, 16, 20, 10, kBalanceGold);
            for (const int x : {4, 13, 22}) p.rect(x, 5, 5, 10, kBalanceInk).rect(x + 1, 6, 3, 9, kBalanceGold);
            p.rect(13, 19, 4, 4, gem);
            break;
        case 5:  // a ring with a stone
            p.oval(15, 19, 11, 10, kBalanceInk).oval(15, 19, 9, 8, kBalanceGold).oval(15, 20, 6, 5, kKitKey);
            p.rect(11, 4, 8, 7, kBalanceInk).rect(12, 5, 6, 5, gem);
            break;
        case 6:  // a small chest
            p.rect(2, 8, 26, 21, kBalanceInk).rect(4, 10, 22, 17, rgb555(140, 80, 30)).rect(4, 15, 22, 3, kBalanceGold);
            p.rect(13, 14, 4, 6, kBalanceGold);
            break;
        default:  // a bar
            for (int y = 0; y < 12; ++y)
                p.rect(6 - y / 2, 16 + y, 18 + y, 1, y == 0 || y == 11 ? kBalanceInk : kBalanceGold);
            p.rect(6, 17, 18, 2, rgb555(255, 240, 150));
            break;
    }
    return p;
}

// A pan, 145 x 80, keyed: a dish on three chains that meet at its top middle,
// where the rod from the beam ends. The puzzle stands its items on two rows
// at y 200 and 225 (the lower row on the dish) and moves them 12 pixels per
// unit of weight difference.
KitPicture balance_pan()
{
    KitPicture p(145, 80, kKitKey);
    for (const int x : {6, 72, 138}) p.line(72, 2, x, 60, 2, kBalanceInk);
    p.oval(72, 4, 4, 4, kBalanceInk).oval(72, 4, 2, 2, kBalanceBrass);
    return p.oval(72, 64, 72, 12, kBalanceInk).oval(72, 62, 70, 10, kBalanceBrass).rect(2, 52, 141, 10, kKitKey);
}

// The sign of a tilt, 120 x 44: an arrow toward the heavier pan and one lit
// block for each unit of difference (up to five).
KitPicture tilt_sign(bool left, int t)
{
    KitPicture p(120, 44, rgb555(40, 34, 28));
    p.frame(0, 0, 120, 44, 2, kBalanceBrass);
    for (int k = 0; k < 12; ++k) {
        const int x = left ? 6 + k : 113 - k;
        p.rect(x, 22 - k, 1, 2 * k + 1, kBalanceGold);
    }
    for (int k = 0; k < 5; ++k) {
        const int x = left ? 24 + 18 * k : 82 - 18 * k;
        p.rect(x, 12, 14, 20, k < t ? rgb555(240, 80, 60) : rgb555(80, 70, 60));
    }
    return p;
}

// The scale standing in the middle (its beam level, the tilt told by the
// sign above it) and the shelf the treasures stand on (the puzzle lines them
// up at y 416, 30 pixels tall).
KitPicture balance_background()
{
    const uint32_t wall = rgb555(70, 110, 100), floor = rgb555(50, 80, 70), wood = rgb555(150, 100, 50);
    KitPicture p(640, 480, wall);
    p.rect(0, 330, 640, 150, floor);
    p.rect(314, 100, 12, 210, kBalanceInk).rect(316, 100, 8, 210, kBalanceBrass).rect(280, 306, 80, 12, kBalanceInk);
    p.rect(124, 94, 394, 12, kBalanceInk).rect(126, 96, 390, 8, kBalanceBrass).oval(320, 100, 9, 9, kBalanceInk);
    for (const int x : {128, 514}) p.rect(x - 1, 104, 3, 78, kBalanceInk);
    p.rect(16, 446, 608, 10, kBalanceInk).rect(18, 447, 604, 7, wood);
    for (const int x : {70, 560}) p.rect(x, 456, 10, 20, wood);
    return p;
}

// Balance: fifteen treasures on the shelf, the two pans and the tilt signs.
SceneTable balance()
{
    SceneTable s{.name = "dgpuzb01"};
    s.pictures.emplace_back("background", balance_background());
    for (int n = 1; n <= 15; ++n) {
        s.pictures.emplace_back("booty" + std::to_string(n), treasure(n));
        s.sprites.push_back(TableSprite{.name = "booty" + std::to_string(n), .y = 396, .w = 30, .h = 30, .z = 20});
    }
    for (const char* side : {"left", "right"}) {
        s.pictures.emplace_back(side, balance_pan());
        s.sprites.push_back(TableSprite{.name = side,
                                        .x = static_cast<int16_t>(side[0] == 'l' ? 56 : 442),
                                        .y = 180,
                                        .w = 145,
                                        .h = 80,
                                        .z = 60,
                                        .action = "function 0"});
    }
    for (int t = 1; t <= 5; ++t)
        for (const char* side : {"left", "right"}) {
            s.pictures.emplace_back(side + std::to_string(t), tilt_sign(side[0] == 'l', t));
            s.sprites.push_back(TableSprite{
                .name = side + std::to_string(t), .x = 260, .y = 30, .w = 120, .h = 44, .z = 70, .hidden = true});
        }
    s.sprites.push_back(
        TableSprite{.name = "arrowleft", .x = 5, .y = 390, .w = 30, .h = 40, .colour = rgb555(255, 255, 255), .z = 20});
    s.sprites.push_back(TableSprite{
        .name = "arrowright", .x = 605, .y = 390, .w = 30, .h = 40, .colour = rgb555(255, 255, 255), .z = 20});
    s.spots = {TableSpot{.action = "function 20", .x = 5, .y = 390, .w = 30, .h = 40},
               TableSpot{.action = "function 30", .x = 605, .y = 390, .w = 30, .h = 40}};
    s.sounds = {{"dgpuzb", {"hit01", "boxfall1", "slidedown", "slideup", "scaledropfull"}}, kQj};
    s.lines = {"That pan is full"};
    return s;
}

// Rowing: the player's boat in its box, robots on the water, ripples and scenery.
SceneTable rowing()
{
    SceneTable s{.name = "kfmgb01", .mode = 1, .top = rgb555(150, 200, 240), .bottom = rgb555(40, 110, 170)};
    s.sprites.push_back(
        TableSprite{.name = "water", .x = 0, .y = 260, .w = 1280, .h = 220, .colour = rgb555(30, 90, 160), .z = 900});
    s.sprites.push_back(
        TableSprite{.name = "rock", .x = 480, .y = 300, .w = 90, .h = 60, .colour = rgb555(120, 110, 100), .z = 100});
    for (int n = 1; n <= 3; ++n)
        s.anims.push_back(TableAnim{.name = "ripple" + std::to_string(n),
                                    .x = static_cast<int16_t>(60 + 180 * n),
                                    .y = static_cast<int16_t>(320 + 30 * n),
                                    .w = 60,
                                    .h = 16,
                                    .colour = rgb555(200, 230, 255),
                                    .frames = 3,
                                    .fps = 6,
                                    .looping = true});
    s.figures.push_back({.tag = "KELP",
                         .name = "qjboat",
                         .left = 100,
                         .top = 280,
                         .w = 200,
                         .h = 160,
                         .mode = 1,
                         .anims = {"walk", "crawl", "death1", "death2", "fall1"}});
    s.figures.push_back(
        {.tag = "KBOT", .name = "kelpbot", .left = 420, .top = 250, .w = 60, .h = 90, .anims = {"idle2", "kill"}});
    s.pictures.emplace_back("qjicon", kit_qj_icon());
    s.sounds = {{"kfmgb", {"rowloop", "gatorloop", "gatorroar", "gatorsnap"}},
                {"gear", {"gearpickup"}},
                {"munchy", {"munchy1"}},
                kQj};
    s.lines = {"Row to the reef."};
    return s;
}

}  // namespace

void add_puzzle_b_files(SampleFiles& files)
{
    add_flow_scripts(files);
    for (const SceneTable& s : {memory(), costume(), chimes(), switches(), balance(), rowing()})
        add_table_scene(files, s);
}

}  // namespace vask
