// The media plugins: window, input, assets, rendering, UI and audio, in a
// windowed form (SDL + OpenGL + audio device) and a headless form for tests
// (no window: a recording renderer whose RenderFrame tests inspect, and a
// null audio output that advances with the real clock).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window.hpp"

namespace vask {

class App;
class SdlWindow;

enum class MediaBackend : uint8_t { Windowed, Headless };

// Asset stores (images, meshes, materials, inverse bind poses, sounds, fonts),
// the text cache and the default clear colour.
struct AssetPlugin {
    void build(App& app) const;
};

// Keyboard and mouse state, cursor, wheel and typed characters (PreUpdate).
struct InputPlugin {
    void build(App& app) const;
};

// The primary window entity; windowed, also the SDL window, its events (a
// frame hook) and its settings (Last). Windowed, it takes `opened` when the
// entry opened the window already (open_window), else opens it and stops
// the program when it cannot.
struct WindowPlugin {
    Window primary_window;
    MediaBackend backend = MediaBackend::Windowed;
    std::shared_ptr<SdlWindow> opened = nullptr;
    void build(App& app) const;
};

// Transform and visibility propagation and UI layout (PostUpdate), button
// interaction (PreUpdate), the frame's draw lists and, windowed, drawing (Render).
struct RenderPlugin {
    MediaBackend backend = MediaBackend::Windowed;
    void build(App& app) const;
};

// The mixer and sound entities (AudioSync); windowed, it opens the audio
// device and runs silent without one.
struct AudioPlugin {
    MediaBackend backend = MediaBackend::Windowed;
    void build(App& app) const;
};

// All of the above plus the time plugin when it is missing.
struct DefaultPlugins {
    Window primary_window;
    MediaBackend backend = MediaBackend::Windowed;
    std::shared_ptr<SdlWindow> opened = nullptr;  // for WindowPlugin
    void build(App& app) const;
};

// What the video system shows the game on, found as the window opens.
struct VideoProbe {
    std::string driver;          // the driver taken ("x11", "offscreen", ...); empty when none starts
    std::string error;           // why none starts
    bool windowless = false;     // a driver that shows nothing (offscreen, dummy)
    bool asked = false;          // named by SDL_VIDEODRIVER rather than fallen back to
    std::string window_error{};  // why the window did not open on the driver; empty when it did
};

// The window opened before the app is built, so that the entry can stop with
// the reason when it cannot open. The video system starts once: `wanted` sees
// the driver first and may decline the window (a run nobody would see).
struct OpenedWindow {
    VideoProbe video;
    std::shared_ptr<SdlWindow> window;  // none when declined or when it did not open
};
OpenedWindow open_window(const Window& settings, const std::function<bool(const VideoProbe&)>& wanted);

// System names other plugins may order against.
inline constexpr const char* kCollectInput = "collect_input";
inline constexpr const char* kUpdateInteractions = "update_interactions";
inline constexpr const char* kPropagateTransforms = "propagate_transforms";
inline constexpr const char* kLayoutUi = "layout_ui";
inline constexpr const char* kExtractRenderFrame = "extract_render_frame";

}  // namespace vask
