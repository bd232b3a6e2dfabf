/*
 * Controls robots whose movement comes from the shared walker and the actor's script. The
 * overrides add what differs: walk_step sets the pace and the loop sound, walk_finished ends the
 * moving sound, anim_ended takes a dead mode 2 robot out of play, and go_idle puts the robot back
 * at its start and restarts its script. The two lbot_controller functions give other code typed
 * access to the controller.
 */
#include "logic/actors/robots/lbot.hpp"

#include <cmath>

#include "base/text.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"

namespace vask {

LbotController* lbot_controller(ActorWorld& w, size_t row)
{
    // at() throws std::out_of_range for a bad row.
    return controller_as<LbotController>(w.actors.at(row).controller.get());
}

const LbotController* lbot_controller(const ActorWorld& w, size_t row)
{
    const Controller* c = w.actors.at(row).controller.get();
    // The type is compared before the cast, so an actor with no controller or another kind gives
    // null.
    if (c == nullptr || c->as_any().type_id() != std::type_index(typeid(LbotController))) return nullptr;
    return static_cast<const LbotController*>(&c->as_any());
}

void LbotController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    ready = true;
    if (!w.actors[row].active) return;
    if (w.scene_state.intro_time != 0.0f) {
        tick_actor_idle(w, host, row, dt_ms, *this);
        return;
    }
    // Movement comes from the walker and the actor script.
    CharController::update(w, host, row, dt_ms);
}

void LbotController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // A frozen player or effect 4 stops the walk, and the loop sound is not updated either.
    if ((w.player && w.actors[*w.player].frozen) || robot_powerup_active(w, 4)) return;
    const float slow = robot_powerup_active(w, 1) ? 0.5f : 1.0f;
    walker_walk_step(w, host, row, dt, speed * slow, *this);
    // Read after the walk step so that the sound uses the new position. The distance runs between
    // the two positions, not the picture centres: 30 across and 40 down give 50.
    const Actor& a = w.actors[row];
    if (a.mode != 0 || !w.player) return;
    const Actor& p = w.actors[*w.player];
    const float dx = a.position.x - p.position.x, dy = a.position.y - p.position.y;
    robot_loop_sound(w, host, row, "robotloop", std::sqrt(dx * dx + dy * dy), 0.01f, true);
}

void LbotController::walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    walker_walk_finished(w, host, row, *this);
    if (w.actors[row].mode == 2) {
        // The name is asked for before move_sound is cleared.
        host.stop_sound(move_sound_name());
        move_sound = 0;
    }
}

void LbotController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    Actor& a = w.actors[row];
    if (a.mode == 2 && iequals(anim, "death")) {
        // Out of play for good; the scene counts the removal.
        a.active = a.visible = false;
        // Returns without going to idle or telling the script, so a removed robot starts nothing
        // new. A "death" in any other mode is treated like other animations.
        post_robot_call(w, row, RobotCall{RobotCall::Removed{}});
        a.frozen = false;
        return;
    }
    play_actor_anim(w, host, row, "idle1", 0);
    post_actor_event(w, host, row, "anim");
}

void LbotController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    a.position.x = start_x;
    a.position.y = start_y;
    // The mask keeps the stored heading inside the range the walker uses.
    a.heading = static_cast<uint16_t>(start_heading) & kHeadingMask;
    a.walker_walking = false;
    a.quiet_walk = false;
    if (a.script) {
        a.script->pc = 0;
        a.script->awaited.reset();
        // Runs last, because the script's first command may begin a new walk and needs the
        // position, heading and walk flags already reset.
        run_actor_script(w, host, row);
    }
}

float LbotController::get_field(uint16_t key) const
{
    switch (key) {
        case 1600:
            return export_a;
        case 1604:
            return export_b;
        case 1608:
            return export_c;
        case 1688:
            return speed;
        case 1692:
            return kind;
        case 1694:
            return record_value;
        case 1696:
            return start_x;
        case 1700:
            return start_y;
        case 1704:
            return start_heading;
        case 1706:
            return move_sound;
        default:
            return 0.0f;
    }
}

}  // namespace vask
