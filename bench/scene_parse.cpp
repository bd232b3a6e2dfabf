// Parses 200 synthetic scene files per iteration, each like a busy game scene:
// a camera with a 64 x 48 walk mask, a walk grid and a hundred records of
// every common kind. A memcpy of the files' total size is the yardstick for
// the parsing throughput.
#include <benchmark/benchmark.h>

#include "bench/memcpy_baseline.hpp"
#include "gamedata/scn3.hpp"
#include "tools/scn3_writer.hpp"

namespace {

using namespace vask;

// Builds one scene file in memory. The seed changes only the mask pattern and the object names, so
// the files have the same record layout but not the same bytes. Each holds 106 records: six single
// ones and 25 rounds of sprite, animation, spot and prop.
std::vector<uint8_t> make_scene(int seed)
{
    std::vector<RecordBytes> records;
    CameraSpec cam;
    cam.music_bank = "bank";
    cam.music_track = "track";
    cam.start_step = "script intro";
    cam.mask_width = 64;
    cam.mask_height = 48;
    cam.mask = std::vector<uint8_t>(64 * 48);
    // Sets one cell in seven. Seed 0 sets cells 0, 7 and 14; seed 1 sets 2, 9 and 16, since 2 * 31
    // + 1 = 63 divides by 7.
    for (size_t i = 0; i < cam.mask->size(); ++i) (*cam.mask)[i] = (i * 31 + static_cast<size_t>(seed)) % 7 == 0;
    records.push_back(write_camera(cam));
    records.push_back(write_plain_record("LITE", 12));
    GridSpec grid;
    grid.half = 32;
    records.push_back(write_grid(grid));
    for (int i = 0; i < 25; ++i) {
        // The seed offsets the number, so file 3 runs from object3 to object27 and shares most
        // names with file 4.
        const std::string name = "object" + std::to_string(i + seed);
        SpriteRecord sprite;
        sprite.header.name = name;
        sprite.header.action = "scene zrhub01";
        records.push_back(write_sprite(sprite, 21));
        AnimRecord anim;
        anim.header.name = name + "a";
        anim.frame_count = 12;
        anim.sound = "splash";
        records.push_back(write_anim(anim, 29));
        SpotRecord spot;
        spot.action = "script " + name;
        spot.label = "Look";
        records.push_back(write_spot(spot, 23));
        records.push_back(write_plain_record("PROP", 16, "prop" + std::to_string(i)));
    }
    CharRecord ch;
    ch.name = "zandor";
    records.push_back(write_char(ch));
    records.push_back(write_plain_record("PLAY", 18, "player"));
    records.push_back(write_start_point());
    return write_scene(records);
}

const std::vector<std::vector<uint8_t>>& scene_files()
{
    // Built once, on the first call, and then shared by both benchmarks, so they measure the same
    // bytes.
    static const std::vector<std::vector<uint8_t>> files = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < 200; ++i) out.push_back(make_scene(i));
        return out;
    }();
    return files;
}

size_t total_size()
{
    size_t total = 0;
    for (const auto& f : scene_files()) total += f.size();
    return total;
}

void scene_parse(benchmark::State& state)
{
    // Fetched before the timed loop, so building the files is not measured.
    const auto& files = scene_files();
    const size_t total = total_size();
    for (auto _ : state) {
        for (const auto& f : files) {
            auto scene = parse_scene_file(f);
            if (!scene) state.SkipWithError("scene did not parse");
            benchmark::DoNotOptimize(scene);
        }
    }
    // One iteration parses every file once, so bytes processed are iterations times the total,
    // which makes the rate comparable with memcpy_scenes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
    state.counters["files"] = 200;
    state.counters["MB_per_iteration"] = static_cast<double>(total) / 1e6;
}
BENCHMARK(scene_parse)->Unit(benchmark::kMillisecond);

void memcpy_scenes(benchmark::State& state)
{
    vask::bench::memcpy_baseline(state, total_size());
}
BENCHMARK(memcpy_scenes)->Unit(benchmark::kMillisecond);

}  // namespace
