#include "platform/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        put(name, value);
    }
    ~ScopedEnv() { put(name_, old_ ? old_->c_str() : nullptr); }

private:
    static void put(const char* name, const char* value)
    {
#ifdef _WIN32
        _putenv_s(name, value ? value : "");
#else
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

    const char* name_;
    std::optional<std::string> old_;
};

TEST(Time, virtual_time_stands_still_while_paused_and_real_time_does_not)
{
    ScopedEnv env("VASK_FIXED_DT_MS", nullptr);
    App app;
    app.add_plugin<TimePlugin>();
    app.insert_resource(ManualClock{10ms});
    auto& real = app.world().resource<Time<Real>>();
    auto& game = app.world().resource<Time<Virtual>>();

    app.update();
    EXPECT_EQ(game.delta(), 10ms);
    game.pause();
    EXPECT_TRUE(game.is_paused());
    app.update();
    app.update();
    EXPECT_EQ(game.delta(), 0ms);
    EXPECT_EQ(game.elapsed(), 10ms);
    EXPECT_EQ(real.delta(), 10ms);
    EXPECT_EQ(real.elapsed(), 30ms);

    game.unpause();
    app.world().resource<ManualClock>().step = 250ms;  // long frames are not clamped
    app.update();
    EXPECT_EQ(game.delta(), 250ms);
    EXPECT_EQ(game.elapsed(), 260ms);
    EXPECT_FLOAT_EQ(game.delta_secs(), 0.25f);
    EXPECT_DOUBLE_EQ(real.elapsed_secs_f64(), 0.28);
}

TEST(Time, the_wall_clock_gives_a_zero_first_delta_and_then_moves)
{
    ScopedEnv env("VASK_FIXED_DT_MS", nullptr);
    App app;
    app.add_plugin<TimePlugin>();
    EXPECT_FALSE(app.world().has_resource<ManualClock>());
    app.update();
    EXPECT_EQ(app.world().resource<Time<Real>>().delta(), 0ns);
    std::this_thread::sleep_for(2ms);
    app.update();
    EXPECT_GE(app.world().resource<Time<Real>>().delta(), 2ms);
    EXPECT_EQ(app.world().resource<Time<Virtual>>().elapsed(), app.world().resource<Time<Real>>().elapsed());
}

TEST(Time, the_fixed_step_from_the_environment_drives_both_clocks)
{
    ScopedEnv env("VASK_FIXED_DT_MS", "16.5");
    App app;
    app.add_plugin<TimePlugin>();
    Duration seen{};
    app.add_systems(
        First, system("reader", [&](World& w) { seen = w.resource<Time<Virtual>>().delta(); }).after("update_time"));
    for (int i = 0; i < 4; ++i) app.update();
    EXPECT_EQ(seen, 16'500us);
    EXPECT_EQ(app.world().resource<Time<Real>>().elapsed(), 66ms);
    EXPECT_EQ(app.world().resource<Time<Virtual>>().elapsed(), 66ms);
}

TEST(Time, unusable_fixed_steps_are_logged_and_ignored)
{
    for (const char* value : {"", "abc", "-1", "12ms", "nan", "inf", "1e300"}) {
        ScopedEnv env("VASK_FIXED_DT_MS", value);
        LogCapture capture;
        EXPECT_EQ(fixed_dt_from_env(), std::nullopt) << value;
        EXPECT_TRUE(capture.contains(LogLevel::warn, "vask::time", "VASK_FIXED_DT_MS: unusable value")) << value;
    }
    ScopedEnv env("VASK_FIXED_DT_MS", "0");
    EXPECT_EQ(fixed_dt_from_env(), Duration::zero());
}

}  // namespace
}  // namespace vask
