/*
 * Builds small model files and texture archives in memory, puts them in a test world and checks
 * what the model loader makes of them. The path followed is the real one: a file is read through
 * the cache, its skeleton becomes joint entities, its meshes become skinned or rigid entities, and
 * its texture names are matched against the archive to form material sets. The later tests check
 * the guards between file and GPU, where bad vertex and joint indices are dropped or zeroed. A
 * test registers its files before opening the world, and each test has a world of its own.
 */
#include "engine/chars/models.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/hierarchy.hpp"
#include "platform/log.hpp"
#include "tests/engine/support/model_fixture.hpp"

namespace vask {
namespace {

using test::ModelWorld;
using test::TestVertex;

// The empty optional marks a vertex without weights, so a mesh made of these carries no skinning
// data.
TestVertex rigid(double x, double y, double z)
{
    return {{x, y, z}, std::nullopt, {}};
}
// Weights are given on the file's byte scale, where the four add up to 255, and b holds indices
// into the mesh's list of bone bindings, not into the skeleton.
TestVertex skinned(double x, double y, double z, std::array<double, 4> w, std::array<double, 4> b)
{
    return {{x, y, z}, w, b};
}

// An entity without a Parent yields a default Entity, so a wrong hierarchy shows up as a failed
// comparison instead of a null dereference.
Entity parent_of(World& w, Entity e)
{
    const Parent* p = w.find<const Parent>(e);
    return p ? p->entity : Entity{};
}

TEST(ModelCache, reads_a_path_once_whatever_its_spelling_and_remembers_failures)
{
    ModelWorld mw;
    mw.file("Models/People/kim/kim_model.GR2", build_granny_file(sample_model_tree(), false));
    // One hundred equal bytes make a file that exists but cannot be parsed, which is a different
    // failure from a path that is not there.
    mw.file("Models/bad.GR2", std::vector<uint8_t>(100, 7));
    mw.open();
    const Vfs& vfs = mw.world().resource<const Vfs>();
    ModelCache cache;
    auto first = load_gr2_cached(cache, vfs, "Models/People/kim/kim_model.GR2");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->skeletons.size(), 1u);
    // Equality with first means the same cached object came back, not an equal copy. Backslashes
    // and letter case must both be folded before the lookup, or the file would be parsed twice and
    // take a second entry.
    EXPECT_EQ(load_gr2_cached(cache, vfs, "models\\PEOPLE\\Kim\\kim_model.gr2"), first);
    EXPECT_EQ(cache.files.size(), 1u);

    // Each failing path is asked for twice, the damaged one in two spellings, so a second read of
    // it would show up as a second warning.
    LogCapture log;
    EXPECT_FALSE(load_gr2_cached(cache, vfs, "Models/missing.GR2"));
    EXPECT_FALSE(load_gr2_cached(cache, vfs, "Models/missing.GR2"));
    EXPECT_FALSE(load_gr2_cached(cache, vfs, "Models/bad.GR2"));
    EXPECT_FALSE(load_gr2_cached(cache, vfs, "MODELS/BAD.GR2"));
    // A missing file is silent; a damaged one warns once with its path.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::models", "Models/bad.GR2: "), 1u);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::models", "missing"), 0u);
    // The three entries are the good model, the missing path and the damaged one. A failure is
    // stored as a null pointer under the folded key, which is how a later request is answered
    // without going back to the files.
    EXPECT_EQ(cache.files.size(), 3u);
    EXPECT_EQ(cache.files.at("models/missing.gr2"), nullptr);
}

TEST(ModelNames, archive_paths_and_texture_stems)
{
    // The rows fit a fixed order: upper-case endings come off first, then lower-case ones. So
    // "x.gr2.GR2" loses both, while "x.GR2.gr2" loses just the last. Mixed case such as ".Gr2" is
    // no known ending and stays in the name.
    const std::pair<const char*, const char*> archives[] = {
        {"Body.GR2", "Body.omt"},   {"body.gr2", "body.omt"},     {"x.gr2.GR2", "x.omt"},
        {"x.GR2.gr2", "x.GR2.omt"}, {"body.Gr2", "body.Gr2.omt"}, {"a/b.GR2.GR2", "a/b.omt"},
    };
    for (const auto& [in, want] : archives) EXPECT_EQ(texture_archive_path(in), want) << in;

    // A stem is the part after the last slash of either kind, cut at the first dot and
    // lower-cased: "maps/eye.old.tga" gives "eye". The usage name, such as "Bump", plays no part.
    const std::vector<TextureRef> refs{{"", "art\\Vest_Red.tga"}, {"Bump", "maps/eye.old.tga"}, {"", "plain"}};
    EXPECT_EQ(texture_stem_names(refs, 0), (std::vector<std::string>{"vest_red", "eye", "plain"}));
    // Variant 0 adds nothing; a higher variant n adds the letter with code 65 + n, lower-cased, so
    // 1 gives "b" and 2 gives "c".
    EXPECT_EQ(texture_stem_names(refs, 1), (std::vector<std::string>{"vest_redb", "eyeb", "plainb"}));
    EXPECT_EQ(texture_stem_names(refs, 2), (std::vector<std::string>{"vest_redc", "eyec", "plainc"}));
    // 65 + 256 wraps to 'A', lower-cased like the rest.
    EXPECT_EQ(texture_stem_names(refs, 256)[2], "plaina");
}

TEST(ModelTextures, carry_a_full_mip_chain_of_rounded_means)
{
    // Four bytes per texel and five texels per row, so texel (x, y) starts at byte (y * 5 + x) *
    // 4.
    std::vector<uint8_t> px(5 * 3 * 4, 0);
    // Texels (0,0)=1, (1,0)=2, (0,1)=3, (1,1)=5 in the red channel: (1 + 2 + 3 + 5 + 2) / 4 = 3.
    px[0] = 1, px[4] = 2, px[5 * 4] = 3, px[6 * 4] = 5;
    // The last column (x = 4) is clamped: texel (2,0) of level 1 averages column 4 with itself.
    px[4 * 4 + 1] = 200, px[(5 + 4) * 4 + 1] = 100;
    const Image img = texture_image(5, 3, px);
    // Each side is halved, rounded down and kept at 1 or more: 5 x 3, then 2 x 1, then 1 x 1.
    ASSERT_EQ(img.levels.size(), 3u);
    EXPECT_TRUE(img.well_formed());
    EXPECT_EQ(img.levels[1].size(), 2u * 1 * 4);
    EXPECT_EQ(img.levels[2].size(), 1u * 1 * 4);
    // The sum is 11, so plain integer division would give 2; adding 2 before dividing by 4 rounds
    // 2.75 to 3.
    EXPECT_EQ(img.levels[1][0], 3);
    EXPECT_EQ(img.sampler.address_u, AddressMode::Repeat);
    EXPECT_EQ(img.sampler.address_v, AddressMode::Repeat);
    EXPECT_EQ(img.sampler.mip, Filter::Linear);
    EXPECT_EQ(texture_image(1, 1, {1, 2, 3, 4}).levels.size(), 1u);
    // The height stays at 1 while the width goes 8, 4, 2, 1, which makes four levels.
    EXPECT_EQ(texture_image(8, 1, std::vector<uint8_t>(32, 0)).levels.size(), 4u);
}

// Gives each test a fresh world holding one character with two joints, a skinned body and a rigid
// hat. The three archive images are pure red, green and blue, so a test can tell which one was
// picked by looking at a single channel.
class SampleModel : public ::testing::Test {
protected:
    ModelWorld mw;
    void SetUp() override
    {
        mw.file("Models/People/kim/kim_model.GR2", build_granny_file(sample_model_tree(), true));
        mw.file("Models/People/kim/kim_model.omt",
                test::texture_archive({{"Body", {255, 0, 0}}, {"BODYb", {0, 255, 0}}, {"blink", {0, 0, 255}}},
                                      // Too short, and one not naming a canvas: both ignored.
                                      {{"3DMa", 90, "eye", std::vector<uint8_t>(49, 0)},
                                       {"3DMa", 91, "eye", std::vector<uint8_t>(60, 0)}}));
        mw.open();
    }
};

TEST_F(SampleModel, spawns_joints_skinned_and_rigid_meshes_below_the_root)
{
    World& w = mw.world();
    const Entity root = w.spawn(Transform{});
    auto assets = mw.build("Models/People/kim/kim_model.GR2", root, RenderLayers::layer(3));
    ASSERT_TRUE(assets);
    ASSERT_EQ(assets->joints.size(), 2u);
    EXPECT_EQ(assets->joint_names, (std::vector<std::string>{"root", "arm"}));
    EXPECT_EQ(parent_of(w, assets->joints[0]), root);
    EXPECT_EQ(parent_of(w, assets->joints[1]), assets->joints[0]);
    EXPECT_EQ(assets->joint_rest[1].translation, glm::vec3(0, 2, 0));
    // The rest pose is stored in the assets and also applied to the spawned joint; both are
    // relative to the parent joint.
    EXPECT_EQ(w.get<const Transform>(assets->joints[1]).translation, glm::vec3(0, 2, 0));

    ASSERT_EQ(assets->mesh_groups.size(), 2u);
    ASSERT_EQ(assets->mesh_entities.size(), 2u);
    // The skinned body: identity below the root, joints in binding order with their inverse bind poses.
    const MeshGroup& body = assets->mesh_groups[0];
    EXPECT_TRUE(body.skinned);
    const Entity body_e = body.parts[0].first;
    EXPECT_EQ(parent_of(w, body_e), root);
    const SkinnedMesh& skin = w.get<const SkinnedMesh>(body_e);
    // Vertex joint indices point into this list, so its order must match that of the inverse bind
    // poses.
    EXPECT_EQ(skin.joints, assets->joints);
    const auto& ibp = w.resource<const Assets<SkinnedMeshInverseBindposes>>().get(skin.inverse_bindposes)->matrices;
    ASSERT_EQ(ibp.size(), 2u);
    EXPECT_EQ(ibp[0], glm::mat4(1.0f));
    // glm matrices are indexed by column, so [3] is the translation. The arm rests at (0, 2, 0),
    // and its inverse bind pose moves by -2 to cancel that.
    EXPECT_EQ(ibp[1][3], glm::vec4(0, -2, 0, 1));
    EXPECT_EQ(w.get<const RenderLayers>(body_e), RenderLayers::layer(3));
    const Mesh* mesh = w.resource<const Assets<Mesh>>().get(w.get<const Mesh3d>(body_e).mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(mesh->joint_indices.size(), 4u);
    EXPECT_EQ(mesh->joint_indices[0], (std::array<uint16_t, 4>{0, 1, 0, 0}));
    // Weight bytes are scaled to the range 0 to 1: 128 becomes 128 / 255, about 0.502.
    EXPECT_NEAR(mesh->joint_weights[2].x, 128.0f / 255.0f, 1e-6);

    // The rigid hat hangs below the arm's joint, placed by the bone's inverse world matrix.
    const MeshGroup& hat = assets->mesh_groups[1];
    EXPECT_FALSE(hat.skinned);
    const Entity hat_e = hat.parts[0].first;
    EXPECT_EQ(parent_of(w, hat_e), assets->joints[1]);
    EXPECT_FALSE(w.has<SkinnedMesh>(hat_e));
    // The joint's +2 and this -2 cancel out, so in the rest pose the hat's vertices sit where the
    // file placed them, and they follow the arm once it moves.
    EXPECT_EQ(w.get<const Transform>(hat_e).translation, glm::vec3(0, -2, 0));
    EXPECT_EQ(w.get<const Transform>(hat_e).scale, glm::vec3(1));
}

TEST_F(SampleModel, materials_take_the_first_stem_found_with_alternate_and_blink)
{
    World& w = mw.world();
    auto assets = mw.build("Models/People/kim/kim_model.GR2", w.spawn(Transform{}));
    ASSERT_TRUE(assets);
    ASSERT_EQ(assets->material_sets.size(), 2u);
    const auto& mats = w.resource<const Assets<StandardMaterial>>();
    const auto& images = w.resource<const Assets<Image>>();
    // A part pairs a mesh entity with an index into material_sets, which is why the set is reached
    // through second.
    const MaterialSet& body = assets->material_sets[assets->mesh_groups[0].parts[0].second];
    const StandardMaterial* m = mats.get(body.normal);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->unlit);
    EXPECT_EQ(m->alpha_mode, AlphaMode::Mask);
    EXPECT_EQ(m->alpha_cutoff, 0.5f);
    EXPECT_TRUE(m->double_sided);
    const Image* tex = images.get(m->base_color_texture);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->levels.size(), 3u);  // 4 x 4, 2 x 2, 1 x 1
    EXPECT_EQ(tex->levels[0][0], 255);  // "Body", found through the stem "body"
    ASSERT_TRUE(body.alternate);        // "bodyb" exists (key lower-cased)
    // The green channel tells the "BODYb" image from the red "Body" one.
    EXPECT_EQ(images.get(mats.get(*body.alternate)->base_color_texture)->levels[0][1], 255);
    ASSERT_TRUE(body.eyes_closed);
    // Blue shows that the "blink" image became the closed-eyes material.
    EXPECT_EQ(images.get(mats.get(*body.eyes_closed)->base_color_texture)->levels[0][2], 255);
    EXPECT_EQ(body.current, 0);
    // The entity starts with the normal material, in line with current being 0.
    EXPECT_EQ(w.get<const MeshMaterial3d>(assets->mesh_groups[0].parts[0].first).material, body.normal);
    // The hat's stem "eye" has no image: an untextured material.
    const MaterialSet& hat = assets->material_sets[assets->mesh_groups[1].parts[0].second];
    EXPECT_FALSE(mats.get(hat.normal)->base_color_texture);
    EXPECT_FALSE(hat.alternate);

    // Variant 1 looks for "bodyb" first: the alternate texture becomes the normal one.
    auto v1 = mw.build("Models/People/kim/kim_model.GR2", w.spawn(Transform{}), RenderLayers::layer(0), nullptr, 1);
    ASSERT_TRUE(v1);
    const MaterialSet& body1 = v1->material_sets[v1->mesh_groups[0].parts[0].second];
    // Green in the normal material shows that "bodyb" won over "body", although both are in the
    // archive.
    EXPECT_EQ(images.get(mats.get(body1.normal)->base_color_texture)->levels[0][1], 255);
}

TEST_F(SampleModel, existing_joints_are_shared_and_not_spawned_again)
{
    World& w = mw.world();
    const Entity root = w.spawn(Transform{});
    auto base = mw.build("Models/People/kim/kim_model.GR2", root);
    ASSERT_TRUE(base);
    // Entities, names and rest poses are parallel lists, so they must be taken from the same
    // build.
    const JointList joints{base->joints, base->joint_names, base->joint_rest};
    // Counted just before the second build, so the difference below is exactly what that build
    // spawned.
    const size_t before = w.query<const Transform>().count();
    auto outfit = mw.build("Models/People/kim/kim_model.GR2", root, RenderLayers::layer(0), &joints);
    ASSERT_TRUE(outfit);
    // An outfit reports no joints of its own; its meshes refer to the base model's entities, so
    // they depend on those staying alive.
    EXPECT_TRUE(outfit->joints.empty());
    EXPECT_EQ(w.query<const Transform>().count(), before + 2);  // two meshes, no joints
    EXPECT_EQ(w.get<const SkinnedMesh>(outfit->mesh_groups[0].parts[0].first).joints, base->joints);
    // The rigid hat, too, hangs from the base model's arm and not from the root.
    EXPECT_EQ(parent_of(w, outfit->mesh_groups[1].parts[0].first), base->joints[1]);
}

TEST(ModelBuild, picks_the_first_model_with_meshes_and_shares_sets_by_texture)
{
    ModelWorld mw;
    // Folder and letter case differ between this path and the next, but both reduce to the stem
    // "red".
    auto red = test::material_node("red", "art\\Red.tga");
    auto red_again = test::material_node("red2", "other\\RED.tga");
    auto blue = test::material_node("blue", "blue.tga");
    std::vector<TestVertex> v{rigid(0, 0, 0), rigid(1, 0, 0), rigid(0, 1, 0), rigid(1, 1, 0)};
    // Three groups: two whose materials resolve to "red", one past the index list (cut to it).
    auto mesh =
        test::mesh_node("m", v, {0, 1, 2, 2, 1, 3}, {{0, 0, 1}, {1, 1, 1}, {2, 1, 5}}, {red, red_again, blue}, {});
    // Placed first in the file, so a loader that simply took the first model would find no mesh at
    // all.
    auto empty_model = test::model_node("empty", nullptr, {});
    auto model = test::model_node("full", nullptr, {mesh, mesh});
    mw.file("Models/Items/Props/cup_model.GR2",
            build_granny_file(test::file_node({empty_model, model}, {mesh}, {}, {red, red_again, blue}), false));
    auto lone_skel = test::skeleton_node({test::bone_node("b", -1, {0, 0, 0}, {0, 0, 0})});
    auto lone = test::model_node("lone", lone_skel, {});
    mw.file("Models/Items/Props/lone_model.GR2",
            build_granny_file(test::file_node({lone}, {}, {lone_skel}, {}), false));
    mw.file("Models/Items/Props/cup_model.omt", test::texture_archive({{"red", {255, 0, 0}}}));
    mw.open();
    World& w = mw.world();
    auto assets = mw.build("Models/Items/Props/cup_model.GR2", w.spawn(Transform{}));
    ASSERT_TRUE(assets);
    ASSERT_EQ(assets->mesh_groups.size(), 2u);  // the second model, whose mesh is bound twice
    const auto& parts = assets->mesh_groups[0].parts;
    ASSERT_EQ(parts.size(), 3u);
    // Sets are matched by resolved texture and not by material name: "red" and "red2" share one,
    // while "blue", which has no image in the archive, gets its own.
    EXPECT_EQ(parts[0].second, parts[1].second);
    EXPECT_NE(parts[0].second, parts[2].second);
    // Binding the mesh twice adds no further sets; both groups use the same two.
    EXPECT_EQ(assets->material_sets.size(), 2u);
    // Rigid, without bone bindings: below the root with the identity.
    EXPECT_EQ(w.get<const Transform>(parts[0].first).translation, glm::vec3(0));
    const auto& meshes = w.resource<const Assets<Mesh>>();
    // The third group starts at triangle 1 and asks for five, but six indices hold just two
    // triangles, so one is left: 2, 1, 3.
    EXPECT_EQ(meshes.get(w.get<const Mesh3d>(parts[2].first).mesh)->indices, (std::vector<uint32_t>{2, 1, 3}));

    // A model without meshes still brings its skeleton's joints.
    auto lone_assets = mw.build("Models/Items/Props/lone_model.GR2", w.spawn(Transform{}));
    ASSERT_TRUE(lone_assets);
    EXPECT_EQ(lone_assets->joints.size(), 1u);
    EXPECT_TRUE(lone_assets->mesh_entities.empty());
    // A model file that does not exist gives an empty result, which callers must test before use.
    EXPECT_FALSE(mw.build("Models/Items/Props/none_model.GR2", w.spawn(Transform{})));
}

TEST(ModelBuild, bad_indices_and_joint_references_never_reach_the_gpu)
{
    ModelWorld mw;
    auto mat = test::material_node("m", "m.tga");
    auto skel = test::skeleton_node(
        {test::bone_node("a", -1, {0, 0, 0}, {0, 0, 0}), test::bone_node("b", 0, {0, 1, 0}, {0, -1, 0})});
    // Vertex 2 names binding 5 of two; the second triangle uses vertex 9 of four.
    std::vector<TestVertex> v{
        skinned(0, 0, 0, {255, 0, 0, 0}, {0, 0, 0, 0}), skinned(1, 0, 0, {255, 0, 0, 0}, {1, 0, 0, 0}),
        skinned(0, 1, 0, {128, 127, 0, 0}, {5, 1, 0, 0}), skinned(1, 1, 0, {255, 0, 0, 0}, {1, 0, 0, 0})};
    // The indices form the triangles (0, 1, 2), (2, 1, 9) and (1, 3, 2), and the single group
    // covers all three, so the bad one lies between two good ones.
    auto mesh = test::mesh_node("m", v, {0, 1, 2, 2, 1, 9, 1, 3, 2}, {{0, 0, 3}}, {mat}, {"a", "b"});
    auto model = test::model_node("m", skel, {mesh});
    mw.file("Models/x.GR2", build_granny_file(test::file_node({model}, {mesh}, {skel}, {mat}), false));
    // Weights without bone bindings: not skinned, joint attributes kept.
    auto loose = test::mesh_node("l", v, {0, 1, 3}, {{0, 0, 1}}, {mat}, {});
    mw.file("Models/loose.GR2",
            build_granny_file(test::file_node({test::model_node("l", nullptr, {loose})}, {loose}, {}, {mat}), false));
    mw.open();
    World& w = mw.world();
    LogCapture log;
    auto assets = mw.build("Models/x.GR2", w.spawn(Transform{}));
    ASSERT_TRUE(assets);
    const Mesh* mesh_asset = w.resource<const Assets<Mesh>>().get(w.get<const Mesh3d>(assets->mesh_entities[0]).mesh);
    // The bad triangle is removed whole and the others keep their order. Removing just the index 9
    // would shift every later triangle.
    EXPECT_EQ(mesh_asset->indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    // Binding 5 is replaced by 0, while the valid 1 beside it is kept.
    EXPECT_EQ(mesh_asset->joint_indices[2], (std::array<uint16_t, 4>{0, 1, 0, 0}));
    EXPECT_LT(*mesh_asset->max_joint_index(), 2);
    // The same file is built a second time, yet the count below stays at one: the warning is not
    // repeated for each build.
    mw.build("Models/x.GR2", w.spawn(Transform{}));
    EXPECT_EQ(log.count(LogLevel::warn, "vask::models", "Models/x.GR2: 1 triangles"), 1u);

    const Entity loose_root = w.spawn(Transform{});
    auto l = mw.build("Models/loose.GR2", loose_root);
    ASSERT_TRUE(l);
    // Weights alone do not make a mesh skinned. Without bindings there are no joints to follow, so
    // it is placed below the root like a rigid one.
    EXPECT_FALSE(l->mesh_groups[0].skinned);
    EXPECT_FALSE(w.has<SkinnedMesh>(l->mesh_entities[0]));
    EXPECT_EQ(parent_of(w, l->mesh_entities[0]), loose_root);
    EXPECT_FALSE(
        w.resource<const Assets<Mesh>>().get(w.get<const Mesh3d>(l->mesh_entities[0]).mesh)->joint_weights.empty());
}

TEST(ModelBuild, gpu_check_table)
{
    // One row of the table: a mesh's indices and joint indices with the number of bindings, then
    // the expected result. dropped counts whole triangles, while zeroed counts single joint
    // indices.
    struct Case {
        std::vector<uint32_t> indices;
        std::vector<std::array<uint16_t, 4>> joints;
        size_t bindings;
        std::vector<uint32_t> want_indices;
        size_t dropped, zeroed;
    };
    // Every row has three vertices, so index 3 is the first bad one. In the fifth row, with two
    // bindings, the values 2, 3 and 4 are out of range, giving three zeroed. In the last row no
    // binding exists, so each nonzero index is reset, and those already 0 are not counted.
    const Case cases[] = {
        {{0, 1, 2}, {}, 0, {0, 1, 2}, 0, 0},
        {{0, 1, 3, 2, 1, 0}, {}, 0, {2, 1, 0}, 1, 0},
        {{3, 3, 3}, {}, 0, {}, 1, 0},
        {{0, 1, 2, 0}, {}, 0, {0, 1, 2}, 0, 0},  // a trailing partial triangle is not drawn
        {{0, 1, 2}, {{0, 1, 2, 3}, {4, 0, 0, 0}, {0, 0, 0, 0}}, 2, {0, 1, 2}, 0, 3},
        {{0, 1, 2}, {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}}, 0, {0, 1, 2}, 0, 3},
    };
    for (const Case& c : cases) {
        Mesh m;
        m.positions.assign(3, glm::vec3(0));
        m.indices = c.indices;
        m.joint_indices = c.joints;
        const auto [dropped, zeroed] = check_mesh_for_gpu(m, c.bindings);
        EXPECT_EQ(m.indices, c.want_indices);
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(zeroed, c.zeroed);
        // With no bindings the largest joint index is 0, and 0 < 0 would fail, so that row is left
        // out here.
        if (auto mx = m.max_joint_index(); mx && c.bindings) {
            EXPECT_LT(*mx, c.bindings);
        }
    }
}

}  // namespace
}  // namespace vask
