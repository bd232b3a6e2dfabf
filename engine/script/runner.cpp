#include "engine/script/runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "engine/core/components.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/files/vfs.hpp"
#include "engine/world_engine/script_actors.hpp"
#include "logic/actors/world.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr std::string_view kScriptRunnerLog = "vask::script";

}  // namespace

void start_script(World& world, std::string_view name, std::string_view second)
{
    const auto* running = world.get_resource<const ScriptRunner>();
    if (world.has_resource<ScriptStepping>() || (running && !running->done)) {
        log_debug(kScriptRunnerLog, "script {} ignored: another script is running", name);
        return;
    }
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs) return;
    const auto* scene = world.get_resource<const CurrentScene>();
    const std::string scene_name = scene ? scene->name : std::string();

    std::optional<std::vector<ScriptCommand>> commands;
    if (auto bytes = vfs_read(*vfs, fmt::format("Scripts/{}.qj3", name))) {
        auto parsed = read_script(*bytes, text_key(world));
        if (parsed)
            commands = std::move(*parsed);
        else
            log_error(kScriptRunnerLog, "script {}: {}", name, parsed.error().to_string());
    }
    if (!commands) {
        log_warn(kScriptRunnerLog, "script {} not found", name);
        return;
    }

    std::vector<std::string> candidates{scene_name};
    for (std::string& c : text_name_candidates(name)) candidates.push_back(std::move(c));

    ScriptRunner runner;
    runner.name = std::string(name);
    runner.commands = std::move(*commands);
    runner.caption_lines = first_caption_file(world, candidates);
    if (!second.empty()) runner.return_scene = std::string(second);
    log_info(kScriptRunnerLog, "script {}: {} commands", name, runner.commands.size());
    trace_event(world, fmt::format("script {} started", name));

    const auto* control = runner.commands.empty() ? nullptr : std::get_if<cmd::Control>(&runner.commands.front());
    runner.character = with_actor_world_script_start(world, control && control->on);
    world.insert_resource(std::move(runner));
}

void set_script_wait(ScriptRunner& runner, World& world, ScriptWait wait)
{
    // An actor whose report is no longer awaited must resume its own script on
    // that report again, or its script stalls.
    if (std::holds_alternative<waits::ActorReport>(runner.wait)) {
        clear_awaited_actor_report(world);
    }
    runner.wait = std::move(wait);
}

void finish_script(ScriptRunner& runner, World& world)
{
    runner.done = true;
    set_script_wait(runner, world, waits::None{});
    (void)with_actor_world_script_end(world);
    log_info(kScriptRunnerLog, "script {} finished", runner.name);
    trace_event(world, fmt::format("script {} finished", runner.name));
}

float script_frame_ms(const World& world)
{
    const double dt = world.resource<const Time<Virtual>>().delta_secs_f64();
    return static_cast<float>(std::trunc(std::min(dt, 0.1) * 1000.0));
}

void drop_script_runner(World& world)
{
    world.commands().remove_resource<ScriptRunner>();
}

std::optional<Entity> find_named_entity(World& world, std::string_view name)
{
    std::optional<Entity> found;
    world.query<const SceneObject>().each([&](Entity e, const SceneObject& object) {
        if (!found && iequals(object.name, name)) found = e;
    });
    return found;
}

std::vector<std::string> first_caption_file(World& world, const std::vector<std::string>& candidates)
{
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs) return {};
    for (const std::string& name : candidates) {
        if (name.empty()) continue;
        if (auto lines = find_text_table(*vfs, fmt::format("Text/{}", name), text_key(world))) return std::move(*lines);
    }
    return {};
}

std::string next_name(std::string_view name)
{
    if (name.empty()) return {};
    std::string bytes(name);
    bytes.back() = static_cast<char>(static_cast<uint8_t>(bytes.back()) + 1);
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const Utf8Char c = decode_utf8_at(bytes, i);
        if (c.valid)
            out.append(bytes, i, c.size);
        else
            append_utf8(out, kReplacementChar);
        i += c.size;
    }
    return out;
}

}  // namespace vask
