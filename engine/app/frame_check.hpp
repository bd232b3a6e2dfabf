// The start-up check of the game's wiring: every ordering constraint of the
// frame order names a system or set of its schedule, and every hook slot has
// its one owner's registration.
#pragma once

#include <string>
#include <vector>

namespace vask {

class App;

// Every ordering constraint of the app that names no system or set of its
// schedule, as "Update: \"a\" after \"b\"".
std::vector<std::string> frame_order_errors(App& app);

// Every hook slot no plugin registered, as "hook after_movie: nothing registered".
std::vector<std::string> hook_errors(App& app);

// Stops the program listing the wiring errors, when there are any.
void require_wiring(App& app);

// The check at start-up: require_wiring in debug builds; release builds log
// each wiring error at WARN and play on.
void check_wiring(App& app);

}  // namespace vask
