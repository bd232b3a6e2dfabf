// The harness's start: a jump into a chosen application state, and presets for
// the options, the user slot and the progress.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/files/command_line.hpp"
#include "logic/progress.hpp"

namespace vask {

class World;
enum class AppState : uint8_t;

// --state: "launcher" is Launcher; "loading" and "playing" are Loading; anything else Intro.
AppState debug_state_for(std::string_view text);

// Startup: requests `state`; for Loading it opens the game folder first.
void apply_debug_state(World& world, AppState state);

// The block of a progress preset ("fresh", "complete", "unlocked", "ending",
// "almost:N"; ASCII case ignored); none for any other text.
std::optional<ProgressBlock> progress_preset(std::string_view name);

// --options: the first four characters set Story, Music, Captions and Sound
// (a digit sets its value; anything else leaves the option as it was).
void apply_options_text(std::array<int16_t, 4>& options, std::string_view text);

// --user: a signed decimal 16-bit number in 0..5; none otherwise.
std::optional<int16_t> parse_debug_user(std::string_view text);

// Once the users file is known, applies --options, --user and --progress (in
// that order) from the command line, traces "start options {} user {}" and returns true;
// false, having done nothing, before that. The plugin's system calls it every
// frame until it returns true.
bool apply_debug_start_options(World& world, const CommandLine& line);

}  // namespace vask
