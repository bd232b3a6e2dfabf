#pragma once

// Frame clocks. `Time<Real>` follows the wall clock and never pauses; `Time<Virtual>` is the game's
// clock: it advances with real time but stands still while paused. Both are updated at the start of
// `First`; deltas are never clamped here (the game clamps where its rules say).

#include <array>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>

namespace vask {

class App;

struct Real {};
struct Virtual {};

using Duration = std::chrono::nanoseconds;

template <class Clock>
class Time {
public:
    // Time since the previous frame (zero in the first automatic frame and while paused).
    Duration delta() const { return delta_; }
    // Sum of every delta so far.
    Duration elapsed() const { return elapsed_; }

    float delta_secs() const { return static_cast<float>(delta_secs_f64()); }
    double delta_secs_f64() const { return std::chrono::duration<double>(delta_).count(); }
    float elapsed_secs() const { return static_cast<float>(elapsed_secs_f64()); }
    double elapsed_secs_f64() const { return std::chrono::duration<double>(elapsed_).count(); }

    // Moves the clock on by `step` (zero while a virtual clock is paused). Called once per frame by
    // the time system; tests may call it directly.
    void advance_by(Duration step)
    {
        if (paused_) step = Duration::zero();
        delta_ = step;
        elapsed_ += step;
    }

    // Pausing takes effect at the next advance: the frame that pauses keeps its delta.
    void pause() requires std::same_as<Clock, Virtual> { paused_ = true; }
    void unpause() requires std::same_as<Clock, Virtual> { paused_ = false; }
    bool is_paused() const { return paused_; }

private:
    Duration delta_{};
    Duration elapsed_{};
    bool paused_ = false;
};

// When present, every frame advances both clocks by exactly `step` instead of reading the wall
// clock. Tests insert it; TimePlugin inserts it when VASK_FIXED_DT_MS is set.
struct ManualClock {
    Duration step{};
};

// Reads VASK_FIXED_DT_MS: a non-negative number of milliseconds (fractions allowed). nullopt when
// unset; an unusable value is logged and ignored.
std::optional<Duration> fixed_dt_from_env();

// Paces frames to the display when the swap does not: no vertical sync, or a
// surface whose swap returns at once (offscreen). Sync counts as in effect
// when a swap interval is set and frames take most of a display period;
// then the swap paces and this does nothing.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Duration period = std::chrono::nanoseconds(16'666'667)) : period_(period) {}
    void set_period(Duration period) { period_ = period; }
    Duration period() const { return period_; }

    // `busy`: the frame's own time, up to the end of its swap (without the
    // previous wait). Returns when the next frame should start: `now` when
    // the swap paces or the frame is late, else one period after the last.
    Clock::time_point after_frame(Clock::time_point now, Duration busy, bool swap_interval_set);
    bool pacing() const { return next_.has_value(); }

private:
    static constexpr size_t kWindow = 16;  // frames the decision looks at
    Duration period_;
    std::array<Duration, kWindow> busy_{};
    size_t seen_ = 0;
    std::optional<Clock::time_point> next_;
};

// The system that advances the clocks each frame.
inline constexpr const char* kUpdateTime = "update_time";

// Inserts Time<Real>, Time<Virtual> (and ManualClock under VASK_FIXED_DT_MS) and the system
// kUpdateTime in `First`; other `First` systems that read the clocks order themselves after it.
struct TimePlugin {
    void build(App& app) const;
};

}  // namespace vask
