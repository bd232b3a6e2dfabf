// Operations several game scenes share: the end of a puzzle level, the
// follow-up of a finished stage, the actor output a scene takes for itself,
// depth restacking of item and powerup boxes, scrolling with the players, and
// small list helpers.
//
// The scene operations most scenes share need nothing from here: SceneLogic's
// default bodies are the shared ones (restart, input_blocked, on_win, on_lose,
// lose_life, scroll_by, the two reactions and the two end-dialog answers), so
// a scene keeps them by not overriding, and extends one by calling it
// qualified (SceneLogic::lose_life(host)). A puzzle's level win is
// round_scene_on_win (logic/base.hpp); the rows of the BBOT robots are
// actor_indices_with_tag (logic/actors/world.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// ---- puzzles ----

// A puzzle's finish: lost outside the puzzle mode is the standard loss (lives
// 0, then SceneLogic's own on_lose body, whatever the scene overrides);
// otherwise, lost in the puzzle mode (lives 0) or won, the current level is
// completed as round_scene_on_win does.
void puzzle_finish(SceneLogic& scene, EngineHost& host, bool won);

// The follow-up of a completed stage, once the scene's messages are over:
// round_over cleared and the revealed item hidden; after stage 1 or 2 the bars
// close (the scene lays out the next stage on their closing); after stage 3
// the result is recorded and the flow goes to trivia_scene (Story on, by
// "script trans2") or to load_scene ("script trans3").
void finish_puzzle_stage(SceneBase& base, EngineHost& host, std::string_view trivia_scene, std::string_view load_scene);
// The staged puzzles end after their third stage.
bool level_three_finished(const SceneBase& base);

// ---- actors ----

// Takes the actor world's animation ends, robot calls and player calls out of
// its output, in order; script commands and actor events stay queued for the
// engine. Empty when no actor world is at hand.
std::vector<ActorOutput> drain_actor_outputs(EngineHost& host);

// Restacks the shown powerup boxes ("PRUP") by the screen y of their middle
// and the shown props ("PROP") by the screen y of their lower edge, so lower
// objects are drawn in front. Tags compare without ASCII case.
void update_flagged_scene_objects(EngineHost& host);

// The scroll of scenes whose players follow the view: the actor world (when
// at hand) learns the view offset and every player actor moves by (dx, dy);
// then effect sprites and a floating score move as in the standard scroll,
// without the point hook (the players have moved already).
void scroll_scene_with_players(SceneBase& base, EngineHost& host, int32_t dx, int32_t dy);

// ---- lists ----

// Keeps, in order, the shown objects whose first state flag is set.
void retain_flagged_objects(std::vector<ObjectInfo>& objects);

// The slots k = (i + s) mod 15 whose flag is 0, for i from `first` up to
// `end` (excluded) in order, with s = max(start, 0): the free slots from slot
// s on, continuing at slot 0 after slot 14.
std::vector<size_t> free_item_slots(int16_t start, std::span<const int16_t, 15> flags, int32_t first, int32_t end);

}  // namespace vask
