// The game's options (game variables 482 to 488) and settings.ini, which keeps
// them and the user slot between runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vask {

class World;
struct GameState;

// Option i set to v with its side effects (music and sound hooks while
// Playing), then settings.ini saved. -1 for either does nothing.
void set_option(World& world, int32_t i, int32_t v);

// settings.ini: "[Settings]" then Story, Music, Captions, Sound and User.
std::string settings_text(const GameState& state);
// Applies the usable lines of settings.ini text to the options and user slot.
void apply_settings_text(GameState& state, std::string_view text);
// Reads the file at ini_path; a missing or unreadable file keeps the defaults.
void read_settings(GameState& state);
// Writes settings.ini (atomically where the folder allows); WARN on failure.
void save_settings(World& world);

// The debug override (--config-dir, --progress) unchanged, else the user's
// configuration folder + "vask-native"; none without either.
std::optional<std::filesystem::path> config_dir(World& world);

}  // namespace vask
