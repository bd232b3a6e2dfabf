// The SDL window with its OpenGL context and renderer: created from the
// primary Window's settings, pumps system events into input and messages, keeps
// the window in step with the component, and draws each frame.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/entity.hpp"
#include "platform/keycodes.hpp"
#include "platform/window.hpp"

namespace vask {

class World;
class GlRenderer;

class SdlWindow {
public:
    // Opens the window (hidden when `hidden`) with a GL 3.3 core context and
    // the renderer. None, with the reason in `error`, when any step fails.
    static std::unique_ptr<SdlWindow> open(const Window& settings, bool hidden, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    GlRenderer& renderer();
    // Physical drawable size and the factor between it and window coordinates.
    void query_size(uint32_t& width, uint32_t& height, float& scale) const;

    // Frame hook: system events to InputQueue, Window and messages.
    void pump_events(World& world, Entity window);
    // Applies changes of the Window component (title, mode, pointer).
    void apply_settings(const Window& w);
    // Draws the world's RenderFrame, saves requested screenshots, swaps.
    void draw(World& world);
    // For a window nobody sees (a driver that shows nothing): its frames are
    // drawn only when a screenshot reads them, or when they build on the one
    // before; an image's camera that stopped meanwhile has its last pass
    // drawn then. Uploads go on every frame.
    void draw_only_when_read(bool on);

    struct Impl;

private:
    SdlWindow();
    std::unique_ptr<Impl> impl_;
};

// Resource owning the open window.
struct SdlWindowResource {
    std::shared_ptr<SdlWindow> window;
    Entity entity;
};

// The key at an SDL scancode (Unidentified for keys the game does not name).
KeyCode key_from_scancode(int scancode);

// True when a GL 3.3 core context can be made here (tests skip otherwise).
bool gl_context_available();

}  // namespace vask
