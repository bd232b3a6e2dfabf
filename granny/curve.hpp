// Animation curves: B-splines of a stored degree over ascending knot times.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "granny/value.hpp"

namespace vask {

inline constexpr uint32_t kMaxCurveDegree = 16;

struct CurveDef {
    std::vector<float> knots;     // one time per control point, ascending
    std::vector<float> controls;  // control points one after the other, `dimension` numbers each
    uint32_t degree = 0;          // 0..16
};

// A curve from a curve object ("Degree", "Knots", "Controls"); anything else gives an empty curve.
CurveDef read_curve(const GrannyValue& value);

// The curve's value at `t` into out[0..d). False (out untouched) when the curve cannot give one:
// no dimension, too few controls, or t not finite on a curve with two or more knots.
bool eval_curve(const CurveDef& curve, float t, uint32_t d, std::span<float> out);

}  // namespace vask
