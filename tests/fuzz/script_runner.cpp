// Scripts from arbitrary text, carried out by the script runner in a playing
// scene, command by command with their waits, as a "script" flow step starts
// them: objects, animations, sounds, captions, fades, transitions, variables,
// actor commands and flow steps with any arguments. The game must go on and
// every log and trace line stay one clean line.
//
// Input: one byte choosing the scene, then the script's lines (LF between
// lines, tabs between fields), each byte one character of the game's text.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "engine/flow/steps.hpp"
#include "engine/script/runner.hpp"
#include "gamedata/qj3.hpp"
#include "tests/fuzz/fuzz_game.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game.hpp"

namespace {

// Long enough for timers, sounds and walks of a few seconds to end; scripts
// that wait longer are cut off by the next input's scene change.
constexpr int kFrames = 60;

vask::fuzz::FuzzGame& game()
{
    // 50 ms frames: script time passes three times as fast as in play.
    static vask::fuzz::FuzzGame instance("script", {{"Scripts/fuzz.qj3", vask::write_line_file({"idle\t0"})}}, 50);
    return instance;
}

std::vector<std::string> lines_of(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = bytes.find('\n', start);
        lines.push_back(
            vask::latin1_to_utf8(bytes.substr(start, end == std::string_view::npos ? bytes.npos : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (lines.size() > 0xFFFF) return 0;
    auto& g = game();
    vask::fuzz::write_seed(g.game_folder() / "Scripts", "fuzz.qj3", vask::write_line_file(lines));
    const auto& scenes = vask::sample_game_scenes();
    g.play(scenes[data[0] % scenes.size()]);
    vask::run_flow_step(g.world(), "script fuzz world01");
    for (int i = 0; i < kFrames && vask::script_is_running(g.world()); ++i) g.step();
    g.check_messages();
    return 0;
}

// Seeds: every script of the sample game, in the scene that runs it and in the menu.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::quiet_game_log(argc, argv);
    auto& g = game();
    vask::fuzz::Seeds seeds;
    if (std::getenv("VASK_FUZZ_SEEDS")) {
        for (const auto& entry : std::filesystem::directory_iterator(g.game_folder() / "Scripts")) {
            const auto bytes = vask::fuzz::read_all(entry.path());
            auto lines = vask::read_line_file(bytes, vask::kDefaultScrambleKey);
            if (!lines || entry.path().stem() == "fuzz") continue;
            std::string text;
            for (const std::string& line : *lines) {
                std::string latin1 = vask::utf8_to_latin1(line);
                if (!latin1.empty() && latin1.back() == '\n') latin1.pop_back();
                text += latin1 + '\n';
            }
            if (!text.empty()) text.pop_back();
            for (uint8_t scene : {0, 5, 23}) {
                vask::fuzz::Bytes input{scene};
                input.insert(input.end(), text.begin(), text.end());
                seeds.emplace_back("script-" + entry.path().stem().string() + "-" + std::to_string(scene), input);
            }
        }
    }
    vask::fuzz::init_fuzz_target(argc, argv, 8192, {}, seeds);
    return 0;
}
