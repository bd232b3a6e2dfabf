/*
 * Checks how a parsed container becomes a ModelFile: materials, skeletons, meshes, models,
 * animations and art tool data. Two tests go the whole way from a sample tree through
 * build_granny_file, parse_granny_file and load_granny_model. Most others hand a small value tree
 * straight to extract_model, which leaves out the byte format and makes odd input easy to state.
 * They show that wrong or missing members usually turn into defaults, while a bad bone parent is
 * an error. The last test shows that an error met while reading the object tree comes out of
 * load_granny_model with its own message.
 */
#include "granny/model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/granny/tree_util.hpp"
#include "tools/granny_builder.hpp"

namespace vask {
namespace {

using namespace test;

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Runs both stages and reports a failure of either. It then returns an empty ModelFile, so the
// caller's size assertions stop the test instead of reading a missing result.
ModelFile load(const std::vector<uint8_t>& bytes)
{
    auto f = parse_granny_file(bytes);
    EXPECT_TRUE(f.has_value()) << f.error().message();
    if (!f) return {};
    auto m = load_granny_model(*f);
    EXPECT_TRUE(m.has_value()) << m.error().message();
    return m.has_value() ? std::move(m).value() : ModelFile{};
}

TEST(GrannyModel, the_sample_character_comes_back_whole_plain_or_compressed)
{
    for (bool compressed : {false, true}) {
        // Adds the variant to failure messages, since both passes run the same assertions.
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const ModelFile m = load(build_granny_file(sample_model_tree(), compressed));
        EXPECT_EQ(m.source_file_name, "c:\\art\\hero.max");

        ASSERT_EQ(m.materials.size(), 2u);
        EXPECT_EQ(m.materials[0].name, "body");
        ASSERT_EQ(m.materials[0].textures.size(), 2u);
        // The material's own texture comes first with an empty usage; textures reached through its
        // maps follow with theirs.
        EXPECT_EQ(m.materials[0].textures[0].usage, "");
        EXPECT_EQ(m.materials[0].textures[0].file_name, "art\\Body.tga");
        EXPECT_EQ(m.materials[0].textures[1].usage, "Bump");
        EXPECT_EQ(m.materials[0].textures[1].file_name, "art\\Body_bump.tga");
        EXPECT_EQ(path_base_name(m.materials[1].textures.at(0).file_name), "eye");

        ASSERT_EQ(m.skeletons.size(), 1u);
        const auto& sk = m.skeletons[0];
        EXPECT_EQ(sk.name, "skel");
        ASSERT_EQ(sk.bones.size(), 2u);
        EXPECT_EQ(sk.bones[0].parent, std::nullopt);
        EXPECT_EQ(sk.bones[1].parent, 0u);
        EXPECT_EQ(sk.bones[1].name, "arm");
        EXPECT_EQ(sk.bones[1].local.position, (std::array<float, 3>{0, 2, 0}));
        EXPECT_EQ(sk.bones[1].local.flags, 1u);
        // The arm sits 2 up in y, so its inverse moves by -2; index 13 is the y translation of the
        // matrix.
        EXPECT_EQ(sk.bones[1].inverse_world[13], -2.0f);
        EXPECT_EQ(find_bone_index(sk, "arm"), 1u);
        // Names are compared with case, here and in find_transform_track.
        EXPECT_EQ(find_bone_index(sk, "Arm"), std::nullopt);

        ASSERT_EQ(m.meshes.size(), 2u);
        const MeshDef& body = m.meshes[0];
        EXPECT_EQ(body.name, "body");
        ASSERT_EQ(body.positions.size(), 4u);
        EXPECT_EQ(body.positions[3], (std::array<float, 3>{1, 1, 0}));
        EXPECT_EQ(body.normals.size(), 4u);
        EXPECT_EQ(body.tex_coords[2], (std::array<float, 2>{0, 1}));
        // Four joint numbers are packed a byte each, the first in the lowest byte: joint 0, then
        // 1, 0, 0. The first weight is 1, so only joint 0 moves this vertex.
        EXPECT_EQ(body.joint_indices[0], 0x00000100u);
        EXPECT_EQ(body.joint_weights[0], (std::array<float, 4>{1, 0, 0, 0}));
        // Byte weights are scaled by 255, so 128 gives slightly more than one half.
        EXPECT_FLOAT_EQ(body.joint_weights[2][0], 128.0f / 255.0f);
        EXPECT_EQ(body.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
        ASSERT_EQ(body.groups.size(), 1u);
        EXPECT_EQ(body.groups[0].triangle_count, 2u);
        EXPECT_EQ(body.material_bindings, (std::vector<std::optional<uint32_t>>{0u}));
        EXPECT_EQ(body.bone_names, (std::vector<std::string>{"root", "arm"}));

        const MeshDef& hat = m.meshes[1];
        // A mesh without weights gets empty joint arrays rather than zeros for its vertices, so
        // code must test for empty before indexing them.
        EXPECT_TRUE(hat.joint_weights.empty());
        EXPECT_TRUE(hat.joint_indices.empty());
        EXPECT_EQ(hat.indices, (std::vector<uint32_t>{0, 1, 2}));  // from the 16-bit list
        EXPECT_EQ(hat.material_bindings, (std::vector<std::optional<uint32_t>>{1u}));
        EXPECT_EQ(hat.normals[0], (std::array<float, 3>{0, 0, -1}));

        ASSERT_EQ(m.models.size(), 1u);
        EXPECT_EQ(m.models[0].name, "hero");
        EXPECT_EQ(m.models[0].skeleton, 0u);
        EXPECT_EQ(m.models[0].mesh_indices, (std::vector<uint32_t>{0, 1}));
        EXPECT_EQ(m.models[0].initial_placement.position, (std::array<float, 3>{1, 2, 3}));

        ASSERT_TRUE(m.art_tool.has_value());
        EXPECT_EQ(m.art_tool->tool_name, "3D Studio MAX");
        EXPECT_EQ(m.art_tool->units_per_meter, 100.0f);
        EXPECT_EQ(m.art_tool->back, (std::array<float, 3>{0, -1, 0}));
        EXPECT_TRUE(m.animations.empty());
    }
}

TEST(GrannyModel, the_sample_animation_comes_back_with_its_curves)
{
    const ModelFile m = load(build_granny_file(sample_animation_tree(), true));
    ASSERT_EQ(m.animations.size(), 1u);
    const AnimationDef& a = m.animations[0];
    EXPECT_EQ(a.name, "wave");
    EXPECT_EQ(a.duration, 1.0f);
    EXPECT_FLOAT_EQ(a.time_step, 1.0f / 30);
    ASSERT_EQ(a.track_groups.size(), 1u);
    const TrackGroupDef& g = a.track_groups[0];
    EXPECT_EQ(g.name, "hero");
    EXPECT_EQ(g.accumulation_flags, 2u);
    EXPECT_EQ(g.initial_placement.flags, 7u);
    EXPECT_EQ(g.loop_translation, (std::array<float, 3>{0, 0, 5}));
    ASSERT_EQ(g.transform_tracks.size(), 2u);
    const TransformTrackDef* arm = find_transform_track(g, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->position.degree, 3u);
    EXPECT_EQ(arm->position.knots.size(), 5u);
    // Five knots with three numbers each; the count must be a multiple of the knots for the
    // position to evaluate.
    EXPECT_EQ(arm->position.controls.size(), 15u);
    EXPECT_EQ(find_transform_track(g, "ARM"), nullptr);
    const GrannyTransform at_half = sample_transform_track(g.transform_tracks[0], 0.5f);
    EXPECT_EQ(at_half.flags, 7u);
    EXPECT_EQ(at_half.position, (std::array<float, 3>{5, 0, 0}));
    EXPECT_TRUE(m.models.empty());
    EXPECT_FALSE(m.art_tool.has_value());
}

GrannyValue vertex(std::vector<std::pair<std::string, GrannyValue>> fields)
{
    return obj(std::move(fields));
}

// Builds the smallest tree with one mesh, so a test states only the vertices or topology it cares
// about.
GrannyValue mesh_root(std::vector<GrannyValue> vertices, GrannyValue topology = {})
{
    return obj({{"Meshes", arr({obj({{"PrimaryVertexData", obj({{"Vertices", arr(std::move(vertices))}})},
                                     {"PrimaryTopology", std::move(topology)}})})}});
}

MeshDef mesh_of(const GrannyValue& root)
{
    auto m = extract_model(root);
    EXPECT_TRUE(m.has_value());
    // An empty mesh stands in when extraction fails or finds none, which lets the caller's own
    // checks report the result.
    return m.has_value() && !m->meshes.empty() ? m->meshes[0] : MeshDef{};
}

TEST(GrannyModel, vertex_members_are_decided_by_the_first_vertex_and_cleaned_per_component)
{
    // The first vertex has no normal, so the mesh has none, even though the second vertex brings
    // one.
    const MeshDef late_normals = mesh_of(mesh_root(
        {vertex({{"Position", reals({1, 2, 3})}}), vertex({{"Position", reals({4})}, {"Normal", reals({0, 0, 1})}})}));
    EXPECT_TRUE(late_normals.normals.empty());
    EXPECT_EQ(late_normals.positions[1], (std::array<float, 3>{4, 0, 0}));

    const MeshDef m = mesh_of(mesh_root({
        vertex({{"Position", reals({kNotANumber, 0, 0})},
                {"Normal", reals({1, kNotANumber, kInfinity})},
                {"TextureCoordinates0", reals({kNotANumber, 0.5f})},
                {"BoneWeights", arr({integer(255), integer(128), integer(0), integer(0)})},
                {"BoneIndices", reals({300, -3, 2.7f, kNotANumber})}}),
        vertex({{"Position", reals({1, 1, 1})}}),
    }));
    ASSERT_EQ(m.positions.size(), 2u);
    // A NaN in a position is passed on as it is, while normals and texture coordinates have their
    // non-finite components set to zero.
    EXPECT_TRUE(std::isnan(m.positions[0][0]));
    EXPECT_EQ(m.normals[0], (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(m.tex_coords[0], (std::array<float, 2>{0, 0.5f}));
    // Each index is brought into a byte: 300 is held to 0xFF, -3 to 0, 2.7 is cut to 2 and NaN
    // becomes 0. With the first in the lowest byte that makes 0x000200FF.
    EXPECT_EQ(m.joint_indices[0], 0x000200FFu);
    EXPECT_EQ(m.joint_weights[0][0], 1.0f);
    EXPECT_EQ(m.joint_weights[0][1], 128.0f / 255.0f);
    // Later vertices without the members get zeros.
    EXPECT_EQ(m.normals[1], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(m.joint_indices[1], 0u);
    EXPECT_EQ(m.joint_weights[1], (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(GrannyModel, topology_indices_and_groups)
{
    auto topo = [](GrannyValue idx32, GrannyValue idx16, GrannyValue groups) {
        return mesh_of(mesh_root(
            {}, obj({{"Indices", std::move(idx32)}, {"Indices16", std::move(idx16)}, {"Groups", std::move(groups)}})));
    };
    // The 16-bit list is used because the 32-bit one is empty. Its values keep their low 16 bits:
    // 70000 - 65536 = 4464.
    EXPECT_EQ(topo(arr({}), arr({integer(70000), integer(1)}), {}).indices, (std::vector<uint32_t>{4464, 1}));
    // A filled 32-bit list wins and the 9 is ignored. Indices keep their low 32 bits, and a string
    // becomes 0 so that later indices do not shift.
    EXPECT_EQ(topo(arr({integer(0x100000005), str("x")}), arr({integer(9)}), {}).indices,
              (std::vector<uint32_t>{5, 0}));
    const auto groups =
        topo({}, {},
             arr({obj({{"MaterialIndex", integer(2)}, {"TriFirst", integer(-5)}, {"TriCount", real(3)}}), integer(7)}))
            .groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].material_slot, 2u);
    // A negative start is held to 0, and a Real count reads as 0 rather than 3.
    EXPECT_EQ(groups[0].first_triangle, 0u);
    EXPECT_EQ(groups[0].triangle_count, 0u);
    // An entry that is not an object still yields a group, so group positions match the source
    // list.
    EXPECT_EQ(groups[1].material_slot, 0u);
}

TEST(GrannyModel, bindings_match_objects_by_identity)
{
    const GrannyValue mat = obj({{"Name", str("m")}});
    const GrannyValue twin = obj({{"Name", str("m")}});  // equal content, another object
    // The tree receives copies of mat, yet the binding finds it, so copies of a GrannyValue must
    // keep the identity of their object. Comparing names would wrongly match twin.
    const GrannyValue mesh_a =
        obj({{"Name", str("a")}, {"MaterialBindings", arr({obj({{"Material", twin}}), obj({{"Material", mat}})})}});
    const GrannyValue mesh_b = obj({{"Name", str("b")}});
    const GrannyValue outside = obj({{"Name", str("c")}});
    const GrannyValue root = obj({
        {"Materials", arr({mat})},
        {"Meshes", arr({mesh_a, mesh_b})},
        {"Models", arr({obj({{"Name", str("with")},
                             {"MeshBindings",
                              arr({obj({{"Mesh", mesh_b}}), obj({{"Mesh", outside}}), obj({{"Mesh", mesh_a}})})}})})},
    });
    auto m = extract_model(root);
    ASSERT_TRUE(m.has_value());
    // An unmatched material keeps its slot as an empty optional, because groups refer to materials
    // by slot number.
    EXPECT_EQ(m->meshes[0].material_bindings, (std::vector<std::optional<uint32_t>>{std::nullopt, 0u}));
    // The mesh missing from the root list is dropped, and the rest follow the order of the
    // bindings, not of the list.
    EXPECT_EQ(m->models[0].mesh_indices, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(m->models[0].skeleton, std::nullopt);  // no "Skeletons" at all
    EXPECT_EQ(m->models[0].initial_placement, GrannyTransform::identity());
    EXPECT_FALSE(m->art_tool.has_value());

    // Art tool data counts as present once the member is an object, even an empty one; the unit
    // scale then defaults to 1.
    auto empty = extract_model(obj({{"ArtToolInfo", obj({})}}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->models.empty());
    ASSERT_TRUE(empty->art_tool.has_value());
    EXPECT_EQ(empty->art_tool->units_per_meter, 1.0f);
}

TEST(GrannyModel, a_bone_must_follow_its_parent)
{
    auto skeleton = [](std::vector<GrannyValue> parents) {
        std::vector<GrannyValue> bones;
        for (auto& p : parents) bones.push_back(obj({{"ParentIndex", p}}));
        return extract_model(obj({{"Skeletons", arr({obj({{"Bones", arr(bones)}})})}}));
    };
    // Bone 2 names bone 0 and bone 3 names bone 1, both earlier in the list. -1 marks a root.
    auto ok = skeleton({integer(-1), real(0), integer(0), integer(1)});
    ASSERT_TRUE(ok.has_value());
    const auto& bones = ok->skeletons[0].bones;
    EXPECT_EQ(bones[0].parent, std::nullopt);
    EXPECT_EQ(bones[1].parent, std::nullopt);  // a Real is no parent
    EXPECT_EQ(bones[3].parent, 1u);
    EXPECT_EQ(bones[0].local, GrannyTransform::identity());

    // A bone may not name itself. As parents must come first, cycles cannot form and one forward
    // pass meets a parent before its children.
    EXPECT_EQ(skeleton({integer(0)}).error().message(), "corrupt: bone 0 has parent 0 that does not precede it");
    EXPECT_EQ(skeleton({integer(-1), integer(5)}).error().message(),
              "corrupt: bone 1 has parent 5 that does not precede it");
}

TEST(GrannyModel, texture_maps_are_followed_nine_levels_deep)
{
    // Built from the inside out: the innermost level is 10, and each pass of the loop wraps it in
    // the next lower one, ending with level 1 as the material.
    GrannyValue level = obj({{"Texture", obj({{"FromFileName", str("level10.tga")}})}});
    for (int d = 9; d >= 1; --d) {
        level = obj({{"Texture", obj({{"FromFileName", str(fmt::format("level{}.tga", d))}})},
                     {"Maps", arr({obj({{"Usage", str(fmt::format("u{}", d + 1))}, {"Map", level}})})}});
    }
    auto m = extract_model(obj({{"Materials", arr({level})}}));
    ASSERT_TRUE(m.has_value());
    const auto& t = m->materials[0].textures;
    // Level 10 is left out without an error, which bounds the recursion on deeply nested maps.
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0].usage, "");
    EXPECT_EQ(t[8].file_name, "level9.tga");
    // Level 8 labels its map u9, so the usage comes from the link that leads to a texture, not
    // from the texture itself.
    EXPECT_EQ(t[8].usage, "u9");
}

TEST(GrannyModel, path_base_name_cuts_directories_and_extensions)
{
    // The name starts after the last slash of either kind and ends at the first dot after it. So
    // body.old.tga gives body, and .hidden gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"art\\Vest_Blue.tga", "Vest_Blue"},
        {"maps/body.old.tga", "body"},
        {"plain", "plain"},
        {"dir\\", ""},
        {".hidden", ""},
        {"a/b\\c.d", "c"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(path_base_name(in), out) << in;
}

TEST(GrannyModel, reader_errors_reach_the_caller_unchanged)
{
    GrannyBuilder b;
    b.set_root(b.add_type(0, {{6, "bad", std::nullopt, 0}}), b.alloc(0, 4));
    auto f = parse_granny_file(b.build());
    // The container parses because it does not interpret types; the unknown member kind is met
    // only when load_granny_model reads the root object.
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(load_granny_model(*f).error().message(), "unsupported: member kind 6 (bad)");
}

}  // namespace
}  // namespace vask
