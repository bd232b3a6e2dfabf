// Screen transitions (bars sliding over the screen). Only the state that the
// scene change reads exists so far.
#pragma once

#include <cstdint>

namespace vask {

class App;

// 0 while no transition runs, 1..5 while one runs or holds.
struct TransitionBars {
    uint8_t state = 0;
};

struct TransitionPlugin {
    void build(App& app) const;
};

}  // namespace vask
