/*
 * Builds small worlds in a headless app, runs one or two frames and checks the RenderFrame
 * resource that the update leaves behind, so no pixels are compared. The tests spawn cameras and
 * drawables, call update, then look up a camera's pass. A pass holds no draws itself: it names a
 * range in the frame's shared quad or mesh array by a first index and a count, and a mesh points
 * into the joint array the same way. Draws and passes store the bare entity index, which is why
 * expectations compare index values.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/log.hpp"
#include "platform/render.hpp"
#include "tests/platform/media_fixture.hpp"

namespace vask {
namespace {

// The layers argument is a bit mask, not a layer number. Its default of 1 sets the same bit as the
// default in sprite(), so a camera and a sprite made with defaults see each other.
Entity camera_2d(World& w, int order, uint32_t layers = 1, ClearColorConfig clear = {})
{
    return w.spawn(Camera{.order = order, .clear_color = clear}, Camera2d{}, RenderLayers{layers}, Transform{});
}

// No image is attached, so custom_size alone sets the quad's size. Only z varies, which leaves
// depth as the one thing that tells overlapping sprites apart.
Entity sprite(World& w, float z, glm::vec2 size, uint32_t layers = 1)
{
    return w.spawn(Sprite{.custom_size = size}, Transform::from_xyz(0, 0, z), RenderLayers{layers});
}

// Lists the entities of one pass in draw order, reading quads from quad_first up to quad_first +
// quad_count. With a first of 3 and a count of 2 it reads quads 3 and 4. The pass must belong to
// the same frame, as its range means nothing in another one.
std::vector<uint32_t> drawn(const RenderFrame& f, const CameraPass& p)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < p.quad_count; ++i) out.push_back(f.quads[p.quad_first + i].entity);
    return out;
}

TEST(RecordingRenderer, sorts_sprites_back_to_front_and_keeps_spawn_order_for_equal_depth)
{
    auto app = test::headless_app();
    World& w = app->world();
    Entity cam = camera_2d(w, 0);
    // The nearest sprite is spawned first, so spawn order alone would give a wrong list. By depth
    // the result is -3, then the two at 0 in the order they were spawned, then 5.
    Entity front = sprite(w, 5, {1, 1});
    Entity back = sprite(w, -3, {1, 1});
    Entity tie_a = sprite(w, 0, {1, 1});
    Entity tie_b = sprite(w, 0, {1, 1});
    app->update();
    const auto& f = w.resource<const RenderFrame>();
    const CameraPass* p = find_pass(f, cam);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(drawn(f, *p), (std::vector<uint32_t>{back.index, tie_a.index, tie_b.index, front.index}));
}

TEST(RecordingRenderer, cameras_draw_only_their_layers_in_ascending_order)
{
    auto app = test::headless_app();
    World& w = app->world();
    // The cameras are spawned out of step with their order values (10, 0, -2), so the passes come
    // out right only if they are sorted. The mask is the top bit of 32, written with an unsigned
    // literal to keep the shift out of the sign bit.
    Entity overlay = camera_2d(w, 10, 1u << 31, ClearColorConfig::none());
    Entity scene = camera_2d(w, 0);
    // This mask holds both bits, so its pass contains the sprites of either layer.
    Entity both_layers = w.spawn(Camera{.order = -2}, Camera2d{}, RenderLayers{(1u << 31) | 1u}, Transform{});
    Entity inactive = w.spawn(Camera{.order = 5, .is_active = false}, Camera2d{}, Transform{});
    Entity on0 = sprite(w, 0, {2, 2});
    // Without a RenderLayers component a sprite counts as being on bit 0: it shows up for the two
    // cameras with that bit and not for the overlay.
    Entity unlayered = w.spawn(Sprite{.custom_size = glm::vec2(2, 2)}, Transform{});
    Entity on31 = sprite(w, 0, {2, 2}, 1u << 31);
    app->update();
    const auto& f = w.resource<const RenderFrame>();
    // Four cameras exist, but the inactive one gets no pass at all rather than an empty one.
    ASSERT_EQ(f.passes.size(), 3u);
    EXPECT_EQ(f.passes[0].entity, both_layers.index);
    EXPECT_EQ(f.passes[1].entity, scene.index);
    EXPECT_EQ(f.passes[2].entity, overlay.index);
    EXPECT_EQ(find_pass(f, inactive), nullptr);
    EXPECT_EQ(drawn(f, f.passes[0]), (std::vector<uint32_t>{on0.index, unlayered.index, on31.index}));
    EXPECT_EQ(drawn(f, f.passes[1]), (std::vector<uint32_t>{on0.index, unlayered.index}));
    EXPECT_EQ(drawn(f, f.passes[2]), (std::vector<uint32_t>{on31.index}));
    // The default clear setting yields a clear value, while none() leaves it empty, so the overlay
    // is drawn on top of what earlier passes left.
    EXPECT_TRUE(f.passes[1].clear.has_value());
    EXPECT_FALSE(f.passes[2].clear.has_value());
}

TEST(RecordingRenderer, visibility_is_inherited_through_the_hierarchy)
{
    auto app = test::headless_app();
    World& w = app->world();
    Entity cam = camera_2d(w, 0);
    // The parent has nothing to draw and only carries the Hidden value for its descendants.
    Entity parent = w.spawn(Transform{}, Visibility::Hidden);
    Entity inherits = sprite(w, 0, {1, 1});
    Entity forced = sprite(w, 1, {1, 1});
    // A sprite's own Visible wins over a hidden parent, so this is the one sprite left in the
    // first frame.
    w.insert(forced, Visibility::Visible);
    Entity grandchild = sprite(w, 2, {1, 1});
    ASSERT_TRUE(set_parent(w, inherits, parent));
    ASSERT_TRUE(set_parent(w, forced, parent));
    // Hanging the grandchild under a sprite that merely inherits makes the hidden state travel two
    // levels.
    ASSERT_TRUE(set_parent(w, grandchild, inherits));
    app->update();
    EXPECT_EQ(drawn(w.resource<const RenderFrame>(), *find_pass(w.resource<const RenderFrame>(), cam)),
              (std::vector<uint32_t>{forced.index}));

    // Inserting again replaces the parent's value, and the next update has to carry that change
    // down. All three sprites then appear, ordered by their depths 0, 1 and 2.
    w.insert(parent, Visibility::Inherited);
    app->update();
    EXPECT_EQ(drawn(w.resource<const RenderFrame>(), *find_pass(w.resource<const RenderFrame>(), cam)),
              (std::vector<uint32_t>{inherits.index, forced.index, grandchild.index}));
}

TEST(RecordingRenderer, sprite_quads_follow_size_flip_and_parent_transforms)
{
    auto app = test::headless_app();
    World& w = app->world();
    camera_2d(w, 0);
    auto& images = w.resource<Assets<Image>>();
    Handle<Image> img = images.add(Image::from_rgba(RgbaImage(8, 4)));
    // Only x and y are doubled, so the child's depth of 1 stays 1.
    Entity parent = w.spawn(Transform::from_xyz(100, -50, 0).with_scale({2, 2, 1}));
    Entity natural = w.spawn(Sprite{.image = img}, Transform::from_xyz(10, 0, 1));
    Entity flipped =
        w.spawn(Sprite{.image = img, .color = Color::srgb(1, 0, 0), .custom_size = glm::vec2(20, 10), .flip_x = true},
                Transform{});
    set_parent(w, natural, parent);
    app->update();
    const auto& f = w.resource<const RenderFrame>();
    ASSERT_EQ(f.quads.size(), 2u);
    // The quads are picked by entity, so the checks below do not depend on which one is drawn
    // first.
    const QuadDraw& a = f.quads[0].entity == natural.index ? f.quads[0] : f.quads[1];
    const QuadDraw& b = f.quads[0].entity == flipped.index ? f.quads[0] : f.quads[1];
    // Natural size 8 x 4 at local x 10, doubled by the parent at (100, -50).
    EXPECT_EQ(a.corners[0], glm::vec3(112, -54, 1));
    // The centre is at x = 100 + 2 * 10 = 120, y = -50, and the doubled quad is 16 x 8. That gives
    // x from 112 to 128 and y from -54 to -46, with corners 0 and 2 diagonally opposite.
    EXPECT_EQ(a.corners[2], glm::vec3(128, -46, 1));
    EXPECT_EQ(a.texture, img.id());
    EXPECT_EQ(a.uv_min, glm::vec2(0, 0));
    // The custom size of 20 x 10 replaces the image's 8 x 4 and is centred on the origin.
    EXPECT_EQ(b.corners[0], glm::vec3(-10, -5, 0));
    // Flipping swaps the u values of the two texture corners and leaves the geometry alone: (0, 0)
    // to (1, 1) becomes (1, 0) to (0, 1).
    EXPECT_EQ(b.uv_min, glm::vec2(1, 0));
    EXPECT_EQ(b.uv_max, glm::vec2(0, 1));
    EXPECT_EQ(b.color, Color::srgb(1, 0, 0));
}

TEST(RecordingRenderer, orthographic_scale_and_viewport_map_the_logic_space_onto_the_window)
{
    auto app = test::headless_app();
    World& w = app->world();
    // The scale is 480 / 1080, so 1440 x 1080 pixels cover 640 x 480 units. Centred on (320,
    // -240), the camera sees x from 0 to 640 and y from -480 to 0.
    Entity cam = w.spawn(Camera{.viewport = Viewport{240, 0, 1440, 1080}}, Camera2d{},
                         Projection{OrthographicProjection{.scale = 0.4444444f}}, Transform::from_xyz(320, -240, 0));
    w.get<Window>(*primary_window(w)).resolution.physical_width = 1920;
    w.get<Window>(*primary_window(w)).resolution.physical_height = 1080;
    app->update();
    const CameraPass* p = find_pass(w.resource<const RenderFrame>(), cam);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->viewport, (Viewport{240, 0, 1440, 1080}));
    // Projects a world position and divides by w, giving coordinates from -1 to 1 across the
    // viewport with y pointing up.
    auto ndc = [&](glm::vec3 world_pos) {
        glm::vec4 c = p->view_proj * glm::vec4(world_pos, 1);
        return glm::vec2(c) / c.w;
    };
    // The corners of the 640 x 480 logic space fill the 4:3 viewport.
    EXPECT_NEAR(ndc({0, 0, 0}).x, -1.0f, 1e-4);
    EXPECT_NEAR(ndc({0, 0, 0}).y, 1.0f, 1e-4);
    EXPECT_NEAR(ndc({640, -480, 0}).x, 1.0f, 1e-4);
    EXPECT_NEAR(ndc({640, -480, 0}).y, -1.0f, 1e-4);
    // Depths from -10000 to 10000 stay inside the clip range.
    glm::vec4 deep = p->view_proj * glm::vec4(0, 0, -9999, 1);
    glm::vec4 high = p->view_proj * glm::vec4(0, 0, 9999, 1);
    EXPECT_LT(std::abs(deep.z / deep.w), 1.0f);
    EXPECT_LT(std::abs(high.z / high.w), 1.0f);
}

TEST(RecordingRenderer, render_target_cameras_and_skinned_meshes)
{
    auto app = test::headless_app();
    World& w = app->world();
    auto& images = w.resource<Assets<Image>>();
    Handle<Image> target = images.add(Image::new_render_target(64, 32));
    Entity box_cam =
        w.spawn(Camera{.order = -3, .clear_color = ClearColorConfig::custom(Color::none()), .target = target},
                Camera3d{}, RenderLayers::layer(1), Transform::from_xyz(0, 0, 5));
    Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Vertices 1 and 2 are bound fully to joint 1, so a skin for this mesh needs at least two
    // joints.
    mesh.joint_indices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    mesh.joint_weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    mesh.indices = {0, 1, 2};
    Handle<Mesh> mh = w.resource<Assets<Mesh>>().add(mesh);
    Entity j0 = w.spawn(Transform{});
    Entity j1 = w.spawn(Transform::from_xyz(0, 2, 0));
    // Identity bind poses leave each joint matrix equal to the joint's own transform, which makes
    // the recorded matrix easy to predict.
    auto ibp = w.resource<Assets<SkinnedMeshInverseBindposes>>().add({{glm::mat4(1.0f), glm::mat4(1.0f)}});
    Entity ok = w.spawn(Mesh3d{mh}, SkinnedMesh{ibp, {j0, j1}}, Transform{}, RenderLayers::layer(1));
    Entity short_skin = w.spawn(Mesh3d{mh}, SkinnedMesh{ibp, {j0}}, Transform{}, RenderLayers::layer(1));
    LogCapture log;
    app->update();
    const auto& f = w.resource<const RenderFrame>();
    const CameraPass* p = find_pass(f, box_cam);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target, target.id());
    // The camera sets no viewport, so the pass covers the whole 64 x 32 target.
    EXPECT_EQ(p->viewport, (Viewport{0, 0, 64, 32}));
    EXPECT_TRUE(p->is_3d);
    // Cameras spawned without a projection get the default of their kind.
    EXPECT_TRUE(std::holds_alternative<PerspectiveProjection>(w.get<const Projection>(box_cam).value));
    ASSERT_EQ(p->mesh_count, 1u);
    const MeshDraw& d = f.meshes[p->mesh_first];
    EXPECT_EQ(d.entity, ok.index);
    ASSERT_EQ(d.joint_count, 2u);
    // Column 3 of a glm matrix is the translation, here that of the second joint at (0, 2, 0).
    EXPECT_EQ(f.joints[d.joint_first + 1][3], glm::vec4(0, 2, 0, 1));
    // A skin with fewer joints than its vertices use is refused, once.
    (void)short_skin;
    EXPECT_EQ(log.count(LogLevel::warn, "vask::render", "refused"), 1u);
    // The faulty skin is still there in the second frame, and the count must stay at 1 instead of
    // growing by one per frame.
    app->update();
    EXPECT_EQ(log.count(LogLevel::warn, "vask::render", "refused"), 1u);
}

}  // namespace
}  // namespace vask
