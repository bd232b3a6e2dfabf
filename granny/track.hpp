// Animation track groups (one transform track per animated bone), their
// sampling, and the transform <-> matrix conversions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "granny/curve.hpp"
#include "granny/value.hpp"

namespace vask {

struct TransformTrackDef {
    std::string name;
    CurveDef position;     // 3 numbers per control
    CurveDef orientation;  // quaternion x, y, z, w
    CurveDef scale_shear;  // 3 x 3, stored order
};

struct TrackGroupDef {
    std::string name;
    std::vector<TransformTrackDef> transform_tracks;
    GrannyTransform initial_placement;
    uint32_t accumulation_flags = 0;
    std::array<float, 3> loop_translation{0, 0, 0};
};

// Which parts of a sampled transform came from curves.
inline constexpr uint32_t kHasPosition = 1;
inline constexpr uint32_t kHasOrientation = 2;
inline constexpr uint32_t kHasScaleShear = 4;

// An entity transform: translation, rotation quaternion (x, y, z, w), scale.
struct DecomposedTransform {
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> scale{1, 1, 1};
};

TrackGroupDef read_track_group(const GrannyValue& value);
TransformTrackDef read_transform_track(const GrannyValue& value);

// Identity where a curve gives nothing; flags tell which parts were sampled.
GrannyTransform sample_transform_track(const TransformTrackDef& track, float t);
// First track named exactly `name` (case matters).
const TransformTrackDef* find_transform_track(const TrackGroupDef& group, std::string_view name);

// Column-major 4 x 4: upper-left block R x K (column j of K is stored triple j), column 3 the position.
std::array<float, 16> transform_to_matrix(const GrannyTransform& t);
DecomposedTransform decompose_matrix(const GrannyTransform& t);
// The split of an affine column-major matrix (used for rigid meshes' bind matrices as well).
DecomposedTransform decompose_affine(const std::array<float, 16>& m);

}  // namespace vask
