// Menus and dialogs. Until they exist the dialog hook stays empty (the quit
// question then quits at once) and only the focus refresh is installed.
#pragma once

namespace vask {

class App;
class World;

// Posted at every focus pause and resume while Playing: objects moving back
// and forth return to their start.
struct FormRelayout {};

// The focus_changed filler: posts FormRelayout.
void refresh_scene(World& world);

struct UiPlugin {
    void build(App& app) const;
};

}  // namespace vask
