// Random draws that wait for a free value: a card not yet dealt, a square
// other than the last one, a slot not in use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "logic/engine_host.hpp"

namespace vask {

inline constexpr int kMaxRedraws = 1000;

// host_random() % range, drawn again while `usable` refuses the value. After
// kMaxRedraws refused draws the smallest usable value below `range` is taken
// instead, so a random source that keeps repeating cannot hang a frame; none
// when no value below `range` is usable (and for a range of 0, without a draw).
// With the engine's generator a usable value always comes long before the
// limit, so the draws are exactly those of a plain re-draw loop.
template <class Usable>
std::optional<uint32_t> draw_usable(EngineHost& host, uint32_t range, Usable&& usable)
{
    if (range == 0) return std::nullopt;
    for (int draw = 0; draw < kMaxRedraws; ++draw) {
        const uint32_t v = host.host_random() % range;
        if (usable(v)) return v;
    }
    for (uint32_t v = 0; v < range; ++v)
        if (usable(v)) return v;
    return std::nullopt;
}

// draw_usable for a value not among `taken`; 0 when every value is taken or
// the modulus is not positive.
int16_t draw_untaken(EngineHost& host, int16_t modulus, std::span<const int16_t> taken);

}  // namespace vask
