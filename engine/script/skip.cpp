#include "engine/script/skip.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/av/caption.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/script/interpreter.hpp"
#include "engine/script/runner.hpp"
#include "engine/world_engine/script_actors.hpp"
#include "logic/actors/world.hpp"
#include "logic/factory.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kSkipLog = "vask::script";

// Whether the scene plays a game of its own: then a skip keeps the script's
// own ending instead of leaving the scene.
bool scene_has_logic(World& world, const std::string& scene)
{
    if (const auto level = game_hooks(world).logic_level) return level(world).has_value();
    return open_scene_logic(scene, 0) != nullptr;
}

bool is_closing(const ScriptCommand& command)
{
    return std::holds_alternative<cmd::Transition>(command) || std::holds_alternative<cmd::Scene>(command) ||
           std::holds_alternative<cmd::Script>(command);
}

// The leave target of a scene named like "zrt01a": "zr" + "00"; none without "t0".
std::optional<std::string> leave_target(const std::string& scene)
{
    if (scene.find("t0") == std::string::npos) return std::nullopt;
    const std::string kept = scene.size() > 3 ? scene.substr(0, scene.size() - 3) : std::string();
    return kept + "00";
}

// The closing jump: from before the last command ahead of the closing run to
// that run's first command. False when the script ends in a movie.
bool jump_to_closing_run(ScriptRunner& runner)
{
    const auto& commands = runner.commands;
    if (!commands.empty() && std::holds_alternative<cmd::Movie>(commands.back())) return false;
    size_t run_start = commands.size();
    while (run_start > 0 && is_closing(commands[run_start - 1])) --run_start;
    if (run_start > 0) {
        const auto last_other = static_cast<int64_t>(run_start - 1);
        const int64_t current = static_cast<int64_t>(runner.pc) - 1;
        if (current < last_other) runner.pc = run_start;
    }
    log_info(kSkipLog, "script {}: skipped to command {}", runner.name, runner.pc);
    return true;
}

}  // namespace

void skip_script(World& world)
{
    const auto* peek = world.get_resource<const ScriptRunner>();
    if (!peek || peek->skipped || peek->done || !peek->stepped) return;

    ScriptRunner runner = std::move(*world.take_resource<ScriptRunner>());
    runner.skipped = true;
    const std::string scene = world.resource<const CurrentScene>().name;

    const std::optional<std::string> target = scene_has_logic(world, scene) ? std::nullopt : leave_target(scene);
    if (target) {
        log_info(kSkipLog, "script {}: skipped to {}", runner.name, *target);
        runner.commands = {cmd::Transition{"close", std::nullopt}, cmd::Transition{"nextscene", 3},
                           cmd::Scene{*target}};
        runner.pc = 0;
    } else if (!jump_to_closing_run(runner)) {
        // Refused: the script goes on as it was, its caption with it.
        world.insert_resource(std::move(runner));
        return;
    }

    end_caption(world, false);
    set_script_wait(runner, world, waits::None{});
    clear_awaited_actor_report(world);
    world.insert_resource(ScriptStepping{});
    step_script(world, runner);
    world.remove_resource<ScriptStepping>();
    world.insert_resource(std::move(runner));
}

}  // namespace vask
