#include "platform/time.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {
namespace {

// Wall-clock reading of the previous frame.
struct WallClock {
    std::optional<std::chrono::steady_clock::time_point> last;
};

void update_time(World& world)
{
    Duration step{};
    WallClock& wall = world.init_resource<WallClock>();
    const auto now = std::chrono::steady_clock::now();
    if (const auto* manual = world.get_resource<const ManualClock>()) {
        step = manual->step;
    } else if (wall.last) {
        step = std::chrono::duration_cast<Duration>(now - *wall.last);
    }
    wall.last = now;
    world.resource<Time<Real>>().advance_by(step);
    world.resource<Time<Virtual>>().advance_by(step);
}

}  // namespace

std::optional<Duration> fixed_dt_from_env()
{
    const char* env = std::getenv("VASK_FIXED_DT_MS");
    if (!env) return std::nullopt;
    const std::string_view text(env);
    double ms = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // A day per frame is far beyond any use and keeps the nanosecond count in range.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(ms) || ms < 0.0 ||
        ms > 86'400'000.0) {
        log_warn("vask::time", "VASK_FIXED_DT_MS: unusable value \"{}\"; using the wall clock", text);
        return std::nullopt;
    }
    return Duration(static_cast<Duration::rep>(std::llround(ms * 1'000'000.0)));
}

FramePacer::Clock::time_point FramePacer::after_frame(Clock::time_point now, Duration busy, bool swap_interval_set)
{
    busy_[seen_++ % kWindow] = busy;
    bool swap_paces = false;
    if (swap_interval_set) {
        // The median frame: a few slow or fast frames do not flip the decision.
        std::array<Duration, kWindow> sorted = busy_;
        const size_t n = std::min(seen_, kWindow);
        std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
        swap_paces = sorted[n / 2] >= period_ * 3 / 4;
    }
    if (swap_paces || period_ <= Duration::zero()) {
        next_.reset();
        return now;
    }
    // One period after the previous start, so sleeping late does not drift;
    // a late frame starts the count again instead of rushing to catch up.
    Clock::time_point next = next_ ? *next_ + period_ : now - busy + period_;
    if (next < now) next = now;
    next_ = next;
    return next;
}

void TimePlugin::build(App& app) const
{
    app.insert_resource(Time<Real>{});
    app.insert_resource(Time<Virtual>{});
    if (auto fixed = fixed_dt_from_env()) app.insert_resource(ManualClock{*fixed});
    app.add_systems(First, system(kUpdateTime, update_time));
}

}  // namespace vask
