// Shared by the fuzz targets: seed inputs written by our own writers, and an
// input length large enough for whole files.
//
// Call init_fuzz_target from LLVMFuzzerInitialize. With VASK_FUZZ_SEEDS=<folder>
// set, it writes the sample game into a scratch folder, copies the files the
// target reads into <folder> (each through `wrap` when given) with the target's
// own seeds, and removes the scratch folder. Unless the command line sets
// -max_len, it adds one, since libFuzzer would otherwise cap inputs at the
// largest seed.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/sample_game.hpp"

namespace vask::fuzz {

using Bytes = std::vector<uint8_t>;
using Seeds = std::vector<std::pair<std::string, Bytes>>;

inline void write_seed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_all(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline bool ends_with_any(std::string_view name, const std::vector<std::string_view>& endings)
{
    for (std::string_view e : endings) {
        if (name.size() < e.size()) continue;
        bool same = true;
        for (size_t i = 0; i < e.size() && same; ++i) {
            const char a = name[name.size() - e.size() + i];
            same = (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (e[i] >= 'A' && e[i] <= 'Z' ? e[i] - 'A' + 'a' : e[i]);
        }
        if (same) return true;
    }
    return false;
}

// Adds `flag` ("-name=value") to the command line unless it sets -name= itself.
inline void add_default_flag(int* argc, char*** argv, const std::string& flag)
{
    const std::string name = flag.substr(0, flag.find('=') + 1);
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).starts_with(name)) return;
    static std::vector<std::vector<char*>> lists;
    static std::vector<std::string> flags;
    flags.reserve(16);
    flags.push_back(flag);
    auto& args = lists.emplace_back(*argv, *argv + *argc);
    args.insert(args.begin() + 1, flags.back().data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

inline void init_fuzz_target(int* argc, char*** argv, size_t max_len, const std::vector<std::string_view>& endings,
                             const Seeds& own = {}, const std::function<Bytes(Bytes)>& wrap = {})
{
    if (const char* folder = std::getenv("VASK_FUZZ_SEEDS")) {
        const std::filesystem::path out(folder);
        std::filesystem::create_directories(out);
        for (const auto& [name, bytes] : own) write_seed(out, name, bytes);
        if (!endings.empty()) {
            const auto scratch =
                std::filesystem::temp_directory_path() / ("vask-fuzz-sample-" + std::to_string(getpid()));
            for (const std::string& file : write_sample_game(scratch)) {
                if (!ends_with_any(file, endings)) continue;
                std::string name = "sample-" + file;
                for (char& c : name)
                    if (c == '/') c = '_';
                Bytes bytes = read_all(scratch / file);
                write_seed(out, name, wrap ? wrap(std::move(bytes)) : bytes);
            }
            std::error_code ec;
            std::filesystem::remove_all(scratch, ec);
        }
    }
    add_default_flag(argc, argv, "-max_len=" + std::to_string(max_len));
}

}  // namespace vask::fuzz
