// Operating-system services: the only place with POSIX or Win32 calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vask {

// The running executable's path, or none when the system cannot say.
std::optional<std::filesystem::path> executable_path();

// The user's configuration folder: APPDATA, else XDG_CONFIG_HOME, else HOME
// joined with ".config" (a variable counts as set whatever its value); none
// when none of them is set.
std::optional<std::filesystem::path> user_config_home();

// The numeric id of the user running the program; none on Windows, which
// keeps per-user folders apart by other means.
std::optional<uint32_t> current_user_id();

// The process arguments as UTF-8, the program name first. Windows reads them
// from the wide command line, so names outside the ANSI code page survive
// (unpaired surrogates become U+FFFD); elsewhere they are argv's bytes.
std::vector<std::string> process_arguments(int argc, char** argv);

// An environment variable as UTF-8 (the wide environment on Windows); none
// when it is not set. An empty value counts as set.
std::optional<std::string> environment_variable(const char* name);

// Windows: attaches to the parent process's console so a windowed program
// started from a terminal prints there (failure ignored); streams the parent
// redirected to a file or pipe are kept. Elsewhere nothing.
void attach_parent_console();

struct ChildResult {
    int exit_code = -1;         // -1: did not run or did not exit normally
    std::string stdout_text{};  // everything the child wrote to standard output
};

// Runs argv[0] (searched on PATH) with the given arguments, no shell, and
// waits for it. None when it could not be started.
std::optional<ChildResult> run_child(const std::vector<std::string>& argv);

}  // namespace vask
