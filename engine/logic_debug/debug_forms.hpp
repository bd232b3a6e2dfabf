// The debug form in which the logic runner logs what actors hand the scene:
// a variant without fields prints its name ("Score"), one with one unnamed
// field its name and the value in parentheses ("Actor(3)"), one with named
// fields its name and the fields in braces ("Emitter { x: 10, y: 20,
// colour: 3 }"); lists print in brackets, floats with at least one digit
// after the point ("2.0"), booleans as true and false.
#pragma once

#include <string>

#include "gamedata/qj3.hpp"

namespace vask {

struct PlayerCall;
struct RobotCall;
struct WalkTarget;

std::string debug_form(const PlayerCall& call);
std::string debug_form(const RobotCall& call);
std::string debug_form(const WalkTarget& target);
// A script command in the same form ("Walk { x: 320.0, y: 200.0 }", "Loop",
// "Terrain(true)"); texts in double quotes with escapes, optional values as
// Some(..) or None.
std::string debug_form(const ScriptCommand& command);

// A float in its shortest exact form, "2.0" rather than "2".
std::string debug_float(float value);

}  // namespace vask
