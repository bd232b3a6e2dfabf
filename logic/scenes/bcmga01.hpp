// The bc area's jumping minigame. A PLAY player jumps from ledge to ledge; its
// controller plays the game and reports points, lives, collectibles, the win
// and the loss as player calls, which the logic runner carries out. The scene
// sets the player and the HUD up and turns clicks and the action key into jumps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

class JumpGame final : public BasicSceneLogic {
public:
    JumpGame();

    std::optional<ObjectId> player_object() const { return player_object_; }

    void enter(EngineHost& host) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    // 25 points and one more in the streak; every fifth adds streak / 5 x 25.
    void score_hit(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;

private:
    std::optional<ObjectId> player_object_;
};

std::unique_ptr<SceneLogic> new_bcmga01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
