// The sample game's five bonus games, one table each: the objects, characters,
// pictures, sounds and texts their scene logics look up by name. Reached with
// --scene <name>; every one ends in the end dialog (scene mode 5).
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_models.hpp"
#include "tools/sample_game_scene_table.hpp"

namespace vask {

namespace {

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<std::string> kQjVoices = joined({numbered("qjgood", 1, 6), numbered("qjbad", 1, 9)});

// A pin's picture is wider than the pin: the pin stands in its middle, at
// x 55..75, its foot on the picture's lower edge, as the lane logic reads it
// (a ball hits the pin where it meets the box's x + 55 .. + 75, and each fall
// animation is placed at its own offset from the box).
constexpr int kPinBoxW = 130, kPinBoxH = 110;
constexpr int kPinX = 55, kPinW = 20, kPinH = 40;
const uint32_t kPinColour = rgb555(240, 240, 240), kPinEdge = rgb555(120, 120, 120);

// The pin wobbles its head as its servo turns (frames 1..4).
std::vector<std::pair<std::string, KitPicture>> pin_frames()
{
    std::vector<std::pair<std::string, KitPicture>> out;
    const int wobble[] = {0, 2, -2, 0};
    const std::vector<std::string> names = numbered("robot", 1, 4, true);
    for (size_t f = 0; f < names.size(); ++f) {
        KitPicture p(kPinBoxW, kPinBoxH, kKitKey);
        const int top = kPinBoxH - kPinH;
        p.rect(kPinX, top + 12, kPinW, kPinH - 12, kPinColour).frame(kPinX, top + 12, kPinW, kPinH - 12, 1, kPinEdge);
        p.rect(kPinX + 3 + wobble[f], top, kPinW - 6, 13, kPinColour)
            .frame(kPinX + 3 + wobble[f], top, kPinW - 6, 13, 1, kPinEdge);
        out.emplace_back(names[f], std::move(p));
    }
    return out;
}

// A falling pin: the lane logic places its picture at (dx, dy) from the pin's
// box. Its foot stays on the box's lower edge; frame by frame the pin leans
// toward `side` (-1 left, 1 right, 0 away from the viewer) until it lies on
// the floor beside the spot where it stood, or, knocked into another pin
// (`far`), at the picture's far end.
struct PinFall {
    const char* name;
    int frames, dx, dy, w, side;
    bool far = false;
};
// The pictures of pins falling left end at the pin's right edge; those of
// pins falling right start at its left edge and reach as far.
constexpr PinFall kPinFalls[] = {
    {"back", 10, 51, 60, 28, 0},
    {"pinbleft", 10, 22, 65, 53, -1},
    {"pinbright", 10, 55, 65, 53, 1},
    {"pinleft", 10, -20, 57, 95, -1},
    {"pinright", 10, 55, 57, 95, 1},
    {"falldown", 10, 55, 70, 112, 1},
    {"falldownleft", 10, -37, 70, 112, -1},
    {"splitright", 5, 55, 54, 160, 1, true},
    {"splitleft", 5, -85, 54, 160, -1, true},
};

std::vector<std::pair<std::string, KitPicture>> pin_fall_frames(const PinFall& fall)
{
    std::vector<std::pair<std::string, KitPicture>> out;
    const int h = kPinBoxH - fall.dy;
    // The standing pin's left edge in the picture; a pin falling away is seen end on.
    const int stand_x = kPinX - fall.dx;
    int lying_x = stand_x, lying_w = kPinW, lying_h = kPinH / 3;
    if (fall.side != 0) {
        lying_w = kPinH;
        lying_h = kPinW * 3 / 4;
        if (fall.far)
            lying_x = fall.side < 0 ? 0 : fall.w - kPinH;
        else
            lying_x = fall.side < 0 ? stand_x + kPinW - kPinH : stand_x;
    }
    const std::vector<std::string> names = numbered(fall.name, 1, fall.frames, true);
    for (int f = 1; f <= fall.frames; ++f) {
        const auto lerp = [&](int from, int to) { return from + (to - from) * (f - 1) / (fall.frames - 1); };
        const int x = lerp(stand_x, lying_x), w = lerp(kPinW, lying_w), ph = lerp(kPinH, lying_h);
        KitPicture p(static_cast<uint16_t>(fall.w), static_cast<uint16_t>(h), kKitKey);
        p.rect(x, h - ph, w, ph, kPinColour).frame(x, h - ph, w, ph, 1, kPinEdge);
        out.emplace_back(names[static_cast<size_t>(f - 1)], std::move(p));
    }
    return out;
}

// Bowling: ten pins (scene order gives pins 7, 10, 8, 9, 4, 5, 6, 2, 3, 1),
// the aiming arrow, the bowler and the ball.
SceneTable bowling()
{
    // The lane runs away from the viewer: the bowler waits at (-125, -505) and
    // steps up to the foul line at depth -317, the ball rolls from depth -236
    // and passes the pin rows between 550 and 950, the floor at height 0. The
    // camera stands behind the bowler, looking down the lane 11 degrees from
    // above, so the floor at those depths lies at the pins' feet (y 246 to 212)
    // with the lane's left and right gutters at x 218 and 334, and the bowler
    // stands clear above the aiming arrow.
    SceneTable s{.name = "zrbg01",
                 .camera = {.x = 70, .y = 625, .z = -2600, .pitch = 349, .focal = 1550},
                 .top = rgb555(120, 80, 40),
                 .bottom = rgb555(200, 160, 100)};
    struct Pin {
        int16_t x, y;
    };
    // Pin n's box; the pin stands at the box's x + 55 .. + 75 (pin 1 at 266 .. 286)
    // with its foot at y + 110.
    constexpr Pin pins[11] = {{},         {211, 145}, {191, 130}, {231, 130}, {171, 115}, {211, 115},
                              {251, 115}, {151, 100}, {191, 100}, {231, 100}, {271, 100}};
    for (int n : {7, 10, 8, 9, 4, 5, 6, 2, 3, 1})
        s.anims.push_back(TableAnim{.name = "robot",
                                    .x = pins[n].x,
                                    .y = pins[n].y,
                                    .w = kPinBoxW,
                                    .h = kPinBoxH,
                                    .frames = 4,
                                    .z = static_cast<float>(250 - pins[n].y)});
    for (auto& frame : pin_frames()) s.pictures.push_back(std::move(frame));
    for (const PinFall& fall : kPinFalls)
        for (auto& frame : pin_fall_frames(fall)) s.pictures.push_back(std::move(frame));
    s.sprites.push_back(
        TableSprite{.name = "arrow", .x = 262, .y = 400, .w = 20, .h = 40, .colour = rgb555(255, 60, 60), .z = 20});
    // The bowler faces down the lane as the logic turns him after each pick-up; the ball waits beside him.
    s.figures.push_back(
        {.name = "porvbowling",
         .x = -125,
         .y = 0,
         .z = -505,
         .scale = 80,
         .heading = 11377,
         .anims = {"idle1", "idle2", "bowl01", "bowl02", "pickup", "lose1", "lose2", "victory1", "victory2"}});
    s.figures.push_back({.name = "bowlingwob", .x = -40, .y = 0, .z = -505, .scale = 30, .anims = {"idle1"}});
    for (const auto& [name, frames] : std::vector<std::pair<std::string, uint16_t>>{
             {"double1", 10}, {"spare1", 11}, {"split1", 14}, {"strike1", 14}, {"tripple1", 15}, {"4bag", 16}})
        s.art.push_back(TableArt{name, 150, 60, rgb555(255, 200, 40), frames});
    s.sounds = {
        {"zrbg",
         {"servo", "twinkletoes", "ball01", "qjlosingbalance", "getball", "gutter", "pins01", "pins02", "onepin"}},
        {"porv", joined({numbered("porviclaugh", 1, 5, true), numbered("porvicgood", 1, 7, true),
                         numbered("porvicbad", 1, 7, true), numbered("porvicpain", 1, 5, true)})}};
    s.lines = {"Strike!", "Spare!"};
    return s;
}

// The glimp's trail: the glimp, its dish and the pieces of trail and walls.
SceneTable trail()
{
    // The logic places the glimp by the top-left corner of its box in screen
    // pixels (y down) at the depth of its record; a character's box is 150 x 150,
    // so the glimp's centre, which runs along the trail, is 75 right of and
    // below that corner. The camera therefore stands upside down (pitch 180), as
    // far from the glimp as its focal length, so one unit is one pixel, and 75
    // left of and above the screen's centre; it is raised by half the glimp's
    // height, which hangs below its origin in this view.
    constexpr float glimp_scale = 24;
    SceneTable s{.name = "kfbg01",
                 .camera = {.x = 320 - 75, .y = 240 - 75 + kGlimpHeight * glimp_scale / 2, .z = 480, .pitch = 180},
                 .top = rgb555(40, 120, 60),
                 .bottom = rgb555(30, 90, 50)};
    s.figures.push_back({.name = "glimp", .x = 29, .y = 186, .z = 0, .scale = glimp_scale, .anims = {"idle1"}});
    s.sprites.push_back(
        TableSprite{.name = "dish", .x = 300, .y = 300, .w = 19, .h = 19, .colour = rgb555(255, 220, 60), .z = 50});
    for (const char* piece : {"tailright", "tailleft", "taildown", "tailup", "trailhorizontal", "trailverticle",
                              "corner1", "corner2", "corner3", "corner4"})
        s.art.push_back(TableArt{piece, 19, 19, rgb555(120, 255, 120)});
    for (const char* block : {"blockhorizontal", "blockvertical", "endbottom", "endleft", "endright", "endtop",
                              "blockcorner1", "blockcorner2", "blockcorner3", "blockcorner4"})
        s.art.push_back(TableArt{block, 57, 57, rgb555(140, 100, 60)});
    s.pictures.emplace_back("glimpicon", kit_lives_icon(rgb555(120, 220, 120), rgb555(60, 150, 60)));
    s.sounds = {
        {"kfbg", joined({{"slime", "eat", "eat2", "eat3", "eat4"}, numbered("skid", 1, 3), numbered("crash", 1, 3)})},
        {"glimp", numbered("glimpcomment", 1, 10)}};
    s.lines = {"Crashed!", "You ran into your own trail!"};
    return s;
}

// The dance floor: twelve squares, their highlights, the lights and QJ dancing.
SceneTable dance()
{
    SceneTable s{.name = "bcbg01", .top = rgb555(40, 20, 80), .bottom = rgb555(70, 40, 110)};
    for (int i = 0; i < 12; ++i) {
        const auto x = static_cast<int16_t>(150 + (i % 4) * 90), y = static_cast<int16_t>(250 + (i / 4) * 70);
        const auto colour = rgb555(static_cast<uint8_t>(80 + 14 * i), static_cast<uint8_t>(240 - 14 * i), 200);
        s.sprites.push_back(TableSprite{.name = "square" + std::to_string(i + 1),
                                        .x = x,
                                        .y = y,
                                        .w = 60,
                                        .h = 60,
                                        .colour = colour,
                                        .z = 200,
                                        .hidden = true});
        s.sprites.push_back(TableSprite{.name = "over" + std::to_string(i + 1),
                                        .x = x,
                                        .y = y,
                                        .w = 60,
                                        .h = 60,
                                        .colour = rgb555(255, 255, 255),
                                        .z = 190,
                                        .hidden = true});
    }
    int16_t x = 20;
    for (const char* light : {"leftwhite", "leftyellow", "leftorange", "left2", "leftall", "rightyellow", "rightwhite",
                              "rightorange", "right2", "rightall"}) {
        s.sprites.push_back(TableSprite{.name = light,
                                        .x = x,
                                        .y = 10,
                                        .w = 50,
                                        .h = 30,
                                        .colour = rgb555(255, 240, 120),
                                        .z = 300,
                                        .hidden = true});
        x = static_cast<int16_t>(x + 62);
    }
    std::vector<std::string> moves = numbered("dance", 1, 12);
    moves.push_back("idle1");
    // QJ dances right of the floor (about x 525..595), so no square's cue is behind him.
    s.figures.push_back({.name = "qjdance", .x = 190, .y = -120, .z = 900, .scale = 50, .anims = moves});
    s.pictures.emplace_back("qjicon", kit_qj_icon());
    s.sounds = {{"bcbg", joined({numbered("tone", 1, 12), {"buzz", "cheer"}})},
                {"qj", joined({kQjVoices, {"qjaroundtown"}})},
                {"oskelclari", {"oskelclari1"}}};
    s.lines = {"Watch the floor.", "Your turn!", "Missed!", "Again!"};
    return s;
}

// The rowboat under falling fish.
SceneTable rowboat()
{
    SceneTable s{.name = "dgbg01", .top = rgb555(120, 180, 240), .bottom = rgb555(30, 80, 160)};
    s.figures.push_back({.tag = "DGPL",
                         .name = "rowboat",
                         .left = 270,
                         .top = 380,
                         .w = 100,
                         .h = 60,
                         .anims = {"idle1", "rowr", "rowl"}});
    for (int n = 0; n < 4; ++n)
        s.figures.push_back({.tag = "GBOT",
                             .name = "fish01",
                             .left = static_cast<float>(100 + 130 * n),
                             .top = 40,
                             .w = 40,
                             .h = 40,
                             .mode = 3,
                             .anims = {"idle1", "walk", "jump", "fall"},
                             .script = "fishjump"});
    s.pictures.emplace_back("qjicon", kit_qj_icon());
    s.sounds = {{"dgbg", joined({numbered("fall", 1, 3), numbered("land", 1, 3), {"row1"}})},
                {"vrills", numbered("vrillscomment", 1, 9)},
                {"qj", kQjVoices}};
    s.lines = {"Catch the fish!"};
    return s;
}

// The scene keeps a landed fish jumping without end and lets it fall when a
// jump of a fish ends: each fish jumps once now and then of its own accord, a
// little after its last jump (two seconds) is over.
void add_fish_script(SampleFiles& files)
{
    files["Scripts/fishjump.qj3"] =
        write_script_lines({{"idle", "2.2"}, {"startanim", "jump", "1"}, {"loop"}}, kDefaultScrambleKey);
}

// ---- chop ----

constexpr uint32_t kChopInk = rgb555(20, 20, 30);

// A robot head in a hole, 100 x 80, keyed. The logic restarts a head's run to
// pop it up and again to sink it, six frame steps each: frame 0 shows the
// empty hole, frames 1 to 6 the head rising to its full height, 7 to 11 sinking
// (the run that ends past frame 11 drops back to frame 0). The logic counts a
// chop inside x 32..73 and y 17..55 of a head shown from its third frame on.
KitPicture robot_head(int frame, uint32_t metal)
{
    const int rise = frame <= 6 ? frame : 12 - frame;
    constexpr int kRim = 64, kFull = 58;  // the hole's middle line; the head's height with its aerial
    KitPicture p(100, 80, kKitKey);
    p.oval(50, kRim, 42, 10, rgb555(60, 50, 40)).oval(50, kRim, 38, 8, rgb555(10, 8, 8));
    if (rise == 0) return p;
    const int top = kRim - kFull * rise / 6;
    KitPicture head(100, 80, kKitKey);
    head.rect(48, top, 4, 8, kChopInk).oval(50, top + 2, 4, 3, rgb555(250, 80, 60));  // the aerial
    head.rect(26, top + 8, 48, kFull, kChopInk).rect(28, top + 10, 44, kFull, metal);
    for (const int x : {34, 54})
        head.rect(x, top + 18, 12, 10, kChopInk).rect(x + 2, top + 20, 8, 6, rgb555(255, 230, 60));
    head.rect(36, top + 36, 28, 8, kChopInk);
    for (int x = 40; x < 62; x += 6) head.rect(x, top + 37, 3, 6, rgb555(220, 220, 220));  // teeth
    // Only what stands above the hole's middle shows; the rest is still in the hole.
    for (int y = 0; y < kRim; ++y)
        for (int x = 0; x < 100; ++x)
            if (const uint32_t v = head.px[size_t(y) * 100 + size_t(x)]; v != kKitKey)
                p.px[size_t(y) * 100 + size_t(x)] = v;
    return p;
}

// A chopping hand, 320 x 260, keyed: a flat hand on an arm that reaches up to
// the picture's outer edge. The logic puts a hand so that the point chopped
// lies at (280, 230) of the left hand's picture and at (60, 230) of the right
// hand's; the swing brings the hand down onto it by frame 5 and lifts it
// again. At rest (frame 0) the hand is raised to y 100..130 of the picture:
// before the first chop the logic puts that above the field and below the
// score, clear of the clock and counters; after a chop the hand hovers 130
// pixels over the point chopped, its arm slanting up and away.
KitPicture chop_hand(int frame, bool left, uint32_t sleeve)
{
    constexpr int kTop[8] = {100, 130, 160, 190, 205, 215, 200, 170};
    const int top = kTop[frame], hand_x = left ? 255 : 35;
    KitPicture p(320, 260, kKitKey);
    const int edge_x = left ? 0 : 319, wrist_x = left ? hand_x + 5 : hand_x + 45;
    p.line(edge_x, top - 70, wrist_x, top + 15, 20, kChopInk).line(edge_x, top - 70, wrist_x, top + 15, 14, sleeve);
    p.rect(hand_x, top, 50, 30, kChopInk).rect(hand_x + 2, top + 2, 46, 26, rgb555(240, 200, 160));
    const int thumb_x = left ? hand_x + 10 : hand_x + 26;
    return p.rect(thumb_x, top - 6, 14, 8, kChopInk).rect(thumb_x + 2, top - 4, 10, 6, rgb555(240, 200, 160));
}

// Stars over a chopped head, 40 x 30, keyed, turning over six frames. They
// play once: the game hides them when they stop.
KitPicture chop_stars(int frame)
{
    KitPicture p(40, 30, kKitKey);
    const int at[3][2] = {{6, 8}, {20, 4}, {32, 10}};
    for (int k = 0; k < 3; ++k) {
        const int x = at[(k + frame) % 3][0], y = at[(k + frame) % 3][1] + 8 * (k % 2);
        p.rect(x - 4, y - 1, 9, 3, rgb555(255, 240, 60)).rect(x - 1, y - 4, 3, 9, rgb555(255, 240, 60));
    }
    return p;
}

// The field of holes, and a labelled panel under each number the game writes
// on it: the round's clock (centred at y 32), hits (centred on x 285) and
// misses (on x 360), both at y 141.
KitPicture chop_background()
{
    const uint32_t wall = rgb555(90, 90, 110), field = rgb555(70, 70, 85), panel = rgb555(30, 30, 45),
                   edge = rgb555(160, 160, 185), label = rgb555(255, 255, 255);
    KitPicture p(640, 480, wall);
    p.rect(11, 171, 619, 269, field).frame(9, 169, 623, 273, 2, edge);
    p.rect(280, 6, 80, 48, panel).frame(280, 6, 80, 48, 2, edge).text_centred(320, 12, "TIME", 2, label);
    p.rect(248, 106, 74, 56, panel).frame(248, 106, 74, 56, 2, edge).text_centred(285, 114, "HITS", 2, label);
    p.rect(323, 106, 74, 56, panel).frame(323, 106, 74, 56, 2, edge).text_centred(360, 114, "MISSES", 2, label);
    return p;
}

// Chop: twelve robot heads popping up in three rows, two hands and the stars.
SceneTable chop()
{
    SceneTable s{.name = "cbbg01"};
    s.pictures.emplace_back("background", chop_background());
    const uint32_t metals[3] = {rgb555(200, 120, 110), rgb555(130, 190, 130), rgb555(130, 150, 210)};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string name = "bot" + std::to_string(kind + 1);
        for (int f = 0; f < 12; ++f)
            s.pictures.emplace_back(numbered(name, f + 1, f + 1, true)[0], robot_head(f, metals[kind]));
        for (int n = 0; n < 4; ++n)
            s.anims.push_back(TableAnim{.name = name,
                                        .x = static_cast<int16_t>(40 + 150 * n),
                                        .y = static_cast<int16_t>(180 + 85 * kind),
                                        .w = 100,
                                        .h = 80,
                                        .frames = 12,
                                        .fps = 15,
                                        .z = static_cast<float>(300 - 85 * kind),
                                        .steps = 6});
    }
    // Tamsel's hand on the left, QJ's on the right.
    for (const auto& [name, left, sleeve] :
         {std::tuple{"hand2", true, rgb555(150, 80, 200)}, std::tuple{"hand1", false, rgb555(60, 170, 80)}}) {
        for (int f = 0; f < 8; ++f)
            s.pictures.emplace_back(numbered(name, f + 1, f + 1, true)[0], chop_hand(f, left, sleeve));
        s.anims.push_back(TableAnim{.name = name,
                                    .x = static_cast<int16_t>(left ? 0 : 400),
                                    .w = 320,
                                    .h = 260,
                                    .frames = 8,
                                    .fps = 20,
                                    .z = 10});
    }
    for (int f = 0; f < 6; ++f) s.pictures.emplace_back(numbered("stars", f + 1, f + 1, true)[0], chop_stars(f));
    s.anims.push_back(TableAnim{.name = "stars", .w = 40, .h = 30, .frames = 6, .fps = 10, .z = 5, .hidden = true});
    s.sounds = {{"cbbg", joined({numbered("tamselchop", 1, 3), numbered("qjchop", 1, 6), numbered("bonk", 1, 8),
                                 numbered("robohead", 1, 5)})},
                {"tamsel", joined({{"tamseloh"}, numbered("tamselcomment", 1, 8)})},
                {"qj", kQjVoices}};
    s.lines = {"Time is up!", "Too many misses!"};
    return s;
}

}  // namespace

void add_bonus_files(SampleFiles& files)
{
    add_flow_scripts(files);
    for (const SceneTable& s : {bowling(), trail(), dance(), rowboat(), chop()}) add_table_scene(files, s);
    add_fish_script(files);
}

}  // namespace vask
