// The intro card and the launcher screen; they run while AppState is below
// Loading (launcher_active). Not shown yet: the game waits in Intro.
#pragma once

namespace vask {

class App;

struct LauncherPlugin {
    void build(App& app) const;
};

}  // namespace vask
