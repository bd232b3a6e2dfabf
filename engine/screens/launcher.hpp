// What comes before the game: the animated underwater backdrop, the intro card
// over it, and the launcher where the user picks the installed game folder and
// presses "Play". All of it runs while AppState is below Loading
// (launcher_active) and is cleared away on entering Loading.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class App;
class World;
class Commands;

// --- Backdrop scene ----------------------------------------------------------------------------

// The five launcher pictures: backdrop, critter, and bubbles of radius 2, 3 and 5.
struct LauncherArt {
    std::array<Handle<Image>, 5> images;
};

// Every sprite of the backdrop scene.
struct LauncherScene {};
struct Critter {};
struct Bubble {
    float speed = 0.0f;  // world units per second, upwards
    float phase = 0.0f;  // radians added to the sway
};

// OnEnter(Intro), before spawn_intro: the backdrop, the critter and 28 bubbles.
void spawn_launcher_scene(World& world, Commands& commands);
// OnEnter(Launcher): the same, unless a LauncherScene entity exists already.
void ensure_launcher_scene(World& world, Commands& commands);
// Update while launcher_active: bubbles rise, sway and wrap from y 500 to -500.
void animate_bubbles(World& world);
// Update while launcher_active: the critter swims to and fro, mirrored while it swims left.
void animate_critter(World& world);

// --- Intro card --------------------------------------------------------------------------------

// Seconds since the card appeared; reset on every entry into Intro.
struct IntroClock {
    float seconds = 0.0f;
};
struct IntroItem {};
struct Curtain {};
struct Title {};

// After this many seconds the card gives way to the launcher.
inline constexpr float kIntroSeconds = 5.0f;

// OnEnter(Intro): the clock, the black curtain, the title and the subtitle.
void spawn_intro(World& world, Commands& commands);
// Update in Intro: advances the clock, fades the curtain and the texts, moves
// the title, and asks for Launcher once the clock reaches five seconds.
void animate_intro(World& world);
// Update in Intro: a key or the left mouse button pressed this frame raises
// the clock to at least five seconds.
void skip_intro(World& world);
// OnExit(Intro).
void despawn_intro(World& world);

// --- Launcher ----------------------------------------------------------------------------------

struct LauncherUi {};
struct StatusText {};
enum class Action : uint8_t { ChooseFolder = 0, Play = 1, Quit = 2 };
struct PlayButton {};

struct LauncherStatus {
    std::string text;
    bool play_enabled = false;
};

// The pixel width of one line of status text.
using TextWidth = std::function<float(std::string_view)>;

// How wide a line of the status may be; with no `width`, nothing is shortened.
struct StatusFit {
    TextWidth width;
    float max_width = 0.0f;
};

// The status line: built-in data, no folder, a game folder, or a folder that
// cannot be played with `problem`, the reason (unplayable_folder_reason's). A
// path too wide for `fit` is shortened in its middle.
LauncherStatus launcher_status_text(bool embedded, const std::optional<std::filesystem::path>& folder,
                                    const std::optional<std::string>& problem, const StatusFit& fit = {});

// `text` with code points taken from its middle and replaced by "…" so that
// `width` of the result is at most `max_width` (at least the ellipsis and the
// first and last code point stay); unchanged when it fits.
std::string shorten_middle(std::string_view text, float max_width, const TextWidth& width);

// The title of the native folder picker.
inline constexpr const char* kPickerTitle = "Select the Zandor Reef Rescue game folder";

// OnEnter(Launcher): the panel with title, status line and buttons ("Choose
// game folder..." only when no game data is built in).
void spawn_launcher(World& world, Commands& commands);
// Update in Launcher: button colours on interaction changes.
void update_button_looks(World& world);
// Update in Launcher: acts on the buttons when they are pressed.
void handle_launcher_buttons(World& world, Commands& commands);
// Update in Launcher: the status line, and "Play" grey while it cannot start.
void update_status_text(World& world);
// OnEnter(Loading): despawns the launcher, the backdrop and anything left of the card.
void despawn_launcher(World& world);

// Paints the launcher pictures, inserts LauncherArt and registers the
// systems of the backdrop, the intro card and the launcher. The image asset
// store must exist.
struct LauncherPlugin {
    void build(App& app) const;
};

}  // namespace vask
