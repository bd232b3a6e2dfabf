/*
 * Gives a test a folder of its own for the lifetime of a ScratchDir, and helpers that write and
 * read files. Making the folder may throw, while removing it swallows errors because that happens
 * in a destructor. Both the byte overload and the game folder go through the text overload of
 * write_test_file, which creates parent folders.
 */
#include "tools/pack_fixture.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vask {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view name)
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("VASK_TEST_TMP");
    // A variable that is set but empty counts as unset.
    fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path() / "vask-test";
    // Test programs may run side by side: the process start time keeps them apart.
    static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter separates folders within one process: two named "a" end in -0 and -1.
    path_ = root / fmt::format("{}-{}-{}", name, stamp, counter++);
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Tests may leave read-only folders behind; open them up first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Runs before the iterator descends into the folder, so its contents can be listed. Links
        // are skipped because permissions would change their target.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void write_test_file(const fs::path& path, std::string_view bytes)
{
    // A bare file name has an empty parent path, which cannot be created.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_test_file(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    write_test_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> read_test_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_test_game_folder(const fs::path& folder)
{
    write_test_file(folder / "qj3.omt", "0MF2");
    fs::create_directories(folder / "Scenes");
    fs::create_directories(folder / "Sceneart");
}

}  // namespace vask
