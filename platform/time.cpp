#include "platform/time.hpp"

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

void TimePlugin::build(App& app) const
{
    app.insert_resource(Time<Real>{});
    app.insert_resource(Time<Virtual>{});
    if (auto fixed = fixed_dt_from_env()) app.insert_resource(ManualClock{*fixed});
    app.add_systems(First, system("update_time", update_time));
}

}  // namespace vask
