/*
 * Checks the game's clocks and the frame pacer. TimePlugin moves a real and a virtual clock on in
 * each update, by a ManualClock step, by the fixed step from VASK_FIXED_DT_MS or by the wall
 * clock, and a pause holds back the virtual one alone. Tests using the plugin settle that variable
 * through ScopedEnv before adding it. The pacer tests pass in made-up time points, so they run
 * without waiting.
 */
#include "platform/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied before it is overwritten. A null value unsets the variable for the
    // scope.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        put(name, value);
    }
    // A variable that did not exist before is removed again instead of being left empty.
    ~ScopedEnv() { put(name_, old_ ? old_->c_str() : nullptr); }

private:
    static void put(const char* name, const char* value)
    {
#ifdef _WIN32
        // On Windows an empty value deletes the variable, so null and "" have the same effect
        // there.
        _putenv_s(name, value ? value : "");
#else
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Time, virtual_time_stands_still_while_paused_and_real_time_does_not)
{
    ScopedEnv env("VASK_FIXED_DT_MS", nullptr);
    App app;
    app.add_plugin<TimePlugin>();
    // With a manual step even the first update advances by 10 ms, whereas the wall clock starts
    // with a zero delta.
    app.insert_resource(ManualClock{10ms});
    auto& real = app.world().resource<Time<Real>>();
    auto& game = app.world().resource<Time<Virtual>>();

    app.update();
    EXPECT_EQ(game.delta(), 10ms);
    game.pause();
    EXPECT_TRUE(game.is_paused());
    app.update();
    app.update();
    // Of three frames the last two were paused, so virtual time stays at 10 ms while real time
    // reaches 30 ms.
    EXPECT_EQ(game.delta(), 0ms);
    EXPECT_EQ(game.elapsed(), 10ms);
    EXPECT_EQ(real.delta(), 10ms);
    EXPECT_EQ(real.elapsed(), 30ms);

    game.unpause();
    // Virtual time goes from 10 to 260 ms and real time from 30 to 280 ms.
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
    // Only a lower bound is checked, because a sleep may last longer than asked.
    EXPECT_GE(app.world().resource<Time<Real>>().delta(), 2ms);
    EXPECT_EQ(app.world().resource<Time<Virtual>>().elapsed(), app.world().resource<Time<Real>>().elapsed());
}

TEST(Time, the_fixed_step_from_the_environment_drives_both_clocks)
{
    ScopedEnv env("VASK_FIXED_DT_MS", "16.5");
    App app;
    app.add_plugin<TimePlugin>();
    Duration seen{};
    // Ordered after update_time, since both run in First and the reader could otherwise see the
    // previous frame's delta.
    app.add_systems(
        First, system("reader", [&](World& w) { seen = w.resource<Time<Virtual>>().delta(); }).after("update_time"));
    for (int i = 0; i < 4; ++i) app.update();
    // The fraction of a millisecond survives: four steps of 16.5 ms make exactly 66 ms.
    EXPECT_EQ(seen, 16'500us);
    EXPECT_EQ(app.world().resource<Time<Real>>().elapsed(), 66ms);
    EXPECT_EQ(app.world().resource<Time<Virtual>>().elapsed(), 66ms);
}

TEST(Time, unusable_fixed_steps_are_logged_and_ignored)
{
    // Text after a number is refused as well, and 1e300 parses as a finite number but is far too
    // large for a step.
    for (const char* value : {"", "abc", "-1", "12ms", "nan", "inf", "1e300"}) {
        ScopedEnv env("VASK_FIXED_DT_MS", value);
        LogCapture capture;
        EXPECT_EQ(fixed_dt_from_env(), std::nullopt) << value;
        EXPECT_TRUE(capture.contains(LogLevel::warn, "vask::time", "VASK_FIXED_DT_MS: unusable value")) << value;
    }
    // Zero is a valid step and must stay distinct from the empty result that means no fixed step.
    ScopedEnv env("VASK_FIXED_DT_MS", "0");
    EXPECT_EQ(fixed_dt_from_env(), Duration::zero());
}

// Frames of `busy` each, started when the pacer said; returns the gaps
// between starts.
std::vector<Duration> paced_starts(FramePacer& pacer, std::initializer_list<Duration> busy, bool interval)
{
    FramePacer::Clock::time_point start{};
    std::vector<Duration> gaps;
    for (Duration b : busy) {
        // The frame ends at start + b, and the returned time is taken as the start of the next
        // one, as if the caller woke exactly then.
        const auto next = pacer.after_frame(start + b, b, interval);
        gaps.push_back(next - start);
        start = next;
    }
    return gaps;
}

TEST(FramePacer, paces_to_the_period_unless_the_swap_already_waits)
{
    const Duration p = 16ms;
    // Here busy gives the length of each frame and gaps the expected distances between starts. In
    // the late-frame case the starts are 0, 16, 46 and 62 ms: the 30 ms frame begun at 16 overruns
    // its deadline of 32, so the next starts at 46 and the period counts from there.
    struct Case {
        const char* what;
        bool interval;
        std::initializer_list<Duration> busy;
        std::vector<Duration> gaps;
    } cases[] = {
        {"no swap interval: short frames wait for the period", false, {1ms, 2ms, 1ms}, {p, p, p}},
        {"a swap interval that does not wait: the same", true, {1ms, 1ms, 1ms}, {p, p, p}},
        {"frames of a whole period: the swap waits, nothing more", true, {16ms, 17ms, 15ms}, {16ms, 17ms, 15ms}},
        {"a late frame starts at once and the count restarts from it", false, {2ms, 30ms, 2ms}, {p, 30ms, p}},
        {"one slow frame among fast ones does not stop the pacing", true, {1ms, 1ms, 20ms, 1ms}, {p, p, 20ms, p}},
    };
    for (const Case& c : cases) {
        // Each case needs a new pacer, because it carries its deadline and recent history from
        // frame to frame.
        FramePacer pacer(p);
        EXPECT_EQ(paced_starts(pacer, c.busy, c.interval), c.gaps) << c.what;
    }
}

TEST(FramePacer, keeps_to_its_deadlines_when_woken_late)
{
    FramePacer pacer(10ms);
    const FramePacer::Clock::time_point t0{};
    auto next = pacer.after_frame(t0 + 1ms, 1ms, false);
    EXPECT_EQ(next, t0 + 10ms);
    // Woken 2 ms late: the next deadline is still on the 10 ms grid.
    next = pacer.after_frame(t0 + 13ms, 1ms, false);
    // The frame began at 12 ms, so counting from the late start would give 22 ms and let the delay
    // pile up.
    EXPECT_EQ(next, t0 + 20ms);
    EXPECT_TRUE(pacer.pacing());
    // The swap starts waiting a whole period: pacing stops once most recent frames show it.
    for (int i = 0; i < 16; ++i) pacer.after_frame(t0 + 30ms + i * 10ms, 10ms, true);
    EXPECT_FALSE(pacer.pacing());
}

}  // namespace
}  // namespace vask
