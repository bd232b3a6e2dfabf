// Scratch folders and small game folders on disk, for tests of the file layer,
// the pack and the users file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

// A fresh, empty folder under VASK_TEST_TMP (or the system's temporary folder),
// removed again when the value goes.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

// Writes the file, creating its folders.
void write_test_file(const std::filesystem::path& path, std::string_view bytes);
void write_test_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_test_file(const std::filesystem::path& path);

// The least that passes as an installed game: qj3.omt, Scenes/, Sceneart/.
void make_test_game_folder(const std::filesystem::path& folder);

}  // namespace vask
