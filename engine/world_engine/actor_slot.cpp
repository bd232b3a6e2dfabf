/*
 * Lets one logic call at a time work on the actor world while others are kept off it. A scoped
 * call starts in lend_actor_world, which sets the lent flag, runs its operation on the world in
 * place, and ends in return_actor_world, which clears the flag and applies the outfit changes
 * queued meanwhile. The lookups and the take, put and reset writers check the same flag, so a
 * nested call finds no world and cannot move the one in use. The input, update and approach
 * functions at the end wrap logic calls in that scope.
 */
#include "engine/world_engine/actor_slot.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/robots/gbot.hpp"
#include "logic/actors/walker.hpp"
#include "logic/scene_logic.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

void report_actor_event(ActorWorldSlot& slot, uint64_t actor, std::string text)
{
    // Numbers start at 1 and keep rising when old entries drop out: after 65 reports the list
    // holds 2 to 65.
    slot.report_seq += 1;
    slot.reports.push_back(ReportEntry{slot.report_seq, actor, std::move(text)});
    if (slot.reports.size() > kMaxActorReports) slot.reports.erase(slot.reports.begin());
}

const ActorWorld* actor_world_ref(const World& world)
{
    const auto* slot = world.get_resource<const ActorWorldSlot>();
    return slot && slot->world && !slot->lent ? &*slot->world : nullptr;
}

ActorWorld* actor_world_mut(World& world)
{
    auto* slot = world.get_resource<ActorWorldSlot>();
    return slot && slot->world && !slot->lent ? &*slot->world : nullptr;
}

std::optional<ActorWorld> take_slot_world(ActorWorldSlot& slot)
{
    if (slot.lent) return std::nullopt;
    std::optional<ActorWorld> taken = std::move(slot.world);
    // A moved-from optional still counts as filled, so it is emptied by hand; otherwise the slot
    // would seem to hold a world.
    slot.world.reset();
    return taken;
}

void put_slot_world(ActorWorldSlot& slot, std::optional<ActorWorld> actor_world)
{
    if (slot.lent) return;
    slot.world = std::move(actor_world);
}

void reset_actor_slot(World& world)
{
    auto* slot = world.get_resource<ActorWorldSlot>();
    // With no call holding the world the whole value can be replaced, world included; a missing
    // slot is created the same way.
    if (!slot || !slot->lent) {
        world.insert_resource(ActorWorldSlot{});
        return;
    }
    // The lent world is not touched (the call holds a reference into it); every other field starts afresh.
    slot->scene.clear();
    slot->actor_entities.clear();
    slot->reports.clear();
    slot->pending.clear();
    slot->report_seq = 0;
    slot->takes = 0;
    slot->player_calls = 0;
}

std::optional<size_t> reachable_row(const World& world, Entity entity)
{
    const auto* link = world.find<const ActorLink>(entity);
    if (!link) return std::nullopt;
    const ActorWorld* w = actor_world_ref(world);
    // The row in the link is checked against the actors present now; one at or past the end counts
    // as unreachable.
    if (!w || link->row >= w->actors.size()) return std::nullopt;
    return link->row;
}

const Actor* reachable_actor(const World& world, Entity entity)
{
    const auto row = reachable_row(world, entity);
    // reachable_row has just found the world through the same lookup, so the second one cannot
    // give null here.
    return row ? &actor_world_ref(world)->actors[*row] : nullptr;
}

std::pair<uint32_t, uint32_t> actor_slot_counters(const World& world)
{
    const auto* slot = world.get_resource<const ActorWorldSlot>();
    if (!slot) return {0, 0};
    return {slot->takes, slot->player_calls};
}

namespace detail {

ActorWorld* lend_actor_world(World& world)
{
    auto* slot = world.get_resource<ActorWorldSlot>();
    if (!slot || !slot->world || slot->lent) return nullptr;
    slot->lent = true;
    return &*slot->world;
}

void return_actor_world(World& world)
{
    auto& slot = world.resource<ActorWorldSlot>();
    slot.lent = false;
    // Emptied before the world check, so changes queued for a world that is gone do not reach a
    // later one.
    std::vector<PendingActorEvent> pending = std::move(slot.pending);
    slot.pending.clear();
    if (!slot.world) return;
    ActorWorld& actor_world = *slot.world;
    for (PendingActorEvent& e : pending) {
        // Rows without an actor are dropped; the others get their change in queue order, so the
        // last one queued is set last.
        if (e.actor >= actor_world.actors.size()) continue;
        set_actor_pending_name(actor_world, e.actor,
                               e.outfit ? std::optional<std::string_view>(*e.outfit) : std::nullopt);
    }
}

}  // namespace detail

// ---- the other scopes ----

std::optional<std::string> with_actor_world_approach(World& world, size_t row, bool stay,
                                                     const std::function<bool(std::string_view)>& condition_holds)
{
    auto line = with_actor_world(world, [&](ActorWorld& w, EngineHost& host) -> std::optional<std::string> {
        if (row >= w.actors.size()) return std::nullopt;
        return approach_actor(w, host, row, stay, condition_holds);
    });
    // Two layers of none collapse here: no world to lend, and a world but no line to show.
    return line ? std::move(*line) : std::nullopt;
}

namespace {
// The pointer as an event of the player's default reactions: the position in
// x and y, zero elsewhere.
InputEvent pointer_event(float x, float y)
{
    return InputEvent{saturating_cast<int32_t>(x), saturating_cast<int32_t>(y), 0, 0};
}
}  // namespace

void with_actor_world_steer(World& world, int32_t x, int32_t y)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost& host) { player_steer_to(w, host, x, y); });
}

void with_actor_world_click_at(World& world, float x, float y)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost& host) { player_click_at(w, host, pointer_event(x, y)); });
}

void with_actor_world_alt_click(World& world, float x, float y)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost& host) { player_alt_click(w, host, pointer_event(x, y)); });
}

void with_actor_world_halt(World& world)
{
    with_actor_world(world, [](ActorWorld& w, EngineHost& host) { player_halt(w, host); });
}

void with_actor_world_scroll_players(World& world, int32_t dx, int32_t dy)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost& host) {
        scroll_players(w, host, static_cast<float>(dx), static_cast<float>(dy));
    });
}

void with_actor_world_update(World& world, float view_x, float view_y, float dt_ms)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost& host) {
        // Set first so that update_actors sees this frame's view; the depth rule below reads it
        // too.
        w.scroll = {view_x, view_y};
        update_actors(w, host, dt_ms);
        // The flying robots keep their depth in step with the height they show at.
        for (Actor& a : w.actors) {
            if (!controller_as<GbotController>(a.controller.get())) continue;
            if (a.mode == 10 || a.frozen) continue;
            // Uses the position update_actors has just left. Height 100, view y 20 and position y
            // 200 give z = -(50 + 20 + 200) = -270.
            a.position.z = -(static_cast<float>(a.sprite_size[1]) * 0.5f + w.scroll[1] + a.position.y);
        }
    });
}

void with_actor_world_controller_call(World& world, const SceneState& state, float view_x, float view_y, bool up_held,
                                      bool down_held)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost&) {
        w.scene_state = state;
        w.scroll = {view_x, view_y};
        // Status and view are stored even when there is no valid player to call.
        if (!w.player || *w.player >= w.actors.size()) return;
        const std::string& tag = w.actors[*w.player].tag;
        if (tag == "PLAY" || tag == "KELP" || tag == "ZRPL" || tag == "DGPL" || tag == "LABP")
            actor_controller_call(w, *w.player, up_held, down_held);
    });
}

}  // namespace vask
