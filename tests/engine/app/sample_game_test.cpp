#include "tools/sample_game.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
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
    EXPECT_GT(canvases, 150u);  // the font alone has two sets of 75

    OmtArchive ui = archive("qj3.omt");
    for (const char* name : {"namemenu", "smallmenu", "news01", "news02", "arrow"})
        EXPECT_TRUE(canvas_to_image(ui, name)) << name;
}

TEST_F(SampleGame, font_has_two_full_sets_that_draw_text)
{
    GameFont font{build_glyph_sets(archive("Font.omt"))};
    ASSERT_EQ(font.sets.size(), 2u);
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

TEST_F(SampleGame, text_tables_and_scripts_parse)
{
    auto lines = [&](std::string_view name) {
        auto f = read_line_file(read(text_file_path(name)));
        EXPECT_TRUE(f) << name;
        return f ? std::move(f).value() : LineFile{};
    };
    EXPECT_GE(lines("Text/generic").size(), 48u);  // the highest line the interface reads is 47
    EXPECT_GE(lines("Text/menu1").size(), 5u);
    EXPECT_FALSE(lines("Text/errors").at(0).empty());
    for (const std::string& scene : sample_game_scenes()) EXPECT_FALSE(lines("Text/" + scene).at(0).empty());

    for (const std::string& rel : *files_) {
        if (rel.rfind("Scripts/", 0) != 0) continue;
        auto script = load_script(read(rel));
        ASSERT_TRUE(script) << rel;
        EXPECT_FALSE(script->empty()) << rel;
    }
}

// Every scene parses, has its art, sounds and texts, and its hotspots lead to
// scenes and scripts that exist; from menu01 the hub can be reached.
TEST_F(SampleGame, scenes_are_complete_and_linked)
{
    std::set<std::string> reached{"menu01"};
    std::vector<std::string> todo{"menu01"};
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        SCOPED_TRACE(name);
        auto scene = parse_scene_file(read("Scenes/" + name + ".scn3"));
        ASSERT_TRUE(scene);
        OmtArchive art = archive("Sceneart/" + name + ".omt");
        EXPECT_TRUE(canvas_to_image(art, "background"));

        // Ambience from the scene's stem, music from its two-letter area.
        OmtArchive ambience = archive("Sounds/" + name.substr(0, name.size() - 2) + ".omt");
        EXPECT_TRUE(load_wav_sound(ambience, scene->music_bank)) << scene->music_bank;
        OmtArchive music = archive("Music/" + name.substr(0, 2) + ".omt");
        EXPECT_TRUE(load_wav_sound(music, scene->music_track)) << scene->music_track;

        size_t spots = 0;
        for (const SceneRecord& r : scene->records) {
            if (r.has_tag("2DOB")) {
                EXPECT_TRUE(canvas_to_image(art, read_2dob_record(r).header.name));
            } else if (r.has_tag("ANIM")) {
                AnimRecord a = read_anim_record(r);
                for (int f = 1; f <= a.frame_count; ++f)
                    EXPECT_TRUE(canvas_to_image(art, fmt::format("{}{:02}", a.header.name, f)));
            } else if (r.has_tag("CHAR")) {
                const std::string who = parse_char_record(r).name;
                EXPECT_TRUE(vfs_exists(*vfs_, fmt::format("Models/People/{}/{}_model.GR2", who, who)));
                EXPECT_TRUE(vfs_exists(*vfs_, fmt::format("Models/People/{}/{}_idle1.GR2", who, who)));
            } else if (r.has_tag("BOOT")) {
                EXPECT_TRUE(vfs_exists(*vfs_, fmt::format("Models/Items/Booty/{}_model.GR2", *r.name)));
            } else if (r.has_tag("SPOT")) {
                ++spots;
                SpotRecord s = read_spot_record(r);
                EXPECT_FALSE(s.label.empty());
                const auto space = s.action.find(' ');
                ASSERT_NE(space, std::string::npos) << s.action;
                const std::string verb = s.action.substr(0, space), target = s.action.substr(space + 1);
                if (verb == "scene") {
                    if (reached.insert(target).second) todo.push_back(target);
                } else {
                    EXPECT_EQ(verb, "script");
                    EXPECT_TRUE(vfs_exists(*vfs_, "Scripts/" + target + ".qj3")) << target;
                }
            }
        }
        EXPECT_GT(spots, 0u);
    }
    const auto& all = sample_game_scenes();
    EXPECT_EQ(reached, std::set<std::string>(all.begin(), all.end()));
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
