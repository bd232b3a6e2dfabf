// The logic runner on a busy game scene: 150 objects (sprites, animations,
// form objects and spots), six characters walking between random points with
// their models posed every frame, and a scene logic drawing a HUD of 40 items
// of which one changes every frame.
//   BM_LogicFrame: the runner's frame chain (logic step, actor visuals, canvas
//   upload, HUD, logic sprites), 1,000 iterations; microseconds per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/actors/visuals.hpp"
#include "engine/app/game_app.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/files/vfs.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/logic_host/output.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/state/app_state.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "logic/actors/char.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/state.hpp"
#include "platform/time.hpp"
#include "tools/font_writer.hpp"
#include "tools/granny_builder.hpp"
#include "tools/omt_writer.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/scn3_writer.hpp"

namespace {

using namespace vask;

// The values rise by one every seven pixels, counted across row ends, and the mask keeps them
// within 15 bits. The seed moves the starting value, so pictures with different seeds differ: seed
// 2 starts with seven pixels of 1954, then seven of 1955.
OmtWriterEntry canvas(uint32_t id, std::string name, uint16_t w, uint16_t h, uint32_t seed)
{
    CanvasContent c;
    c.width = w;
    c.height = h;
    c.values.resize(size_t{w} * h);
    for (size_t i = 0; i < c.values.size(); ++i) c.values[i] = static_cast<uint32_t>((i / 7 + seed * 977) & 0x7fff);
    return {"Canv", id, std::move(name), write_canvas(c)};
}

// Appends the fields in the order given. The elements of an initializer list are const, so each
// pair is copied into the node.
GrannyNodePtr node(std::initializer_list<std::pair<std::string, GrannyItem>> fields)
{
    auto n = make_node();
    for (const auto& f : fields) n->fields.push_back(f);
    return n;
}

// A figure of two bones and one textured mesh, with a swinging "walk" and "idle1".
GrannyNodePtr figure_tree()
{
    auto mat = node({{"Name", gi::text("body")},
                     {"Texture", gi::ref(node({{"FromFileName", gi::text("art\\Body.tga")}}))},
                     {"Maps", gi::objects({})}});
    // `z` must be the bone's height in the whole figure, since the inverse matrix moves by -z to
    // undo it. The root stands at 0; the arm's local position lifts it 1 above its parent, so it
    // is passed 1.
    auto bone = [](std::string name, int64_t parent, double z) {
        GrannyTransform local;
        local.flags = 1;
        local.position = {0, 0, parent < 0 ? 0.0f : 1.0f};
        return node({{"Name", gi::text(std::move(name))},
                     {"ParentIndex", gi::integer(parent)},
                     {"Transform", gi::transform(local)},
                     {"InverseWorldTransform", gi::fixed(10, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -z, 1})}});
    };
    auto skeleton =
        node({{"Name", gi::text("skel")}, {"Bones", gi::objects({bone("root", -1, 0), bone("arm", 0, 1)})}});
    // Three rows of two vertices at heights 0, 1 and 2, so a vertex's index is row * 2 + side.
    // Each follows one bone at full weight: vertices 0 to 3 the root, and 4 and 5, the top row,
    // the arm.
    std::vector<GrannyNodePtr> verts;
    for (int row = 0; row < 3; ++row)
        for (int side = 0; side < 2; ++side)
            verts.push_back(node({{"Position", gi::fixed(10, {0, side ? 0.5 : -0.5, double(row)})},
                                  {"BoneWeights", gi::fixed(12, {255, 0, 0, 0})},
                                  {"BoneIndices", gi::fixed(12, {row == 2 ? 1.0 : 0.0, 0, 0, 0})},
                                  {"Normal", gi::fixed(10, {1, 0, 0})},
                                  {"TextureCoordinates0", gi::fixed(10, {double(side), row / 2.0})}}));
    // Two quads between the three rows, each split in two triangles. TriCount has to agree with
    // the index list: 12 indices make 4 triangles.
    auto topology = node(
        {{"Groups",
          gi::objects(
              {node({{"MaterialIndex", gi::integer(0)}, {"TriFirst", gi::integer(0)}, {"TriCount", gi::integer(4)}})})},
         {"Indices", gi::ints({0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4})}});
    // The vertices' bone indices 0 and 1 fit the order of BoneBindings, root and then arm, which
    // is also the order of the skeleton's bones. Keep the three in step when adding a bone.
    auto mesh = node({{"Name", gi::text("figure")},
                      {"PrimaryVertexData", gi::ref(node({{"Vertices", gi::variant_objects(verts)}}))},
                      {"PrimaryTopology", gi::ref(topology)},
                      {"MaterialBindings", gi::objects({node({{"Material", gi::ref(mat)}})})},
                      {"BoneBindings",
                       gi::objects({node({{"BoneName", gi::text("root")}}), node({{"BoneName", gi::text("arm")}})})}});
    auto model = node({{"Name", gi::text("figure")},
                       {"Skeleton", gi::ref(skeleton)},
                       {"MeshBindings", gi::objects({node({{"Mesh", gi::ref(mesh)}})})},
                       {"InitialPlacement", gi::transform(GrannyTransform::identity())}});
    return node({{"FromFileName", gi::text("figure.max")},
                 {"Materials", gi::refs({mat})},
                 {"Skeletons", gi::refs({skeleton})},
                 {"Meshes", gi::refs({mesh})},
                 {"Models", gi::refs({model})},
                 {"Animations", gi::refs({})}});
}

// Makes a one-second animation whose tracks carry the names of the figure's bones, so a bone
// renamed in figure_tree must be renamed here too.
GrannyNodePtr swing_tree(std::string name)
{
    // Three knots with three numbers each. The first and last positions are equal, so the arm's
    // shift ends where it began.
    auto curve = node({{"Degree", gi::integer(1)},
                       {"Knots", gi::reals({0, 0.5, 1})},
                       {"Controls", gi::reals({0, -0.6, 1, 0, 0.6, 1, 0, -0.6, 1})}});
    // Two knots with four numbers each, from no turn to about 45 degrees around z (0.38 and 0.92
    // are roughly the sine and cosine of half that angle).
    auto turn = node({{"Degree", gi::integer(1)},
                      {"Knots", gi::reals({0, 1})},
                      {"Controls", gi::reals({0, 0, 0, 1, 0, 0, 0.38, 0.92})}});
    auto arm =
        node({{"Name", gi::text("arm")}, {"PositionCurve", gi::ref(curve)}, {"OrientationCurve", gi::ref(turn)}});
    auto root = node({{"Name", gi::text("root")}, {"OrientationCurve", gi::ref(turn)}});
    auto group = node({{"Name", gi::text(name)}, {"TransformTracks", gi::objects({root, arm})}});
    auto anim = node({{"Name", gi::text(name)},
                      {"Duration", gi::real(1)},
                      {"TimeStep", gi::real(1.0 / 30)},
                      {"TrackGroups", gi::refs({group})}});
    return node({{"FromFileName", gi::text(name + ".max")}, {"Animations", gi::refs({anim})}});
}

// Fills `root` with all that the scene needs. Scene records and pictures are gathered in two lists
// and written at the end; a picture belongs to its record by name, while `id` runs on through all
// the pictures so that no two share one.
void write_game_scene(const std::filesystem::path& root)
{
    make_test_game_folder(root);
    CameraSpec camera;
    camera.focal = 600;
    std::vector<RecordBytes> records{write_camera(camera)};
    std::vector<OmtWriterEntry> art{canvas(1, "background", 640, 480, 1)};
    uint32_t id = 2;
    // A grid ten wide and seven high, 60 apart, with a depth of its own for each sprite: sprite 37
    // lies at x 420, y 180, z 370.
    for (int i = 0; i < 70; ++i) {
        SpriteRecord s;
        s.header.name = "sprite" + std::to_string(i);
        s.header.x = static_cast<float>(i % 10 * 60);
        s.header.y = static_cast<float>(i / 10 * 60);
        s.header.z = static_cast<float>(i * 10);
        records.push_back(write_sprite(s));
        art.push_back(canvas(id, s.header.name, 32, 32, id));
        ++id;
    }
    // The rates run from 5 to 14 frames per second, so the animations do not all change picture in
    // the same frame.
    for (int i = 0; i < 40; ++i) {
        AnimRecord a;
        a.header.name = "anim" + std::to_string(i);
        a.header.x = static_cast<float>(i % 8 * 75);
        a.header.y = static_cast<float>(i / 8 * 90);
        a.frame_count = 4;
        a.fps = static_cast<int16_t>(5 + i % 10);
        a.looping = true;
        records.push_back(write_anim(a));
        // Each animation has four pictures, named by the record's name and a two-digit frame
        // number from 01: anim12 has anim1201 to anim1204. The count must match frame_count above.
        for (int f = 1; f <= 4; ++f, ++id) art.push_back(canvas(id, a.header.name + "0" + std::to_string(f), 24, 24, id));
    }
    for (int i = 0; i < 20; ++i) {
        records.push_back(
            write_form({"form" + std::to_string(i), static_cast<float>(i * 30), 400, 20, 1, 0, 50, 0.1f}));
        art.push_back(canvas(id, "form" + std::to_string(i), 20, 20, id));
        ++id;
    }
    // Spots have no picture. They lie eight to a row in cells of 80 by 96 and leave a gap between
    // them: spot 11 covers x 240 to 310 and y 96 to 156.
    for (int i = 0; i < 20; ++i) {
        SpotRecord s;
        s.action = "scene next" + std::to_string(i);
        s.x_a = static_cast<int16_t>(i % 8 * 80);
        s.x_b = static_cast<int16_t>(s.x_a + 70);
        s.y_a = static_cast<int16_t>(i / 8 * 96);
        s.y_b = static_cast<int16_t>(s.y_a + 60);
        s.score_area = -1;
        s.score_game = -1;
        records.push_back(write_spot(s));
    }
    // All six share the name "fig", and so the one set of model files written below; they start
    // 100 apart, from x -250 to 250.
    for (int i = 0; i < 6; ++i) {
        CharRecord c;
        c.name = "fig";
        c.x = static_cast<float>(i * 100 - 250);
        c.z = 1500;
        c.scale = 40;
        records.push_back(write_char(c));
    }
    write_test_file(root / "Scenes/bench01.scn3", write_scene(records));
    write_test_file(root / "Sceneart/bench01.omt", write_omt(art));
    write_test_file(root / "Models/People/fig/fig_model.GR2", build_granny_file(figure_tree(), false));
    write_test_file(root / "Models/People/fig/fig_idle1.GR2", build_granny_file(swing_tree("idle1"), false));
    write_test_file(root / "Models/People/fig/fig_walk.GR2", build_granny_file(swing_tree("walk"), false));
    // Every character of the glyph order gets a solid 6 x 9 picture in each of the four sets.
    std::vector<FontGlyphEntry> glyphs;
    for (uint32_t set = 0; set < 4; ++set)
        for (const char* c = font_glyph_order; *c; ++c) glyphs.push_back({set, *c, solid_canvas(6, 9, 0x7fff)});
    write_test_file(root / "Font.omt", write_font_archive(glyphs));
}

// A scene logic with a HUD of 40 items; the first shows a counter that changes every frame.
class BenchLogic final : public BasicSceneLogic {
public:
    BenchLogic() : BasicSceneLogic(new_scene_base(0, 0)) {}
    void enter(EngineHost&) override {}
    void update(EngineHost& host, float dt_ms) override
    {
        ++frame;
        BasicSceneLogic::update(host, dt_ms);
    }
    void draw_hud(EngineHost&, std::vector<HudDrawItem>& list) override
    {
        // The remainder keeps the number to one or two digits; after 99 it starts again at 0.
        list.push_back({"SCORE " + std::to_string(frame % 100), 10, 10, 10100, 0, HudAlign::Left});
        // Items 1 to 39 in four columns and ten rows, with the same text and place in every frame.
        // Item 7 is in column 3 of row 1, at x 460 and y 80, aligned left.
        for (int i = 1; i < 40; ++i)
            list.push_back({"ITEM " + std::to_string(i), 10 + i % 4 * 150, 40 + i / 4 * 40, 10100, 0,
                            i % 3 == 0 ? HudAlign::Right : HudAlign::Left});
    }
    int frame = 0;
};

// Brings a headless game up to the loaded bench scene. `dir` is declared before `app`, so the
// folder object is made first and outlives the app that reads from it.
struct Fixture {
    ScratchDir dir{"bench_logic_runner"};
    std::unique_ptr<App> app = std::make_unique<App>();

    Fixture()
    {
        set_log_level(spdlog::level::err);
        write_game_scene(dir.path());
        app->insert_resource(ManualClock{std::chrono::milliseconds(16)});
        assemble_game(*app, MediaBackend::Headless, std::nullopt);
        app->update();
        app->insert_resource(*open_game_data(dir.path()));
        app->world().resource<MovieRequest>().boot_chain = false;
        // The name has to match the scene and art files that write_game_scene writes.
        app->world().resource<CurrentScene>().name = "bench01";
        app->world().resource<NextState<AppState>>().set(AppState::Loading);
        // Setting the next state is only a request, which these updates carry out. The bench logic
        // is put in after them, once the scene has had its frames to load.
        for (int i = 0; i < 4; ++i) app->update();
        put_scene_logic(world(), std::make_unique<BenchLogic>());
    }
    World& world() { return app->world(); }
};

// Calls the steps of the chain directly instead of App::update, so the app's other systems stay
// out of the measurement.
void BM_LogicFrame(benchmark::State& state)
{
    Fixture f;
    World& w = f.world();
    // A fixed seed and a small generator give the same sequence of numbers in every run. Results
    // are whole numbers from 0 to 32767; the first is 41.
    uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>((seed >> 16) & 0x7fff);
    };
    for (auto _ : state) {
        // No app update runs in this loop, so virtual time must be moved on by hand.
        w.resource<Time<Virtual>>().advance_by(std::chrono::milliseconds(16));
        // Choosing goals is the benchmark's own work, so the clock stands still for it.
        state.PauseTiming();
        // Characters that stand get a new goal somewhere in front of the camera.
        with_actor_world(w, [&](ActorWorld& actors, EngineHost& host) {
            // Actors still walking keep their goal. A draw from 0 to 32767 is scaled to x from
            // -300 to 300 and to a depth from 1200 to 1800.
            for (size_t row = 0; row < actors.actors.size(); ++row)
                if (!actors.actors[row].walking)
                    move_actor_to(actors, host, row, next() / 32767.0f * 600 - 300, 1200 + next() / 32767.0f * 600);
        });
        state.ResumeTiming();
        // The logic steps first, and the later calls carry its results to the visuals, canvas and
        // HUD. The flush comes last, so that queued commands are applied before the next
        // iteration.
        update_logic_host(w);
        sync_actor_visuals(w);
        upload_canvas(w);
        apply_logic_output(w);
        place_logic_sprites(w);
        w.flush_commands();
    }
    // Read once after the loop, these counts show whether the scene really held its load; a
    // missing actor world is reported as 0 actors.
    const ActorWorld* actors = actor_world_ref(w);
    state.counters["actors"] = actors ? static_cast<double>(actors->actors.size()) : 0.0;
    state.counters["objects"] = static_cast<double>(w.query<const SceneObject>().count());
    state.counters["hud_lines"] = static_cast<double>(w.query<const HudText>().count());
    state.SetLabel("us per frame");
}
// The fixed count makes every run cover the same 16 seconds of game time (1,000 steps of 16 ms),
// so results of different runs compare like with like.
BENCHMARK(BM_LogicFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
