// The side-on player of the lead character's three minigames, chosen by the
// actor's mode: 0 jumps from platform to platform (the 29th landing wins),
// 1 climbs a wall between ladders and crevices, 2 descends along ropes and
// strafes from rope to rope.
#pragma once

#include <cstdint>

#include "logic/actors/players/player.hpp"

namespace vask {

class PlayController final : public PlayerController {
public:
    enum JumpState : uint16_t {
        kNone = 0,
        kTakeOff = 1,
        kRising = 2,
        kFalling = 3,
        kLanded = 4,
        kHurt = 5,
        kGameOver = 6
    };
    enum StrafeState : int16_t { kStill = 0, kStrafing = 1, kMissed = 2, kOntoRope = 3 };

    std::type_index type_id() const override { return typeid(PlayController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    float get_field(uint16_t key) const override;
    bool set_field(uint16_t key, float value) override;

    void action_key(ActorWorld& w, EngineHost& host, size_t row) override;
    void strafe(ActorWorld& w, EngineHost& host, size_t row, int32_t direction) override;
    void click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;
    void scroll_by(ActorWorld& w, EngineHost& host, size_t row, float dx, float dy) override;
    void key_action(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;
    void rope_release(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;

    bool on_platform = false;
    ObjectId platform = 0;  // the FORM the player stands on
    bool lost_grip = false;
    ObjectId crevice = 0;  // the CREV that made him fall
    bool on_ladder = false;
    ObjectId ladder = 0;
    bool on_rope = false;
    ObjectId rope = 0;
    float timer = 0;              // key 1692: edge timer (s) in mode 0, climb carry in modes 1 and 2
    float motion_carry = 0;       // key 1700: fractional pixels of the jump, fall and edge moves
    uint16_t jump_state = kNone;  // key 1022
    uint16_t said_once = 0;       // key 1058: the situation's one-time comment was played
    int16_t edge_side = 0;        // key 1688: 0 middle, 1 near the right edge, 2 near the left edge
    int16_t rise_left = 0;        // key 1696: pixels of the rise, fall or edge slide still to move
    uint16_t landings = 0;        // key 1704
    int16_t checkpoint_x = 0, checkpoint_y = 0, checkpoint_scroll_y = 0;
    int16_t strafe_state = kStill;  // key 1732
    int16_t strafe_rope_x = -1;     // key 1734: x of the rope being strafed to
    int16_t progress_steps = 0;     // key 1736: 150-pixel steps already scored

private:
    void jump(ActorWorld& w, EngineHost& host, size_t row);
    void jump_phase_step(ActorWorld& w, EngineHost& host, size_t row);
    void land(ActorWorld& w, EngineHost& host, size_t row);
    void restart_life(ActorWorld& w, EngineHost& host, size_t row);
    void jump_motion(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void strafe_motion(ActorWorld& w, float dt, size_t row);
    void mode_one_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void mode_two_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void strafe_anim_ended(ActorWorld& w, EngineHost& host, size_t row, bool left);
    void pick_up_check(ActorWorld& w, EngineHost& host, size_t row);
    void play_voice_variant(EngineHost& host, const char* name, int32_t count, const char* bank);
};

}  // namespace vask
