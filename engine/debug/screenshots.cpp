/*
 * Takes the planned screenshots and then ends the program. The parse functions supply the values
 * of a ScreenshotPlan. take_debug_screenshots advances that plan by at most one shot per call and
 * measures the quit delay on the debug clock.
 */
#include "engine/debug/screenshots.hpp"

#include <fmt/format.h>

#include "base/utf8_path.hpp"
#include "engine/core/trace.hpp"
#include "engine/debug/args.hpp"
#include "platform/app.hpp"
#include "platform/screenshot.hpp"

namespace vask {

float parse_screenshot_at(const std::optional<std::string>& text)
{
    if (!text) return 2.0f;
    return parse_debug_float(*text).value_or(2.0f);
}

uint32_t parse_burst(const std::optional<std::string>& text)
{
    if (!text) return 1;
    std::string_view t = *text;
    // Turned away before parsing, so even "-0" means one shot.
    if (!t.empty() && t.front() == '-') return 1;
    return parse_decimal<uint32_t>(t, false).value_or(1);
}

std::string screenshot_file_name(std::string_view prefix, uint32_t burst, uint32_t taken)
{
    if (burst < 2) return std::string(prefix);
    // For shot 1 of a burst, "shot.png" and "shot" both give "shot_1.png".
    const size_t dot = prefix.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? prefix : prefix.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "png" : prefix.substr(dot + 1);
    return fmt::format("{}_{}.{}", stem, taken, extension);
}

void take_debug_screenshots(World& world)
{
    auto& plan = world.resource<ScreenshotPlan>();
    const float clock = world.resource<const DebugClock>().seconds;
    if (clock >= plan.at && plan.taken < plan.burst) {
        const std::string name = screenshot_file_name(plan.prefix, plan.burst, plan.taken);
        plan.taken += 1;
        plan.done = true;
        plan.last_shot = clock;
        request_screenshot(world, path_from_utf8(name));
        return;
    }
    // Reached only when no shot is due, so the delay counts from the last shot of the burst.
    if (plan.done && clock - plan.last_shot > 1.0f) world.write_message(AppExit{0});
}

}  // namespace vask
