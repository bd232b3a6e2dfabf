// Flow steps: one line of a verb and its arguments ("scene menu01", "script
// trans3 world01", "movie mintro") that hotspots, menus, scripts, the logic and
// the movie player send to change scenes, start scripts and play movies. Only
// the flow carries them out.
#pragma once

#include <string_view>

#include "engine/flow/requests.hpp"

namespace vask {

class App;
class World;

// Carries out one step at once.
void run_flow_step(World& world, std::string_view step);

// Systems (Update, every state, in this order).
void drain_flow_steps(World& world);
void apply_pending_scene(World& world);

// Adds GameStatePlugin, registers FlowStep, inserts MovieRequest and the two systems.
struct FlowPlugin {
    void build(App& app) const;
};

}  // namespace vask
