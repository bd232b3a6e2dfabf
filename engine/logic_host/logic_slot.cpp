#include "engine/logic_host.hpp"

#include "engine/canvas.hpp"
#include "engine/game_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {
constexpr std::string_view kLog = "vask::logic_host";
}

std::unique_ptr<SceneLogic> take_scene_logic(World& world)
{
    auto* slot = world.get_resource<SceneLogicSlot>();
    return slot ? std::move(slot->logic) : nullptr;
}

void put_scene_logic(World& world, std::unique_ptr<SceneLogic> logic)
{
    world.init_resource<SceneLogicSlot>().logic = std::move(logic);
}

void run_scene_function(World& world, int32_t n, int32_t argument)
{
    auto logic = take_scene_logic(world);
    if (!logic) return;
    log_debug(kLog, "function {} {}: no engine host yet", n, argument);
    put_scene_logic(world, std::move(logic));
}

uint8_t logic_condition(World& world, int32_t a, int32_t b)
{
    auto logic = take_scene_logic(world);
    if (!logic) return 2;
    log_debug(kLog, "condition {} {}: no engine host yet", a, b);
    put_scene_logic(world, std::move(logic));
    return 2;
}

std::optional<int16_t> logic_level(World& world)
{
    const auto* slot = world.get_resource<const SceneLogicSlot>();
    if (!slot || !slot->logic) return std::nullopt;
    return slot->logic->base().round;
}

void after_movie(World&) {}

void LogicHostPlugin::build(App& app) const
{
    app.init_resource<SceneLogicSlot>();
    app.add_plugin<CanvasPlugin>();
    GameHooks& hooks = game_hooks_mut(app.world());
    hooks.logic_condition = logic_condition;
    hooks.logic_level = logic_level;
    hooks.after_movie = after_movie;
}

}  // namespace vask
