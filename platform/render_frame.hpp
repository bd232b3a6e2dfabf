// One frame as the renderers see it: per-camera passes over flat arrays of
// quads and meshes, then the UI. Built by the extraction system from the world;
// executed by the GL backend or kept by the recording renderer for tests.
// Arrays are cleared, never freed, between frames.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "platform/assets.hpp"
#include "platform/color.hpp"

namespace vask {

// Physical pixels, origin at the top-left of the target.
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Viewport&) const = default;
};

enum class QuadKind : uint8_t { Sprite, Text };

// A textured quad in world space; texture 0 draws plain colour.
struct QuadDraw {
    glm::vec3 corners[4];    // bottom-left, bottom-right, top-right, top-left
    glm::vec2 uv_min{0, 0};  // uv at the top-left corner (v grows downwards)
    glm::vec2 uv_max{1, 1};  // uv at the bottom-right corner
    Color color{};
    AssetId texture = 0;
    float z = 0;
    uint32_t entity = 0;  // entity index, for tests and diagnostics
    uint32_t order = 0;   // ties in z keep this order (spawn order)
    QuadKind kind = QuadKind::Sprite;
};

struct MeshDraw {
    AssetId mesh = 0;
    AssetId texture = 0;
    Color base_color{};
    float alpha_cutoff = 0.5f;  // below 0: no alpha test
    bool blend = false;
    glm::mat4 model{1.0f};
    uint32_t joint_first = 0;  // into RenderFrame::joints; count 0 = not skinned
    uint32_t joint_count = 0;
    uint32_t entity = 0;
};

struct CameraPass {
    uint32_t entity = 0;
    int order = 0;
    bool is_3d = false;
    std::optional<Color> clear{};  // none: draw over what is there
    AssetId target = 0;            // 0: the window
    uint32_t target_width = 0, target_height = 0;
    Viewport viewport{};
    uint32_t layers = 1;
    glm::mat4 view_proj{1.0f};
    uint32_t quad_first = 0, quad_count = 0;  // sorted back to front
    uint32_t mesh_first = 0, mesh_count = 0;
};

// UI rectangle in physical window pixels; texture 0 is a plain (rounded,
// bordered) box, otherwise a textured quad such as a glyph.
struct UiQuad {
    float x = 0, y = 0, w = 0, h = 0;
    Color color{};
    AssetId texture = 0;
    glm::vec2 uv_min{0, 0}, uv_max{1, 1};
    float radius = 0;
    float border = 0;
    Color border_color = Color::none();
    uint32_t entity = 0;
};

struct RenderFrame {
    uint32_t window_width = 0, window_height = 0;
    std::vector<CameraPass> passes{};  // ascending order
    std::vector<QuadDraw> quads{};
    std::vector<MeshDraw> meshes{};
    std::vector<glm::mat4> joints{};
    std::vector<UiQuad> ui{};

    void clear()
    {
        passes.clear();
        quads.clear();
        meshes.clear();
        joints.clear();
        ui.clear();
    }
};

}  // namespace vask
