/*
 * Carries out a script's actor commands on the actor world and tells the script runner what to
 * wait for. A command either changes the world as a whole or is applied to one actor's row. One
 * that takes time returns an ActorReportWait with the report's text, the row and a sequence
 * number. That wait can be tested with actor_reported, given up when actor_row_missing is true,
 * and closed with clear_awaited_actor_report. The other calls prepare or restore the player and
 * the world around a script.
 */
#include "engine/world_engine/script_actors.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/walker.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kScriptActorsLog = "vask::world_engine";

bool gait_is_run(const std::optional<std::string>& gait)
{
    // Only the three letters in either case mean running; a missing gait or any other text, such
    // as "runs", means walking.
    return gait && gait->size() == 3 && iequals(*gait, "run");
}

std::string command_debug_text(const ScriptCommand& command)
{
    // Serves the debug line for an unknown actor. The branches are chosen at compile time, so each
    // may name fields that only its own command type has; types without a branch print as
    // "Command".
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

ActorCommandOutcome wait_for_report(ActorWorld& w, size_t row, std::string_view text, uint64_t report_seq)
{
    // The event set in the world and the returned wait must name the same text and row, as the
    // actors act on the one and the script runner on the other.
    await_actor_event(w, row, text);
    return ActorReportWait{std::string(text), row, report_seq, 30.0f};
}

ActorCommandOutcome run_on_actor(ActorWorld& w, EngineHost& host, size_t row, const ScriptCommand& command,
                                 std::string_view actor_name, uint64_t seq)
{
    Actor& a = w.actors[row];
    // Picks between two sets of movement functions below. Walkers take 16-bit headings and
    // zero-based cells; other actors take degrees and the script's own cell numbers.
    const bool walker = a.walker;
    return std::visit(
        [&](const auto& c) -> ActorCommandOutcome {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, cmd::Anim> || std::is_same_v<C, cmd::StartAnim>) {
                // Checked before starting, so that the script does not wait for the end of an
                // animation that never began.
                if (!anim_length(w.anims, w.actors[row].name, c.anim).first) {
                    log_warn(kScriptActorsLog, "script: {} has no anim {}", actor_name, c.anim);
                    return NoWait{};
                }
                start_actor_anim(w, host, row, c.anim, c.count);
                // Anim with count 2 waits for the "anim" report and with count 0 goes on at once;
                // StartAnim goes on whatever the count.
                if (std::is_same_v<C, cmd::Anim> && c.count != 0) return wait_for_report(w, row, "anim", seq);
                return NoWait{};
            } else if constexpr (std::is_same_v<C, cmd::Rotate>) {
                bool started = false;
                if (walker) {
                    // A walker's target is a heading, so the degrees are converted and wrapped to
                    // 16 bits first; it turns at its own stored speed.
                    started = turn_walker_to(w, host, row, wrap16(degrees_to_heading(c.degrees)),
                                             w.actors[row].walker_turn_speed);
                } else {
                    started = turn_actor_to_degrees(w, host, row, c.degrees);
                }
                // A turn that did not start gives NoWait, so the script moves straight on. The
                // walking branches treat a false start the same way.
                return started ? wait_for_report(w, row, "rotate", seq) : ActorCommandOutcome{NoWait{}};
            } else if constexpr (std::is_same_v<C, cmd::Walk>) {
                const bool started =
                    walker ? walk_actor_to(w, host, row, c.x, c.y, true) : move_actor_to(w, host, row, c.x, c.y);
                return started ? wait_for_report(w, row, "walk", seq) : ActorCommandOutcome{NoWait{}};
            } else if constexpr (std::is_same_v<C, cmd::Run>) {
                if (walker) {
                    // A walker handles Run through the same call as Walk, so the wait names the
                    // "walk" report; only other actors are waited on with "run".
                    return walk_actor_to(w, host, row, c.x, c.y, true) ? wait_for_report(w, row, "walk", seq)
                                                                       : ActorCommandOutcome{NoWait{}};
                }
                return run_actor_to(w, host, row, c.x, c.y) ? wait_for_report(w, row, "run", seq)
                                                            : ActorCommandOutcome{NoWait{}};
            } else if constexpr (std::is_same_v<C, cmd::WalkGrid> || std::is_same_v<C, cmd::StartWalk>) {
                const bool run = gait_is_run(c.gait);
                // Script cells count from 1. For a walker, cell (3, 5) is passed as (2, 4); for
                // other actors it goes on as (3, 5).
                const bool started = walker ? walk_walker_to_cell(w, host, row, c.col - 1, c.row - 1, 0, run)
                                            : walk_actor_to_cell(w, host, row, c.col, c.row, run);
                // StartWalk sets off the same walk, but the script does not wait for its end.
                if (std::is_same_v<C, cmd::WalkGrid> && started) return wait_for_report(w, row, "walkgrid", seq);
                return NoWait{};
            } else if constexpr (std::is_same_v<C, cmd::Climb>) {
                if (!walker) {
                    a.climbing = true;
                    // The target is absolute: amount 40 for an actor at height 100 gives 140. The
                    // script goes on while the climb is under way, and a walker ignores the
                    // command.
                    a.climb_height = c.amount + a.position.y;
                }
                return NoWait{};
            } else if constexpr (std::is_same_v<C, cmd::MoveTo>) {
                if (!walker) {
                    // Other actors are placed at the point at once, and the script resumes on the
                    // next frame without any report.
                    a.position = Vec3{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
                    return NextFrameWait{};
                }
                a.moving_straight = true;
                a.moveto_target = {wrap16(c.x), wrap16(c.y)};
                // For a walker the third number is no coordinate: x and y form the target, and z
                // is stored as the scroll value.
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
        // The three commands on the world come before the name lookup, since they need no actor
        // and would be lost if the name matched nobody.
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
        const auto [found, row] = find_actor_by_name(w, actor_name);
        if (!found) {
            log_debug(kScriptActorsLog, "script: no actor {} for {}", actor_name, command_debug_text(command));
            // An unknown actor does not stop the script: NoWait lets it go on. This differs from
            // an empty result, which means there was no actor world.
            return NoWait{};
        }
        return run_on_actor(w, host, row, command, actor_name, report_seq);
    });
}

uint64_t actor_report_seq(const World& world)
{
    // Read before a command runs, this number lets a report made during the command's start still
    // count, because actor_reported accepts only larger ones.
    return world.resource<const ActorWorldSlot>().report_seq;
}

bool actor_reported(const World& world, size_t row, std::string_view text, uint64_t after)
{
    // With after at 7, a matching report numbered 8 counts and one numbered 7 does not, so an
    // older report of the same text cannot end a new wait.
    for (const ReportEntry& entry : world.resource<const ActorWorldSlot>().reports)
        if (entry.seq > after && entry.actor == row && iequals(entry.text, text)) return true;
    return false;
}

bool actor_row_missing(const World& world, size_t row)
{
    const ActorWorld* actors = actor_world_ref(world);
    // Rows count from 0, so with three actors row 2 exists and row 3 is missing.
    return !actors || row >= actors->actors.size();
}

bool actor_named(const World& world, std::string_view name)
{
    const ActorWorld* actors = actor_world_ref(world);
    return actors && find_actor_by_name(*actors, name).first;
}

void set_actor_sound_character(World& world, std::string_view character)
{
    if (ActorWorld* actors = actor_world_mut(world)) actors->character = std::string(character);
}

void clear_awaited_actor_report(World& world)
{
    if (ActorWorld* actors = actor_world_mut(world)) clear_awaited_event(*actors);
}

std::optional<std::string> with_actor_world_script_start(World& world, bool keep)
{
    auto name = with_actor_world(world, [&](ActorWorld& w, EngineHost&) -> std::optional<std::string> {
        // A player row beyond the actor list is treated like no player at all.
        if (!w.player || *w.player >= w.actors.size()) return std::nullopt;
        Actor& p = w.actors[*w.player];
        if (!keep && !p.walker) {
            p.char_turn = 0;
            p.running = false;
        }
        return p.name;
    });
    // Two optionals are nested here: the outer is empty without an actor world, the inner without
    // a player. Both come out as none.
    return name ? std::move(*name) : std::nullopt;
}

bool with_actor_world_script_end(World& world)
{
    // Ends the effect of a "terrain" command that switched the grid off, so it does not outlast
    // the script.
    return with_actor_world(world, [](ActorWorld& w, EngineHost&) { w.grid_during_scripts = true; });
}

void with_actor_world_set_control(World& world, bool on)
{
    with_actor_world(world, [&](ActorWorld& w, EngineHost&) {
        // The player's flag needs a valid row, but the world's flag on the next line is set even
        // without a player.
        if (w.player && *w.player < w.actors.size()) w.actors[*w.player].turn_settled = on;
        w.report_during_scripts = on;
    });
}

void with_actor_world_set_name(World& world, bool walk, std::string_view name)
{
    // The conditional yields a reference to one of the two strings, so the assignment changes only
    // the chosen one.
    with_actor_world(world,
                     [&](ActorWorld& w, EngineHost&) { (walk ? w.walk_sound : w.run_sound) = std::string(name); });
}

}  // namespace vask
