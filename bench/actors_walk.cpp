// Twenty actors walking on a 96 x 96 grid (its first 64 x 64 cells used, as
// the walk maps hold), re-planning their walks as they arrive: the cost of
// one frame of update_actors, and of one path search on its own. Then a
// minigame's cast: four players and twelve robots of mixed kinds.
#include <benchmark/benchmark.h>

#include <random>
#include <type_traits>

#include "bench/quiet_host.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/path.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/world.hpp"

namespace vask {
namespace {

using bench::QuietHost;

// Fixed random seeds give each run the same scenes. The two frame benchmarks build a new Scene or
// Minigame for each iteration with the clock stopped, then time 1,000 calls of update_actors,
// handing out goals or steering the players in between. The path benchmark draws its map and end
// points before the loop, then times find_path alone or followed by smooth_path. The counters for
// searches and pixels moved tell how busy the actors were.
constexpr float kCell = 10.0f;

// A 96-cell grid with scattered blocks and a few walls.
WalkMap bench_grid()
{
    // The grid is 96 cells a side, hence a half of 48, but cells has a stride of 64: the index is
    // column * 64 + row, with columns along x and rows along z.
    WalkMap m;
    m.half = 48;
    m.cell_size = kCell;
    std::mt19937 rng(11);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            if (rng() % 100 < 12) m.cells[i * 64 + j] = 1;
    // Both walls span rows 8 to 55; the second is filled from its far end, 63 - 8 = 55 down to 63
    // - 55 = 8. Within the 64 rows a path across either wall has to go round through rows 0 to 7
    // or 56 to 63, which makes for longer searches.
    for (int j = 8; j < 56; ++j) m.cells[20 * 64 + j] = m.cells[44 * 64 + (63 - j)] = 1;
    return m;
}

Vec3 cell_centre(const WalkMap& m, int c, int r)
{
    // The added half puts the point in the middle of the cell: with zero origins, cell 0 lies at
    // (0.5 - 48) * 10 = -475 and cell 48 at 5.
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
            // Draws until a free cell turns up, so the grid must have at least one or this never
            // returns. Other actors are not looked at, and two may start on the same cell.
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
                // The cast to int comes before the subtraction because rng() is unsigned and 5 -
                // 30 would wrap. Offsets run from -30 to 30 cells; a remainder of 0 gives -300
                // units.
                p.x += static_cast<float>(static_cast<int>(rng() % 61) - 30) * kCell;
                p.z += static_cast<float>(static_cast<int>(rng() % 61) - 30) * kCell;
                ++searches;
                // A refused goal costs another try, measured again from the actor's position;
                // after four the actor waits for the next frame.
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

// The quiet host with the game's own random sequence, which some choices
// draw from until they get a different value.
class RandomHost final : public QuietHost {
public:
    uint32_t host_random() override
    {
        // A linear congruential step modulo 2^32, where the wrap is part of the sequence. The
        // result has 15 bits, 0 to 32767: seed 1 becomes 2,745,024 and gives 41.
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7fffu;
    }
    uint32_t seed = 1;
};

// Four players steering to new points now and then, and twelve robots.
struct Minigame {
    RandomHost host;
    ActorWorld w;
    std::vector<size_t> players;
    std::mt19937 rng{9};

    Minigame()
    {
        w.anims.all_exist = true;
        w.anims.default_length = 1.0f;
        w.sound_bank = "bench";
        w.scene_state.lives = 3;
        w.mask_width = 64;
        w.mask_height = 48;
        w.walk_mask = std::vector<uint8_t>(64 * 48, 0);
        for (int i = 0; i < 64 * 48; ++i)
            if (rng() % 10 == 0) (*w.walk_mask)[static_cast<size_t>(i)] = 1;
        const std::pair<const char*, int16_t> players_kinds[] = {{"LABP", 0}, {"ZRPL", 0}, {"DGPL", 0}, {"KELP", 1}};
        for (auto [tag, mode] : players_kinds) players.push_back(add(tag, mode, false));
        const std::pair<const char*, int16_t> robot_kinds[] = {{"KBOT", 0}, {"KBOT", 1}, {"KBOT", 2}, {"BBOT", 0},
                                                               {"BBOT", 1}, {"BBOT", 1}, {"CBOT", 2}, {"CBOT", 1},
                                                               {"LBOT", 0}, {"LBOT", 0}, {"GBOT", 0}, {"GBOT", 2}};
        for (auto [tag, mode] : robot_kinds) add(tag, mode, true);
        w.player = players[0];
        setup_players(w, host, true);
        // Robots are set up once the whole cast is in the world, so that a controller that looks
        // at other actors finds them all.
        for (size_t row = 0; row < w.actors.size(); ++row)
            if (is_robot_tag(w.actors[row].tag)) setup_robot_controller(w, host, row);
    }
    size_t add(const char* tag, int16_t mode, bool robot)
    {
        Actor a = new_actor(true, tag, tag);
        a.mode = mode;
        a.position = {static_cast<float>(rng() % 500), static_cast<float>(rng() % 350), 0.0f};
        a.sprite_size = {100, 100};
        if (robot)
            a.controller = new_robot_controller(a, {0.1f, 100, 400});
        else
            a.controller = make_player_controller(a);
        return push_actor(w, std::move(a));
    }
    void steer()
    {
        for (size_t row : players)
            actor_player_steer_to(w, host, row, static_cast<int32_t>(rng() % 640), static_cast<int32_t>(rng() % 480));
    }
};

void BM_players_and_robots_frame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Minigame m;
        state.ResumeTiming();
        double moved = 0;
        for (int frame = 0; frame < 1000; ++frame) {
            if (frame % 60 == 0) m.steer();
            std::vector<Vec3> before;
            // Positions are kept by row, so the sum below relies on update_actors leaving these
            // rows in place. Copy and sum lie inside the timed part and count in the figure.
            for (const Actor& a : m.w.actors) before.push_back(a.position);
            update_actors(m.w, m.host, 16.0f);
            for (size_t r = 0; r < before.size(); ++r)
                moved +=
                    std::abs(m.w.actors[r].position.x - before[r].x) + std::abs(m.w.actors[r].position.y - before[r].y);
            m.w.output.clear();  // the engine drains the queue after every call
        }
        benchmark::DoNotOptimize(m.w.actors.data());
        state.counters["pixels_moved_per_run"] = moved;
    }
    // kIsRate divides by the time and kInvert turns that into seconds per frame: one iteration of
    // 50 ms gives 1,000 / 0.05 = 20,000, inverted 0.00005 s, printed as 50u.
    state.counters["us_per_frame"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_players_and_robots_frame)->Unit(benchmark::kMillisecond);

void BM_find_path(benchmark::State& state)
{
    const CombinedMap map = grid_walk_map(bench_grid());
    std::mt19937 rng(3);
    std::vector<std::array<int32_t, 4>> pairs;
    while (pairs.size() < 256) {
        const int32_t a = rng() % 64, b = rng() % 64, c = rng() % 64, d = rng() % 64;
        // Both ends are free and differ, but nothing here checks that a route joins them, so the
        // loop below tests path before smoothing it.
        if (map[a * 64 + b] == 0 && map[c * 64 + d] == 0 && (a != c || b != d)) pairs.push_back({a, b, c, d});
    }
    const bool smooth = state.range(0) != 0;
    size_t i = 0;
    for (auto _ : state) {
        // The pairs are taken in turn, starting over after 256, so the average covers many
        // distances.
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
