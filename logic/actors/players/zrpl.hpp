// The player of the ZR area's minigames. Mode 0 is the crossing game: walk
// to the top of the view past crashing BBOT cars and slippery crevices, ten
// crossings win. Mode 2 is the running game: the level scrolls, the player
// steers sideways and wins by running off the top. Other modes walk as plain
// walkers.
#pragma once

#include <cstdint>

#include "logic/actors/players/player.hpp"

namespace vask {

class ZrplController final : public PlayerController {
public:
    ZrplController() = default;
    // The life-reset point from the actor as built.
    explicit ZrplController(const Actor& a);

    std::type_index type_id() const override { return typeid(ZrplController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_finished(ActorWorld& w, EngineHost& host, size_t row) override;
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;

    void run_step(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y) override;
    void halt(ActorWorld& w, EngineHost& host, size_t row) override;
    void scroll_by(ActorWorld& w, EngineHost& host, size_t row, float dx, float dy) override;
    void setup(ActorWorld& w, EngineHost& host, size_t row) override;
    void steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y) override;

    int16_t start_x = 0, start_y = 0;  // keys 1630, 1632: where a life restarts in mode 0
    float scroll_carry = 0;            // key 1688: fraction of the run not yet applied (mode 2)
    int16_t exposed_word = 5;          // key 1694: kept for the scenes
    int16_t walk_phase = -1;           // key 1696: the sliding move's side
    uint16_t crash_timer = 0;          // nonzero while a crash plays out
    bool is_hit = false;               // key 1056: hit or crashed; blocks steering, turning and walking
    bool in_crevice = false;           // key 1698
    bool slipping = false;             // key 1699
    uint8_t exposed_flag = 0;          // key 1700: read and cleared by the scenes
    bool front_kill = false;           // key 1692

private:
    void walk(ActorWorld& w, EngineHost& host, size_t row, float v, float dt);
    void crash_test(ActorWorld& w, EngineHost& host, size_t row);
    void pick_up_check(ActorWorld& w, EngineHost& host, size_t row);
    void crevice_check(ActorWorld& w, EngineHost& host, size_t row);
    bool path_clear(const ActorWorld& w, float mx, float my) const;
    void lose_life(ActorWorld& w, EngineHost& host, size_t row);
    void game_over(ActorWorld& w, EngineHost& host, size_t row);
    void life_reset(ActorWorld& w, EngineHost& host, size_t row);
};

ZrplController* zrpl_controller_mut(ActorWorld& w, size_t row);

}  // namespace vask
