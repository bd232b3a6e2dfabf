/*
 * Looks up an option's value by exact, case-sensitive match and returns the argument behind it
 * unchecked, even when that is another option's name.
 */
#include "engine/debug.hpp"

#include <algorithm>

#include "engine/game_dir.hpp"

namespace vask {

std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name)
{
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

std::optional<std::string> find_arg_value(std::string_view name)
{
    return find_arg_value(process_env().args, name);
}

}  // namespace vask
