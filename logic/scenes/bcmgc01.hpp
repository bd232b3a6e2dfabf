// The bc area's climbing minigame. A PLAY player climbs and strafes between
// ropes; its controller plays the game and reports points, lives,
// collectibles, the win and the loss as player calls, which the logic runner
// carries out. The scene sets the player and the HUD up, turns clicks into the
// action key, Left and Right into strafes, and ends a climb when Up or Down is let go.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

class ClimbGame final : public BasicSceneLogic {
public:
    ClimbGame();

    std::optional<ObjectId> player_object() const { return player_object_; }
    bool up_held() const { return up_held_; }
    bool down_held() const { return down_held_; }

    void enter(EngineHost& host) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void key_up(EngineHost& host, const InputEvent& event) override;
    // Held arrows are let go, each ending the climb.
    void release_keys(EngineHost& host) override;
    // 25 points and one more in the streak; every fifth adds streak / 5 x 25.
    void score_hit(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    std::optional<ObjectId> player_object_;
    bool up_held_ = false;
    bool down_held_ = false;
};

std::unique_ptr<SceneLogic> new_bcmgc01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
