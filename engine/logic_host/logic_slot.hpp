// The current scene's logic, boxed in a main-thread-only slot, and the small
// entry points through which the user interface, the flow and the game-state
// hooks reach it. Every call takes the logic out of the world, calls it with
// a WorldEngine over the same world and puts it back, so engine code the call
// triggers finds no scene logic and never reaches the same object twice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "logic/scene_logic.hpp"

namespace vask {

class World;

struct SceneLogicSlot {
    std::unique_ptr<SceneLogic> logic;
};

// Takes the loaded logic out of the world (none when there is none); give it
// back with put_scene_logic, which replaces whatever was put in meanwhile.
std::unique_ptr<SceneLogic> take_scene_logic(World& world);
void put_scene_logic(World& world, std::unique_ptr<SceneLogic> logic);

bool scene_logic_present(World& world);
// Runs op(logic, host) with the logic out of its slot and an engine host over
// the world; nothing without a logic.
void call_scene_logic(World& world, const std::function<void(SceneLogic&, EngineHost&)>& op);
// The end dialog's answers: play again, quit.
void scene_logic_good_comment(World& world);
void scene_logic_bad_comment(World& world);
// The item popup has left the screen.
void scene_logic_dialog_result(World& world);
// Cuts the scene's end time short.
void clear_scene_base_flag(World& world);
// The user interface opens over a running game: in modes 1, 5 and 10, unless
// `a` or `b`, the game is over, finished or not yet started, the input is
// blocked briefly (not at all in the zr and bc round games) and the player halts.
void halt_player_for_ui(World& world, bool a, bool b);
// The flow step "function": the scene logic's numbered function (-1 for a missing number).
void run_scene_function(World& world, int32_t n, int32_t argument);

// The hooks logic_condition, logic_level and after_movie: the logic's
// condition (2, undecided, without a logic), its round as the level, and the
// end of a movie over the scene.
uint8_t logic_condition(World& world, int32_t a, int32_t b);
std::optional<int16_t> logic_level(World& world);
void after_movie(World& world);

}  // namespace vask
