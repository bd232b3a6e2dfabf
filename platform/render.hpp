// What the world draws: visibility, render layers, cameras, sprites, world
// text and meshes. The Render schedule turns these into a RenderFrame.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/assets.hpp"
#include "platform/color.hpp"
#include "platform/entity.hpp"
#include "platform/image_asset.hpp"
#include "platform/mesh.hpp"
#include "platform/render_frame.hpp"
#include "platform/text.hpp"
#include "platform/transform.hpp"

namespace vask {

class World;

// Entities without a Visibility count as Inherited.
enum class Visibility : uint8_t { Inherited, Hidden, Visible };

// The visibility after inheritance, written by the propagation each frame.
struct InheritedVisibility {
    bool visible = true;
};

// Bit n = layer n. Entities without the component are on layer 0 only; a
// camera draws the entities that share a layer with it.
struct RenderLayers {
    uint32_t mask = 1;
    static RenderLayers layer(uint32_t n) { return {n < 32 ? 1u << n : 0u}; }
    static RenderLayers none() { return {0}; }
    RenderLayers with(uint32_t n) const { return {mask | (n < 32 ? 1u << n : 0u)}; }
    bool intersects(RenderLayers o) const { return (mask & o.mask) != 0; }
    bool operator==(const RenderLayers&) const = default;
};

enum class ClearKind : uint8_t { Default, Custom, None };
struct ClearColorConfig {
    ClearKind kind = ClearKind::Default;
    Color color = Color::black();
    static ClearColorConfig custom(Color c) { return {ClearKind::Custom, c}; }
    static ClearColorConfig none() { return {ClearKind::None, {}}; }
};

// Resource: the colour of ClearKind::Default.
struct ClearColor {
    Color color = Color::black();
};

struct Camera {
    int order = 0;
    bool is_active = true;
    ClearColorConfig clear_color{};
    std::optional<Viewport> viewport{};  // physical pixels of the target
    Handle<Image> target{};              // empty: the primary window
};

// Markers choosing the default projection when no Projection is given.
struct Camera2d {};
struct Camera3d {};

// World units per logical pixel (`scale`); the view is centred on the camera.
struct OrthographicProjection {
    float scale = 1.0f;
    float near = -10000.0f;
    float far = 10000.0f;
};

struct PerspectiveProjection {
    float fov = 0.785398163f;   // vertical, radians
    float aspect_ratio = 1.0f;  // replaced by the viewport's each frame
    float near = 0.1f;
    float far = 1000.0f;
};

struct Projection {
    std::variant<OrthographicProjection, PerspectiveProjection> value{};
    OrthographicProjection* orthographic() { return std::get_if<OrthographicProjection>(&value); }
    PerspectiveProjection* perspective() { return std::get_if<PerspectiveProjection>(&value); }
};

// A picture centred on its transform. Without custom_size it has the image's
// size in world units; without an image it is a plain rectangle of custom_size.
struct Sprite {
    Handle<Image> image{};
    Color color = Color::white();
    std::optional<glm::vec2> custom_size{};
    bool flip_x = false;
    bool flip_y = false;
};

// Text in the world, centred on its transform; lines break at '\n'.
struct Text2d {
    std::string text{};
    Handle<Font> font{};  // empty: the built-in font
    float font_size = 24.0f;
    Color color = Color::white();
    TextAlign justify = TextAlign::Center;
    float line_height = 1.2f;
};

struct Mesh3d {
    Handle<Mesh> mesh{};
};
struct MeshMaterial3d {
    Handle<StandardMaterial> material{};
};
// Joint entities in the order the mesh's joint indices use, and the matching
// inverse bind poses.
struct SkinnedMesh {
    Handle<SkinnedMeshInverseBindposes> inverse_bindposes{};
    std::vector<Entity> joints{};
};

// Gives every camera without a Projection the default one of its kind
// (orthographic for 2D, perspective for Camera3d), so the game can adjust it.
void add_camera_projections(World& world);

// Computes GlobalTransform and InheritedVisibility for every entity with a
// Transform, walking down from the roots (PostUpdate).
void propagate_transforms(World& world);

// Builds the RenderFrame resource from the world (Render schedule).
void extract_render_frame(World& world);

// The pass of a camera in a frame, or null.
const CameraPass* find_pass(const RenderFrame& frame, Entity camera);

// Resource: the text layout cache shared by world text and the UI.
struct TextSystem {
    FontCache cache;
    TextLayout scratch;
};

}  // namespace vask
