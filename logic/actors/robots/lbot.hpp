// LBOT: spiders and jellies that walk their actor scripts' paths (mode 0 with
// a proximity loop) or are released and chased about by the lasso scene
// (mode 2). The LABP player tests contact with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

#include "logic/actors/world.hpp"

namespace vask {

class LbotController final : public CharController {
public:
    LbotController(float speed, const Actor& actor, int16_t param1, int16_t param2)
        : speed(speed),
          start_x(actor.position.x),
          start_y(actor.position.y),
          start_heading(static_cast<int16_t>(actor.heading)),
          kind(param1),
          record_value(param2)
    {
    }

    float speed;                                     // 1688
    float start_x, start_y;                          // 1696, 1700: where go_idle puts it back
    int16_t start_heading;                           // 1704
    float export_a = 0, export_b = 0, export_c = 0;  // 1600, 1604, 1608: written by scenes, only reported
    int16_t kind;                                    // 1692: 0 "spider", otherwise "robojelly"
    int16_t record_value;                            // 1694
    uint8_t move_sound = 0;                          // 1706: mode 2 walking loop playing
    bool ready = false;

    std::type_index type_id() const override { return typeid(LbotController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_finished(ActorWorld& w, EngineHost& host, size_t row) override;
    std::string walk_anim_name(bool) const override { return "walk"; }
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t, float) override { return false; }

    // The walking loop's name for this kind of robot.
    std::string_view move_sound_name() const { return kind != 0 ? "robojelly" : "spider"; }
};

// The actor's controller when it is an LbotController; null for any other
// kind and while the controller is taken out. The row must be in range.
LbotController* lbot_controller(ActorWorld& w, size_t row);
const LbotController* lbot_controller(const ActorWorld& w, size_t row);

}  // namespace vask
