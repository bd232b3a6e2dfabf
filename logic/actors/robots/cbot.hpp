// CBOT: the clams. Mode 2 moves up and down between two limits with its
// biting loop; mode 1 only idles out of step. The PLAY player tests contact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

#include "logic/actors/world.hpp"

namespace vask {

class CbotController final : public CharController {
public:
    CbotController(float speed, int16_t param1, int16_t param2) : speed(speed), upper_y(param1), lower_y(param2) {}

    float walk_carry = 0;  // 1688
    float speed;           // 1696
    int16_t walk_dir = 0;  // 1692: 0 up, 1 down
    int16_t upper_y;       // 1700
    int16_t lower_y;       // 1702
    bool ready = false;

    std::type_index type_id() const override { return typeid(CbotController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    std::string walk_anim_name(bool) const override { return "walk"; }
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t, float) override { return false; }
};

// Once: mode 1 idles out of step, mode 2 starts its "murder" loop.
void setup_cbot(CbotController& c, ActorWorld& w, EngineHost& host, size_t row);

}  // namespace vask
