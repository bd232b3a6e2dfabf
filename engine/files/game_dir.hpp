// Finding the installed game folder and remembering the one the user picked
// in `settings.txt`. Every operation takes the process's arguments,
// environment and folders (`ProcessEnv`), so nothing here needs real process
// state to test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "engine/files/command_line.hpp"
#include "engine/files/vfs.hpp"

namespace vask {

// The game folder found at start, or none; the launcher may replace it.
struct GameFolder {
    std::optional<std::filesystem::path> path;
};

// Holds the qj3.omt file and the Scenes and Sceneart folders (links followed).
bool is_game_dir(const std::filesystem::path& folder);

// The user's configuration folder + "vask-native": APPDATA, else
// XDG_CONFIG_HOME, else HOME/.config; none when none is set. No debug override.
std::optional<std::filesystem::path> native_config_dir(const ProcessEnv& env);

// native_config_dir + "settings.txt", or none.
std::optional<std::filesystem::path> settings_path(const ProcessEnv& env);

// The folder of the first "game_dir=" line of settings.txt text (LF or CRLF
// lines; the rest of the line, untrimmed).
std::optional<std::string> parse_settings_game_dir(std::string_view text);

// The first game folder among --data, VASK_DATA, settings.txt and the folders
// around the executable and the working directory; the path as built.
std::optional<std::filesystem::path> find_game_dir(const ProcessEnv& env);

// Why a folder cannot be looked into at all: "no such folder", "the path is
// too long for this system (4540 characters)", "a name in the path is too long
// for this system", or the system's reason; none when it can be (whatever it
// holds).
std::optional<std::string> unreachable_folder_reason(const std::filesystem::path& folder);

// Why `folder` is not a game folder: unreachable_folder_reason's, or "does not
// look like the installed game (...)"; none when it is. Looks only at the
// folder's top, so it may be asked every frame.
std::optional<std::string> game_dir_problem(const std::filesystem::path& folder);

// Why the game data cannot start: "not the whole game: Sceneart/menu01.omt is
// missing" when the first scene's files are not there; none when they are.
std::optional<std::string> incomplete_game_reason(const Vfs& data);

// Why the game in `folder` cannot start: game_dir_problem's reason, the reason
// the folder cannot be opened, or incomplete_game_reason's; none when it can.
// Reads the whole folder's listing.
std::optional<std::string> unplayable_folder_reason(const std::filesystem::path& folder);

// The game folder at start: find_game_dir's. When --data names a folder that
// is not a game folder, `problem` says so; when the search then finds nothing,
// the --data folder is kept, so the launcher names it and says why it cannot
// play it.
struct StartFolder {
    std::optional<std::filesystem::path> path;
    std::optional<std::string> problem;
};
StartFolder start_game_folder(const ProcessEnv& env);

// Why the game cannot start as the command line asks, so that the program
// ends with the reason instead of showing a black screen: --data naming a
// folder that is not the game; game data (`embedded`, else the folder found)
// lacking the first scene, menu01; --scene naming a scene the data lacks;
// --state loading or playing with no game data at all. None when it can start,
// and when nothing asks for the game at once (the launcher then says what is
// wrong with the folder). `line` is env.args as read_command_line reads them;
// without it they are read here.
std::optional<std::string> start_refusal(const ProcessEnv& env, const CommandLine& line, const Vfs* embedded);
std::optional<std::string> start_refusal(const ProcessEnv& env, const Vfs* embedded);

// The outcome of remembering a folder: an error when the write failed; a
// warning text when nothing was saved for another reason (the caller logs it
// at WARN).
struct SaveGameDirResult {
    std::optional<IoError> error;
    std::optional<std::string> warning;
};

// Writes "game_dir={}\n" to settings.txt, replacing it atomically. Nothing is
// saved without a configuration folder or for a path holding CR or LF (such a
// line could not be read back); both give a warning, as does a failed write.
SaveGameDirResult save_game_dir(const ProcessEnv& env, const std::filesystem::path& folder);

// The game folder for a folder the user pointed at: itself, its game_files
// folder, or its parent, whichever is a game folder first; else unchanged.
std::filesystem::path normalize_game_dir(const std::filesystem::path& folder);

// The debug configuration folder: the argument after --config-dir; else, when
// --progress is followed by any argument (another option too), the per-user
// folder "vask-debug-<uid>" (POSIX) or "vask-debug" (Windows) in the temporary
// folder, created private to the user; none when neither is given, or when
// that folder is a link or cannot be made private (`refusal` then says why).
std::optional<std::filesystem::path> debug_config_dir(const ProcessEnv& env, std::string* refusal = nullptr);

}  // namespace vask
