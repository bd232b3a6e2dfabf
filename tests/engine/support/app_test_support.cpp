/*
 * Builds headless game apps for the tests and drives them frame by frame. The process environment
 * is pointed at a scratch configuration folder once, which must happen before an app is assembled,
 * because the app takes its settings path from there. On top of that, make_playing_app brings a
 * game into a scene, and TraceCapture records a world's trace in a scratch file that it deletes
 * afterwards.
 */
#include "tests/engine/support/app_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/app/frame_check.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/game_dir.hpp"

namespace vask::test {

namespace fs = std::filesystem;

namespace {

fs::path scratch_root()
{
    if (const char* tmp = std::getenv("VASK_TEST_TMP")) return fs::path(tmp);
    return fs::temp_directory_path();
}

// The process's arguments name the tests' configuration folder, so settings.ini
// and the users file never touch the real one.
class ConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override { (void)test_config_dir(); }
};

// Registered during static initialization, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);

}  // namespace

const fs::path& test_config_dir()
{
    static const fs::path dir = [] {
        fs::path d = scratch_root() / "engine-app-config";
        fs::create_directories(d);
        set_process_env(
            ProcessEnv::capture({"vask_engine_tests", "--config-dir", d.string()}, std::nullopt, std::nullopt));
        return d;
    }();
    return dir;
}

void reset_test_config()
{
    std::error_code ec;
    // Removes the folder itself and makes it again under the same path, so the process environment
    // stays valid. Errors are ignored here.
    fs::remove_all(test_config_dir(), ec);
    fs::create_directories(test_config_dir(), ec);
}

std::unique_ptr<App> make_game_app()
{
    (void)test_config_dir();
    auto app = std::make_unique<App>();
    app->insert_resource(ManualClock{std::chrono::milliseconds(16)});
    assemble_game(*app, MediaBackend::Headless, std::nullopt);
    // A constraint that names nothing, or an empty hook slot, is a wiring
    // error: tests stop on it.
    require_wiring(*app);
    return app;
}

void step(App& app, int n)
{
    for (int i = 0; i < n; ++i) app.update();
}

AppState app_state(App& app)
{
    return app.world().resource<const State<AppState>>().get();
}

void enter_state(App& app, AppState state)
{
    app.world().resource<NextState<AppState>>().set(state);
    app.update();
}

std::unique_ptr<App> make_playing_app(std::string_view name)
{
    auto app = make_game_app();
    step(*app);
    // Set after the first frame and before Loading: the boot chain must not go on, and the scene
    // name has to be in place when Loading starts.
    app->world().resource<MovieRequest>().boot_chain = false;
    app->world().resource<CurrentScene>().name = std::string(name);
    enter_state(*app, AppState::Loading);
    step(*app);
    return app;
}

void send_step(App& app, std::string text)
{
    app.world().write_message(FlowStep{std::move(text)});
}

TraceCapture::TraceCapture()
{
    static int counter = 0;
    // The counter gives each capture in the process its own file, starting at engine-trace-1.txt.
    path_ = scratch_root() / ("engine-trace-" + std::to_string(++counter) + ".txt");
}

TraceCapture::TraceCapture(World& world) : TraceCapture()
{
    attach(world);
}

void TraceCapture::attach(World& world)
{
    // The returned value is an error, so an empty result means success.
    EXPECT_FALSE(open_trace_file(world, path_).has_value());
}

TraceCapture::~TraceCapture()
{
    std::error_code ec;
    fs::remove(path_, ec);
}

std::vector<std::string> TraceCapture::raw_lines() const
{
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> TraceCapture::lines() const
{
    std::vector<std::string> out;
    // The time column takes the first 9 characters. A line with nothing after it becomes an empty
    // string, so line counts still match raw_lines.
    for (const std::string& line : raw_lines()) out.push_back(line.size() > 9 ? line.substr(9) : std::string());
    return out;
}

}  // namespace vask::test
