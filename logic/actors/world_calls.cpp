/*
 * Routes calls on an actor row to the controller that row owns, and queues what actors report in
 * the world's output list. A controller is moved out of its row for the length of a call, so it
 * may change the world or be replaced without being destroyed while it runs. Rows without one use
 * a shared default or play the animation directly. The world holds a single awaited event, which
 * post_actor_event checks before it lets an actor's own script react.
 */
#include "logic/actors/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

// One instance serves every row without a controller, so nothing about a single actor may be kept
// in it.
CharController& default_controller()
{
    static CharController c;
    return c;
}


void set_actor_controller(Actor& actor, std::unique_ptr<Controller> controller)
{
    actor.controller = std::move(controller);
}

void with_controller(ActorWorld& w, size_t row, const std::function<void(Controller*)>& fn)
{
    if (row >= w.actors.size()) return;  // a stale row from outside: refused, the call does nothing
    // While fn runs the row holds no controller, so a nested call for the same row hands its own
    // fn null. The row is indexed afresh afterwards, since fn may grow the actor list and move its
    // elements.
    std::unique_ptr<Controller> taken = std::move(w.actors[row].controller);
    fn(taken.get());
    // A controller the call installed for this row wins; the taken one is dropped.
    if (taken && !w.actors[row].controller) w.actors[row].controller = std::move(taken);
}

void update_actors(ActorWorld& w, EngineHost& host, float dt_ms)
{
    // The count is taken once, so actors added during the loop get their first update next frame.
    const size_t n = w.actors.size();
    for (size_t row = 0; row < n; ++row) {
        // The cast gives both branches of the conditional the common type Controller&.
        with_controller(w, row, [&](Controller* c) {
            (c ? *c : static_cast<Controller&>(default_controller())).update(w, host, row, dt_ms);
        });
    }
}

void start_actor_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    with_controller(w, row, [&](Controller* c) {
        if (c)
            c->start_anim(w, host, row, anim, loops);
        else
            play_actor_anim(w, host, row, anim, loops);
    });
}

void actor_go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    with_controller(w, row, [&](Controller* c) {
        if (c)
            c->go_idle(w, host, row);
        else
            play_actor_anim(w, host, row, "idle1", 0);
    });
}

void switch_footsteps(ActorWorld& w, EngineHost& host, size_t row, uint8_t gait)
{
    if (row >= w.actors.size()) return;
    const Actor& a = w.actors[row];
    // An actor with another tag still gets footsteps if its controller says it is the player; the
    // tag itself must match in case.
    const bool player = a.controller && a.controller->is_player();
    if (!a.active || a.hidden || !(a.tag == "CHAR" || player)) return;
    footstep_switch(w, host, gait);
}

float player_field(const ActorWorld& w, uint16_t key)
{
    // No player, a stale row and a missing controller all give 0, which a caller can't tell from a
    // field that holds 0.
    if (!w.player || *w.player >= w.actors.size()) return 0.0f;
    const Actor& a = w.actors[*w.player];
    return a.controller ? a.controller->get_field(key) : 0.0f;
}

void post_anim_ended(ActorWorld& w, size_t row, std::string_view anim)
{
    if (row >= w.actors.size()) return;
    w.output.push_back({ActorOutput::AnimEnded{w.actors[row].name, std::string(anim), row}});
}

void post_actor_event(ActorWorld& w, EngineHost& host, size_t row, std::string_view event)
{
    if (row >= w.actors.size()) return;
    w.output.push_back({ActorOutput::ActorEvent{std::string(event), row}});
    // The event is already in the output here; only the actor's own script is held back when the
    // world waits for the same event on this row.
    if (w.awaited_event && w.awaited_row == row && iequals(*w.awaited_event, event)) return;
    const Actor& a = w.actors[row];
    if (a.script && a.script->awaited && iequals(*a.script->awaited, event)) run_actor_script(w, host, row);
}

void post_robot_call(ActorWorld& w, size_t row, RobotCall call)
{
    w.output.push_back({ActorOutput::Robot{row, std::move(call)}});
}

void post_player_call(ActorWorld& w, size_t row, PlayerCall call)
{
    w.output.push_back({ActorOutput::Player{row, std::move(call)}});
}

void set_actor_pending_name(ActorWorld& w, size_t row, std::optional<std::string_view> model)
{
    if (row >= w.actors.size()) return;  // an outfit change queued for a scene that has ended
    Actor& a = w.actors[row];
    // No model is a request too: outfit_changed, not the name, says that a change is due.
    a.outfit_model = model ? std::optional<std::string>(std::string(*model)) : std::nullopt;
    a.outfit_changed = true;
}

void await_actor_event(ActorWorld& w, size_t row, std::string_view event)
{
    // There is one slot, so a new wait replaces the one before.
    w.awaited_row = row;
    w.awaited_event = std::string(event);
}

void clear_awaited_event(ActorWorld& w)
{
    // Row 0 is a real row, so the empty event is what marks that nobody waits.
    w.awaited_event.reset();
    w.awaited_row = 0;
}

// ---- CharController --------------------------------------------------------------------

void CharController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    // The step receives this controller as an argument because the row's own pointer is empty
    // during the call.
    if (w.actors[row].walker)
        walker_frame_step(w, host, row, dt_ms, *this);
    else
        char_frame_update(w, host, row, dt_ms, *this);
}

void CharController::start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    play_actor_anim(w, host, row, anim, loops);
}

void CharController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    const std::string name(anim);  // the caller's text may live in the state we replace
    // Idle starts before the events go out, so an animation that a script starts in answer to
    // "anim" isn't overwritten by it.
    play_actor_anim(w, host, row, "idle1", 0);
    post_actor_event(w, host, row, "anim");
    post_anim_ended(w, row, name);
}

void CharController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    walker_turn_step(w, host, row, dt, *this);
}

void CharController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    walker_walk_step(w, host, row, dt, 0.05f, *this);
}

void CharController::walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    walker_walk_finished(w, host, row, *this);
}

void CharController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    play_actor_anim(w, host, row, "idle1", 0);
}

}  // namespace vask
