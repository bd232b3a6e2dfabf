// The window's game behaviour: the title from the game's texts, Alt+Enter full
// screen, the 4:3 picture of the game's cameras and the system pointer before
// the game starts.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/render_frame.hpp"

namespace vask {

class App;
class World;

// The centred 4:3 viewport of a window of w x h physical pixels (black bars at
// the sides or above and below). None for a minimised window with no area,
// which leaves the cameras as they are.
std::optional<Viewport> letterbox_viewport(uint32_t width, uint32_t height);

// Whether set_window_title has had its one try.
struct WindowTitleAttempt {
    bool done = false;
};

// Once the game data is open: the first line of "Text/errors" becomes the
// window's title, when it is not empty. Tried once per run.
void set_window_title(World& world, WindowTitleAttempt& attempt);
// Alt (either) held and Enter or keypad Enter pressed this frame: a window
// goes borderless full screen, any full screen goes back to a window.
void toggle_fullscreen(World& world);
// The system pointer shows only on the intro card and in the launcher.
void system_cursor_visibility(World& world);
// PostUpdate: in Playing and Movie every camera drawing into the window gets
// the 4:3 viewport; in Intro, Launcher and Loading they draw into the whole window.
void letterbox_cameras(World& world);

// Schedules the window systems above (UiPlugin adds them).
void add_window_systems(App& app);

}  // namespace vask
