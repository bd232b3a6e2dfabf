// The user interface in the application: its resources, the ask and focus
// hooks, the frame system, the pictures, and the window's game behaviour.
#pragma once

namespace vask {

class App;

// The last of the game's own plugins. Fills the ask hook (always) and the
// focus hook (only when empty).
struct UiPlugin {
    void build(App& app) const;
};

}  // namespace vask
