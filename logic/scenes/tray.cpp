/*
 * Measures how many leading pieces fit the tray and steps its start slot round the ring past
 * placed pieces.
 */
#include "logic/scenes/tray.hpp"

#include <algorithm>

namespace vask {

TrayFit fit_tray(std::span<const int32_t> widths)
{
    TrayFit fit;
    for (int32_t w : widths) {
        const int64_t sum = int64_t{fit.width} + w;
        if (sum > kTrayWidth) break;
        fit.width = static_cast<int32_t>(sum);
        ++fit.count;
    }
    return fit;
}

int16_t step_tray_start(int16_t start, int direction, const std::function<bool(size_t)>& placed)
{
    const int64_t n = static_cast<int64_t>(kTraySlots);
    int64_t s = ((int64_t{start} % n) + n) % n;
    // Going back adds 14 modulo 15, so slot 0 leads to slot 14 without a negative remainder.
    const int64_t step = direction < 0 ? n - 1 : 1;
    for (size_t tries = 0; tries < kTraySlots; ++tries) {
        s = (s + step) % n;
        if (!placed(static_cast<size_t>(s))) return static_cast<int16_t>(s);
    }
    return start;
}

}  // namespace vask
