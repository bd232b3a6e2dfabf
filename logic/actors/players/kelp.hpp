// The player of the KF area's minigames, a flat sprite: mode 0 swings from
// vine to vine, mode 1 rows a boat through rocks, gates and gators, mode 2
// flies a helicopter through a scrolling cave. Other modes only walk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "logic/actors/players/player.hpp"

namespace vask {

class KelpController final : public PlayerController {
public:
    enum VineState : int16_t { kHanging = 0, kFlying = 1, kWalkingOff = 2, kBitten = 3 };

    std::type_index type_id() const override { return typeid(KelpController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t key) const override;

    void action_key(ActorWorld& w, EngineHost& host, size_t row) override;
    void scroll_by(ActorWorld& w, EngineHost& host, size_t row, float dx, float dy) override;
    void setup(ActorWorld& w, EngineHost& host, size_t row) override;
    void click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;
    void alt_click(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;
    void key_action(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event) override;

    std::optional<size_t> hit_gator;               // rowing: the gator whose bite sank the boat
    std::array<std::optional<ObjectId>, 3> vines;  // the objects named "vine", occurrences 0..2
    std::optional<ObjectId> sunk_on;               // rowing: the rock the boat hit
    size_t vine_index = 0;                         // key 1694: the vine the player hangs on
    std::pair<float, float> frame_delta{};         // position change to the vine's next frame
    std::pair<float, float> frame_start{};         // position at the start of this vine frame
    float scroll_carry = 0;                        // rowing and chopper: fraction of the drift
    int32_t vine_frame = -1;                       // key 1692: the vine frame the position was computed for
    float frame_time = 0;                          // seconds in the current vine frame
    float frame_period = 0;                        // seconds per vine frame
    float step_carry = 0;                          // sub-steps of the flight and the walk-off
    float arc = 0;                                 // flight parameter, 200 at the release
    float release_y = 0;
    float score_mark = 6150.0f;  // key 1776: chopper x below which the next Score comes
    int32_t last_cheer = 2;
    int16_t screamed = 0;           // key 1058
    int16_t grip = 280;             // key 1748: vine top to hands, in pixels
    int16_t vine_state = kHanging;  // key 1752
    int16_t vines_caught = 0;       // key 1764
    uint16_t swing_side = 0;        // key 1772: selects the swing animations ending in b
    bool crashed = false;           // key 1056: out of play until a restart
    bool climbing = false;          // key 1750: chopper climb button held

private:
    // Vines.
    void vine_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    bool hang(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void fly(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void catch_vine(ActorWorld& w, EngineHost& host, size_t row, size_t next, ObjectId vine, int16_t distance);
    void release(ActorWorld& w, EngineHost& host, size_t row);
    bool release_allowed(const ActorWorld& w, EngineHost& host, size_t row) const;
    void gator_bite_test(ActorWorld& w, EngineHost& host, size_t row);
    // Shared.
    void pick_up_test(ActorWorld& w, EngineHost& host, size_t row);
    void lose_life(ActorWorld& w, EngineHost& host, size_t row);
    void restart(ActorWorld& w, EngineHost& host, size_t row);
    // Vehicles.
    void rowing_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void sink(ActorWorld& w, EngineHost& host, size_t row, float dt);
    void crash_boat(ActorWorld& w, EngineHost& host, size_t row, std::optional<ObjectId> rock,
                    std::optional<size_t> gator);
    void chopper_step(ActorWorld& w, EngineHost& host, size_t row, float dt);
    bool cave_hit(const ActorWorld& w, EngineHost& host, size_t row, bool tall) const;
    bool gator_hit(const ActorWorld& w, size_t row) const;
    void chopper_restart(ActorWorld& w, EngineHost& host, size_t row);
};

}  // namespace vask
