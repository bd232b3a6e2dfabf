// Mesh and material assets for the 3D characters and item models.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "platform/assets.hpp"
#include "platform/color.hpp"
#include "platform/image_asset.hpp"

namespace vask {

// Triangle list with 32-bit indices. Normals and uvs have one entry per
// position; joints and weights are either empty or one entry per position.
struct Mesh {
    std::vector<glm::vec3> positions{};
    std::vector<glm::vec3> normals{};
    std::vector<glm::vec2> uvs{};
    std::vector<std::array<uint16_t, 4>> joint_indices{};
    std::vector<glm::vec4> joint_weights{};
    std::vector<uint32_t> indices{};

    bool skinned() const { return !joint_weights.empty(); }
    // Largest joint index any vertex refers to, or none without joints.
    std::optional<uint16_t> max_joint_index() const
    {
        if (joint_indices.empty()) return std::nullopt;
        uint16_t m = 0;
        for (const auto& j : joint_indices)
            for (uint16_t v : j) m = v > m ? v : m;
        return m;
    }
};

enum class AlphaMode : uint8_t { Opaque, Mask, Blend };

// The one material kind the game uses: a base colour (times an optional
// texture), unlit, alpha-masked, drawn from both sides by default.
struct StandardMaterial {
    Color base_color = Color::white();
    Handle<Image> base_color_texture{};
    bool unlit = true;
    AlphaMode alpha_mode = AlphaMode::Mask;
    float alpha_cutoff = 0.5f;
    bool double_sided = true;
};

struct SkinnedMeshInverseBindposes {
    std::vector<glm::mat4> matrices{};
};

// Meshes may not reference more joints than this; the renderer refuses larger
// skins (with one warning) instead of reading past its joint table.
inline constexpr uint32_t kMaxJoints = 256;

}  // namespace vask
