// Colours as the game states them: sRGB components 0..1 with straight alpha.
// The renderer blends in sRGB space, as the original game's 2D drawing did.
#pragma once

#include <cmath>

namespace vask {

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    static constexpr Color srgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
    static constexpr Color srgba(float r, float g, float b, float a) { return {r, g, b, a}; }
    // Linear components are converted to sRGB (alpha stays linear).
    static Color linear_rgba(float r, float g, float b, float a) { return {to_srgb(r), to_srgb(g), to_srgb(b), a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color none() { return {0, 0, 0, 0}; }

    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr bool operator==(const Color&) const = default;

    static float to_srgb(float c)
    {
        if (!(c > 0.0f)) return 0.0f;
        if (c >= 1.0f) return 1.0f;
        return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    }
};

}  // namespace vask
