// The five player kinds (PLAY, KELP, ZRPL, DGPL, LABP): the state they share,
// the second interface through which the engine hands them input, and the
// row-level calls that reach it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "logic/actors/world.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct PlayerState {
    std::string voice;                       // the last voice line started, so comments do not talk over it
    int32_t target_x = 320, target_y = 240;  // pointer target in logic coordinates
    bool up_held = false, down_held = false;
    bool has_scene_logic = true;
};

// Input hooks of a player kind. Each receives the world, the host and the
// actor's row like the Controller operations; a hook a kind leaves alone does
// nothing. attack, run_step, key_action and rope_release have no caller in
// the engine; scenes may reach them through the kind's controller.
class PlayerHooks {
public:
    virtual ~PlayerHooks() = default;
    virtual const PlayerState& player_state() const = 0;
    virtual PlayerState& player_state_mut() = 0;
    virtual void action_key(ActorWorld&, EngineHost&, size_t) {}
    virtual void attack(ActorWorld&, EngineHost&, size_t) {}
    virtual void run_step(ActorWorld&, EngineHost&, size_t, int32_t, int32_t) {}
    virtual void strafe(ActorWorld&, EngineHost&, size_t, int32_t) {}
    virtual void halt(ActorWorld&, EngineHost&, size_t) {}
    virtual void scroll_by(ActorWorld&, EngineHost&, size_t, float, float) {}
    virtual void setup(ActorWorld&, EngineHost&, size_t) {}
    virtual void click_at(ActorWorld&, EngineHost&, size_t, const InputEvent&) {}
    virtual void alt_click(ActorWorld&, EngineHost&, size_t, const InputEvent&) {}
    virtual void steer_to(ActorWorld&, EngineHost&, size_t, int32_t, int32_t) {}
    virtual void key_action(ActorWorld&, EngineHost&, size_t, const InputEvent&) {}
    virtual void rope_release(ActorWorld&, EngineHost&, size_t, const InputEvent&) {}
};

// What the player kinds share as controllers: the players' animation start
// (footsteps for any visible player, not only "CHAR"), the walker turn, walk
// and arrival at speed 0.05, and "run"/"walk" as walking animations. Each kind
// overrides what it does itself.
class PlayerController : public Controller, public PlayerHooks {
public:
    const PlayerState& player_state() const override { return player; }
    PlayerState& player_state_mut() override { return player; }

    void start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops) override;
    bool is_player() const override { return true; }
    void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_finished(ActorWorld& w, EngineHost& host, size_t row) override;
    std::string walk_anim_name(bool running) const override { return running ? "run" : "walk"; }
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t) const override { return 0.0f; }
    bool set_field(uint16_t, float) override { return false; }

    PlayerState player;
};

// The player hooks of a controller: the kinds are tried in the order PLAY,
// KELP, ZRPL, DGPL, LABP; null for any other controller.
PlayerHooks* player_hooks(Controller& c);
bool is_player_kind_tag(std::string_view tag);

// Row-level calls: each takes the row's controller out for the call and
// answers whether a player kind took it. A row past the actors is refused.
bool actor_player_steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y);
bool actor_player_click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& click);
bool actor_player_alt_click(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& click);
bool actor_player_halt(ActorWorld& w, EngineHost& host, size_t row);
bool actor_player_action_key(ActorWorld& w, EngineHost& host, size_t row);
bool actor_player_strafe(ActorWorld& w, EngineHost& host, size_t row, int32_t direction);
bool actor_player_scroll_by(ActorWorld& w, EngineHost& host, size_t row, float dx, float dy);
// Stores whether the scene has a scene logic, then runs the kind's setup.
bool actor_player_setup(ActorWorld& w, EngineHost& host, size_t row, bool has_scene_logic);
// The arrow keys held (up, down) into the player state.
bool actor_controller_call(ActorWorld& w, size_t row, bool up_held, bool down_held);

// The same on the world's player; nothing without one.
void player_steer_to(ActorWorld& w, EngineHost& host, int32_t x, int32_t y);
void player_click_at(ActorWorld& w, EngineHost& host, const InputEvent& click);
void player_alt_click(ActorWorld& w, EngineHost& host, const InputEvent& click);
void player_halt(ActorWorld& w, EngineHost& host);
void press_player_action_key(ActorWorld& w, EngineHost& host);
void player_strafe(ActorWorld& w, EngineHost& host, int32_t direction);
// A view scroll reaches every actor with a player tag, in row order.
void scroll_players(ActorWorld& w, EngineHost& host, float dx, float dy);
// The scene start: every actor with a player tag gets has_scene_logic and its setup.
void setup_players(ActorWorld& w, EngineHost& host, bool has_scene_logic);

}  // namespace vask
