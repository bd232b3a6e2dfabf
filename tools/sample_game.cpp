#include "tools/sample_game.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/text.hpp"
#include "gamedata/scn3.hpp"
#include "omt/omt.hpp"
#include "tools/bink_writer.hpp"
#include "tools/font_writer.hpp"
#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_models.hpp"
#include "tools/sample_game_road.hpp"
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
            const uint16_t shape = kit_glyph_shape(ch);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (kit_glyph_bit(shape, col, row)) rect(x + col * scale, y + row * scale, scale, scale, v);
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
    // Set 0: white, 2x scale; set 1: yellow, 3x scale (labels and the HUD);
    // set 2: pale blue, 2x scale (the other users' columns of the statistics);
    // set 3: white, 3x scale (highlighted HUD text: a chosen menu row, a
    // flashing line).
    struct Style {
        int scale;
        uint32_t colour;
    };
    constexpr Style styles[] = {
        {2, rgb555(255, 255, 255)}, {3, rgb555(255, 224, 64)}, {2, rgb555(150, 190, 230)}, {3, rgb555(255, 255, 255)}};
    std::vector<FontGlyphEntry> glyphs;
    for (uint32_t set = 0; set < 4; ++set) {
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
    // The menu is centred on the screen and its rows start at y 133, so the box is
    // 300 tall (top at 90) and its title sits in the 43 pixels above the first row.
    Picture smallmenu(320, 300, box);
    smallmenu.frame(0, 0, 320, 300, 4, edge);
    smallmenu.text_centred(160, 16, "MENU", 3, white);
    for (const int row_top : {133, 178, 225, 272, 319}) smallmenu.rect(24, row_top - 90, 272, 30, rgb555(36, 64, 120));
    // The popup box stands at x 540 and rises to y 420, so it fits in the
    // 100 x 60 corner left there.
    Picture news01(100, 60, rgb555(40, 120, 40));
    news01.frame(0, 0, 100, 60, 3, rgb555(255, 255, 128));
    news01.text_centred(50, 9, "NEW", 4, white);
    news01.text_centred(50, 36, "ITEM", 3, white);
    Picture news02 = news01;
    news02.frame(0, 0, 100, 60, 3, rgb555(255, 160, 64));

    // A keyed arrow whose tip sits at (35, 35), where the pointer is.
    Picture arrow(64, 64, kKey);
    for (int j = 0; j < 22; ++j) {
        arrow.rect(35, 35 + j, j * 2 / 3 + 1, 1, white);
        arrow.rect(35, 35 + j, 1, 1, rgb555(0, 0, 0));
        arrow.rect(35 + j * 2 / 3, 35 + j, 1, 1, rgb555(0, 0, 0));
    }
    std::vector<OmtWriterEntry> entries{
        canvas_entry(1, "namemenu", namemenu), canvas_entry(2, "smallmenu", smallmenu),
        canvas_entry(3, "news01", news01),     canvas_entry(4, "news02", news02),
        canvas_entry(5, "arrow", arrow, true),
    };
    // The minigames' lives icons, faces of the characters whose lives count; a
    // scene's own art may hold one of the same name, which comes first.
    uint32_t id = 6;
    entries.push_back(kit_qj_icon().entry(id++, "qjicon", true));
    for (const auto& [name, face, hair] : {std::tuple{"porvicon", rgb555(200, 160, 120), rgb555(60, 60, 60)},
                                           {"glimpicon", rgb555(120, 220, 120), rgb555(60, 150, 60)},
                                           {"oskelicon", rgb555(230, 230, 220), rgb555(120, 120, 130)},
                                           {"vrillicon", rgb555(160, 200, 240), rgb555(60, 80, 160)},
                                           {"tamsicon", rgb555(240, 180, 160), rgb555(200, 60, 40)}})
        entries.push_back(kit_lives_icon(face, hair).entry(id++, name, true));
    return write_omt(entries);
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

// The interface's and the scene logics' lines of "Text/generic", by the
// number they are read under; numbers nothing reads stay empty.
std::vector<std::string> generic_lines()
{
    std::vector<std::string> lines(48);
    const std::pair<size_t, const char*> known[] = {
        {0, "Score"},
        {1, "Best"},
        {3, "Locked"},
        {4, "Please wait{"},
        {5, "Game over"},
        // The powerups by kind: slow motion, speed, one more life, points, stop, strength.
        {6, "Slow motion!"},
        {7, "Speed up!"},
        {8, "Extra life!"},
        {9, "Bonus points!"},
        {10, "Freeze!"},
        {11, "Super strength!"},
        // The result panel's lives line ("Points x 4") and its score label.
        {13, "Points"},
        {15, "New best score!"},
        {16, "Play again?"},
        {17, "Yes"},
        {18, "No"},
        {19, "Question"},
        {20, "Click to start"},
        {21, "Level"},
        {22, "On to level"},
        {23, "The story goes on!"},
        // Praise after a level, one picked at random.
        {24, "Well done!"},
        {25, "Great!"},
        {26, "Excellent!"},
        {27, "Super!"},
        // The end of a game, and the first line of an area's load scene once it is complete.
        {28, "Congratulations!"},
        {29, "Here is the first question"},
        {30, "Next question"},
        {31, "Right!"},
        {32, "Wrong!"},
        {33, "Missed!"},
        // The collectibles of the five areas, over the items panel.
        {34, "Props"},
        {35, "Gear"},
        {36, "Gadgets"},
        {37, "Booty"},
        {38, "Parts"},
        {39, "Try again for a better score"},
        {43, "Try this puzzle again?"},
    };
    for (const auto& [n, text] : known) lines[n] = text;
    add_ui_lines(lines);
    return lines;
}

// ---- movies ----

struct MovieSpec {
    const char* name;
    uint8_t r, g, b;
};
constexpr MovieSpec kMovies[] = {
    {"mlegal", 20, 20, 20},
    {"mdorn", 200, 40, 40},
    {"mwuq", 40, 160, 60},
    {"myuw", 40, 80, 200},
    {"mwobbert", 200, 180, 40},
    {"mintro", 40, 200, 200},
    // After the last area: the end of the story, then the credits.
    {"mEnd", 240, 240, 240},
    {"mCredits", 30, 30, 60},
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

// The entries of an archive of the folder as writer entries (empty when it is missing).
std::vector<OmtWriterEntry> archive_entries(const Files& files, const std::string& path)
{
    std::vector<OmtWriterEntry> entries;
    const auto found = files.find(path);
    if (found == files.end()) return entries;
    auto archive = parse_omt(found->second);
    if (!archive) throw std::logic_error("the sample archive " + path + " does not read back");
    for (const OmtEntry& e : archive->entries) {
        const std::span<const uint8_t> data = resource_data(*archive, e);
        entries.push_back(
            {std::string(type_code_view(e.type_code)), e.id, e.name, std::vector<uint8_t>(data.begin(), data.end())});
    }
    return entries;
}

bool holds(const std::vector<OmtWriterEntry>& entries, std::string_view type, std::string_view name)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const OmtWriterEntry& e) { return e.type == type && iequals(e.name, name); });
}

// What a scene names and its folder lacks: its music and ambience (a tone in
// the archive the game looks in first) and the pictures of its sprites. A
// numbered sprite ("blue1") whose picture is missing shows the picture of its
// unnumbered name ("blue") when the scene has one, as copies of one object do;
// any other gets a plain block.
void complete_scenes(Files& files)
{
    std::vector<std::string> scenes;
    for (const auto& [path, bytes] : files)
        if (path.rfind("Scenes/", 0) == 0) scenes.push_back(path.substr(7, path.size() - 7 - 5));
    for (const std::string& name : scenes) {
        auto scene = parse_scene_file(files.at("Scenes/" + name + ".scn3"));
        if (!scene) throw std::logic_error("the sample scene " + name + " does not read back");
        const std::string area = name.substr(0, 2), stem = name.substr(0, name.size() - 2);
        const std::string music = "Music/" + area + ".omt", ambience = "Sounds/" + stem + ".omt";
        if (const std::string track(trim_ascii_space(scene->music_track)); !track.empty())
            if (!holds(archive_entries(files, music), "Wave", track)) add_tones(files, music, {track});
        if (const std::string bank(trim_ascii_space(scene->music_bank)); !bank.empty())
            if (!holds(archive_entries(files, ambience), "Wave", bank) &&
                !holds(archive_entries(files, music), "Wave", bank))
                add_tones(files, ambience, {bank});

        const std::string art_path = "Sceneart/" + name + ".omt";
        std::vector<OmtWriterEntry> art = archive_entries(files, art_path);
        bool changed = false;
        for (const SceneRecord& r : scene->records) {
            if (!r.has_tag("2DOB")) continue;
            const std::string picture = read_2dob_record(r).header.name;
            if (picture.empty() || holds(art, "Canv", picture)) continue;
            std::string plain = picture;
            while (!plain.empty() && plain.back() >= '0' && plain.back() <= '9') plain.pop_back();
            const auto like = std::find_if(
                art.begin(), art.end(), [&](const OmtWriterEntry& e) { return e.type == "Canv" && e.name == plain; });
            OmtWriterEntry added =
                like != art.end() ? *like : canvas_entry(0, "", Picture(40, 40, rgb555(200, 200, 200)));
            added.name = picture;
            art.push_back(std::move(added));
            changed = true;
        }
        if (!changed) continue;
        uint32_t id = 1;
        for (OmtWriterEntry& e : art) e.id = id++;
        files[art_path] = write_omt(art);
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

    add_road_scenes(files);

    files["Sounds/interface.omt"] = sound_archive({{"bloopmouseover", tone(880, 80, 6000)},
                                                   {"clickselect", tone(660, 60, 8000)},
                                                   {"poweralarm", tone(1320, 200, 5000)},
                                                   {"locked", tone(220, 150, 8000)},
                                                   {"tick", tone(1760, 30, 5000)}});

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
    add_game_pages(files);
    add_item_models(files);
    complete_scenes(files);
    return files;
}

}  // namespace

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
