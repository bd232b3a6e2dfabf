#include "engine/debug/plugin.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>

#include "base/utf8_path.hpp"
#include "engine/app/frame_order.hpp"
#include "engine/debug/arg_check.hpp"
#include "engine/debug/args.hpp"
#include "engine/debug/input.hpp"
#include "engine/debug/presets.hpp"
#include "engine/debug/screenshots.hpp"
#include "engine/debug/trace.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/logic_host/hitboxes.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"

namespace vask {

void DebugPlugin::build(App& app) const
{
    const std::vector<std::string> argv = args ? *args : process_env().args;

    app.init_resource<DebugCursor>();
    app.init_resource<DebugClock>();
    app.add_systems(First, system(frame::kTickDebugClock, tick_debug_clock).after(kUpdateTime));

    if (auto prefix = find_arg_value(argv, "--screenshot")) {
        ScreenshotPlan plan;
        plan.prefix = *prefix;
        plan.at = parse_screenshot_at(find_arg_value(argv, "--at"));
        plan.burst = parse_burst(find_arg_value(argv, "--burst"));
        app.insert_resource(std::move(plan));
        app.add_systems(Update, system("take_debug_screenshots", take_debug_screenshots));
    }

    std::string errors;
    for (const std::string& line : check_command_line(argv)) errors += line + "\n";
    auto inputs = parse_scripted_inputs(argv, &errors);
    if (!errors.empty()) std::cerr << errors << std::flush;
    if (!inputs.empty()) install_debug_inputs(app, schedule_debug_inputs(std::move(inputs)));
    // Always present: the logic runner orders itself after it.
    app.add_systems(Update, system(frame::kSendDebugAction, send_debug_action));

    if (auto path = find_arg_value(argv, "--trace-events")) {
        if (auto error = open_trace_file(path_from_utf8(*path))) {
            std::cerr << fmt::format("--trace-events {}: {}\n", *path, *error) << std::flush;
        } else {
            app.add_systems(Update, system("trace_state_changes", trace_state_changes));
        }
    }

    app.add_systems(Update, system("apply_debug_start_options", [argv, done = false](World& world) mutable {
                        if (!done) done = apply_debug_start_options(world, argv);
                    }));

    if (std::find(argv.begin(), argv.end(), "--hitboxes") != argv.end()) add_hitbox_overlay(app);

    if (auto state = find_arg_value(argv, "--state")) {
        const AppState target = debug_state_for(*state);
        app.add_systems(Startup,
                        system("apply_debug_state", [target](World& world) { apply_debug_state(world, target); }));
    }
}

}  // namespace vask
