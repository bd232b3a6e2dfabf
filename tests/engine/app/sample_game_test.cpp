#include "tools/sample_game.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/font.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/vfs.hpp"
#include "gamedata/qj3.hpp"
#include "gamedata/scn3.hpp"
#include "granny/container.hpp"
#include "granny/model.hpp"
#include "logic/factory.hpp"
#include "omt/canvas.hpp"
#include "omt/omt.hpp"
#include "tools/pack_fixture.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

bool ends_with(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && iequals(std::string_view(s).substr(s.size() - tail.size()), tail);
}

// One sample game for the whole suite: writing it takes a moment under the sanitizers.
class SampleGame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new ScratchDir("sample_game");
        files_ = new std::vector<std::string>(write_sample_game(dir_->path()));
        auto vfs = open_game_data(dir_->path());
        ASSERT_TRUE(vfs) << vfs.error();
        vfs_ = new Vfs(std::move(vfs).value());
    }
    static void TearDownTestSuite()
    {
        delete vfs_;
        delete files_;
        delete dir_;
    }

    static Bytes read(std::string_view path)
    {
        auto r = vfs_read(*vfs_, path);
        EXPECT_TRUE(r) << path;
        return r ? std::move(r).value() : Bytes{};
    }

    static OmtArchive archive(std::string_view path)
    {
        auto a = parse_omt(read(path));
        EXPECT_TRUE(a) << path;
        return a ? std::move(a).value() : OmtArchive{};
    }

    static ScratchDir* dir_;
    static std::vector<std::string>* files_;
    static Vfs* vfs_;
};

ScratchDir* SampleGame::dir_ = nullptr;
std::vector<std::string>* SampleGame::files_ = nullptr;
Vfs* SampleGame::vfs_ = nullptr;

TEST_F(SampleGame, is_a_game_folder_and_writes_the_same_bytes_every_run)
{
    EXPECT_TRUE(is_game_dir(dir_->path()));
    ScratchDir again("sample_game_again");
    EXPECT_EQ(write_sample_game(again.path()), *files_);
    for (const std::string& rel : *files_)
        EXPECT_EQ(read_test_file(again / rel), read_test_file(dir_->path() / rel)) << rel;
    // A second write over an existing folder changes nothing either.
    EXPECT_EQ(write_sample_game(again.path()), *files_);
    EXPECT_EQ(read_test_file(again / "Scenes/menu01.scn3"), read_test_file(dir_->path() / "Scenes/menu01.scn3"));
}

TEST_F(SampleGame, every_archive_and_canvas_parses)
{
    size_t canvases = 0;
    for (const std::string& rel : *files_) {
        if (!ends_with(rel, ".omt")) continue;
        OmtArchive a = archive(rel);
        EXPECT_FALSE(a.entries.empty()) << rel;
        for (const OmtEntry& e : a.entries) {
            const std::string_view type = type_code_view(e.type_code);
            if (type == "Canv") {
                auto c = decode_entry_canvas(a, e);
                EXPECT_TRUE(c) << rel << " " << e.name;
                if (c) {
                    EXPECT_GT(c->width * c->height, 0u) << rel << " " << e.name;
                }
                ++canvases;
            } else if (type == "Wave") {
                auto wav = load_wav_sound(a, e.name);
                ASSERT_TRUE(wav) << rel << " " << e.name;
                EXPECT_GT(wav->size(), 44u + 1000u) << rel << " " << e.name;
            } else if (type == "3DMa") {
                // Texture entries name a canvas of the same archive.
                auto data = resource_data(a, e);
                ASSERT_GE(data.size(), 50u);
                const uint32_t id =
                    uint32_t{data[46]} << 24 | uint32_t{data[47]} << 16 | uint32_t{data[48]} << 8 | uint32_t{data[49]};
                EXPECT_TRUE(
                    std::any_of(a.entries.begin(), a.entries.end(),
                                [&](const OmtEntry& c) { return type_code_view(c.type_code) == "Canv" && c.id == id; }))
                    << rel << " " << e.name;
            } else {
                ADD_FAILURE() << rel << ": unexpected type " << type;
            }
        }
    }
    EXPECT_GT(canvases, 300u);  // the font alone has four sets of 75

    OmtArchive ui = archive("qj3.omt");
    for (const char* name : {"namemenu", "smallmenu", "news01", "news02", "arrow"})
        EXPECT_TRUE(canvas_to_image(ui, name)) << name;
}

TEST_F(SampleGame, font_has_four_full_sets_that_draw_text)
{
    GameFont font{build_glyph_sets(archive("Font.omt"))};
    ASSERT_EQ(font.sets.size(), 4u);
    for (const GlyphSet& set : font.sets) EXPECT_EQ(set.glyphs.size(), 75u);
    EXPECT_GT(font_text_width(font, "Play", 1), font_text_width(font, "Play", 0));
    auto image = render_text_image(font, "Zandor Reef!", 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, font_text_width(font, "Zandor Reef!", 0));
    // Glyph backgrounds are keyed out: the image has both clear and drawn pixels.
    size_t clear = 0, drawn = 0;
    for (size_t i = 3; i < image->pixels.size(); i += 4) (image->pixels[i] == 0 ? clear : drawn)++;
    EXPECT_GT(clear, 0u);
    EXPECT_GT(drawn, 0u);
}

// The game puts a lives icon's right edge at x 320, where the "x {}" of the
// lives count begins, so an icon drawn to its edge runs into the "x".
TEST_F(SampleGame, lives_icons_leave_a_gap_before_the_lives_count)
{
    const std::set<std::string> icons = {"qjicon", "glimpicon", "porvicon", "oskelicon", "vrillicon", "tamsicon"};
    size_t seen = 0;
    for (const std::string& rel : *files_) {
        // Scenes without an icon of their own take the shared one from qj3.omt.
        if (rel.rfind("Sceneart/", 0) != 0 && rel != "qj3.omt") continue;
        const OmtArchive a = archive(rel);
        for (const OmtEntry& e : a.entries) {
            if (!icons.count(e.name)) continue;
            SCOPED_TRACE(rel + " " + e.name);
            const auto image = canvas_to_image(a, e.name);
            ASSERT_TRUE(image);
            const uint32_t w = image->width;
            const std::vector<uint8_t>& px = image->levels.at(0);
            auto column_drawn = [&](uint32_t x) {
                for (uint32_t y = 0; y < image->height; ++y)
                    if (px[(size_t{y} * w + x) * 4 + 3] != 0) return true;
                return false;
            };
            ASSERT_GT(w, 4u);
            for (uint32_t x = w - 4; x < w; ++x) EXPECT_FALSE(column_drawn(x)) << "column " << x;
            EXPECT_TRUE(column_drawn(w / 2));
            ++seen;
        }
    }
    EXPECT_GE(seen, 4u + 6u);  // kfbg01, kfmgb01, bcbg01, dgbg01, and the six shared ones
}

TEST_F(SampleGame, text_tables_and_scripts_parse)
{
    auto lines = [&](std::string_view name) {
        auto f = read_line_file(read(text_file_path(name)), kDefaultScrambleKey);
        EXPECT_TRUE(f) << name;
        return f ? std::move(f).value() : LineFile{};
    };
    EXPECT_GE(lines("Text/generic").size(), 48u);  // the highest line the interface reads is 47
    EXPECT_GE(lines("Text/menu1").size(), 5u);
    EXPECT_FALSE(lines("Text/errors").at(0).empty());
    for (const std::string& scene : sample_game_scenes()) EXPECT_FALSE(lines("Text/" + scene).at(0).empty());

    for (const std::string& rel : *files_) {
        if (rel.rfind("Scripts/", 0) != 0) continue;
        auto script = load_script(read(rel), kDefaultScrambleKey);
        ASSERT_TRUE(script) << rel;
        EXPECT_FALSE(script->empty()) << rel;
    }
}

// A player reaches every game by clicks alone: from menu01 the hotspots and
// clickable pictures lead over the map and the areas' load scenes to each
// game's page and from there into the game (dgmgc02 is reached by playing
// dgmgc01). A game scene's own logic decides where it leads, so the walk
// stops there; the closed-game test of the logic tests follows those steps.
TEST_F(SampleGame, every_game_is_reached_by_clicks_from_the_main_menu)
{
    std::set<std::string> reached{"menu01"};
    std::vector<std::string> todo{"menu01"};
    std::function<void(const std::string&)> follow = [&](const std::string& step) {
        const auto space = step.find(' ');
        if (space == std::string::npos) return;
        const std::string verb = step.substr(0, space), target = step.substr(space + 1);
        if (verb == "scene") {
            if (reached.insert(target).second) todo.push_back(target);
        } else if (verb == "script") {
            auto script = load_script(read("Scripts/" + target + ".qj3"), kDefaultScrambleKey);
            ASSERT_TRUE(script) << target;
            for (const ScriptCommand& c : *script)
                if (const auto* s = std::get_if<cmd::Scene>(&c)) follow("scene " + s->name);
        }
    };
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        SCOPED_TRACE(name);
        auto scene = parse_scene_file(read("Scenes/" + name + ".scn3"));
        ASSERT_TRUE(scene);
        if (open_scene_logic(name, 0)) continue;
        for (const SceneRecord& r : scene->records) {
            if (r.has_tag("SPOT")) follow(read_spot_record(r).action);
            if (r.has_tag("2DOB")) follow(read_2dob_record(r).header.action);
        }
    }
    for (const std::string& s : sample_game_scenes()) EXPECT_TRUE(reached.count(s)) << s;
    for (const SceneEntry& e : scene_table()) {
        if (e.name == "dgmgc02") continue;
        EXPECT_TRUE(reached.count(std::string(e.name))) << e.name;
        std::string page(e.name);
        page.replace(page.size() - 2, 2, "00");
        EXPECT_TRUE(reached.count(page)) << page;
    }
}

TEST_F(SampleGame, models_and_animations_load)
{
    for (const std::string& rel : *files_) {
        if (!ends_with(rel, ".GR2")) continue;
        SCOPED_TRACE(rel);
        Bytes bytes = read(rel);
        auto file = parse_granny_file(bytes);
        ASSERT_TRUE(file);
        auto model = load_granny_model(*file);
        ASSERT_TRUE(model);
        // "<name>_model.GR2" is a figure; every other file beside it is one of its animations.
        if (rel.find("_model.") == std::string::npos) {
            EXPECT_FALSE(model->animations.empty());
        } else {
            EXPECT_FALSE(model->meshes.empty());
            EXPECT_FALSE(model->models.empty());
        }
    }
}

TEST_F(SampleGame, boot_movies_decode_to_their_colour)
{
    struct Case {
        const char* name;
        std::array<int, 3> rgb;
    };
    // Six distinct colours, so a movie swapped for another shows up.
    const Case cases[] = {{"mlegal", {20, 20, 20}}, {"mdorn", {200, 40, 40}},     {"mwuq", {40, 160, 60}},
                          {"myuw", {40, 80, 200}},  {"mwobbert", {200, 180, 40}}, {"mintro", {40, 200, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = read(fmt::format("Movies/{}.bik", c.name));
        auto header = parse_bink_header(bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, 64u);
        EXPECT_EQ(header->height, 48u);
        EXPECT_EQ(header->audio_tracks.size(), 1u);
        ASSERT_GT(header->frame_count(), 1u);
        BinkVideoDecoder dec = bink_video_decoder_new(*header);
        for (uint64_t f = 0; f < header->frame_count(); ++f) {
            auto packets = split_frame_packets(*header, bytes, f);
            ASSERT_TRUE(packets);
            ASSERT_TRUE(decode_video_frame(dec, packets->video));
        }
        // Solid frames of the movie's colour, within the colour conversion's rounding.
        std::vector<uint8_t> rgba = frame_to_rgba(dec);
        ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
        for (size_t at : {size_t{0}, rgba.size() - 4})
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(rgba[at + k], c.rgb[k], 12) << at << " " << k;
    }
}

TEST_F(SampleGame, users_file_is_six_empty_records)
{
    EXPECT_EQ(read("users.qj3"), Bytes(2160, 0));
}

}  // namespace
}  // namespace vask
