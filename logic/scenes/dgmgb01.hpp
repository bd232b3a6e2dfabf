// The dg area's actor-played minigame. The player and robot controllers carry
// the whole game and report hits, lost lives, the win and the loss as player
// calls; the scene keeps the score and lives and sends the follow-on scripts
// "dgmgb01" (won) and "dgmglose" (lost).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

class ScoringShellGame final : public BasicSceneLogic {
public:
    ScoringShellGame();

    void enter(EngineHost& host) override;
    // 50 points and 10 more for every life still held.
    void score_hit(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void on_lose(EngineHost& host) override;
};

std::unique_ptr<SceneLogic> new_dgmgb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
