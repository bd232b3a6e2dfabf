#include "engine/script/plugin.hpp"

#include "engine/av/caption.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "engine/script/fade.hpp"
#include "engine/script/interpreter.hpp"
#include "engine/script/runner.hpp"
#include "engine/script/sounds.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"

namespace vask {

void ScriptPlugin::build(App& app) const
{
    register_hook(app.world(), &GameHooks::start_script, start_script, "ScriptPlugin");
    register_hook(app.world(), &GameHooks::play_sound, script_sound_hook, "ScriptPlugin");
    app.init_resource<PendingScript>();
    app.init_resource<ScriptBlending>();
    app.init_resource<SoundQueue>();
    app.add_plugin<TransitionPlugin>();
    app.add_plugin<CaptionPlugin>();
    app.add_systems(OnEnter(AppState::Playing),
                    system("drop_script_runner", drop_script_runner).after(frame::kLoadScene));
    app.configure_set(Update, SetConfig(frame::kScriptSet).run_if(in_state(AppState::Playing)));
    app.add_systems(Update, chain(system("sound_queue_system", sound_queue_system), system("fade_system", fade_system),
                                  system("run_script_system", run_script_system))
                                .in_set(frame::kScriptSet));
}

}  // namespace vask
