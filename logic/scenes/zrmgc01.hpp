// The zr area's soda alley: the ZRPL player follows the pointer at the near
// end of an alley and throws sodas up it. Can phases (three rolling cans) and
// robot phases (one wave of three "alleybot" robots) alternate; a soda knocks
// a robot out (25 points, the wave's third 50) or smashes a can (10), and a
// robot or can that touches the player hits it. With the strong powerup the
// player runs wild and knocks everything over by touch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/player_calls.hpp"
#include "logic/scene_logic.hpp"
#include "logic/scenes/zrmg_alley.hpp"

namespace vask {

// A sprite the alley moves itself: a rolling can, a can's explosion or a thrown soda.
struct AlleySprite {
    std::optional<ObjectId> sprite;
    float x = 0, y = 0;
    bool on = false;  // can: rolling; explosion: shown; soda: flying
};

enum class AlleyPhaseKind { Robot, Can };

struct SodaAlleyState {
    std::array<std::optional<size_t>, 4> robot_slots{};  // rows of "alleybot" 0..3, looked up on first use
    SodaStock stock;
    std::array<AlleySprite, 3> cans{};
    std::array<AlleySprite, 3> can_blasts{};
    std::array<AlleySprite, 3> sodas{};
    float can_interval = 0, can_clock = 0;    // s
    float wave_interval = 0, wave_clock = 0;  // s
    std::array<int16_t, 3> blast_playing{};
    int16_t phase = 0;  // even: cans, odd: robots
    int16_t phase_count = 0;
    int16_t wave_knocks = 0;
    int16_t lives_seen = 5;
    bool canroll_playing = false, robowalk_playing = false;
    bool player_hit = false;
};

class SodaAlley final : public BasicSceneLogic {
public:
    SodaAlley();

    const SodaAlleyState& state() const { return s_; }
    SodaAlleyState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    bool motion_frozen() const override;
    // 25 points when no life was lost since the last bonus.
    void score_hit(EngineHost& host) override;
    void lose_life(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void leave(EngineHost& host) override;
    void resume_anims(EngineHost& host) override;
    void intro_ended(EngineHost& host) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

    // The throw of a click or action key.
    void throw_soda(EngineHost& host);

private:
    void apply_call(EngineHost& host, const PlayerCall& call);
    void refill(EngineHost& host);
    void scroll_back(EngineHost& host);
    void alley_step(EngineHost& host, ActorWorld& w, float dt_ms);
    void soda_step(EngineHost& host, ActorWorld& w, size_t i, float dt_ms);
    void soda_hit_test(EngineHost& host, ActorWorld& w, size_t i);
    void launch_wave(EngineHost& host, ActorWorld& w);
    void robot_step(EngineHost& host, ActorWorld& w, size_t j, float dt_ms);
    void spawn_can(EngineHost& host, ActorWorld& w);
    void can_step(EngineHost& host, ActorWorld& w, size_t i, float dt_ms);
    void loop_sounds(EngineHost& host, const ActorWorld& w);
    void hit_player(EngineHost& host, ActorWorld& w, std::string_view anim);
    void knock_out(EngineHost& host, ActorWorld& w, size_t j);
    void smash_can(EngineHost& host, size_t i);
    void explode_can(EngineHost& host, size_t i);
    void phase_step(EngineHost& host, AlleyPhaseKind kind);
    void update_visibility(EngineHost& host, ActorWorld& w, size_t row);
    std::optional<size_t> robot_row(ActorWorld& w, size_t slot);
    bool robot_active(const ActorWorld& w, size_t slot) const;

    SodaAlleyState s_;
};

std::unique_ptr<SceneLogic> new_zrmgc01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
