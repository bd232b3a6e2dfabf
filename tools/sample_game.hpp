// A small synthetic game folder written entirely with our own writers, so the
// program can be started, shown and tested without an installed game. It holds
// coloured shapes, text drawn with its own font, tones, tiny movies and the
// sample models, under the names and layout the game reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vask {

// The scenes the sample game holds, in the order they are written.
const std::vector<std::string>& sample_game_scenes();

// Writes the whole folder (creating it), replacing files of the same names.
// The output is the same, byte for byte, on every run. Returns the written
// files as paths relative to the folder with '/' separators, sorted.
// Throws std::filesystem::filesystem_error or std::runtime_error when a file
// cannot be written.
std::vector<std::string> write_sample_game(const std::filesystem::path& folder);

}  // namespace vask
