/*
 * Builds the running game out of plugins and resources, and decides from a probe of the video
 * driver whether a run should start and how much it draws. The entry first asks display_refusal,
 * then draws_only_read_frames, and only then hands the opened window to assemble_game. The two
 * decisions depend on their arguments alone, while assemble_game also reads the process
 * environment, which has to be set before it runs.
 */
#include "engine/app/game_app.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "engine/app/frame_check.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/debug/arg_check.hpp"
#include "engine/debug/plugin.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/start_options.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/flow/steps.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/movie/playback.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/screens/launcher.hpp"
#include "engine/screens/ui_plugin.hpp"
#include "engine/script/plugin.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

Window game_window()
{
    Window window;
    window.title = "Zandor Reef Rescue";
    window.resolution.physical_width = 1280;
    window.resolution.physical_height = 960;
    window.resolution.scale_factor = 1.0f;
    window.resolution.scale_factor_override = std::nullopt;
    return window;
}

void assemble_game(App& app, MediaBackend backend, std::optional<Vfs> pack, std::shared_ptr<SdlWindow> window)
{
    app.add_plugin(DefaultPlugins{game_window(), backend, std::move(window)});
    app.init_state(AppState::Intro);
    app.insert_resource(ClearColor{Color::black()});
    app.insert_resource(read_start_options(process_env()));
    StartFolder folder = start_game_folder(process_env());
    // A folder problem is only logged: the path found is still inserted, and start-up goes on.
    if (folder.problem) log_warn("vask", "{}", *folder.problem);
    app.insert_resource(GameFolder{std::move(folder.path)});
    // Before any text is read in the frame the game data appears.
    app.add_systems(First, system("learn_text_key", learn_text_key));
    app.add_plugin<LauncherPlugin>();
    app.add_plugin<DebugPlugin>();
    app.add_plugin<ScenePlugin>();
    app.add_plugin<ScriptPlugin>();
    app.add_plugin<FlowPlugin>();
    app.add_plugin<MoviePlugin>();
    app.add_plugin<CharsPlugin>();
    app.add_plugin<BoxesPlugin>();
    app.add_plugin<LogicHostPlugin>();
    app.add_plugin<UiPlugin>();
    app.add_systems(Startup, system("spawn_camera", [](World& world) {
                        world.spawn(Camera{}, Camera2d{}, Transform{}, GlobalTransform{});
                    }));
    if (pack) {
        // The description has to be read before the next line moves the pack into the world.
        log_info("vask", "game data: {}", pack->description());
        app.insert_resource(std::move(*pack));
    }
    // Comes last because orderings and hooks can name what a later plugin registers; checked
    // earlier, they would be reported as errors.
    check_wiring(app);
}

// The entry calls this twice, once as the test that open_window is given and once on the result,
// so a window error can show up only in the second call.
std::optional<std::string> display_refusal(const VideoProbe& video, const CommandLine& line)
{
    constexpr std::string_view kHow =
        "To run without a display, end the run with the harness options (README \"Scripted runs\"), e.g.\n"
        "  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VASK_FIXED_DT_MS=16 vask --quit-at 10 --shot shot.png@5";
    if (video.driver.empty()) return fmt::format("no display found ({})\n{}", video.error, kHow);
    // A driver that draws nothing at all (dummy) gets the way that works.
    if (!video.window_error.empty())
        return video.windowless ? fmt::format("could not open the window: {}\n{}", video.window_error, kHow)
                                : fmt::format("could not open the window: {}", video.window_error);
    // --quit-at ends a run, and so does --screenshot once its shots are taken.
    if (!video.windowless || first_usable_value(line, "--quit-at") || line.screenshot) return std::nullopt;
    // Nothing would show, and nothing but a kill would end the run.
    if (video.asked)
        return fmt::format(
            "SDL_VIDEODRIVER={} shows no window, and without --quit-at or --screenshot nothing ends the run\n{}",
            video.driver, kHow);
    // What is left here is a windowless driver that nobody asked for, on a run without a usable
    // --quit-at or --screenshot.
    return fmt::format("no display found (only SDL's {} video driver starts here)\n{}", video.driver, kHow);
}

bool draws_only_read_frames(const VideoProbe& video, const CommandLine& line)
{
    // A driver with a visible window draws every frame, even when screenshots are taken.
    if (!video.windowless) return false;
    if (line.screenshot) return true;
    // Scripted inputs are pairs with the option name first; one --shot among them is enough.
    return std::any_of(line.inputs.begin(), line.inputs.end(),
                       [](const auto& input) { return input.first == "--shot"; });
}

}  // namespace vask
