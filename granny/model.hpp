// Plain records of one Granny 2 model or animation file, copied out of the
// value tree once; nothing past this point looks at Granny values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "granny/container.hpp"
#include "granny/error.hpp"
#include "granny/track.hpp"
#include "granny/value.hpp"

namespace vask {

struct TextureRef {
    std::string usage;      // empty for the material's own texture
    std::string file_name;  // as stored, may hold directories
};

struct MaterialDef {
    std::string name;
    std::vector<TextureRef> textures;
};

struct BoneDef {
    std::optional<uint32_t> parent;  // always below the bone's own index
    std::string name;
    std::array<float, 16> inverse_world{};  // four columns; 12..14 the translation
    GrannyTransform local;
};

struct SkeletonDef {
    std::string name;
    std::vector<BoneDef> bones;
};

struct TriGroup {
    uint32_t material_slot = 0;  // into the mesh's material bindings
    uint32_t first_triangle = 0;
    uint32_t triangle_count = 0;
};

// Per-vertex lists are empty or as long as `positions`.
struct MeshDef {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> tex_coords;
    std::vector<uint32_t> joint_indices;  // four bytes, first in the lowest, into `bone_names`
    std::vector<std::array<float, 4>> joint_weights;
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<TriGroup> groups;
    std::vector<std::optional<uint32_t>> material_bindings;  // into ModelFile::materials
    std::vector<std::string> bone_names;
};

struct ModelDef {
    std::optional<uint32_t> skeleton;
    std::string name;
    std::vector<uint32_t> mesh_indices;
    GrannyTransform initial_placement;
};

struct AnimationDef {
    std::string name;
    std::vector<TrackGroupDef> track_groups;
    float duration = 0;
    float time_step = 0;
};

struct ArtToolDef {
    std::string tool_name;
    float units_per_meter = 1.0f;
    std::array<float, 3> origin{};
    std::array<float, 3> right{};
    std::array<float, 3> up{};
    std::array<float, 3> back{};
};

struct ModelFile {
    std::string source_file_name;
    std::vector<MaterialDef> materials;
    std::vector<SkeletonDef> skeletons;
    std::vector<MeshDef> meshes;
    std::vector<ModelDef> models;
    std::vector<AnimationDef> animations;
    std::optional<ArtToolDef> art_tool;
};

// The limits every model file is read with.
inline constexpr ReadLimits kModelReadLimits{64, 50'000'000, 4'000'000};

GrannyResult<ModelFile> load_granny_model(const GrannyFile& file);
// Fails only when a bone's parent does not come before it.
GrannyResult<ModelFile> extract_model(const GrannyValue& root);

std::optional<uint32_t> find_bone_index(const SkeletonDef& skeleton, std::string_view name);
// "art\Vest_Blue.tga" -> "Vest_Blue": after the last slash or backslash, before the first full stop.
std::string path_base_name(std::string_view path);

}  // namespace vask
