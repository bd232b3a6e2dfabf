// The application as the entry builds it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/files/command_line.hpp"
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
// the hooks are checked (check_wiring). A windowed game takes `window` when
// the entry opened it (open_window).
void assemble_game(App& app, MediaBackend backend, std::optional<Vfs> pack,
                   std::shared_ptr<SdlWindow> window = nullptr);

// Why the game should not start on what opening its window found: no video at
// all, a window that did not open, or a driver that shows nothing (SDL's
// fallback without a display, or asked for) on a run that nothing ends (no
// usable --quit-at, no --screenshot); with how to run without a display where
// that helps. None otherwise.
std::optional<std::string> display_refusal(const VideoProbe& video, const CommandLine& line);

// Whether the window draws only the frames a screenshot reads: true for a run
// with a driver that shows nothing and screenshots to take (--screenshot or a
// scripted --shot). Without screenshots such a run (a check of memory over
// time) still draws every frame, so what drawing costs stays in what it sees.
bool draws_only_read_frames(const VideoProbe& video, const CommandLine& line);

}  // namespace vask
