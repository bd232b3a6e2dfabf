/*
 * Builds entities from GR2 model files: joints, one mesh per triangle group, and the materials
 * they share. build_model_assets drives the work: it takes the parsed file from the cache,
 * collects textures from the archive beside the model, spawns joints or borrows an existing list,
 * then resolves bones and textures by name for each mesh. Materials are kept in sets that the mesh
 * groups refer to by index, which is what later material swaps rely on. The caches and asset
 * stores arrive through ModelStores, so repeated builds of a path reuse the parsed file.
 */
#include "engine/chars/models.hpp"

#include <glm/gtc/type_ptr.hpp>

#include "base/text.hpp"
#include "granny/container.hpp"
#include "granny/track.hpp"
#include "omt/canvas.hpp"
#include "platform/hierarchy.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr const char* kModelsLog = "vask::models";

// The decomposed rotation is stored x, y, z, w, while glm's constructor takes w first.
Transform to_transform(const DecomposedTransform& d)
{
    Transform out;
    out.translation = {d.translation[0], d.translation[1], d.translation[2]};
    out.rotation = glm::quat(d.rotation[3], d.rotation[0], d.rotation[1], d.rotation[2]);
    out.scale = {d.scale[0], d.scale[1], d.scale[2]};
    return out;
}

}  // namespace

std::shared_ptr<const ModelFile> load_gr2_cached(ModelCache& cache, const Vfs& vfs, std::string_view path)
{
    // The normalised path is the key, so spellings that normalise alike share one entry.
    const std::string key = normalize_game_path(path);
    // May return null: an earlier failure is an entry too.
    if (auto it = cache.files.find(key); it != cache.files.end()) return it->second;
    std::shared_ptr<const ModelFile> result;
    if (auto bytes = vfs_read(vfs, path)) {
        auto parsed = parse_granny_file(*bytes);
        if (!parsed) {
            log_warn(kModelsLog, "{}: {}", path, parsed.error().message());
        } else if (auto model = load_granny_model(*parsed); !model) {
            log_warn(kModelsLog, "{}: {}", path, model.error().message());
        } else {
            result = std::make_shared<const ModelFile>(std::move(model).value());
        }
    }
    // Failures are stored as null, so a missing or broken file is read and warned about only once;
    // a file that appears later under the same path is not noticed.
    cache.files.emplace(key, result);
    return result;
}

std::vector<std::string> texture_stem_names(const std::vector<TextureRef>& textures, uint16_t variant)
{
    std::vector<std::string> out;
    out.reserve(textures.size());
    for (const TextureRef& t : textures) {
        std::string stem = path_base_name(t.file_name);
        // Variant 1 appends 'B', 2 appends 'C', and so on, wrapping at 256; after lower-casing,
        // "Coat" with variant 1 is "coatb". Variant 0 keeps the plain name.
        if (variant != 0) stem.push_back(static_cast<char>(static_cast<uint8_t>((65u + variant) % 256u)));
        // Lower case matches the keys of the image map; without it the lookup by name would miss.
        out.push_back(to_ascii_lower(stem));
    }
    return out;
}

std::string texture_archive_path(std::string_view model_path)
{
    // "a/b.GR2" gives "a/b.omt", and a doubled extension is removed entirely.
    std::string_view p = model_path;
    while (p.ends_with(".GR2")) p.remove_suffix(4);
    while (p.ends_with(".gr2")) p.remove_suffix(4);
    return std::string(p) + ".omt";
}

// Builds the full mip chain down to 1x1 by averaging 2x2 blocks. Needs both sides to be at least 1
// and rgba to hold width * height * 4 bytes.
Image texture_image(uint32_t width, uint32_t height, std::vector<uint8_t> rgba)
{
    Image img;
    img.width = width;
    img.height = height;
    img.sampler =
        ImageSampler{Filter::Linear, Filter::Linear, Filter::Linear, AddressMode::Repeat, AddressMode::Repeat};
    img.levels.push_back(std::move(rgba));
    uint32_t w = width, h = height;
    while (w > 1 || h > 1) {
        // Each side halves, rounded down, but never below 1: 5x2 goes to 2x1 and then 1x1.
        const uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
        // This refers into img.levels, so dst must be finished before it is appended; the append
        // may move the levels.
        const std::vector<uint8_t>& src = img.levels.back();
        std::vector<uint8_t> dst(size_t{nw} * nh * 4);
        for (uint32_t y = 0; y < nh; ++y) {
            // The clamp matters once a side has shrunk to 1: both samples then fall on the same
            // row or column instead of past the end.
            const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (uint32_t x = 0; x < nw; ++x) {
                const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (uint32_t c = 0; c < 4; ++c) {
                    const uint32_t sum = src[(size_t{y0} * w + x0) * 4 + c] + src[(size_t{y0} * w + x1) * 4 + c] +
                                         src[(size_t{y1} * w + x0) * 4 + c] + src[(size_t{y1} * w + x1) * 4 + c];
                    // Adding 2 rounds to the nearest value: 1, 2, 2, 2 sum to 7 and give 2, where
                    // plain division would give 1.
                    dst[(size_t{y} * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
            }
        }
        img.levels.push_back(std::move(dst));
        w = nw;
        h = nh;
    }
    return img;
}

// Unlit, so light in the scene does not alter the texture's colours. Masking makes each pixel
// either fully drawn or discarded at alpha 0.5, so no back-to-front sorting is needed. An empty
// texture handle leaves plain white.
StandardMaterial model_material(Handle<Image> texture)
{
    StandardMaterial m;
    m.base_color = Color::white();
    m.base_color_texture = std::move(texture);
    m.unlit = true;
    m.alpha_mode = AlphaMode::Mask;
    m.alpha_cutoff = 0.5f;
    m.double_sided = true;
    return m;
}

// These numbers are shared with the callers: MaterialSet::current toggles between 0 and 1, and
// blinking asks for 2. An empty result means there is no such material, and apply_material_swaps
// skips it.
std::optional<Handle<StandardMaterial>> MaterialSet::choice(uint8_t which) const
{
    switch (which) {
        case 0:
            return normal;
        case 1:
            return alternate;
        case 2:
            return eyes_closed;
        default:
            return std::nullopt;
    }
}

ModelStores model_stores(World& world)
{
    // The file system is held as a pointer and may be null, which callers must check; the two
    // caches are created on first use.
    return ModelStores{world.get_resource<const Vfs>(),
                       world.init_resource<ModelCache>(),
                       world.init_resource<OmtCache>(),
                       world.resource<Assets<Image>>(),
                       world.resource<Assets<Mesh>>(),
                       world.resource<Assets<StandardMaterial>>(),
                       world.resource<Assets<SkinnedMeshInverseBindposes>>()};
}

Transform granny_to_transform(const GrannyTransform& t)
{
    return to_transform(decompose_matrix(t));
}

// Makes indices from the file fit the buffers they point into. Returns the number of triangles
// dropped and of joint references zeroed, in that order.
std::pair<size_t, size_t> check_mesh_for_gpu(Mesh& mesh, size_t bindings)
{
    const size_t vertices = mesh.positions.size();
    size_t dropped = 0;
    size_t kept = 0;
    // One or two indices left over at the end form no triangle; they are cut off without being
    // counted.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= vertices || b >= vertices || c >= vertices) {
            ++dropped;
            continue;
        }
        // Compacts in place: kept never runs ahead of t, so no triangle is overwritten before it
        // has been read.
        mesh.indices[kept++] = a;
        mesh.indices[kept++] = b;
        mesh.indices[kept++] = c;
    }
    mesh.indices.resize(kept);
    size_t zeroed = 0;
    for (auto& j : mesh.joint_indices)
        for (uint16_t& v : j)
            if (v >= bindings && v != 0) {
                v = 0;
                ++zeroed;
            }
    return {dropped, zeroed};
}

namespace {

using ImageMap = std::unordered_map<std::string, Handle<Image>>;

// Texture images of the archive beside the model, by lower-cased "3DMa" name.
ImageMap load_model_images(ModelStores& stores, std::string_view model_path)
{
    ImageMap out;
    // Dereferences the file system, so the caller must have checked it; build_model_assets does so
    // first. A model without an archive simply gets no images.
    auto archive = load_omt_cached(stores.archives, *stores.vfs, texture_archive_path(model_path));
    if (!archive) return out;
    for (const OmtEntry& entry : archive->entries) {
        if (type_code_view(entry.type_code) != "3DMa") continue;
        const auto data = resource_data(*archive, entry);
        // A texture entry names its canvas: "Canv" at 42, the canvas id big-endian at 46.
        if (data.size() < 50 || data[42] != 'C' || data[43] != 'a' || data[44] != 'n' || data[45] != 'v') continue;
        // Bytes 0, 0, 1, 2 give the id 258. The size check above covers the last byte read, at 49.
        const uint32_t id = uint32_t{data[46]} << 24 | uint32_t{data[47]} << 16 | uint32_t{data[48]} << 8 | data[49];
        const OmtEntry* canvas_entry = nullptr;
        for (const OmtEntry& e : archive->entries)
            if (type_code_view(e.type_code) == "Canv" && e.id == id) {
                canvas_entry = &e;
                break;
            }
        if (!canvas_entry) continue;
        auto canvas = decode_entry_canvas(*archive, *canvas_entry);
        // A texture that cannot be decoded is left out of the map, so its material is looked up as
        // if the image did not exist.
        if (!canvas) continue;
        auto handle = stores.images.add(texture_image(canvas->width, canvas->height, std::move(canvas->pixels)));
        // If two entries have the same name apart from case, the later one replaces the earlier.
        out[to_ascii_lower(entry.name)] = std::move(handle);
    }
    return out;
}

// Prefers the first model that has meshes, since a file may list one without any before it. Null
// only when the file has no models.
const ModelDef* choose_model(const ModelFile& file)
{
    for (const ModelDef& m : file.models)
        if (!m.mesh_indices.empty()) return &m;
    return file.models.empty() ? nullptr : &file.models.front();
}

glm::mat4 to_mat4(const std::array<float, 16>& m)
{
    return glm::make_mat4(m.data());
}

Transform affine_to_transform(const std::array<float, 16>& m)
{
    return to_transform(decompose_affine(m));
}

const std::array<float, 16> kIdentity16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Copies the mesh's whole vertex list for each group and takes only the group's own indices, so
// vertex numbers stay valid without remapping.
Mesh mesh_for_group(const MeshDef& def, const TriGroup& group)
{
    Mesh mesh;
    const size_t n = def.positions.size();
    mesh.positions.reserve(n);
    for (const auto& p : def.positions) mesh.positions.emplace_back(p[0], p[1], p[2]);
    if (def.normals.size() == n) {
        mesh.normals.reserve(n);
        for (const auto& v : def.normals) mesh.normals.emplace_back(v[0], v[1], v[2]);
    } else {
        // Normals and texture coordinates are used only if there is one per vertex; otherwise a
        // constant fills in, so the attribute arrays stay equally long.
        mesh.normals.assign(n, glm::vec3(0, 0, 1));
    }
    if (def.tex_coords.size() == n) {
        mesh.uvs.reserve(n);
        for (const auto& v : def.tex_coords) mesh.uvs.emplace_back(v[0], v[1]);
    } else {
        mesh.uvs.assign(n, glm::vec2(0, 0));
    }
    if (!def.joint_weights.empty()) {
        mesh.joint_indices.resize(n, {0, 0, 0, 0});
        for (size_t i = 0; i < n && i < def.joint_indices.size(); ++i) {
            // Four joint numbers are packed into one word, lowest byte first: 0x04030201 becomes
            // 1, 2, 3, 4. Vertices past the end of the list keep joint 0.
            const uint32_t packed = def.joint_indices[i];
            mesh.joint_indices[i] = {static_cast<uint16_t>(packed & 0xff), static_cast<uint16_t>(packed >> 8 & 0xff),
                                     static_cast<uint16_t>(packed >> 16 & 0xff),
                                     static_cast<uint16_t>(packed >> 24 & 0xff)};
        }
        mesh.joint_weights.resize(n, glm::vec4(0));
        for (size_t i = 0; i < n && i < def.joint_weights.size(); ++i) {
            const auto& w = def.joint_weights[i];
            mesh.joint_weights[i] = {w[0], w[1], w[2], w[3]};
        }
    }
    // A group reaching past the index list is cut to it.
    const uint64_t first = uint64_t{group.first_triangle} * 3;
    // Computed in 64 bits so that large counts cannot wrap. First triangle 10 with 4 triangles
    // covers indices 30 to 42; with only 36 indices it is cut to 30 to 36.
    const uint64_t end = (uint64_t{group.first_triangle} + group.triangle_count) * 3;
    const uint64_t size = def.indices.size();
    if (first < size)
        mesh.indices.assign(def.indices.begin() + static_cast<ptrdiff_t>(first),
                            def.indices.begin() + static_cast<ptrdiff_t>(std::min(end, size)));
    return mesh;
}

}  // namespace

std::optional<ModelAssets> build_model_assets(ModelStores& stores, Commands& commands, std::string_view path,
                                              Entity root, RenderLayers layers, const JointList* existing,
                                              uint16_t variant)
{
    // Every failure return comes before the first spawn, so a caller that gets nothing back has no
    // stray entities to remove.
    if (!stores.vfs) return std::nullopt;
    const auto file = load_gr2_cached(stores.models, *stores.vfs, path);
    if (!file) return std::nullopt;
    const ModelDef* model = choose_model(*file);
    if (!model) return std::nullopt;

    const ImageMap images = load_model_images(stores, path);
    ModelAssets out;

    const SkeletonDef* skeleton =
        model->skeleton && *model->skeleton < file->skeletons.size() ? &file->skeletons[*model->skeleton] : nullptr;
    // With a borrowed joint list no joints are spawned, and the joint lists in the result stay
    // empty.
    if (skeleton && !existing) {
        for (const BoneDef& bone : skeleton->bones) {
            const Transform rest = granny_to_transform(bone.local);
            const Entity joint = commands.spawn(rest).id();
            // Parents come before their bones, so the parent's joint exists already.
            const Entity parent = bone.parent && *bone.parent < out.joints.size() ? out.joints[*bone.parent] : root;
            commands.entity(joint).set_parent(parent);
            out.joints.push_back(joint);
            out.joint_names.push_back(bone.name);
            out.joint_rest.push_back(rest);
        }
    }
    const std::vector<Entity>& joints = existing ? existing->joints : out.joints;
    const std::vector<std::string>& joint_names = existing ? existing->names : out.joint_names;

    std::optional<Handle<Image>> blink;
    if (auto it = images.find("blink"); it != images.end()) blink = it->second;

    // Shared by all meshes of this build, so groups with the same texture use one material set.
    std::unordered_map<std::string, size_t> set_by_texture;
    size_t dropped = 0, zeroed = 0;
    for (uint32_t mesh_index : model->mesh_indices) {
        // Meshes with a bad index or without material bindings are left out and produce no mesh
        // group.
        if (mesh_index >= file->meshes.size()) continue;
        const MeshDef& def = file->meshes[mesh_index];
        if (def.material_bindings.empty()) continue;

        // Both lists get exactly one entry per bone name, matched or not, because the vertices'
        // joint numbers index into them.
        std::vector<Entity> targets;
        std::vector<std::array<float, 16>> matrices;
        for (const std::string& bone_name : def.bone_names) {
            // A bone that no joint matches falls back to the root with an identity matrix.
            Entity target = root;
            std::array<float, 16> matrix = kIdentity16;
            bool matched = false;
            for (size_t j = 0; j < joint_names.size() && j < joints.size(); ++j)
                if (iequals(joint_names[j], bone_name)) {
                    target = joints[j];
                    matched = true;
                    break;
                }
            // The joint may come from the borrowed list, but the inverse bind matrix comes from
            // this file's skeleton, because the vertices were laid out against that one.
            if (matched && skeleton)
                if (auto b = find_bone_index(*skeleton, bone_name)) matrix = skeleton->bones[*b].inverse_world;
            targets.push_back(target);
            matrices.push_back(matrix);
        }
        const bool skinned = !def.joint_weights.empty() && !def.bone_names.empty();

        MeshGroup group_out;
        group_out.skinned = skinned;
        for (const TriGroup& group : def.groups) {
            std::vector<std::string> stems;
            if (group.material_slot < def.material_bindings.size()) {
                const auto& binding = def.material_bindings[group.material_slot];
                if (binding && *binding < file->materials.size())
                    stems = texture_stem_names(file->materials[*binding].textures, variant);
            }
            std::string texture;
            // Takes the first of the material's textures that the archive really holds.
            for (const std::string& s : stems)
                if (images.contains(s)) {
                    texture = s;
                    break;
                }
            // Without any image the first name still serves as the key, and the set gets a
            // material without a texture.
            if (texture.empty() && !stems.empty()) texture = stems.front();

            size_t set_index;
            if (auto it = set_by_texture.find(texture); it != set_by_texture.end()) {
                set_index = it->second;
            } else {
                MaterialSet set;
                auto image = images.find(texture);
                set.normal =
                    stores.materials.add(model_material(image != images.end() ? image->second : Handle<Image>{}));
                // The alternate look is the image with a "b" added to the name: "coat" looks for
                // "coatb".
                if (auto alt = images.find(texture + "b"); alt != images.end())
                    set.alternate = stores.materials.add(model_material(alt->second));
                // A single "blink" image serves the whole model, so if it exists each set gets an
                // eyes-closed material.
                if (blink) set.eyes_closed = stores.materials.add(model_material(*blink));
                set_index = out.material_sets.size();
                out.material_sets.push_back(std::move(set));
                set_by_texture.emplace(texture, set_index);
            }

            Mesh mesh = mesh_for_group(def, group);
            // The limit is the number of bone names, which is also the number of targets a joint
            // number may select.
            const auto [d, z] = check_mesh_for_gpu(mesh, def.bone_names.size());
            dropped += d;
            zeroed += z;
            auto entity = commands.spawn(Mesh3d{stores.meshes.add(std::move(mesh))},
                                         MeshMaterial3d{out.material_sets[set_index].normal}, layers);
            // Skinned meshes sit under the root with an identity transform; the joints and inverse
            // bind matrices place their vertices.
            if (skinned) {
                SkinnedMeshInverseBindposes ibp;
                for (const auto& m : matrices) ibp.matrices.push_back(to_mat4(m));
                entity.insert(Transform{});
                entity.insert(SkinnedMesh{stores.bindposes.add(std::move(ibp)), targets});
                entity.set_parent(root);
            } else if (!targets.empty()) {
                // A rigid mesh hangs from its first bone. The inverse bind matrix as local
                // transform cancels the joint's rest placement, so the mesh rests where it was
                // modelled and then moves with the joint.
                entity.insert(affine_to_transform(matrices.front()));
                entity.set_parent(targets.front());
            } else {
                entity.insert(Transform{});
                entity.set_parent(root);
            }
            out.mesh_entities.push_back(entity.id());
            group_out.parts.emplace_back(entity.id(), set_index);
        }
        // Added even if the mesh had no triangle groups; the toggle and blink code skips groups
        // without parts.
        out.mesh_groups.push_back(std::move(group_out));
    }
    // The insert succeeds only the first time, so each path is reported once however often the
    // model is built.
    if ((dropped || zeroed) && stores.models.warned.insert(normalize_game_path(path)).second)
        log_warn(kModelsLog,
                 "{}: {} triangles past the vertex list dropped, {} joint references past the bindings zeroed", path,
                 dropped, zeroed);
    return out;
}

}  // namespace vask
