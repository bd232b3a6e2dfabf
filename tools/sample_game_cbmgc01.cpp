// The sample game's lasso game cbmgc01: a 1280 x 960 background of four
// screens, the lasso character "tamsrope" (a lab player), eight "orbot" and
// two "jellybot" robots waiting out of play, ropes and ladders (their member
// 746 numbers them) on the first two screens, a part and a powerup box that
// the logic reveals. A story minigame with lives (scene mode 1), reached with
// --scene cbmgc01.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

namespace {

// The ropes the robots come down: they start below the HUD's top row (the
// lives count at y 13, the score below its label), their middles at y 65.
constexpr int kLassoRopeX[3] = {40, 330, 700};
constexpr int16_t kLassoRopeTop = 40, kLassoRopeLength = 50;

// Four screens of rock in different shades, ropes and ladders drawn where
// their objects are.
KitPicture reef_background()
{
    KitPicture p(1280, 960, rgb555(60, 50, 40));
    const uint32_t shades[4] = {rgb555(110, 90, 70), rgb555(90, 110, 80), rgb555(80, 90, 120), rgb555(120, 80, 90)};
    for (int s = 0; s < 4; ++s) {
        const int x0 = (s % 2) * 640, y0 = (s / 2) * 480;
        p.rect(x0 + 8, y0 + 8, 624, 464, shades[s]);
        for (int y = y0 + 40; y < y0 + 480; y += 80)
            for (int x = x0 + (y / 80) % 2 * 40; x < x0 + 640; x += 80) p.rect(x, y, 40, 40, shades[s] ^ 0x0421u);
    }
    for (const int x : kLassoRopeX) {  // a twisted rope on a ring
        p.oval(x + 6, kLassoRopeTop - 3, 5, 4, rgb555(40, 35, 30))
            .oval(x + 6, kLassoRopeTop - 3, 3, 2, rgb555(110, 90, 70));
        p.rect(x + 2, kLassoRopeTop, 8, kLassoRopeLength, rgb555(200, 180, 120));
        for (int y = kLassoRopeTop + 4; y < kLassoRopeTop + kLassoRopeLength; y += 8)
            p.rect(x + 2, y, 8, 2, rgb555(150, 130, 80));
    }
    for (const int x : {560, 680, 1200}) {  // ladders
        p.rect(x, 360, 6, 100, rgb555(170, 120, 60)).rect(x + 30, 360, 6, 100, rgb555(170, 120, 60));
        for (int y = 370; y < 460; y += 15) p.rect(x, y, 36, 4, rgb555(170, 120, 60));
    }
    return p;
}

}  // namespace

void add_lasso_files(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        game_camera(1.0f),
        kit_box({.tag = "LABP", .name = "tamsrope", .left = 280, .top = 220, .w = 80, .h = 100, .mode = 2}),
    };
    for (int i = 0; i < 10; ++i) {
        const bool jelly = i >= 8;
        records.push_back(kit_box({.tag = "LBOT",
                                   .name = jelly ? "jellybot" : "orbot",
                                   .left = static_cast<float>(20 + 60 * i),
                                   .top = 400,
                                   .w = 50,
                                   .h = 50,
                                   .mode = 2,
                                   .speed = 0.05f,
                                   .kind = static_cast<int16_t>(jelly ? 1 : 0)}));
    }
    for (int n = 0; n < 3; ++n)
        records.push_back(kit_edge("ROPE", "rope" + std::to_string(n + 1), static_cast<int16_t>(kLassoRopeX[n]),
                                   kLassoRopeTop, 12, kLassoRopeLength));
    records.push_back(kit_edge("LADD", "ladder0", 560, 360, 36, 100, 0));
    records.push_back(kit_edge("LADD", "ladder1", 680, 360, 36, 100, 1));
    records.push_back(kit_edge("LADD", "ladder2", 1200, 360, 36, 100, 2));
    records.push_back(kit_box({.tag = "PART", .name = "parts4", .left = 150, .top = 180, .w = 40, .h = 40}));
    records.push_back(kit_box({.tag = "PRUP", .name = "powerup4", .left = 460, .top = 140, .w = 40, .h = 40}));
    files["Scenes/cbmgc01.scn3"] = write_scene(records);
    files["Sceneart/cbmgc01.omt"] = write_omt({reef_background().entry(1, "background")});
    files["Text/cbmgc01.qj3"] = write_line_file({"Lasso the robots"}, kDefaultScrambleKey);

    add_tone_bank(files, "cbmgc",
                  {"lassoswing", "lassothrow", "robozap1", "robozap2", "robozap3", "spider", "robojelly"});
    std::vector<std::string> tamsel = numbered("tamselcomment", 1, 8);
    for (const auto& more : {numbered("tamsellaugh", 1, 5), numbered("tamselpain", 1, 5)})
        tamsel.insert(tamsel.end(), more.begin(), more.end());
    tamsel.push_back("tamseloh");
    add_tone_bank(files, "tamsel", tamsel);
    add_tone_bank(files, "powerups",
                  {"slomopickup", "speedpickup", "1uppickup", "ptspickup", "stoppickup", "strongpickup"});
    add_tone_bank(files, "parts", {"getpart"});
    add_figure(files, "tamsrope", {"ropeidle", "attack01", "attack02", "attack03", "death", "walk", "run"});
    add_figure(files, "orbot", {"walk", "run", "death"});
    add_figure(files, "jellybot", {"walk", "run", "death"});
}

}  // namespace vask
