// Actor visuals: sampled and cross-faded poses checked against rotations about
// one axis, and the mirror of an actor onto its character.
#include "engine/actors/visuals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/chars/chars.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "platform/render.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"
#include "tests/engine/support/model_fixture.hpp"
#include "tools/granny_builder.hpp"

namespace vask {
namespace {

constexpr float kPi = 3.14159265f;

// A track turning bone "arm" by a fixed angle (degrees) about z.
TrackGroupDef turned(float degrees)
{
    const float half = degrees * kPi / 360.0f;
    TransformTrackDef track;
    track.name = "arm";
    track.orientation.knots = {0.0f};
    track.orientation.controls = {0.0f, 0.0f, std::sin(half), std::cos(half)};
    return TrackGroupDef{"turn", {track}, {}, 0, {0, 0, 0}};
}

// The angle about z that a rotation gives the x axis, degrees.
float z_angle(const glm::quat& q)
{
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    return std::atan2(x.y, x.x) * 180.0f / kPi;
}

// The normalised weighted sum of two turns about one axis, in closed form.
float mixed_angle(float a, float b, float wa, float wb)
{
    const float ha = a * kPi / 360.0f, hb = b * kPi / 360.0f;
    return 2.0f * std::atan2(wa * std::sin(ha) + wb * std::sin(hb), wa * std::cos(ha) + wb * std::cos(hb)) * 180.0f /
           kPi;
}

TEST(PoseBlend, weighted_layers_mix_turns_about_one_axis_as_their_normalised_sum)
{
    struct Case {
        float a, b, wa, wb, want;
    };
    const std::vector<Case> cases = {
        {0, 90, 1, 1, mixed_angle(0, 90, 1, 1)},          // 45
        {0, 90, 0.25f, 0.75f, mixed_angle(0, 90, 1, 3)},  // weights count relative to their sum
        {30, 60, 0.5f, 0, 30},                            // a weight of 0 adds nothing
        {10, 350, 1, 1, 0},                               // -10 written the long way round: mixed the short way
        {170, -170, 1, 1, 180},                           // across the half turn
    };
    const std::vector<std::string> joints = {"root", "arm"};
    const std::vector<Transform> rest = {Transform::from_xyz(1, 2, 3), Transform::from_xyz(4, 5, 6)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        const TrackGroupDef ga = turned(c.a), gb = turned(c.b);
        const std::vector<PoseLayer> layers = {{&ga, 0.0f, c.wa}, {&gb, 0.0f, c.wb}};
        std::vector<Transform> out;
        blend_pose_layers(joints, rest, layers, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].translation, rest[0].translation);  // no track: rest
        const float got = z_angle(out[1].rotation);
        EXPECT_NEAR(std::remainder(got - c.want, 360.0f), 0.0f, 0.01f);
        EXPECT_NEAR(glm::length(out[1].rotation), 1.0f, 1e-5f);
    }
    // Weights summing to nothing leave the rest pose.
    const TrackGroupDef g = turned(40);
    const std::vector<PoseLayer> none = {{&g, 0.0f, 0.0f}};
    std::vector<Transform> out;
    blend_pose_layers(joints, rest, none, out);
    EXPECT_EQ(out[1].translation, rest[1].translation);
}

TEST(PoseBlend, counted_layers_hold_their_last_frame_and_looping_ones_wrap)
{
    struct Case {
        float time;
        int32_t loops;
        float duration, want;
    };
    const std::vector<Case> cases = {
        {3.0f, 2, 1.5f, 1.5f}, {3.2f, 2, 1.5f, 1.5f},  {2.9f, 2, 1.5f, 1.4f},
        {3.2f, 0, 1.5f, 0.2f}, {-1.0f, 0, 1.5f, 0.0f}, {0.7f, -3, 0.5f, 0.2f},
    };
    for (const Case& c : cases) EXPECT_NEAR(layer_sample_time(c.time, c.loops, c.duration), c.want, 1e-5f);
}

TEST(BoxCamera, pitch_is_whole_degrees_turned_below_zero_past_180_and_held_within_89_5)
{
    const std::vector<std::pair<int16_t, float>> cases = {{0, 0.0f},       {1000, 21.0f},   {4096, 89.5f},
                                                          {12288, -89.5f}, {-1000, -22.0f}, {16000, -9.0f}};
    for (const auto& [pitch, want] : cases) EXPECT_EQ(box_pitch_degrees(pitch), want) << pitch;
}

TEST(Snapshot, carries_the_blend_and_talk_weights_of_each_actor)
{
    std::vector<Actor> actors;
    actors.push_back(new_actor(false, "CHAR", "qj"));
    AnimState& s = actors[0].anim;
    set_anim(s, "walk", 0, 1.0f);
    s.elapsed = 0.05f;
    s.previous = "idle1";
    s.previous_elapsed = 2.0f;
    s.blend_elapsed = 0.025f;
    s.blend_time = 0.1f;
    s.talk_state = 0;
    s.talk_elapsed = 0.02f;
    s.talk_fades.push_back({1, 1.0f, 0.05f, 0.3f, 1.0f});
    actors[0].hidden = true;
    actors[0].scale = -1;
    const auto v = snapshot_actors(actors);
    ASSERT_EQ(v.size(), 1u);
    ASSERT_TRUE(v[0].current && v[0].previous);
    EXPECT_FLOAT_EQ(v[0].current->weight, 0.5f);
    EXPECT_FLOAT_EQ(v[0].previous->weight, 0.75f);
    ASSERT_EQ(v[0].talk.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].talk[0].weight, 0.2f);
    EXPECT_FLOAT_EQ(v[0].talk[1].weight, 0.5f);
    EXPECT_FALSE(v[0].visible);
}

// ---- the mirror on a written model ----

GrannyNodePtr turn_animation(std::string name, float degrees)
{
    const float half = degrees * kPi / 360.0f;
    auto curve = test::obj({{"Degree", gi::integer(0)},
                            {"Knots", gi::reals({0.0})},
                            {"Controls", gi::reals({0.0, 0.0, std::sin(half), std::cos(half)})}});
    auto track = test::obj({{"Name", gi::text("arm")}, {"OrientationCurve", gi::ref(curve)}});
    auto group = test::obj({{"Name", gi::text(name)}, {"TransformTracks", gi::objects({track})}});
    auto anim = test::obj({{"Name", gi::text(name)},
                           {"Duration", gi::real(1.0)},
                           {"TimeStep", gi::real(1.0 / 30)},
                           {"TrackGroups", gi::refs({group})}});
    return test::obj({{"FromFileName", gi::text(name + ".max")}, {"Animations", gi::refs({anim})}});
}

class ActorMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        mw_.file("Models/People/qj/qj_model.GR2", build_granny_file(test::upright_model_tree(), false));
        mw_.file("Models/People/qj/qj_left.GR2", build_granny_file(turn_animation("left", 90), false));
        mw_.file("Models/People/qj/qj_right.GR2", build_granny_file(turn_animation("right", -30), false));
        mw_.open();
        World& w = world();
        entity_ = w.spawn(ActorLink{0}, Placement{}, Visibility::Inherited, Transform{});
        auto assets = mw_.build("Models/People/qj/qj_model.GR2", entity_);
        ASSERT_TRUE(assets);
        ModelStores stores = model_stores(w);
        w.insert(entity_, load_character_anims(stores, "qj", std::move(*assets), RenderLayers::layer(0), 0));
        ActorWorld actors;
        actors.actors.push_back(new_actor(false, "CHAR", "qj"));
        w.insert_resource(test::slot_with(std::move(actors)));
    }
    World& world() { return mw_.world(); }
    Actor& actor() { return world().resource<ActorWorldSlot>().world->actors[0]; }
    float arm_angle()
    {
        const Character& c = world().get<const Character>(entity_);
        return z_angle(world().get<const Transform>(c.joints[1]).rotation);
    }

    test::ModelWorld mw_;
    Entity entity_;
};

TEST_F(ActorMirror, places_the_character_and_poses_it_from_the_cross_fade)
{
    Actor& a = actor();
    a.position = {10, 20, 30};
    a.heading = 16384 + 100;
    a.spin_angles = {5, 65535};
    a.scale = 0;
    set_anim(a.anim, "left", 0, 1.0f);
    sync_actor_visuals(world());
    const Placement& p = world().get<const Placement>(entity_);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.z, 30.0f);
    EXPECT_EQ(p.c, 100.0f);
    EXPECT_EQ(p.a, 5.0f);
    EXPECT_EQ(p.b, -1.0f);
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_NEAR(arm_angle(), 90.0f, 0.01f);  // one layer counts in full

    // 0.05 s into "right", the old "left" still fading: weights 0.5 and 1 - 0.05 / 0.1.
    set_anim(a.anim, "right", 0, 1.0f);
    a.anim.elapsed = 0.05f;
    a.anim.blend_elapsed = 0.05f;
    a.anim.blend_time = 0.1f;
    sync_actor_visuals(world());
    EXPECT_NEAR(arm_angle(), mixed_angle(-30, 90, 0.5f, 0.5f), 0.01f);

    // A hidden actor keeps the pose it had.
    a.hidden = true;
    set_anim(a.anim, "left", 0, 1.0f);
    sync_actor_visuals(world());
    EXPECT_EQ(world().get<const Visibility>(entity_), Visibility::Hidden);
    EXPECT_NEAR(arm_angle(), mixed_angle(-30, 90, 0.5f, 0.5f), 0.01f);
}

}  // namespace
}  // namespace vask
