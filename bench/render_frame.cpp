// A typical frame: a 640 x 480 background, 300 sprites, 3 skinned meshes of
// about 3,000 triangles and 40 joints, 20 lines of world text. Measures our
// own CPU work per frame (propagation, extraction, sorting: a headless frame)
// and, where a GL 3.3 context exists, the full frame including GL submission
// and the driver's drawing (draw calls and whole-process CPU per frame).
// Counts heap allocations per steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <new>

#include "platform/app.hpp"
#include "platform/hierarchy.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/render_gl.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/time.hpp"

namespace {
std::atomic<uint64_t> g_allocs{0};
}

// Counting replacements of the global allocation functions. GCC cannot see
// that they pair with each other and warns about free() after new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace vask {
namespace {

Mesh skinned_grid(int cols, int rows, int joints)
{
    Mesh m;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            m.positions.push_back({x * 0.1f, y * 0.1f, 0});
            m.normals.push_back({0, 0, 1});
            m.uvs.push_back({x / float(cols), y / float(rows)});
            auto j = static_cast<uint16_t>(y * (joints - 1) / rows);
            m.joint_indices.push_back({j, static_cast<uint16_t>(std::min(j + 1, joints - 1)), 0, 0});
            m.joint_weights.push_back({0.7f, 0.3f, 0, 0});
        }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            uint32_t a = static_cast<uint32_t>(y * (cols + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(cols) + 1,
                     d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    return m;
}

void build_scene(World& w)
{
    auto& images = w.resource<Assets<Image>>();
    w.spawn(Camera{}, Camera2d{}, Transform::from_xyz(320, -240, 0));
    w.spawn(Camera{.order = 1, .clear_color = ClearColorConfig::none()}, Camera3d{}, Transform::from_xyz(0, 0, 10));
    w.spawn(Camera{.order = 10, .clear_color = ClearColorConfig::none()}, Camera2d{}, RenderLayers::layer(31),
            Transform::from_xyz(320, -240, 0));
    Handle<Image> bg = images.add(Image::from_rgba(RgbaImage(640, 480)));
    w.spawn(Sprite{.image = bg}, Transform::from_xyz(320, -240, -800));
    std::vector<Handle<Image>> pics;
    for (int i = 0; i < 8; ++i) pics.push_back(images.add(Image::from_rgba(RgbaImage(32, 32))));
    for (int i = 0; i < 300; ++i)
        w.spawn(Sprite{.image = pics[static_cast<size_t>(i % 8)], .flip_x = (i % 3) == 0},
                Transform::from_xyz(static_cast<float>(i * 7 % 640), -static_cast<float>(i * 13 % 480),
                                    static_cast<float>(i % 50)));
    for (int i = 0; i < 20; ++i)
        w.spawn(Text2d{.text = "Line of HUD text " + std::to_string(i), .font_size = 16},
                Transform::from_xyz(320, -20.0f * static_cast<float>(i), 810), RenderLayers::layer(31));
    Handle<Mesh> mesh = w.resource<Assets<Mesh>>().add(skinned_grid(38, 40, 40));  // 3,040 triangles
    auto mat = w.resource<Assets<StandardMaterial>>().add(StandardMaterial{});
    for (int m = 0; m < 3; ++m) {
        Entity root = w.spawn(Transform::from_xyz(static_cast<float>(m) * 2 - 2, 0, 0));
        std::vector<Entity> joints;
        Entity parent = root;
        std::vector<glm::mat4> ibp;
        for (int j = 0; j < 40; ++j) {
            Entity e = w.spawn(Transform::from_xyz(0, 0.1f, 0).with_rotation(glm::quat(glm::vec3(0, 0, 0.01f))));
            set_parent(w, e, parent);
            parent = e;
            joints.push_back(e);
            ibp.push_back(glm::mat4(1.0f));
        }
        auto ibh = w.resource<Assets<SkinnedMeshInverseBindposes>>().add({ibp});
        Entity me = w.spawn(Mesh3d{mesh}, MeshMaterial3d{mat}, SkinnedMesh{ibh, joints}, Transform{});
        set_parent(w, me, root);
    }
}

void report(benchmark::State& state, uint64_t allocs)
{
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

void BM_HeadlessFrame(benchmark::State& state)
{
    App app;
    app.add_plugin(DefaultPlugins{Window{}, MediaBackend::Headless});
    app.insert_resource(ManualClock{std::chrono::milliseconds(16)});
    build_scene(app.world());
    for (int i = 0; i < 5; ++i) app.update();
    uint64_t before = g_allocs.load();
    for (auto _ : state) app.update();
    report(state, g_allocs.load() - before);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

// Only our part of a frame: propagation and draw-list extraction.
void BM_ExtractOnly(benchmark::State& state)
{
    App app;
    app.add_plugin(DefaultPlugins{Window{}, MediaBackend::Headless});
    build_scene(app.world());
    for (int i = 0; i < 3; ++i) app.update();
    uint64_t before = g_allocs.load();
    for (auto _ : state) {
        propagate_transforms(app.world());
        extract_render_frame(app.world());
    }
    report(state, g_allocs.load() - before);
}
BENCHMARK(BM_ExtractOnly)->Unit(benchmark::kMicrosecond);

void BM_GlFrame(benchmark::State& state)
{
    if (!gl_context_available()) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    Window window;
    window.resolution.physical_width = 640;
    window.resolution.physical_height = 480;
    App app;
    app.add_plugin(DefaultPlugins{window, MediaBackend::Windowed});
    // Fixed steps: unpaced, as fast as the frames go.
    app.insert_resource(ManualClock{std::chrono::milliseconds(16)});
    build_scene(app.world());
    for (int i = 0; i < 5; ++i) app.update();
    const std::clock_t cpu_before = std::clock();
    for (auto _ : state) app.update();
    // Every thread's processor time, the software renderer's own threads
    // included: the work a frame costs, where wall time is only its share.
    state.counters["process_cpu_ms"] = benchmark::Counter(
        static_cast<double>(std::clock() - cpu_before) * 1e3 / CLOCKS_PER_SEC, benchmark::Counter::kAvgIterations);
    state.counters["draws_per_frame"] =
        static_cast<double>(app.world().resource<SdlWindowResource>().window->renderer().draw_calls());
}
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vask
