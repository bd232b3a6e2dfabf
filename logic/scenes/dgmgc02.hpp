// The boxing fight the coin game (dgmgc01) starts when a robot catches the
// player: the player's fighter "vrills" against the robot "scurvybot", two
// energy bars on the canvas, a bell, punches, a knock-out, and 2.5 seconds
// later the way back to the coin game with the result in game variable 492
// (1 won, 2 lost). The coin game's saved state passes through untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// The actor rows of the two fighters.
struct Fighters {
    std::optional<size_t> player;  // "vrills"
    std::optional<size_t> robot;   // "scurvybot"
};

struct BoxingState {
    Fighters fighters;
    CanvasRect player_bar{23, 10, 169, 32};
    CanvasRect robot_bar{471, 10, 617, 32};
    float fight_end_time = 0;  // s; counts down after a knock-out
    int16_t player_energy = 100;
    int16_t robot_energy = 100;
    int16_t fight_level = 0;  // game variable 492 as the coin game left it
    bool bell_rung = false;
};

// The bars drawn for the two energies: the left one shrinks toward its left
// edge, the right one toward its right edge; an empty bar is not drawn.
std::vector<CanvasRect> energy_bar_rects(int16_t player_energy, int16_t robot_energy);

class BoxingGame final : public BasicSceneLogic {
public:
    BoxingGame();

    const BoxingState& state() const { return s_; }
    BoxingState& state_mut() { return s_; }
    // Whether the coin game's saved state is held for the way back.
    bool holds_coin_game() const { return saved_coin_game_ != nullptr; }

    void enter(EngineHost& host) override;
    void leave(EngineHost& host) override;
    // The end dialog's play again: the same fight, with the coin game held on.
    void restart(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void draw_hud(EngineHost& host, std::vector<HudDrawItem>& list) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view anim) override;

    // The fight's handlers, with the borrowed world.
    void player_hit(ActorWorld& w, EngineHost& host);
    void robot_hit(ActorWorld& w, EngineHost& host);
    void player_call(ActorWorld& w, EngineHost& host, const PlayerCall& call);
    void fighter_down(ActorWorld& w, EngineHost& host, std::string_view anim);

    static constexpr uint32_t kPunchLanded = 0x432A80;
    static constexpr uint32_t kPunchMissed = 0x432CE0;
    static constexpr uint32_t kBoxerHalted = 0x432D80;

private:
    void set_up_fighters(ActorWorld& w, EngineHost& host);
    void draw_bars(EngineHost& host);
    bool knocked_out() const { return s_.player_energy < 1 || s_.robot_energy < 1; }

    BoxingState s_;
    BoxedLogicObject saved_coin_game_;
    bool restart_requested_ = false;
};

// The steps that reach the fighters through the borrowed actor world; each
// answers whether a world was at hand.
bool dgmgc02_player_steer(const SceneBase& b, EngineHost& host, int32_t x, int32_t y);
// The frame's drain of the world's output: animation ends, the robot's
// punches and the player's calls go to the fight; the rest stays queued.
bool dgmgc02_drain_output(BoxingGame& scene, EngineHost& host);
bool dgmgc02_idle_fighters(EngineHost& host, const Fighters& fighters);
// A punch, unless a fighter is missing or already hit.
bool dgmgc02_player_attack(EngineHost& host, const Fighters& fighters, const SceneBase& b);

std::unique_ptr<SceneLogic> new_dgmgc02_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
