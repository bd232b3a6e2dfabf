// Scripted inputs played into the frames at their times, and the world
// actions carried out with the whole world.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/args.hpp"

namespace vask {

class App;
class World;

struct AnchoredDebugInput {
    std::string scene;  // lower-case; empty: the previous anchored input
    float seconds = 0.0f;
    DebugInput input;
    bool warned = false;  // said that it waits for its scene to start again
};

// The schedule of scripted inputs; it only shrinks.
struct DebugInputs {
    std::vector<std::pair<float, DebugInput>> absolute;  // by time; equal times in command-line order
    std::deque<AnchoredDebugInput> anchored;             // in command-line order
    std::vector<KeyCode> keys_to_release;                // pressed by the previous frame's inputs
    std::vector<DebugAction> actions;                    // waiting for send_debug_action
    float last_anchor = 0.0f;                            // clock time the last anchored input fired
    bool release_left = false;                           // a click pressed the left button last frame
};

// Splits the parsed inputs into the absolute list (sorted, stable) and the anchored queue.
DebugInputs schedule_debug_inputs(std::vector<TimedDebugInput> inputs);

// PreUpdate, after the platform's input and before the movie player's skip
// check: releases last frame's scripted buttons, then carries out the due
// inputs: any number of moves, and at most one other input per frame.
void play_debug_input(World& world);

// Update, exclusive, before the logic runner's step: carries out the world actions.
void send_debug_action(World& world);

// The scheduled inputs that have not fired, as "Click(282, 270)@menu01+1.5",
// in schedule order. Quits are left out: once the program has ended another
// way, a later quit has nothing left to do.
std::vector<std::string> unfired_debug_inputs(const DebugInputs& inputs);

// Last: in the frame the program ends, names every input that never fired in
// one warning line, so a scripted run cannot pass on inputs that did nothing.
void report_unfired_debug_inputs(World& world);

// Inserts the schedule and registers play_debug_input, and report_unfired_debug_inputs (the plugin registers
// send_debug_action).
void install_debug_inputs(App& app, DebugInputs inputs);

}  // namespace vask
