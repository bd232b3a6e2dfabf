// The actor world between logic calls. The engine owns the scene's ActorWorld
// in ActorWorldSlot and lends it out for exactly one call: mark it lent, call
// the logic with a reference to it and a WorldEngine over the same engine
// world, deliver the outfit changes queued meanwhile, take it back. The world
// stays where it is; while it is lent out every other attempt to reach it
// finds none, which keeps nested calls apart (an actor operation of the host
// called from inside actor logic sees no world and takes its fallback).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/logic_components.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/world.hpp"
#include "platform/ecs.hpp"

namespace vask {

// One actor report that scripts wait on.
struct ReportEntry {
    uint64_t seq = 0;  // 1 for the first report after the actors were built
    uint64_t actor = 0;
    std::string text;  // "walk", "anim", ...
};

// An outfit change that arrived while the world was lent out.
struct PendingActorEvent {
    size_t actor = 0;
    std::optional<std::string> outfit;  // model path, none for the base look
};

inline constexpr size_t kMaxActorReports = 64;

// The scene's actor world and what lives beside it. Registered by
// add_world_engine_resources; the actor build replaces the whole value.
struct ActorWorldSlot {
    std::optional<ActorWorld> world;  // none before the build and after the logic ended
    bool lent = false;                // `world` is lent to a logic call: reach it through actor_world_ref/mut
    std::string scene;
    std::vector<Entity> actor_entities;  // per actor row, the entity that shows it
    std::vector<ReportEntry> reports;    // oldest first, at most kMaxActorReports
    std::vector<PendingActorEvent> pending;
    uint64_t report_seq = 0;
    uint32_t takes = 0;         // take_actor_world calls (wrapping)
    uint32_t player_calls = 0;  // player_action_key, strafe_player, stop_climbing (wrapping)
};

// Appends a report with the next sequence number, dropping the oldest past 64.
void report_actor_event(ActorWorldSlot& slot, uint64_t actor, std::string text);

// The world where it lies in the slot; none while it is lent out or absent.
// Everything but the scope reaches the world through these.
const ActorWorld* actor_world_ref(const World& world);
ActorWorld* actor_world_mut(World& world);

// Writers of the slot. While the world is lent out it stays where it is, so
// that the call holding it keeps a live reference: a take finds none, a world
// put in is dropped (the lent one comes back and wins), and a reset clears
// everything beside the world.
std::optional<ActorWorld> take_slot_world(ActorWorldSlot& slot);
void put_slot_world(ActorWorldSlot& slot, std::optional<ActorWorld> actor_world);
void reset_actor_slot(World& world);

// The actor an entity shows is reachable when the entity has an ActorLink, the
// world lies in its slot (not lent out) and has the row. Queries read it there.
std::optional<size_t> reachable_row(const World& world, Entity entity);
const Actor* reachable_actor(const World& world, Entity entity);

// (takes, player_calls); (0, 0) without the slot.
std::pair<uint32_t, uint32_t> actor_slot_counters(const World& world);

namespace detail {
// Steps 1-2 of the scope: the world marked lent, or none (absent, or lent already).
ActorWorld* lend_actor_world(World& world);
// Steps 4-6: delivers the queued outfit changes and takes the world back. The
// slot's absence stops the program.
void return_actor_world(World& world);
}  // namespace detail

// The actor-world scope: runs op(ActorWorld&, EngineHost&) with the world lent
// out. Returns the op's result, or none when no world was in the slot; an op
// returning void gives true when it ran.
template <class Op>
auto with_actor_world(World& world, Op&& op)
{
    using R = std::invoke_result_t<Op, ActorWorld&, EngineHost&>;
    using Out = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
    ActorWorld* lent = detail::lend_actor_world(world);
    if (!lent) return Out{};
    WorldEngine host(world);
    if constexpr (std::is_void_v<R>) {
        std::forward<Op>(op)(*lent, static_cast<EngineHost&>(host));
        detail::return_actor_world(world);
        return Out{true};
    } else {
        R result = std::forward<Op>(op)(*lent, static_cast<EngineHost&>(host));
        detail::return_actor_world(world);
        return Out{std::move(result)};
    }
}

// ---- the other scopes, one per caller ----

// A click on a character's object line: the line to show, or none (also
// without a world). condition_holds evaluates a line's condition.
std::optional<std::string> with_actor_world_approach(World& world, size_t row, bool stay,
                                                     const std::function<bool(std::string_view)>& condition_holds);
// Input the scene logic left alone, for the player.
void with_actor_world_steer(World& world, int32_t x, int32_t y);
void with_actor_world_click_at(World& world, float x, float y);
void with_actor_world_alt_click(World& world, float x, float y);
void with_actor_world_halt(World& world);
void with_actor_world_scroll_players(World& world, int32_t dx, int32_t dy);
// Every frame: scroll := view, update_actors, then the GBOT depth rule.
void with_actor_world_update(World& world, float view_x, float view_y, float dt_ms);
// Copies the scene status and the view into the world, then hands the arrow
// keys held to a player of kind PLAY, KELP, ZRPL, DGPL or LABP.
void with_actor_world_controller_call(World& world, const SceneState& state, float view_x, float view_y, bool up_held,
                                      bool down_held);

}  // namespace vask
