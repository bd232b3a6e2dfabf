// ScriptPlugin: the script runner in the application, with the screen
// transitions and captions that scripts drive.
#pragma once

namespace vask {

class App;

// Registers the flow's start_script and play_sound hooks; inserts
// PendingScript, ScriptBlending and SoundQueue; adds TransitionPlugin, then
// CaptionPlugin; drops the
// runner on entering Playing; and runs the sound queue, the fades and the
// runner, in that order, in the set frame::kScriptSet while Playing.
struct ScriptPlugin {
    void build(App& app) const;
};

}  // namespace vask
