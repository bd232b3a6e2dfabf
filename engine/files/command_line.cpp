/*
 * Splits the program's arguments into options and values, and keeps a snapshot of the process's
 * surroundings. read_command_line, find_arg_value and help_or_version all go through
 * walk_arguments, so they agree on which argument is an option and which is a value. Values are
 * not checked here: they stay text for the code that uses them. The snapshot is one process-wide
 * ProcessEnv behind a lock, given by set_process_env or captured at the first request.
 */
#include "engine/files/command_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "platform/sys.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

#ifndef VASK_VERSION
// Used when the build does not define a version.
#define VASK_VERSION "unknown"
#endif

// The README's command line, one line per option.
constexpr std::string_view kUsage = R"(usage: vask [options]
       vask --pack <installed game folder> <output.exe>

  --data <folder>          the installed game folder
  --scene <name>           go straight to that scene once the game loads
  --config-dir <folder>    keep progress (users.qj3) and options (settings.ini) there
  --progress <preset>      a ready-made progress: fresh, complete, unlocked, ending, almost:<area 0-4>
  --no-focus-pause         keep running while the window is in the background
  --pack <folder> <exe>    (first argument only) write a copy that carries the game folder
  --help, -h               this text;  --version: the version

Scripted runs (times: seconds, +seconds after the previous scene-anchored input,
a scene, or a scene+seconds; points in the game's 640 x 480 picture):
  --state launcher|loading|playing   skip the intro card, or the launcher too
  --click x,y@time                   a click; --down, --up, --move the same way
  --key name@time                    a key (up, down, left, right, space, enter, esc, alt, a letter,
                                     a digit) or keys held together (alt+enter)
  --shot file.png@time               a screenshot at that time
  --screenshot file.png              a screenshot at --at <seconds> (default 2), or --burst <n> of them
  --quit-at <time>                   end the program at that time
  --event "<flow step>"@time         a flow step, as the game's files write them
  --cheat win|lose@time              end the current scene's game as won or lost
  --scroll <pixels>@time, --resize <w>x<h>@time
  --options <digits>                 story, music, captions and sound values
  --user <0-5>                       the user slot
  --trace-events <file>              write the game's events, one per line
  --hitboxes                         draw the actors' and objects' boxes

Without a display: SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VASK_FIXED_DT_MS=16
)";

// Compares whole arguments, so "--hitboxes=1" does not count as --hitboxes.
bool any_equal(std::span<const std::string> args, std::string_view name)
{
    return std::find(args.begin(), args.end(), name) != args.end();
}

template <size_t N>
bool among(const std::string_view (&names)[N], std::string_view a)
{
    return std::find(std::begin(names), std::end(names), a) != std::end(names);
}

// The one walk over the arguments: calls `take(option, value)` for each option
// that takes a value and has one, and `other(argument)` for every other
// argument, in command-line order. An option followed by another option's
// name, or by nothing, takes nothing: the name after it stays an option
// ("--scene --quit-at 4" quits at 4 and names no scene), and a value is never
// read as an option ("--event -h@1" asks for no help).
template <typename Take, typename Other>
void walk_arguments(std::span<const std::string> args, Take take, Other other)
{
    // Index 0 is by convention the program's own path.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // The length is tested before the next argument is looked at; an option at the very end
        // therefore goes to other.
        if ((among(kSingleOptions, a) || among(kInputOptions, a)) && i + 1 < args.size() &&
            !is_option_name(args[i + 1])) {
            take(a, args[i + 1]);
            // Steps over the value so that it is not looked at as an argument itself. In "vask
            // --scene attic --hitboxes", index 1 takes "attic" and the loop goes on at index 3.
            ++i;
        } else {
            other(a);
        }
    }
}

template <typename Take>
void each_option_value(std::span<const std::string> args, Take take)
{
    walk_arguments(args, take, [](std::string_view) {});
}

}  // namespace

// walk_arguments uses this to refuse a name as a value. An option missing from all three lists
// could be swallowed as the value of the option before it.
bool is_option_name(std::string_view a)
{
    return among(kFlagOptions, a) || among(kSingleOptions, a) || among(kInputOptions, a);
}

CommandLine read_command_line(std::span<const std::string> args)
{
    CommandLine out;
    out.args.assign(args.begin(), args.end());
    // Pairs each field of out with its option. A new option needs a row here and its name in
    // kSingleOptions, since the walk offers no values for names outside its lists.
    const std::pair<std::optional<std::string>*, std::string_view> singles[] = {
        {&out.data, "--data"},
        {&out.scene, "--scene"},
        {&out.config_dir, "--config-dir"},
        {&out.progress, "--progress"},
        {&out.options, "--options"},
        {&out.user, "--user"},
        {&out.state, "--state"},
        {&out.trace_events, "--trace-events"},
        {&out.screenshot, "--screenshot"},
        {&out.at, "--at"},
        {&out.burst, "--burst"},
        {&out.quit_at, "--quit-at"},
    };
    each_option_value(args, [&](std::string_view option, const std::string& value) {
        // Inputs may repeat, and each one is kept in command-line order.
        if (among(kInputOptions, option)) {
            out.inputs.emplace_back(std::string(option), value);
            return;
        }
        // singles keeps every occurrence, while the field keeps the first: "--at 1 --at 3" leaves
        // at as "1" and puts both pairs into singles.
        out.singles.emplace_back(std::string(option), value);
        for (const auto& [field, name] : singles)
            if (name == option && !*field) *field = value;
    });
    out.no_focus_pause = any_equal(args, "--no-focus-pause");
    out.hitboxes = any_equal(args, "--hitboxes");
    return out;
}

const std::string* ProcessEnv::var(std::string_view name) const
{
    // The pointer leads into vars, so it holds only as long as that entry stays there.
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
}

ProcessEnv ProcessEnv::capture(std::vector<std::string> args, std::optional<fs::path> exe, std::optional<uint32_t> uid)
{
    ProcessEnv env;
    env.args = std::move(args);
    // Only these variables are copied. In a captured environment var() gives null for any other
    // name, even if the process has it set, so a new variable must be added here.
    for (const char* name : {"VASK_DATA", "APPDATA", "XDG_CONFIG_HOME", "HOME", "VASK_ACTOR_TRACE", "VASK_LOOK_TRACE",
                             "VASK_BOX_DEBUG", "VASK_NO_CHARS"}) {
        if (auto v = environment_variable(name)) env.vars.emplace(name, std::move(*v));
    }
    env.exe = std::move(exe);
    // The error_code overloads report failure without throwing; a folder that cannot be determined
    // leaves its field unset. Each call sets ec anew, so one failure does not affect the other.
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec) env.cwd = cwd;
    fs::path tmp = fs::temp_directory_path(ec);
    if (!ec) env.temp_dir = tmp;
    env.uid = uid;
    return env;
}

namespace {

// Guards g_env, including its first capture, so that two threads asking at once do not both fill
// it.
std::mutex g_env_lock;
std::optional<ProcessEnv> g_env;

}  // namespace

// Belongs before the first process_env() call; until it runs, callers get the fallback capture,
// which has no arguments, executable path or user id.
void set_process_env(ProcessEnv env)
{
    std::lock_guard guard(g_env_lock);
    g_env = std::move(env);
}

const ProcessEnv& process_env()
{
    std::lock_guard guard(g_env_lock);
    // Captured once and then kept, so later changes to the process's variables or working
    // directory do not show up.
    if (!g_env) g_env = ProcessEnv::capture({}, std::nullopt, std::nullopt);
    return *g_env;
}

std::optional<std::string> help_or_version(std::span<const std::string> args)
{
    std::optional<std::string> out;
    walk_arguments(
        args, [](std::string_view, const std::string&) {},
        [&](std::string_view a) {
            // The first request wins: "--version --help" gives the version. Option values never
            // get here, because the walk hands them to the other callback.
            if (out) return;
            if (a == "--help" || a == "-h") out = std::string(kUsage);
            if (a == "--version") out = fmt::format("vask {}\n", VASK_VERSION);
        });
    return out;
}

std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name)
{
    std::optional<std::string> found;
    each_option_value(args, [&](std::string_view option, const std::string& value) {
        // The first occurrence wins, as with the fields of CommandLine. A name that takes no value
        // is never offered here, so the result for it is none.
        if (option == name && !found) found = value;
    });
    return found;
}

}  // namespace vask
