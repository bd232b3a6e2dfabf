// The kf area's swinging minigame. A KELP player swings from rope to rope; its
// controller plays the game and reports points, lives, collectibles, the win
// and the loss as player calls, which the logic runner carries out. The scene
// sets the player and the HUD up and gives QJ's voice to the end dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

class SwingGame final : public BasicSceneLogic {
public:
    SwingGame();

    std::optional<ObjectId> player_object() const { return player_object_; }

    void enter(EngineHost& host) override;
    // 25 points and one more in the streak; every fifth adds streak / 5 x 25.
    void score_hit(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    std::optional<ObjectId> player_object_;  // the object named "qj"
};

std::unique_ptr<SceneLogic> new_kfmga01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
