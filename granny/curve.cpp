/*
 * Reads a spline from a Granny value and evaluates it by de Boor's scheme, blending neighbouring
 * control points round by round. read_curve takes the arrays without comparing them; eval_curve
 * checks that they fit together and returns false, leaving the output untouched, when they do not.
 */
#include "granny/curve.hpp"

#include <algorithm>
#include <cmath>

namespace vask {

CurveDef read_curve(const GrannyValue& value)
{
    CurveDef c;
    if (!value.as_object()) return c;
    if (const int64_t* deg = member(value, "Degree").as_int()) {
        c.degree = static_cast<uint32_t>(std::clamp<int64_t>(*deg, 0, kMaxCurveDegree));
    }
    c.knots = numbers(member(value, "Knots"));
    c.controls = numbers(member(value, "Controls"));
    return c;
}

bool eval_curve(const CurveDef& curve, float t, uint32_t d, std::span<float> out)
{
    const auto& K = curve.knots;
    const auto& Q = curve.controls;
    if (d == 0 || Q.size() < d || out.size() < d) return false;
    const size_t n = K.size();
    // With at most one knot the curve is constant, so even a NaN time is accepted.
    if (n <= 1) {
        std::copy_n(Q.begin(), d, out.begin());
        return true;
    }
    if (!std::isfinite(t)) return false;
    if (Q.size() / d < n) return false;
    // Knots that run backwards (or NaN ends) give no clamp range.
    if (!(K[0] <= K[n - 1])) return false;

    const int64_t m = std::min<uint32_t>(curve.degree, kMaxCurveDegree);
    float tc = t;
    if (tc < K[0]) tc = K[0];
    if (tc > K[n - 1]) tc = K[n - 1];
    auto P = static_cast<int64_t>(std::lower_bound(K.begin(), K.end(), tc) - K.begin());
    // Keeps a knot to the left at the curve's start. For degree 1, knots 0, 1, 2 and time 1.5, P
    // is 2 and the result is halfway between controls 1 and 2.
    if (P == 0) P = 1;
    const int64_t last = static_cast<int64_t>(n) - 1;
    auto clampi = [last](int64_t x) { return static_cast<size_t>(std::clamp<int64_t>(x, 0, last)); };

    // (degree + 1) working points of up to d numbers each.
    std::vector<float> W(static_cast<size_t>(m + 1) * d);
    for (int64_t j = 0; j <= m; ++j) {
        std::copy_n(Q.begin() + static_cast<std::ptrdiff_t>(clampi(P - m + j) * d), d, W.begin() + j * d);
    }
    for (int64_t r = 1; r <= m; ++r) {
        // Runs downwards because each point needs its left neighbour from the previous round.
        for (int64_t j = m; j >= r; --j) {
            const float ka = K[clampi(P - m - 1 + j)];
            const float kb = K[clampi(P - r + j)];
            const float span = kb - ka;
            // Repeated knots give a zero span; 0 takes the left point instead of dividing by zero.
            const float alpha = span > 0 ? (tc - ka) / span : 0.0f;
            float* wj = W.data() + j * d;
            const float* wp = W.data() + (j - 1) * d;
            for (uint32_t k = 0; k < d; ++k) wj[k] = (1.0f - alpha) * wp[k] + alpha * wj[k];
        }
    }
    std::copy_n(W.begin() + m * d, d, out.begin());
    return true;
}

}  // namespace vask
