// OpenGL 3.3 core backend: executes a RenderFrame. Needs a current context
// (the window's or an offscreen one) for its whole life.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/image.hpp"
#include "platform/assets.hpp"
#include "platform/image_asset.hpp"
#include "platform/mesh.hpp"
#include "platform/render_frame.hpp"

namespace vask {

class GlRenderer {
public:
    // Loads the GL functions and builds the shaders; on failure returns null
    // and puts the reason in `error`.
    static std::unique_ptr<GlRenderer> create(std::string& error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Which passes render() draws: the passes into images, those into the
    // window (with the UI), both, or none (the uploads only).
    enum class Part { All, Images, Window, None };
    // Uploads what changed and draws every pass of `part`, then the UI, into
    // the window framebuffer (or the image targets). Does not swap.
    void render(const RenderFrame& frame, const Assets<Image>& images, const Assets<Mesh>& meshes,
                Part part = Part::All);
    // After the swap: waits until at most one earlier frame is still being
    // drawn, so the driver never queues more.
    void finish_frame();

    // The window's pixels as last drawn, rows top to bottom. Empty when a
    // side exceeds max_surface_size() or the memory cannot be had.
    RgbaImage read_window(uint32_t width, uint32_t height);
    // For a window whose surface keeps its size whatever the window's
    // (SDL's offscreen driver): pixels beyond it read as black.
    void set_readable_size(uint32_t width, uint32_t height);
    // The largest side of a surface this GPU draws into (viewport, render
    // buffer and texture limits).
    uint32_t max_surface_size() const;
    // A render-target image's pixels, rows top to bottom; none if not a target.
    std::optional<RgbaImage> read_target(AssetId image);

    // Draw calls of the last render().
    uint32_t draw_calls() const;
    // Off: every sprite image in a texture of its own, one draw per run of
    // one image, as tests compare the batched picture with.
    void set_sprite_arrays(bool on);

    // GPU objects alive, for tests of cache upkeep: images with a GPU copy
    // (own texture or array layer), meshes, and arrays holding sprite images.
    size_t texture_count() const;
    size_t mesh_count() const;
    size_t sprite_array_count() const;

    struct State;

private:
    GlRenderer();
    std::unique_ptr<State> s_;
};

}  // namespace vask
