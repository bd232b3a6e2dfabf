/*
 * Turns the entity world into a RenderFrame: flat lists of quads, meshes and joints, plus one
 * sorted pass per camera that can draw. propagate_transforms() has to run first, because sprites,
 * text, meshes and cameras are found by the GlobalTransform it writes. extract_render_frame() then
 * gathers visible drawables once into RenderScratch, builds the passes, and copies to each pass
 * the drawables whose layer mask meets the camera's. RenderFrame and RenderScratch are world
 * resources reused from frame to frame, so their lists are cleared at the start of each
 * extraction.
 */
#include <algorithm>
#include <bit>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_set>

#include "platform/ecs.hpp"
#include "platform/hierarchy.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"
#include "platform/window.hpp"

namespace vask {

// Gives translation * rotation * scale without two matrix products: scaling the columns of the
// rotation equals multiplying by a scale matrix on the right. With no rotation, scale (2, 3, 1)
// and translation (10, 0, 0), the point (1, 1, 0) lands on (12, 3, 0).
glm::mat4 Transform::matrix() const
{
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

// Counts the matches instead of taking the first, so two windows marked primary give the same
// empty result as none, and callers need no rule for choosing between them.
std::optional<Entity> primary_window(World& world)
{
    std::optional<Entity> found;
    size_t n = 0;
    world.query<const Window>().with<PrimaryWindow>().each([&](Entity e, const Window&) {
        found = e;
        ++n;
    });
    if (n != 1) return std::nullopt;
    return found;
}

namespace {

// Walks the tree depth first, finishing a parent's matrix and visibility before they are handed to
// its children. An entity without a Transform gets no GlobalTransform here and passes its parent's
// matrix on unchanged.
void propagate(World& world, Entity e, const glm::mat4& parent, bool parent_visible)
{
    glm::mat4 global = parent;
    if (const Transform* t = world.find<const Transform>(e)) {
        global = parent * t->matrix();
        if (GlobalTransform* g = world.find<GlobalTransform>(e))
            g->matrix = global;
        else
            world.insert(e, GlobalTransform{global});
    }
    bool visible = parent_visible;
    if (const Visibility* v = world.find<const Visibility>(e)) {
        // An explicit Visible wins over a hidden ancestor, so a child can show under a hidden
        // parent. A value other than these two keeps what the parent resolved to.
        if (*v == Visibility::Hidden) visible = false;
        if (*v == Visibility::Visible) visible = true;
    }
    if (InheritedVisibility* iv = world.find<InheritedVisibility>(e))
        iv->visible = visible;
    else
        world.insert(e, InheritedVisibility{visible});
    if (const Children* c = world.find<const Children>(e))
        for (Entity child : c->entities) propagate(world, child, global, visible);
}

// Per-frame scratch kept between frames so steady frames do not allocate.
struct RenderScratch {
    std::vector<QuadDraw> quads;
    // Runs parallel to `quads`: entry i is the layer mask of quad i, so both must be pushed
    // together.
    std::vector<uint32_t> quad_layers;
    std::vector<uint64_t> quad_keys;  // one pass's quads: depth key << 32 | index in `quads`
    std::vector<MeshDraw> meshes;
    std::vector<uint32_t> mesh_layers;
    // Outlives the per-frame clears, so a refused mesh is logged once per asset and not again on
    // each frame.
    std::unordered_set<AssetId> warned_meshes;
};

// Depths as unsigned numbers in the same order, so that a quad's sort key is one integer; -0 and
// +0 are one depth, as they compare equal.
uint32_t depth_key(float z)
{
    // Adding 0.0f turns -0 into +0. Negative floats grow in bits as they fall in value, so all
    // their bits are flipped; the others get the top bit set to sort above them. -2 gives
    // 0x3FFFFFFF, -1 gives 0x407FFFFF, 0 gives 0x80000000 and 1 gives 0xBF800000.
    const auto bits = std::bit_cast<uint32_t>(z + 0.0f);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// An entity that propagate() has not reached has no InheritedVisibility and counts as shown.
bool shown(World& world, Entity e)
{
    const InheritedVisibility* iv = world.find<const InheritedVisibility>(e);
    return !iv || iv->visible;
}

// The default mask 1 is also what a camera without RenderLayers gets, so unmarked entities show in
// unmarked cameras.
uint32_t layers_of(World& world, Entity e)
{
    const RenderLayers* l = world.find<const RenderLayers>(e);
    return l ? l->mask : 1u;
}

// Keeps the corner order QuadDraw documents, with local y pointing up; push_quad() in the GL
// backend pairs its uvs with this order.
void quad_corners(QuadDraw& q, const glm::mat4& m, float x0, float y0, float x1, float y1)
{
    q.corners[0] = glm::vec3(m * glm::vec4(x0, y0, 0, 1));
    q.corners[1] = glm::vec3(m * glm::vec4(x1, y0, 0, 1));
    q.corners[2] = glm::vec3(m * glm::vec4(x1, y1, 0, 1));
    q.corners[3] = glm::vec3(m * glm::vec4(x0, y1, 0, 1));
}

// Appends sprites first and text glyphs after them. That order becomes the tie-break for equal
// depths, so text at the same z as a sprite is drawn over it.
void collect_quads(World& world, RenderScratch& s)
{
    auto* images = world.get_resource<const Assets<Image>>();
    world.query<const Sprite, const GlobalTransform>().each([&](Entity e, const Sprite& sp, const GlobalTransform& g) {
        if (!shown(world, e)) return;
        glm::vec2 size{0, 0};
        // A custom size is used without looking at the image, so such a sprite is collected even
        // while its image is absent. Without one, a missing image leaves the size at zero and the
        // sprite is dropped below.
        if (sp.custom_size) {
            size = *sp.custom_size;
        } else if (const Image* img = images ? images->get(sp.image) : nullptr) {
            size = {static_cast<float>(img->width), static_cast<float>(img->height)};
        }
        if (size.x == 0 || size.y == 0) return;
        QuadDraw q;
        quad_corners(q, g.matrix, -size.x * 0.5f, -size.y * 0.5f, size.x * 0.5f, size.y * 0.5f);
        // Swapping the uvs mirrors the picture while the corners stay put, so a flip does not move
        // the sprite.
        if (sp.flip_x) std::swap(q.uv_min.x, q.uv_max.x);
        if (sp.flip_y) std::swap(q.uv_min.y, q.uv_max.y);
        q.color = sp.color;
        q.texture = sp.image.id();
        q.z = g.matrix[3].z;
        q.entity = e.index;
        q.order = static_cast<uint32_t>(s.quads.size());
        s.quads.push_back(q);
        s.quad_layers.push_back(layers_of(world, e));
    });

    auto* text = world.get_resource<TextSystem>();
    auto* fonts = world.get_resource<const Assets<Font>>();
    auto* images_mut = world.get_resource<Assets<Image>>();
    // The sprites collected above stay in the list when there is no text system.
    if (!text || !images_mut) return;
    static const Assets<Font> no_fonts;
    world.query<const Text2d, const GlobalTransform>().each([&](Entity e, const Text2d& t, const GlobalTransform& g) {
        if (!shown(world, e) || t.text.empty()) return;
        TextStyle style{t.font_size, t.line_height, t.justify, std::nullopt};
        // One layout buffer serves all text entities, so its glyphs must be turned into quads
        // before the next layout call overwrites them.
        TextLayout& lay = text->scratch;
        text->cache.layout(*images_mut, fonts ? *fonts : no_fonts, t.font, t.text, style, lay);
        const uint32_t layers = layers_of(world, e);
        for (const PlacedGlyph& pg : lay.glyphs) {
            QuadDraw q;
            // Layout positions start at the top-left with y down; here the block is centred on the
            // entity with y up. In a 100 x 20 layout, an 8 x 12 glyph at (10, 4) spans x from -40
            // to -32 and y from -6 to 6.
            float x0 = pg.pos.x - lay.size.x * 0.5f;
            float y1 = lay.size.y * 0.5f - pg.pos.y;
            quad_corners(q, g.matrix, x0, y1 - pg.size.y, x0 + pg.size.x, y1);
            q.uv_min = pg.uv_min;
            q.uv_max = pg.uv_max;
            q.color = t.color;
            q.texture = pg.atlas;
            q.z = g.matrix[3].z;
            q.entity = e.index;
            q.kind = QuadKind::Text;
            q.order = static_cast<uint32_t>(s.quads.size());
            s.quads.push_back(q);
            s.quad_layers.push_back(layers);
        }
    });
}

// Adds one MeshDraw per visible entity whose mesh asset is present, and writes skinned joints
// straight into the frame, since passes refer to them by index and do not copy them.
void collect_meshes(World& world, RenderScratch& s, RenderFrame& frame)
{
    auto* meshes = world.get_resource<const Assets<Mesh>>();
    if (!meshes) return;
    auto* materials = world.get_resource<const Assets<StandardMaterial>>();
    auto* bindposes = world.get_resource<const Assets<SkinnedMeshInverseBindposes>>();
    world.query<const Mesh3d, const GlobalTransform>().each([&](Entity e, const Mesh3d& m, const GlobalTransform& g) {
        if (!shown(world, e)) return;
        const Mesh* mesh = meshes->get(m.mesh);
        if (!mesh) return;
        MeshDraw d;
        d.mesh = m.mesh.id();
        d.entity = e.index;
        d.model = g.matrix;
        const MeshMaterial3d* mm = world.find<const MeshMaterial3d>(e);
        const StandardMaterial* mat = mm && materials ? materials->get(mm->material) : nullptr;
        // Without a material the MeshDraw defaults stay, including its 0.5 alpha cutoff. With one,
        // the cutoff is -1, meaning no alpha test, unless the mode is Mask.
        if (mat) {
            d.base_color = mat->base_color;
            d.texture = mat->base_color_texture.id();
            d.alpha_cutoff = mat->alpha_mode == AlphaMode::Mask ? mat->alpha_cutoff : -1.0f;
            d.blend = mat->alpha_mode == AlphaMode::Blend;
        }
        if (const SkinnedMesh* skin = world.find<const SkinnedMesh>(e)) {
            const SkinnedMeshInverseBindposes* ibp = bindposes ? bindposes->get(skin->inverse_bindposes) : nullptr;
            const auto max_index = mesh->max_joint_index();
            const size_t joints = skin->joints.size();
            // A skin needs an inverse bind matrix for each joint, between 1 and kMaxJoints joints,
            // and a highest vertex joint index below the joint count: with 20 joints, index 19
            // passes and 20 is refused.
            bool ok = ibp && ibp->matrices.size() >= joints && joints > 0 && joints <= kMaxJoints &&
                      (!max_index || *max_index < joints);
            if (!ok) {
                // Drawing it would read joints that do not exist.
                if (s.warned_meshes.insert(d.mesh).second)
                    log_warn("vask::render", "skinned mesh {} refused: {} joints (limit {}), highest index {}", d.mesh,
                             joints, kMaxJoints, max_index ? int{*max_index} : -1);
                return;
            }
            // Taken before the matrices are appended, so it marks where they start. After a first
            // skin of 20 joints, a second skin of 30 gets first 20 and count 30.
            d.joint_first = static_cast<uint32_t>(frame.joints.size());
            d.joint_count = static_cast<uint32_t>(joints);
            for (size_t j = 0; j < joints; ++j) {
                const GlobalTransform* jg = world.find<const GlobalTransform>(skin->joints[j]);
                // The inverse bind matrix takes a vertex into the joint's space and the joint's
                // global matrix takes it out to the world. A joint entity without a
                // GlobalTransform counts as sitting at the origin.
                frame.joints.push_back((jg ? jg->matrix : glm::mat4(1.0f)) * ibp->matrices[j]);
            }
        }
        s.meshes.push_back(d);
        s.mesh_layers.push_back(layers_of(world, e));
    });
}

}  // namespace

// Cameras that already have a Projection are not matched, so a projection set by hand is kept.
void add_camera_projections(World& world)
{
    world.query<const Camera>().without<Projection>().each([&](Entity e, const Camera&) {
        if (world.has<Camera3d>(e))
            world.insert(e, Projection{PerspectiveProjection{}});
        else
            world.insert(e, Projection{OrthographicProjection{}});
    });
}

// Starts from entities with a Transform and no Parent; descendants are reached through Children,
// so each walk begins with an identity matrix and visible.
void propagate_transforms(World& world)
{
    world.query<const Transform>().without<Parent>().each(
        [&](Entity e, const Transform&) { propagate(world, e, glm::mat4(1.0f), true); });
}

// The pointer goes into frame.passes and holds until that vector is next changed. Null means the
// camera got no pass, for instance because it is inactive or its viewport is empty.
const CameraPass* find_pass(const RenderFrame& frame, Entity camera)
{
    for (const CameraPass& p : frame.passes)
        if (p.entity == camera.index) return &p;
    return nullptr;
}

void extract_render_frame(World& world)
{
    RenderFrame& frame = world.init_resource<RenderFrame>();
    RenderScratch& s = world.init_resource<RenderScratch>();
    frame.clear();
    s.quads.clear();
    s.quad_layers.clear();
    s.meshes.clear();
    s.mesh_layers.clear();

    float scale_factor = 1.0f;
    if (auto w = primary_window(world)) {
        const Window& win = world.get<const Window>(*w);
        frame.window_width = win.resolution.physical_width;
        frame.window_height = win.resolution.physical_height;
        scale_factor = win.resolution.effective_scale_factor();
    }
    collect_quads(world, s);
    collect_meshes(world, s, frame);

    const auto* images = world.get_resource<const Assets<Image>>();
    const auto* clear_default = world.get_resource<const ClearColor>();
    world.query<const Camera, const GlobalTransform>().each([&](Entity e, const Camera& cam, const GlobalTransform& g) {
        if (!cam.is_active) return;
        CameraPass pass;
        pass.entity = e.index;
        pass.order = cam.order;
        // In the window, 2D units are logical pixels, hence the division by the scale factor
        // below. An image target has no such scaling: one unit is one pixel at scale 1.
        float sf = scale_factor;
        if (cam.target) {
            const Image* img = images ? images->get(cam.target) : nullptr;
            if (!img || !img->render_target) return;
            pass.target = cam.target.id();
            pass.target_width = img->width;
            pass.target_height = img->height;
            sf = 1.0f;
        } else {
            pass.target_width = frame.window_width;
            pass.target_height = frame.window_height;
        }
        Viewport vp = cam.viewport.value_or(Viewport{0, 0, pass.target_width, pass.target_height});
        // The origin is clamped before the size, so these unsigned subtractions cannot wrap. On a
        // target 800 wide, x 600 with width 400 becomes width 200, and x 900 becomes 800 with
        // width 0, which drops the pass.
        vp.x = std::min(vp.x, pass.target_width);
        vp.y = std::min(vp.y, pass.target_height);
        vp.width = std::min(vp.width, pass.target_width - vp.x);
        vp.height = std::min(vp.height, pass.target_height - vp.y);
        if (vp.width == 0 || vp.height == 0) return;
        pass.viewport = vp;

        glm::mat4 proj;
        const Projection* p = world.find<const Projection>(e);
        // The Projection component decides when there is one; the Camera3d marker counts only in
        // its absence.
        const bool is_3d = p ? std::holds_alternative<PerspectiveProjection>(p->value) : world.has<Camera3d>(e);
        pass.is_3d = is_3d;
        if (is_3d) {
            PerspectiveProjection pp = p ? std::get<PerspectiveProjection>(p->value) : PerspectiveProjection{};
            float aspect = static_cast<float>(vp.width) / static_cast<float>(vp.height);
            proj = glm::perspective(pp.fov, aspect, pp.near, pp.far);
        } else {
            OrthographicProjection op = p ? std::get<OrthographicProjection>(p->value) : OrthographicProjection{};
            // Half extents around the camera's centre: 1600 physical pixels at scale factor 2 and
            // scale 1 give hw = 400, so 800 units are visible across.
            float hw = static_cast<float>(vp.width) / sf * op.scale * 0.5f;
            float hh = static_cast<float>(vp.height) / sf * op.scale * 0.5f;
            proj = glm::ortho(-hw, hw, -hh, hh, op.near, op.far);
        }
        // The camera's global matrix places it in the world; its inverse brings the world in front
        // of the camera.
        pass.view_proj = proj * glm::inverse(g.matrix);
        const RenderLayers* rl = world.find<const RenderLayers>(e);
        pass.layers = rl ? rl->mask : 1u;
        switch (cam.clear_color.kind) {
            case ClearKind::Default:
                pass.clear = clear_default ? clear_default->color : Color::black();
                break;
            case ClearKind::Custom:
                pass.clear = cam.clear_color.color;
                break;
            case ClearKind::None:
                pass.clear = std::nullopt;
                break;
        }
        frame.passes.push_back(pass);
    });
    // Plain sorts with full keys: the same order as a stable sort, without its buffer.
    std::sort(frame.passes.begin(), frame.passes.end(), [](const CameraPass& a, const CameraPass& b) {
        return a.order != b.order ? a.order < b.order : a.entity < b.entity;
    });

    // A 2D camera draws sprites and text, a 3D camera meshes, so that 3D characters on the scene's
    // layer neither show flat in the 2D view nor pull the scene's sprites into perspective.
    for (CameraPass& pass : frame.passes) {
        // Drawables are copied per pass, so a sprite seen by two 2D cameras appears twice, and
        // each pass owns one unbroken range.
        pass.quad_first = static_cast<uint32_t>(frame.quads.size());
        // Back to front; equal depths keep spawn order (a quad's order is its index in the scratch list).
        // Sorting keys moves 8 bytes a step where sorting the quads would move a hundred.
        s.quad_keys.clear();
        for (size_t i = 0; i < s.quads.size() && !pass.is_3d; ++i)
            if (s.quad_layers[i] & pass.layers) s.quad_keys.push_back(uint64_t{depth_key(s.quads[i].z)} << 32 | i);
        std::sort(s.quad_keys.begin(), s.quad_keys.end());
        // The cast drops the depth half of the key and leaves the index: z 1 at index 5 has the
        // key 0xBF80000000000005 and yields 5.
        for (const uint64_t key : s.quad_keys) frame.quads.push_back(s.quads[static_cast<uint32_t>(key)]);
        pass.quad_count = static_cast<uint32_t>(frame.quads.size()) - pass.quad_first;
        pass.mesh_first = static_cast<uint32_t>(frame.meshes.size());
        // Meshes keep the order they were collected in; they are not sorted by depth.
        for (size_t i = 0; i < s.meshes.size() && pass.is_3d; ++i)
            if (s.mesh_layers[i] & pass.layers) frame.meshes.push_back(s.meshes[i]);
        pass.mesh_count = static_cast<uint32_t>(frame.meshes.size()) - pass.mesh_first;
    }
    extract_ui(world, frame);
}

}  // namespace vask
