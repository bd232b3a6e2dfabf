// The sample game's beam, jump, climb and copter games: the player
// boxes, robots, beams, ropes, ledges, caves, sounds and texts their
// scene logics and player controllers look up. Each is a story minigame with
// lives (scene mode 1), reached with --scene <name>.
//
// cbmga01: the lab player, a spider robot, a key and four coloured gates of
//          light on a walk mask; the key ("key2") opens the red gate in front
//          of the exit.
// bcmga01: the jumping player at the foot of a cliff of thirty ledges; a clam
//          rides up and down past the fourth.
// bcmgc01: the rope player near the foot of a deep cave, on the middle of three
//          ropes; a clam sits on the middle rope below him.
// kfmgc01: glimp's helicopter at the mouth of a long cave between rock walls.
// (The swing game kfmga01 is sample_game_logic.cpp's.)
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/granny_builder.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {

// Animations of a character whose sample figure is already written, each lasting
// the given seconds and holding the figure still: a jump, punch or fall takes the
// time a real one does rather than the figure's two-second idle swing.
void add_timed_anims(SampleFiles& files, std::string_view character,
                     const std::vector<std::pair<std::string, double>>& anims)
{
    const std::string c(character);
    if (!files.count("Models/People/" + c + "/" + c + "_model.GR2"))
        throw std::logic_error("timed animations need the figure of " + c);
    for (const auto& [name, seconds] : anims) {
        auto node = [](std::initializer_list<std::pair<std::string, GrannyItem>> fields) {
            auto n = make_node();
            for (const auto& f : fields) n->fields.push_back(f);
            return n;
        };
        auto group = node({{"Name", gi::text("figure")}, {"TransformTracks", gi::objects({})}});
        auto anim = node({{"Name", gi::text(name)},
                          {"Duration", gi::real(seconds)},
                          {"TimeStep", gi::real(1.0 / 30)},
                          {"TrackGroups", gi::refs({group})}});
        auto root = node({{"FromFileName", gi::text(c + "_" + name + ".max")}, {"Animations", gi::refs({anim})}});
        files["Models/People/" + c + "/" + c + "_" + name + ".GR2"] = build_granny_file(root, false);
    }
}

// A game scene's camera (scene mode 1: lives) with what these scenes add to the
// kit's: where the view starts (align mode 1 with variant 0 the picture's right
// end, with variant 1 its foot), how fast queued scrolls run (pixels per
// millisecond), a walk mask (64 x 48 cells of 10 pixels, 0 passable).
RecordBytes lives_camera(uint16_t align_mode, uint16_t align_variant, float scroll_speed,
                         std::optional<std::vector<uint8_t>> mask)
{
    CameraSpec c;
    c.version = mask ? 24 : 23;
    c.camera_z = 500;
    c.focal = 1;
    c.ambient_red = c.ambient_green = c.ambient_blue = 200;
    c.view_align_enabled = align_mode != 0 ? 1 : 0;
    c.view_align_mode = align_mode;
    c.view_align_variant = align_variant;
    if (mask) {
        c.mask = std::move(mask);
        c.mask_width = 64;
        c.mask_height = 48;
    }
    return RecordBuilder(write_camera(c)).f32(162, 1.0f).f32(202, scroll_speed).take();
}

namespace {

// Two-tone floor tiles under a band of wall, so a scroll or a move shows.
KitPicture tiled_background(uint32_t wall, uint32_t floor, uint16_t w = 640, uint16_t h = 480)
{
    KitPicture p(w, h, wall);
    p.rect(0, 160, w, h - 160, floor);
    for (int y = 160; y < h; y += 40)
        for (int x = (y / 40) % 2 * 40; x < w; x += 80) p.rect(x, y, 40, 40, floor ^ 0x0421u);
    return p;
}

// A clam robot (CBOT, which the kit's boxes do not make): mode 2 rides up and
// down between the tops `upper` and `lower` at `speed`; mode 0 sits still.
RecordBytes clam(float left, float top, int16_t mode, float speed, int16_t upper, int16_t lower)
{
    RecordBuilder r(write_plain_record("CBOT", 22, "clam"));
    r.f32(42, left).f32(46, top).f32(50, 100.0f).i16(54, 4096).i16(60, 60).i16(62, 60);
    put_box_view(r, box_view(60, false));
    r.i16(112, mode).f32(114, speed).i16(118, upper).i16(120, lower);
    return r.take();
}

void add_common_banks(SampleFiles& files)
{
    add_bank_once(files, "powerups", {"powerup", "1up", "slomo", "speed"});
    std::vector<std::string> qj = numbered("qjgood", 1, 6);
    for (std::string& s : numbered("qjbad", 1, 9)) qj.push_back(std::move(s));
    for (std::string& s : numbered("qjpain", 1, 14)) qj.push_back(std::move(s));
    for (std::string& s : numbered("qjlaugh", 1, 10)) qj.push_back(std::move(s));
    for (std::string& s : numbered("qjjump", 1, 4)) qj.push_back(std::move(s));
    for (const char* s : {"qjzapped", "qjzapped2", "qjlosingbalance", "qjwhew01", "qjaah01"}) qj.emplace_back(s);
    add_tone_bank(files, "qj", qj);
}

// ---- cbmga01 ----

// A gate of light: member 746 says it stands upright, 748 its colour (1 red,
// 2 green, 3 blue, 0 yellow). A gate is 41 pixels across, so that the mask
// column the key clears (from 20 inside either edge) is the one it blocks.
struct Gate {
    const char* name;
    int16_t x, y, w, h, upright, colour;
};
constexpr Gate kGates[] = {
    {"beam1", 410, 0, 41, 480, 1, 1},    // red, between the player and the exit
    {"beam2", 0, 60, 410, 41, 0, 2},     // green, across the top of the near room
    {"beam3", 0, 420, 410, 41, 0, 3},    // blue, across the foot of the near room
    {"beam4", 540, 100, 41, 200, 1, 0},  // yellow, upright in the far room
};

std::vector<uint8_t> gate_mask()
{
    std::vector<uint8_t> mask(64 * 48, 0);
    for (const Gate& g : kGates) {
        // The middle row or column of the gate's cells.
        if (g.upright != 0) {
            const int col = (g.x + 20) / 10;
            for (int row = g.y / 10; row < std::min(48, (g.y + g.h) / 10); ++row) mask[size_t(row) * 64 + col] = 1;
        } else {
            const int row = (g.y + 20) / 10;
            for (int col = g.x / 10; col < std::min(64, (g.x + g.w) / 10); ++col) mask[size_t(row) * 64 + col] = 1;
        }
    }
    return mask;
}

void add_beams(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        lives_camera(0, 0, 0, gate_mask()),
        kit_box({.tag = "LABP", .name = "qj", .left = 60, .top = 220, .w = 60, .h = 100}),
        kit_box({.tag = "LBOT", .name = "spider", .left = 40, .top = 350, .w = 60, .h = 60, .speed = 0.05f}),
        kit_box({.tag = "LKEY", .name = "key2", .left = 250, .top = 250, .w = 40, .h = 40}),
        // The way out, behind the red gate: the player who reaches it has won.
        kit_edge("ROPE", "exit", 520, 330, 60, 60),
        kit_sprite("exitpad", 520, 330, 300),
    };
    for (const Gate& g : kGates) records.push_back(kit_edge("LADD", g.name, g.x, g.y, g.w, g.h, g.upright, g.colour));
    files["Scenes/cbmga01.scn3"] = write_scene(records);
    KitPicture pad = kit_block(60, 60, rgb555(60, 200, 220), rgb555(20, 80, 100));
    pad.rect(20, 20, 20, 20, rgb555(250, 250, 250));
    files["Sceneart/cbmga01.omt"] = write_omt(
        {tiled_background(rgb555(70, 70, 90), rgb555(120, 120, 140)).entry(1, "background"), pad.entry(2, "exitpad")});
    files["Text/cbmga01.qj3"] =
        write_line_file({"Find the key to the red gate", "Red gates off!", "Green gates off!", "Blue gates off!",
                         "Yellow gates off!", "Every gate is off,", "but some parts are still missing."},
                        kDefaultScrambleKey);
    add_bank_once(files, "parts", {"getpart"});
    add_bank_once(files, "cbmga", {"getkey", "spider", "robojelly", "zap", "robozap1", "robozap2", "robozap3"});
    add_tone_bank(files, "cbmga", {"robotloop"});
    add_figure(files, "qj", {"walk", "run", "rotate"});
    add_timed_anims(files, "qj", {{"shock", 1.0}});
    add_figure(files, "spider", {"walk", "rotate", "death"});
    add_timed_anims(files, "spider", {{"attack", 0.5}});
}

// ---- bcmga01 ----

// Ledge k's top: 150 pixels above the one below, the last only 95 above the
// 28th, where the player's last jump ends. The view starts at the cliff's foot.
constexpr int kRopeCliffHeight = 4800, kRopeLedges = 30, kLedgeLeft = 250;
constexpr int ledge_top(int k)
{
    return k < 29 ? kRopeCliffHeight - 80 - 150 * k : ledge_top(28) - 95;
}

void add_jumps(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        lives_camera(1, 1, 0.6f, std::nullopt),
        kit_box({.tag = "PLAY",
                 .name = "qjjump",
                 .left = kLedgeLeft,
                 .top = static_cast<float>(ledge_top(0) - 100),
                 .w = 60,
                 .h = 100}),
        // A clam rides up and down past the fourth ledge: a player who lands there while it is by falls.
        clam(kLedgeLeft - 10, static_cast<float>(ledge_top(3) - 40), 2, 1.0f, static_cast<int16_t>(ledge_top(4) - 30),
             static_cast<int16_t>(ledge_top(3) + 60)),
    };
    KitPicture cliff = tiled_background(rgb555(60, 90, 140), rgb555(90, 70, 50), 640, kRopeCliffHeight);
    for (int y = 0; y < kRopeCliffHeight; y += 300) cliff.rect(0, y, 640, 6, rgb555(50, 70, 110));
    std::vector<OmtWriterEntry> art{cliff.entry(1, "background")};
    art.push_back(kit_block(120, 20, rgb555(200, 160, 90), rgb555(120, 90, 40)).entry(2, "ledge"));
    art.push_back(kit_block(120, 20, rgb555(240, 220, 120), rgb555(160, 120, 40)).entry(3, "summit"));
    for (int k = 0; k < kRopeLedges; ++k)
        records.push_back(write_form({.image = k + 1 == kRopeLedges ? "summit" : "ledge",
                                      .x = kLedgeLeft,
                                      .y = static_cast<float>(ledge_top(k)),
                                      .z = 200}));
    files["Scenes/bcmga01.scn3"] = write_scene(records);
    files["Sceneart/bcmga01.omt"] = write_omt(art);
    files["Text/bcmga01.qj3"] = write_line_file({"Jump from ledge to ledge"}, kDefaultScrambleKey);
    add_bank_once(files, "gadgets", {"getgadget"});
    add_bank_once(files, "bcmga", {"jump", "landing", "landing2", "fall"});
    add_bank_once(files, "stalagbot", {"stalag"});
    add_bank_once(files, "clam", {"idle3", "clambite"});
    // The clam's controller plays its bite from the scene's bank.
    add_tone_bank(files, "bcmga", {"clambite"});
    add_figure(files, "qjjump");
    add_timed_anims(files, "qjjump",
                    {{"jump1", 0.25},
                     {"jump2", 0.5},
                     {"jump3", 0.25},
                     {"jump4", 0.5},
                     {"jump5", 0.4},
                     {"Edge1", 0.8},
                     {"Edge2", 0.8}});
    add_figure(files, "clam", {"attack", "murder"});
}

// ---- bcmgc01 ----

// The rope player's controller slides him off the ropes' foot, and wins, at
// y 4805: the cave is that deep, and the game starts a little way above it.
constexpr int kCaveDepth = 5000, kRopeTop = 3900, kRopeFoot = 4810;
constexpr int16_t kRopeX[] = {270, 320, 370};  // 50 apart: one strafe reaches the next

void add_ropes(SampleFiles& files)
{
    std::vector<RecordBytes> records = {
        lives_camera(0, 0, 0.2f, std::nullopt),
        kit_box({.tag = "PLAY", .name = "oskel", .left = 290, .top = 4000, .w = 60, .h = 100, .mode = 2}),
        // On the middle rope below the start: climbing down into it knocks the player off.
        clam(290, 4300, 0, 0, 0, 0),
    };
    for (int i = 0; i < 3; ++i)
        records.push_back(kit_edge("ROPE", "rope" + std::to_string(i + 1), kRopeX[i], kRopeTop, 8,
                                   static_cast<int16_t>(kRopeFoot - kRopeTop)));
    KitPicture cave = tiled_background(rgb555(50, 40, 30), rgb555(80, 60, 40), 640, kCaveDepth);
    for (int y = 0; y < kCaveDepth; y += 250) cave.rect(0, y, 640, 8, rgb555(40, 30, 20));
    for (const int16_t x : kRopeX) cave.rect(x, kRopeTop, 8, kRopeFoot - kRopeTop, rgb555(200, 180, 120));
    cave.rect(0, kRopeFoot, 640, kCaveDepth - kRopeFoot, rgb555(110, 90, 60));
    files["Scenes/bcmgc01.scn3"] = write_scene(records);
    files["Sceneart/bcmgc01.omt"] = write_omt({cave.entry(1, "background")});
    files["Text/bcmgc01.qj3"] = write_line_file({"Climb down the ropes"}, kDefaultScrambleKey);
    add_bank_once(files, "gadgets", {"getgadget"});
    add_bank_once(files, "oskel", [] {
        std::vector<std::string> v{"oskelcomment9", "oskelyay", "oskelyikes"};
        for (auto& s : numbered("oskelcomment", 1, 8)) v.push_back(std::move(s));
        for (auto& s : numbered("oskelmiss", 1, 4)) v.push_back(std::move(s));
        for (auto& s : numbered("oskelpain", 1, 9)) v.push_back(std::move(s));
        for (auto& s : numbered("oskellaugh", 1, 3)) v.push_back(std::move(s));
        return v;
    }());
    add_bank_once(files, "bcmgc", {"ropeclimb", "strafe", "fall"});
    add_figure(files, "oskel", {"climb", "climbdown", "fall02"});
    add_timed_anims(files, "oskel",
                    {{"fall01", 0.5},
                     {"strafeL", 0.25},
                     {"strafeL2", 0.25},
                     {"strafeL3", 0.25},
                     {"strafeR", 0.25},
                     {"strafeR2", 0.25},
                     {"strafeR3", 0.25},
                     {"idle2", 1.0},
                     {"idle3", 1.0}});
    add_figure(files, "clam", {"attack"});
}

// ---- kfmgc01 ----

// The helicopter's controller scrolls 7680 pixels to the cave's far end.
constexpr int kCaveLength = 640 + 7680;

void add_copter(SampleFiles& files)
{
    const std::vector<RecordBytes> records = {
        lives_camera(1, 0, 0.3f, std::nullopt),
        kit_box({.tag = "KELP",
                 .name = "glimpcopter",
                 .left = kCaveLength - 640 + 400,
                 .top = 210,
                 .w = 80,
                 .h = 60,
                 .mode = 2}),
        kit_edge("CREV", "roof", 0, 0, kCaveLength, 60),
        kit_edge("CREV", "floor", 0, 420, kCaveLength, 60),
        // Under the helicopter's start: a copter let sink picks it up before the floor.
        kit_box({.tag = "GEAR", .name = "gear1", .left = kCaveLength - 640 + 415, .top = 320, .w = 40, .h = 40}),
    };
    KitPicture bg = tiled_background(rgb555(30, 60, 50), rgb555(40, 80, 60), kCaveLength, 480);
    bg.rect(0, 0, kCaveLength, 60, rgb555(90, 70, 50)).rect(0, 420, kCaveLength, 60, rgb555(90, 70, 50));
    for (int x = 0; x < kCaveLength; x += 160)
        bg.rect(x, 40, 40, 20, rgb555(70, 55, 40)).rect(x + 80, 420, 40, 20, rgb555(70, 55, 40));
    files["Scenes/kfmgc01.scn3"] = write_scene(records);
    files["Sceneart/kfmgc01.omt"] = write_omt({bg.entry(1, "background")});
    files["Text/kfmgc01.qj3"] = write_line_file({"Fly glimp through the cave"}, kDefaultScrambleKey);
    add_bank_once(files, "gear", {"getgear"});
    add_bank_once(files, "kfmgc", {"chopperloop", "choppercrash", "crash", "slime", "slide"});
    add_bank_once(files, "glimp", numbered("glimpcomment", 1, 10));
    add_figure(files, "glimpcopter", {"walk", "walk2", "crawl", "fall2"});
    add_timed_anims(files, "glimpcopter", {{"fall1", 0.6}});
}

}  // namespace

void add_beam_and_rope_files(SampleFiles& files)
{
    // The HUD texts of these games: the opening pause, and the collectibles of
    // the kf, bc, dg and cb areas above their count.
    set_generic_lines(files, {{20, "Click to start"}, {35, "Gear"}, {36, "Gadgets"}, {37, "Booty"}, {38, "Parts"}});
    add_common_banks(files);
    add_beams(files);
    add_jumps(files);
    add_ropes(files);
    add_copter(files);
}

}  // namespace vask
