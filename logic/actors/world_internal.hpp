// Helpers the actor world's own files share; not for use outside logic/actors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "logic/actors/world.hpp"

namespace vask {

// One heading step (1/16384 of a turn) in radians.
inline constexpr float kHeadingToRadians = 0.0003834952f;

// Runs fn with the row's own controller taken out, or the default without one.
template <class F>
auto with_kind(ActorWorld& w, size_t row, F fn)
{
    decltype(fn(std::declval<Controller&>())) result{};
    with_controller(w, row, [&](Controller* c) { result = fn(c ? *c : default_controller()); });
    return result;
}

// Stops both footstep loops and starts the one for the gait (1 walk, 2 run).
void footstep_switch(ActorWorld& w, EngineHost& host, uint8_t gait);

}  // namespace vask
