// OpenGL 3.3 core backend: executes a RenderFrame. Needs a current context
// (the window's or an offscreen one) for its whole life.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/assets.hpp"
#include "platform/base/image.hpp"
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

    // Uploads what changed and draws every pass, then the UI, into the window
    // framebuffer (or the image targets). Does not swap.
    void render(const RenderFrame& frame, const Assets<Image>& images, const Assets<Mesh>& meshes);

    // The window's pixels as last drawn, rows top to bottom.
    RgbaImage read_window(uint32_t width, uint32_t height);
    // A render-target image's pixels, rows top to bottom; none if not a target.
    std::optional<RgbaImage> read_target(AssetId image);

    // GPU objects alive, for tests of cache upkeep.
    size_t texture_count() const;
    size_t mesh_count() const;

    struct State;

private:
    GlRenderer();
    std::unique_ptr<State> s_;
};

}  // namespace vask
