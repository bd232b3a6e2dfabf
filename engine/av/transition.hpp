// Screen transitions: two black bars, 640 x 240 logic pixels each, slide in
// from above and below to cover the screen, its 64-line letterbox strips or
// nothing. Also the overlay camera that draws them (render layer 31) and its
// fit to the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/window.hpp"

namespace vask {

class App;
class World;
class Commands;

// The kinds as the script command `transition` names them ("letterbox",
// "black", "closehalf", "close", "open", "openhalf").
enum class TransitionKind : uint8_t { Letterbox = 0, Black = 1, CloseHalf = 2, Close = 3, Open = 4, OpenHalf = 5 };

// "Letterbox", "Black", "CloseHalf", ... (how a kind is logged).
std::string_view transition_kind_name(TransitionKind kind);

// The script word, ASCII case ignored; anything else (blanks, "nextscene") is none.
std::optional<TransitionKind> parse_transition_kind(std::string_view word);

// Logic y of the upper edge of each bar; a bar covers y .. y + 240.
inline constexpr float kUpperOut = -240.0f, kLowerOut = 480.0f;
inline constexpr float kUpperLetterbox = -176.0f, kLowerLetterbox = 416.0f;
inline constexpr float kUpperClosed = 0.0f, kLowerClosed = 240.0f;

// The bars' state. `bar_state` is handed to the scene logic, so its numbers are
// fixed: 0 idle, 1 closing to the letterbox, 2 closing, 3 opening, 4 opening to
// the letterbox, 5 closed and holding before the close is reported.
struct TransitionBars {
    std::optional<uint64_t> last_tick_ms;  // game clock at the previous tick, whole ms
    std::optional<float> upper_y;          // none: no upper bar
    std::optional<float> lower_y;          // none: no lower bar
    float hold_ms = 0.0f;                  // time spent covering the screen in state 5
    uint8_t bar_state = 0;
};

// Marks a bar sprite: 0 the lower bar, 1 the upper bar.
struct Bar {
    uint8_t which = 0;
};

// The end of a movement when no script took the "transition" signal:
// 1 half closed, 2 closed (after the hold), 3 opened, 4 half opened.
struct TransitionDone {
    uint32_t code = 0;
};

// Marks the one camera that draws layer 31 over everything else.
struct OverlayCamera {};

inline constexpr uint32_t kOverlayLayer = 31;
inline constexpr int kOverlayCameraOrder = 10;
inline constexpr float kBarDepth = 850.0f;

// --- The bars as a pure model -------------------------------------------------------------------

// The position and state changes of starting `kind` (no log).
void start_bars(TransitionBars& bars, TransitionKind kind);

// One tick at game-clock time `now_ms`: moves the bars a quarter pixel per
// millisecond since the previous tick (at most 100 ms counted) and returns the
// completion code when a movement ends in this tick (bar_state is then 0).
std::optional<uint32_t> tick_bars(TransitionBars& bars, uint64_t now_ms);

// The game clock's elapsed seconds as whole milliseconds (negative gives 0, too
// large the largest value).
uint64_t clock_ms(double elapsed_secs);

// --- World operations ---------------------------------------------------------------------------

// Logs DEBUG "transition {}" and starts the kind.
void start_transition(World& world, TransitionKind kind);
// True while bar_state is not 0; false without the resource.
bool transition_active(World& world);

// Update, Playing, before the script set: ticks the bars on the game clock and
// reports an end as the "transition" signal, else as TransitionDone.
void tick_transition(World& world);
// Keeps the two bar sprites where the bars are, spawning a missing one.
void sync_transition_bars(World& world, Commands& commands);
// The opening transition the previous scene asked for (take_opening_transition):
// 1..4 start CloseHalf, Close, Open or OpenHalf. Scene activation calls it.
void next_scene_transition(World& world);
// OnEnter(Playing), after the scene loads (and its activation has run): a
// request still there belongs to a scene that did not load, which opens
// without bars; the request is dropped so no later scene inherits it.
void drop_opening_transition(World& world);
// OnExit(Playing): the bars back to their default.
void reset_transition_bars(World& world);

// --- Overlay camera -----------------------------------------------------------------------------

// Startup: the overlay camera (2D, order 10, no clear, layer 31 only, centred on
// the 640 x 480 logic space).
void spawn_overlay_camera(World& world);

// World units per logical pixel so that all of 640 x 480 fits the window:
// max(640 / w, 480 / h) of the logical size. None for a window with no area
// (minimised), which keeps the previous scale.
std::optional<float> overlay_scale(const WindowResolution& resolution);

// Update, every state: writes overlay_scale into the overlay camera's
// orthographic projection; nothing unless exactly one window exists.
void fit_view_to_window(World& world);

// Registers the bars, TransitionDone, the overlay camera and the systems above.
struct TransitionPlugin {
    void build(App& app) const;
};

}  // namespace vask
