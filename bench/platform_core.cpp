/*
 * Times two basic costs of the platform layer: one pass of a component query over many entities,
 * and an app update whose systems do next to nothing, which leaves mainly the scheduling.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/app.hpp"
#include "platform/ecs.hpp"
#include "platform/time.hpp"

namespace vask {
namespace {

struct Position {
    float x = 0.0f;
    float y = 0.0f;
};
struct Velocity {
    float dx = 1.0f;
    float dy = 0.5f;
};
struct Hidden {};

void query_over_10000_entities(benchmark::State& state)
{
    World world;
    for (int i = 0; i < 10'000; ++i) {
        const Entity e = world.spawn(Position{}, Velocity{});
        // Every tenth entity is Hidden, so the query passes over 1,000 and moves 9,000.
        if (i % 10 == 0) world.insert(e, Hidden{});
    }
    for (auto _ : state) {
        world.query<Position, const Velocity>().without<Hidden>().each([](Position& p, const Velocity& v) {
            p.x += v.dx;
            p.y += v.dy;
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(query_over_10000_entities);

void empty_frame_with_100_systems(benchmark::State& state)
{
    App app;
    app.add_plugin<TimePlugin>();
    app.insert_resource(ManualClock{std::chrono::milliseconds(16)});
    for (int i = 0; i < 99; ++i) {
        app.add_systems(Update, system("system" + std::to_string(i), [](World& w) { benchmark::DoNotOptimize(&w); }));
    }
    // One update before the loop keeps the work of the first frame out of the timing.
    app.update();
    for (auto _ : state) app.update();
}
BENCHMARK(empty_frame_with_100_systems);

}  // namespace
}  // namespace vask
