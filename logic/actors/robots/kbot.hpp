// KBOT: the gators that patrol and bite (mode 0), the bobbing robots (mode 1)
// and the paddlers that float up or down at the player (mode 2). The KELP
// player reads the bite state and position to decide on bites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

#include "logic/actors/world.hpp"

namespace vask {

class KbotController final : public CharController {
public:
    KbotController(float speed, int16_t param1, int16_t param2) : speed(speed), mode_flag(param1), attack_played(param2)
    {
    }

    float speed;                 // 1692
    float reach = 0;             // 1700: mode 2, horizontal distance at which it starts
    float delay = 0;             // 1704: 2..4 after setup; only reported
    float snap_time = 0;         // 1708: seconds since the bite started
    float travel = 320;          // 1716: mode 0, pixels left in this direction
    int16_t direction = 0;       // 1688: mode 0, 0 walks right, 1 left
    int16_t mode_flag;           // 1696: mode 0 decision taken; mode 2 floats down when set
    int16_t attack_played;       // 1698: mode 2 attack animation started
    int16_t bite_state = 0;      // 1712: 0 none, 1 started, 2 jaws closing, 3 over, 4 roaring
    int16_t sounds_started = 0;  // 1058: mode 2 paddle sounds started
    bool ready = false;

    std::type_index type_id() const override { return typeid(KbotController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    std::string walk_anim_name(bool) const override { return "walk"; }
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t, float) override { return false; }
};

// Once: the gator's speed, the paddler's reach and speed, the bobber's idle phase.
void setup_kbot(KbotController& c, ActorWorld& w, EngineHost& host, size_t row);

}  // namespace vask
