// The application's top-level state and the questions every module asks of it.
#pragma once

#include <cstdint>
#include <string_view>

namespace vask {

class World;

// The order matters: the launcher runs below Loading, the flow waits while
// below Loading.
enum class AppState : uint8_t { Intro, Launcher, Loading, Playing, Movie };

// "Intro", "Launcher", ...
std::string_view app_state_name(AppState state);

// True in Intro and Launcher.
bool launcher_active(World& world);

// True in Playing; false without the state.
bool is_playing(World& world);

}  // namespace vask
