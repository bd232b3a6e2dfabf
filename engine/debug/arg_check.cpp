#include "engine/debug/arg_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "engine/debug/args.hpp"
#include "engine/debug/presets.hpp"
#include "engine/files/command_line.hpp"

namespace vask {

namespace {

template <size_t N>
bool among(const std::string_view (&names)[N], std::string_view a)
{
    return std::find(std::begin(names), std::end(names), a) != std::end(names);
}

// Why `value` is no use to the single-value option `option`; none when it is.
std::optional<std::string> single_value_problem(std::string_view option, std::string_view value)
{
    if (option == "--at" && !parse_debug_float(value)) return "not a number of seconds";
    if (option == "--burst" && !parse_decimal<uint32_t>(value, false)) return "not a count";
    if (option == "--quit-at") return debug_time_problem(value);
    if (option == "--state" && value != "launcher" && value != "loading" && value != "playing")
        return "not launcher, loading or playing";
    if (option == "--user" && !parse_debug_user(value)) return "not a user slot from 0 to 5";
    if (option == "--progress" && !progress_preset(value))
        return fmt::format("not a preset: fresh, complete, unlocked, ending or almost:<area 0-{}>", kAreaCount - 1);
    // Other characters keep their option as it was ("-1-0"), so only a value
    // without any digit or beyond the four options is surely a mistake.
    if (option == "--options" &&
        (value.size() > 4 || std::none_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return "not up to four characters, digits setting story, music, captions and sound";
    return std::nullopt;
}

// The value a screenshot option falls back to when none of its values is usable.
std::optional<std::string_view> fallback_value(std::string_view option)
{
    if (option == "--at") return "2";
    if (option == "--burst") return "1";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> first_usable_value(const CommandLine& line, std::string_view option)
{
    for (const auto& [name, value] : line.singles)
        if (name == option && !single_value_problem(name, value)) return value;
    return std::nullopt;
}

void use_first_usable_values(CommandLine& line)
{
    line.at = first_usable_value(line, "--at");
    line.burst = first_usable_value(line, "--burst");
    line.quit_at = first_usable_value(line, "--quit-at");
    line.state = first_usable_value(line, "--state");
    line.user = first_usable_value(line, "--user");
    line.options = first_usable_value(line, "--options");
    line.progress = first_usable_value(line, "--progress");
}

std::vector<std::string> check_command_line(std::span<const std::string> args)
{
    std::vector<std::string> out;
    std::set<std::string_view> seen;
    const CommandLine line = read_command_line(args);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (among(kFlagOptions, a)) continue;
        const bool single = among(kSingleOptions, a);
        if (!single && !among(kInputOptions, a)) {
            if (a == "--pack")
                out.push_back("ignored --pack: it must come first (vask --pack <game folder> <output.exe>)");
            else if (a.starts_with('-'))
                out.push_back(fmt::format("ignored {}: unknown option", a));
            else
                out.push_back(fmt::format("ignored {}: not an option, nor the value of one", a));
            continue;
        }
        if (i + 1 >= args.size()) {
            out.push_back(fmt::format("ignored {}: it needs a value", a));
            continue;
        }
        const std::string_view value = args[i + 1];
        if (is_option_name(value)) {
            // The option would take the next option as its value.
            out.push_back(fmt::format("ignored {}: it needs a value before {}", a, value));
            continue;
        }
        ++i;
        if (single) {
            const auto why = single_value_problem(a, value);
            // A rejected value of these does not take the place of a later one.
            if (why && among(kFirstUsableOptions, a)) {
                // The screenshot options name the value used in its place: a later one or their default.
                if (const auto fallback = fallback_value(a)) {
                    const auto used = first_usable_value(line, a);
                    out.push_back(fmt::format("ignored {} {}: {} ({} is used)", a, value, *why,
                                              used ? std::string_view(*used) : *fallback));
                } else {
                    out.push_back(fmt::format("ignored {} {}: {}", a, value, *why));
                }
            } else if (!seen.insert(a).second) {
                out.push_back(fmt::format("ignored {} {}: only the first {} counts", a, value, a));
            }
            continue;
        }
        const size_t at = value.rfind('@');
        if (at == std::string_view::npos) {
            out.push_back(fmt::format("ignored {} {}: no @time", a, value));
        } else if (const auto why = debug_time_problem(value.substr(at + 1))) {
            out.push_back(fmt::format("ignored {} {}: {} is {}", a, value, value.substr(at + 1), *why));
        }
    }
    return out;
}

}  // namespace vask
