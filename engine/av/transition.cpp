/*
 * Closes and opens the picture with two black bars and tells the scene logic when a movement has
 * ended. Starting a transition only changes the shared TransitionBars: positions where none exist
 * yet, and a bar_state. While the game is playing, each Update first ticks that state from the
 * game clock and then copies the positions to the bar sprites, so the sprites show the same
 * frame's step. The sprites sit on a layer of their own, drawn by an overlay camera whose scale
 * follows the window.
 */
#include "engine/av/transition.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/script_status.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr std::string_view kTransitionLog = "vask::transition";

struct KindInfo {
    std::string_view word;
    std::string_view name;
    float upper, lower;  // where the bars are placed when they have no position yet
    uint8_t starts;      // the bar_state it begins; 0: it only places the bars
};
// Indexed by the numeric value of TransitionKind, so the rows must stay in the enum's order; the
// parser also turns a row's index back into the kind.
constexpr std::array<KindInfo, 6> kKinds{{
    {"letterbox", "Letterbox", kUpperLetterbox, kLowerLetterbox, 0},
    {"black", "Black", kUpperClosed, kLowerClosed, 0},
    {"closehalf", "CloseHalf", kUpperOut, kLowerOut, 1},
    {"close", "Close", kUpperOut, kLowerOut, 2},
    // With no bars yet this begins from a black screen: how a new scene opens.
    {"open", "Open", kUpperClosed, kLowerClosed, 3},
    {"openhalf", "OpenHalf", kUpperClosed, kLowerClosed, 4},
}};

// One bar edge moved by k pixels (k >= 0) up (+1) or down (-1) in logic y.
// Positions live as whole 16-bit numbers, so a step is truncated toward zero;
// a frame with time that would leave the bar where it was moves it one pixel,
// or the bars would stall when frames are shorter than 4 ms.
float move_edge(float p, double k, int direction)
{
    const int16_t from = saturating_cast<int16_t>(p);
    // Summed as a double, so a large step cannot wrap before the cast brings it into the 16-bit
    // range.
    const double sum = static_cast<double>(from) + k * direction;
    int16_t to = saturating_cast<int16_t>(sum);
    // A 2 ms frame gives k = 0.5: from 10 going up, 10.5 is cut back to 10, so the edge is put on
    // 11. With k = 0 it stays where it is.
    if (k > 0.0 && to == from) to = saturate_int<int16_t>(int32_t{from} + direction);
    return static_cast<float>(to);
}

}  // namespace

std::string_view transition_kind_name(TransitionKind kind)
{
    const auto i = static_cast<size_t>(kind);
    return i < kKinds.size() ? kKinds[i].name : std::string_view("?");
}

std::optional<TransitionKind> parse_transition_kind(std::string_view word)
{
    const std::string lower = to_ascii_lower(word);
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (lower == kKinds[i].word) return static_cast<TransitionKind>(i);
    return std::nullopt;
}

// --- Pure model ---------------------------------------------------------------------------------

void start_bars(TransitionBars& bars, TransitionKind kind)
{
    const auto i = static_cast<size_t>(kind);
    // A value cast from outside the enum would read past the table, so it is ignored.
    if (i >= kKinds.size()) return;
    // Already letterboxed: nothing starts and nothing will be reported.
    if (kind == TransitionKind::CloseHalf && bars.upper_y == kUpperLetterbox && bars.lower_y == kLowerLetterbox) return;
    const KindInfo& info = kKinds[i];
    // An existing position is kept, so a movement started in the middle of another goes on from
    // where the bars stand. Only an edge without a position takes the table's value.
    if (!bars.upper_y) bars.upper_y = info.upper;
    if (!bars.lower_y) bars.lower_y = info.lower;
    // A kind that only places bars leaves a running movement as it is.
    if (info.starts != 0) bars.bar_state = info.starts;
}

uint64_t clock_ms(double elapsed_secs)
{
    return saturating_cast<uint64_t>(elapsed_secs * 1000.0);
}

std::optional<uint32_t> tick_bars(TransitionBars& bars, uint64_t now_ms)
{
    const std::optional<uint64_t> prev = bars.last_tick_ms;
    // Recorded even while idle; otherwise the first step of a new movement would count the idle
    // time before it.
    bars.last_tick_ms = now_ms;
    if (bars.bar_state == 0) return std::nullopt;

    // The first tick and a clock that went backwards count as 0 ms. The cap limits a step after a
    // long frame to 25 pixels. At 16 ms a frame the bars move 4 pixels, so a full close over 240
    // pixels takes 60 ticks.
    const uint64_t dt = prev && now_ms > *prev ? std::min<uint64_t>(now_ms - *prev, 100) : 0;
    const double k = static_cast<double>(dt) * 0.25;

    // Moves both edges toward (upper_target, lower_target); true when the lower
    // bar, which alone decides the end, sits on its target.
    auto slide = [&](int upper_dir, float upper_target, float lower_target) {
        if (bars.upper_y) {
            const float moved = move_edge(*bars.upper_y, k, upper_dir);
            // The bars mirror each other: +1 closes, with the upper edge growing and the lower one
            // shrinking. The clamp stops an edge on its target, and one already beyond it is put
            // there at once.
            bars.upper_y = upper_dir > 0 ? std::min(moved, upper_target) : std::max(moved, upper_target);
        }
        if (!bars.lower_y) return false;
        const float moved = move_edge(*bars.lower_y, k, -upper_dir);
        bars.lower_y = upper_dir > 0 ? std::max(moved, lower_target) : std::min(moved, lower_target);
        // The exact comparison works because the clamp stores the target value itself.
        return *bars.lower_y == lower_target;
    };
    auto report = [&](uint32_t code) {
        // Idle before the code leaves this function, so whoever reacts to the end can start the
        // next transition without having it overwritten.
        bars.bar_state = 0;
        return std::optional<uint32_t>(code);
    };

    switch (bars.bar_state) {
        case 1:
            if (slide(+1, kUpperLetterbox, kLowerLetterbox)) return report(1);
            break;
        case 2:
            if (slide(+1, kUpperClosed, kLowerClosed)) {
                // The arrival frame counts as the first part of the hold.
                bars.bar_state = 5;
                // Assigned rather than added, which also clears what an earlier close left behind.
                bars.hold_ms = static_cast<float>(dt);
            }
            break;
        case 3:
            if (slide(-1, kUpperOut, kLowerOut)) return report(3);
            break;
        case 4:
            if (slide(-1, kUpperLetterbox, kLowerLetterbox)) return report(4);
            break;
        case 5:
            bars.hold_ms += static_cast<float>(dt);
            // With 16 ms ticks the hold starts at 16 and passes 250 at 256, on the fifteenth tick
            // after arrival. Only then is the close reported.
            if (bars.hold_ms > 250.0f) return report(2);
            break;
        default:
            break;
    }
    return std::nullopt;
}

// --- World operations ---------------------------------------------------------------------------

void start_transition(World& world, TransitionKind kind)
{
    log_debug(kTransitionLog, "transition {}", transition_kind_name(kind));
    start_bars(world.resource<TransitionBars>(), kind);
}

bool transition_active(World& world)
{
    const auto* bars = world.get_resource<const TransitionBars>();
    return bars && bars->bar_state != 0;
}

void tick_transition(World& world)
{
    const auto* clock = world.get_resource<const Time<Virtual>>();
    // Without a clock the time stays 0, so the bars do not advance.
    const uint64_t now = clock ? clock_ms(clock->elapsed_secs_f64()) : 0;
    const std::optional<uint32_t> code = tick_bars(world.resource<TransitionBars>(), now);
    if (!code) return;
    // An end goes out once: as the signal if a script takes it, otherwise as the message.
    if (signal_script(world, "transition")) return;
    world.write_message(TransitionDone{*code});
}

void sync_transition_bars(World& world, Commands& commands)
{
    const TransitionBars& bars = world.resource<const TransitionBars>();
    auto edge = [&](uint8_t which) { return which == 0 ? bars.lower_y : bars.upper_y; };
    // Logic y grows downwards and world y upwards, and a sprite is placed by its centre, half of
    // 240 below the bar's upper edge. The closed upper bar at 0 lands on -120, the closed lower
    // one at 240 on -360.
    auto centre = [](float y) { return glm::vec3(320.0f, -(y + 120.0f), kBarDepth); };
    // Looked up anew on each run, so a bar that has a position but no sprite gets one, and an
    // existing sprite is never doubled.
    bool have_lower = false, have_upper = false;
    world.query<const Bar, Transform>().each([&](const Bar& bar, Transform& transform) {
        (bar.which == 0 ? have_lower : have_upper) = true;
        const std::optional<float> y = edge(bar.which);
        // Without a position the bar waits out of sight below the screen.
        transform.translation = y ? centre(*y) : glm::vec3(320.0f, -600.0f, kBarDepth);
    });
    auto spawn = [&](uint8_t which, float y) {
        Sprite sprite;
        sprite.color = Color::black();
        sprite.custom_size = glm::vec2(640.0f, 240.0f);
        commands.spawn(SceneEntity{}, Bar{which}, std::move(sprite), Transform::from_translation(centre(y)),
                       RenderLayers::layer(kOverlayLayer));
    };
    if (bars.lower_y && !have_lower) spawn(0, *bars.lower_y);
    if (bars.upper_y && !have_upper) spawn(1, *bars.upper_y);
}

void next_scene_transition(World& world)
{
    const uint16_t v = take_opening_transition(world);
    // The request counts from 1 while CloseHalf is 2 in the enum, hence the shift: 1 becomes
    // CloseHalf and 4 becomes OpenHalf. Other values start nothing.
    if (v >= 1 && v <= 4) start_transition(world, static_cast<TransitionKind>(v + 1));
}

void drop_opening_transition(World& world)
{
    if (const uint16_t v = take_opening_transition(world); v != 0)
        log_debug(kTransitionLog, "opening transition {} dropped: the scene did not load", v);
}

void reset_transition_bars(World& world)
{
    // The last tick time goes too, so the first tick of the next game counts 0 ms, and without
    // positions no bar is spawned.
    world.resource<TransitionBars>() = TransitionBars{};
}

// --- Overlay camera -----------------------------------------------------------------------------

void spawn_overlay_camera(World& world)
{
    Camera camera;
    camera.order = kOverlayCameraOrder;
    // Clearing here would wipe the picture that the cameras before this one have drawn.
    camera.clear_color = ClearColorConfig::none();
    world.spawn(OverlayCamera{}, std::move(camera), Camera2d{}, Projection{OrthographicProjection{}},
                RenderLayers::layer(kOverlayLayer), Transform::from_xyz(320.0f, -240.0f, 0.0f));
}

std::optional<float> overlay_scale(const WindowResolution& resolution)
{
    // Checked before the divisions below, which a window without area would turn into infinities.
    if (resolution.physical_width == 0 || resolution.physical_height == 0) return std::nullopt;
    const float sx = 640.0f / resolution.width();
    const float sy = 480.0f / resolution.height();
    // The larger quotient makes both sides fit: a 1280 x 720 window gives 0.5 and about 0.667, and
    // 0.667 shows the full 480 lines with room to spare at the sides.
    const float scale = std::fmax(sx, sy);  // a NaN quotient yields the other
    if (!std::isfinite(scale) || scale <= 0.0f) return std::nullopt;
    return scale;
}

void fit_view_to_window(World& world)
{
    const std::vector<Entity> windows = world.query<const Window>().entities();
    if (windows.size() != 1) return;
    const std::optional<float> scale = overlay_scale(world.get<const Window>(windows.front()).resolution);
    if (!scale) return;
    world.query<Projection>().with<OverlayCamera>().each([&](Projection& projection) {
        if (OrthographicProjection* ortho = projection.orthographic()) ortho->scale = *scale;
    });
}

void TransitionPlugin::build(App& app) const
{
    app.init_resource<TransitionBars>();
    app.add_message<TransitionDone>();
    app.add_systems(Startup, system("spawn_overlay_camera", spawn_overlay_camera));
    app.add_systems(Update, system("fit_view_to_window", fit_view_to_window));
    app.add_systems(OnExit(AppState::Playing), system("reset_transition_bars", reset_transition_bars));
    app.add_systems(OnEnter(AppState::Playing),
                    system("drop_opening_transition", drop_opening_transition).after(frame::kLoadScene));
    // The order matters: the tick comes first so the sprites do not lag a frame, and both precede
    // the script set, so scripts see the bar_state of this frame.
    app.add_systems(
        Update, chain(system("tick_transition", tick_transition), system("sync_transition_bars", sync_transition_bars))
                    .before(frame::kScriptSet)
                    .run_if(in_state(AppState::Playing)));
}

}  // namespace vask
