// The five robot kinds of the minigames (GBOT, LBOT, CBOT, BBOT, KBOT): the
// controller each record gets, the first-call setup the engine runs when the
// scene's logic starts, and the small services the robot kinds share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "logic/actors/robots/bbot.hpp"
#include "logic/actors/robots/cbot.hpp"
#include "logic/actors/robots/gbot.hpp"
#include "logic/actors/robots/kbot.hpp"
#include "logic/actors/robots/lbot.hpp"
#include "logic/actors/world.hpp"

namespace vask {

// What a robot record hands its controller: the speed at offset 114 (or the
// kind's default) and the two parameters at 118 and 120 (or 0).
struct RobotRecordValues {
    float speed = 0;
    int16_t param1 = 0, param2 = 0;
};

// The controller for a robot actor's tag, with its initial state; none for
// any other tag. The actor's own changes are the factory's (world_build.cpp).
std::unique_ptr<Controller> new_robot_controller(const Actor& actor, const RobotRecordValues& values);

// The engine's first-call setup of one robot when the scene's logic starts:
// GBOT and LBOT only mark themselves started, the others run their setup.
// Each setup runs once, so a later call (or the robot's own update) does nothing.
void setup_robot_controller(ActorWorld& w, EngineHost& host, size_t row);

// The world's powerup of this kind is running.
bool robot_powerup_active(const ActorWorld& w, uint16_t kind);

// The proximity loop of a robot: played looping from the scene's bank while
// the distance is below 600, its volume stepped by distance x factor;
// stopped beyond. reset_step: the stop also forgets the last volume step.
void robot_loop_sound(ActorWorld& w, EngineHost& host, size_t row, std::string_view name, float distance, float factor,
                      bool reset_step);

}  // namespace vask
