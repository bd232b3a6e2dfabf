// The lasso game's loop test: every pointer movement tests the newest trail
// segment against up to 600 pixels of older ones, and the whole trail is
// redrawn each frame. 10,000 frames of a pointer moving every frame, on the
// trail alone and through the whole scene (pointer, frame step, drawing);
// "frame" reports the time of one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>

#include "bench/quiet_host.hpp"
#include "logic/actors/world.hpp"
#include "logic/scenes/cbmgc01.hpp"

namespace vask {
namespace {

constexpr int kFrames = 10000;

using bench::QuietHost;

// Lends out one actor world and counts the lines drawn.
class LoopHost final : public QuietHost {
public:
    std::optional<ActorWorld> take_actor_world() override { return std::exchange(world, std::nullopt); }
    void put_actor_world(ActorWorld w) override { world = std::move(w); }
    void draw_canvas_line(uint64_t, int32_t, int32_t, int32_t, int32_t) override { ++lines; }

    std::optional<ActorWorld> world;
    uint64_t lines = 0;
};

// The pointer's path: frame f on a circle of radius 200 around (320, 240),
// about one pixel a frame, so the trail is 600 one-pixel segments that never
// cross: the most segments a movement is ever tested against.
std::pair<int16_t, int16_t> pointer_at(int f)
{
    const double a = f / 200.0;
    return {static_cast<int16_t>(std::lround(320 + 200 * std::cos(a))),
            static_cast<int16_t>(std::lround(240 + 200 * std::sin(a)))};
}

void per_frame(benchmark::State& state)
{
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LassoTrail(benchmark::State& state)
{
    for (auto _ : state) {
        LassoState s;
        std::tie(s.last_x, s.last_y) = pointer_at(0);
        int64_t drawn = 0;
        for (int f = 1; f <= kFrames; ++f) {
            const auto [x, y] = pointer_at(f);
            if (x == s.last_x && y == s.last_y) continue;
            if (add_trail_segment(s, x, y)) {
                benchmark::DoNotOptimize(polygon_contains(trail_polygon(s), 320, 240));
                s.trail.clear();
                s.trail_length = 0;
            }
            s.last_x = x;
            s.last_y = y;
            for (const TrailSegment& seg : s.trail) drawn += seg.x1;
        }
        benchmark::DoNotOptimize(drawn);
    }
    per_frame(state);
}
BENCHMARK(BM_LassoTrail)->Unit(benchmark::kMillisecond);

void BM_LassoSceneFrames(benchmark::State& state)
{
    LoopHost host;
    for (auto _ : state) {
        state.PauseTiming();
        ActorWorld w;
        w.idle_variety_off = true;
        Actor p = new_actor(true, "LABP", "tamsrope");
        p.position = {270, 190, 0};
        p.sprite_size = {100, 100};
        p.mode = 2;
        if (auto c = make_player_controller(p)) p.controller = std::move(c);
        w.player = push_actor(w, std::move(p));
        host.world = std::move(w);
        LassoGame g;
        g.enter(host);
        g.base_mut().intro_time = 0;
        g.update(host, 16);
        g.state_mut().last_x = pointer_at(0).first;
        g.state_mut().last_y = pointer_at(0).second;
        state.ResumeTiming();
        for (int f = 1; f <= kFrames; ++f) {
            const auto [x, y] = pointer_at(f);
            g.pointer_moved(host, x, y);
            g.update(host, 16);
        }
        benchmark::DoNotOptimize(host.lines);
    }
    per_frame(state);
}
BENCHMARK(BM_LassoSceneFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vask
