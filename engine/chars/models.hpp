// 3D models of the game (characters, outfits, held items, collectible items)
// turned into things the renderer draws: texture images from the companion
// archive, one joint entity per bone, unlit alpha-masked materials and one
// mesh entity per triangle group, skinned where the mesh has bone weights.
//
// Granny data is used as stored: no change of axes, handedness or units, and
// the triangle order stays as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "granny/model.hpp"
#include "platform/assets.hpp"
#include "platform/ecs.hpp"
#include "platform/image_asset.hpp"
#include "platform/mesh.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

// Resource: every ".GR2" file tried so far, by game path key. A null entry
// failed once and is never read again; entries live as long as the program.
struct ModelCache {
    std::unordered_map<std::string, std::shared_ptr<const ModelFile>> files;
    std::set<std::string> warned;  // models whose bad indices were reported already
};

// The file at `path`, read and extracted once per key. A read failure is
// silent; a parse or extraction failure logs "{path}: {error}" (WARN).
std::shared_ptr<const ModelFile> load_gr2_cached(ModelCache& cache, const Vfs& vfs, std::string_view path);

// The image keys a material's texture references are looked up under: the
// file's base name, with 'A' + variant appended for variants above 0, lower-cased.
std::vector<std::string> texture_stem_names(const std::vector<TextureRef>& textures, uint16_t variant);

// "Body.GR2" -> "Body.omt": every trailing ".GR2", then every trailing ".gr2", cut.
std::string texture_archive_path(std::string_view model_path);

// A texture with its whole mip chain (each level the rounded mean of 2 x 2
// texels of the one above, edges clamped), sampled linearly with repeat in u and v.
Image texture_image(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);

// The unlit, alpha-masked (cutoff 0.5), double-sided material of every model.
StandardMaterial model_material(Handle<Image> texture);

// Materials of one texture: normal, alternate ("{name}b"), eyes closed ("blink").
struct MaterialSet {
    Handle<StandardMaterial> normal;
    std::optional<Handle<StandardMaterial>> alternate;
    std::optional<Handle<StandardMaterial>> eyes_closed;
    uint8_t current = 0;  // 0 normal, 1 alternate, 2 eyes closed

    // The material of a choice, none when that slot is empty.
    std::optional<Handle<StandardMaterial>> choice(uint8_t which) const;
};

// The mesh entities of one Granny mesh, one per triangle group, each with its material set.
struct MeshGroup {
    std::vector<std::pair<Entity, size_t>> parts;
    bool skinned = false;
};

// A skeleton's joint entities, bone names and local rest transforms, in bone order.
struct JointList {
    std::vector<Entity> joints;
    std::vector<std::string> names;
    std::vector<Transform> rest;
};

struct ModelAssets {
    std::vector<Entity> joints;  // empty when existing joints were passed in
    std::vector<std::string> joint_names;
    std::vector<Transform> joint_rest;
    std::vector<Entity> mesh_entities;  // spawn order
    std::vector<MaterialSet> material_sets;
    std::vector<MeshGroup> mesh_groups;  // one per mesh used, model order
};

// What building a model needs from the world, borrowed for one call.
struct ModelStores {
    const Vfs* vfs = nullptr;  // none: no game data, nothing loads
    ModelCache& models;
    OmtCache& archives;
    Assets<Image>& images;
    Assets<Mesh>& meshes;
    Assets<StandardMaterial>& materials;
    Assets<SkinnedMeshInverseBindposes>& bindposes;
};

// The stores of the world; the two caches are created when missing.
ModelStores model_stores(World& world);

// Spawns the model at `path` below `root` through the command queue: joints
// (unless `existing` joints are given, which outfits share with their base
// model), materials and mesh entities on `layers`. None when the file cannot
// be had or holds no model.
std::optional<ModelAssets> build_model_assets(ModelStores& stores, Commands& commands, std::string_view path,
                                              Entity root, RenderLayers layers, const JointList* existing,
                                              uint16_t variant);

// Makes a mesh safe for the GPU: triangles that use a vertex past the list are
// dropped, joint references past `bindings` become 0. Returns (triangles
// dropped, joint references zeroed).
std::pair<size_t, size_t> check_mesh_for_gpu(Mesh& mesh, size_t bindings);

// Entity transform of a sampled or stored Granny transform.
Transform granny_to_transform(const GrannyTransform& t);

}  // namespace vask
