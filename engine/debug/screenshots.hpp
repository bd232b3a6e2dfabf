// The harness's screenshots: one at --at, or a burst, then a timed quit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vask {

class World;

struct ScreenshotPlan {
    std::string prefix;  // the file name, or the pattern of a burst
    bool done = false;
    float last_shot = 0.0f;
    float at = 2.0f;
    uint32_t burst = 1;
    uint32_t taken = 0;
};

// --at: the seconds, 2.0 when absent or unusable.
float parse_screenshot_at(const std::optional<std::string>& text);
// --burst: an unsigned count with an optional "+", 1 when absent or unusable.
uint32_t parse_burst(const std::optional<std::string>& text);

// The name of shot `taken` (from 0): the prefix itself for a single shot, else
// "{stem}_{taken}.{extension}" (extension "png" when the prefix has no ".").
std::string screenshot_file_name(std::string_view prefix, uint32_t burst, uint32_t taken);

// Update: one screenshot per frame from `at` until the burst is taken, then the
// program ends a little over one second after the last one.
void take_debug_screenshots(World& world);

}  // namespace vask
