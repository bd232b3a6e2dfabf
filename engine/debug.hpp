// Debug tooling shared with the rest of the game: command-line option values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vask {

// The argument after the first argument equal to `name`; none when `name` is
// absent or is the last argument.
std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name);

// The same over the process's arguments (set_process_env, engine/game_dir.hpp).
std::optional<std::string> find_arg_value(std::string_view name);

}  // namespace vask
