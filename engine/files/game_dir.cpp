#include "engine/files/game_dir.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "base/utf8.hpp"
#include "base/utf8_path.hpp"
#include "platform/sys.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

// The longest name of one file or folder most systems allow (bytes on POSIX,
// UTF-16 units on Windows; the two agree for the ASCII names that reach it).
constexpr size_t kLongestName = 255;

bool is_regular_following_links(const fs::path& p)
{
    std::error_code ec;
    auto st = fs::status(p, ec);
    return !ec && fs::is_regular_file(st);
}

bool is_directory_following_links(const fs::path& p)
{
    std::error_code ec;
    auto st = fs::status(p, ec);
    return !ec && fs::is_directory(st);
}

// The parent folder, ignoring trailing separators ("a/b/" -> "a"); none for a
// root or a single relative name.
std::optional<fs::path> parent_of(const fs::path& p)
{
    fs::path q = p;
    while (!q.has_filename() && q.has_relative_path()) q = q.parent_path();
    if (!q.has_relative_path()) return std::nullopt;
    fs::path parent = q.parent_path();
    if (parent.empty()) return std::nullopt;
    return parent;
}

// The six folders tried around one starting folder: the folder itself, its
// game_files, and game_files in up to four of its ancestors.
void add_near(std::vector<fs::path>& out, const fs::path& start)
{
    out.push_back(start);
    out.push_back(start / "game_files");
    fs::path p = start;
    for (int i = 0; i < 4; ++i) {
        auto parent = parent_of(p);
        if (!parent) break;
        p = *parent;
        out.push_back(p / "game_files");
    }
}

}  // namespace

bool is_game_dir(const fs::path& folder)
{
    return is_regular_following_links(folder / "qj3.omt") && is_directory_following_links(folder / "Scenes") &&
           is_directory_following_links(folder / "Sceneart");
}

std::optional<fs::path> native_config_dir(const ProcessEnv& env)
{
    if (const std::string* v = env.var("APPDATA")) return path_from_utf8(*v) / "vask-native";
    if (const std::string* v = env.var("XDG_CONFIG_HOME")) return path_from_utf8(*v) / "vask-native";
    if (const std::string* v = env.var("HOME")) return path_from_utf8(*v) / ".config" / "vask-native";
    return std::nullopt;
}

std::optional<fs::path> settings_path(const ProcessEnv& env)
{
    auto dir = native_config_dir(env);
    if (!dir) return std::nullopt;
    return *dir / "settings.txt";
}

std::optional<std::string> parse_settings_game_dir(std::string_view text)
{
    constexpr std::string_view kKey = "game_dir=";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(kKey)) return std::string(line.substr(kKey.size()));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<fs::path> find_game_dir(const ProcessEnv& env)
{
    std::vector<fs::path> candidates;
    if (auto data = read_command_line(env.args).data) candidates.push_back(path_from_utf8(*data));
    if (const std::string* v = env.var("VASK_DATA"); v && is_valid_utf8(*v)) candidates.push_back(path_from_utf8(*v));
    if (auto settings = settings_path(env)) {
        if (auto bytes = read_file_bytes(*settings)) {
            std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            if (is_valid_utf8(text)) {
                if (auto dir = parse_settings_game_dir(text)) candidates.push_back(path_from_utf8(*dir));
            }
        }
    }
    if (env.exe) {
        if (auto e = parent_of(*env.exe)) add_near(candidates, *e);
    }
    if (env.cwd) add_near(candidates, *env.cwd);

    for (const fs::path& c : candidates)
        if (is_game_dir(c)) return c;
    return std::nullopt;
}

std::optional<std::string> unreachable_folder_reason(const fs::path& folder)
{
    std::error_code ec;
    (void)fs::status(folder, ec);
    if (!ec) return std::nullopt;
    if (ec == std::errc::no_such_file_or_directory) return std::string("no such folder");
    if (ec == std::errc::filename_too_long) {
        // The whole path past the system's limit, or one name in it too long.
        const std::string text = path_text(folder);
        for (const fs::path& part : folder)
            if (path_text(part).size() > kLongestName)
                return std::string("a name in the path is too long for this system");
        return fmt::format("the path is too long for this system ({} characters)", text.size());
    }
    return ec.message();
}

std::optional<std::string> game_dir_problem(const fs::path& folder)
{
    if (auto unreachable = unreachable_folder_reason(folder)) return unreachable;
    if (!is_game_dir(folder))
        return std::string("does not look like the installed game (expected qj3.omt, Scenes/, Sceneart/)");
    return std::nullopt;
}

StartFolder start_game_folder(const ProcessEnv& env)
{
    StartFolder out;
    out.path = find_game_dir(env);
    const auto data = read_command_line(env.args).data;
    if (!data) return out;
    const fs::path given = path_from_utf8(*data);
    const auto problem = game_dir_problem(given);
    if (!problem) return out;
    out.problem = fmt::format("--data {}: {}", path_text(given), *problem);
    if (out.path)
        *out.problem += fmt::format("; using {}", path_text(*out.path));
    else
        out.path = given;
    return out;
}

namespace {

// The scene files a scene needs before anything of it can show; none when both are there.
std::optional<std::string> missing_scene_file(const Vfs& data, std::string_view scene)
{
    for (const std::string& path : {fmt::format("Scenes/{}.scn3", scene), fmt::format("Sceneart/{}.omt", scene)})
        if (!vfs_exists(data, path)) return path;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> incomplete_game_reason(const Vfs& data)
{
    // The boot chain ends in menu01: without it the player would face a black screen.
    if (auto missing = missing_scene_file(data, "menu01"))
        return fmt::format("not the whole game: {} is missing", *missing);
    return std::nullopt;
}

std::optional<std::string> unplayable_folder_reason(const fs::path& folder)
{
    if (auto problem = game_dir_problem(folder)) return problem;
    auto data = open_game_data(folder);
    if (!data) return data.error();
    return incomplete_game_reason(*data);
}

std::optional<std::string> start_refusal(const ProcessEnv& env, const Vfs* embedded)
{
    return start_refusal(env, read_command_line(env.args), embedded);
}

std::optional<std::string> start_refusal(const ProcessEnv& env, const CommandLine& line, const Vfs* embedded)
{
    const bool at_once = line.state == "loading" || line.state == "playing";
    if (!line.data && !line.scene && !at_once && !embedded) return std::nullopt;
    std::optional<fs::path> folder;
    if (line.data) {
        const fs::path given = path_from_utf8(*line.data);
        if (const auto problem = game_dir_problem(given))
            return fmt::format("--data {}: {}", path_text(given), *problem);
        folder = given;
    } else if (!embedded) {
        folder = find_game_dir(env);
    }
    std::optional<Vfs> opened;
    const Vfs* data = embedded;
    std::string where = "the game data built into this program";
    if (!data && folder) {
        auto vfs = open_game_data(*folder);
        if (!vfs) return fmt::format("{}: {}", path_text(*folder), vfs.error());
        opened = std::move(*vfs);
        data = &*opened;
        where = path_text(*folder);
    }
    if (!data) {
        // The launcher asks for the folder; a run that skips it has nothing to play.
        if (!at_once) return std::nullopt;
        return fmt::format("--state {}: no game folder found (give --data <installed game folder>)", *line.state);
    }
    if (auto incomplete = incomplete_game_reason(*data)) return fmt::format("{}: {}", where, *incomplete);
    if (line.scene) {
        if (auto missing = missing_scene_file(*data, *line.scene))
            return fmt::format("--scene {}: no such scene in {} ({} is missing)", *line.scene, where, *missing);
    }
    return std::nullopt;
}

SaveGameDirResult save_game_dir(const ProcessEnv& env, const fs::path& folder)
{
    SaveGameDirResult result;
    auto path = settings_path(env);
    if (!path) {
        result.warning = fmt::format("game folder {} not saved: no configuration folder", path_text(folder));
        return result;
    }
    const std::string text = path_text(folder);
    // settings.txt is read line by line; a line break in the path would save a
    // different folder than the one picked.
    if (text.find_first_of("\r\n") != std::string::npos) {
        result.warning = fmt::format("game folder {:?} not saved: the path holds a line break", text);
        return result;
    }
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    const std::string line = fmt::format("game_dir={}\n", text);
    auto r = write_file_replacing(*path, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    if (!r) {
        result.warning = fmt::format("game folder not saved: {}", r.error().text());
        result.error = r.error();
    }
    return result;
}

fs::path normalize_game_dir(const fs::path& folder)
{
    if (is_game_dir(folder)) return folder;
    if (is_game_dir(folder / "game_files")) return folder / "game_files";
    if (auto parent = parent_of(folder); parent && is_game_dir(*parent)) return *parent;
    return folder;
}

std::optional<fs::path> debug_config_dir(const ProcessEnv& env, std::string* refusal)
{
    const CommandLine line = read_command_line(env.args);
    if (line.config_dir) return path_from_utf8(*line.config_dir);
    // Whatever follows --progress, even another option that leaves it without
    // a preset: the user asked for a debug run, and the real progress and
    // settings must stay out of it.
    const auto progress = std::find(env.args.begin() + std::min<size_t>(1, env.args.size()), env.args.end(),
                                    std::string_view("--progress"));
    if (progress == env.args.end() || progress + 1 == env.args.end()) return std::nullopt;

    // A shared temporary folder: the folder is the user's own and private, so
    // another user cannot plant or read the progress presets.
    const fs::path dir = env.temp_dir / (env.uid ? fmt::format("vask-debug-{}", *env.uid) : std::string("vask-debug"));
    auto refuse = [&](std::string why) -> std::optional<fs::path> {
        if (refusal) *refusal = fmt::format("debug folder {} refused: {}", path_text(dir), why);
        return std::nullopt;
    };
    std::error_code ec;
    auto st = fs::symlink_status(dir, ec);
    if (fs::is_symlink(st)) return refuse("it is a link");
    if (!fs::exists(st)) {
        fs::create_directory(dir, ec);
        if (ec) return refuse(ec.message());
        st = fs::symlink_status(dir, ec);
    }
    if (!fs::is_directory(st)) return refuse("it is not a folder");
    // Only the owner may change the permissions, so this also refuses a folder
    // that belongs to someone else.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return refuse(ec.message());
    return dir;
}

}  // namespace vask
