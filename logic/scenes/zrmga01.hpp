// The zr area's boat crossing: the ZRPL boat is steered with the pointer
// across four lanes of BBOT boats. The player's controller steers, collides
// and crosses; the scene lays the lanes out again after every crossing
// scroll, rewards each crossing (100 points, 25 less for every life lost
// since the last reward), plays the harbour's horns and cars and ends the game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct BoatCrossingState {
    std::array<int16_t, 4> lane_pairs{};  // robot pair 0..4 of lanes 0..3
    float horn_interval = 0;              // s between ambient sounds
    float horn_clock = 0;                 // s since the last one
    int16_t checkpoint_lives = 5;         // lives at the last crossing reward
    uint16_t first_side = 0;              // 1: the next lane starts at the left edge, 0 the right
};

class BoatCrossing final : public BasicSceneLogic {
public:
    BoatCrossing();

    const BoatCrossingState& state() const { return s_; }
    BoatCrossingState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    // A crossing's view scroll has ended: new lanes and the crossing reward.
    void scroll_done(EngineHost& host) override;
    void score_hit(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;

    // Switches every boat robot off and lays out four new lanes.
    void layout_boat_lanes(EngineHost& host);

private:
    void crossing_reward();
    bool pause_may_end(EngineHost& host);
    // Puts the pointer (and the ZRPL target) on the player's centre, raised by `lift`.
    void aim_at_player(EngineHost& host, ActorWorld& w, float lift);

    BoatCrossingState s_;
};

std::unique_ptr<SceneLogic> new_zrmga01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
