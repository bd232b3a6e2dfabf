/*
 * Connects the interface to the application: it installs the hooks that open dialogs, refresh the
 * scene on a focus change and lay out the HUD text, creates the resources the interface systems
 * share, and schedules those systems. During Playing, update_ui runs ahead of the logic host,
 * while setup_ui follows the step that applies the logic's output. The interface state is reset
 * both on entering and on leaving Playing.
 */
#include "engine/screens/ui_plugin.hpp"

#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "engine/screens/ui.hpp"
#include "engine/screens/ui_dialog.hpp"
#include "engine/screens/ui_frame.hpp"
#include "engine/screens/ui_images.hpp"
#include "engine/screens/ui_menu.hpp"
#include "engine/screens/window.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"

namespace vask {

void UiPlugin::build(App& app) const
{
    register_hook(app.world(), &GameHooks::ask, open_dialog, "UiPlugin");
    register_hook(app.world(), &GameHooks::focus_changed, refresh_scene, "UiPlugin");
    register_hook(app.world(), &GameHooks::interface_hud, layout_menu_text, "UiPlugin");

    app.init_resource<UiState>();
    app.init_resource<HoverInfo>();
    app.init_resource<UiInputGate>();
    // The logic's requests to the interface; the logic runner writes them.
    app.init_resource<UiRequest>();
    app.add_message<FormRelayout>();

    app.add_systems(OnEnter(AppState::Playing), system("reset_ui_state", reset_ui_state));
    app.add_systems(OnExit(AppState::Playing), system("reset_ui", reset_ui));
    app.add_systems(
        Update,
        system(frame::kUpdateUi, update_ui).before(frame::kUpdateLogicHost).run_if(in_state(AppState::Playing)));
    // Unlike update_ui, this has no run condition, so it also runs outside Playing.
    app.add_systems(Update, system("setup_ui", setup_ui).after(frame::kApplyLogicOutput));
    add_window_systems(app);
}

}  // namespace vask
