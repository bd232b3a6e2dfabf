// The engine host under a logic's load: a scene of 150 objects (100 sprites,
// 50 animations) and 6 actors with their characters, and per frame 1,000
// mixed host calls: lookups by id and by name, field reads and writes,
// placements, depths, visibility, actor queries and changes through the
// actor-world scope, and sound starts.
//   BM_HostCallsFrame: one frame of 1,000 calls per iteration; microseconds per frame.
#include "engine/world_engine/world_engine.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/app/game_app.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/load.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/time.hpp"
#include "tools/omt_writer.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/scn3_writer.hpp"
#include "tools/wav_writer.hpp"

namespace {

using namespace vask;

// Makes one named image entry with a single colour. Widening w to size_t first keeps the pixel
// count from being computed in int.
OmtWriterEntry canvas(uint32_t id, std::string name, uint16_t w, uint16_t h)
{
    CanvasContent c;
    c.width = w;
    c.height = h;
    c.values.assign(size_t{w} * h, 0x1234);
    return {"Canv", id, std::move(name), write_canvas(c)};
}

// Writes the scene, its art and one sound. Images are found by name, so each sprite's image
// repeats the record's name, and id counts on through both loops: 100 sprite images and 100
// animation frames.
void write_host_scene(const std::filesystem::path& root)
{
    make_test_game_folder(root);
    std::vector<RecordBytes> records{write_camera({})};
    std::vector<OmtWriterEntry> art;
    uint32_t id = 1;
    for (int i = 0; i < 100; ++i) {
        SpriteRecord s;
        s.header.name = "sprite" + std::to_string(i);
        s.header.x = static_cast<float>(i % 10 * 60);
        s.header.y = static_cast<float>(i / 10 * 45);
        s.header.z = static_cast<float>(i);
        // The rectangle is derived from the position set just above and matches the 32 x 32 image.
        // Sprite 57, at x 420 and y 225, gets a rectangle reaching to 452 and 257.
        s.header.rect_x_a = static_cast<int16_t>(s.header.x);
        s.header.rect_y_a = static_cast<int16_t>(s.header.y);
        s.header.rect_x_b = static_cast<int16_t>(s.header.x + 32);
        s.header.rect_y_b = static_cast<int16_t>(s.header.y + 32);
        s.header.has_rect = true;
        records.push_back(write_sprite(s));
        art.push_back(canvas(id++, s.header.name, 32, 32));
    }
    for (int i = 0; i < 50; ++i) {
        AnimRecord a;
        a.header.name = "anim" + std::to_string(i);
        a.header.x = static_cast<float>(i % 10 * 60);
        // Animations start at y 300 in rows 30 apart; anim23 stands at x 180, y 360.
        a.header.y = static_cast<float>(300 + i / 10 * 30);
        a.frame_count = 2;
        a.fps = 8;
        a.looping = true;
        records.push_back(write_anim(a));
        for (int f = 1; f <= 2; ++f) art.push_back(canvas(id++, a.header.name + "0" + std::to_string(f), 16, 16));
    }
    write_test_file(root / "Scenes/host01.scn3", write_scene(records));
    write_test_file(root / "Sceneart/host01.omt", write_omt(art));
    // 4,410 zero bytes of 16-bit mono are 2,205 samples, a tenth of a second of silence at 22,050
    // Hz.
    const auto wav = write_pcm_wav(1, 22050, 16, std::vector<uint8_t>(4410, 0));
    write_test_file(root / "Sounds/host.omt", write_omt({{"Wave", 1, "tick", wav}}));
}

// Holds the game, the loaded scene and the ids the benchmark picks from. Scene objects and
// characters are kept in separate lists, because some calls are aimed at an actor and others at a
// plain object. Moves and field writes stay in the world from one frame to the next.
struct Fixture {
    ScratchDir dir{"bench_world_engine"};
    std::unique_ptr<App> app = std::make_unique<App>();
    std::vector<ObjectId> objects;
    std::vector<ObjectId> characters;

    Fixture()
    {
        set_log_level(spdlog::level::err);
        write_host_scene(dir.path());
        app->insert_resource(ManualClock{std::chrono::milliseconds(16)});
        assemble_game(*app, MediaBackend::Headless, std::nullopt);
        app->update();
        app->insert_resource(*open_game_data(dir.path()));
        World& w = app->world();
        w.resource<CurrentScene>().name = "host01";
        load_scene(w);
        w.flush_commands();
        add_world_engine_resources(w);

        std::vector<std::pair<size_t, Entity>> records;
        // Pairs each entity with its record index so that the sort below puts them in file order,
        // whatever order the query visits them in.
        w.query<const RecordIndex, const SceneObject>().each(
            [&](Entity e, const RecordIndex& r, const SceneObject&) { records.emplace_back(r.index, e); });
        std::sort(records.begin(), records.end());
        std::vector<Entity> listed;
        for (const auto& r : records) listed.push_back(r.second);
        // Taken before the characters join listed, so objects holds scene records only, while the
        // engine's own list gets both.
        for (Entity e : listed) objects.push_back(e.index);

        // Six actors, two of them flat walkers, each shown by a character entity.
        ActorWorld actors;
        // Actors 0 to 3 are of kind CHAR, and 4 and 5 are the flat walkers of kind LABP.
        for (int i = 0; i < 6; ++i) {
            Actor a = new_actor(i >= 4, i >= 4 ? "LABP" : "CHAR", "actor" + std::to_string(i));
            a.position = {static_cast<float>(i * 50), 100, 200};
            push_actor(actors, std::move(a));
            // The link holds the actor's index, so actors have to be pushed in the same order as
            // the characters are spawned.
            const Entity c = w.spawn(Character{.name = "actor" + std::to_string(i)}, Placement{}, ActorLink{size_t(i)},
                                     SceneEntity{});
            listed.push_back(c);
            characters.push_back(c.index);
        }
        // Both moves come last, since the loop above still appends to listed and actors.
        w.resource<SceneObjectList>().reset(std::move(listed));
        w.resource<ActorWorldSlot>().world = std::move(actors);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_HostCallsFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    World& w = f.app->world();
    const size_t n = f.objects.size();
    // Not reset between iterations, so the values written keep changing from frame to frame.
    uint32_t k = 0;
    // Collects the results of the reading calls. Handing it to DoNotOptimize at the end keeps the
    // compiler from dropping them as unused.
    int64_t sink = 0;
    for (auto _ : state) {
        // Created anew in each iteration, so setting up the host is part of the measured frame.
        WorldEngine host(w);
        for (int call = 0; call < 1000; ++call, ++k) {
            // Steps through the objects in strides of seven: turns 0, 1 and 2 pick objects 0, 7
            // and 14. With 150 objects, turn 22 wraps to 154 % 150 = 4.
            const ObjectId obj = f.objects[k * 7 % n];
            const ObjectId actor = f.characters[k % f.characters.size()];
            // Fixes the mix: each case runs 100 times per frame, and bounds lookups 200 times
            // because they take two cases. Cases 3, 6, 7 and 8 make two host calls each.
            switch (call % 10) {
                case 0:
                case 1:
                    if (auto r = host.object_bounds(obj)) sink += static_cast<int64_t>(r->x);
                    break;
                case 2:
                    // A failed lookup adds 0, so it would not show up as an error.
                    sink += host.find_object_nth("anim7", 0).value_or(0);
                    break;
                case 3:
                    sink += host.get_object_field(obj, 764) + host.get_object_field(actor, 1022);
                    break;
                case 4:
                    host.set_object_field(obj, 764, static_cast<int32_t>(k));
                    break;
                case 5:
                    // Keeps x below 600 and y below 400: turn 725 places its object at 125, 325.
                    host.set_object_pos(obj, static_cast<float>(k % 600), static_cast<float>(k % 400));
                    break;
                case 6:
                    host.set_object_z(obj, static_cast<float>(k % 100));
                    sink += host.object_hidden(obj);
                    break;
                case 7:
                    host.set_frozen(actor, (k & 1) != 0);
                    sink += host.actor_walking(actor);
                    break;
                case 8:
                    if (auto p = host.object_position(actor)) sink += static_cast<int64_t>(p->x);
                    host.set_object_pos(actor, 10, 20);
                    break;
                case 9:
                    // Every fifth sound call starts one: 20 sound starts per frame.
                    if (call % 50 == 9) {
                        host.play_sound("tick", "host", false);
                    } else {
                        // The other 80 sound turns of a frame only ask whether the sound is
                        // playing.
                        sink += host.sound_playing("tick");
                    }
                    break;
            }
        }
        // Stopping the sound and applying queued commands are not timed. They keep one frame's
        // sounds and commands from piling up in the next.
        state.PauseTiming();
        host.stop_sound("tick");
        w.flush_commands();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["objects"] = static_cast<double>(n + f.characters.size());
    state.SetLabel("us per frame of 1,000 host calls");
}
BENCHMARK(BM_HostCallsFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
