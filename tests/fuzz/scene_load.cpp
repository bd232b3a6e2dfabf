// Scene files from arbitrary bytes, loaded into the running game as a scene
// change loads them: background, sprites, animations, forms, edges, spots,
// characters, item boxes, the scene's logic and actor world, its music and
// its start step, then a few frames of play. The game must go on and every
// log and trace line stay one clean line.
//
// Input: one byte choosing which scene of the sample game the bytes replace
// (its art, sounds and logic stay), then the scene file.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_game.hpp"
#include "tools/sample_game.hpp"

namespace {

vask::fuzz::FuzzGame& game()
{
    static vask::fuzz::FuzzGame instance("scene");
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const auto& scenes = vask::sample_game_scenes();
    const std::string& name = scenes[data[0] % scenes.size()];
    auto& g = game();
    vask::fuzz::write_seed(g.game_folder() / "Scenes", name + ".scn3", vask::fuzz::Bytes(data + 1, data + size));
    g.play(name);
    g.step(4);
    g.check_messages();
    return 0;
}

// Seeds: every scene file of the sample game, each under its own scene.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::quiet_game_log(argc, argv);
    auto& g = game();
    vask::fuzz::Seeds seeds;
    if (std::getenv("VASK_FUZZ_SEEDS")) {
        const auto& scenes = vask::sample_game_scenes();
        for (size_t i = 0; i < scenes.size() && i < 256; ++i) {
            vask::fuzz::Bytes input{static_cast<uint8_t>(i)};
            const auto file = vask::fuzz::read_all(g.game_folder() / "Scenes" / (scenes[i] + ".scn3"));
            input.insert(input.end(), file.begin(), file.end());
            seeds.emplace_back("scene-" + scenes[i], input);
        }
    }
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 18, {}, seeds);
    return 0;
}
