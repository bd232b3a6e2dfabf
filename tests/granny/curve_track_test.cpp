/*
 * Checks curve evaluation, the reading of curves and track groups from value trees, track
 * sampling, and the conversions between transforms and matrices. Curves are tested twice: a table
 * fixes the behaviour at ends, knots and bad input, and random curves are compared with an
 * independent double-precision sum of basis functions. Track sampling builds on that evaluation; a
 * part that cannot be evaluated leaves its flag clear and its identity value in place. The random
 * tests seed their generators with constants, so a failing iteration can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "granny/curve.hpp"
#include "granny/track.hpp"
#include "tests/granny/tree_util.hpp"

namespace vask {
namespace {

using namespace test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::optional<std::vector<float>> eval(const CurveDef& c, float t, uint32_t d)
{
    // No expected value in this file is -99, so an element that eval_curve did not write stands
    // out.
    std::vector<float> out(d, -99.0f);
    if (!eval_curve(c, t, d, out)) {
        EXPECT_EQ(out, std::vector<float>(d, -99.0f)) << "a failed evaluation leaves the output alone";
        return std::nullopt;
    }
    return out;
}

TEST(Curve, evaluation_table)
{
    // Two knots with three numbers each: halfway the first component is 5, and times outside 0 to
    // 1 are held to the end controls.
    const CurveDef linear{{0, 1}, {0, 0, 0, 10, 0, 0}, 1};
    // At degree 0 a span takes the control at its right end: 1.5 gives 3, and time 1 belongs to
    // the span that ends there and gives 2. Time 0 is held into the first span, so it gives 2 as
    // well, not 1.
    const CurveDef step{{0, 1, 2}, {1, 2, 3}, 0};
    // Time 1 falls in the span from 0 to 1, which ends at control 10. The zero-width span after it
    // is not used, so 20 does not come out.
    const CurveDef flat_span{{0, 1, 1, 2}, {0, 10, 20, 30}, 1};
    using V = std::vector<float>;
    struct Case {
        const char* name;
        CurveDef curve;
        float t;
        uint32_t d;
        // Empty means the evaluation is refused. A curve without knots is constant and ignores the
        // time, so NaN passes there but fails on the two-knot curve.
        std::optional<V> want;
    } cases[] = {
        {"linear middle", linear, 0.5f, 3, V{5, 0, 0}},
        {"linear before", linear, -3, 3, V{0, 0, 0}},
        {"linear after", linear, 7, 3, V{10, 0, 0}},
        {"step at first knot", step, 0, 1, V{2}},
        {"step at a knot", step, 1, 1, V{2}},
        {"step between", step, 1.5f, 1, V{3}},
        {"one knot", CurveDef{{5}, {7, 8, 9, 1}, 2}, 100, 3, V{7, 8, 9}},
        {"no knots", CurveDef{{}, {7, 8, 9}, 0}, kNaN, 3, V{7, 8, 9}},
        {"too few for the dimension", CurveDef{{5}, {7, 8}, 0}, 0, 3, std::nullopt},
        {"no dimension", linear, 0.5f, 0, std::nullopt},
        {"NaN time", linear, kNaN, 3, std::nullopt},
        {"infinite time", linear, kInf, 3, std::nullopt},
        {"too few for the knots", CurveDef{{0, 1, 2}, {1, 2, 3, 4, 5, 6}, 1}, 0.5f, 3, std::nullopt},
        {"equal knots take the earlier point", flat_span, 1, 1, V{10}},
        {"knots running backwards", CurveDef{{2, 1}, {1, 2}, 1}, 1.5f, 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.curve, c.t, c.d), c.want) << c.name;
}

// Sum of B-spline basis functions (Cox-de Boor recursion) over knots t_i = K[i - 1] and controls
// c_i = Q[i], both with indices held to the ends, on spans open to the left.
double basis(const std::vector<double>& tau, int i, int p, double x)
{
    // A knot belongs to the span that ends at it, as in the table above. A zero-width span
    // contains no x, so it adds nothing.
    if (p == 0) return tau[i] < x && x <= tau[i + 1] ? 1.0 : 0.0;
    double v = 0;
    const double l = tau[i + p] - tau[i];
    // Holding indices to the ends repeats the end knots, so a width can be zero; that term is
    // skipped instead of dividing by zero.
    if (l > 0) v += (x - tau[i]) / l * basis(tau, i, p - 1, x);
    const double r = tau[i + p + 1] - tau[i + 1];
    if (r > 0) v += (tau[i + p + 1] - x) / r * basis(tau, i + 1, p - 1, x);
    return v;
}

TEST(Curve, matches_a_basis_function_sum_on_random_curves)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 10);
    for (int iter = 0; iter < 400; ++iter) {
        // Degrees cycle through 0 to 4 while n runs from 2 to 11, so a curve can have fewer knots
        // than its degree spans and then leans on the held end indices.
        const uint32_t degree = iter % 5;
        const int n = 2 + static_cast<int>(rng() % 10);
        const uint32_t d = 1 + rng() % 4;
        CurveDef c;
        c.degree = degree;
        for (int i = 0; i < n; ++i) c.knots.push_back(u(rng));
        std::sort(c.knots.begin(), c.knots.end());
        // Equal knots are left to the table test, which fixes which point they take.
        if (std::adjacent_find(c.knots.begin(), c.knots.end()) != c.knots.end()) continue;
        for (int i = 0; i < n * static_cast<int>(d); ++i) c.controls.push_back(u(rng) - 5);
        // The fraction runs from 0.001 to 0.999, which keeps t inside the curve and away from the
        // clamping at both ends.
        const float t = c.knots.front() + (c.knots.back() - c.knots.front()) * (0.001f + 0.998f * u(rng) / 10);

        // Extended sequences: indices from -(degree + 1) to n + degree, offset by `pad`.
        const int pad = static_cast<int>(degree) + 2;
        auto clampi = [n](int i) { return std::clamp(i, 0, n - 1); };
        std::vector<double> tau;
        // Entry i + pad holds K[i - 1]. With degree 1 and two knots, pad is 3 and tau is K0 five
        // times, then K1 three times; at a quarter of the span the sum is 0.75 * Q[0] + 0.25 *
        // Q[1].
        for (int i = -pad; i < n + pad; ++i) tau.push_back(c.knots[static_cast<size_t>(clampi(i - 1))]);
        const auto got = eval(c, t, d);
        ASSERT_TRUE(got.has_value());
        for (uint32_t k = 0; k < d; ++k) {
            double want = 0;
            // basis reads up to tau[i + pad + degree + 1]. This upper limit makes the highest
            // index read n + 2 * pad - 2, inside the n + 2 * pad entries.
            for (int i = -pad + 1; i < n + pad - static_cast<int>(degree) - 2; ++i) {
                const double b = basis(tau, i + pad, static_cast<int>(degree), t);
                if (b != 0) want += b * c.controls[static_cast<size_t>(clampi(i)) * d + k];
            }
            EXPECT_NEAR((*got)[k], want, 1e-3) << "degree " << degree << " n " << n << " t " << t;
        }
    }
}

TEST(Curve, read_curve_clamps_the_degree)
{
    auto curve = [](GrannyValue degree) {
        return read_curve(obj(
            {{"Degree", std::move(degree)}, {"Knots", reals({0, 1})}, {"Controls", arr({reals({1}), integer(2)})}}));
    };
    // An integer degree is held to 0 to 16. A Real is not converted, so even 3.0 gives 0.
    EXPECT_EQ(curve(integer(40)).degree, 16u);
    EXPECT_EQ(curve(integer(-2)).degree, 0u);
    EXPECT_EQ(curve(real(3)).degree, 0u);
    // Nested arrays are flattened in order, and integers count as numbers beside reals.
    EXPECT_EQ(curve(integer(3)).controls, (std::vector<float>{1, 2}));
    const CurveDef none = read_curve(integer(3));
    EXPECT_TRUE(none.knots.empty() && none.controls.empty() && none.degree == 0);
}

TEST(TransformTrack, sampling_sets_flags_for_the_parts_it_found)
{
    TransformTrackDef track;
    track.position = {{0, 1}, {0, 0, 0, 10, 0, 0}, 1};
    // Constant, with length 2; sampling normalises it, so w comes back as 1.
    track.orientation = {{}, {0, 0, 0, 2}, 0};
    track.scale_shear = {{}, {1, 2, 3, 4, 5, 6, 7, 8}, 0};  // one number short
    GrannyTransform s = sample_transform_track(track, 0.25f);
    EXPECT_EQ(s.flags, kHasPosition | kHasOrientation);
    EXPECT_EQ(s.position, (std::array<float, 3>{2.5f, 0, 0}));
    EXPECT_EQ(s.orientation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(s.scale_shear, GrannyTransform::identity().scale_shear);

    for (auto q : {std::array<float, 4>{0, 0, 0, 0}, {kNaN, 0, 0, 1}, {kInf, 0, 0, 0}}) {
        track.orientation = {{}, {q[0], q[1], q[2], q[3]}, 0};
        // The NaN time rules out the position, which has knots. The orientation has none and
        // ignores the time, so it is refused for its own values: zero length, NaN or infinity.
        s = sample_transform_track(track, kNaN);
        EXPECT_EQ(s.flags, 0u) << "no position at NaN, no usable orientation";
        EXPECT_EQ(s.orientation, (std::array<float, 4>{0, 0, 0, 1}));
    }
}

TEST(TrackGroup, members_read_with_defaults)
{
    const TrackGroupDef none = read_track_group(integer(1));
    EXPECT_EQ(none.name, "");
    EXPECT_TRUE(none.transform_tracks.empty());
    EXPECT_EQ(none.initial_placement, GrannyTransform::identity());
    EXPECT_EQ(none.accumulation_flags, 0u);
    EXPECT_EQ(none.loop_translation, (std::array<float, 3>{0, 0, 0}));

    auto loop = [](GrannyValue v) {
        return read_track_group(obj({{"LoopTranslation", std::move(v)}})).loop_translation;
    };
    EXPECT_EQ(loop(reals({1, 2})), (std::array<float, 3>{1, 2, 0}));
    // A lone number fills the first component; missing ones stay zero, and numbers after the third
    // are dropped.
    EXPECT_EQ(loop(integer(5)), (std::array<float, 3>{5, 0, 0}));
    EXPECT_EQ(loop(arr({reals({1}), integer(2), real(3), real(4)})), (std::array<float, 3>{1, 2, 3}));

    auto flags = [](GrannyValue v) {
        return read_track_group(obj({{"AccumulationFlags", std::move(v)}})).accumulation_flags;
    };
    EXPECT_EQ(flags(real(2)), 0u);
    // Only the low 32 bits of the integer are kept: 0x100000002 becomes 2.
    EXPECT_EQ(flags(integer(0x100000002)), 2u);

    const TrackGroupDef g = read_track_group(obj({{"Name", str("g")},
                                                  {"InitialPlacement", obj({})},
                                                  {"TransformTracks", arr({integer(1), obj({{"Name", str("b")}})})}}));
    EXPECT_EQ(g.initial_placement, GrannyTransform::identity());
    ASSERT_EQ(g.transform_tracks.size(), 2u);
    // The integer entry is not skipped: it becomes an empty track, so later tracks keep their
    // positions.
    EXPECT_EQ(g.transform_tracks[0].name, "");
    EXPECT_TRUE(g.transform_tracks[0].position.controls.empty());
    // The result points into g's own vector, so it is valid only while g lives and the vector is
    // unchanged.
    EXPECT_EQ(find_transform_track(g, "b"), &g.transform_tracks[1]);
}

TEST(Transform, matrix_table)
{
    using A = std::array<float, 16>;
    GrannyTransform scaled;
    scaled.scale_shear = {2, 0, 0, 0, 3, 0, 0, 0, 4};
    scaled.position = {5, 6, 7};
    GrannyTransform shear;
    // Entry 1 of the 3x3 block goes to entry 1 of the matrix; translation takes entries 12 to 14,
    // as the scaled case shows.
    shear.scale_shear[1] = 1;
    GrannyTransform double_w;
    // The quaternion is not normalised here: w appears only in products with x, y or z, all zero,
    // so a length of 2 still gives the identity.
    double_w.orientation = {0, 0, 0, 2};
    GrannyTransform half_turn;
    half_turn.orientation = {1, 0, 0, 0};
    struct Case {
        const char* name;
        GrannyTransform t;
        A want;
    } cases[] = {
        {"identity", GrannyTransform::identity(), A{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"scale and position", scaled, A{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}},
        {"shear lands in column 0, row 1", shear, A{1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"w enters only with x, y, z", double_w, A{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"half turn about x", half_turn, A{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(transform_to_matrix(c.t), c.want) << c.name;
}

TEST(Transform, decompose_recovers_what_compose_built)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int iter = 0; iter < 500; ++iter) {
        GrannyTransform t;
        std::array<float, 4> q{u(rng), u(rng), u(rng), u(rng)};
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Dividing by a length near zero would give a poor rotation, so such draws are skipped.
        if (len < 0.1f) continue;
        for (float& x : q) x /= len;
        t.orientation = q;
        t.position = {u(rng) * 100, u(rng) * 100, u(rng) * 100};
        // Every third transform is mirrored. A flip can be moved to another axis by changing the
        // rotation, so the test puts it on x, where decompose_matrix must report it for the signs
        // to match.
        const std::array<float, 3> s{(iter % 3 == 0 ? -1.0f : 1.0f) * (0.2f + std::abs(u(rng)) * 3),
                                     0.2f + std::abs(u(rng)) * 3, 0.2f + std::abs(u(rng)) * 3};
        t.scale_shear = {s[0], 0, 0, 0, s[1], 0, 0, 0, s[2]};

        const DecomposedTransform d = decompose_matrix(t);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(d.translation[i], t.position[i]);
            EXPECT_NEAR(d.scale[i], s[i], 1e-4f) << iter;
        }
        // q and -q are the same rotation.
        const float dot = d.rotation[0] * q[0] + d.rotation[1] * q[1] + d.rotation[2] * q[2] + d.rotation[3] * q[3];
        EXPECT_NEAR(std::abs(dot), 1.0f, 1e-4f) << iter;
    }
}

}  // namespace
}  // namespace vask
