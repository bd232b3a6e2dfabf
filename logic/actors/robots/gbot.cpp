/*
 * Runs four kinds of robot from one controller: update picks guard_step, catch_step or boxing_step
 * by mode, and other modes get only the shared walker step that follows. The steps start
 * animations and timers, and anim_ended carries the robot on when an animation finishes, so
 * attack, action_timer and fall_state are shared between the two. A frozen robot is knocked down:
 * start_anim, turn_step and walk_step do nothing for it until the end of "getup" clears the flag.
 */
#include "logic/actors/robots/gbot.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

namespace {

constexpr float kDegree = 0.017453292f;

struct Point {
    float x = 0, y = 0;
};

// Halves of the picture size taken by integer division, as the game does.
Point centre_of(const Actor& a)
{
    return {a.position.x + static_cast<float>(a.sprite_size[0] / 2),
            a.position.y + static_cast<float>(a.sprite_size[1] / 2)};
}

float distance(Point a, Point b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::string numbered(std::string_view name, uint32_t n)
{
    return std::string(name) + std::to_string(n);
}

std::optional<size_t> opponent_of(const ActorWorld& w)
{
    // Looked up by name at each call, so no row number is kept between frames.
    const auto [found, row] = find_actor_by_name(w, "vrills");
    return found ? std::optional(row) : std::nullopt;
}

void stand(GbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    c.start_anim(w, host, row, "idle1", 0);
}

void stand_unless_idle(GbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    // Callers may ask for this on many frames in a row; the test keeps them from requesting
    // "idle1" again while it plays.
    if (!anim_is(w.actors[row].anim, "idle1")) stand(c, w, host, row);
}

void walk_unless_walking(GbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    if (!anim_is(w.actors[row].anim, "walk")) c.start_anim(w, host, row, "walk", 0);
}

// The boxer's choice to swing, wait or close in; also its counter-attack.
void attack_decision(GbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    const auto opp = opponent_of(w);
    if (!opp) return;
    // Better boxers hesitate less: skill 0 waits 1 second, skill 3 waits 0.4.
    const float wait = 1.0f - 0.2f * static_cast<float>(c.skill());
    const Actor& o = w.actors[*opp];
    if (o.frozen) {
        // No swing at an opponent who is down. attack keeps its value, and boxing_step backs off
        // while he lies there.
        c.action_timer = wait;
    } else if (w.actors[row].position.x - o.position.x <= 200) {
        c.attack = 1;
        // The blow does not land here: boxing_step resolves it when these 0.366 seconds run out.
        c.action_timer = 0.366f;
        if (!w.actors[row].frozen) play_actor_anim(w, host, row, "attack", 1);
    } else if (static_cast<int32_t>(host.host_random() % 5) > c.skill()) {
        // The draw is 0 to 4, so out of reach a robot of skill 0 waits four times in five and one
        // of skill 3 once in five; otherwise it advances.
        c.action_timer = wait;
    } else {
        c.attack = 2;
        c.action_timer = 0.5f;
    }
}

// Whether a player is in reach; turns to him and counts down to a swing.
bool engage_check(GbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // A true result means the player is in reach, and walk_step then does not walk. The countdown
    // in attack_delay is not cleared when he leaves reach, so it resumes where it stopped.
    if (robot_powerup_active(w, 4) || w.actors[row].frozen || c.attack != 0 || !w.player) return false;
    const Actor& p = w.actors[*w.player];
    const Point g = centre_of(w.actors[row]), pc = centre_of(p);
    if (distance(g, pc) > w.actors[row].radius + p.radius) return false;
    // A new turn is worked out only when none is pending. One smaller than a single turn step
    // counts as already facing him and is dropped.
    if (w.actors[row].walker_turn == 0) {
        Actor& a = w.actors[row];
        const uint32_t target = heading_of_screen_vector(pc.x - g.x, pc.y - g.y).first;
        a.walker_turn = static_cast<int16_t>(normalised_turn(static_cast<int32_t>(target), a.heading));
        if (std::abs(int32_t{a.walker_turn}) < a.walker_turn_speed) {
            a.walker_turn = 0;
            stand_unless_idle(c, w, host, row);
        }
    }
    if (w.actors[*w.player].frozen) return true;
    // Zero means no countdown is running, so this frame only starts one. At 16 ms a frame, 1.25
    // seconds take 79 further frames.
    if (c.attack_delay == 0) {
        // A flag carrier gets swung at sooner.
        c.attack_delay = player_field(w, 1694) != 0.0f ? 0.25f : 1.25f;
        return true;
    }
    c.attack_delay -= 0.001f * dt;
    if (c.attack_delay <= 0) {
        c.attack_delay = 0;
        c.attack = 1;
        c.start_anim(w, host, row, "attack", 1);
        host.play_sound(numbered("ctfswipe", host.host_random() % 4 + 1), w.sound_bank, false);
        // guard_step counts this down and tests for the hit when it ends, partway through the
        // swing.
        c.action_timer = 0.45f;
    }
    return true;
}

// A circle of 36 points round the robot at its radius; any within the
// player's radius of his centre is a hit.
void swing_hit_test(ActorWorld& w, EngineHost& host, size_t row)
{
    if (!w.player || robot_powerup_active(w, 5) || w.scene_state.hold) return;
    const size_t prow = *w.player;
    const Actor& p = w.actors[prow];
    if (p.hidden || p.frozen) return;
    const Actor& a = w.actors[row];
    const Point g = centre_of(a), pc = centre_of(p);
    const float r = a.radius;
    const float theta = static_cast<float>(a.heading) * kHeadingToRadians;
    bool hit = false;
    // The points lie 10 degrees apart and the loop stops at the first hit. With a robot radius of
    // 50 and a player radius of 20, centres 60 apart are a hit and centres 80 apart are not.
    for (int k = 0; k < 36 && !hit; ++k) {
        const float phi = theta + static_cast<float>(k * 10) * kDegree;
        hit = distance({g.x - r * std::cos(phi), g.y + r * std::sin(phi)}, pc) <= p.radius;
    }
    if (!hit) return;
    // The fall is started before the player is marked frozen; GbotController::start_anim, for one,
    // refuses a frozen actor.
    start_actor_anim(w, host, prow, "slip", 1);
    w.actors[prow].frozen = true;
    host.say_line(numbered("qjpain", host.host_random() % 14 + 1), "qj", "qj");
}

void guard_step(GbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    const Actor& a = w.actors[row];
    // A swing in progress takes priority over looking for the player. After the hit test attack
    // stays set, which blocks a new swing until anim_ended sees "attack" finish.
    if (c.attack != 0 && c.action_timer != 0) {
        c.action_timer -= 0.001f * dt;
        if (c.action_timer <= 0) {
            c.action_timer = 0;
            if (!a.frozen) swing_hit_test(w, host, row);
        }
    } else if (!a.walker_walking && !a.frozen) {
        engage_check(c, w, host, row, dt);
    } else if (a.frozen && c.recovery != 0) {
        // Effect 4 also stops the recovery count, so a robot that is down stays down for as long
        // as it lasts.
        if (robot_powerup_active(w, 4)) return;
        c.recovery -= 0.001f * dt;
        // At or below 0: a count that lands exactly on 0 must still get up.
        if (c.recovery <= 0) {
            c.recovery = 0;
            play_actor_anim(w, host, row, "getup", 1);  // directly: it is still frozen
            host.play_sound("getup", w.sound_bank, false);
        }
    }
}

void catch_step(GbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    // fall_state goes from 0 to 3: drop in to y 19, play "jump", fall, finished. The step from 1
    // to 2 is made by anim_ended when "jump" ends, so nothing moves here in between.
    if (c.fall_state == 0) {
        a.position.y += c.speed * dt;
        a.position.z = -a.position.y;
        if (a.position.y >= 19) {
            a.position.y = 19;
            c.fall_state = 1;
            c.start_anim(w, host, row, "jump", 1);
            host.play_sound(numbered("fall", host.host_random() % 3 + 1), w.sound_bank, false);
        }
        return;
    }
    if (c.fall_state != 2) return;
    bool caught = false;
    if (w.player && !w.actors[*w.player].frozen) {
        const Actor& p = w.actors[*w.player];
        const float x = a.position.x, y = a.position.y;
        // The object must lie nearly within the player's width and meet a band near his top. For a
        // player at (100, 400) 80 wide and an object 30 wide, x may be 75 to 150 and y from 405 up
        // to but not including 440.
        caught = x >= p.position.x - 25 &&
                 p.position.x + static_cast<float>(p.sprite_size[0]) >= x + static_cast<float>(a.sprite_size[0]) &&
                 y >= p.position.y + 5 && y < p.position.y + 40;
    }
    if (caught) {
        a.active = a.visible = false;
        // State 3 ends the fall, so either outcome is reported once.
        c.fall_state = 3;
        const int32_t x = saturating_cast<int32_t>(a.position.x + static_cast<float>(a.sprite_size[0]) * 0.5f);
        post_robot_call(w, row, RobotCall{RobotCall::FishCaught{x, saturating_cast<int32_t>(a.position.y)}});
    } else if (a.position.y >= 480) {
        a.active = a.visible = false;
        c.fall_state = 3;
        post_robot_call(w, row, RobotCall{RobotCall::FishMissed{}});
    } else {
        // The fall itself has a fixed rate, 6.4 pixels in a 16 ms frame; speed only sets how fast
        // the robot drops in.
        a.position.y += 0.4f * dt;
    }
}

void boxing_step(GbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    const Actor& a = w.actors[row];
    if (w.scene_state.hold || a.frozen || host.script_running() || anim_is(a.anim, "victory") || anim_is(a.anim, "hit"))
        return;
    const auto opp = opponent_of(w);
    if (!opp) return;
    const float ox = w.actors[*opp].position.x;
    const bool opp_down = w.actors[*opp].frozen;
    if (c.attack == 2 || c.attack == 3) {
        // The robot is kept between 125 pixels from the opponent's x and x 350.
        const float near = std::trunc(ox + 125);
        // At least one pixel a frame: 16 ms gives 0.24, which truncates to 0 and is raised to 1,
        // while 200 ms gives 3.
        const float step = std::max(std::trunc(0.015f * dt), 1.0f);
        // A fallen opponent turns an advance into a retreat.
        if (c.attack == 3 || opp_down) {
            w.actors[row].position.x += step;
            if (w.actors[row].position.x < 350) walk_unless_walking(c, w, host, row);
        } else {
            w.actors[row].position.x -= step;
            if (w.actors[row].position.x > near) walk_unless_walking(c, w, host, row);
        }
        if (w.actors[row].position.x <= near) {
            w.actors[row].position.x = near;
            stand_unless_idle(c, w, host, row);
        }
        if (w.actors[row].position.x >= 350) {
            w.actors[row].position.x = 350;
            stand_unless_idle(c, w, host, row);
        }
    }
    // Zero means nothing is scheduled. The constructor starts mode 10 at 1 second, which brings
    // the first decision.
    if (c.action_timer <= 0) return;
    c.action_timer -= 0.001f * dt;
    if (c.action_timer > 0) return;
    c.action_timer = 0;
    if (c.attack == 1) {
        // The swing resolves.
        if (w.actors[row].position.x - ox > 190 || opp_down)
            host.play_sound(numbered("swipe", host.host_random() % 4 + 1), w.sound_bank, false);
        else
            post_robot_call(w, row, RobotCall{RobotCall::VrillsHit{}});
        c.action_timer = 0.5f;
        c.attack = 0;
        return;
    }
    const int32_t n = static_cast<int32_t>(host.host_random() % 10);
    const int32_t k = c.skill();
    // Skill shifts both thresholds. At skill 0, draws 8 and 9 consider an attack, 5 to 7 advance
    // and 0 to 4 retreat; at skill 3 these become 5 to 9, 2 to 4, and 0 and 1.
    if (n > 7 - k) {
        attack_decision(c, w, host, row);
    } else {
        c.attack = n >= 5 - k ? 2 : 3;
        c.action_timer = 0.5f;
    }
}

}  // namespace

void GbotController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    started = true;
    if (!w.actors[row].active) return;
    if (w.scene_state.intro_time != 0.0f) {
        tick_actor_idle(w, host, row, dt_ms, *this);
        return;
    }
    switch (w.actors[row].mode) {
        case 0:
            guard_step(*this, w, host, row, dt_ms);
            break;
        case 3:
            catch_step(*this, w, host, row, dt_ms);
            break;
        case 10:
            boxing_step(*this, w, host, row, dt_ms);
            break;
        default:
            break;
    }
    walker_frame_step(w, host, row, dt_ms, *this);
}

void GbotController::start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    // Code that must animate a frozen robot, such as the "getup" in guard_step, calls
    // play_actor_anim directly.
    if (!w.actors[row].frozen) play_actor_anim(w, host, row, anim, loops);
}

void GbotController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    const std::string name = to_ascii_lower(anim);  // the caller's text may live in the state we replace
    post_anim_ended(w, row, anim);
    if (name == "hit") {
        const auto opp = opponent_of(w);
        // A counter-attack needs the opponent within 210 pixels and a draw of 0 to 4 no higher
        // than the skill: one chance in five at skill 0, four in five at skill 3. Otherwise the
        // robot just stands.
        if (opp && w.actors[row].position.x - w.actors[*opp].position.x <= 210 &&
            static_cast<int32_t>(host.host_random() % 5) - skill() <= 0) {
            attack_decision(*this, w, host, row);
            return;
        }
    } else if (name == "jump") {
        w.actors[row].shadow = true;
        start_anim(w, host, row, "fall", 0);
        fall_state = 2;
        return;
    } else if (name == "getup") {
        Actor& a = w.actors[row];
        // Must come before stand, whose start_anim does nothing while the robot is frozen.
        a.frozen = false;
        attack = 0;
        stand(*this, w, host, row);
        if (auto& s = w.actors[row].script) {
            // Do again the command the knock-down interrupted.
            if (s->pc > 0) --s->pc;
            s->awaited.reset();
            run_actor_script(w, host, row);
        }
        return;
    } else if (name == "death") {
        // No return to idle and no script event after a death.
        return;
    } else if (name == "attack") {
        attack = 0;
    }
    stand(*this, w, host, row);
    if (w.actors[row].script) post_actor_event(w, host, row, "anim");
}

void GbotController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (attack != 0 || w.actors[row].frozen) return;
    walker_turn_step(w, host, row, dt, *this);
}

void GbotController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (robot_powerup_active(w, 4) || w.actors[row].frozen || attack != 0) return;
    // Tested before the step, so a walking robot stops as soon as the player is in reach. Effect 1
    // cuts the speed below to a quarter.
    if (engage_check(*this, w, host, row, dt)) return;
    walker_walk_step(w, host, row, dt, robot_powerup_active(w, 1) ? speed * 0.25f : speed, *this);
}

float GbotController::get_field(uint16_t key) const
{
    switch (key) {
        case 1688:
            return speed;
        case 1692:
            return record_a;
        case 1694:
            return record_b;
        case 1696:
            return fall_state;
        case 1698:
            return attack;
        case 1700:
            return attack_delay;
        case 1704:
            return action_timer;
        case 1712:
            return recovery;
        case 1716:
            return difficulty;
        default:
            return 0.0f;
    }
}

void gbot_break_attack(ActorWorld& w, EngineHost& host, size_t robot_row, size_t second_row)
{
    // A robot in the middle of a swing is left alone, so the swing still resolves in boxing_step.
    with_controller(w, robot_row, [&](Controller* c) {
        auto* g = controller_as<GbotController>(c);
        if (g == nullptr || (g->attack != 2 && g->attack != 3)) return;
        g->action_timer = 0.5f;
        g->attack = 0;
        if (!w.actors[second_row].frozen) play_actor_anim(w, host, second_row, "idle1", 0);
    });
}

}  // namespace vask
