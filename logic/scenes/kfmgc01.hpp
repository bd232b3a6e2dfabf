// The kf area's helicopter minigame. The player flies glimp's helicopter; the
// actors run the flight, the hazards and the pick-ups and report through
// player calls. The scene sets it up, scores hits with a bonus on every third
// hit in a row, and lets glimp comment every 5 to 9 seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct CopterState {
    std::optional<ObjectId> player_object;  // "glimpcopter"
    float comment_time = 0;                 // s until glimp's next comment
    bool first_enter = true;
    bool player_busy = false;  // the player's field 1056 was set when last asked
};

class CopterGame final : public BasicSceneLogic {
public:
    CopterGame();

    const CopterState& state() const { return s_; }
    CopterState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    bool motion_frozen() const override;
    // 25 points; every third hit in a row adds (combo / 3) x 25 more.
    void score_hit(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    void refresh_player_busy(EngineHost& host);
    void glimp_comment(EngineHost& host);
    // One pass of the key handler; false when the key only ended the intro or a message.
    bool key_pass(EngineHost& host, const InputEvent& event);

    CopterState s_;
};

std::unique_ptr<SceneLogic> new_kfmgc01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
