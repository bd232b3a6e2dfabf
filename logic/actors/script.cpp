/*
 * Actor scripts run as command lists with a position, pc, that survives between runs. A run
 * carries out commands in order until one answers with an event name, which is stored in awaited;
 * the next run clears it and goes on from pc. Movement commands branch on whether the actor is a
 * walker, and commands with no handling here are pushed to the world's output queue. Idle waits
 * are timed here too, so tick_idle_wait has to be called regularly for them to end.
 */
#include "logic/actors/script.hpp"

#include <optional>
#include <string>
#include <type_traits>

#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/walker.hpp"
#include "base/arith.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

// Bounds one run, since a script that loops without ever waiting would otherwise never return.
constexpr int kMaxCommandsPerRun = 4096;

bool gait_is_run(const std::optional<std::string>& gait)
{
    return gait && iequals(*gait, "run");
}

// Carries out one command; answers the event to wait for, if any.
std::optional<std::string_view> carry_out(ActorWorld& w, EngineHost& host, size_t row, const ScriptCommand& command)
{
    const bool walker = w.actors[row].walker;
    return std::visit(
        [&](const auto& c) -> std::optional<std::string_view> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, cmd::Anim>) {
                start_actor_anim(w, host, row, c.anim, c.count);
                // A count of 0 plays endlessly, so there would be no end to wait for.
                if (c.count != 0) return "anim";
            } else if constexpr (std::is_same_v<C, cmd::StartAnim>) {
                start_actor_anim(w, host, row, c.anim, c.count);
            } else if constexpr (std::is_same_v<C, cmd::Idle>) {
                if (auto& sc = w.actors[row].script) sc->idle_time = c.seconds * 1000.0f;
                return "idle";
            } else if constexpr (std::is_same_v<C, cmd::Rotate>) {
                const int16_t h = wrap16(degrees_to_heading(c.degrees));
                const bool started = walker ? turn_walker_to(w, host, row, h, w.actors[row].walker_turn_speed)
                                            : turn_actor_to(w, host, row, h, 500);
                // A turn too small to start answers no event, so the script moves straight on
                // instead of waiting for a "rotate" that would not come.
                if (started) return "rotate";
            } else if constexpr (std::is_same_v<C, cmd::Walk> || std::is_same_v<C, cmd::Run>) {
                constexpr bool run = std::is_same_v<C, cmd::Run>;
                if (walker) {
                    // Walkers treat Run like Walk here and wait for "walk" in both cases.
                    if (walk_actor_to(w, host, row, c.x, c.y, true)) return "walk";
                } else if (move_actor_to(w, host, row, c.x, c.y)) {
                    if (!run) return "walk";
                    w.actors[row].running = true;
                    return "run";
                }
            } else if constexpr (std::is_same_v<C, cmd::WalkGrid> || std::is_same_v<C, cmd::StartWalk>) {
                const bool run = gait_is_run(c.gait);
                // Script cells count from 1 and walker cells from 0, so cell (3, 5) becomes (2,
                // 4); the other branch takes the script's numbers as they are.
                const bool started = walker ? walk_walker_to_cell(w, host, row, c.col - 1, c.row - 1, 0, run)
                                            : walk_actor_to_cell(w, host, row, c.col, c.row, run);
                // StartWalk shares the code but never waits, so later commands run during the
                // walk.
                if (started && std::is_same_v<C, cmd::WalkGrid>) return "walkgrid";
            } else if constexpr (std::is_same_v<C, cmd::Climb>) {
                if (!walker) {
                    Actor& a = w.actors[row];
                    a.climbing = true;
                    a.climb_height = a.position.y + c.amount;
                }
            } else if constexpr (std::is_same_v<C, cmd::MoveTo>) {
                if (!walker) {
                    w.output.push_back({ActorOutput::Command{command, row}});
                    return std::nullopt;
                }
                Actor& a = w.actors[row];
                a.moving_straight = true;
                a.moveto_target = {saturate_int<int16_t>(c.x), saturate_int<int16_t>(c.y)};
                a.moveto_scrolls = saturate_int<int16_t>(c.z);
                return "moveto";
            } else if constexpr (std::is_same_v<C, cmd::Loop>) {
                // The caller has already advanced pc past this command, so the 0 stays and the
                // first command is next.
                if (auto& sc = w.actors[row].script) sc->pc = 0;
            } else if constexpr (std::is_same_v<C, cmd::Block>) {
                block_grid_cell(w, c.col, c.row);
            } else if constexpr (std::is_same_v<C, cmd::Unblock>) {
                unblock_grid_cell(w, c.col, c.row);
            } else {
                w.output.push_back({ActorOutput::Command{command, row}});
            }
            return std::nullopt;
        },
        command);
}

}  // namespace

void add_actor_script(ActorWorld& w, std::string_view name, std::vector<ScriptCommand> commands)
{
    // Names are stored in lower case to match the lookup in start_actor_script; adding an existing
    // name replaces its commands.
    w.scripts[to_ascii_lower(name)] = std::move(commands);
}

void start_actor_script(ActorWorld& w, EngineHost& host, size_t row)
{
    const std::string name = to_ascii_lower(w.actors[row].script_name);
    auto it = w.scripts.find(name);
    if (it == w.scripts.end()) return;
    // The actor gets its own copy of the commands, so replacing the named script later does not
    // alter one already running.
    w.actors[row].script = ActorScript{name, it->second, std::nullopt, 0, 0};
    run_actor_script(w, host, row);
}

void run_actor_script(ActorWorld& w, EngineHost& host, size_t row)
{
    if (!w.actors[row].script) return;
    w.actors[row].script->awaited.reset();
    for (int n = 0; n < kMaxCommandsPerRun; ++n) {
        // Fetched again on each pass because carrying out a command can stop or replace the
        // script.
        auto& sc = w.actors[row].script;
        if (!sc) return;
        if (sc->pc >= sc->commands.size()) {
            sc.reset();
            return;
        }
        // The command is copied and pc advanced before it runs, so it stays valid if the script is
        // replaced meanwhile.
        const ScriptCommand command = sc->commands[sc->pc++];
        const auto wait = carry_out(w, host, row, command);
        if (wait) {
            if (auto& after = w.actors[row].script) after->awaited = std::string(*wait);
            return;
        }
    }
}

void stop_actor_script(ActorWorld& w, EngineHost& host, size_t row)
{
    start_actor_anim(w, host, row, "Idle1", 0);
    w.actors[row].script.reset();
}

bool tick_idle_wait(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    auto& sc = w.actors[row].script;
    if (!sc || !sc->awaited || !iequals(*sc->awaited, "idle")) return false;
    sc->idle_time -= dt;
    if (sc->idle_time > 0) return true;
    // An overshoot is not carried over: with 10 ms left and a dt of 16, the wait ends now and the
    // extra 6 ms are dropped.
    post_actor_event(w, host, row, "idle");
    return false;
}

}  // namespace vask
