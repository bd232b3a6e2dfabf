// The cb area's beam game. A LABP player crosses a lab of coloured beams drawn
// on the logic canvas while LBOT robots chase it whenever they find a path.
// The player's controller switches beams off and reports the colour; the
// scene lets those beams retract, counts the switch and shows the next line.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct ActorWorld;

struct BeamState {
    float chase_time = 0;  // s until the robots look for the player again
    float pulse_time = 0;  // s since the last pulse step
    float fade_time = 0;   // s left of the retracting beams; also their length factor
    int16_t pulse = 0;     // beam thinning in pixels: 0, 1, 2, 1, 0, ...
    int16_t fade_colour = 0;
    int16_t pulse_down = 0;  // 1 while pulse steps downward
    int16_t switches = 0;    // beam colours switched off so far
    bool canvas_on = false;
    std::vector<uint8_t> chasing;  // by actor row: the robot is chasing the player
};

// Canvas colour of a beam's colour index; only the low two bits count.
uint64_t beam_colour(int32_t index);

class BeamGame final : public BasicSceneLogic {
public:
    BeamGame();

    const BeamState& state() const { return s_; }
    BeamState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    void leave(EngineHost& host) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void score_hit(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    int32_t message_offset() const override;

    // The robots take one look for the player (the step the chase timer runs).
    void chase(ActorWorld& w, EngineHost& host);
    // Clears the canvas and draws every beam that is on or retracting.
    void draw_beams(EngineHost& host);

private:
    bool chasing(size_t row) const { return row < s_.chasing.size() && s_.chasing[row] != 0; }
    void set_chasing(size_t row, bool on);
    void take_calls(ActorWorld& w, EngineHost& host);
    void fade_step(EngineHost& host, float seconds);
    void pulse_step(float seconds);

    BeamState s_;
};

std::unique_ptr<SceneLogic> new_cbmga01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
