/*
 * Copies a parsed Granny value tree into plain records with their own strings and arrays.
 * load_granny_model reads the tree and hands its root to extract_model, which walks materials,
 * skeletons, meshes, models, animations and art tool data. Links between objects become list
 * positions, found by comparing object addresses, so the tree must stay alive and in place until
 * extraction ends. Members of the wrong type mostly fall back to empty, zero or identity; a bad
 * bone parent is what makes extraction fail.
 */
#include "granny/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"

namespace vask {

namespace {

std::string text_of(const GrannyValue& v)
{
    const auto* s = v.as_string();
    return s ? std::string(*s) : std::string{};
}

// Accepts integers only: a real number gives 0 here, while number_of takes both.
int64_t integer_of(const GrannyValue& v)
{
    const int64_t* i = v.as_int();
    return i ? *i : 0;
}

uint32_t unsigned_of(const GrannyValue& v)
{
    // Clamps instead of wrapping: -1 becomes 0, and anything above 0xFFFFFFFF becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(std::clamp<int64_t>(integer_of(v), 0, 0xFFFFFFFF));
}

float number_of(const GrannyValue& v, float fallback)
{
    if (const float* r = v.as_real()) return *r;
    if (const int64_t* i = v.as_int()) return static_cast<float>(*i);
    return fallback;
}

template <size_t N>
std::array<float, N> vector_of(const GrannyValue& v)
{
    // Zero-filled first, so components that copy_numbers leaves unwritten read as 0.
    std::array<float, N> out{};
    copy_numbers(v, out);
    return out;
}

template <size_t N>
std::array<float, N> finite_or_zero(std::array<float, N> a)
{
    for (float& x : a) {
        if (!std::isfinite(x)) x = 0;
    }
    return a;
}

GrannyTransform transform_of(const GrannyValue& v)
{
    const GrannyTransform* t = v.as_transform();
    return t ? *t : GrannyTransform::identity();
}

const GrannyValue::Array& array_of(const GrannyValue& v)
{
    // Static, so the returned reference stays valid when there is no array. Otherwise the
    // reference points into the tree.
    static const GrannyValue::Array empty;
    const auto* a = v.as_array();
    return a ? *a : empty;
}

// Position of the very same shared object in `list` (identity, not equal content).
std::optional<uint32_t> index_of_same(const GrannyValue& v, const GrannyValue::Array& list)
{
    const GrannyObject* obj = v.as_object();
    // Without this test, a non-object value would match the first non-object entry of the list, as
    // both give null.
    if (!obj) return std::nullopt;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].as_object() == obj) return static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

constexpr uint32_t kMaxMapDepth = 8;

void collect_texture_refs(const GrannyValue& v, const std::string& usage, uint32_t depth, std::vector<TextureRef>& out)
{
    // The material itself is depth 0, so maps nested eight deep are still read and deeper ones are
    // dropped without an error. The bound also ends the recursion if a map leads back to its own
    // material.
    if (depth > kMaxMapDepth) return;
    if (const auto* file = member(member(v, "Texture"), "FromFileName").as_string()) {
        // Added before the nested maps, so a material's own texture, if it has one, comes first in
        // its list.
        out.push_back({usage, std::string(*file)});
    }
    for (const auto& map : array_of(member(v, "Maps"))) {
        collect_texture_refs(member(map, "Map"), text_of(member(map, "Usage")), depth + 1, out);
    }
}

GrannyResult<SkeletonDef> extract_skeleton(const GrannyValue& v)
{
    SkeletonDef s;
    const auto& bones = array_of(member(v, "Bones"));
    s.bones.reserve(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        const auto& b = bones[i];
        BoneDef bone;
        // A missing, non-integer or negative ParentIndex leaves the bone without a parent.
        if (const int64_t* p = member(b, "ParentIndex").as_int()) {
            if (*p >= 0) {
                // Bone 3 may name parents 0 to 2; naming 3 or more is refused. One forward pass
                // over the bones can therefore rely on each parent being done already, and no
                // cycle can form.
                if (static_cast<uint64_t>(*p) >= i) {
                    return Unexpected{
                        GrannyError::corrupt(fmt::format("bone {} has parent {} that does not precede it", i, *p))};
                }
                bone.parent = static_cast<uint32_t>(*p);
            }
        }
        bone.name = text_of(member(b, "Name"));
        bone.local = transform_of(member(b, "Transform"));
        bone.inverse_world = vector_of<16>(member(b, "InverseWorldTransform"));
        s.bones.push_back(std::move(bone));
    }
    s.name = text_of(member(v, "Name"));
    return s;
}

MeshDef extract_mesh(const GrannyValue& v, const GrannyValue::Array& materials)
{
    MeshDef m;
    m.name = text_of(member(v, "Name"));
    const auto& vertices = array_of(member(member(v, "PrimaryVertexData"), "Vertices"));
    // These three flags hold for the whole mesh. A later vertex that lacks the member still adds
    // an entry, which keeps the lists as long as positions.
    bool has_normals = false, has_uv = false, has_weights = false;
    if (!vertices.empty() && vertices[0].as_object()) {
        // Presence is decided by the first vertex alone, whatever the member holds.
        auto has = [&](std::string_view name) {
            for (const auto& f : vertices[0].as_object()->fields)
                if (f.name == name) return true;
            return false;
        };
        has_normals = has("Normal");
        has_uv = has("TextureCoordinates0");
        has_weights = has("BoneWeights");
    }
    m.positions.reserve(vertices.size());
    if (has_normals) m.normals.reserve(vertices.size());
    if (has_uv) m.tex_coords.reserve(vertices.size());
    if (has_weights) {
        m.joint_weights.reserve(vertices.size());
        m.joint_indices.reserve(vertices.size());
    }
    for (const auto& vert : vertices) {
        m.positions.push_back(vector_of<3>(member(vert, "Position")));
        if (has_normals) m.normals.push_back(finite_or_zero(vector_of<3>(member(vert, "Normal"))));
        if (has_uv) m.tex_coords.push_back(finite_or_zero(vector_of<2>(member(vert, "TextureCoordinates0"))));
        if (has_weights) {
            auto w = vector_of<4>(member(vert, "BoneWeights"));
            // Scales byte weights to 0..1, so 255 becomes 1.0 and 51 becomes 0.2. The four are not
            // normalised to sum to 1.
            for (float& x : w) x = x / 255.0f;
            m.joint_weights.push_back(w);
            const auto idx = vector_of<4>(member(vert, "BoneIndices"));
            uint32_t packed = 0;
            for (int k = 0; k < 4; ++k) {
                // NaN is tested first because std::clamp would pass it through; infinities end up
                // at 0 or 255.
                const float c = std::isnan(idx[k]) ? 0.0f : std::clamp(idx[k], 0.0f, 255.0f);
                // Indices 1, 2, 0, 0 pack to 0x00000201.
                packed |= uint32_t{saturating_cast<uint8_t>(c)} << (8 * k);
            }
            m.joint_indices.push_back(packed);
        }
    }

    const auto& topology = member(v, "PrimaryTopology");
    const auto& idx32 = array_of(member(topology, "Indices"));
    const auto& idx16 = array_of(member(topology, "Indices16"));
    // The 32-bit list wins when both are filled; Indices16 is read only if Indices is empty or
    // absent.
    if (!idx32.empty()) {
        m.indices.reserve(idx32.size());
        for (const auto& e : idx32) m.indices.push_back(static_cast<uint32_t>(static_cast<uint64_t>(integer_of(e))));
    } else if (!idx16.empty()) {
        m.indices.reserve(idx16.size());
        // Keeps the low 16 bits, so an index held as the signed value -25536 comes back as 40000.
        for (const auto& e : idx16) m.indices.push_back(static_cast<uint16_t>(static_cast<uint64_t>(integer_of(e))));
    }
    for (const auto& g : array_of(member(topology, "Groups"))) {
        m.groups.push_back({unsigned_of(member(g, "MaterialIndex")), unsigned_of(member(g, "TriFirst")),
                            unsigned_of(member(g, "TriCount"))});
    }
    for (const auto& b : array_of(member(v, "MaterialBindings"))) {
        // An unresolved material still takes a slot, as nullopt, because the groups address
        // bindings by position.
        m.material_bindings.push_back(index_of_same(member(b, "Material"), materials));
    }
    // An unnamed binding adds an empty string, so the joint indices still line up with the names.
    for (const auto& b : array_of(member(v, "BoneBindings"))) m.bone_names.push_back(text_of(member(b, "BoneName")));
    return m;
}

}  // namespace

GrannyResult<ModelFile> extract_model(const GrannyValue& root)
{
    ModelFile out;
    // Each source entry yields one record in the same order, here and for skeletons and meshes, so
    // a position in the source array is also valid in the output list.
    const auto& materials = array_of(member(root, "Materials"));
    for (const auto& e : materials) {
        MaterialDef mat;
        collect_texture_refs(e, {}, 0, mat.textures);
        mat.name = text_of(member(e, "Name"));
        out.materials.push_back(std::move(mat));
    }
    const auto& skeletons = array_of(member(root, "Skeletons"));
    for (const auto& e : skeletons) {
        auto s = extract_skeleton(e);
        // One bad skeleton fails the whole file; no partial model is returned.
        if (!s) return Unexpected{s.error()};
        out.skeletons.push_back(std::move(s).value());
    }
    const auto& meshes = array_of(member(root, "Meshes"));
    for (const auto& e : meshes) out.meshes.push_back(extract_mesh(e, materials));
    for (const auto& e : array_of(member(root, "Models"))) {
        ModelDef md;
        md.name = text_of(member(e, "Name"));
        md.skeleton = index_of_same(member(e, "Skeleton"), skeletons);
        for (const auto& b : array_of(member(e, "MeshBindings"))) {
            // Unlike material bindings, a mesh binding that resolves to nothing is skipped, so
            // positions in mesh_indices can differ from those in MeshBindings.
            if (auto i = index_of_same(member(b, "Mesh"), meshes)) md.mesh_indices.push_back(*i);
        }
        md.initial_placement = transform_of(member(e, "InitialPlacement"));
        out.models.push_back(std::move(md));
    }
    for (const auto& e : array_of(member(root, "Animations"))) {
        AnimationDef a;
        for (const auto& g : array_of(member(e, "TrackGroups"))) a.track_groups.push_back(read_track_group(g));
        a.name = text_of(member(e, "Name"));
        a.duration = number_of(member(e, "Duration"), 0);
        a.time_step = number_of(member(e, "TimeStep"), 0);
        out.animations.push_back(std::move(a));
    }
    const auto& art = member(root, "ArtToolInfo");
    // Without an ArtToolInfo object, art_tool stays empty, which callers can tell apart from one
    // filled with defaults.
    if (art.as_object()) {
        ArtToolDef t;
        t.tool_name = text_of(member(art, "FromArtToolName"));
        t.units_per_meter = number_of(member(art, "UnitsPerMeter"), 1.0f);
        t.origin = vector_of<3>(member(art, "Origin"));
        t.right = vector_of<3>(member(art, "RightVector"));
        t.up = vector_of<3>(member(art, "UpVector"));
        t.back = vector_of<3>(member(art, "BackVector"));
        out.art_tool = t;
    }
    out.source_file_name = text_of(member(root, "FromFileName"));
    return out;
}

GrannyResult<ModelFile> load_granny_model(const GrannyFile& file)
{
    ValueReader reader(file, kModelReadLimits);
    auto tree = reader.read_root();
    if (!tree) return Unexpected{tree.error()};
    // The local tree outlives this call, and the result holds copies, so nothing refers to the
    // tree afterwards.
    return extract_model(tree->root);
}

// Linear scan by exact, case-sensitive name; with duplicate names the lowest index wins.
std::optional<uint32_t> find_bone_index(const SkeletonDef& skeleton, std::string_view name)
{
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        if (skeleton.bones[i].name == name) return static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

std::string path_base_name(std::string_view path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Searched after the directories are cut off, so "v1.2/Vest.001.tga" gives "Vest". A name that
    // starts with a full stop gives an empty string.
    const size_t dot = base.find('.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    return std::string(base);
}

}  // namespace vask
