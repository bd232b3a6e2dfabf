// Flow steps: one line of a verb and its arguments ("scene menu01", "script
// trans3 world01", "movie mintro") that hotspots, menus, scripts, the logic and
// the movie player send to change scenes, start scripts and play movies. Only
// the flow carries them out.
#pragma once

#include <string_view>

#include "engine/core/flow_requests.hpp"

namespace vask {

class App;
class World;

// Carries out one step, as written in the game's data, at once.
void run_flow_step(World& world, std::string_view step);

// The steps engine code takes, without text to parse: each logs and traces as
// its written form would ("event scene menu01"). A name is one word, as in a
// written step.
void flow_scene(World& world, std::string_view name);
void flow_movie(World& world, std::string_view name);
void flow_script(World& world, std::string_view name, std::string_view second = {});
void flow_exit(World& world);

// Carries out one step message at once, written or in parts.
void run_flow(World& world, const FlowStep& step);

// Systems (Update, every state, in this order).
void drain_flow_steps(World& world);
void apply_pending_scene(World& world);

// Adds GameStatePlugin, registers FlowStep, inserts MovieRequest and the two systems.
struct FlowPlugin {
    void build(App& app) const;
};

}  // namespace vask
