// The whole game without a window, for the fuzz targets that feed what the
// game reads from its folder (conditions, flow steps, scripts, scene files)
// through the engine as it runs: the sample game in a scratch folder of the
// process's own, a headless app built as the entry builds it, and every log
// and trace line kept, so each input can be checked for clean messages.
//
// One game lives for the whole process: building it takes far longer than an
// input, so inputs meet the game as earlier ones left it. A target that needs
// a known start enters a scene afresh (play).
//
// The game logs every input's lines to standard error too; quiet_game_log
// makes libFuzzer send that to /dev/null (its own output and the sanitizers'
// reports keep a copy of the stream).
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/escape.hpp"
#include "engine/app/game_app.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/command_line.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace vask::fuzz {

// -close_fd_mask=2 unless the command line says otherwise.
inline void quiet_game_log(int* argc, char*** argv)
{
    add_default_flag(argc, argv, "-close_fd_mask=2");
}

class FuzzGame {
public:
    // Writes the sample game and `extra` files (paths relative to the game
    // folder) into a scratch folder, then builds the game on it. The frame
    // lasts `frame_ms` milliseconds.
    explicit FuzzGame(std::string_view tag, const Seeds& extra = {}, int frame_ms = 16)
        : root_(std::filesystem::temp_directory_path() /
                ("vask-fuzz-" + std::string(tag) + "-" + std::to_string(getpid())))
    {
        namespace fs = std::filesystem;
        fs::remove_all(root_);
        write_sample_game(root_ / "game");
        for (const auto& [path, bytes] : extra) {
            fs::create_directories((root_ / "game" / path).parent_path());
            write_seed(root_ / "game", path, bytes);
        }
        fs::create_directories(root_ / "config");
        // Progress and options go to the scratch folder, never the real ones.
        set_process_env(ProcessEnv::capture({"vask-fuzz", "--config-dir", (root_ / "config").string()}, std::nullopt,
                                            std::nullopt));
        capture_ = std::make_unique<LogCapture>(LogLevel::debug);

        auto vfs = open_game_folder(root_ / "game");
        if (!vfs) std::abort();
        app_ = std::make_unique<App>();
        app_->insert_resource(ManualClock{std::chrono::milliseconds(frame_ms)});
        assemble_game(*app_, MediaBackend::Headless, std::nullopt);
        app_->update();
        app_->insert_resource(std::move(*vfs));
        world().resource<MovieRequest>().boot_chain = false;
        (void)open_trace_file(world(), root_ / "trace.txt");
    }

    ~FuzzGame()
    {
        close_trace_file(world());
        app_.reset();
        capture_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    FuzzGame(const FuzzGame&) = delete;
    FuzzGame& operator=(const FuzzGame&) = delete;

    App& app() { return *app_; }
    World& world() { return app_->world(); }
    std::filesystem::path game_folder() const { return root_ / "game"; }

    void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) app_->update();
    }

    AppState state() { return world().resource<const State<AppState>>().get(); }

    // Scene `name` entered afresh through Loading, as a scene change does: the
    // scene before it, its script and its movie are gone.
    void play(std::string_view name)
    {
        world().resource<MovieRequest>().requested.reset();
        world().resource<CurrentScene>().name = std::string(name);
        world().resource<NextState<AppState>>().set(AppState::Loading);
        step(2);
    }

    // Stops the process (a finding) when a log line or a trace line written
    // since the last call holds a control character or splits in two.
    void check_messages()
    {
        for (const LogLine& line : capture_->lines())
            if (has_controls(line.text)) __builtin_trap();
        capture_->clear();
        std::ifstream in(root_ / "trace.txt", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(trace_read_));
        const std::string added((std::istreambuf_iterator<char>(in)), {});
        trace_read_ += added.size();
        // Lines end in LF; inside a line nothing may need escaping.
        size_t start = 0;
        for (size_t end = added.find('\n'); end != std::string::npos; end = added.find('\n', start)) {
            if (has_controls(std::string_view(added).substr(start, end - start))) __builtin_trap();
            start = end + 1;
        }
        // The trace grows by a few lines an input; start afresh now and then.
        if (trace_read_ > (1u << 22)) {
            (void)open_trace_file(world(), root_ / "trace.txt");
            trace_read_ = 0;
        }
    }

private:
    std::filesystem::path root_;
    std::unique_ptr<LogCapture> capture_;
    std::unique_ptr<App> app_;
    size_t trace_read_ = 0;
};

}  // namespace vask::fuzz
