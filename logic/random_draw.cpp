/*
 * Draws a number not in a given list by giving draw_usable a search of that list as its test.
 */
#include "logic/random_draw.hpp"

#include <algorithm>

namespace vask {

int16_t draw_untaken(EngineHost& host, int16_t modulus, std::span<const int16_t> taken)
{
    // A negative modulus would become a huge range in the unsigned cast below.
    if (modulus <= 0) return 0;
    const auto untaken = [&](uint32_t v) {
        return std::find(taken.begin(), taken.end(), static_cast<int16_t>(v)) == taken.end();
    };
    return static_cast<int16_t>(draw_usable(host, static_cast<uint32_t>(modulus), untaken).value_or(0));
}

}  // namespace vask
