// The kf area's rowing minigame. The actors play it: the player's controller
// reports hits, lost lives, the win and the loss as player calls. The scene
// sets the river up with its rowing loop, keeps the water layer still while
// the view scrolls, scores hits with a growing combo and sends the follow-on
// scripts "kfmgb01" (won) and "kfmglose" (lost).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct RowingState {
    std::optional<ObjectId> player_object;  // the first object that is the player's actor
    std::optional<ObjectId> water;
    bool player_busy = false;  // the player's field 1056 was set at the last update
};

class RowingGame final : public BasicSceneLogic {
public:
    RowingGame();

    const RowingState& state() const { return s_; }
    RowingState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    void update(EngineHost& host, float dt_ms) override;
    bool motion_frozen() const override;
    // 50 points and 25 more for every hit of the running combo.
    void score_hit(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void on_lose(EngineHost& host) override;

private:
    RowingState s_;
};

std::unique_ptr<SceneLogic> new_kfmgb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
