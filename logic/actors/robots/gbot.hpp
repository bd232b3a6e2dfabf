// GBOT: the robots of the DG area. Mode 0 guards the flag game and swings at
// a player in reach; mode 2 (and unknown modes) walks the coin game's paths;
// mode 3 falls down the catching game's screen; mode 10 boxes "vrills".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

#include "logic/actors/world.hpp"

namespace vask {

class GbotController final : public CharController {
public:
    GbotController(float speed, int16_t mode, int16_t param1, int16_t param2)
        : speed(speed), action_timer(mode == 10 ? 1.0f : 0.0f), record_a(param1), record_b(param2)
    {
    }

    float speed;             // 1688
    float attack_delay = 0;  // 1700: seconds before an engaged robot swings; 0 = none running
    float action_timer;      // 1704: mode 0 swing test time; mode 10 next decision
    float recovery = 0;      // 1712: seconds until a knocked-down robot gets up
    int16_t record_a;        // 1692
    int16_t record_b;        // 1694
    int16_t fall_state = 0;  // 1696: mode 3, 0 appearing 1 landed 2 falling 3 finished
    int16_t attack = 0;      // 1698: 0 idle, 1 swinging, 2 advancing, 3 retreating
    int16_t difficulty = 0;  // 1716: boxing skill, 4 counts as 3; set by the boxing scene
    bool started = false;

    std::type_index type_id() const override { return typeid(GbotController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    // Nothing while the robot is frozen (knocked down).
    void start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    std::string walk_anim_name(bool) const override { return "walk"; }
    void go_idle(ActorWorld&, EngineHost&, size_t) override {}
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t, float) override { return false; }

    // The boxing skill: difficulty with 4 counted as 3.
    int16_t skill() const { return difficulty == 4 ? int16_t{3} : difficulty; }
};

// A boxing robot that advances or retreats stops: its next decision comes in
// 0.5 s and the actor of second_row stands (unless frozen). Nothing for any
// other controller or attack state.
void gbot_break_attack(ActorWorld& w, EngineHost& host, size_t robot_row, size_t second_row);

}  // namespace vask
