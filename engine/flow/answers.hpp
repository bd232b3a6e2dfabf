// What a yes or no to one of the game's questions does.
#pragma once

#include <cstdint>

namespace vask {

class World;

// Question 0 yes quits; 1 yes starts the current user afresh (progress zeroed
// and saved); any other question answered yes runs "script movie" at once. A
// no changes nothing.
void answer_question(World& world, uint8_t question, bool yes);

}  // namespace vask
