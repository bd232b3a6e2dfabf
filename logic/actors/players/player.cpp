/*
 * Carries input and scene events to whichever player kind sits in an actor row. A row-level call
 * checks the row, takes its controller out, finds the PlayerHooks side of it and runs one hook,
 * answering whether a player kind was there. The calls without a row forward to w.player and drop
 * that answer, while scrolling and setup pick their rows by tag. The pointer target and the
 * scene-logic flag go into the shared PlayerState before the hook runs, so the hook already reads
 * the new values.
 */
#include "logic/actors/players/player.hpp"

#include <algorithm>

#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/players/kelp.hpp"
#include "logic/actors/players/labp.hpp"
#include "logic/actors/players/play.hpp"
#include "logic/actors/players/zrpl.hpp"
#include "logic/actors/walker.hpp"

namespace vask {

namespace {

// Has to name the same kinds as player_hooks. scroll_players and setup_players filter by tag
// first, so a kind left out here would get neither call, even with its controller known there.
constexpr std::string_view kPlayerKindTags[] = {"PLAY", "KELP", "ZRPL", "DGPL", "LABP"};

// Runs fn on the row's player hooks with the controller taken out; false when
// the row is past the actors or holds no player kind.
template <class F>
bool with_player_hooks(ActorWorld& w, size_t row, F fn)
{
    if (row >= w.actors.size()) return false;
    bool answered = false;
    with_controller(w, row, [&](Controller* c) {
        // An absent controller and one of another kind both leave answered false, so fn runs at
        // most once and only on a player.
        PlayerHooks* hooks = c ? player_hooks(*c) : nullptr;
        if (!hooks) return;
        fn(*hooks);
        answered = true;
    });
    return answered;
}

}  // namespace

// ---- the shared player controller entries ------------------------------------------

void PlayerController::start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    play_actor_anim(w, host, row, anim, loops, false);
}

void PlayerController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    walker_turn_step(w, host, row, dt, *this);
}

void PlayerController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    walker_walk_step(w, host, row, dt, 0.05f, *this);
}

void PlayerController::walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    walker_walk_finished(w, host, row, *this);
}

void PlayerController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    // start_anim is virtual, so a kind that overrides it gets its own version here.
    start_anim(w, host, row, "idle1", 0);
}

// ---- dispatch ---------------------------------------------------------------------------

PlayerHooks* player_hooks(Controller& c)
{
    // Controller and PlayerHooks are separate bases, so the cast goes through the concrete kind;
    // returning k then converts it to its PlayerHooks part.
    if (auto* k = controller_as<PlayController>(&c)) return k;
    if (auto* k = controller_as<KelpController>(&c)) return k;
    if (auto* k = controller_as<ZrplController>(&c)) return k;
    if (auto* k = controller_as<DgplController>(&c)) return k;
    if (auto* k = controller_as<LabpController>(&c)) return k;
    return nullptr;
}

bool is_player_kind_tag(std::string_view tag)
{
    // The match is exact and minds case: "PLAY" is found, "play" is not.
    return std::find(std::begin(kPlayerKindTags), std::end(kPlayerKindTags), tag) != std::end(kPlayerKindTags);
}

bool actor_player_steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    // The target is stored even if the kind then refuses to walk. ZRPL depends on this in mode 2,
    // where steer_to returns early and update follows target_x.
    return with_player_hooks(w, row, [&](PlayerHooks& p) {
        p.player_state_mut().target_x = x;
        p.player_state_mut().target_y = y;
        p.steer_to(w, host, row, x, y);
    });
}

bool actor_player_click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& click)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) {
        // A click with either coordinate negative, such as (-1, 200), keeps the previous target
        // whole but still reaches the hook.
        if (click.x >= 0 && click.y >= 0) {
            p.player_state_mut().target_x = click.x;
            p.player_state_mut().target_y = click.y;
        }
        p.click_at(w, host, row, click);
    });
}

bool actor_player_alt_click(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& click)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) { p.alt_click(w, host, row, click); });
}

bool actor_player_halt(ActorWorld& w, EngineHost& host, size_t row)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) { p.halt(w, host, row); });
}

bool actor_player_action_key(ActorWorld& w, EngineHost& host, size_t row)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) { p.action_key(w, host, row); });
}

bool actor_player_strafe(ActorWorld& w, EngineHost& host, size_t row, int32_t direction)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) { p.strafe(w, host, row, direction); });
}

bool actor_player_scroll_by(ActorWorld& w, EngineHost& host, size_t row, float dx, float dy)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) { p.scroll_by(w, host, row, dx, dy); });
}

bool actor_player_setup(ActorWorld& w, EngineHost& host, size_t row, bool has_scene_logic)
{
    return with_player_hooks(w, row, [&](PlayerHooks& p) {
        // Set before setup, so that a kind's setup can already read it.
        p.player_state_mut().has_scene_logic = has_scene_logic;
        p.setup(w, host, row);
    });
}

bool actor_controller_call(ActorWorld& w, size_t row, bool up_held, bool down_held)
{
    // Only stores the keys; no hook runs, which is why no host is needed.
    return with_player_hooks(w, row, [&](PlayerHooks& p) {
        p.player_state_mut().up_held = up_held;
        p.player_state_mut().down_held = down_held;
    });
}

void player_steer_to(ActorWorld& w, EngineHost& host, int32_t x, int32_t y)
{
    if (w.player) actor_player_steer_to(w, host, *w.player, x, y);
}

void player_click_at(ActorWorld& w, EngineHost& host, const InputEvent& click)
{
    if (w.player) actor_player_click_at(w, host, *w.player, click);
}

void player_alt_click(ActorWorld& w, EngineHost& host, const InputEvent& click)
{
    if (w.player) actor_player_alt_click(w, host, *w.player, click);
}

void player_halt(ActorWorld& w, EngineHost& host)
{
    if (w.player) actor_player_halt(w, host, *w.player);
}

void press_player_action_key(ActorWorld& w, EngineHost& host)
{
    if (w.player) actor_player_action_key(w, host, *w.player);
}

void player_strafe(ActorWorld& w, EngineHost& host, int32_t direction)
{
    if (w.player) actor_player_strafe(w, host, *w.player, direction);
}

void scroll_players(ActorWorld& w, EngineHost& host, float dx, float dy)
{
    // The size is read again on each pass, so actors a hook appends are visited too. A matching
    // tag over another kind of controller is passed over by the row call.
    for (size_t row = 0; row < w.actors.size(); ++row)
        if (is_player_kind_tag(w.actors[row].tag)) actor_player_scroll_by(w, host, row, dx, dy);
}

void setup_players(ActorWorld& w, EngineHost& host, bool has_scene_logic)
{
    for (size_t row = 0; row < w.actors.size(); ++row)
        if (is_player_kind_tag(w.actors[row].tag)) actor_player_setup(w, host, row, has_scene_logic);
}

}  // namespace vask
