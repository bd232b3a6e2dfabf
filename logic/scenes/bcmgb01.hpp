// The bc area's climbing minigame. The climber, the player's character,
// climbs a wall while rocks fall from above; a rock that strikes it makes it
// lose its grip and bounces off. The climbing, the score and the lives are
// reported by the actors as player calls; the scene drops the rocks, detects
// the strikes, scores hits with a streak bonus and sends the follow-on scripts
// "bcmgb01" (won) and "bcmglose" (lost).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// The first scene object that is the player's box or character.
std::optional<ObjectId> first_flagged_object(const std::vector<ObjectInfo>& objects);

struct FallingRock {
    std::optional<ObjectId> sprite;  // none until the slot's first drop
    float x = 0, y = 0, z = 0;
    int16_t width = 0, height = 0;
    bool falling = false;
};

// The climber's controller fields the scene reads and writes.
inline constexpr uint16_t kClimberFreezeField = 1712;
inline constexpr uint16_t kClimberReleaseField = 1716;
inline constexpr uint16_t kClimberJumpField = 1022;
// What the scene writes into the jump field on a strike: hurt and falling.
inline constexpr int32_t kClimberStruck = 5;

struct ClimbState {
    std::optional<ObjectId> climber;
    std::array<FallingRock, 3> rocks{};
    float rock_interval = 2.0f;  // s between drops
    float rock_clock = 0;        // s since the last drop
    float bounce_clock = 0;      // s in the current bounce phase
    // 0 none; 1 rising off to the right, 2 to the left; 3 and 4 falling back.
    int16_t bounce_phase = 0;
    int16_t bounce_rock = -1;
    bool climber_flag_a = false;  // field 1712 set at the last update
    bool climber_flag_b = false;  // field 1716 set at the last update
};

class FallingRocksGame final : public BasicSceneLogic {
public:
    FallingRocksGame();

    const ClimbState& state() const { return s_; }
    ClimbState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    // 25 points a hit; every fifth hit in a row adds a further streak / 5 x 25.
    void score_hit(EngineHost& host) override;
    // Also stops and hides the falling rocks.
    void lose_life(EngineHost& host) override;
    bool motion_frozen() const override;
    void leave(EngineHost& host) override;
    void resume_anims(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void on_lose(EngineHost& host) override;

private:
    void drop_rock(EngineHost& host);
    void move_rock(EngineHost& host, size_t slot, float dt_ms, float fall_speed);
    void strike_test(EngineHost& host, size_t slot);

    ClimbState s_;
};

std::unique_ptr<SceneLogic> new_bcmgb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
