// Character animation per frame: six characters of 40 joints (4,000-triangle
// skins) playing one animation each, and the same six cross-fading two
// animations. One benchmark iteration is one frame; 1,000 frames are run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/chars/chars.hpp"
#include "granny/container.hpp"
#include "granny/model.hpp"
#include "platform/ecs.hpp"
#include "platform/time.hpp"
#include "tools/granny_builder.hpp"

namespace vask {
namespace {

constexpr int kCharacters = 6;
constexpr uint32_t kJoints = 40;
constexpr uint32_t kTriangles = 4000;
constexpr int kFrames = 1000;

std::shared_ptr<const ModelFile> big_model()
{
    static const std::shared_ptr<const ModelFile> file = [] {
        const auto bytes = build_granny_file(synthetic_model_tree(kTriangles, kJoints, 2), false);
        auto parsed = parse_granny_file(bytes);
        auto model = load_granny_model(*parsed);
        return std::make_shared<const ModelFile>(std::move(model).value());
    }();
    return file;
}

Character make_character(World& world, int i)
{
    const auto file = big_model();
    Character c;
    c.name = "c" + std::to_string(i);
    for (const BoneDef& bone : file->skeletons[0].bones) {
        c.joints.push_back(world.spawn(Transform{}));
        c.joint_names.push_back(bone.name);
        c.rest_pose.push_back(Transform{});
    }
    set_character_anim(c, file, 0, "anim0");
    c.current->time = 0.1f * static_cast<float>(i);  // not all in step
    return c;
}

// The character animation system: advance, sample every track, write the joints.
void BM_animate_characters(benchmark::State& state)
{
    World world;
    for (int i = 0; i < kCharacters; ++i) world.spawn(make_character(world, i));
    world.insert_resource(Time<Virtual>{});
    for (auto _ : state) {
        world.resource<Time<Virtual>>().advance_by(std::chrono::microseconds(16'667));
        animate_characters(world);
    }
}
BENCHMARK(BM_animate_characters)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Cross-fades: per character two animations mixed by a weight that moves
// every frame, then written to the joints.
void BM_crossfade_characters(benchmark::State& state)
{
    World world;
    std::vector<Character> chars;
    for (int i = 0; i < kCharacters; ++i) chars.push_back(make_character(world, i));
    const auto file = big_model();
    const TrackGroupDef& a = file->animations[0].track_groups[0];
    const TrackGroupDef& b = file->animations[1].track_groups[0];
    std::vector<Transform> pose;
    float t = 0;
    for (auto _ : state) {
        t = std::fmod(t + 0.016667f, 1.0f);
        for (Character& c : chars) {
            const PoseLayer layers[] = {{&a, t, t}, {&b, 1.0f - t, 1.0f - t}};
            blend_pose_layers(c.joint_names, c.rest_pose, layers, pose);
            for (size_t j = 0; j < pose.size(); ++j)
                if (Transform* tr = world.find<Transform>(c.joints[j])) *tr = pose[j];
        }
        benchmark::DoNotOptimize(pose.data());
    }
}
BENCHMARK(BM_crossfade_characters)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vask
