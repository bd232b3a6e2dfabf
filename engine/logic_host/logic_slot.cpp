/*
 * Lends the current scene logic to callers for the length of one call. The entry points that
 * change the logic go through with_scene_logic, which empties the slot, runs the operation with a
 * fresh WorldEngine and refills the slot. Pure queries look into the slot in place. While a call
 * is running the slot is empty, so nested calls do nothing and nested queries answer as if the
 * scene had no logic.
 */
#include "engine/logic_host/logic_slot.hpp"

#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

// The logic is held in a local during op, and putting it back overwrites whatever op may have
// placed in the slot.
template <class Op>
void with_scene_logic(World& world, Op&& op)
{
    auto logic = take_scene_logic(world);
    if (!logic) return;
    WorldEngine host(world);
    op(*logic, static_cast<EngineHost&>(host));
    put_scene_logic(world, std::move(logic));
}

}  // namespace

void call_scene_logic(World& world, const std::function<void(SceneLogic&, EngineHost&)>& op)
{
    with_scene_logic(world, op);
}

std::unique_ptr<SceneLogic> take_scene_logic(World& world)
{
    auto* slot = world.get_resource<SceneLogicSlot>();
    // Moving from the unique_ptr leaves null in the slot, so a second take returns null too.
    return slot ? std::move(slot->logic) : nullptr;
}

void put_scene_logic(World& world, std::unique_ptr<SceneLogic> logic)
{
    world.init_resource<SceneLogicSlot>().logic = std::move(logic);
}

bool scene_logic_present(World& world)
{
    const auto* slot = world.get_resource<const SceneLogicSlot>();
    return slot && slot->logic;
}

void scene_logic_good_comment(World& world)
{
    with_scene_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.restart_with_comment(host); });
}

void scene_logic_bad_comment(World& world)
{
    with_scene_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.quit_with_comment(host); });
}

void scene_logic_dialog_result(World& world)
{
    with_scene_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.dialog_result(host); });
}

void clear_scene_base_flag(World& world)
{
    with_scene_logic(world, [](SceneLogic& logic, EngineHost&) { logic.base_mut().end_time = 0.0f; });
}

void halt_player_for_ui(World& world, bool a, bool b)
{
    with_scene_logic(world, [&](SceneLogic& logic, EngineHost&) {
        const SceneBase& base = logic.base();
        const auto mode = static_cast<uint16_t>(base.mode);
        const bool playing_mode = mode == 1 || mode == 5 || mode == 10;
        if (!playing_mode || a || b || base.game_over || logic.finished() || !base.started) return;
        const bool no_pause = mode == 5 && (base.area == 0 || base.area == 2);
        // Mode 5 in area 0 or 2 gets 0; mode 5 in another area, and modes 1 and 10, get 2.5. The
        // actors' controllers see the value at the next hand_over_scene_state.
        logic.base_mut().intro_time = no_pause ? 0.0f : 2.5f;
        with_actor_world_halt(world);
    });
}

void run_scene_function(World& world, int32_t n, int32_t argument)
{
    with_scene_logic(world, [&](SceneLogic& logic, EngineHost& host) { logic.script_function(host, n, argument); });
}

uint8_t logic_condition(World& world, int32_t a, int32_t b)
{
    // The preset 2 survives when the lambda does not run, which is also the case when the question
    // comes from inside a logic call.
    uint8_t answer = 2;
    with_scene_logic(world, [&](SceneLogic& logic, EngineHost& host) { answer = logic.condition(host, a, b) ? 1 : 0; });
    return answer;
}

std::optional<int16_t> logic_level(World& world)
{
    const auto* slot = world.get_resource<const SceneLogicSlot>();
    if (!slot || !slot->logic) return std::nullopt;
    return slot->logic->base().round;
}

void after_movie(World& world)
{
    with_scene_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.movie_finished(host); });
}

}  // namespace vask
