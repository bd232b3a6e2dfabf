// The parts tray that the three drag-and-drop puzzles (cbpuzb01, kfpuzb01,
// bcpuzb01) share: fifteen slots along the lower edge of the screen, as many
// as fit into 570 pixels shown at a time, scrolled by two arrow hotspots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vask {

inline constexpr size_t kTraySlots = 15;
inline constexpr int32_t kTrayWidth = 570;  // pixels of the tray the pieces may fill

// The leading pieces of a tray that fit into kTrayWidth: their count and their
// summed width. A piece that would bring the sum above the width ends the run.
struct TrayFit {
    size_t count = 0;
    int32_t width = 0;
};
TrayFit fit_tray(std::span<const int32_t> widths);

// Moves a tray's start slot one slot back (direction < 0) or on (direction > 0),
// wrapping over the 15 slots, and on until a slot that `placed` says is still
// in the tray. Keeps the start when every slot is placed.
int16_t step_tray_start(int16_t start, int direction, const std::function<bool(size_t)>& placed);

}  // namespace vask
