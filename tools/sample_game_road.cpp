// The sample game's road, played by clicks alone: the main menu (menu01), the
// user choice with the options (menu02), the progress table (menu03), the reef
// map (world01) and the five areas' load scenes, from which every game of the
// area starts. A game starts on its instruction page ("{game}00"), whose
// picture is also the help page of the game menu; with the Story option on,
// a won game leads through a short story scene ("{game}t01") to the next one.
#include "tools/sample_game_road.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"
#include "tools/scn3_writer.hpp"
#include "tools/wav_writer.hpp"

namespace vask {

namespace {

constexpr uint32_t kRoadWhite = rgb555(255, 255, 255), kRoadInk = rgb555(20, 20, 40), kGold = rgb555(250, 200, 40),
                   kBrown = rgb555(60, 20, 0);

struct Area {
    const char* code;
    const char* name;
    uint32_t sky, sea;
    const char* host;  // the area's host character, who tells its story
};
constexpr std::array<Area, 5> kAreas = {{
    {"zr", "Zandor Reef", rgb555(200, 140, 60), rgb555(120, 70, 30), "porv"},
    {"kf", "Kelp Forest", rgb555(60, 140, 80), rgb555(30, 90, 50), "glimp"},
    {"bc", "Boulder Cliffs", rgb555(140, 80, 160), rgb555(80, 40, 100), "oskel"},
    {"dg", "Gold Grotto", rgb555(60, 100, 160), rgb555(30, 50, 100), "vrills"},
    {"cb", "Cog Bay", rgb555(110, 110, 120), rgb555(60, 60, 70), "tamsel"},
}};

struct Game {
    const char* code;
    const char* label;
};
// In game-index order.
constexpr std::array<Game, 7> kGames = {{
    {"mga", "First game"},
    {"puza", "First puzzle"},
    {"mgb", "Second game"},
    {"triv", "Trivia"},
    {"mgc", "Third game"},
    {"puzb", "Second puzzle"},
    {"bg", "Bonus game"},
}};

// A clickable button: a SPOT whose label the engine draws, or with a `name`
// a 2DOB whose picture carries the label (for buttons shown by a condition).
struct Button {
    std::string action, label;
    int16_t x = 0, y = 0, w = 200, h = 50;
    // The game whose best score and items the hover panels show; -1 none.
    int16_t score_area = -1, score_game = -1;
    std::string condition{};  // sprite buttons: shown while this holds
    std::string name{};       // sprite buttons: the object's name
};

// A picture over the background: a marker, a frame that the hub blinks.
struct Marker {
    std::string name;
    int16_t x = 0, y = 0, w = 0, h = 0;
    std::string condition;
    uint32_t colour = kGold;
};

struct RoadScene {
    std::string name, title;
    uint32_t sky, sea;
    std::string ambience, music;
    std::vector<Button> buttons;
    std::vector<Marker> markers{};
    std::vector<std::string> lines{};  // Text/<name>: the title first
    bool hub = false;
};

// ---- the scenes ----

Button back_button(std::string action)
{
    return {std::move(action), "Back", 20, 410, 120, 50};
}

RoadScene main_menu()
{
    return {"menu01",
            "Zandor Reef Rescue",
            rgb555(40, 80, 160),
            rgb555(20, 40, 100),
            "bubbles",
            "metheme",
            {{"scene menu02", "Play", 220, 200, 200, 50},
             {"scene menu03", "Progress", 220, 270, 200, 50},
             {"script gotoworld", "Continue", 220, 340, 200, 50},
             {"exit", "Quit", 520, 410, 100, 50}},
            {},
            // Line 1 is the caption of the script "gotoworld".
            {"Zandor Reef Rescue", "Off to the reef!"}};
}

// Who is playing: six user slots, a fresh start for the current user, and
// the four options as switches that show their state.
RoadScene user_menu()
{
    RoadScene s{"menu02",
                "Who is playing?",
                rgb555(60, 60, 140),
                rgb555(30, 30, 90),
                "bubbles",
                "metheme",
                {},
                {},
                {"Who is playing?", "Pick a player, then start."}};
    for (int16_t slot = 0; slot < 6; ++slot) {
        const auto x = static_cast<int16_t>(60 + 180 * (slot % 3)), y = static_cast<int16_t>(120 + 62 * (slot / 3));
        s.buttons.push_back({"user " + std::to_string(slot), "Player " + std::to_string(slot + 1), x, y, 160, 46});
        s.markers.push_back({"chosen" + std::to_string(slot), static_cast<int16_t>(x - 6), static_cast<int16_t>(y - 6),
                             172, 58, "user " + std::to_string(slot)});
    }
    const char* options[] = {"Story", "Music", "Captions", "Sound"};
    for (int16_t i = 0; i < 4; ++i) {
        const auto x = static_cast<int16_t>(40 + 145 * i);
        const std::string n = std::to_string(i), opt = options[i];
        s.buttons.push_back(
            {"options " + n + " 0", opt + " on", x, 262, 130, 40, -1, -1, "options " + n + " 1", "option" + n + "on"});
        s.buttons.push_back({"options " + n + " 1", opt + " off", x, 262, 130, 40, -1, -1, "!options " + n + " 1",
                             "option" + n + "off"});
    }
    s.buttons.push_back({"user 10", "New game", 60, 330, 200, 50});
    s.buttons.push_back({"scene world01", "Start", 380, 330, 200, 50});
    s.buttons.push_back(back_button("scene menu01"));
    return s;
}

// The table of how far each user has come: the engine writes the
// percentages under the columns; the credits button shows once a user has
// finished the whole game.
RoadScene progress_menu()
{
    return {"menu03",
            "Progress",
            rgb555(90, 60, 140),
            rgb555(50, 30, 90),
            "bubbles",
            "metheme",
            {back_button("scene menu01"), {"movie mCredits", "Credits", 480, 410, 140, 50, -1, -1, "", "movie"}},
            {},
            {"Progress", "How far each player has come"}};
}

RoadScene reef_map()
{
    RoadScene s{"world01", "The Reef", rgb555(60, 160, 220), rgb555(20, 100, 140), "waves", "wotheme", {}};
    // Zandor Reef keeps its place at the lower left, where the hub's figure stands beside it.
    // The buttons are wide enough for "Boulder Cliffs" with room on both sides.
    const std::array<std::array<int16_t, 2>, 5> at = {{{25, 300}, {25, 150}, {225, 150}, {425, 150}, {425, 300}}};
    for (size_t a = 0; a < kAreas.size(); ++a)
        s.buttons.push_back(
            {"scene " + std::string(kAreas[a].code) + "load01", kAreas[a].name, at[a][0], at[a][1], 190, 50});
    s.buttons.push_back({"scene menu01", "Menu", 20, 410, 120, 50});
    s.lines = {"The Reef", "Where to?"};
    s.hub = true;
    return s;
}

// Button places of an area's games by game index: two columns, the story's order
// running left to right and down (mga, puza, triv, mgc, puzb, bg), mgb last.
constexpr std::array<std::array<int16_t, 2>, 7> kGameAt = {
    {{60, 120}, {340, 120}, {60, 330}, {60, 190}, {340, 190}, {60, 260}, {340, 260}}};

// The game object the hub blinks on the load scene ("grey01".."grey06") for
// the next game of the story, by game index; mgb has none.
constexpr std::array<int, 7> kGreyLevel = {1, 2, 0, 3, 4, 5, 6};

RoadScene area_scene(const Area& area, size_t index)
{
    const std::string code = area.code;
    RoadScene s{code + "load01", area.name, area.sky, area.sea, "hum", code + "theme", {}};
    for (size_t g = 0; g < kGames.size(); ++g) {
        const std::string game = code + kGames[g].code;
        s.buttons.push_back({"scene " + game + "00", kGames[g].label, kGameAt[g][0], kGameAt[g][1], 240, 50,
                             static_cast<int16_t>(index), static_cast<int16_t>(g)});
        if (kGreyLevel[g] != 0)
            s.markers.push_back({"grey0" + std::to_string(kGreyLevel[g]), static_cast<int16_t>(kGameAt[g][0] - 6),
                                 static_cast<int16_t>(kGameAt[g][1] - 6), 252, 62, std::string(kStartsHidden)});
    }
    s.buttons.push_back({"scene world01", "Map", 20, 410, 120, 50});
    // After the area is complete the hub shows a generic line and then this one.
    s.lines = {area.name, "Pick a game"};
    return s;
}

const std::vector<RoadScene>& road_scenes()
{
    static const std::vector<RoadScene> scenes = [] {
        std::vector<RoadScene> v{main_menu(), user_menu(), progress_menu(), reef_map()};
        for (size_t a = 0; a < kAreas.size(); ++a) v.push_back(area_scene(kAreas[a], a));
        return v;
    }();
    return scenes;
}

// ---- writing them ----

// The camera of every road scene: a fixed view at z 500; focal 480 where
// characters stand, 1 where the page is only a picture.
CameraSpec road_camera(float focal, std::string music_track, uint16_t ambient)
{
    CameraSpec c;
    c.version = 23;
    c.camera_z = 500;
    c.focal = focal;
    c.ambient_red = c.ambient_green = c.ambient_blue = ambient;
    c.music_track = std::move(music_track);
    return c;
}

// A clickable rectangle that no hover panel reads; with a label the engine
// draws it in the second glyph set.
SpotRecord click_spot(std::string action, std::string label, int16_t x, int16_t y, int16_t w, int16_t h)
{
    SpotRecord r;
    r.action = std::move(action);
    r.label = std::move(label);
    r.x_a = x;
    r.x_b = static_cast<int16_t>(x + w);
    r.y_a = y;
    r.y_b = static_cast<int16_t>(y + h);
    r.hover_mode = r.label.empty() ? 0 : 2;
    r.score_area = r.score_game = -1;
    r.click_sound = "clickselect";
    return r;
}

// A scene with its pictures and its text table, all under one name.
void add_page(SampleFiles& files, const std::string& name, std::vector<uint8_t> scene, std::vector<uint8_t> art,
              const std::vector<std::string>& lines)
{
    files["Scenes/" + name + ".scn3"] = std::move(scene);
    files["Sceneart/" + name + ".omt"] = std::move(art);
    files["Text/" + name + ".qj3"] = write_line_file(lines, kDefaultScrambleKey);
}

KitPicture button_picture(const Button& b, bool lit)
{
    KitPicture p(static_cast<uint16_t>(b.w), static_cast<uint16_t>(b.h), lit ? rgb555(40, 110, 60) : kRoadInk);
    p.frame(0, 0, b.w, b.h, 3, lit ? rgb555(160, 255, 160) : kRoadWhite);
    p.text_centred(b.w / 2, b.h / 2 - 5, b.label, 2, lit ? kRoadWhite : rgb555(200, 200, 210));
    return p;
}

std::vector<uint8_t> scene_file(const RoadScene& s)
{
    // On the map 480 picture pixels span the characters' view.
    CameraSpec c = road_camera(s.hub ? 480 : 1, s.music, 200);
    c.music_bank = s.ambience;
    std::vector<RecordBytes> records{write_camera(c), kit_sprite("logo", 170, 30, 100)};
    // A bubble growing and shrinking by the right edge, clear of every button.
    AnimRecord bubble;
    bubble.header.name = "bubble";
    bubble.header.x = 596;
    bubble.header.y = 100;
    bubble.header.z = 50;
    bubble.frame_count = 3;
    bubble.fps = 4;
    bubble.looping = true;
    bubble.ping_pong = true;
    records.push_back(write_anim(bubble));
    for (const Marker& m : s.markers) {
        SpriteRecord r;
        r.header.name = m.name;
        r.header.x = m.x;
        r.header.y = m.y;
        r.header.z = 90;
        r.header.condition = m.condition;
        records.push_back(write_sprite(r));
    }
    for (const Button& b : s.buttons) {
        if (!b.name.empty()) {
            SpriteRecord r;
            r.header.name = b.name;
            r.header.x = b.x;
            r.header.y = b.y;
            r.header.z = 80;
            r.header.action = b.action;
            r.header.rect_x_a = b.x;
            r.header.rect_x_b = static_cast<int16_t>(b.x + b.w);
            r.header.rect_y_a = b.y;
            r.header.rect_y_b = static_cast<int16_t>(b.y + b.h);
            r.header.condition = b.condition;
            r.click_sound = "clickselect";
            records.push_back(write_sprite(r));
            continue;
        }
        SpotRecord r = click_spot(b.action, b.label, b.x, b.y, b.w, b.h);
        r.score_area = b.score_area;
        r.score_game = b.score_game;
        records.push_back(write_spot(r));
    }
    if (s.hub) {
        // In front of the camera (at z 500), feet below the view's middle, about 140 pixels tall.
        records.push_back(kit_char("kim", -10, -100, 900, 60));
        RecordBuilder coin(write_plain_record("BOOT", 16, "coin"));
        coin.f32(42, 480).f32(46, 40).f32(50, 0).i16(54, 4096).i16(60, 80).i16(62, 80);
        put_box_view(coin, box_view(80, true));
        records.push_back(coin.take());
    }
    return write_scene(records);
}

std::vector<uint8_t> scene_art(const RoadScene& s)
{
    KitPicture bg(640, 480, s.sky);
    bg.rect(0, 240, 640, 240, s.sea);
    for (int y = 250; y < 480; y += 40) bg.rect(0, y, 640, 2, s.sky);  // ripples
    for (const Button& b : s.buttons) {
        if (!b.name.empty()) continue;
        bg.rect(b.x, b.y, b.w, b.h, kRoadInk);
        bg.frame(b.x, b.y, b.w, b.h, 3, kRoadWhite);
    }
    if (s.name == "menu03") {
        // Rows of the five areas and the total, columns of the six players;
        // the engine centres each percentage on its column at x 209 + 75 n.
        for (size_t a = 0; a <= kAreas.size(); ++a) {
            const int y = 171 + 36 * static_cast<int>(a);
            bg.rect(16, y - 7, 608, 24, a % 2 ? rgb555(60, 40, 110) : rgb555(70, 50, 125));
            bg.text(24, y, a < kAreas.size() ? kAreas[a].name : "Total", 2, kRoadWhite);
        }
        for (int n = 0; n < 6; ++n) bg.text_centred(209 + 75 * n, 140, "P" + std::to_string(n + 1), 3, kGold);
    }

    KitPicture logo(300, 60, kGold);
    logo.frame(0, 0, 300, 60, 4, rgb555(120, 60, 0));
    logo.text_centred(150, 18, s.title, 3, kBrown);

    std::vector<OmtWriterEntry> entries{bg.entry(1, "background"), logo.entry(2, "logo")};
    // A round bubble: a thin rim with the sky seen through it and a shine at its upper left.
    for (uint16_t f = 1; f <= 3; ++f) {
        KitPicture b(40, 40, kKitKey);
        const int r = 6 + 4 * f;
        b.oval(20, 20, r, r, rgb555(200, 240, 255)).oval(20, 20, r - 2, r - 2, kKitKey);
        b.oval(20 - r / 2, 20 - r / 2, std::max(1, r / 4), std::max(1, r / 4), kRoadWhite);
        entries.push_back(b.entry(static_cast<uint32_t>(entries.size() + 1), "bubble0" + std::to_string(f), true));
    }
    for (const Marker& m : s.markers) {
        KitPicture frame(static_cast<uint16_t>(m.w), static_cast<uint16_t>(m.h), kKitKey);
        frame.frame(0, 0, m.w, m.h, 4, m.colour);
        entries.push_back(frame.entry(static_cast<uint32_t>(entries.size() + 1), m.name, true));
    }
    for (const Button& b : s.buttons) {
        if (b.name.empty()) continue;
        const bool lit = b.name.size() > 2 && b.name.substr(b.name.size() - 2) == "on";
        entries.push_back(
            button_picture(b, lit || b.name == "movie").entry(static_cast<uint32_t>(entries.size() + 1), b.name));
    }
    return write_omt(entries);
}

// One second of a quiet square wave, looped by the music channels; the pitch
// tells the menus', the map's and the areas' tracks apart.
std::vector<uint8_t> hum(uint32_t hz)
{
    constexpr uint32_t rate = 11025, count = rate;
    const uint32_t half = rate / hz / 2;
    std::vector<uint8_t> samples;
    samples.reserve(size_t{count} * 2);
    for (uint32_t i = 0; i < count; ++i) {
        const int v = (i / half) % 2 == 0 ? 1500 : -1500;
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(v));
        samples.push_back(static_cast<uint8_t>(s & 0xFF));
        samples.push_back(static_cast<uint8_t>(s >> 8));
    }
    return write_pcm_wav(1, rate, 16, std::move(samples));
}

std::vector<uint8_t> bank(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& waves)
{
    std::vector<OmtWriterEntry> entries;
    uint32_t id = 1;
    for (const auto& [name, data] : waves) entries.push_back({"Wave", id++, name, data});
    return write_omt(entries);
}

// ---- instruction pages and story scenes ----

// What each game asks of the player, by area and game index.
constexpr std::array<std::array<const char*, 7>, 5> kHowToPlay = {{
    {"Steer the boat across the harbour between the boats.", "Find the pairs: open two holes at a time.",
     "Blast the robots on the pier.", "Answer ten questions before the countdown runs out.",
     "Throw sodas at the robots coming down the alley.", "Dress Trevolt the way he asks.",
     "Bowl: knock down all the pins."},
    {"Swing from vine to vine over the beach.", "Slide the logs until the raft is free.", "Row to the reef.",
     "Answer ten questions before the countdown runs out.", "Fly glimp through the cave.",
     "Change behind the screen into each outfit asked for.", "Lay a trail and never cross it."},
    {"Jump from ledge to ledge.", "Line the stones up in order.", "Climb the wall and mind the falling rocks.",
     "Answer ten questions before the countdown runs out.", "Climb down the ropes.",
     "Put each gadget back in its place.", "Watch the floor, then dance the steps back."},
    {"Bring the four flags home past the guard.", "Push every crate into the hole.", "Jump along the ledges.",
     "Answer ten questions before the countdown runs out.", "Carry the coins to the chest.",
     "Balance the scale with all the booty.", "Catch the fish from the rowboat."},
    {"Switch the beams off and get past the robots.", "Work the switches and the arm to open the door.",
     "Click where qj should walk.", "Answer ten questions before the countdown runs out.", "Lasso the robots.",
     "Build the machine part by part.", "Chop the robot heads as they pop up."},
}};

// Cuts a text into lines of at most `width` characters at spaces.
std::vector<std::string> wrapped(const std::string& text, size_t width)
{
    std::vector<std::string> out;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// The page of a game: its area and name in a band, what to do, and how to go on.
KitPicture instruction_page(const Area& area, const Game& game, const std::string& how)
{
    KitPicture p(640, 480, rgb555(240, 232, 200));
    p.rect(0, 0, 640, 70, area.sea);
    p.text_centred(320, 12, area.name, 3, kRoadWhite);
    p.text_centred(320, 40, game.label, 4, kGold);
    p.rect(40, 100, 560, 300, rgb555(200, 224, 240)).frame(40, 100, 560, 300, 4, area.sea);
    int y = 130;
    for (const std::string& part : wrapped(how, 44)) {
        p.text(64, y, part, 3, kRoadInk);
        y += 26;
    }
    // The foot band: the instruction scene puts its "Back" label at the left.
    p.rect(0, 404, 640, 76, area.sea);
    p.text_centred(320, 434, "Click to play", 3, kRoadWhite);
    return p;
}

std::vector<uint8_t> instruction_scene(const std::string& game_scene, const std::string& load_scene)
{
    const CameraSpec c = road_camera(1, game_scene.substr(0, 2) + "theme", 0);
    const SpotRecord start = click_spot("scene " + game_scene, "", 0, 0, 640, 480);
    // Listed first, so it wins where it lies over the page.
    const SpotRecord back = click_spot("scene " + load_scene, "Back", 20, 416, 120, 54);
    return write_scene({write_camera(c), write_spot(back), write_spot(start)});
}

// A story scene: the lead character and the area's host on the area's
// colours; its script says two lines and goes on to the game's page.
void add_story_scene(SampleFiles& files, const Area& area, const Game& game)
{
    const std::string code = area.code, name = code + game.code + "t01";
    CameraSpec c = road_camera(480, code + "theme", 200);
    c.start_step = "script " + name;
    KitPicture bg(640, 480, area.sky);
    bg.rect(0, 240, 640, 240, area.sea);
    bg.rect(0, 424, 640, 52, rgb555(16, 24, 48));  // where the captions go
    add_page(
        files, name,
        write_scene({write_camera(c), kit_char("qj", -160, -100, 900, 60),
                     kit_standing(area.host, 100, -100, 900, kFacingLeft)}),
        write_omt({bg.entry(1, "background")}),
        {area.name, std::string("On to the ") + game.label + "!", "Let us see what you can do."});
    files["Scripts/" + name + ".qj3"] = write_script_lines({{"caption", "none", "1", area.host},
                                                            {"caption", "none", "2", "qj"},
                                                            {"transition", "close"},
                                                            {"transition", "nextscene", "3"},
                                                            {"scene", code + game.code + "00"}},
                                                           kDefaultScrambleKey);
    for (const char* who : {"qj", area.host})
        if (!files.count(std::string("Models/People/") + who + "/" + who + "_model.GR2")) add_figure(files, who);
}

}  // namespace

const std::vector<std::string>& sample_game_scenes()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const RoadScene& s : road_scenes()) n.push_back(s.name);
        return n;
    }();
    return names;
}

void add_road_scenes(SampleFiles& files)
{
    for (const RoadScene& s : road_scenes()) add_page(files, s.name, scene_file(s), scene_art(s), s.lines);
    files["Sounds/menu.omt"] = bank({{"bubbles", hum(110)}});
    files["Sounds/world.omt"] = bank({{"waves", hum(82)}});
    files["Music/me.omt"] = bank({{"metheme", hum(262)}});
    files["Music/wo.omt"] = bank({{"wotheme", hum(330)}});
    uint32_t pitch = 392;
    for (const Area& a : kAreas) {
        const std::string code = a.code;
        files["Sounds/" + code + "load.omt"] = bank({{"hum", hum(147)}});
        files["Music/" + code + ".omt"] = bank({{code + "theme", hum(pitch)}});
        pitch += 30;
    }
}

void add_game_pages(SampleFiles& files)
{
    for (size_t a = 0; a < kAreas.size(); ++a) {
        const Area& area = kAreas[a];
        for (const Game& game : kGames) {
            const std::string stem = std::string(area.code) + game.code;
            const std::string scene = stem + "01";
            if (!files.count("Scenes/" + scene + ".scn3"))
                throw std::logic_error("the sample game has no game scene " + scene);
            const std::string how = kHowToPlay[a][static_cast<size_t>(&game - kGames.data())];
            add_page(files, stem + "00", instruction_scene(scene, std::string(area.code) + "load01"),
                     write_omt({instruction_page(area, game, how).entry(1, "background")}),
                     {game.label, "Click to start"});
            // The help narration the game menu's help page plays ("script help2").
            add_tone_bank(files, stem, {"helpa", "helpb", "helpc"});
        }
        for (const char* g : {"puza", "triv", "mgc", "puzb", "bg"})
            for (const Game& game : kGames)
                if (std::string_view(game.code) == g) add_story_scene(files, area, game);
    }
    files["Scripts/help2.qj3"] =
        write_script_lines({{"sound", "helpa"}, {"queuesound", "helpb"}, {"queuesound", "helpc"}}, kDefaultScrambleKey);
}

}  // namespace vask
