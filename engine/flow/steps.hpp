// Flow steps: one line of a verb and its arguments ("scene menu01", "script
// trans3 world01", "movie mintro") that hotspots, menus, scripts, the logic
// and the movie player send to change scenes, start scripts and play movies.
// Only the flow carries them out. Also the boot chain of logo movies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/vfs.hpp"
#include "platform/media.hpp"

namespace vask {

class App;
class World;

// The message carrying one flow step; its value is the step's text.
struct FlowStep {
    std::string text;
};

struct MovieRequest {
    std::optional<std::string> requested;  // the movie to start
    bool boot_chain = true;                // the logo movies are still running
    bool over_scene = false;               // the requested movie plays over the running scene
};

// Carries out one step at once.
void run_flow_step(World& world, std::string_view step);

// Systems (Update, every state, in this order).
void drain_flow_steps(World& world);
void apply_pending_scene(World& world);

// The step after a boot movie ends; clears boot_chain at the chain's end or on a skip.
std::string next_boot_step(MovieRequest& request, std::string_view finished, bool skipped);

// What happens after a movie outside the boot chain ends.
void on_movie_finished(World& world, std::string_view finished);

// Adds GameStatePlugin, registers FlowStep, inserts MovieRequest and the two systems.
struct FlowPlugin {
    void build(App& app) const;
};

// The window the game opens: its title at 1280 x 960 physical pixels, scale 1.
Window game_window();

// The application as the entry builds it: the platform's default plugins
// (windowed or headless), AppState starting in Intro, a black clear colour,
// GameFolder from the folder search, the fifteen game plugins in their order,
// the start-up camera, and the pack carried by the executable as Vfs (logging
// "game data: {}").
void assemble_game(App& app, MediaBackend backend, std::optional<Vfs> pack);

}  // namespace vask
