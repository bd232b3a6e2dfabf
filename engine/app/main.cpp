// The program's entry: the pack command, or the game.
#include <fmt/format.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/app/game_app.hpp"
#include "engine/app/pack_command.hpp"
#include "engine/files/command_line.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/vfs.hpp"
#include "platform/app.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sys.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VASK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VASK_ASAN 1
#endif

#if defined(VASK_ASAN) && defined(__linux__)
// Sanitized builds keep every library SDL loads (Mesa's drivers, the sound
// libraries) mapped to the end. Unloaded at exit, the blocks their globals hold
// would be reported as about 7 KB of leaks that no suppression can name, as
// their code is gone; mapped, those blocks stay reachable, and leaks of our own
// still show.
extern "C" int dlclose(void*) noexcept
{
    return 0;
}
#endif

int main(int argc, char** argv)
{
    vask::attach_parent_console();
    std::vector<std::string> args = vask::process_arguments(argc, argv);
    if (auto text = vask::help_or_version(args)) {
        std::cout << *text;
        return 0;
    }
    const auto exe = vask::executable_path();
    if (args.size() >= 2 && args[1] == "--pack") {
        const std::vector<std::string> rest(args.begin() + 2, args.end());
        return vask::run_pack_command(rest, exe, std::cout, std::cerr);
    }

    vask::Expected<std::filesystem::path, std::string> exe_or_error =
        exe ? vask::Expected<std::filesystem::path, std::string>(*exe)
            : vask::Expected<std::filesystem::path, std::string>(
                  vask::Unexpected<std::string>{"could not determine the running executable"});
    auto embedded = vask::open_embedded_data(exe_or_error);
    if (!embedded) {
        std::cerr << fmt::format("{}\n", embedded.error());
        return 1;
    }

    auto env = vask::ProcessEnv::capture(args, exe, vask::current_user_id());
    const vask::CommandLine line = vask::read_command_line(args);
    if (auto why = vask::start_refusal(env, line, *embedded ? &**embedded : nullptr)) {
        std::cerr << fmt::format("{}\n", *why);
        return 2;
    }
    // Opened here, not by the window plugin, so that a window that cannot
    // open ends the program with the reason rather than an abort; a run that
    // is refused on its driver alone opens none.
    vask::OpenedWindow opened = vask::open_window(
        vask::game_window(), [&](const vask::VideoProbe& video) { return !vask::display_refusal(video, line); });
    if (auto why = vask::display_refusal(opened.video, line)) {
        std::cerr << fmt::format("{}\n", *why);
        return 1;
    }
    // Nobody sees these frames: drawing a software-rendered 1280 x 960 window
    // was most of the time of a scripted run.
    if (vask::draws_only_read_frames(opened.video, line)) opened.window->draw_only_when_read(true);
    vask::set_process_env(std::move(env));
    vask::App app;
    vask::assemble_game(app, vask::MediaBackend::Windowed, std::move(*embedded), std::move(opened.window));
    return app.run();
}
