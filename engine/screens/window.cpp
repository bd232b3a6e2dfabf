/*
 * Keeps the window in step with the game: its title, its full-screen mode, the system pointer and
 * the area the cameras draw into. The functions work on the primary window and leave quietly when
 * a resource or window they need does not exist yet, so they can run every frame from startup. The
 * title is the one with memory, a WindowTitleAttempt that ends its work after one try.
 */
#include "engine/screens/window.hpp"

#include <algorithm>
#include <vector>

#include "engine/files/text_tables.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/window.hpp"

namespace vask {

std::optional<Viewport> letterbox_viewport(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0) return std::nullopt;
    const uint64_t w_full = width, h_full = height;
    uint64_t w = w_full, h = h_full;
    // Cross-multiplied, so the ratio test needs no division. 1920x1080 is too wide (4320 < 5760)
    // and becomes 1440 wide at x 240; 1280x1024 is too tall and becomes 960 high at y 32. The
    // 64-bit values keep the products from overflowing.
    if (h_full * 4 < w_full * 3) {
        w = h_full * 4 / 3;
    } else {
        h = w_full * 3 / 4;
    }
    Viewport vp;
    vp.x = static_cast<uint32_t>((w_full - w) / 2);
    vp.y = static_cast<uint32_t>((h_full - h) / 2);
    // A very thin window can round a side down to 0, as 1x1000 does for the height, so each side
    // is held at 1 or more.
    vp.width = static_cast<uint32_t>(std::max<uint64_t>(w, 1));
    vp.height = static_cast<uint32_t>(std::max<uint64_t>(h, 1));
    return vp;
}

void set_window_title(World& world, WindowTitleAttempt& attempt)
{
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs || attempt.done) return;
    // Set only once the Vfs exists, so earlier frames do not use up the try. From here on an empty
    // text or a missing window also ends it for good.
    attempt.done = true;
    const LineFile lines = read_text_file_lines(*vfs, "Text/errors", text_key(world));
    if (lines.empty() || lines.front().empty()) return;
    const std::optional<Entity> window = primary_window(world);
    if (!window) return;
    world.get<Window>(*window).title = lines.front();
}

void toggle_fullscreen(World& world)
{
    const auto* keys = world.get_resource<const ButtonInput<KeyCode>>();
    if (!keys) return;
    if (!keys->any_pressed({KeyCode::AltLeft, KeyCode::AltRight})) return;
    // Enter must be newly pressed, or holding the keys would switch the mode back and forth every
    // frame.
    if (!keys->any_just_pressed({KeyCode::Enter, KeyCode::NumpadEnter})) return;
    const std::optional<Entity> entity = primary_window(world);
    if (!entity) return;
    Window& window = world.get<Window>(*entity);
    window.mode = window.mode == WindowMode::Windowed ? WindowMode::BorderlessFullscreen : WindowMode::Windowed;
}

void system_cursor_visibility(World& world)
{
    const auto* state = world.get_resource<const State<AppState>>();
    if (!state) return;
    const bool visible = state->get() == AppState::Intro || state->get() == AppState::Launcher;
    for (const Entity e : world.query<const Window>().with<PrimaryWindow>().entities()) {
        // Read through const first, so the window is accessed for writing only when the value
        // really changes.
        if (world.get<const Window>(e).cursor.visible != visible) world.get<Window>(e).cursor.visible = visible;
    }
}

void letterbox_cameras(World& world)
{
    const std::optional<Entity> window = primary_window(world);
    const auto* state = world.get_resource<const State<AppState>>();
    if (!window || !state) return;
    std::vector<Entity> cameras;
    world.query<const Camera>().each([&](Entity e, const Camera& camera) {
        if (!camera.target) cameras.push_back(e);  // an empty target is the window
    });
    const AppState s = state->get();
    // These screens use the whole window, so a viewport left over from the game is removed.
    if (s == AppState::Intro || s == AppState::Launcher || s == AppState::Loading) {
        for (const Entity e : cameras)
            if (world.get<const Camera>(e).viewport) world.get<Camera>(e).viewport.reset();
        return;
    }
    const WindowResolution& res = world.get<const Window>(*window).resolution;
    const std::optional<Viewport> vp = letterbox_viewport(res.physical_width, res.physical_height);
    if (!vp) return;
    for (const Entity e : cameras)
        if (world.get<const Camera>(e).viewport != vp) world.get<Camera>(e).viewport = vp;
}

void add_window_systems(App& app)
{
    // The attempt lives in the lambda's own capture and so lasts from frame to frame; that is why
    // the lambda is mutable.
    app.add_systems(Update, system("set_window_title", [attempt = WindowTitleAttempt{}](
                                                           World& world) mutable { set_window_title(world, attempt); })
                                .also(system("toggle_fullscreen", toggle_fullscreen))
                                .also(system("system_cursor_visibility", system_cursor_visibility)));
    app.add_systems(PostUpdate, system("letterbox_cameras", letterbox_cameras).before(kPropagateTransforms));
}

}  // namespace vask
