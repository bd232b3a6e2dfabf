// BBOT: the patrollers that cross the screen in groups (mode 0), the throwers
// that walk between two limits and throw a fan of three shots (mode 1), and
// the robots that fall to their death below a line (mode 2).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "logic/actors/world.hpp"

namespace vask {

class BbotController final : public CharController {
public:
    BbotController(float speed, int16_t param1, int16_t param2) : speed(speed), upper_y(param1), lower_y(param2) {}

    std::optional<ObjectId> shot_sprite;  // mode 1: the shot's sprite
    float walk_carry = 0;                 // 1688
    float speed;                          // 1696
    float fuse = 0;                       // 1712: seconds before a thrown shot shows
    std::array<float, 2> throw_dir{};     // the shot's direction (x, y)
    std::array<float, 2> shot_pos{};      // the shot's logic position
    uint32_t shot_frames = 0;             // frames since the shot showed
    float phase_timer = 0;                // 1736: seconds left in a wait
    int16_t walk_dir = 0;                 // 1692: mode 0 0 left 1 right; mode 1 0 down 1 up
    int16_t upper_y;                      // 1700: mode 1 upper limit; mode 0 the robot's group
    int16_t lower_y;                      // 1702: mode 1 lower limit
    int16_t phase = 0;                    // 1704: mode 1 throw cycle 0..6
    int16_t side = 0;                     // 1706: 1 in the right half
    int16_t stop_mark = 0;                // mode 0: the group that stands (set_bbot_counters)
    bool shot_armed = false;              // 1708: a shot is thrown, waiting or flying
    bool shot_flying = false;             // the shot shows and moves
    bool ready = false;

    std::type_index type_id() const override { return typeid(BbotController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    std::string walk_anim_name(bool) const override { return "walk"; }
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t, float) override { return false; }
};

// Once: mode 1 makes its shot sprite and picks its phase, side, speed and first turn.
void setup_bbot(BbotController& c, ActorWorld& w, EngineHost& host, size_t row);

// Every actor whose controller is a BbotController, in actor order.
std::vector<size_t> bbot_controller_indices(const ActorWorld& w);
// Stores value as every BBOT's stop_mark: the patrol group of that number stands.
void set_bbot_counters(ActorWorld& w, int16_t value);

}  // namespace vask
