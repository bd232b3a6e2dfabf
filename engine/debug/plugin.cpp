/*
 * Turns the command line into the resources and systems of an unattended run. The options are read
 * once, in build, and decide which systems are added; those systems then do their work frame by
 * frame through the world. A system that needs option values later carries a copy in its closure,
 * because the local command line is gone once build returns. Problems found on the way go to
 * standard error, and build carries on.
 */
#include "engine/debug/plugin.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>

#include "base/utf8_path.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/trace.hpp"
#include "engine/debug/arg_check.hpp"
#include "engine/debug/args.hpp"
#include "engine/debug/input.hpp"
#include "engine/debug/presets.hpp"
#include "engine/debug/screenshots.hpp"
#include "engine/debug/tracing.hpp"
#include "engine/files/start_options.hpp"
#include "engine/logic_debug/hitboxes.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

void DebugPlugin::build(App& app) const
{
    CommandLine line = args ? read_command_line(*args) : start_options(app.world()).command_line;
    use_first_usable_values(line);

    app.init_resource<DebugCursor>();
    app.init_resource<DebugClock>();
    // Runs after the time update, so that the clock adds this frame's delta and not the previous
    // one's.
    app.add_systems(First, system(frame::kTickDebugClock, tick_debug_clock).after(kUpdateTime));
    // A frame after a scene's activation its first frame has been presented: the mark that start-up
    // timing (bench/startup.py) waits for.
    const auto* trace = app.world().get_resource<const TraceLog>();
    // seen starts at the number of activations already recorded, so those are not logged. If it
    // stands at 2 and the list has grown to 4, entries 2 and 3 are both logged in this frame.
    app.add_systems(First,
                    system("log_first_frames", [seen = trace ? trace->activations.size() : 0](World& world) mutable {
                        const auto* log = world.get_resource<const TraceLog>();
                        if (!log) return;
                        for (; seen < log->activations.size(); ++seen)
                            log_info("vask::debug", "first frame of {} presented", log->activations[seen].scene);
                    }));

    if (line.screenshot) {
        ScreenshotPlan plan;
        plan.prefix = *line.screenshot;
        plan.at = parse_screenshot_at(line.at);
        plan.burst = parse_burst(line.burst);
        app.insert_resource(std::move(plan));
        app.add_systems(Update, system("take_debug_screenshots", take_debug_screenshots));
    }

    std::string errors;
    for (const std::string& problem : check_command_line(line.args)) errors += problem + "\n";
    auto inputs = parse_scripted_inputs(line, &errors);
    if (!errors.empty()) std::cerr << errors << std::flush;
    if (!inputs.empty()) install_debug_inputs(app, schedule_debug_inputs(std::move(inputs)));
    // Always present: the logic runner orders itself after it.
    app.add_systems(Update, system(frame::kSendDebugAction, send_debug_action));

    if (const auto& path = line.trace_events) {
        // The state tracer is added only if the file opened; otherwise the run goes on without it.
        if (auto error = open_trace_file(app.world(), path_from_utf8(*path))) {
            std::cerr << fmt::format("--trace-events {}: {}\n", *path, *error) << std::flush;
        } else {
            app.add_systems(Update, system("trace_state_changes", trace_state_changes));
        }
    }

    // Tried every frame until it succeeds once; after that, done keeps it from overwriting later
    // changes to the options, slot or progress.
    app.add_systems(Update, system("apply_debug_start_options", [line, done = false](World& world) mutable {
                        if (!done) done = apply_debug_start_options(world, line);
                    }));

    if (line.hitboxes) add_hitbox_overlay(app);

    if (const auto& state = line.state) {
        const AppState target = debug_state_for(*state);
        app.add_systems(Startup,
                        system("apply_debug_state", [target](World& world) { apply_debug_state(world, target); }));
    }
}

}  // namespace vask
