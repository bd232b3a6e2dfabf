/*
 * Guards access to the one actor world held in a slot resource and runs script commands, player
 * input and per-frame updates on it. While the slot is marked lent, lookups find no world, and
 * taking, putting or resetting leaves the stored one in place, so the borrower's pointer stays
 * good. Events queued in the slot are applied when the world is returned. Script commands and the
 * functions after them work inside with_actor_world and hand back copies, not references into the
 * world. A command that starts something the script must wait for answers with a wait outcome, the
 * rest with NoWait.
 */
#include "engine/logic_host/world_engine/actor_slot.hpp"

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

// Numbers grow by one per report and go on when old entries are dropped, so an entry's number does
// not depend on its place in the list. After a reset the first report gets 1.
void report_actor_event(ActorWorldSlot& slot, uint64_t actor, std::string text)
{
    slot.report_seq += 1;
    slot.reports.push_back(ReportEntry{slot.report_seq, actor, std::move(text)});
    // One entry came in, so dropping the oldest one is enough to get back to kMaxActorReports.
    if (slot.reports.size() > kMaxActorReports) slot.reports.erase(slot.reports.begin());
}

// Null has three causes that the caller cannot tell apart: no slot, an empty slot, or a world that
// is lent at the moment.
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

// Nullopt means either lent or already empty; a lent world stays where it is.
std::optional<ActorWorld> take_slot_world(ActorWorldSlot& slot)
{
    if (slot.lent) return std::nullopt;
    std::optional<ActorWorld> taken = std::move(slot.world);
    // A moved-from optional still counts as holding a value, so without this reset the slot would
    // go on offering a hollow world.
    slot.world.reset();
    return taken;
}

// Passing nullopt empties the slot. While the world is lent the argument is dropped, because
// assigning would destroy the object the borrower points at.
void put_slot_world(ActorWorldSlot& slot, std::optional<ActorWorld> actor_world)
{
    if (slot.lent) return;
    slot.world = std::move(actor_world);
}

void reset_actor_slot(World& world)
{
    auto* slot = world.get_resource<ActorWorldSlot>();
    // With nobody holding the world, a fresh slot can replace everything, the world included.
    // Otherwise the fields are cleared one by one, and the lent mark stays for return_actor_world
    // to lift.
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

// The stored row is checked against the present actor count, so a link that points past the end
// gives nullopt instead of a bad index. A lent world makes every linked entity unreachable too.
std::optional<size_t> reachable_row(const World& world, Entity entity)
{
    const auto* link = world.find<const ActorLink>(entity);
    if (!link) return std::nullopt;
    const ActorWorld* w = actor_world_ref(world);
    if (!w || link->row >= w->actors.size()) return std::nullopt;
    return link->row;
}

const Actor* reachable_actor(const World& world, Entity entity)
{
    const auto row = reachable_row(world, entity);
    // A row is proof that actor_world_ref gave a world just before, so its result can be
    // dereferenced without a second test.
    return row ? &actor_world_ref(world)->actors[*row] : nullptr;
}

// Reads the slot itself and not the world, so the counts are available during a loan as well.
std::pair<uint32_t, uint32_t> actor_slot_counters(const World& world)
{
    const auto* slot = world.get_resource<const ActorWorldSlot>();
    if (!slot) return {0, 0};
    return {slot->takes, slot->player_calls};
}

namespace detail {

// A second loan during the first gets null, so two callers never hold the world at once. Each
// non-null result needs a matching return_actor_world, or the world stays out of reach.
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
    // The mark is lifted and the queue moved to a local before any event is applied, so the loop
    // does not walk a list that still belongs to the slot.
    slot.lent = false;
    std::vector<PendingActorEvent> pending = std::move(slot.pending);
    slot.pending.clear();
    // The queue is already empty here, so events without a world to go to are discarded, not kept
    // for the next one.
    if (!slot.world) return;
    ActorWorld& actor_world = *slot.world;
    for (PendingActorEvent& e : pending) {
        // The actor index was stored when the event was queued and may not fit the list as it is
        // now; such events are skipped.
        if (e.actor >= actor_world.actors.size()) continue;
        // A missing outfit is passed on as nullopt, distinct from an empty name. The view points
        // into the local list, which outlives the call.
        set_actor_pending_name(actor_world, e.actor,
                               e.outfit ? std::optional<std::string_view>(*e.outfit) : std::nullopt);
    }
}

}  // namespace detail

// ---- script commands ----

namespace {

constexpr std::string_view kActorSlotLog = "vask::world_engine";

// No gait means no run. The length test demands the whole word: "Run" counts, "running" does not.
bool gait_is_run(const std::optional<std::string>& gait)
{
    return gait && gait->size() == 3 && iequals(*gait, "run");
}

// Builds text for the log alone. An Anim of "wave" with count 2 reads Anim{anim: "wave", count:
// 2}; a missing gait prints as "", and command types not listed print as plain "Command".
std::string command_debug_text(const ScriptCommand& command)
{
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, cmd::Anim> || std::is_same_v<C, cmd::StartAnim>)
                return fmt::format("{}{{anim: {:?}, count: {}}}", std::is_same_v<C, cmd::Anim> ? "Anim" : "StartAnim",
                                   c.anim, c.count);
            else if constexpr (std::is_same_v<C, cmd::Rotate>)
                return fmt::format("Rotate{{degrees: {}}}", c.degrees);
            else if constexpr (std::is_same_v<C, cmd::Walk> || std::is_same_v<C, cmd::Run>)
                return fmt::format("{}{{x: {}, y: {}}}", std::is_same_v<C, cmd::Walk> ? "Walk" : "Run", c.x, c.y);
            else if constexpr (std::is_same_v<C, cmd::WalkGrid> || std::is_same_v<C, cmd::StartWalk>)
                return fmt::format("{}{{col: {}, row: {}, gait: {:?}}}",
                                   std::is_same_v<C, cmd::WalkGrid> ? "WalkGrid" : "StartWalk", c.col, c.row,
                                   c.gait.value_or(""));
            else if constexpr (std::is_same_v<C, cmd::Climb>)
                return fmt::format("Climb{{amount: {}}}", c.amount);
            else if constexpr (std::is_same_v<C, cmd::MoveTo>)
                return fmt::format("MoveTo{{x: {}, y: {}, z: {}}}", c.x, c.y, c.z);
            else
                return "Command";
        },
        command);
}

// Registers the awaited event with the actor and gives the script the matching wait, both with the
// same text. Callers use it after the action has started, and report_seq passes through unchanged.
ActorCommandOutcome wait_for_report(ActorWorld& w, size_t row, std::string_view text, uint64_t report_seq)
{
    await_actor_event(w, row, text);
    return ActorReportWait{std::string(text), row, report_seq, 30.0f};
}

// The row must be valid, as it is indexed unchecked; the caller gets it from the name lookup.
// Walkers and other actors take different movement calls for the same command, and a movement that
// did not start yields NoWait, since the script would otherwise wait for a report of something
// that never began.
ActorCommandOutcome run_on_actor(ActorWorld& w, EngineHost& host, size_t row, const ScriptCommand& command,
                                 std::string_view actor_name, uint64_t seq)
{
    Actor& a = w.actors[row];
    const bool walker = a.walker;
    return std::visit(
        [&](const auto& c) -> ActorCommandOutcome {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, cmd::Anim> || std::is_same_v<C, cmd::StartAnim>) {
                // An unknown animation is logged and the script goes on at once, without starting
                // or awaiting anything.
                if (!anim_length(w.anims, w.actors[row].name, c.anim).first) {
                    log_warn(kActorSlotLog, "script: {} has no anim {}", actor_name, c.anim);
                    return NoWait{};
                }
                start_actor_anim(w, host, row, c.anim, c.count);
                // StartAnim lets the script continue straight away, and so does Anim with a count
                // of 0.
                if (std::is_same_v<C, cmd::Anim> && c.count != 0) return wait_for_report(w, row, "anim", seq);
                return NoWait{};
            } else if constexpr (std::is_same_v<C, cmd::Rotate>) {
                bool started = false;
                if (walker) {
                    // Walkers turn to a heading, so the degrees are converted first; other actors
                    // take the degrees as they are.
                    started = turn_walker_to(w, host, row, wrap16(degrees_to_heading(c.degrees)),
                                             w.actors[row].walker_turn_speed);
                } else {
                    started = turn_actor_to_degrees(w, host, row, c.degrees);
                }
                return started ? wait_for_report(w, row, "rotate", seq) : ActorCommandOutcome{NoWait{}};
            } else if constexpr (std::is_same_v<C, cmd::Walk>) {
                const bool started =
                    walker ? walk_actor_to(w, host, row, c.x, c.y, true) : move_actor_to(w, host, row, c.x, c.y);
                return started ? wait_for_report(w, row, "walk", seq) : ActorCommandOutcome{NoWait{}};
            } else if constexpr (std::is_same_v<C, cmd::Run>) {
                if (walker) {
                    // For a walker this is the same call as Walk, so the report to wait for is
                    // "walk"; "run" is awaited for other actors alone.
                    return walk_actor_to(w, host, row, c.x, c.y, true) ? wait_for_report(w, row, "walk", seq)
                                                                       : ActorCommandOutcome{NoWait{}};
                }
                return run_actor_to(w, host, row, c.x, c.y) ? wait_for_report(w, row, "run", seq)
                                                            : ActorCommandOutcome{NoWait{}};
            } else if constexpr (std::is_same_v<C, cmd::WalkGrid> || std::is_same_v<C, cmd::StartWalk>) {
                const bool run = gait_is_run(c.gait);
                // The walker call takes cells counted from one less than the script's: column 5,
                // row 3 becomes 4, 2. The other call gets the script's numbers unchanged.
                const bool started = walker ? walk_walker_to_cell(w, host, row, c.col - 1, c.row - 1, 0, run)
                                            : walk_actor_to_cell(w, host, row, c.col, c.row, run);
                if (std::is_same_v<C, cmd::WalkGrid> && started) return wait_for_report(w, row, "walkgrid", seq);
                return NoWait{};
            } else if constexpr (std::is_same_v<C, cmd::Climb>) {
                if (!walker) {
                    a.climbing = true;
                    // The amount is relative to where the actor stands: 40 at y 100 gives a climb
                    // height of 140. Walkers ignore the command.
                    a.climb_height = c.amount + a.position.y;
                }
                return NoWait{};
            } else if constexpr (std::is_same_v<C, cmd::MoveTo>) {
                if (!walker) {
                    // Other actors are placed at the target at once, so the script pauses just for
                    // the next frame. A walker gets a target to move to instead and the script
                    // waits for "moveto"; its third number goes to moveto_scrolls, not to a z
                    // position.
                    a.position = Vec3{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
                    return NextFrameWait{};
                }
                a.moving_straight = true;
                a.moveto_target = {wrap16(c.x), wrap16(c.y)};
                a.moveto_scrolls = wrap16(c.z);
                return wait_for_report(w, row, "moveto", seq);
            } else {
                return NoWait{};
            }
        },
        command);
}

}  // namespace

std::optional<ActorCommandOutcome> run_actor_script_command(World& world, const ScriptCommand& command,
                                                            std::string_view actor_name, uint64_t report_seq)
{
    return with_actor_world(world, [&](ActorWorld& w, EngineHost& host) -> ActorCommandOutcome {
        // Terrain, Block and Unblock act on the world as a whole, so they are handled before the
        // name lookup and work even if no actor has the given name.
        if (const auto* t = std::get_if<cmd::Terrain>(&command)) {
            w.grid_during_scripts = t->on;
            return NoWait{};
        }
        if (const auto* b = std::get_if<cmd::Block>(&command)) {
            block_grid_cell(w, b->col, b->row);
            return NoWait{};
        }
        if (const auto* b = std::get_if<cmd::Unblock>(&command)) {
            unblock_grid_cell(w, b->col, b->row);
            return NoWait{};
        }
        // A name that matches nobody is no error for the script: it is logged at debug level and
        // the next command can follow.
        const auto [found, row] = find_actor_by_name(w, actor_name);
        if (!found) {
            log_debug(kActorSlotLog, "script: no actor {} for {}", actor_name, command_debug_text(command));
            return NoWait{};
        }
        return run_on_actor(w, host, row, command, actor_name, report_seq);
    });
}

// ---- the other scopes ----

std::optional<std::string> with_actor_world_approach(World& world, size_t row, bool stay,
                                                     const std::function<bool(std::string_view)>& condition_holds)
{
    auto line = with_actor_world(world, [&](ActorWorld& w, EngineHost& host) -> std::optional<std::string> {
        if (row >= w.actors.size()) return std::nullopt;
        return approach_actor(w, host, row, stay, condition_holds);
    });
    // Two optionals are nested here, one for reaching the world and one for the line itself. They
    // are flattened, so an unreachable world, a bad row and an approach without a line look alike
    // to the caller.
    return line ? std::move(*line) : std::nullopt;
}

// Gives the player's name, or nullopt without a valid player. Unless keep is set, a player who is
// not a walker also stops turning and running; a walker is left as it is.
std::optional<std::string> with_actor_world_script_start(World& world, bool keep)
{
    auto name = with_actor_world(world, [&](ActorWorld& w, EngineHost&) -> std::optional<std::string> {
        if (!w.player || *w.player >= w.actors.size()) return std::nullopt;
        Actor& p = w.actors[*w.player];
        if (!keep && !p.walker) {
            p.char_turn = 0;
            p.running = false;
        }
        return p.name;
    });
    return name ? std::move(*name) : std::nullopt;
}

// Puts the grid flag back on, so a Terrain command that switched it off lasts no longer than the
// script.
bool with_actor_world_script_end(World& world)
{
    return with_actor_world(world, [](ActorWorld& w, EngineHost&) { w.grid_during_scripts = true; });
}

namespace {
// The pointer as an event of the player's default reactions: the position in
// x and y, zero elsewhere.
InputEvent pointer_event(float x, float y)
{
    // Converting a float outside the integer range with a plain cast is undefined in C++, hence
    // the saturating one.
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
        // The view is stored before the update so that the actors and the depth formula below work
        // with this frame's scroll.
        w.scroll = {view_x, view_y};
        update_actors(w, host, dt_ms);
        // The flying robots keep their depth in step with the height they show at.
        for (Actor& a : w.actors) {
            // Robots are recognised by their controller type, not by tag. Those in mode 10 or
            // frozen keep the depth they had.
            if (!controller_as<GbotController>(a.controller.get())) continue;
            if (a.mode == 10 || a.frozen) continue;
            // Runs after update_actors to use the new y. A sprite 80 high at y 200 with a vertical
            // scroll of 100 gets -(40 + 100 + 200) = -340, so a larger y means a lower z.
            a.position.z = -(static_cast<float>(a.sprite_size[1]) * 0.5f + w.scroll[1] + a.position.y);
        }
    });
}

void with_actor_world_controller_call(World& world, const SceneState& state, float view_x, float view_y, bool up_held,
                                      bool down_held)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost&) {
        // Scene state and scroll are stored even when there is no player to call.
        w.scene_state = state;
        w.scroll = {view_x, view_y};
        if (!w.player || *w.player >= w.actors.size()) return;
        const std::string& tag = w.actors[*w.player].tag;
        // Only a player with one of these exact, case-sensitive tags gets the controller call; for
        // others the held keys have no effect here.
        if (tag == "PLAY" || tag == "KELP" || tag == "ZRPL" || tag == "DGPL" || tag == "LABP")
            actor_controller_call(w, *w.player, up_held, down_held);
    });
}

void with_actor_world_set_control(World& world, bool on)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost&) {
        // The turn flag needs a valid player, while the report flag below is set on the world
        // either way.
        if (w.player && *w.player < w.actors.size()) w.actors[*w.player].turn_settled = on;
        w.report_during_scripts = on;
    });
}

void with_actor_world_set_name(World& world, bool walk, std::string_view name)
{
    with_actor_world(world,
                     [&](ActorWorld& w, EngineHost&) { (walk ? w.walk_sound : w.run_sound) = std::string(name); });
}

}  // namespace vask
