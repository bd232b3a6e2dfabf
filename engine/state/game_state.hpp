// What the game remembers from scene to scene: the game-state resource and its
// game variables. This module is the one owner of the fixed variables 480 to
// 492; other modules reach them through the functions below.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "logic/progress.hpp"

namespace vask {

class World;

inline constexpr uint16_t kVarOpeningTransition = 480;
inline constexpr uint16_t kVarFirstOption = 482;  // option i is 482 + 2 i
inline constexpr uint16_t kVarUserSlot = 490;
inline constexpr uint16_t kVarLastResult = 492;

enum class GameOption : uint8_t { Story = 0, Music = 1, Captions = 2, Sound = 3 };

struct GameState {
    std::string previous_scene;
    std::optional<std::string> pending_scene;
    std::optional<std::filesystem::path> users_path;
    std::optional<std::filesystem::path> ini_path;
    std::unordered_map<uint16_t, uint16_t> vars;
    std::array<int16_t, 4> option_values{1, 1, 1, 1};  // Story, Music, Captions, Sound
    ProgressBlock progress_block;
    int16_t user_slot = 0;
    int16_t start_point = 0;
    uint16_t scene_wait = 0;
    uint16_t focus_pause = 0;  // 3 while paused for lost focus
    bool shadows = true;
    bool scene_changing = false;
    bool unload_requested = false;

    int16_t option(GameOption o) const { return option_values[static_cast<size_t>(o)]; }
};

GameState game_state_default();

// 482..488 are the options, 490 the user slot; any other id lives in `vars`
// and reads 0 when absent.
uint16_t lookup_game_var(const GameState& state, uint16_t id);
void write_game_var(GameState& state, uint16_t id, uint16_t value);

// Nothing without GameState.
void set_var(World& world, uint16_t id, int16_t value);
// The value, then 0 in its place; 0 and no change when absent or already 0.
uint16_t take_var(World& world, uint16_t id);

// Variable 480: the opening transition the next scene starts (1..4 name one;
// any other value starts nothing). Whoever takes it first consumes it.
void request_opening_transition(World& world, int16_t value);
uint16_t take_opening_transition(World& world);

// Variable 492 as the condition language compares it.
int16_t last_game_result(const GameState& state);

}  // namespace vask
