/*
 * Draws a RenderFrame with OpenGL, keeping GPU copies of images and meshes keyed by asset id and
 * refreshed when the asset's version changes. create() loads the functions, links the programs and
 * sets up the shared buffers. Each render() then frees copies of dropped assets, uploads and
 * batches the quads, draws the camera passes in frame order with meshes before quads, and puts the
 * UI over them. State holds the GL objects, and its maps and scratch vectors live on between
 * frames. finish_frame() limits how many frames the driver may queue, and the read functions copy
 * drawn pixels back.
 */
#include "platform/render_gl.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gl_api.hpp"
#include "platform/log.hpp"
#include "platform/shaders.hpp"
#include "platform/sprite_arrays.hpp"

namespace vask {

namespace {

// The layout has to agree with the attribute pointers set up in create(). It is ten floats, 40
// bytes, and push_quad() writes four of these for each quad.
struct QuadVertex {
    float x, y, z, u, v, r, g, b, a;
    float layer;  // of the sprite array; unused by single textures
};

// Consecutive quads drawn with one texture: a sprite array, or a single
// texture (a render target shown as a sprite).
struct QuadRun {
    uint32_t first = 0, count = 0;  // in quads drawn
    uint32_t texture = 0;           // sprite array index, or GL texture
    bool single = false;
};

// Besides position, uv and fill colour, each vertex carries the border colour (br to ba), its
// offset from the box centre (lx, ly), and the half size, radius and border, which are the same at
// all six vertices of a box.
struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
    float br, bg, bb, ba;
    float lx, ly;
    float hw, hh, radius, border;
};

// The defaults describe an image with nothing uploaded, and release() returns to them. fbo and
// depth are filled in for render targets alone.
struct GpuTexture {
    GLuint tex = 0;
    GLuint fbo = 0;
    GLuint depth = 0;
    uint64_t version = ~uint64_t{0};
    uint32_t width = 0, height = 0;
    size_t levels = 0;
    ImageSampler sampler{};
    bool target = false;
};

// A nonzero vao with usable false marks a mesh that was checked and refused at this version.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei index_count = 0;
    uint64_t version = ~uint64_t{0};
    bool usable = false;
};

// Interleaved mesh vertex as uploaded.
struct MeshVertex {
    // 56 bytes: eight floats, four 16-bit joint indices and four weights. The offsets are read by
    // the attribute pointers in mesh().
    float px, py, pz, nx, ny, nz, u, v;
    uint16_t j[4];
    float w[4];
};

}  // namespace

// Owner of the renderer's GL objects. The destructor makes GL calls, so the context must still be
// current when the renderer goes away.
struct GlRenderer::State {
    gl::Api gl;
    GLuint quad_prog = 0, quad_single_prog = 0, mesh_prog = 0, ui_prog = 0;
    GLint quad_view_proj = -1, quad_single_view_proj = -1;
    GLint mesh_view_proj = -1, mesh_model = -1, mesh_joint_first = -1, mesh_joint_count = -1, mesh_joints = -1,
          mesh_tex = -1, mesh_base = -1, mesh_cutoff = -1;
    GLint ui_screen = -1, ui_tex = -1;
    GLuint quad_vao = 0, quad_vbo = 0, quad_ebo = 0;
    size_t quad_capacity = 0;  // quads the index buffer covers
    GLuint ui_vao = 0, ui_vbo = 0;
    // The joint matrices sit in a buffer that the mesh shader reaches as a buffer texture, so one
    // upload serves every skinned mesh of the frame.
    GLuint joint_buffer = 0, joint_tex = 0;
    GLuint white = 0;
    std::unordered_map<AssetId, GpuTexture> textures;
    std::unordered_map<AssetId, GpuMesh> meshes;
    std::optional<SpriteArrays> sprites;
    // Frames whose commands the driver may still hold, oldest first.
    std::array<GLsync, 2> fences{};
    uint32_t max_size = 0;  // the GPU's limit on a side of any surface
    // The largest values mean no limit, so read_window() reads the full size asked for until
    // set_readable_size() is called.
    uint32_t readable_width = ~0u, readable_height = ~0u;
    bool batching = true;
    uint32_t draw_calls = 0;
    std::vector<QuadRun> quad_runs;
    // One entry per camera pass, at the same index as in frame.passes, even for a pass with no
    // quads to draw.
    std::vector<std::pair<uint32_t, uint32_t>> pass_runs;  // first, count
    std::vector<QuadVertex> quad_vertices;
    std::vector<UiVertex> ui_vertices;
    std::vector<MeshVertex> mesh_scratch;

    ~State()
    {
        // After a failed load create() empties the function table, so there is nothing to delete
        // and nothing to call. If linking failed instead, the names not yet created are 0, which
        // GL's delete calls ignore.
        if (!gl.DeleteProgram) return;
        for (auto& [id, t] : textures) release(t);
        for (auto& [id, m] : meshes) release(m);
        // Destroyed by hand here, while the other GL objects are being torn down, and not left to
        // the member destructors.
        sprites.reset();
        gl.DeleteProgram(quad_prog);
        gl.DeleteProgram(quad_single_prog);
        gl.DeleteProgram(mesh_prog);
        gl.DeleteProgram(ui_prog);
        GLuint vaos[] = {quad_vao, ui_vao};
        gl.DeleteVertexArrays(2, vaos);
        GLuint bufs[] = {quad_vbo, quad_ebo, ui_vbo, joint_buffer};
        gl.DeleteBuffers(4, bufs);
        GLuint texs[] = {joint_tex, white};
        gl.DeleteTextures(2, texs);
        for (GLsync f : fences)
            if (f) gl.DeleteSync(f);
    }

    // Also resets the entry to its defaults, so a later texture() call sees no GL name and builds
    // everything again.
    void release(GpuTexture& t)
    {
        if (t.fbo) gl.DeleteFramebuffers(1, &t.fbo);
        if (t.depth) gl.DeleteRenderbuffers(1, &t.depth);
        if (t.tex) gl.DeleteTextures(1, &t.tex);
        t = {};
    }
    void release(GpuMesh& m)
    {
        if (m.vao) gl.DeleteVertexArrays(1, &m.vao);
        if (m.vbo) gl.DeleteBuffers(1, &m.vbo);
        if (m.ebo) gl.DeleteBuffers(1, &m.ebo);
        m = {};
    }

    // Returns 0 on failure, with the driver's log in `error` and the shader object already
    // deleted; `error` is left alone on success.
    GLuint compile(GLenum kind, const char* src, std::string& error)
    {
        GLuint sh = gl.CreateShader(kind);
        gl.ShaderSource(sh, 1, &src, nullptr);
        gl.CompileShader(sh);
        GLint ok = 0;
        gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(sh, sizeof log, nullptr, log);
            error = fmt::format("shader does not compile: {}", log);
            gl.DeleteShader(sh);
            return 0;
        }
        return sh;
    }

    GLuint link(const char* vs_src, const char* fs_src, std::string& error)
    {
        GLuint vs = compile(GL_VERTEX_SHADER, vs_src, error);
        if (!vs) return 0;
        GLuint fs = compile(GL_FRAGMENT_SHADER, fs_src, error);
        if (!fs) {
            gl.DeleteShader(vs);
            return 0;
        }
        GLuint p = gl.CreateProgram();
        gl.AttachShader(p, vs);
        gl.AttachShader(p, fs);
        gl.LinkProgram(p);
        // GL keeps an attached shader alive until its program is deleted, so these calls just hand
        // over ownership, whether or not the link worked.
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
        GLint ok = 0;
        gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
            error = fmt::format("shader program does not link: {}", log);
            gl.DeleteProgram(p);
            return 0;
        }
        return p;
    }

    // The GL texture for an image, uploaded when new or changed; none when the
    // image is gone or unusable. Changed pixels of the same shape (movie
    // frames) go into the existing storage.
    GpuTexture* texture(AssetId id, const Assets<Image>& images)
    {
        // find() and the version are asked on every call, so a dropped image gives null here even
        // while its GPU copy is still in the map.
        const Image* img = images.find(id);
        if (!img || !img->well_formed()) return nullptr;
        uint64_t version = images.version(id);
        GpuTexture& t = textures[id];
        // The common case: same version, no GL call and no change to the texture binding.
        if (t.tex && t.version == version) return &t;
        const bool reshaped = t.width != img->width || t.height != img->height || t.target != img->render_target ||
                              t.levels != img->levels.size();
        // A GL texture of another size, level count or kind cannot take the new pixels, so it is
        // freed and made again. A 640 x 360 movie frame replaced by another of that size keeps its
        // storage; a 1280 x 720 one does not. For a brand-new entry there is nothing to free.
        if (reshaped) release(t);
        const bool fresh = !t.tex;
        if (fresh) gl.GenTextures(1, &t.tex);
        gl.BindTexture(GL_TEXTURE_2D, t.tex);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (img->render_target) {
            // Storage for a render target is made once and without pixels, as cameras fill it. A
            // new version of the same shape leaves what was drawn in place.
            if (fresh)
                gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(img->width),
                              static_cast<GLsizei>(img->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        } else {
            uint32_t w = img->width, h = img->height;
            // Halves each side per mip level, rounding down but not below 1: 5 x 3, then 2 x 1,
            // then 1 x 1.
            for (size_t level = 0; level < img->levels.size(); ++level) {
                const auto l = static_cast<GLint>(level);
                const auto gw = static_cast<GLsizei>(w), gh = static_cast<GLsizei>(h);
                if (fresh)
                    gl.TexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, gw, gh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                  img->levels[level].data());
                else
                    gl.TexSubImage2D(GL_TEXTURE_2D, l, 0, 0, gw, gh, GL_RGBA, GL_UNSIGNED_BYTE,
                                     img->levels[level].data());
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
        // Filter and wrap settings belong to the texture object, so a new object needs them even
        // when the image's sampler did not change.
        if (fresh || t.sampler != img->sampler) gl::set_sampler(gl, GL_TEXTURE_2D, img->sampler, img->levels.size());
        // Gives a render target its framebuffer, with a depth buffer of the same size so that 3D
        // cameras can draw meshes into it.
        if (img->render_target && !t.fbo) {
            gl.GenFramebuffers(1, &t.fbo);
            gl.GenRenderbuffers(1, &t.depth);
            gl.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
            gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(img->width),
                                   static_cast<GLsizei>(img->height));
            gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        // Recorded after the upload, so the next call can tell by comparison whether anything has
        // to be done.
        t.version = version;
        t.width = img->width;
        t.height = img->height;
        t.levels = img->levels.size();
        t.sampler = img->sampler;
        t.target = img->render_target;
        return &t;
    }

    // Id 0 and unusable images both become the white texel, which leaves the plain vertex or base
    // colour.
    GLuint texture_or_white(AssetId id, const Assets<Image>& images)
    {
        if (id == 0) return white;
        GpuTexture* t = texture(id, images);
        return t ? t->tex : white;
    }

    GpuMesh* mesh(AssetId id, const Assets<Mesh>& store)
    {
        const Mesh* m = store.find(id);
        if (!m) return nullptr;
        uint64_t version = store.version(id);
        GpuMesh& g = meshes[id];
        // A refused mesh has a vao but is not usable, so it returns null here with no second check
        // and no second warning until its version changes.
        if (g.vao && g.version == version) return g.usable ? &g : nullptr;
        release(g);
        g.version = version;
        const size_t n = m->positions.size();
        // Indices must come in threes and each stay below the vertex count: with 4 positions, an
        // index of 4 refuses the mesh. Joint data may be absent, but given weights need one weight
        // and one index set per vertex.
        bool ok = m->indices.size() % 3 == 0 && n > 0;
        for (uint32_t i : m->indices) ok = ok && i < n;
        ok = ok && (m->joint_weights.empty() || (m->joint_weights.size() == n && m->joint_indices.size() == n));
        gl.GenVertexArrays(1, &g.vao);
        if (!ok) {
            // Refused rather than letting the GPU read past the vertices; the
            // empty VAO keeps us from checking again.
            log_warn("vask::render", "mesh {} refused: {} positions, {} indices, {} joint weights", id, n,
                     m->indices.size(), m->joint_weights.size());
            return nullptr;
        }
        // The vector is shared by all meshes and keeps its capacity, so an upload allocates when a
        // mesh is larger than those before it.
        mesh_scratch.resize(n);
        for (size_t i = 0; i < n; ++i) {
            MeshVertex& v = mesh_scratch[i];
            // The scratch still holds the previous mesh. Clearing the vertex makes missing
            // normals, uvs, joints and weights zero instead of leftovers.
            v = {};
            v.px = m->positions[i].x, v.py = m->positions[i].y, v.pz = m->positions[i].z;
            if (i < m->normals.size()) v.nx = m->normals[i].x, v.ny = m->normals[i].y, v.nz = m->normals[i].z;
            if (i < m->uvs.size()) v.u = m->uvs[i].x, v.v = m->uvs[i].y;
            if (i < m->joint_indices.size()) std::memcpy(v.j, m->joint_indices[i].data(), sizeof v.j);
            if (i < m->joint_weights.size())
                v.w[0] = m->joint_weights[i].x, v.w[1] = m->joint_weights[i].y, v.w[2] = m->joint_weights[i].z,
                v.w[3] = m->joint_weights[i].w;
        }
        // The VAO is bound before the buffers because it records the index buffer binding and,
        // with each attribute pointer, the vertex buffer bound at that moment.
        gl.BindVertexArray(g.vao);
        gl.GenBuffers(1, &g.vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), mesh_scratch.data(),
                      GL_STATIC_DRAW);
        gl.GenBuffers(1, &g.ebo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * 4), m->indices.data(),
                      GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, px)));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, u)));
        gl.EnableVertexAttribArray(3);
        gl.VertexAttribIPointer(3, 4, GL_UNSIGNED_SHORT, stride, reinterpret_cast<void*>(offsetof(MeshVertex, j)));
        gl.EnableVertexAttribArray(4);
        gl.VertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, w)));
        // Unbound so that a later index buffer binding does not replace the one this mesh
        // recorded.
        gl.BindVertexArray(0);
        g.index_count = static_cast<GLsizei>(m->indices.size());
        g.usable = true;
        return &g;
    }

    // Frees GPU copies of assets nobody holds any more.
    void collect(const Assets<Image>& images, const Assets<Mesh>& store)
    {
        sprites->collect(images);
        for (auto it = textures.begin(); it != textures.end();) {
            if (!images.contains(it->first)) {
                release(it->second);
                // erase() hands back the next valid iterator; incrementing the erased one would be
                // undefined.
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (!store.contains(it->first)) {
                release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Uploads what changed of every drawn quad's image, writes the vertices
    // of the quads drawn and cuts each pass's quads into runs of one texture.
    void plan_quads(const RenderFrame& frame, const Assets<Image>& images)
    {
        quad_runs.clear();
        pass_runs.clear();
        quad_vertices.clear();
        // Visits all passes, including those render() will skip, so that images are uploaded early
        // and pass_runs lines up with frame.passes.
        for (const CameraPass& pass : frame.passes) {
            const auto run_first = static_cast<uint32_t>(quad_runs.size());
            const GpuTexture* target = pass.target ? texture(pass.target, images) : nullptr;
            // A pass whose target image is gone or has no framebuffer gets no vertices, yet still
            // adds an empty entry to pass_runs below.
            const bool drawn = !pass.target || (target && target->fbo);
            for (uint32_t i = 0; i < pass.quad_count && drawn; ++i) {
                const QuadDraw& q = frame.quads[pass.quad_first + i];
                // A camera must not sample the image it draws into.
                if (pass.target && q.texture == pass.target) continue;
                QuadRun key;
                float layer = 0;
                // Tries three sources in turn: a layer of a sprite array, the image's own texture,
                // and the white layer for plain colour or a missing image. With batching off the
                // first is skipped.
                if (auto at = q.texture && batching ? sprites->upload(q.texture, images) : std::nullopt) {
                    key.texture = at->array, layer = static_cast<float>(at->layer);
                } else if (const GpuTexture* t = q.texture ? texture(q.texture, images) : nullptr) {
                    key.texture = t->tex, key.single = true;
                } else {
                    // Plain quads stay with the array program, so they can share a run with
                    // sprites from that same array.
                    key.texture = sprites->white().array;
                }
                // Looks no further back than this pass's first run: a run across two passes would
                // draw with one camera's matrix and viewport.
                QuadRun* run = quad_runs.size() > run_first ? &quad_runs.back() : nullptr;
                if (!run || run->texture != key.texture || run->single != key.single) {
                    // `first` counts the quads written, not frame.quads, because skipped quads
                    // leave no vertices. Textures A A B A give the runs (0, 2), (2, 1) and (3, 1);
                    // the last A is not joined to the first two, as that would break the
                    // back-to-front order.
                    key.first = static_cast<uint32_t>(quad_vertices.size() / 4);
                    run = &quad_runs.emplace_back(key);
                }
                ++run->count;
                push_quad(q, layer);
            }
            pass_runs.emplace_back(run_first, static_cast<uint32_t>(quad_runs.size()) - run_first);
        }
    }

    // Corners start at the bottom-left while v grows downwards, so the two bottom corners take
    // uv_max.y and the two top ones uv_min.y.
    void push_quad(const QuadDraw& d, float layer)
    {
        const glm::vec2 uv[4] = {
            {d.uv_min.x, d.uv_max.y}, {d.uv_max.x, d.uv_max.y}, {d.uv_max.x, d.uv_min.y}, {d.uv_min.x, d.uv_min.y}};
        for (int k = 0; k < 4; ++k)
            quad_vertices.push_back({d.corners[k].x, d.corners[k].y, d.corners[k].z, uv[k].x, uv[k].y, d.color.r,
                                     d.color.g, d.color.b, d.color.a, layer});
    }

    // Index data is the same for all quads apart from an offset, so it is written once and rebuilt
    // when a frame needs more. Growth at least doubles: from 100 quads, a need for 101 makes room
    // for 200.
    void ensure_quad_indices(size_t quads)
    {
        if (quads <= quad_capacity) return;
        size_t cap = std::max<size_t>(quads, quad_capacity * 2);
        std::vector<uint32_t> idx(cap * 6);
        for (size_t q = 0; q < cap; ++q) {
            auto b = static_cast<uint32_t>(q * 4);
            uint32_t* o = &idx[q * 6];
            // Two triangles sharing the diagonal from corner 0 to corner 2; quad 1 gets 4, 5, 6
            // and 4, 6, 7.
            o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
        }
        // Bound so that the index buffer binding goes to quad_vao and not to whichever VAO was
        // last in use.
        gl.BindVertexArray(quad_vao);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ebo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        gl.BindVertexArray(0);
        quad_capacity = cap;
    }
};

GlRenderer::GlRenderer() : s_(std::make_unique<State>()) {}
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
GlRenderer::~GlRenderer() = default;

// Needs a current GL context. On failure it returns null with the reason in `error`, and the
// partly built renderer cleans up through ~State().
std::unique_ptr<GlRenderer> GlRenderer::create(std::string& error)
{
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    State& s = *r->s_;
    if (const char* missing = gl::load(s.gl)) {
        error = fmt::format("OpenGL function {} is missing", missing);
        // An emptied table tells ~State() that no GL call can be made.
        s.gl = {};
        return nullptr;
    }
    auto& gl = s.gl;
    // All four are tried before the check, so when several fail `error` keeps the message of the
    // last one.
    s.quad_prog = s.link(shaders::kQuadVertex, shaders::kQuadArrayFragment, error);
    s.quad_single_prog = s.link(shaders::kQuadVertex, shaders::kQuadFragment, error);
    s.mesh_prog = s.link(shaders::kMeshVertex, shaders::kMeshFragment, error);
    s.ui_prog = s.link(shaders::kUiVertex, shaders::kUiFragment, error);
    if (!s.quad_prog || !s.quad_single_prog || !s.mesh_prog || !s.ui_prog) return nullptr;
    // A uniform the shader does not use yields -1, and GL ignores values set at that location.
    s.quad_view_proj = gl.GetUniformLocation(s.quad_prog, "u_view_proj");
    s.quad_single_view_proj = gl.GetUniformLocation(s.quad_single_prog, "u_view_proj");
    s.mesh_view_proj = gl.GetUniformLocation(s.mesh_prog, "u_view_proj");
    s.mesh_model = gl.GetUniformLocation(s.mesh_prog, "u_model");
    s.mesh_joint_first = gl.GetUniformLocation(s.mesh_prog, "u_joint_first");
    s.mesh_joint_count = gl.GetUniformLocation(s.mesh_prog, "u_joint_count");
    s.mesh_joints = gl.GetUniformLocation(s.mesh_prog, "u_joints");
    s.mesh_tex = gl.GetUniformLocation(s.mesh_prog, "u_tex");
    s.mesh_base = gl.GetUniformLocation(s.mesh_prog, "u_base_color");
    s.mesh_cutoff = gl.GetUniformLocation(s.mesh_prog, "u_cutoff");
    s.ui_screen = gl.GetUniformLocation(s.ui_prog, "u_screen");
    s.ui_tex = gl.GetUniformLocation(s.ui_prog, "u_tex");

    gl.GenVertexArrays(1, &s.quad_vao);
    gl.GenBuffers(1, &s.quad_vbo);
    gl.GenBuffers(1, &s.quad_ebo);
    gl.BindVertexArray(s.quad_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.quad_vbo);
    // Binding this while quad_vao is bound stores it in the VAO, so drawing quads needs to bind
    // the VAO alone. The attribute numbers 0 to 3 are position, uv, colour and array layer.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.quad_ebo);
    auto qs = static_cast<GLsizei>(sizeof(QuadVertex));
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, qs, reinterpret_cast<void*>(offsetof(QuadVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, qs, reinterpret_cast<void*>(offsetof(QuadVertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, qs, reinterpret_cast<void*>(offsetof(QuadVertex, r)));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, qs, reinterpret_cast<void*>(offsetof(QuadVertex, layer)));

    // The UI has no index buffer; its quads are written out as six vertices and drawn with
    // DrawArrays.
    gl.GenVertexArrays(1, &s.ui_vao);
    gl.GenBuffers(1, &s.ui_vbo);
    gl.BindVertexArray(s.ui_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.ui_vbo);
    auto us = static_cast<GLsizei>(sizeof(UiVertex));
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, r)));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, br)));
    gl.EnableVertexAttribArray(4);
    gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, lx)));
    gl.EnableVertexAttribArray(5);
    gl.VertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, hw)));
    gl.BindVertexArray(0);

    gl.GenBuffers(1, &s.joint_buffer);
    gl.GenTextures(1, &s.joint_tex);

    GLint dims[2] = {0, 0}, renderbuffer = 0, texture = 0;
    gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    // A surface must fit the viewport, renderbuffer and texture limits together, so the smallest
    // counts: 16384 for viewports and 8192 for renderbuffers gives 8192. The floor of 1 covers a
    // driver that reports nothing.
    s.max_size = static_cast<uint32_t>(std::max(1, std::min({dims[0], dims[1], renderbuffer, texture})));

    const uint8_t white[4] = {255, 255, 255, 255};
    gl.GenTextures(1, &s.white);
    gl.BindTexture(GL_TEXTURE_2D, s.white);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps, and this texture has a single level.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Made last, after the early returns; a renderer that create() returns therefore has it, and
    // the other methods use it without a check.
    s.sprites.emplace(gl);
    return r;
}

// `part` chooses what is drawn: window passes and UI, image passes, both, or neither. Uploads of
// images and meshes happen in each case; draw calls and vertex uploads depend on it.
void GlRenderer::render(const RenderFrame& frame, const Assets<Image>& images, const Assets<Mesh>& meshes, Part part)
{
    State& s = *s_;
    auto& gl = s.gl;
    s.collect(images, meshes);
    s.draw_calls = 0;
    // Planning comes before drawing because it uploads the quads' images and fixes the runs, and
    // the index buffer is sized from the vertices it wrote.
    s.plan_quads(frame, images);
    s.ensure_quad_indices(s.quad_vertices.size() / 4);
    // Vertices and joints go to the GPU only for passes it draws: a software
    // driver pays for each upload with a fresh block of memory.
    const bool drawing = part == Part::All || part == Part::Window ||
                         (part == Part::Images && std::any_of(frame.passes.begin(), frame.passes.end(),
                                                              [](const CameraPass& p) { return p.target != 0; }));
    if (drawing && !s.quad_vertices.empty()) {
        gl.BindBuffer(GL_ARRAY_BUFFER, s.quad_vbo);
        // BufferData replaces the whole store, so the driver can hand out new memory instead of
        // waiting for a frame that still reads the old one.
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.quad_vertices.size() * sizeof(QuadVertex)),
                      s.quad_vertices.data(), GL_STREAM_DRAW);
    }
    if (drawing && !frame.joints.empty()) {
        gl.BindBuffer(GL_TEXTURE_BUFFER, s.joint_buffer);
        gl.BufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(frame.joints.size() * sizeof(glm::mat4)),
                      frame.joints.data(), GL_STREAM_DRAW);
        gl.BindTexture(GL_TEXTURE_BUFFER, s.joint_tex);
        // Each texel is four floats, so a matrix takes four texels, one per column, and joint j
        // starts at texel 4 * j.
        gl.TexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, s.joint_buffer);
    }

    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    // Colour is blended by source alpha, but alpha is added with factor one so that coverage
    // builds up in a render target: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    for (size_t p = 0; p < frame.passes.size(); ++p) {
        const CameraPass& pass = frame.passes[p];
        uint32_t tw = frame.window_width, th = frame.window_height;
        bool to_image = pass.target != 0;
        if (part == Part::None || (to_image ? part == Part::Window : part == Part::Images)) {
            // Not drawn, but uploaded as when drawn, so a later frame finds the same GPU copies.
            for (uint32_t i = 0; i < pass.mesh_count; ++i) {
                const MeshDraw& m = frame.meshes[pass.mesh_first + i];
                // plan_quads() has already uploaded the quads' images, so the meshes and their
                // textures are what remains. As in the drawing path, a refused mesh does not get
                // its texture uploaded.
                if (s.mesh(m.mesh, meshes)) s.texture_or_white(m.texture, images);
            }
            continue;
        }
        if (to_image) {
            GpuTexture* t = s.texture(pass.target, images);
            // plan_quads() gave such a pass no quads either, so the two agree on what is skipped.
            if (!t || !t->fbo) continue;
            gl.BindFramebuffer(GL_FRAMEBUFFER, t->fbo);
            tw = t->width, th = t->height;
        } else {
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        Viewport vp = pass.viewport;
        // A viewport with no size stands for the whole target.
        if (vp.width == 0 || vp.height == 0) vp = {0, 0, tw, th};
        // Images are drawn upside down (their first row is the top), so their
        // viewport needs no flip; the window's origin is at the bottom.
        auto gy = static_cast<GLint>(to_image ? vp.y : th - std::min(th, vp.y + vp.height));
        // Viewports count from the top and GL's window from the bottom: in a window 600 high, y 50
        // with height 200 gives gy = 600 - 250 = 350.
        gl.Viewport(static_cast<GLint>(vp.x), gy, static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
        // glClear ignores the viewport but obeys the scissor, which is what confines the clear to
        // this camera's area.
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(static_cast<GLint>(vp.x), gy, static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
        // Only meshes use depth; a software renderer pays for every clear.
        GLbitfield bits = pass.mesh_count ? GL_DEPTH_BUFFER_BIT : 0;
        if (pass.clear) {
            gl.ClearColor(pass.clear->r, pass.clear->g, pass.clear->b, pass.clear->a);
            bits |= GL_COLOR_BUFFER_BIT;
            // A camera confined to part of the window still clears all of it,
            // so the bars beside a letterboxed picture never show old frames.
            if (!to_image && (vp.x != 0 || vp.y != 0 || vp.width != tw || vp.height != th)) {
                gl.Scissor(0, 0, static_cast<GLsizei>(tw), static_cast<GLsizei>(th));
                gl.Clear(GL_COLOR_BUFFER_BIT);
                // Back to the camera's own rectangle before the clear below and the drawing that
                // follows.
                gl.Scissor(static_cast<GLint>(vp.x), gy, static_cast<GLsizei>(vp.width),
                           static_cast<GLsizei>(vp.height));
            }
        }
        // Depth clears obey the depth mask, so it has to be on before the clear.
        gl.DepthMask(GL_TRUE);
        gl.ClearDepth(1.0);
        if (bits) gl.Clear(bits);
        // For an image target, clip-space y is negated so that the first row stored is the top of
        // the picture. This reverses the winding of triangles, which does no harm as culling is
        // off.
        glm::mat4 vpm = pass.view_proj;
        if (to_image)
            vpm =
                glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1)) *
                vpm;

        if (pass.mesh_count) {
            gl.Enable(GL_DEPTH_TEST);
            gl.DepthFunc(GL_LESS);
            gl.UseProgram(s.mesh_prog);
            gl.UniformMatrix4fv(s.mesh_view_proj, 1, GL_FALSE, glm::value_ptr(vpm));
            gl.Uniform1i(s.mesh_tex, 0);
            gl.Uniform1i(s.mesh_joints, 1);
            // The joints go to unit 1, then unit 0 is made active again because the mesh texture
            // and any upload inside the loop bind to the active unit.
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(GL_TEXTURE_BUFFER, s.joint_tex);
            gl.ActiveTexture(GL_TEXTURE0);
            for (uint32_t i = 0; i < pass.mesh_count; ++i) {
                const MeshDraw& m = frame.meshes[pass.mesh_first + i];
                GpuMesh* g = s.mesh(m.mesh, meshes);
                if (!g) continue;
                // Blended meshes are tested against depth but do not write it, so a mesh drawn
                // later behind one is not cut out by it.
                gl.DepthMask(m.blend ? GL_FALSE : GL_TRUE);
                // The lookup runs before the bind, so even if it uploads and binds another
                // texture, the right one ends up bound.
                gl.BindTexture(GL_TEXTURE_2D, s.texture_or_white(m.texture, images));
                gl.UniformMatrix4fv(s.mesh_model, 1, GL_FALSE, glm::value_ptr(m.model));
                gl.Uniform1i(s.mesh_joint_first, static_cast<GLint>(m.joint_first));
                gl.Uniform1i(s.mesh_joint_count, static_cast<GLint>(m.joint_count));
                gl.Uniform4f(s.mesh_base, m.base_color.r, m.base_color.g, m.base_color.b, m.base_color.a);
                gl.Uniform1f(s.mesh_cutoff, m.alpha_cutoff);
                gl.BindVertexArray(g->vao);
                gl.DrawElements(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr);
                ++s.draw_calls;
            }
            // Undoes what a blended last mesh may have left.
            gl.DepthMask(GL_TRUE);
        }

        const auto [run_first, run_count] = s.pass_runs[p];
        if (run_count) {
            // Sprites are ordered back to front already; depth would only
            // fight the sort.
            gl.Disable(GL_DEPTH_TEST);
            gl.BindVertexArray(s.quad_vao);
            // Empty at first, so the first run always sets its program and matrix. After that they
            // change only between array and single runs; each program keeps its own matrix
            // uniform, which must be set again for this pass.
            std::optional<bool> single;
            for (uint32_t r = 0; r < run_count; ++r) {
                const QuadRun& run = s.quad_runs[run_first + r];
                if (single != run.single) {
                    single = run.single;
                    gl.UseProgram(run.single ? s.quad_single_prog : s.quad_prog);
                    gl.UniformMatrix4fv(run.single ? s.quad_single_view_proj : s.quad_view_proj, 1, GL_FALSE,
                                        glm::value_ptr(vpm));
                }
                if (run.single)
                    gl.BindTexture(GL_TEXTURE_2D, run.texture);
                else
                    gl.BindTexture(GL_TEXTURE_2D_ARRAY, s.sprites->texture(run.texture));
                // The last argument is a byte offset into the index buffer, at 6 indices of 4
                // bytes per quad: a run with first 3 and count 2 starts at byte 72 and draws 12
                // indices.
                gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count * 6), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(run.first) * 6 * 4));
                ++s.draw_calls;
            }
        }
        // Switched off so that the UI is not clipped to the last camera's rectangle; each drawn
        // pass turns it on again.
        gl.Disable(GL_SCISSOR_TEST);
    }

    // UI last, over every camera, in window pixels.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // When the UI is not drawn its images are still uploaded, as with the skipped mesh passes.
    if (part == Part::Images || part == Part::None) {
        for (const UiQuad& u : frame.ui) s.texture_or_white(u.texture, images);
    } else if (!frame.ui.empty() && frame.window_width && frame.window_height) {
        s.ui_vertices.resize(frame.ui.size() * 6);
        for (size_t q = 0; q < frame.ui.size(); ++q) {
            const UiQuad& u = frame.ui[q];
            float hw = u.w * 0.5f, hh = u.h * 0.5f;
            // Corners run from the top-left to the top-right, bottom-right and bottom-left in
            // window pixels with y down, and the uv arrays follow the same order.
            const float px[4] = {u.x, u.x + u.w, u.x + u.w, u.x};
            const float py[4] = {u.y, u.y, u.y + u.h, u.y + u.h};
            const float tu[4] = {u.uv_min.x, u.uv_max.x, u.uv_max.x, u.uv_min.x};
            const float tv[4] = {u.uv_min.y, u.uv_min.y, u.uv_max.y, u.uv_max.y};
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k) {
                int c = order[k];
                // The local position is measured from the centre: a box at x 10 with width 40 has
                // hw 20, so its left edge gets -20 and its right edge 20. Textured quads get
                // radius and border 0 and stay plain rectangles.
                s.ui_vertices[q * 6 + static_cast<size_t>(k)] = {px[c],
                                                                 py[c],
                                                                 tu[c],
                                                                 tv[c],
                                                                 u.color.r,
                                                                 u.color.g,
                                                                 u.color.b,
                                                                 u.color.a,
                                                                 u.border_color.r,
                                                                 u.border_color.g,
                                                                 u.border_color.b,
                                                                 u.border_color.a,
                                                                 px[c] - u.x - hw,
                                                                 py[c] - u.y - hh,
                                                                 hw,
                                                                 hh,
                                                                 u.texture ? 0.0f : u.radius,
                                                                 u.texture ? 0.0f : u.border};
            }
        }
        // The last camera may have left a smaller viewport, so the full window is set again.
        gl.Viewport(0, 0, static_cast<GLsizei>(frame.window_width), static_cast<GLsizei>(frame.window_height));
        gl.Disable(GL_DEPTH_TEST);
        gl.UseProgram(s.ui_prog);
        gl.Uniform2f(s.ui_screen, static_cast<float>(frame.window_width), static_cast<float>(frame.window_height));
        gl.Uniform1i(s.ui_tex, 0);
        gl.BindVertexArray(s.ui_vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, s.ui_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.ui_vertices.size() * sizeof(UiVertex)),
                      s.ui_vertices.data(), GL_STREAM_DRAW);
        size_t i = 0;
        // Joins neighbours with the same texture into one draw. Quads are not reordered, as later
        // UI must cover earlier UI; textures A A B take two draws, the first with 12 vertices.
        while (i < frame.ui.size()) {
            AssetId tex = frame.ui[i].texture;
            size_t n = 1;
            while (i + n < frame.ui.size() && frame.ui[i + n].texture == tex) ++n;
            gl.BindTexture(GL_TEXTURE_2D, s.texture_or_white(tex, images));
            gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>(n * 6));
            ++s.draw_calls;
            i += n;
        }
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

// Meant to be called once after each frame's drawing. The slots start empty, so the first two
// calls wait for nothing; the third waits for the first frame's fence, the fourth for the
// second's.
void GlRenderer::finish_frame()
{
    State& s = *s_;
    auto& gl = s.gl;
    // Without a swap that waits (an offscreen surface, no vertical sync) the
    // driver would queue frame after frame, holding every frame's buffers; a
    // fence per frame keeps at most two frames in flight.
    if (GLsync oldest = s.fences[0]) {
        // The flush bit makes sure the fence has been sent to the GPU; without it, an endless wait
        // could be for a command that was never submitted.
        gl.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        gl.DeleteSync(oldest);
    }
    s.fences[0] = s.fences[1];
    s.fences[1] = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends this frame's commands off now, so the GPU can work on them while the next frame is
    // built.
    gl.Flush();
}

// Returns an image of the requested size with the top row first. For a zero or oversized request,
// or when memory runs out, it comes back before anything is read.
RgbaImage GlRenderer::read_window(uint32_t width, uint32_t height)
{
    State& s = *s_;
    auto& gl = s.gl;
    RgbaImage img;
    if (width == 0 || height == 0 || width > s.max_size || height > s.max_size) return img;
    // Only the surface's own pixels are read; rows and columns beyond it
    // (a surface that kept its size) are black.
    const uint32_t rw = std::min(width, s.readable_width), rh = std::min(height, s.readable_height);
    // Widened before multiplying, so the byte counts are not computed in 32 bits.
    const size_t stride = size_t{width} * 4, read_stride = size_t{rw} * 4;
    std::unique_ptr<uint8_t[]> rows;
    try {
        // The rows are not zeroed, since ReadPixels fills them. Reserving the full result here as
        // well keeps both large allocations inside the try, and the inserts below need no more
        // memory.
        rows = std::make_unique_for_overwrite<uint8_t[]>(read_stride * rh);
        img.pixels.reserve(stride * height);
    } catch (const std::bad_alloc&) {
        return img;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, static_cast<GLsizei>(rw), static_cast<GLsizei>(rh), GL_RGBA, GL_UNSIGNED_BYTE, rows.get());
    // GL's rows run bottom to top.
    for (uint32_t y = 0; y < height; ++y) {
        // With height 600 and 500 readable rows, output row 0 maps to 599 and is filled with
        // zeros, row 100 maps to 499, the topmost row read, and row 599 maps to 0.
        const uint32_t from_bottom = height - 1 - y;
        if (from_bottom >= rh) {
            img.pixels.insert(img.pixels.end(), stride, 0);
            continue;
        }
        const uint8_t* row = rows.get() + from_bottom * read_stride;
        img.pixels.insert(img.pixels.end(), row, row + read_stride);
        // Fills the columns to the right of the surface; this adds nothing when the full width was
        // read.
        img.pixels.insert(img.pixels.end(), stride - read_stride, 0);
    }
    img.width = width;
    img.height = height;
    return img;
}

// Gives nothing unless the image has been uploaded as a render target. The rows need no reversing
// as in read_window(), because render() draws images with their top row first.
std::optional<RgbaImage> GlRenderer::read_target(AssetId image)
{
    auto it = s_->textures.find(image);
    if (it == s_->textures.end() || !it->second.fbo) return std::nullopt;
    auto& gl = s_->gl;
    RgbaImage img(it->second.width, it->second.height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, static_cast<GLsizei>(img.width), static_cast<GLsizei>(img.height), GL_RGBA, GL_UNSIGNED_BYTE,
                  img.pixels.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

// Changes nothing on the GPU; it caps how much read_window() asks for.
void GlRenderer::set_readable_size(uint32_t width, uint32_t height)
{
    s_->readable_width = width;
    s_->readable_height = height;
}

uint32_t GlRenderer::max_surface_size() const
{
    return s_->max_size;
}

// Counts from the start of the latest render(), which resets it, and includes meshes, quad runs
// and UI runs.
uint32_t GlRenderer::draw_calls() const
{
    return s_->draw_calls;
}

// Takes effect when the next render() plans its quads. When off, each image is drawn from its own
// texture, while plain-colour quads still use the white layer of the sprite arrays.
void GlRenderer::set_sprite_arrays(bool on)
{
    s_->batching = on;
}

// Leaves out the renderer's own white and joint textures, which are not in the map.
size_t GlRenderer::texture_count() const
{
    return s_->textures.size() + s_->sprites->image_count();
}

size_t GlRenderer::sprite_array_count() const
{
    return s_->sprites->array_count() - 1;  // not the white texel's
}
// Refused meshes count too, because their entry stays in the map until the asset is dropped.
size_t GlRenderer::mesh_count() const
{
    return s_->meshes.size();
}

}  // namespace vask
