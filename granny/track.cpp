/*
 * Reads animation tracks from a parsed value tree, samples them at a given time, and converts
 * transforms to matrices and back. A missing member reads as an empty name, an empty list or the
 * default, so the reading functions report no failure of their own. Sampling evaluates a track's
 * three curves independently and flags each part that a curve supplied. transform_to_matrix and
 * decompose_affine share one layout, element 4 * column + row.
 */
#include "granny/track.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vask {

namespace {

std::string text_or_empty(const GrannyValue& v)
{
    const auto* s = v.as_string();
    return s ? std::string(*s) : std::string{};
}

}  // namespace

TransformTrackDef read_transform_track(const GrannyValue& value)
{
    TransformTrackDef t;
    t.name = text_or_empty(member(value, "Name"));
    t.position = read_curve(member(value, "PositionCurve"));
    t.orientation = read_curve(member(value, "OrientationCurve"));
    t.scale_shear = read_curve(member(value, "ScaleShearCurve"));
    return t;
}

TrackGroupDef read_track_group(const GrannyValue& value)
{
    TrackGroupDef g;
    g.name = text_or_empty(member(value, "Name"));
    if (const auto* tracks = member(value, "TransformTracks").as_array()) {
        g.transform_tracks.reserve(tracks->size());
        for (const auto& e : *tracks) g.transform_tracks.push_back(read_transform_track(e));
    }
    if (const GrannyTransform* p = member(value, "InitialPlacement").as_transform()) g.initial_placement = *p;
    if (const int64_t* f = member(value, "AccumulationFlags").as_int()) {
        // Going through uint64_t keeps the low 32 bits of a signed value, so -1 becomes
        // 0xFFFFFFFF.
        g.accumulation_flags = static_cast<uint32_t>(static_cast<uint64_t>(*f));
    }
    const auto loop = numbers(member(value, "LoopTranslation"));
    // Fewer than three numbers leave the remaining components at zero; extra ones are ignored.
    for (size_t i = 0; i < 3 && i < loop.size(); ++i) g.loop_translation[i] = loop[i];
    return g;
}

GrannyTransform sample_transform_track(const TransformTrackDef& track, float t)
{
    GrannyTransform out;
    std::array<float, 9> buf{};
    if (eval_curve(track.position, t, 3, buf)) {
        std::copy_n(buf.begin(), 3, out.position.begin());
        out.flags |= kHasPosition;
    }
    if (eval_curve(track.orientation, t, 4, buf)) {
        // transform_to_matrix relies on unit length, so the sample is normalised: (0, 0, 0, 2)
        // becomes (0, 0, 0, 1). A length too small to divide by leaves orientation and flag
        // untouched.
        const float len = std::sqrt(buf[0] * buf[0] + buf[1] * buf[1] + buf[2] * buf[2] + buf[3] * buf[3]);
        // The comparison also keeps NaN lengths out.
        if (len > 1e-12f && !std::isinf(len)) {
            for (int i = 0; i < 4; ++i) out.orientation[i] = buf[i] / len;
            out.flags |= kHasOrientation;
        }
    }
    if (eval_curve(track.scale_shear, t, 9, buf)) {
        out.scale_shear = buf;
        out.flags |= kHasScaleShear;
    }
    return out;
}

const TransformTrackDef* find_transform_track(const TrackGroupDef& group, std::string_view name)
{
    for (const auto& t : group.transform_tracks) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

std::array<float, 16> transform_to_matrix(const GrannyTransform& tr)
{
    const float x = tr.orientation[0], y = tr.orientation[1], z = tr.orientation[2], w = tr.orientation[3];
    // Rotation for column vectors, indexed by row and then column. A quarter turn about z, (0, 0,
    // 0.7071, 0.7071), gives R[1][0] = 1 and R[0][1] = -1, so x turns into y.
    const float R[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
        {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
        {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
    };
    const auto& s = tr.scale_shear;
    std::array<float, 16> m{};
    for (int j = 0; j < 3; ++j) {
        for (int row = 0; row < 3; ++row) {
            m[4 * j + row] = R[row][0] * s[3 * j] + R[row][1] * s[3 * j + 1] + R[row][2] * s[3 * j + 2];
        }
        m[4 * j + 3] = 0;
    }
    m[12] = tr.position[0];
    m[13] = tr.position[1];
    m[14] = tr.position[2];
    m[15] = 1;
    return m;
}

DecomposedTransform decompose_affine(const std::array<float, 16>& M)
{
    const float* c0 = &M[0];
    const float* c1 = &M[4];
    const float* c2 = &M[8];
    // A negative determinant means a mirror, which no rotation can express, so the x scale takes
    // the minus sign: diag(1, -1, 1) splits into scale (-1, 1, 1) and a half turn about z.
    const float det = c0[0] * (c1[1] * c2[2] - c2[1] * c1[2]) - c1[0] * (c0[1] * c2[2] - c2[1] * c0[2]) +
                      c2[0] * (c0[1] * c1[2] - c1[1] * c0[2]);
    auto len = [](const float* c) { return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]); };
    // Sign by the sign bit: a negative zero counts as negative, NaN stays NaN.
    const float sign = std::isnan(det) ? det : std::copysign(1.0f, det);

    DecomposedTransform out;
    out.scale = {len(c0) * sign, len(c1), len(c2)};
    float m[3][3];
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) m[col][row] = M[4 * col + row] / out.scale[col];
    }
    float t = 0;
    std::array<float, 4> q{};
    // For a rotation, t is four times the square of one quaternion component. The branches pick
    // that component so that t is at least 1, which keeps the root away from zero; the others
    // follow from sums and differences of mirrored elements. The identity takes the last branch
    // with t = 4 and s = 0.25, giving (0, 0, 0, 1).
    if (m[2][2] <= 0) {
        if (m[1][1] - m[0][0] <= 0) {
            t = 1 - m[2][2] - (m[1][1] - m[0][0]);
            const float s = 0.5f / std::sqrt(t);
            q = {t * s, (m[0][1] + m[1][0]) * s, (m[0][2] + m[2][0]) * s, (m[1][2] - m[2][1]) * s};
        } else {
            t = 1 - m[2][2] + (m[1][1] - m[0][0]);
            const float s = 0.5f / std::sqrt(t);
            q = {(m[0][1] + m[1][0]) * s, t * s, (m[1][2] + m[2][1]) * s, (m[2][0] - m[0][2]) * s};
        }
    } else {
        if (m[1][1] + m[0][0] <= 0) {
            t = 1 + m[2][2] - (m[1][1] + m[0][0]);
            const float s = 0.5f / std::sqrt(t);
            q = {(m[0][2] + m[2][0]) * s, (m[1][2] + m[2][1]) * s, t * s, (m[0][1] - m[1][0]) * s};
        } else {
            t = 1 + m[2][2] + (m[1][1] + m[0][0]);
            const float s = 0.5f / std::sqrt(t);
            q = {(m[1][2] - m[2][1]) * s, (m[2][0] - m[0][2]) * s, (m[0][1] - m[1][0]) * s, t * s};
        }
    }
    out.rotation = q;
    out.translation = {M[12], M[13], M[14]};
    return out;
}

DecomposedTransform decompose_matrix(const GrannyTransform& t)
{
    return decompose_affine(transform_to_matrix(t));
}

}  // namespace vask
