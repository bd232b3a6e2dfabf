/*
 * Builds scene records, archive entries, fonts and sounds in memory, saves them in a scratch game
 * folder, and starts apps that play a scene from that folder. Files have to be written before the
 * folder is opened, and the resulting Vfs is copied into whichever app is to use it. Both ways of
 * starting a scene run a first frame, set the game data and scene name, and request Loading last.
 * The remaining helpers look up what the scene spawned or compare a screenshot with an expected
 * colour.
 */
#include "tests/engine/support/scene_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/game_app.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tools/font_writer.hpp"
#include "tools/wav_writer.hpp"

namespace vask::test {

OmtWriterEntry solid_canvas_entry(uint32_t id, std::string name, uint16_t w, uint16_t h, uint8_t r, uint8_t g,
                                  uint8_t b)
{
    CanvasContent c;
    c.width = w;
    c.height = h;
    // The count is computed in size_t because two uint16_t operands would be promoted to int,
    // which 65535 x 65535 overflows.
    c.values.assign(size_t{w} * h, rgb555(r, g, b));
    return {"Canv", id, std::move(name), write_canvas(c)};
}

SpotRecord spot_record(std::string action, int16_t x_a, int16_t y_a, int16_t x_b, int16_t y_b, int16_t score_area,
                       int16_t score_game)
{
    SpotRecord r;
    r.action = std::move(action);
    r.x_a = x_a;
    r.y_a = y_a;
    r.x_b = x_b;
    r.y_b = y_b;
    r.score_area = score_area;
    r.score_game = score_game;
    return r;
}

SpotRecord door_spot(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    // The panel fields need an explicit -1, since spot_record's own defaults are 0.
    return spot_record("door", x0, y0, x1, y1, -1, -1);
}

SpriteRecord sprite_record(std::string name, float x, float y, float z, std::string action, Rect4 rect)
{
    SpriteRecord r;
    r.header.name = std::move(name);
    r.header.x = x;
    r.header.y = y;
    r.header.z = z;
    r.header.action = std::move(action);
    r.header.rect_x_a = static_cast<int16_t>(rect[0]);
    r.header.rect_y_a = static_cast<int16_t>(rect[1]);
    r.header.rect_x_b = static_cast<int16_t>(rect[2]);
    r.header.rect_y_b = static_cast<int16_t>(rect[3]);
    // A rectangle touching the origin still counts: {0, 0, 10, 10} differs from the zero one.
    r.header.has_rect = rect != Rect4{};
    return r;
}

AnimRecord anim_record(std::string name, int16_t frames, bool looping)
{
    AnimRecord r;
    r.header.name = std::move(name);
    r.header.z = 5;
    r.frame_count = frames;
    r.fps = 10;
    r.looping = looping;
    return r;
}

std::vector<uint8_t> silent_wav(uint32_t ms)
{
    // Dividing before doubling keeps whole 16-bit samples: 10 ms gives 220 samples and 440 bytes,
    // where doubling first would give an odd 441. The size_t keeps long durations from wrapping in
    // 32 bits.
    return write_pcm_wav(1, 22050, 16, std::vector<uint8_t>(size_t{22050} * ms / 1000 * 2, 0));
}

std::vector<uint8_t> block_font(uint16_t w, uint16_t h)
{
    std::vector<FontGlyphEntry> glyphs;
    for (uint32_t set = 0; set < 2; ++set)
        for (const char* c = font_glyph_order; *c; ++c)
            glyphs.push_back({set, *c, solid_canvas(w, h, rgb555(255, 255, 255))});
    return write_font_archive(glyphs);
}

SceneGame::SceneGame(std::string_view name) : dir_(name)
{
    make_test_game_folder(dir_.path());
}

void SceneGame::file(const std::string& path, std::vector<uint8_t> bytes)
{
    write_test_file(dir_ / path, bytes);
}

void SceneGame::scene(const std::string& name, const std::vector<RecordBytes>& records)
{
    file("Scenes/" + name + ".scn3", write_scene(records));
}

void SceneGame::art(const std::string& name, const std::vector<OmtWriterEntry>& entries)
{
    file("Sceneart/" + name + ".omt", write_omt(entries));
}

Vfs SceneGame::open() const
{
    auto vfs = open_game_data(dir_.path());
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(vfs) << (vfs ? std::string() : vfs.error());
    return std::move(vfs).value();
}

std::unique_ptr<App> play_scene(const Vfs& vfs, std::string_view name, const std::function<void(World&)>& prepare)
{
    auto app = make_game_app();
    step(*app);
    app->insert_resource(Vfs(vfs));
    app->world().resource<MovieRequest>().boot_chain = false;
    app->world().resource<CurrentScene>().name = std::string(name);
    // Called with the game data, boot flag and scene name already in place, so a test can override
    // them, yet before Loading is requested.
    if (prepare) prepare(app->world());
    enter_state(*app, AppState::Loading);
    step(*app);
    return app;
}

void leave_scene(App& app)
{
    enter_state(app, AppState::Launcher);
}

std::optional<Entity> object_named(App& app, std::string_view name)
{
    return object_named(app.world(), name);
}

std::optional<Entity> object_named(World& world, std::string_view name)
{
    std::optional<Entity> found;
    world.query<const SceneObject>().each([&](Entity e, const SceneObject& o) {
        // each() visits the remaining objects too, so the check on found makes the first of
        // several equal names win.
        if (!found && o.name == name) found = e;
    });
    return found;
}

std::unique_ptr<App> start_windowed_scene(const Vfs& vfs, const std::string& scene)
{
    auto app = std::make_unique<App>();
    // Time advances by a fixed step, so the frames below don't depend on the speed of the machine.
    app->insert_resource(ManualClock{std::chrono::milliseconds(16)});
    assemble_game(*app, MediaBackend::Windowed, std::nullopt);
    World& world = app->world();
    app->update();
    world.insert_resource(Vfs(vfs));
    world.resource<MovieRequest>().boot_chain = false;
    world.resource<CurrentScene>().name = scene;
    world.resource<NextState<AppState>>().set(AppState::Loading);
    for (int i = 0; i < 3; ++i) app->update();
    return app;
}

::testing::AssertionResult shows(const RgbaImage& img, float logic_x, float logic_y, Rgb want, int tolerance)
{
    // Picks the lower right pixel of the point's 2 x 2 block: logic (10, 20) reads window pixel
    // (21, 41), and logic x 639 reads 1279, the last column.
    const auto x = static_cast<uint32_t>(logic_x * 2 + 1), y = static_cast<uint32_t>(logic_y * 2 + 1);
    const uint8_t* p = img.at(x, y);
    // The bytes are promoted to int, so a channel darker than wanted gives a negative difference
    // instead of wrapping. Alpha is not compared.
    if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance &&
        std::abs(p[2] - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The channels are converted to int because a stream would print a uint8_t as a character.
    return ::testing::AssertionFailure() << "logic (" << logic_x << ", " << logic_y << ") is " << int{p[0]} << " "
                                         << int{p[1]} << " " << int{p[2]} << ", expected " << want.r << " " << want.g
                                         << " " << want.b;
}

}  // namespace vask::test
