#include "engine/files/command_line.hpp"

#include <algorithm>
#include <mutex>

#include "platform/sys.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

bool any_equal(std::span<const std::string> args, std::string_view name)
{
    return std::find(args.begin(), args.end(), name) != args.end();
}

}  // namespace

CommandLine read_command_line(std::span<const std::string> args)
{
    CommandLine out;
    out.args.assign(args.begin(), args.end());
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
    for (const auto& [value, name] : singles) *value = find_arg_value(args, name);
    out.no_focus_pause = any_equal(args, "--no-focus-pause");
    out.hitboxes = any_equal(args, "--hitboxes");
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (std::find(std::begin(kInputOptions), std::end(kInputOptions), args[i]) != std::end(kInputOptions))
            out.inputs.emplace_back(args[i], args[i + 1]);
    }
    return out;
}

const std::string* ProcessEnv::var(std::string_view name) const
{
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
}

ProcessEnv ProcessEnv::capture(std::vector<std::string> args, std::optional<fs::path> exe, std::optional<uint32_t> uid)
{
    ProcessEnv env;
    env.args = std::move(args);
    for (const char* name : {"VASK_DATA", "APPDATA", "XDG_CONFIG_HOME", "HOME", "VASK_ACTOR_TRACE", "VASK_LOOK_TRACE",
                             "VASK_BOX_DEBUG", "VASK_NO_CHARS"}) {
        if (auto v = environment_variable(name)) env.vars.emplace(name, std::move(*v));
    }
    env.exe = std::move(exe);
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec) env.cwd = cwd;
    fs::path tmp = fs::temp_directory_path(ec);
    if (!ec) env.temp_dir = tmp;
    env.uid = uid;
    return env;
}

namespace {

std::mutex g_env_lock;
std::optional<ProcessEnv> g_env;

}  // namespace

void set_process_env(ProcessEnv env)
{
    std::lock_guard guard(g_env_lock);
    g_env = std::move(env);
}

const ProcessEnv& process_env()
{
    std::lock_guard guard(g_env_lock);
    if (!g_env) g_env = ProcessEnv::capture({}, std::nullopt, std::nullopt);
    return *g_env;
}

std::optional<std::string> find_arg_value(std::span<const std::string> args, std::string_view name)
{
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

}  // namespace vask
