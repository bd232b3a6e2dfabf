// The player of the DG area's minigames: mode 0 the flag game (walk freely,
// swipe at GBOT robots, carry flags between bases), mode 2 the coin game
// (carry coins to a drop; walking into a GBOT starts the boxing scene),
// mode 3 rowing sideways toward the pointer, mode 10 the boxing fight. Other
// modes walk like 0 and 2 without the games. Without a scene logic the
// player walks as a plain walker.
#pragma once

#include <cstdint>
#include <optional>

#include "logic/actors/players/player.hpp"

namespace vask {

class DgplController final : public PlayerController {
public:
    DgplController() = default;
    // The life-reset point and heading from the actor as built.
    explicit DgplController(const Actor& a);

    std::type_index type_id() const override { return typeid(DgplController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    // Carrying a coin or a flag changes the walking and idle animations.
    void start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t key, float value) override;

    void action_key(ActorWorld& w, EngineHost& host, size_t row) override;
    void attack(ActorWorld& w, EngineHost& host, size_t row) override;
    void run_step(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y) override;
    void halt(ActorWorld& w, EngineHost& host, size_t row) override;
    void setup(ActorWorld& w, EngineHost& host, size_t row) override;
    void click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;
    void steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y) override;
    void key_action(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;

    bool at_base = false;
    ObjectId base_id = 0;            // the LADD base directly ahead, while at_base
    float attack_timer = 0;          // key 1696: seconds until the attack is resolved
    float start_x = 0, start_y = 0;  // keys 1700, 1704: where a life restarts
    uint16_t start_heading = 0;      // key 1708
    int16_t walk_phase = -1;         // key 1688: the sliding move's side
    int16_t attack_kind = 0;         // key 1690: 0 none, 1 boxing punch, 2 swipe
    int16_t coins = 0;               // key 1692: 1 carrying a coin, 2 carrying one the scene gave
    int16_t flag = 0;                // key 1694: the carried flag's number
    bool rowing_sound = false;       // key 1710: "row1" loops
    bool rearm = true;               // key 1711: the next base exchange is allowed
    bool boxing_requested = false;   // the coin game asked for the boxing scene

private:
    bool gated(const ActorWorld& w, EngineHost& host, size_t row) const;
    void start_attack(ActorWorld& w, EngineHost& host, size_t row, bool punch);
    void resolve_attack(ActorWorld& w, EngineHost& host, size_t row);
    void walk(ActorWorld& w, EngineHost& host, size_t row, float v, float dt);
    void rowing_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void boxing_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void stand(ActorWorld& w, EngineHost& host, size_t row);
    void life_reset(ActorWorld& w, EngineHost& host, size_t row);
    void flag_game(ActorWorld& w, EngineHost& host, size_t row);
    void coin_game(ActorWorld& w, EngineHost& host, size_t row);
    void powerup_pick_up(ActorWorld& w, EngineHost& host, size_t row);
};

DgplController* dgpl_controller_mut(ActorWorld& w, size_t row);

// The first GBOT robot that shows (visible, not hidden or frozen, on screen)
// and whose centre lies closer to (x, y) than its reach: its radius + 10 in
// the coin game (mode 2), its radius - 10 otherwise.
std::optional<size_t> gbot_near(const ActorWorld& w, float x, float y, int16_t mode);

}  // namespace vask
