/*
 * Owns the SDL window with its OpenGL context and carries data between it and the world. open
 * builds the video system, window, context and renderer in that order, and Impl's destructor takes
 * them down in reverse. pump_events turns SDL events into queued input, messages and Window
 * changes, while apply_settings sends changed Window settings the other way; both keep the
 * `applied` copy current so that neither echoes the other. draw renders the world's RenderFrame,
 * serves screenshots, swaps and paces, and can put drawing off until a frame is read.
 */
#include "platform/sdl/sdl_backend.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/files.hpp"
#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/ecs.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/mesh.hpp"
#include "platform/render_frame.hpp"
#include "platform/render_gl.hpp"
#include "platform/screenshot.hpp"
#include "platform/time.hpp"

namespace vask {

// Maps the physical key position, not the letter printed on it. The four ranges add an offset to
// the first key, which needs both enums to run in the same order: SDL_SCANCODE_C is 2 past A and
// gives KeyA + 2.
KeyCode key_from_scancode(int sc)
{
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (sc - SDL_SCANCODE_A));
    // SDL numbers 0 after 9 in both the top row and the keypad, so the zeros are left to the
    // switch.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return KeyCode::Digit0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::Numpad0;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Enter;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::NumpadEnter;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_UP:
            return KeyCode::ArrowUp;
        case SDL_SCANCODE_DOWN:
            return KeyCode::ArrowDown;
        case SDL_SCANCODE_LEFT:
            return KeyCode::ArrowLeft;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::ArrowRight;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::ShiftLeft;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::ShiftRight;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::ControlLeft;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::ControlRight;
        case SDL_SCANCODE_LALT:
            return KeyCode::AltLeft;
        case SDL_SCANCODE_RALT:
            return KeyCode::AltRight;
        case SDL_SCANCODE_LGUI:
            return KeyCode::SuperLeft;
        case SDL_SCANCODE_RGUI:
            return KeyCode::SuperRight;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equal;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::BracketLeft;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::BracketRight;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::Backquote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::NumpadAdd;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::NumpadSubtract;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::NumpadMultiply;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::NumpadDivide;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::NumpadDecimal;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return KeyCode::NumLock;
        case SDL_SCANCODE_PRINTSCREEN:
            return KeyCode::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE:
            return KeyCode::Pause;
        // Keys without a case, such as F13, still yield a value, so pump_events queues them as
        // Unidentified.
        default:
            return KeyCode::Unidentified;
    }
}

namespace {

// Buttons beyond the five known ones give nothing, and pump_events then drops the event.
std::optional<MouseButton> mouse_button(uint8_t b)
{
    switch (b) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_X1:
            return MouseButton::Back;
        case SDL_BUTTON_X2:
            return MouseButton::Forward;
        default:
            return std::nullopt;
    }
}

void set_gl_attributes()
{
    // SDL reads these when it makes the window and the context, so open must call this before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

Uint32 fullscreen_flags(WindowMode m)
{
    switch (m) {
        case WindowMode::Windowed:
            return 0;
        case WindowMode::BorderlessFullscreen:
            return SDL_WINDOW_FULLSCREEN_DESKTOP;
        case WindowMode::Fullscreen:
            return SDL_WINDOW_FULLSCREEN;
    }
    // Reached just for a value outside the enum; it counts as windowed.
    return 0;
}

// The display's refresh period; 60 Hz when the system does not say.
Duration display_period(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    // The index is negative on failure, and a mode may report a rate of 0; both leave hz at 0 and
    // fall to the default below.
    const int display = SDL_GetWindowDisplayIndex(window);
    int hz = 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = 60;
    // For example, 144 Hz gives about 6.94 ms.
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / hz));
}

}  // namespace

namespace {

// SDL tries Wayland before its offscreen fallback, and the Wayland library
// says "XDG_RUNTIME_DIR is invalid" on standard error when it has no socket
// to look for. Without either variable no compositor can be reached, so it is
// left out of the drivers SDL tries, unless a driver was asked for.
void leave_out_unreachable_wayland()
{
    // SDL_GetHint also sees the environment variable of the same name, so a driver chosen either
    // way is respected.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((asked && *asked) || SDL_getenv("WAYLAND_DISPLAY") || SDL_getenv("XDG_RUNTIME_DIR")) return;
    std::string drivers;
    bool wayland = false;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string_view name = SDL_GetVideoDriver(i);
        if (name == "wayland") {
            wayland = true;
            continue;
        }
        // Builds SDL's comma-separated list in its own order, so the remaining drivers keep their
        // priority.
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    // Takes effect at the next SDL_InitSubSystem for video, so callers run this first. The hint
    // stays set, and a second call then returns early because a driver seems to have been asked
    // for.
    if (wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// Whether a frame paints the whole window before anything else: its first
// camera into the window clears (all of the window, whatever its viewport).
bool clears_window(const RenderFrame& frame)
{
    // The first pass without a target decides: a later one that clears does not count, since the
    // earlier one has already drawn over the old picture. A frame with no window pass gives false.
    for (const CameraPass& pass : frame.passes)
        if (!pass.target) return pass.clear.has_value();
    return false;
}

}  // namespace

// Everything behind SdlWindow. The renderer lives inside the context and the context belongs to
// the window, which fixes the order of teardown. The held frame and the pending images are used
// while only_when_read is on.
struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    // The settings the real window is known to have. apply_settings compares against it, and
    // pump_events updates it when the system changes the size or focus.
    Window applied;
    // Whether the driver really accepted waiting for the display at the swap; the pacer is told so
    // after each paced frame.
    bool swap_interval_set = false;
    FramePacer pacer;
    FramePacer::Clock::time_point frame_start = FramePacer::Clock::now();
    // When on, a frame that clears the window is left undrawn unless a screenshot is due.
    bool only_when_read = false;
    // The last frame left undrawn in the window, for a frame that draws over it.
    RenderFrame held;
    // Whether `held` is a frame still owed to the window; when false its contents are stale and
    // ignored.
    bool holding = false;
    // Per image, the last undrawn pass into it with what it draws: a frame
    // that shows the image after its camera stopped needs it drawn.
    std::unordered_map<AssetId, RenderFrame> pending_images;

    // Keeps the frame's passes into images for later instead of drawing them.
    void hold_image_passes(const RenderFrame& frame, const Assets<Image>& images)
    {
        for (const CameraPass& pass : frame.passes) {
            if (!pass.target) continue;
            // One entry per image: a later pass into the same image replaces the earlier one.
            RenderFrame& f = pending_images[pass.target];
            f.clear();
            f.window_width = frame.window_width;
            f.window_height = frame.window_height;
            CameraPass& p = f.passes.emplace_back(pass);
            // The copied quads and meshes start at 0 in the new frame. A pass with quads 100 to
            // 119 becomes one with quad_first 0 and the same count of 20.
            p.quad_first = 0;
            p.mesh_first = 0;
            f.quads.assign(frame.quads.begin() + pass.quad_first,
                           frame.quads.begin() + pass.quad_first + pass.quad_count);
            f.meshes.assign(frame.meshes.begin() + pass.mesh_first,
                            frame.meshes.begin() + pass.mesh_first + pass.mesh_count);
            // Joints are copied whole, not cut to the pass, so positions within them stay as they
            // were; a pass without meshes goes without them.
            if (pass.mesh_count) f.joints = frame.joints;
        }
        // Images that have left the asset store can no longer be shown, so their passes are
        // dropped instead of piling up.
        std::erase_if(pending_images, [&](const auto& entry) { return !images.contains(entry.first); });
    }

    // Draws the held passes into images that `frame` does not draw itself.
    void draw_pending_images(const RenderFrame& frame, const Assets<Image>& images, const Assets<Mesh>& meshes)
    {
        // The frame redraws these targets itself, so the older passes into them are dropped.
        for (const CameraPass& pass : frame.passes)
            if (pass.target) pending_images.erase(pass.target);
        for (const auto& [id, f] : pending_images) renderer->render(f, images, meshes, GlRenderer::Part::Images);
        pending_images.clear();
    }

    // A window side in window units, held to what the GPU can draw.
    int window_side(uint32_t physical, float to_physical) const
    {
        // Before the renderer exists there is no known limit, so the side is held to itself.
        const uint32_t limit = renderer ? renderer->max_surface_size() : physical;
        // The limit is in pixels, so it applies before the division: 20000 pixels with a limit of
        // 16384 and a scale of 2 gives 8192 window units. At least 1, as a window needs a positive
        // size.
        return std::max(1, static_cast<int>(std::lround(std::min(physical, limit) / to_physical)));
    }

    ~Impl()
    {
        renderer.reset();  // needs the context
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // Gives back the start of the video system made in open. Without a window nothing is given
        // back here, because open has done that itself on that path.
        if (window || context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}
SdlWindow::~SdlWindow() = default;

GlRenderer& SdlWindow::renderer()
{
    // Valid for any window that open returned, since open gives null when the renderer cannot be
    // made.
    return *impl_->renderer;
}

// Returns a ready window with its context current, or null with the reason in `error`. Once the
// window exists, a failure simply returns: destroying `w` undoes whatever was built so far.
std::unique_ptr<SdlWindow> SdlWindow::open(const Window& settings, bool hidden, std::string& error)
{
    leave_out_unreachable_wayland();
    // SDL counts these starts, so this one may nest inside the start made by open_window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    set_gl_attributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) | fullscreen_flags(settings.mode);
    const float sf = settings.resolution.effective_scale_factor();
    // SDL takes window units, not pixels: 1920 physical pixels at a factor of 1.5 ask for 1280.
    // Rounded, and at least 1.
    const int width = std::max(1, static_cast<int>(std::lround(settings.resolution.physical_width / sf)));
    const int height = std::max(1, static_cast<int>(std::lround(settings.resolution.physical_height / sf)));
    w->impl_->window =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w->impl_->window) {
        error = SDL_GetError();
        // Impl's destructor skips the quit when it has neither window nor context, so the start
        // above is balanced here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
    if (!w->impl_->context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // The swap interval and the renderer both work on the current context, so this comes before
    // them.
    SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
    SDL_GL_SetSwapInterval(1);
    Impl& impl = *w->impl_;
    // Asked back instead of assumed, as a driver may refuse the interval.
    impl.swap_interval_set = SDL_GL_GetSwapInterval() != 0;
    impl.pacer.set_period(display_period(impl.window));
    impl.renderer = GlRenderer::create(error);
    if (!impl.renderer) return nullptr;
    uint32_t pw = 0, ph = 0;
    float to_physical = 1.0f;
    // The system may have given another size or scale than requested, so the limit is checked
    // against the real drawable.
    w->query_size(pw, ph, to_physical);
    const uint32_t limit = impl.renderer->max_surface_size();
    if (pw > limit || ph > limit) {
        SDL_SetWindowSize(impl.window, impl.window_side(pw, to_physical), impl.window_side(ph, to_physical));
        // Read again because the resize changed the size that set_readable_size is given below.
        w->query_size(pw, ph, to_physical);
    }
    // This driver's surface keeps the size it was made with.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen") impl.renderer->set_readable_size(pw, ph);
    SDL_ShowCursor(settings.cursor.visible ? SDL_ENABLE : SDL_DISABLE);
    // Recorded as applied, so a first apply_settings with the same values changes nothing.
    impl.applied = settings;
    return w;
}

// Gives the drawable size in pixels and the pixels per window unit, taken from the widths: a 2560
// pixel drawable on a 1280 unit window gives 2. If either width is 0 the scale is 1, so callers
// can divide by it.
void SdlWindow::query_size(uint32_t& width, uint32_t& height, float& scale) const
{
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(impl_->window, &dw, &dh);
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    width = static_cast<uint32_t>(std::max(0, dw));
    height = static_cast<uint32_t>(std::max(0, dh));
    scale = ww > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

void SdlWindow::pump_events(World& world, Entity entity)
{
    auto& queue = world.resource<InputQueue>();
    // Read without marking the window changed; written only when something differs.
    const Window* win = world.find<const Window>(entity);
    // Mouse coordinates come in window units; the game wants logical pixels.
    uint32_t pw = 0, ph = 0;
    float to_physical = 1.0f;
    query_size(pw, ph, to_physical);
    const float sf = win ? win->resolution.effective_scale_factor() : 1.0f;
    // Window units go to pixels, then to logical units. With to_physical 2, x = 100 stays 100 when
    // sf is 2 and becomes 200 when sf is 1. Both factors are read before the loop and hold for
    // this whole batch of events.
    auto logical = [&](int x, int y) {
        return glm::vec2(static_cast<float>(x) * to_physical / sf, static_cast<float>(y) * to_physical / sf);
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                world.write_message(WindowCloseRequested{entity});
                world.write_message(AppExit{0});
                break;
            case SDL_KEYDOWN:
                // A held key gives one key_down; its repeats still reach text fields, as SDL sends
                // those as text input.
                if (!ev.key.repeat)
                    queue.events.push_back(RawInput::key_down(key_from_scancode(ev.key.keysym.scancode)));
                break;
            case SDL_KEYUP:
                queue.events.push_back(RawInput::key_up(key_from_scancode(ev.key.keysym.scancode)));
                break;
            case SDL_TEXTINPUT:
                queue.events.push_back(RawInput::typed(ev.text.text));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (auto b = mouse_button(ev.button.button))
                    queue.events.push_back(ev.type == SDL_MOUSEBUTTONDOWN ? RawInput::mouse_down(*b)
                                                                          : RawInput::mouse_up(*b));
                break;
            case SDL_MOUSEMOTION:
                queue.events.push_back(RawInput::cursor_moved(logical(ev.motion.x, ev.motion.y)));
                break;
            case SDL_MOUSEWHEEL: {
                // SDL reports flipped scrolling with opposite signs, so the values are turned
                // back: y = 1 becomes -1.
                float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                queue.events.push_back(
                    RawInput::wheel(flip * static_cast<float>(ev.wheel.x), flip * static_cast<float>(ev.wheel.y)));
                break;
            }
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST: {
                        bool focused = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                        // The mutable lookup is made just when focus changes, so an idle frame
                        // does not mark the window changed.
                        if (Window* mw = world.find<Window>(entity)) mw->focused = focused;
                        impl_->applied.focused = focused;
                        world.write_message(WindowFocused{entity, focused});
                        break;
                    }
                    case SDL_WINDOWEVENT_LEAVE:
                        queue.events.push_back(RawInput::cursor_left());
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        // SDL also sends SDL_QUIT when the last window closes, so one click may
                        // write this pair of messages twice.
                        world.write_message(WindowCloseRequested{entity});
                        world.write_message(AppExit{0});
                        break;
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        // The new display may refresh at another rate, and the pacer would
                        // otherwise keep the old period.
                        impl_->pacer.set_period(display_period(impl_->window));
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    // Size after the events: resizes, full-screen switches and DPI moves.
    query_size(pw, ph, to_physical);
    // Comparing with the stored size covers every cause in one place and sends at most one
    // WindowResized per call, however many resize events came in.
    if (win && (win->resolution.physical_width != pw || win->resolution.physical_height != ph ||
                win->resolution.scale_factor != to_physical)) {
        Window& mw = world.get<Window>(entity);
        mw.resolution.physical_width = pw;
        mw.resolution.physical_height = ph;
        mw.resolution.scale_factor = to_physical;
        // Without this copy apply_settings would see a difference and ask SDL for the size the
        // window already has.
        impl_->applied.resolution = mw.resolution;
        world.write_message(WindowResized{entity, mw.resolution.width(), mw.resolution.height()});
    }
}

// Sends the settings that differ from the last applied ones to SDL, so calling it with unchanged
// settings costs a few comparisons.
void SdlWindow::apply_settings(const Window& w)
{
    Window& a = impl_->applied;
    if (w.title != a.title) SDL_SetWindowTitle(impl_->window, w.title.c_str());
    if (w.mode != a.mode) SDL_SetWindowFullscreen(impl_->window, fullscreen_flags(w.mode));
    if (w.cursor.visible != a.cursor.visible) SDL_ShowCursor(w.cursor.visible ? SDL_ENABLE : SDL_DISABLE);
    // Sizes are sent when the window was and stays windowed. In full screen, or during a switch,
    // the mode decides the size, and pump_events later reports the result.
    if (w.mode == WindowMode::Windowed && a.mode == WindowMode::Windowed &&
        (w.resolution.physical_width != a.resolution.physical_width ||
         w.resolution.physical_height != a.resolution.physical_height ||
         w.resolution.scale_factor_override != a.resolution.scale_factor_override)) {
        uint32_t pw = 0, ph = 0;
        float to_physical = 1.0f;
        // The scale is read fresh, as the window may have moved to another display; the physical
        // size is divided by it in window_side.
        query_size(pw, ph, to_physical);
        const uint32_t limit = impl_->renderer->max_surface_size();
        if (w.resolution.physical_width > limit || w.resolution.physical_height > limit)
            log_warn("vask::render", "window size {} x {} is beyond what the GPU draws; held to {} pixels a side",
                     w.resolution.physical_width, w.resolution.physical_height, limit);
        SDL_SetWindowSize(impl_->window, impl_->window_side(w.resolution.physical_width, to_physical),
                          impl_->window_side(w.resolution.physical_height, to_physical));
    }
    // Stores the size as requested, even when it was held to the limit, so the same request does
    // not warn or resize again on the next call.
    a = w;
}

void SdlWindow::draw(World& world)
{
    // Another window, such as a probe from gl_context_available, may have made its own context
    // current since the last frame.
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    const RenderFrame* frame = world.get_resource<const RenderFrame>();
    const auto* images = world.get_resource<const Assets<Image>>();
    const auto* meshes = world.get_resource<const Assets<Mesh>>();
    // Stand in when the world has no such resource, so render still gets valid references.
    static const Assets<Image> no_images;
    static const Assets<Mesh> no_meshes;
    auto* shots = world.get_resource<ScreenshotRequests>();
    const bool shot_due = shots && !shots->paths.empty();
    // Whether this frame sent the GPU anything to draw.
    bool drawn = true;
    if (frame) {
        GlRenderer& r = *impl_->renderer;
        const Assets<Image>& imgs = images ? *images : no_images;
        const Assets<Mesh>& ms = meshes ? *meshes : no_meshes;
        // Putting the frame off is allowed because it clears the window: nothing drawn before it
        // would show through. A due screenshot reads the window, so that frame is drawn.
        if (impl_->only_when_read && !shot_due && clears_window(*frame)) {
            // Uploads only: what the frame would draw waits for a frame that is read.
            r.render(*frame, imgs, ms, GlRenderer::Part::None);
            impl_->hold_image_passes(*frame, imgs);
            // A full copy, replacing any earlier held frame. One is enough, as this frame clears
            // the window and covers whatever came before it.
            impl_->held = *frame;
            impl_->holding = true;
            drawn = false;
        } else {
            // Images come first, because both the held frame and this one may show them.
            impl_->draw_pending_images(*frame, imgs, ms);
            // A frame that does not clear is drawn over the previous picture, so the held frame
            // goes in first. For example, after a clearing frame was held, a screenshot frame with
            // no window camera still shows that picture. A clearing frame needs none of this.
            if (impl_->holding && !clears_window(*frame)) r.render(impl_->held, imgs, ms, GlRenderer::Part::Window);
            r.render(*frame, imgs, ms);
            impl_->holding = false;
        }
    }
    if (shot_due) {
        uint32_t pw = 0, ph = 0;
        float s = 1.0f;
        query_size(pw, ph, s);
        // Read before the swap, after which the back buffer's contents are undefined. All paths
        // share this one read.
        RgbaImage img = impl_->renderer->read_window(pw, ph);
        for (const auto& path : shots->paths) {
            // The whole path, so a relative name says which folder it went to.
            std::error_code ec;
            const std::filesystem::path whole = std::filesystem::absolute(path, ec);
            const std::string shown = path_text(ec ? path : whole);
            if (img.empty())
                log_warn("vask::render", "screenshot {}: cannot read back {} x {} pixels", shown, pw, ph);
            else if (auto err = save_image(img, path))
                log_warn("vask::render", "screenshot {}: {}", shown, *err);
            else
                log_info("vask::render", "screenshot saved to {}", shown);
        }
        // Cleared even when saving failed, so a bad path is reported once and not tried again on
        // each frame.
        shots->paths.clear();
    }
    // With nothing drawn there is nothing new to show or to wait for, and a
    // software driver would still wake all its threads for the swap.
    if (drawn) {
        SDL_GL_SwapWindow(impl_->window);
        impl_->renderer->finish_frame();
    }
    // Fixed-step runs (VASK_FIXED_DT_MS, tests) go as fast as they can.
    const auto now = FramePacer::Clock::now();
    // A ManualClock in the world turns the pacing off.
    if (!world.get_resource<const ManualClock>()) {
        // The pacer gets the time since frame_start and whether the swap itself waits, and answers
        // when the next frame may begin; a time already past means no sleep.
        const auto next = impl_->pacer.after_frame(now, now - impl_->frame_start, impl_->swap_interval_set);
        if (next > now) std::this_thread::sleep_until(next);
        // Taken after the sleep, so the wait does not count as work of the next frame.
        impl_->frame_start = FramePacer::Clock::now();
    } else {
        impl_->frame_start = now;
    }
}

void SdlWindow::draw_only_when_read(bool on)
{
    // Switching either way forgets the frames put off so far: they will not be drawn later, even
    // if the mode is turned on again.
    impl_->only_when_read = on;
    impl_->holding = false;
    impl_->pending_images.clear();
}

// Starts the video system, describes it to `wanted`, and opens a window if that says yes. A null
// window with an empty window_error means that video did not start or that no window was wanted.
OpenedWindow open_window(const Window& settings, const std::function<bool(const VideoProbe&)>& wanted)
{
    OpenedWindow out;
    // Read before leave_out_unreachable_wayland, which may set this same hint; afterwards its list
    // would pass for a driver the user asked for.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the environment variable when set
    out.video.asked = asked && *asked;
    leave_out_unreachable_wayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        out.video.error = SDL_GetError();
        return out;
    }
    if (const char* name = SDL_GetCurrentVideoDriver()) out.video.driver = name;
    // Without a display SDL falls back to offscreen by itself.
    out.video.windowless = out.video.driver == "offscreen" || out.video.driver == "dummy";
    // The callback also runs for a windowless driver, so it can decide on one with the whole probe
    // filled in.
    if (wanted(out.video)) {
        std::string error;
        out.window = SdlWindow::open(settings, false, error);
        if (!out.window) out.video.window_error = error.empty() ? std::string("no reason given") : error;
    }
    // The window holds the video system on its own; this start was the only one.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return out;
}

// Tries the complete path with a hidden 16 x 16 window, so a renderer that cannot be built also
// gives false. The window is destroyed before this returns, and the probe's context goes with it.
bool gl_context_available()
{
    Window probe;
    probe.resolution.physical_width = 16;
    probe.resolution.physical_height = 16;
    std::string error;
    return SdlWindow::open(probe, true, error) != nullptr;
}

}  // namespace vask
