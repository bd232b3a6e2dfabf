// The scene runtime on a busy scene: 150 objects (60 sprites, 40 animations of
// four frames, 10 form objects, 40 labelled spots with hover objects) loaded
// from warm archive caches, then frames of form layout, animation and hover
// with a moving pointer.
//   BM_SceneLoad: one load (entities, images, labels, activation) per iteration; ms per load.
//   BM_SceneFrame: one frame per iteration, 1,000 iterations; microseconds per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/app/game_app.hpp"
#include "engine/core/components.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/font.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/anim.hpp"
#include "engine/scene/click.hpp"
#include "engine/scene/load.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/time.hpp"
#include "tools/font_writer.hpp"
#include "tools/omt_writer.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/scn3_writer.hpp"

namespace {

using namespace vask;

// Makes one named image entry for an art archive. The pixel value goes up by one every seven
// pixels from a start set by the seed, kept to 15 bits: with seed 1, pixels 0 to 6 hold 977 and
// pixels 7 to 13 hold 978.
OmtWriterEntry canvas(uint32_t id, std::string name, uint16_t w, uint16_t h, uint32_t seed)
{
    CanvasContent c;
    c.width = w;
    c.height = h;
    c.values.resize(size_t{w} * h);
    for (size_t i = 0; i < c.values.size(); ++i) c.values[i] = static_cast<uint32_t>((i / 7 + seed * 977) & 0x7fff);
    return {"Canv", id, std::move(name), write_canvas(c)};
}

// Writes the scene, its art and a font into the test game folder. Records and images are tied by
// name, so each name has to match in both lists, while id runs on through all the loops to keep
// the image ids unique.
void write_busy_scene(const std::filesystem::path& root)
{
    make_test_game_folder(root);
    std::vector<RecordBytes> records{write_camera({})};
    std::vector<OmtWriterEntry> art{canvas(1, "background", 640, 480, 1)};
    uint32_t id = 2;
    for (int i = 0; i < 60; ++i) {
        SpriteRecord s;
        s.header.name = "sprite" + std::to_string(i);
        // The operators group from the left, so this is column times 60. Sprite 23 lands at x 180,
        // y 140 and z 230.
        s.header.x = static_cast<float>(i % 10 * 60);
        s.header.y = static_cast<float>(i / 10 * 70);
        s.header.z = static_cast<float>(i * 10);
        // Every third sprite carries a condition, 20 of the 60.
        s.header.condition = i % 3 == 0 ? "user 0" : "";
        records.push_back(write_sprite(s));
        art.push_back(canvas(id, s.header.name, 32, 32, id));
        ++id;
    }
    for (int i = 0; i < 40; ++i) {
        AnimRecord a;
        a.header.name = "anim" + std::to_string(i);
        a.header.x = static_cast<float>(i % 8 * 75);
        a.header.y = static_cast<float>(i / 8 * 90);
        a.frame_count = 4;
        a.fps = static_cast<int16_t>(5 + i % 10);
        // Every fourth animation plays without looping and gets a pause of 1. Ping-pong goes to
        // the odd ones, so it never meets a non-looping animation.
        a.looping = i % 4 != 0;
        a.pause = i % 4 == 0 ? 1 : 0;
        a.ping_pong = i % 2 != 0;
        records.push_back(write_anim(a));
        for (int f = 1; f <= 4; ++f) {
            // Frame images are named after the animation plus a two-digit frame number from 01, so
            // the second frame of anim7 is anim702.
            art.push_back(canvas(id, a.header.name + "0" + std::to_string(f), 24, 24, id));
            ++id;
        }
    }
    for (int i = 0; i < 10; ++i) {
        records.push_back(write_form({"form" + std::to_string(i), static_cast<float>(i * 60), 400, 20, 1, 0, 50, 1}));
        art.push_back(canvas(id, "form" + std::to_string(i), 40, 20, id));
        ++id;
    }
    for (int i = 0; i < 40; ++i) {
        SpotRecord s;
        s.action = "scene next" + std::to_string(i);
        s.label = "Go " + std::to_string(i);
        // Lays the spots out in 8 columns and 5 rows. Spot 13 covers x 400 to 470 and y 96 to 156.
        // The gaps of 10 and 36 pixels between the rectangles give the pointer places where it is
        // over no spot.
        s.x_a = static_cast<int16_t>(i % 8 * 80);
        s.x_b = static_cast<int16_t>(s.x_a + 70);
        s.y_a = static_cast<int16_t>(i / 8 * 96);
        s.y_b = static_cast<int16_t>(s.y_a + 60);
        s.hover_mode = 1;
        s.score_area = -1;
        s.score_game = -1;
        s.hover_text = "spot";
        // Pairs spot i with animation i, so both loops must keep the same count of 40.
        s.hover_object = "anim" + std::to_string(i);
        records.push_back(write_spot(s));
    }
    write_test_file(root / "Scenes/busy01.scn3", write_scene(records));
    write_test_file(root / "Sceneart/busy01.omt", write_omt(art));
    std::vector<FontGlyphEntry> glyphs;
    for (uint32_t set = 0; set < 2; ++set)
        for (const char* c = font_glyph_order; *c; ++c) glyphs.push_back({set, *c, solid_canvas(6, 9, 0x7fff)});
    write_test_file(root / "Font.omt", write_font_archive(glyphs));
}

// Holds the assembled game for both benchmarks. Because app is declared after dir, it is destroyed
// first and the folder object outlives it. The constructor ends with the scene unloaded, and each
// benchmark has to leave it that way for the next.
struct Fixture {
    ScratchDir dir{"bench_scene_runtime"};
    std::unique_ptr<App> app = std::make_unique<App>();

    Fixture()
    {
        set_log_level(spdlog::level::err);
        write_busy_scene(dir.path());
        app->insert_resource(ManualClock{std::chrono::milliseconds(16)});
        assemble_game(*app, MediaBackend::Headless, std::nullopt);
        app->update();
        // The scene and art files must already be on disk here, and the scene name set next has to
        // match their file name, busy01.
        app->insert_resource(*open_game_data(dir.path()));
        app->world().resource<CurrentScene>().name = "busy01";
        load();  // warms the archive cache and the font
        unload();
    }
    World& world() { return app->world(); }
    // The flush belongs to the load: it applies the queued commands, so that the queries that
    // follow see the finished scene.
    void load()
    {
        load_scene(world());
        world().flush_commands();
    }
    void unload()
    {
        despawn_scene_entities(world());
        world().flush_commands();
    }
};

// Built on the first call, before the caller's timed loop starts, and reused afterwards.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SceneLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    size_t entities = 0;
    for (auto _ : state) {
        f.load();
        // Counting and unloading stay outside the measured time, and the unload makes every
        // iteration load into an emptied scene.
        state.PauseTiming();
        entities = f.world().query<const SceneEntity>().count();
        f.unload();
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.SetLabel("ms per load");
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

void BM_SceneFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    f.load();
    World& w = f.world();
    // Drives the pointer path: frame 100 puts it at x 700 % 640 = 60 and y 300. The path repeats
    // after 640 frames, so 1,000 iterations cover it fully.
    int frame = 0;
    for (auto _ : state) {
        // The loop calls the systems directly instead of app->update(), so it has to move virtual
        // time itself. A thousand steps of 16 ms make 16 seconds of scene time.
        w.resource<Time<Virtual>>().advance_by(std::chrono::milliseconds(16));
        // The pointer sweeps the scene so hotspots are entered and left.
        w.resource<DebugCursor>().point =
            std::pair(static_cast<float>(frame * 7 % 640), static_cast<float>(frame * 3 % 480));
        layout_form_objects(w);
        advance_frame_anims(w);
        scene_interaction(w);
        // Applies what the three systems queued before the next frame starts, and counts as part
        // of the frame's cost.
        w.flush_commands();
        ++frame;
    }
    size_t hovered = 0;
    // Adds the flag as 0 or 1, which gives the number of hotspots under the pointer after the last
    // frame.
    w.query<const Hotspot>().each([&](const Hotspot& h) { hovered += h.hovered; });
    state.counters["animations"] = static_cast<double>(w.query<const FrameAnim>().count());
    state.counters["hovered_at_end"] = static_cast<double>(hovered);
    f.unload();
    state.SetLabel("us per frame");
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
