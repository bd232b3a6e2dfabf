// The process's arguments and environment as the entry captures them, and the
// one reader of the command line: every option the program knows, listed
// once, and what each one says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vask {

// What the program reads from the process: arguments, environment variables
// and folders. The entry fills it once at start (the platform knows the executable).
struct ProcessEnv {
    std::vector<std::string> args;  // every argument, the program name first
    // Environment variables that are set (an empty value counts as set); only
    // valid Unicode values are listed.
    std::map<std::string, std::string, std::less<>> vars;
    std::optional<std::filesystem::path> exe;  // the running executable
    std::optional<std::filesystem::path> cwd;  // the working directory
    std::filesystem::path temp_dir;            // the system's temporary folder
    std::optional<uint32_t> uid;               // the user id on POSIX systems, none on Windows

    const std::string* var(std::string_view name) const;

    // The variables the program reads, from the real environment; the
    // working and temporary folders from the standard library.
    static ProcessEnv capture(std::vector<std::string> args, std::optional<std::filesystem::path> exe,
                              std::optional<uint32_t> uid);
};

// Process-wide: the entry stores the process's ProcessEnv once at start.
// Without that (a test program), the real environment with no arguments.
void set_process_env(ProcessEnv env);
const ProcessEnv& process_env();

// The value of the first occurrence of the option `name` that has one: the
// argument after it, unless that is the last argument's absence or another
// option's name.
std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name);

// The options without a value.
inline constexpr std::string_view kFlagOptions[] = {"--no-focus-pause", "--hitboxes"};
// Options read once, by their first occurrence.
inline constexpr std::string_view kSingleOptions[] = {"--data",       "--scene", "--config-dir", "--progress",
                                                      "--options",    "--user",  "--state",      "--trace-events",
                                                      "--screenshot", "--at",    "--burst",      "--quit-at"};
// Options that may repeat, each with a "value@time" argument (the scripted inputs).
inline constexpr std::string_view kInputOptions[] = {"--click", "--down",  "--up",    "--move",   "--key",
                                                     "--shot",  "--cheat", "--event", "--scroll", "--resize"};

// The usage text for --help (or -h) or the version line for --version, when
// the command line asks for either; none otherwise.
std::optional<std::string> help_or_version(std::span<const std::string> args);

// Whether `a` is the name of an option the program knows.
bool is_option_name(std::string_view a);

// The command line as the program reads it.
struct CommandLine {
    std::vector<std::string> args;  // every argument, the program name first
    // Each single-value option's first value (find_arg_value); none when the
    // option is absent or never followed by a value.
    std::optional<std::string> data, scene, config_dir, progress, options, user, state, trace_events, screenshot, at,
        burst, quit_at;
    // Every single-value option with its value, in command-line order, so that
    // a consumer that checks values can take the first usable one.
    std::vector<std::pair<std::string, std::string>> singles;
    // Whether any argument is exactly the flag.
    bool no_focus_pause = false;
    bool hitboxes = false;
    // Every scripted-input option with its value, in command-line order (one
    // without a value is left out).
    std::vector<std::pair<std::string, std::string>> inputs;
};

CommandLine read_command_line(std::span<const std::string> args);

}  // namespace vask
