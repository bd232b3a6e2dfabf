// Headless game apps for the engine's application tests: the real plugins,
// no window, a fixed 16 ms frame, and a configuration folder of the tests' own.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The game's state, flow and scene modules, which every app test drives.
#include "engine/app/game_app.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/flow/answers.hpp"
#include "engine/flow/steps.hpp"
#include "engine/movie/boot.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/pause.hpp"
#include "engine/state/settings.hpp"
#include "engine/state/users.hpp"
#include "platform/app.hpp"
#include "platform/time.hpp"

namespace vask::test {

// The configuration folder every test app uses (set once for the process).
const std::filesystem::path& test_config_dir();

// Empties the configuration folder (settings.ini, users.qj3).
void reset_test_config();

// A headless game app built like the entry builds the real one.
std::unique_ptr<App> make_game_app();

// Runs `n` frames.
void step(App& app, int n = 1);

AppState app_state(App& app);

// Requests a state and runs the frame that carries it out.
void enter_state(App& app, AppState state);

// The game running the scene `name` (entered through Loading).
std::unique_ptr<App> make_playing_app(std::string_view name);

// Writes a flow step message.
void send_step(App& app, std::string text);

// A scratch trace file for the test's lifetime, the trace of the world it is
// attached to (the world closes it); its lines without the time column.
class TraceCapture {
public:
    TraceCapture();
    explicit TraceCapture(World& world);  // attached at once
    void attach(World& world);
    ~TraceCapture();
    std::vector<std::string> lines() const;  // the text after the time column
    std::vector<std::string> raw_lines() const;

private:
    std::filesystem::path path_;
};

}  // namespace vask::test
