// Flow steps from arbitrary text, carried out by the running game as a hotspot,
// a menu, a script or the logic sends them: "scene", "script", "movie",
// "sound", "user", "options", "function" and anything else, with any
// arguments. The game must go on (a few frames run after each step) and every
// log and trace line stay one clean line.
//
// Input: one byte choosing the scene that plays, then the step's text.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/flow/steps.hpp"
#include "tests/fuzz/fuzz_game.hpp"
#include "tools/sample_game.hpp"

namespace {

vask::fuzz::FuzzGame& game()
{
    static vask::fuzz::FuzzGame instance("flow");
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const auto& scenes = vask::sample_game_scenes();
    auto& g = game();
    g.play(scenes[data[0] % scenes.size()]);
    vask::run_flow_step(g.world(), std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    g.step(3);
    g.check_messages();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::quiet_game_log(argc, argv);
    (void)game();
    vask::fuzz::Seeds seeds;
    const char* steps[] = {"scene menu02",
                           "scene world01p2",
                           "script gotoworld",
                           "script trans3 world01",
                           "movie mintro",
                           "sound menu01 click",
                           "user 3",
                           "user 10",
                           "user 20",
                           "options 1 0",
                           "function 20",
                           "function 0 3",
                           "exit",
                           "exit2",
                           "SCENE\tzrbg01",
                           "scene"};
    for (uint8_t scene = 0; scene < 4; ++scene)
        for (const char* step : steps) {
            vask::fuzz::Bytes bytes{static_cast<uint8_t>(scene * 7)};
            bytes.insert(bytes.end(), step, step + std::char_traits<char>::length(step));
            seeds.emplace_back("step-" + std::to_string(seeds.size()), bytes);
        }
    vask::fuzz::init_fuzz_target(argc, argv, 1024, {}, seeds);
    return 0;
}
