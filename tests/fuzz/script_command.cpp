// One script line from arbitrary text; what parses must format and parse back,
// and what does not gives a reason without control characters.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "base/escape.hpp"
#include "gamedata/qj3.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/qj3_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)vask::parse_int_lenient(line);
    (void)vask::parse_f32_lenient(line);
    (void)vask::text_name_candidates(line);

    auto command = vask::parse_command(line);
    // The reason reaches a log line quoting the script's text: it stays clean.
    if (!command) {
        if (vask::has_controls(command.error())) __builtin_trap();
        return 0;
    }
    std::string text;
    try {
        text = vask::format_command(*command);
    } catch (const std::invalid_argument&) {
        return 0;  // an overflowing number read as infinity has no script text
    }
    // A present but empty last argument cannot be written: the reader drops it.
    if (!text.empty() && text.back() == '\t') return 0;
    auto again = vask::parse_command(text);
    if (!again || !(*again == *command)) std::abort();
    return 0;
}

// Seeds: every line of the sample game's line files and scripts.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::Seeds seeds;
    if (std::getenv("VASK_FUZZ_SEEDS")) {
        const auto scratch = std::filesystem::temp_directory_path() / ("vask-fuzz-lines-" + std::to_string(getpid()));
        for (const std::string& file : vask::write_sample_game(scratch)) {
            if (!vask::fuzz::ends_with_any(file, {".qj3"})) continue;
            auto lines = vask::read_line_file(vask::fuzz::read_all(scratch / file), vask::kDefaultScrambleKey);
            if (!lines) continue;
            for (const std::string& line : *lines)
                seeds.emplace_back("line-" + std::to_string(seeds.size()), vask::fuzz::Bytes(line.begin(), line.end()));
        }
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    vask::fuzz::init_fuzz_target(argc, argv, 4096, {}, seeds);
    return 0;
}
