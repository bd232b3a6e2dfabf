// Twenty actors walking on a 96 x 96 grid (its first 64 x 64 cells used, as
// the walk maps hold), re-planning their walks as they arrive: the cost of
// one frame of update_actors, and of one path search on its own.
#include <benchmark/benchmark.h>

#include <random>
#include <type_traits>

#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/mod.hpp"
#include "logic/actors/path.hpp"

namespace vask {
namespace {

template <class T>
T quiet_answer()
{
    if constexpr (std::is_reference_v<T>) {
        static std::remove_cvref_t<T> value;
        return value;
    } else if constexpr (!std::is_void_v<T>) {
        return T();
    }
}

// Answers every operation with its empty value.
class QuietHost final : public EngineHost {
public:
#define VASK_HOST_SLOT(slot, result, name, params, args) \
    result name params override                          \
    {                                                    \
        (void)std::forward_as_tuple args;                \
        return quiet_answer<result>();                   \
    }
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
};

constexpr float kCell = 10.0f;

// A 96-cell grid with scattered blocks and a few walls.
WalkMap bench_grid()
{
    WalkMap m;
    m.half = 48;
    m.cell_size = kCell;
    std::mt19937 rng(11);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            if (rng() % 100 < 12) m.cells[i * 64 + j] = 1;
    for (int j = 8; j < 56; ++j) m.cells[20 * 64 + j] = m.cells[44 * 64 + (63 - j)] = 1;
    return m;
}

Vec3 cell_centre(const WalkMap& m, int c, int r)
{
    return {(c + 0.5f - m.half) * m.cell_size + m.origin_x, 0, (r + 0.5f - m.half) * m.cell_size + m.origin_z};
}

struct Scene {
    QuietHost host;
    ActorWorld w;
    std::mt19937 rng{5};
    int searches = 0;

    Scene()
    {
        const WalkMap m = bench_grid();
        w.walk_maps = {m, m};
        add_anim_length(w.anims, "walker", "idle1", 2.0f);
        add_anim_length(w.anims, "walker", "walk", 1.0f);
        add_anim_length(w.anims, "walker", "rotate", 1.0f);
        for (int i = 0; i < 20; ++i) {
            Actor a = new_actor(false, "CHAR", "walker");
            a.position = free_point();
            a.blocks_grid = 0;
            push_actor(w, std::move(a));
        }
    }
    Vec3 free_point()
    {
        const WalkMap& m = w.walk_maps[0];
        for (;;) {
            const int c = static_cast<int>(rng() % 64), r = static_cast<int>(rng() % 64);
            if (m.cells[c * 64 + r] == 0) return cell_centre(m, c, r);
        }
    }
    // Every actor that stands gets a new goal up to 30 cells away.
    void replan()
    {
        for (size_t row = 0; row < w.actors.size(); ++row) {
            if (w.actors[row].walking || w.actors[row].char_turn != 0) continue;
            for (int tries = 0; tries < 4; ++tries) {
                Vec3 p = w.actors[row].position;
                p.x += static_cast<float>(static_cast<int>(rng() % 61) - 30) * kCell;
                p.z += static_cast<float>(static_cast<int>(rng() % 61) - 30) * kCell;
                ++searches;
                if (move_actor_to(w, host, row, p.x, p.z)) break;
            }
        }
    }
};

void BM_actors_walk_frame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scene s;
        state.ResumeTiming();
        for (int frame = 0; frame < 1000; ++frame) {
            s.replan();
            update_actors(s.w, s.host, 16.0f);
        }
        benchmark::DoNotOptimize(s.w.actors.data());
        state.counters["searches_per_run"] = s.searches;
    }
    // One iteration is 1,000 frames.
    state.counters["us_per_frame"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_actors_walk_frame)->Unit(benchmark::kMillisecond);

void BM_find_path(benchmark::State& state)
{
    const CombinedMap map = grid_walk_map(bench_grid());
    std::mt19937 rng(3);
    std::vector<std::array<int32_t, 4>> pairs;
    while (pairs.size() < 256) {
        const int32_t a = rng() % 64, b = rng() % 64, c = rng() % 64, d = rng() % 64;
        if (map[a * 64 + b] == 0 && map[c * 64 + d] == 0 && (a != c || b != d)) pairs.push_back({a, b, c, d});
    }
    const bool smooth = state.range(0) != 0;
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = pairs[i++ % pairs.size()];
        auto path = find_path(map, p[0], p[1], p[2], p[3]);
        if (path && smooth) benchmark::DoNotOptimize(smooth_path(map, p[0], p[1], std::move(*path)));
        benchmark::DoNotOptimize(path);
    }
}
// Arg 0: the search alone; 1: with smoothing, as a walk plans it.
BENCHMARK(BM_find_path)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vask
