// What the script runner asks of the scene's actors: actor commands carried
// out on the actor world, the reports its waits look for, and the player's
// state around a script. Every call reaches the world through the actor-world
// scope or the slot (actor_slot.hpp) and finds none while the world is lent out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gamedata/qj3.hpp"

namespace vask {

class World;

// Wait for the report `text` of actor `row` with a sequence number above `after`.
struct ActorReportWait {
    std::string text;
    size_t row = 0;
    uint64_t after = 0;
    float limit_s = 30.0f;
    bool operator==(const ActorReportWait&) const = default;
};
struct NextFrameWait {
    bool operator==(const NextFrameWait&) const = default;
};
struct NoWait {
    bool operator==(const NoWait&) const = default;
};
using ActorCommandOutcome = std::variant<NoWait, ActorReportWait, NextFrameWait>;

// Carries out an actor command of a script ("anim", "startanim", "rotate",
// "walk", "run", "walkgrid", "startwalk", "climb", "moveto" on the named
// actor; "terrain", "block", "unblock" on the world). None when no actor
// world is at hand. A wait on a report also sets the world's awaited event.
std::optional<ActorCommandOutcome> run_actor_script_command(World& world, const ScriptCommand& command,
                                                            std::string_view actor_name, uint64_t report_seq);

// The sequence number of the last actor report (0 before the first).
uint64_t actor_report_seq(const World& world);
// Whether actor `row` reported `text` (ASCII case ignored) with a sequence number above `after`.
bool actor_reported(const World& world, size_t row, std::string_view text, uint64_t after);
// True when no actor world is at hand or it has no actor `row`: nobody is left to report.
bool actor_row_missing(const World& world, size_t row);
// Whether the actor world at hand has an actor of that name (ASCII case ignored).
bool actor_named(const World& world, std::string_view name);

// Script command "setchar": actor sounds without a bank of their own play
// from this character's bank. Nothing without an actor world at hand.
void set_actor_sound_character(World& world, std::string_view character);
// A report wait ended: the actors go back to their own scripts on that report.
void clear_awaited_actor_report(World& world);

// A script starts: unless keep or the player walks flat, the player stops
// turning and running. The player's name, or none without a world or player.
std::optional<std::string> with_actor_world_script_start(World& world, bool keep);
// A script ended: grid_during_scripts := true. False without a world.
bool with_actor_world_script_end(World& world);
// Script command "control": the player's turn_settled := on; report_during_scripts := on.
void with_actor_world_set_control(World& world, bool on);
// Script commands "newwalk" (walk true) and "newrun": the world's loop sound names.
void with_actor_world_set_name(World& world, bool walk, std::string_view name);

}  // namespace vask
