#include "tools/sample_game.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "gamedata/scn3.hpp"
#include "tools/bink_writer.hpp"
#include "tools/font_writer.hpp"
#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_models.hpp"
#include "tools/sample_game_scene_kit.hpp"
#include "tools/scn3_writer.hpp"
#include "tools/wav_writer.hpp"

namespace vask {

void add_caption_files(std::map<std::string, std::vector<uint8_t>>& files);        // sample_game_captions.cpp
void add_logic_files(std::map<std::string, std::vector<uint8_t>>& files);          // sample_game_logic.cpp
void add_script_files(std::map<std::string, std::vector<uint8_t>>& files);         // sample_game_scripts.cpp
void add_ui_files(std::map<std::string, std::vector<uint8_t>>& files);             // sample_game_ui.cpp
void add_ui_lines(std::vector<std::string>& generic);                              // sample_game_ui.cpp
void add_bonus_files(std::map<std::string, std::vector<uint8_t>>& files);          // sample_game_bonus.cpp
void add_puzzle_b_files(std::map<std::string, std::vector<uint8_t>>& files);       // sample_game_puzzles_b.cpp
void add_trivia_files(std::map<std::string, std::vector<uint8_t>>& files);         // sample_game_trivia.cpp
void add_puzzle_a_files(std::map<std::string, std::vector<uint8_t>>& files);       // sample_game_puzzles_a.cpp
void add_beam_and_rope_files(std::map<std::string, std::vector<uint8_t>>& files);  // sample_game_beams_ropes.cpp
void add_dg_player_files(std::map<std::string, std::vector<uint8_t>>& files);      // sample_game_dg_players.cpp
void add_actor_game_files(std::map<std::string, std::vector<uint8_t>>& files);     // sample_game_actor_games.cpp
void add_alley_files(std::map<std::string, std::vector<uint8_t>>& files);          // sample_game_alley.cpp
void add_lasso_files(std::map<std::string, std::vector<uint8_t>>& files);          // sample_game_cbmgc01.cpp

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

// 3 x 5 pixel shapes in the font's glyph order, five rows of three bits, top
// row in the high bits. Lower case reuses the capitals so one table serves both.
constexpr std::array<uint16_t, 36> kDigitsAndCapitals = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'001'001'001,
    0b111'101'111'101'111, 0b111'101'111'001'111,  // 0-9
    0b010'101'111'101'101, 0b110'101'110'101'110, 0b011'100'100'100'011, 0b110'101'101'101'110,
    0b111'100'110'100'111, 0b111'100'110'100'100, 0b011'100'101'101'011, 0b101'101'111'101'101,
    0b111'010'010'010'111, 0b001'001'001'101'010, 0b101'101'110'101'101, 0b100'100'100'100'111,
    0b101'111'111'101'101, 0b110'101'101'101'101, 0b010'101'101'101'010, 0b110'101'110'100'100,
    0b010'101'101'110'011, 0b110'101'110'101'101, 0b011'100'010'001'110, 0b111'010'010'010'010,
    0b101'101'101'101'111, 0b101'101'101'101'010, 0b101'101'111'111'101, 0b101'101'010'101'101,
    0b101'101'010'010'010, 0b111'001'010'100'111,  // A-Z
};
// ! ' , - $ { & ? . + = * :  ("{" stands for the ellipsis)
constexpr std::array<uint16_t, 13> kPunctuation = {
    0b010'010'010'000'010, 0b010'010'000'000'000, 0b000'000'000'010'100, 0b000'000'111'000'000, 0b011'110'010'011'110,
    0b000'000'000'000'101, 0b010'101'010'101'011, 0b111'001'010'000'010, 0b000'000'000'000'010, 0b000'010'111'010'000,
    0b000'111'000'111'000, 0b101'010'101'000'000, 0b000'010'000'010'000,
};

uint16_t glyph_shape(char ch)
{
    if (ch >= '0' && ch <= '9') return kDigitsAndCapitals[static_cast<size_t>(ch - '0')];
    if (ch >= 'A' && ch <= 'Z') return kDigitsAndCapitals[static_cast<size_t>(10 + ch - 'A')];
    if (ch >= 'a' && ch <= 'z') return kDigitsAndCapitals[static_cast<size_t>(10 + ch - 'a')];
    constexpr std::string_view punct = "!',-${&?.+=*:";
    auto at = punct.find(ch);
    return at == std::string_view::npos ? 0 : kPunctuation[at];
}

bool shape_bit(uint16_t shape, int col, int row)
{
    return (shape >> ((4 - row) * 3 + (2 - col)) & 1) != 0;
}

constexpr uint32_t kKey = rgb555(255, 0, 255);  // transparent pixels of keyed canvases

struct Picture {
    uint16_t w = 0, h = 0;
    std::vector<uint32_t> px;

    Picture(uint16_t width, uint16_t height, uint32_t fill) : w(width), h(height), px(size_t{width} * height, fill) {}

    void rect(int x, int y, int rw, int rh, uint32_t v)
    {
        for (int j = std::max(y, 0); j < std::min(y + rh, int{h}); ++j)
            for (int i = std::max(x, 0); i < std::min(x + rw, int{w}); ++i) px[size_t(j) * w + size_t(i)] = v;
    }

    void frame(int x, int y, int rw, int rh, int t, uint32_t v)
    {
        rect(x, y, rw, t, v);
        rect(x, y + rh - t, rw, t, v);
        rect(x, y, t, rh, v);
        rect(x + rw - t, y, t, rh, v);
    }

    // Text in the sample font's shapes; every character advances 4 * scale.
    void text(int x, int y, std::string_view s, int scale, uint32_t v)
    {
        for (char ch : s) {
            uint16_t shape = glyph_shape(ch);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (shape_bit(shape, col, row)) rect(x + col * scale, y + row * scale, scale, scale, v);
            x += 4 * scale;
        }
    }

    void text_centred(int cx, int y, std::string_view s, int scale, uint32_t v)
    {
        text(cx - static_cast<int>(s.size()) * 2 * scale, y, s, scale, v);
    }

    std::vector<uint8_t> canvas(bool keyed = false) const
    {
        CanvasContent c;
        c.width = w;
        c.height = h;
        if (keyed) c.color_key = kKey;
        c.values = px;
        return write_canvas(c);
    }
};

OmtWriterEntry canvas_entry(uint32_t id, std::string name, const Picture& p, bool keyed = false)
{
    return {"Canv", id, std::move(name), p.canvas(keyed)};
}

// ---- font ----

std::vector<uint8_t> font_archive()
{
    // Set 0: white, 2x scale; set 1: yellow, 3x scale (labels and headings).
    struct Style {
        int scale;
        uint32_t colour;
    };
    constexpr Style styles[] = {{2, rgb555(255, 255, 255)}, {3, rgb555(255, 224, 64)}};
    std::vector<FontGlyphEntry> glyphs;
    for (uint32_t set = 0; set < 2; ++set) {
        const Style& st = styles[set];
        for (const char* p = font_glyph_order; *p; ++p) {
            Picture g(static_cast<uint16_t>(4 * st.scale), static_cast<uint16_t>(5 * st.scale + st.scale), kKey);
            g.text(0, 0, std::string_view(p, 1), st.scale, st.colour);
            CanvasContent c;
            c.width = g.w;
            c.height = g.h;
            c.color_key = kKey;
            c.values = g.px;
            glyphs.push_back({set, *p, std::move(c)});
        }
    }
    return write_font_archive(glyphs);
}

// ---- interface pictures ----

std::vector<uint8_t> main_archive()
{
    const uint32_t box = rgb555(24, 48, 96), edge = rgb555(120, 200, 255), white = rgb555(255, 255, 255);
    Picture namemenu(400, 200, box);
    namemenu.frame(0, 0, 400, 200, 4, edge);
    Picture smallmenu(320, 260, box);
    smallmenu.frame(0, 0, 320, 260, 4, edge);
    smallmenu.text_centred(160, 12, "MENU", 3, white);
    Picture news01(220, 64, rgb555(40, 120, 40));
    news01.frame(0, 0, 220, 64, 3, rgb555(255, 255, 128));
    news01.text_centred(110, 24, "NEW ITEM", 3, white);
    Picture news02 = news01;
    news02.frame(0, 0, 220, 64, 3, rgb555(255, 160, 64));

    // A keyed arrow whose tip sits at (35, 35), where the pointer is.
    Picture arrow(64, 64, kKey);
    for (int j = 0; j < 22; ++j) {
        arrow.rect(35, 35 + j, j * 2 / 3 + 1, 1, white);
        arrow.rect(35, 35 + j, 1, 1, rgb555(0, 0, 0));
        arrow.rect(35 + j * 2 / 3, 35 + j, 1, 1, rgb555(0, 0, 0));
    }
    return write_omt({
        canvas_entry(1, "namemenu", namemenu),
        canvas_entry(2, "smallmenu", smallmenu),
        canvas_entry(3, "news01", news01),
        canvas_entry(4, "news02", news02),
        canvas_entry(5, "arrow", arrow, true),
    });
}

// ---- sounds ----

// A triangle wave: integer arithmetic only, so the bytes never depend on the
// maths library.
std::vector<uint8_t> tone(uint32_t hz, uint32_t ms, int amplitude)
{
    constexpr uint32_t rate = 22050;
    const uint32_t n = rate * ms / 1000, period = rate / hz;
    std::vector<uint8_t> samples;
    samples.reserve(size_t{n} * 2);
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t phase = i % period;
        const int64_t half = period / 2;
        const int64_t tri = phase < half ? phase * 4 * amplitude / period - amplitude
                                         : amplitude - (phase - half) * 4 * amplitude / period;
        const uint16_t s = static_cast<uint16_t>(static_cast<int16_t>(tri));
        samples.push_back(static_cast<uint8_t>(s & 0xFF));
        samples.push_back(static_cast<uint8_t>(s >> 8));
    }
    return write_pcm_wav(1, rate, 16, std::move(samples));
}

std::vector<uint8_t> sound_archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& waves)
{
    std::vector<OmtWriterEntry> entries;
    uint32_t id = 1;
    for (const auto& [name, data] : waves) entries.push_back({"Wave", id++, name, data});
    return write_omt(entries);
}

// ---- texts ----

std::vector<std::string> generic_lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back("Sample text " + std::to_string(i));
    lines[3] = "Locked";
    lines[17] = "Yes";
    lines[18] = "No";
    lines[28] = "Area complete!";
    lines[41] = "Start a new game?";
    lines[47] = "Quit the game?";
    add_ui_lines(lines);
    return lines;
}

// ---- scenes ----

struct SpotSpec {
    std::string action, label;
    int16_t x, y, w, h;
};

struct SceneSpec {
    std::string name, title;
    uint32_t sky, sea;  // background colours, top and bottom half
    std::string ambience, music;
    std::vector<SpotSpec> spots;
    bool hub = false;
};

const std::vector<SceneSpec>& scene_specs()
{
    static const std::vector<SceneSpec> specs = {
        {"menu01",
         "Zandor Reef Rescue",
         rgb555(40, 80, 160),
         rgb555(20, 40, 100),
         "bubbles",
         "metheme",
         {{"scene menu02", "Play", 220, 200, 200, 50},
          {"scene menu03", "Options", 220, 270, 200, 50},
          {"script gotoworld", "World", 220, 340, 200, 50}}},
        {"menu02",
         "Who is playing?",
         rgb555(60, 60, 140),
         rgb555(30, 30, 90),
         "bubbles",
         "metheme",
         {{"scene world01", "Start", 220, 220, 200, 50}, {"scene menu01", "Back", 20, 410, 120, 50}}},
        {"menu03",
         "Options",
         rgb555(90, 60, 140),
         rgb555(50, 30, 90),
         "bubbles",
         "metheme",
         {{"scene menu01", "Back", 20, 410, 120, 50}}},
        {"world01",
         "The Reef",
         rgb555(60, 160, 220),
         rgb555(20, 100, 140),
         "waves",
         "wotheme",
         {{"scene zrload01", "Reef", 60, 300, 160, 50}, {"scene menu01", "Menu", 20, 410, 120, 50}},
         true},
        {"zrload01",
         "Zandor Reef",
         rgb555(200, 140, 60),
         rgb555(120, 70, 30),
         "hum",
         "zrtheme",
         {{"scene world01", "Back", 20, 410, 120, 50}}},
    };
    return specs;
}

CameraSpec camera_for(const SceneSpec& s)
{
    CameraSpec c;
    c.version = 23;
    c.camera_z = 500;
    c.focal = 1;
    c.ambient_red = c.ambient_green = c.ambient_blue = 200;
    c.music_bank = s.ambience;
    c.music_track = s.music;
    if (s.hub) c.focal = 480;  // 480 picture pixels span the characters' view
    return c;
}

std::vector<uint8_t> scene_file(const SceneSpec& s)
{
    std::vector<RecordBytes> records{write_camera(camera_for(s))};

    SpriteRecord logo;
    logo.header.name = "logo";
    logo.header.x = 170;
    logo.header.y = 40;
    logo.header.z = 100;
    records.push_back(write_sprite(logo));

    AnimRecord bubble;
    bubble.header.name = "bubble";
    bubble.header.x = 560;
    bubble.header.y = 300;
    bubble.header.z = 50;
    bubble.frame_count = 3;
    bubble.fps = 4;
    bubble.looping = true;
    bubble.ping_pong = true;
    records.push_back(write_anim(bubble));

    for (const SpotSpec& sp : s.spots) {
        SpotRecord r;
        r.action = sp.action;
        r.label = sp.label;
        r.x_a = sp.x;
        r.x_b = static_cast<int16_t>(sp.x + sp.w);
        r.y_a = sp.y;
        r.y_b = static_cast<int16_t>(sp.y + sp.h);
        r.hover_mode = 2;
        r.score_area = -1;
        r.score_game = -1;
        r.click_sound = "clickselect";
        records.push_back(write_spot(r));
    }

    if (s.hub) {
        CharRecord kim;
        kim.name = "kim";
        // In front of the camera (at z 500), feet below the view's middle, about 140 pixels tall.
        kim.x = -50;
        kim.y = -100;
        kim.z = 900;
        kim.heading = 4096;  // facing the viewer
        kim.scale = 60;
        records.push_back(write_char(kim));
        // A collectible's box: name, scale, left, top, depth, heading, tilt, size, distance, lift.
        RecordBuilder coin(write_plain_record("BOOT", 16, "coin"));
        coin.f32(42, 480).f32(46, 60).f32(50, 0).i16(54, 4096).i16(60, 100).i16(62, 100);
        put_box_view(coin, box_view(100, true));
        records.push_back(coin.take());
    }
    return write_scene(records);
}

std::vector<uint8_t> scene_art(const SceneSpec& s)
{
    Picture bg(640, 480, s.sky);
    bg.rect(0, 240, 640, 240, s.sea);
    for (int y = 250; y < 480; y += 40) bg.rect(0, y, 640, 2, s.sky);  // ripples
    for (const SpotSpec& sp : s.spots) {
        bg.rect(sp.x, sp.y, sp.w, sp.h, rgb555(20, 20, 40));
        bg.frame(sp.x, sp.y, sp.w, sp.h, 3, rgb555(255, 255, 255));
    }
    bg.text(8, 464, s.name, 2, rgb555(255, 255, 255));

    Picture logo(300, 60, rgb555(250, 200, 40));
    logo.frame(0, 0, 300, 60, 4, rgb555(120, 60, 0));
    logo.text_centred(150, 18, s.title, 3, rgb555(60, 20, 0));

    std::vector<OmtWriterEntry> entries{canvas_entry(1, "background", bg), canvas_entry(2, "logo", logo)};
    for (uint16_t f = 1; f <= 3; ++f) {
        Picture b(40, 40, kKey);
        const int r = 6 + 4 * f;
        b.rect(20 - r, 20 - r, 2 * r, 2 * r, rgb555(200, 240, 255));
        b.frame(20 - r, 20 - r, 2 * r, 2 * r, 2, rgb555(255, 255, 255));
        entries.push_back(canvas_entry(2u + f, "bubble0" + std::to_string(f), b, true));
    }
    return write_omt(entries);
}

// ---- movies ----

struct MovieSpec {
    const char* name;
    uint8_t r, g, b;
};
constexpr MovieSpec kMovies[] = {
    {"mlegal", 20, 20, 20}, {"mdorn", 200, 40, 40},     {"mwuq", 40, 160, 60},
    {"myuw", 40, 80, 200},  {"mwobbert", 200, 180, 40}, {"mintro", 40, 200, 200},
};

// Every collectible a scene places gets a model of its folder's shape, so no
// item box stays empty.
void add_item_models(Files& files)
{
    std::vector<std::pair<std::string, ItemShape>> wanted;
    for (const auto& [path, bytes] : files) {
        if (path.rfind("Scenes/", 0) != 0) continue;
        auto scene = parse_scene_file(bytes);
        if (!scene) throw std::logic_error("the sample scene " + path + " does not read back");
        for (const SceneRecord& r : scene->records) {
            const std::string_view folder = item_folder(r.tag_view());
            if (folder.empty() || !r.name || r.name->empty()) continue;
            wanted.emplace_back("Models/Items/" + std::string(folder) + "/" + *r.name + "_model",
                                item_shape_for_folder(folder));
        }
    }
    for (const auto& [stem, shape] : wanted) {
        if (files.count(stem + ".GR2")) continue;
        files[stem + ".GR2"] = item_model_file(shape);
        files[stem + ".omt"] = item_texture_archive(shape);
    }
}

Files build_files()
{
    Files files;
    files["qj3.omt"] = main_archive();
    files["Font.omt"] = font_archive();
    files["users.qj3"] = std::vector<uint8_t>(2160, 0);

    files["Text/generic.qj3"] = write_line_file(generic_lines(), kDefaultScrambleKey);
    files["Text/menu1.qj3"] =
        write_line_file({"Resume", "Help", "Restart", "Leave area", "Main menu"}, kDefaultScrambleKey);
    files["Text/errors.qj3"] =
        write_line_file({"Zandor Reef Rescue (sample data)", "File missing", "Out of memory"}, kDefaultScrambleKey);

    for (const SceneSpec& s : scene_specs()) {
        files["Scenes/" + s.name + ".scn3"] = scene_file(s);
        files["Sceneart/" + s.name + ".omt"] = scene_art(s);
        files["Text/" + s.name + ".qj3"] =
            write_line_file({s.title, "A scene of the sample game."}, kDefaultScrambleKey);
    }

    files["Sounds/interface.omt"] = sound_archive({{"bloopmouseover", tone(880, 80, 6000)},
                                                   {"clickselect", tone(660, 60, 8000)},
                                                   {"poweralarm", tone(1320, 200, 5000)},
                                                   {"locked", tone(220, 150, 8000)}});
    files["Sounds/menu.omt"] = sound_archive({{"bubbles", tone(110, 1000, 2000)}});
    files["Sounds/world.omt"] = sound_archive({{"waves", tone(82, 1000, 2000)}});
    files["Sounds/zrload.omt"] = sound_archive({{"hum", tone(147, 1000, 2000)}});
    files["Music/me.omt"] = sound_archive({{"metheme", tone(262, 1000, 4000)}});
    files["Music/wo.omt"] = sound_archive({{"wotheme", tone(330, 1000, 4000)}});
    files["Music/zr.omt"] = sound_archive({{"zrtheme", tone(392, 1000, 4000)}});

    files["Models/People/kim/kim_model.GR2"] = figure_model_file();
    files["Models/People/kim/kim_model.omt"] = figure_texture_archive(figure_shirt("kim"));
    files["Models/People/kim/kim_idle1.GR2"] = figure_idle_file();
    // Stored compressed, so a normal run reads both kinds of model file.
    files["Models/Items/Booty/coin_model.GR2"] = item_model_file(ItemShape::Coin, true);
    files["Models/Items/Booty/coin_model.omt"] = item_texture_archive(ItemShape::Coin);
    files["Models/People/shadow/shadow_model.omt"] = shadow_archive();

    for (const MovieSpec& m : kMovies)
        files[std::string("Movies/") + m.name + ".bik"] = make_solid_movie(64, 48, 6, m.r, m.g, m.b, 22050);
    add_caption_files(files);
    add_logic_files(files);
    add_script_files(files);
    add_ui_files(files);
    add_bonus_files(files);
    add_puzzle_b_files(files);
    add_trivia_files(files);
    add_puzzle_a_files(files);
    add_beam_and_rope_files(files);
    add_dg_player_files(files);
    add_actor_game_files(files);
    add_alley_files(files);
    add_lasso_files(files);
    add_item_models(files);
    return files;
}

}  // namespace

const std::vector<std::string>& sample_game_scenes()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const SceneSpec& s : scene_specs()) n.push_back(s.name);
        return n;
    }();
    return names;
}

std::vector<std::string> write_sample_game(const std::filesystem::path& folder)
{
    std::vector<std::string> written;
    for (const auto& [rel, bytes] : build_files()) {
        const std::filesystem::path path = folder / std::filesystem::path(rel);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
        written.push_back(rel);
    }
    return written;  // std::map keeps them sorted
}

}  // namespace vask
