// The application as the entry builds it.
#pragma once

#include <optional>

#include "engine/files/vfs.hpp"
#include "platform/media.hpp"

namespace vask {

class App;

// The window the game opens: its title at 1280 x 960 physical pixels, scale 1.
Window game_window();

// The platform's default plugins (windowed or headless), AppState starting in
// Intro, a black clear colour, GameFolder from the folder search, the fifteen
// game plugins in their order, the start-up camera, and the pack carried by
// the executable as Vfs (logging "game data: {}"); then the frame order and
// the hooks are checked (check_wiring).
void assemble_game(App& app, MediaBackend backend, std::optional<Vfs> pack);

}  // namespace vask
