/*
 * Drives a robot whose mode picks its behaviour: 0 crosses the screen sideways, 1 walks up and
 * down and throws, 2 plays its "kill" animation once far enough down the view. The first update
 * runs the setup, then each later one steps the mode and hands over to the base controller. A
 * thrower cycles through phases: 0 walks, odd phases throw as soon as the turn is done, even ones
 * wait and then turn to the next heading. Its single shot sprite is reused for every throw and
 * moves on its own, apart from the phases.
 */
#include "logic/actors/robots/bbot.hpp"

#include <array>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/walker.hpp"

namespace vask {

namespace {

constexpr float kTwoPiF = 6.2831855f;

// Headings of the fan, toward the player's half of the screen.
uint16_t first_throw_heading(int16_t side)
{
    // A full turn is 16384, so these are 315 and 225 degrees; throw_shot makes them up-left for
    // side 1 and up-right for side 0.
    return side == 1 ? 0x3800 : 0x2800;
}

// The sprite is only hidden, not removed, so the next throw can show it again.
void hide_shot(BbotController& c, EngineHost& host)
{
    c.shot_flying = false;
    if (c.shot_sprite) host.hide_object(*c.shot_sprite, true);
    c.shot_armed = false;
}

// Mode 0: crosses the screen sideways and comes back in on the other side.
void patrol_step(BbotController& c, ActorWorld& w, size_t row, float dt)
{
    // A patroller stands still while stop_mark equals its upper_y; set_bbot_counters sets that
    // mark.
    if (c.stop_mark == c.upper_y || robot_powerup_active(w, 4)) return;
    if (w.scene_state.intro_time != 0.0f && player_field(w, 1700) != 0.0f) return;
    c.walk_carry += c.speed * dt * (robot_powerup_active(w, 1) ? 0.05f : 0.1f);
    // Moves whole pixels and carries the fraction over: at speed 0.5 and 16 ms a frame adds 0.8,
    // so the first frame stays put and the second moves 1 and keeps 0.6.
    if (c.walk_carry < 1.0f) return;
    const float t = std::trunc(c.walk_carry);
    c.walk_carry -= t;
    Actor& a = w.actors[row];
    const float width = a.sprite_size[0];
    if (c.walk_dir == 0) {
        a.position.x -= t;
        // Wraps only once the whole sprite is past the edge, so it neither vanishes nor pops up in
        // view.
        if (a.position.x + width < 0) a.position.x = 640;
    } else {
        a.position.x += t;
        if (a.position.x > 640) a.position.x = -width;
    }
}

// The thrown shot: waits out its fuse, then flies and asks the scene each
// frame whether it hit, until it has left the screen.
void shot_step(BbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt, bool slow)
{
    if (!c.shot_armed) return;
    const Actor& a = w.actors[row];
    if (c.fuse > 0) {
        c.fuse -= dt * 0.001f;
        if (c.fuse > 0) return;
        c.fuse = 0;
        if (!c.shot_sprite) return;
        c.shot_flying = true;
        const float k = c.side == 1 ? 20.0f : 25.0f;
        const float dy0 = c.side == 1 ? 125.0f : 110.0f;
        // Taken from where the robot stands when the fuse ends, not when the throw began. Adding
        // the vertical scroll gives view coordinates, which the edge tests below rely on.
        c.shot_pos = {
            a.position.x + 110.0f + c.throw_dir[0] * k,
            static_cast<float>(saturating_cast<int16_t>(w.scroll[1])) + a.position.y + dy0 - c.throw_dir[1] * k};
        host.move_object_to(*c.shot_sprite, c.shot_pos[0], c.shot_pos[1]);
        host.hide_object(*c.shot_sprite, false);
        host.show_and_restart_anim(*c.shot_sprite);
        return;
    }
    if (!c.shot_sprite || !c.shot_flying) return;
    // Pixels for this frame, with dt in milliseconds: 16 ms gives 5.6 normally and 2.4 when
    // slowed.
    const float v = (slow ? 0.15f : 0.35f) * dt;
    c.shot_pos[0] += c.throw_dir[0] * v;
    c.shot_pos[1] -= c.throw_dir[1] * v;
    ++c.shot_frames;
    const CanvasSize size = host.canvas_size("t").value_or(CanvasSize{});
    const float sw = static_cast<float>(size.width), sh = static_cast<float>(size.height);
    host.move_object_to(*c.shot_sprite, c.shot_pos[0], c.shot_pos[1]);
    const float x = c.shot_pos[0], y = c.shot_pos[1];
    // The hit test is posted only while the shot touches the view. One outside it is kept for its
    // first 15 flying frames, so a shot that starts beyond the edge can still come in.
    if (y <= 480 && x >= -sw && x <= 640 && y >= -sh)
        post_robot_call(w, row, RobotCall{RobotCall::ProjectileTest{x, y}});
    else if (c.shot_frames > 15)
        hide_shot(c, host);
}

void throw_shot(BbotController& c, ActorWorld& w, EngineHost& host, size_t row, float pause)
{
    // Steps from an odd throwing phase to the even waiting phase after it.
    ++c.phase;
    c.phase_timer = pause;
    play_actor_anim(w, host, row, "kill", 1);
    // There is one sprite for all throws, so a shot still in flight gives way to the new one.
    if (c.shot_flying) hide_shot(c, host);
    c.shot_armed = true;
    c.fuse = 0.5f;
    c.shot_frames = 0;
    // Heading 0 gives (-1, 0), straight left; 0x1000 is a quarter turn and gives (0, -1), which is
    // down, as shot_step subtracts the y part.
    const float angle = static_cast<float>(w.actors[row].heading) * kTwoPiF / 16384.0f;
    c.throw_dir = {-std::cos(angle), -std::sin(angle)};
    (void)host.host_random();  // drawn and unused; keeps the shared sequence in step
    host.play_sound("tartar01", w.sound_bank, false);
}

// Runs the fan from top to bottom: phase 1 throws upward, 3 level and 5 downward, always toward
// the other half. After 6 the robot faces its walking direction and returns to phase 0.
void wait_after_throw(BbotController& c, ActorWorld& w, size_t row, float dt)
{
    c.phase_timer -= dt * 0.001f;
    if (c.phase_timer > 0) return;
    c.phase_timer = 0;
    const bool right = c.side == 1;
    uint16_t target = 0;
    if (c.phase == 2) {
        c.phase = 3;
        target = right ? 0 : 8192;
    } else if (c.phase == 4) {
        c.phase = 5;
        target = right ? 0x800 : 0x1800;
    } else if (c.upper_y == 0 && c.lower_y == 0) {
        c.phase = 1;  // a thrower without limits only throws
        target = first_throw_heading(c.side);
    } else {
        c.phase = 0;
        target = c.walk_dir == 1 ? 0x3000 : 0x1000;
    }
    set_walker_turn(w, row, target);
}

void walk_between_limits(BbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (c.upper_y == 0 && c.lower_y == 0) {
        c.phase = 1;
        return;
    }
    // The walk starts only when the turn is finished.
    if (w.actors[row].walker_turn != 0) return;
    if (!anim_is(w.actors[row].anim, "walk")) {
        play_actor_anim(w, host, row, "walk", 0);
        host.play_sound("robowalk03", w.sound_bank, true);
    }
    c.walk_carry += c.speed * dt * 0.15f;
    if (c.walk_carry < 1.0f) return;
    const float t = std::trunc(c.walk_carry);
    c.walk_carry -= t;
    Actor& a = w.actors[row];
    bool reached = false;
    if (c.walk_dir == 0) {
        // y grows downward, so direction 0 heads for lower_y. On arrival the position is set
        // exactly to the limit and the direction flips for the next walk, after the throws.
        a.position.y += t;
        if (a.position.y >= c.lower_y) {
            a.position.y = c.lower_y;
            c.walk_dir = 1;
            reached = true;
        }
    } else {
        a.position.y -= t;
        if (a.position.y <= c.upper_y) {
            a.position.y = c.upper_y;
            c.walk_dir = 0;
            reached = true;
        }
    }
    if (!reached) return;
    c.phase = 1;
    host.stop_sound("robowalk03");
    set_walker_turn(w, row, first_throw_heading(c.side));
}

void thrower_step(BbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    const bool slow = robot_powerup_active(w, 1);
    // Stepped before the frozen test, so a shot already thrown flies on while its robot is frozen.
    shot_step(c, w, host, row, dt, slow);
    Actor& a = w.actors[row];
    if (!a.active || a.frozen) return;
    a.position.z = -(w.scroll[1] + a.position.y + 140.0f);
    const float pause = slow ? 3.0f : 1.75f;
    switch (c.phase) {
        case 1:
        case 3:
        case 5:
            if (a.walker_turn == 0) throw_shot(c, w, host, row, pause);
            break;
        case 2:
        case 4:
        case 6:
            wait_after_throw(c, w, row, dt);
            break;
        case 0:
            walk_between_limits(c, w, host, row, dt);
            break;
        default:
            break;
    }
}

}  // namespace

void setup_bbot(BbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    // The flag is set before the mode test, so other modes also pass here just once, without a
    // shot sprite or random draws.
    if (c.ready) return;
    c.ready = true;
    const Actor& a = w.actors[row];
    if (a.mode != 1) return;
    c.shot_sprite = host.spawn_sceneart_anim("t", 22, 0.0f, a.position.x, a.position.y, 0.0f);
    if (c.shot_sprite) {
        host.set_anim_speed(*c.shot_sprite, 15.0f);
        host.hide_object(*c.shot_sprite, true);
    }
    c.walk_dir = 0;
    // A drawn 0 starts with a walk, 1 with a throw. This draw comes before the one for speed;
    // swapping them would change both results.
    c.phase = static_cast<int16_t>(host.host_random() & 1);
    c.side = w.actors[row].position.x >= 320 ? 1 : 0;
    c.speed = std::array{0.25f, 0.5f, 0.75f}[host.host_random() % 3];
    // 0x1000 faces down, matching walk_dir 0 set above.
    set_walker_turn(w, row, c.phase == 0 ? 0x1000 : first_throw_heading(c.side));
}

void BbotController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    if (!ready) setup_bbot(*this, w, host, row);
    const Actor& a = w.actors[row];
    if (!a.active) return;
    // Patrollers keep their own intro rule below.
    if (w.scene_state.intro_time != 0.0f && a.mode != 0) {
        // During the intro the other modes only idle, and the base update is skipped too.
        tick_actor_idle(w, host, row, dt_ms, *this);
        return;
    }
    if (a.mode == 0) {
        patrol_step(*this, w, row, dt_ms);
    } else if (a.mode == 1) {
        thrower_step(*this, w, host, row, dt_ms);
    } else if (a.mode == 2) {
        // Testing for "kill" keeps the animation from restarting every frame while it plays.
        if (w.scroll[1] + a.position.y > 200 && !anim_is(a.anim, "kill") && !a.frozen)
            play_actor_anim(w, host, row, "kill", 0);
    }
    CharController::update(w, host, row, dt_ms);
}

void BbotController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    if (iequals(anim, "death")) {
        w.actors[row].visible = false;
        play_actor_anim(w, host, row, "idle1", 0);
        advance_anim_state(w.actors[row].anim, 0.25f);
        // Ends the robot's updates, since update returns early for an inactive actor.
        w.actors[row].active = false;
    } else if (iequals(anim, "hit")) {
        play_actor_anim(w, host, row, "walk", 0);
    } else if (iequals(anim, "death2")) {
        play_actor_anim(w, host, row, "death3", 0);
    } else {
        play_actor_anim(w, host, row, "idle1", 0);
    }
}

void BbotController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    play_actor_anim(w, host, row, "idle1", 0);
}

// Flags read as 1 or 0, and an unknown key gives 0 rather than an error.
float BbotController::get_field(uint16_t key) const
{
    switch (key) {
        case 1688:
            return walk_carry;
        case 1692:
            return walk_dir;
        case 1696:
            return speed;
        case 1700:
            return upper_y;
        case 1702:
            return lower_y;
        case 1704:
            return phase;
        case 1706:
            return side;
        case 1708:
            return shot_armed ? 1.0f : 0.0f;
        case 1712:
            return fuse;
        case 1736:
            return phase_timer;
        default:
            return 0.0f;
    }
}

std::vector<size_t> bbot_controller_indices(const ActorWorld& w)
{
    std::vector<size_t> out;
    for (const Actor& a : w.actors)
        if (a.controller && a.controller->as_any().type_id() == std::type_index(typeid(BbotController)))
            out.push_back(a.index);
    return out;
}

// Reaches every robot of this type, but only patrol_step reads the mark: a value of 3 stops the
// patrollers whose upper_y is 3 and lets the others go on.
void set_bbot_counters(ActorWorld& w, int16_t value)
{
    for (const size_t row : bbot_controller_indices(w))
        if (auto* c = controller_as<BbotController>(w.actors[row].controller.get())) c->stop_mark = value;
}

}  // namespace vask
