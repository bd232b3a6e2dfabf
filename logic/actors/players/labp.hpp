// The free-walking player of the lab games. Mode 0 walks toward the pointer
// over the walk mask, collects parts, powerups and keys, opens doors, keeps
// away from crevices and shock robots, and wins at the rope; mode 1 only
// watches robots and pick-ups and restarts lives at four fixed points; other
// modes walk as plain walkers. The lasso scene also drives its animations.
#pragma once

#include <cstdint>

#include "logic/actors/players/player.hpp"
#include "logic/actors/queries.hpp"

namespace vask {

class LabpController final : public PlayerController {
public:
    LabpController() = default;
    // Restart position and heading from the actor as built.
    explicit LabpController(const Actor& a);

    std::type_index type_id() const override { return typeid(LabpController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_finished(ActorWorld& w, EngineHost& host, size_t row) override;
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;

    void steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y) override;
    void run_step(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y) override;
    void halt(ActorWorld& w, EngineHost& host, size_t row) override;
    void setup(ActorWorld& w, EngineHost& host, size_t row) override;

    bool has_goal = false;
    ObjectId goal = 0;               // the scene's first ROPE
    float start_x = 0, start_y = 0;  // keys 1700, 1704: the mode-0 restart position
    uint16_t start_heading = 0;      // key 1708
    int16_t walk_side = -1;          // key 1688: the sliding move's side
    uint16_t restart_point = 0;      // key 1696: mode 1 restart point 1..4 (0 keeps the place)
    bool scene_flag = false;         // key 1058: the lasso scene's own flag
    bool in_crevice = false;         // key 1716
    bool losing_balance = false;     // key 1717: no turning, walking, steering or halting

private:
    void move(ActorWorld& w, EngineHost& host, size_t row, float v, float dt);
    void robot_check(ActorWorld& w, EngineHost& host, size_t row);
    void pick_ups(ActorWorld& w, EngineHost& host, size_t row);
    void pick_up_key(ActorWorld& w, EngineHost& host, size_t row, const ObjectEntry& key);
    void doors_and_crevices(ActorWorld& w, EngineHost& host, size_t row);
    void restart(ActorWorld& w, EngineHost& host, size_t row);
};

// The row's controller when it is a LabpController, else null (the lasso scene uses these).
const LabpController* labp_controller(const ActorWorld& w, size_t row);
LabpController* labp_controller_mut(ActorWorld& w, size_t row);

}  // namespace vask
