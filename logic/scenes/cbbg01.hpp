// The robot-head chopping game of the cb area: twelve heads pop out of their
// holes at random and the player chops them with the left or the right hand
// before they sink. A round lasts 30 seconds; its hits score +10 each and its
// misses -10 each. A large enough net gain starts a faster round, otherwise
// the game ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kChopHeads = 12;
inline constexpr size_t kChopLeftHand = 12;   // slot of "hand2"
inline constexpr size_t kChopRightHand = 13;  // slot of "hand1"
inline constexpr size_t kChopStars = 14;

// Phases: 0 round about to start, 1 ready, 2 a swing runs, 3 bonus tally,
// 4 penalty tally, 5 round won, 6 game over shown, 7 ended.
inline constexpr int16_t kChopStarting = 0;
inline constexpr int16_t kChopReady = 1;
inline constexpr int16_t kChopSwing = 2;
inline constexpr int16_t kChopBonus = 3;
inline constexpr int16_t kChopPenalty = 4;
inline constexpr int16_t kChopRoundWon = 5;
inline constexpr int16_t kChopGameOver = 6;
inline constexpr int16_t kChopEnded = 7;

struct ChopState {
    std::array<std::optional<ObjectId>, 15> slots{};  // heads 0..11, hands, stars
    std::array<int16_t, kChopHeads> head_state{};     // 0 down, 1 up
    std::array<float, kChopHeads> head_timer{};       // s until it pops up (down) or sinks (up)
    float tick_time = 0;                              // s toward the next clock tick
    float tally_time = 0;                             // s toward the next tally step
    float up_time = 1.0f;                             // s a popped head stays up
    float wait_divisor = 6.0f;
    int16_t time_left = 0;  // s of the round
    int16_t phase = kChopStarting;
    int16_t hand = 0;  // 0 left, 1 right
    int16_t chop_x = 0, chop_y = 0;
    bool chop_hit = false;
    int16_t hits = 0, misses = 0;
    int16_t bonus_total = 0, penalty_total = 0;
};

class ChopGame final : public BasicSceneLogic {
public:
    ChopGame();

    const ChopState& state() const { return s_; }
    ChopState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void draw_hud(EngineHost& host, std::vector<HudDrawItem>& list) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    void chop(EngineHost& host, int32_t x, int32_t y);
    bool calm(EngineHost& host) const;
    float new_wait(EngineHost& host) const;
    void swing_step(EngineHost& host);
    void hit_head(EngineHost& host, size_t head, const ObjectRect& bounds);
    void clock_step(EngineHost& host, float s);
    void heads_step(EngineHost& host, float s);

    ChopState s_;
};

std::unique_ptr<SceneLogic> new_cbbg01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
