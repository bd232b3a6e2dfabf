// Operations on the player actor and the BBOT robots that the zr area's
// alley minigames share: the blast game (zrmgb01) and the soda alley
// (zrmgc01); the boat crossing (zrmga01) shares the scene-state copy. Each
// borrows the actor world for the call and puts it back; without one it does
// nothing and says so (false, or no value).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// A fired blast of the blast game: its wait before it shows and its flight direction.
struct BlastShot {
    float delay = 0;  // s left before the blast leaves the blower
    float dir_x = 0, dir_y = 0, dir_z = 0;
    bool active = false;  // fired and not finished: blocks firing
};

// The soda stock of the alley and its three throws in the hand.
struct SodaStock {
    std::array<std::optional<ObjectId>, 6> icons{};  // "soda01" stock sprites
    std::array<bool, 6> icon_hidden{};
    int16_t left = 6;
    std::array<bool, 3> thrown{};  // a soda is thrown in that slot
    std::array<float, 3> delay{};  // s before the thrown soda leaves the hand
};

// The eight scene values the players and robots read (and the view offset)
// copied into the actor world.
void publish_scene_state(const SceneBase& base, EngineHost& host);
// The same with the copy of intro_time replaced (the crossing writes 2.5 at its set-up and after each crossing).
void publish_scene_state(const SceneBase& base, EngineHost& host, float intro_time);

// Whether a robot shot at (x, y) strikes the ZRPL player (box x + 80 .. + 120,
// y + 105 .. + 145, lower bounds inclusive); a hit stops "rbloop", plays "Hit"
// once and leaves the player hit and frozen. skip (the strong powerup) or an
// earlier hit not yet cleared make it miss. No value without an actor world.
std::optional<bool> zrmgb01_hit_player(EngineHost& host, bool skip, float x, float y);
// The ZRPL player's hit flag; false for any other player; no value without a world.
std::optional<bool> zrpl_player_is_hit(EngineHost& host);
// One of "qjpain1".."qjpain14" (bank "qj"), remembered as the player's last voice.
bool zrpl_pain_voice(EngineHost& host);
// A robot that hit: its shot is called back and its sprite hidden.
bool reset_bbot_robot(EngineHost& host, size_t row);
// The player leaves its crazy run for the walk.
bool zrpl_end_crazyrun(EngineHost& host);
// The ZRPL player aims at (320, 280).
bool zrpl_center_target(EngineHost& host);
// Every BBOT shot sprite restarts its animation (after a pause).
bool reset_bbot_attachments(EngineHost& host);
// Fires a blast along the player's heading unless the player is busy blasting.
bool zrpl_fire_blast(EngineHost& host, BlastShot& shot);
// The player runs wild (running) or walks, with the "rbloop" loop; a hit player is left alone.
bool zrpl_set_crazyrun(EngineHost& host, bool running);
// Throws a soda from the stock into the first free slot; "empty" with no soda left.
bool zrpl_throw_can(EngineHost& host, SodaStock& stock);

// True while the strong powerup runs.
bool strong_powerup_running(const SceneBase& base);

}  // namespace vask
