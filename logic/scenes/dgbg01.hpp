// The rowboat game of the dg area: four fish leap in at the top of the
// screen and fall; the player steers the rowboat under them. A fish landing
// in the boat scores, one reaching the lower edge costs one of five lives.
// Every level asks for five more catches and launches the fish faster.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kFishCount = 4;

// Fish states: 0 rising, 1 jumping, 2 falling, 3 gone, -1 held (frozen after a miss or a level).
inline constexpr int16_t kFishRising = 0;
inline constexpr int16_t kFishJumping = 1;
inline constexpr int16_t kFishFalling = 2;
inline constexpr int16_t kFishGone = 3;
inline constexpr int16_t kFishHeld = -1;

struct FallingFish {
    std::optional<ObjectId> object;  // the n-th "fish01"
    float rise_speed = 0;            // pixels per ms
    float x = 0, y = 0;
    int16_t state = 0;
    bool active = false;
};

struct RowboatState {
    std::optional<ObjectId> rowboat;
    std::array<FallingFish, kFishCount> fish{};
    float spawn_interval = 0, spawn_time = 0;  // s
    float rise_speed = 0.005f;
    float interval_base = 1.5f;  // s
    float interval_min = 0.5f;   // s
    int16_t play_state = 0;      // 0 between tries, 1 playing, 2 over
    int16_t last_side = -1;
    int16_t catches = 0;
    int16_t interval_range = 5;  // whole seconds of random wait, drawn 0..range-1
    int16_t level_target = 10;
    bool missed = false;
    bool try_pending = true;
};

class RowboatGame final : public BasicSceneLogic {
public:
    RowboatGame();

    const RowboatState& state() const { return s_; }
    RowboatState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view event) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    void launch_fish(EngineHost& host, size_t i, int16_t side);
    void update_fish(EngineHost& host, size_t i, float dt_ms);
    void remove_fish(EngineHost& host, size_t i);
    void fish_caught(EngineHost& host, int16_t px, int16_t py);
    void fish_missed(EngineHost& host);
    void freeze_rising_fish(EngineHost& host);
    void fish_command(EngineHost& host, size_t i, std::string_view command, float value);

    RowboatState s_;
};

std::unique_ptr<SceneLogic> new_dgbg01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
