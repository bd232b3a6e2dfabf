// The cb area's switch puzzle: eight switches drive a row of arms in front of
// a door. When the switches form one of the level's patterns the next arm
// swings into place and QJ steps onto it; each pattern works once per level.
// Three levels of four, four and six arms, each awarding one of the area's
// items; QJ leaves through the door after each.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kSwitchCount = 8;
inline constexpr size_t kSwitchPatterns = 14;

enum class ArmState : int16_t { Hidden = 0, Waiting = 1, Done = 2 };

enum class SwitchPhase : int16_t {
    Revealing = 0,  // the level's arms appear one by one
    Taking = 1,     // the switches answer
    ArmMoving = 3,  // an arm swings, QJ walks on
    Complete = 4,   // every arm of the level is done
};

struct SwitchState {
    std::array<ArmState, kSwitchCount> arm_state{};
    std::array<int16_t, kSwitchCount> switch_on{};  // 1 on
    float step_time = 0.1f;                         // s to the next reveal or phase step
    std::array<int16_t, kSwitchPatterns> solution_used{};
    int16_t wrong_toggles = 0;  // toggles since the last pattern that formed none
    SwitchPhase puzzle_phase = SwitchPhase::Revealing;
    int16_t current_arm = 0;  // 1..8
    int16_t last_solution = -1;
    int16_t arms_done = 0;
};

// The pattern of the level's row (level 2 and above use the last) that the
// switches form and that is still unused; none otherwise.
std::optional<size_t> match_switch_pattern(const SwitchState& state, int16_t level);
// The arms (1..8) a level shows.
std::span<const int16_t> level_arms(int16_t level);

class SwitchPuzzle final : public BasicSceneLogic {
public:
    SwitchPuzzle();

    const SwitchState& state() const { return s_; }
    SwitchState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    // A switch hotspot: a is the switch, 1..8.
    void script_function(EngineHost& host, int32_t a, int32_t b) override;
    void update(EngineHost& host, float dt_ms) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view name) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    bool finished() const override;
    void on_win(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    void on_transition(EngineHost& host, uint32_t code) override;
    int32_t poll_bars_request(EngineHost& host) override;

    // Hides everything, then shows the level's arms and all switches, QJ at the start.
    void setup_level(EngineHost& host);

private:
    void toggle_switch(EngineHost& host, int32_t n);
    void play_numbered_sound(EngineHost& host, std::string_view name);
    std::optional<size_t> first_waiting_arm(EngineHost& host);  // 1..8
    bool qj_walking(EngineHost& host);
    void reveal_step(EngineHost& host, float dt_ms);
    void arm_step(EngineHost& host, float dt_ms);
    void next_level_behind_bars(EngineHost& host);

    SwitchState s_;
};

std::unique_ptr<SceneLogic> new_cbpuza01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
