/*
 * Builds small model, animation and texture data in memory, so that model tests need no real game
 * files. The node functions nest into one another: bones go into a skeleton, vertices and
 * materials into a mesh, and these into a model and a file tree, with shared nodes held by
 * reference. ModelWorld supplies the other half: a headless app over a scratch folder, where a
 * test writes files, opens the folder as the game's file system and then builds model assets from
 * it.
 */
#include "tests/engine/support/model_fixture.hpp"

#include <gtest/gtest.h>

#include "engine/files/vfs.hpp"
#include "platform/media.hpp"
#include "platform/time.hpp"

namespace vask::test {

// Fields are appended in the order given, without a check for repeated names.
GrannyNodePtr obj(std::initializer_list<std::pair<std::string, GrannyItem>> fields)
{
    auto n = make_node();
    for (const auto& f : fields) n->fields.push_back(f);
    return n;
}

// The translation sits in elements 12 to 14, which bone_node fills in.
std::vector<double> identity16()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

GrannyNodePtr material_node(std::string name, std::string file)
{
    // The texture's file name is one level down, in a node of its own that the material refers to.
    return obj({{"Name", gi::text(std::move(name))},
                {"Texture", gi::ref(obj({{"FromFileName", gi::text(std::move(file))}}))},
                {"Maps", gi::objects({})}});
}

GrannyNodePtr mesh_node(std::string name, const std::vector<TestVertex>& vertices, std::vector<double> indices,
                        std::vector<TestGroup> groups, std::vector<GrannyNodePtr> materials,
                        std::vector<std::string> bones)
{
    std::vector<GrannyNodePtr> verts;
    for (const TestVertex& v : vertices) {
        auto n = obj({{"Position", gi::fixed(10, {v.position[0], v.position[1], v.position[2]})}});
        // Weights and bone indices are written together or not at all, so a vertex without weights
        // makes an unskinned mesh.
        if (v.weights) {
            n->set("BoneWeights", gi::fixed(12, {(*v.weights)[0], (*v.weights)[1], (*v.weights)[2], (*v.weights)[3]}));
            n->set("BoneIndices", gi::fixed(12, {v.bones[0], v.bones[1], v.bones[2], v.bones[3]}));
        }
        // The normal is the same for all vertices, and the texture coordinates simply repeat x and
        // y of the position.
        n->set("Normal", gi::fixed(10, {0, 0, 1}));
        n->set("TextureCoordinates0", gi::fixed(10, {v.position[0], v.position[1]}));
        verts.push_back(n);
    }
    std::vector<GrannyNodePtr> group_nodes;
    // First and count are in triangles, not indices: a count of 4 covers 12 entries of the index
    // list.
    for (const TestGroup& g : groups)
        group_nodes.push_back(obj({{"MaterialIndex", gi::integer(g.material)},
                                   {"TriFirst", gi::integer(g.first)},
                                   {"TriCount", gi::integer(g.count)}}));
    std::vector<GrannyNodePtr> bindings;
    // The order is kept, because a group's MaterialIndex counts through this list.
    for (auto& m : materials) bindings.push_back(obj({{"Material", gi::ref(m)}}));
    std::vector<GrannyNodePtr> bone_bindings;
    for (auto& b : bones) bone_bindings.push_back(obj({{"BoneName", gi::text(b)}}));
    return obj({{"Name", gi::text(std::move(name))},
                {"PrimaryVertexData", gi::ref(obj({{"Vertices", gi::variant_objects(std::move(verts))}}))},
                {"PrimaryTopology", gi::ref(obj({{"Groups", gi::objects(std::move(group_nodes))},
                                                 {"Indices", gi::ints(std::move(indices))}}))},
                {"MaterialBindings", gi::objects(std::move(bindings))},
                {"BoneBindings", gi::objects(std::move(bone_bindings))}});
}

// A root bone has parent -1. The inverse translation is not worked out from the parents: the
// caller passes the negated world position, and it has to agree with the local positions along the
// chain.
GrannyNodePtr bone_node(std::string name, int64_t parent, std::array<double, 3> local,
                        std::array<double, 3> inverse_translation)
{
    GrannyTransform t;
    t.flags = 1;
    t.position = {static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2])};
    // With no rotation or scale, the inverse world matrix is just the identity with a translation.
    auto inv = identity16();
    inv[12] = inverse_translation[0];
    inv[13] = inverse_translation[1];
    inv[14] = inverse_translation[2];
    return obj({{"Name", gi::text(std::move(name))},
                {"ParentIndex", gi::integer(parent)},
                {"Transform", gi::transform(t)},
                {"InverseWorldTransform", gi::fixed(10, inv)}});
}

GrannyNodePtr skeleton_node(std::vector<GrannyNodePtr> bones)
{
    return obj({{"Name", gi::text("skel")}, {"Bones", gi::objects(std::move(bones))}});
}

GrannyNodePtr model_node(std::string name, GrannyNodePtr skeleton, std::vector<GrannyNodePtr> meshes)
{
    std::vector<GrannyNodePtr> bindings;
    for (auto& m : meshes) bindings.push_back(obj({{"Mesh", gi::ref(m)}}));
    auto n = obj({{"Name", gi::text(std::move(name))}});
    // A model without a skeleton still gets the field, holding a null, rather than lacking it.
    n->set("Skeleton", skeleton ? gi::ref(skeleton) : gi::null());
    n->set("MeshBindings", gi::objects(std::move(bindings)));
    n->set("InitialPlacement", gi::transform(GrannyTransform::identity()));
    return n;
}

// These lists refer to the same nodes that the models use, so a mesh must be passed both to its
// model and here.
GrannyNodePtr file_node(std::vector<GrannyNodePtr> models, std::vector<GrannyNodePtr> meshes,
                        std::vector<GrannyNodePtr> skeletons, std::vector<GrannyNodePtr> materials,
                        std::vector<GrannyNodePtr> animations)
{
    return obj({{"FromFileName", gi::text("test.max")},
                {"Materials", gi::refs(std::move(materials))},
                {"Skeletons", gi::refs(std::move(skeletons))},
                {"Meshes", gi::refs(std::move(meshes))},
                {"Models", gi::refs(std::move(models))},
                {"Animations", gi::refs(std::move(animations))}});
}

GrannyNodePtr animation_node(std::string name, float duration,
                             std::vector<std::pair<std::string, std::vector<std::array<double, 3>>>> tracks)
{
    std::vector<GrannyNodePtr> track_nodes;
    for (auto& [bone, points] : tracks) {
        std::vector<double> knots, controls;
        for (size_t i = 0; i < points.size(); ++i) {
            // Spreads the knots evenly over the duration: three points in 1 second land at 0, 0.5
            // and 1. A single point gets knot 0, since the formula would divide by zero.
            knots.push_back(points.size() > 1 ? duration * static_cast<double>(i) / double(points.size() - 1) : 0.0);
            // Controls are one flat list with three numbers for each knot.
            controls.insert(controls.end(), points[i].begin(), points[i].end());
        }
        // Degree 1 means straight lines between the points.
        auto curve = obj({{"Degree", gi::integer(1)}, {"Knots", gi::reals(knots)}, {"Controls", gi::reals(controls)}});
        track_nodes.push_back(obj({{"Name", gi::text(bone)}, {"PositionCurve", gi::ref(curve)}}));
    }
    auto group = obj({{"Name", gi::text(name)}, {"TransformTracks", gi::objects(std::move(track_nodes))}});
    auto anim = obj({{"Name", gi::text(name)},
                     {"Duration", gi::real(duration)},
                     {"TimeStep", gi::real(1.0 / 30)},
                     {"TrackGroups", gi::refs({group})}});
    return obj({{"FromFileName", gi::text(name + ".max")}, {"Animations", gi::refs({anim})}});
}

// A flat strip in the plane x = 0, two units wide and two high, with rows of two vertices at z =
// 0, 1 and 2. The lower rows follow the root and the top row follows the arm, so moving the arm
// bends the upper half alone.
GrannyNodePtr upright_model_tree()
{
    auto mat = material_node("skin", "art\\Skin.tga");
    auto skel =
        skeleton_node({bone_node("root", -1, {0, 0, 0}, {0, 0, 0}), bone_node("arm", 0, {0, 0, 1}, {0, 0, -1})});
    auto on = [](double y, double z, double bone) {
        // The full weight of 255 is on one bone, so the expected positions are easy to work out.
        return TestVertex{{0, y, z}, std::array<double, 4>{255, 0, 0, 0}, {bone, 0, 0, 0}};
    };
    std::vector<TestVertex> v{on(-1, 0, 0), on(1, 0, 0), on(-1, 1, 0), on(1, 1, 0), on(-1, 2, 1), on(1, 2, 1)};
    // Four triangles, two for each half; the halves share the middle vertices 2 and 3.
    auto mesh = mesh_node("figure", v, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}, {{0, 0, 4}}, {mat}, {"root", "arm"});
    return file_node({model_node("figure", skel, {mesh})}, {mesh}, {skel}, {mat});
}

GrannyNodePtr upright_idle_tree()
{
    // One point holds the arm at (0, 1, 1) instead of its rest position (0, 0, 1), a constant
    // shift of 1 along y. The top vertex (0, 1, 2) becomes (0, 1, 1) relative to the arm and ends
    // at (0, 2, 2). The root has no track.
    return animation_node("idle1", 1.0f, {{"arm", {{0, 1, 1}}}});
}

std::vector<uint8_t> texture_archive(const std::vector<TestTexture>& textures, std::vector<OmtWriterEntry> extra)
{
    std::vector<OmtWriterEntry> canvases, materials;
    uint32_t id = 1;
    for (const TestTexture& t : textures) {
        CanvasContent c;
        c.width = t.w;
        c.height = t.h;
        // The product is taken in size_t, so large dimensions don't overflow a narrower type. The
        // whole canvas has one colour.
        c.values.assign(size_t{t.w} * t.h, rgb555(t.rgb[0], t.rgb[1], t.rgb[2]));
        canvases.push_back({"Canv", id, t.name, write_canvas(c)});
        std::vector<uint8_t> ma(50, 0);
        // The material names its canvas by type tag and id. The id is stored with the highest byte
        // first, so 258 becomes 0, 0, 1, 2; it must equal the id given to the canvas above.
        ma[42] = 'C', ma[43] = 'a', ma[44] = 'n', ma[45] = 'v';
        ma[46] = static_cast<uint8_t>(id >> 24), ma[47] = static_cast<uint8_t>(id >> 16);
        ma[48] = static_cast<uint8_t>(id >> 8), ma[49] = static_cast<uint8_t>(id);
        materials.push_back({"3DMa", id, t.name, std::move(ma)});
        ++id;
    }
    // Canvases come first, then materials, then the caller's extra entries.
    canvases.insert(canvases.end(), materials.begin(), materials.end());
    canvases.insert(canvases.end(), extra.begin(), extra.end());
    return write_omt(canvases);
}

ModelWorld::ModelWorld() : dir_("models"), app_(std::make_unique<App>())
{
    app_->add_plugin(DefaultPlugins{Window{}, MediaBackend::Headless});
    app_->insert_resource(ManualClock{std::chrono::milliseconds(10)});
    // The folder is made here so that it exists even when a test opens it before writing a file.
    std::filesystem::create_directories(dir_.path());
}

void ModelWorld::file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    write_test_file(dir_ / path, bytes);
}

void ModelWorld::open()
{
    auto vfs = open_game_folder(dir_.path());
    // This check returns from open() alone, so after a failure the calling test goes on, without
    // the file system resource.
    ASSERT_TRUE(vfs) << vfs.error().text();
    app_->insert_resource(std::move(*vfs));
}

std::optional<ModelAssets> ModelWorld::build(std::string_view path, Entity root, RenderLayers layers,
                                             const JointList* existing, uint16_t variant)
{
    World& w = world();
    Commands commands = w.commands();
    ModelStores stores = model_stores(w);
    auto out = build_model_assets(stores, commands, path, root, layers, existing, variant);
    // Building only queues changes to the world, so they are carried out before returning; the
    // caller can then look at the entities at once. This also happens when the build gives no
    // result.
    w.flush_commands();
    return out;
}

}  // namespace vask::test
