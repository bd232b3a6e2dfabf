/*
 * Drives the gators, bobbing robots and paddlers. setup_kbot draws the random values once, then
 * update plays the loop sound and runs gator_step or paddler_step before the shared walker step. A
 * gator's walk is a cycle: gator_step uses up travel and starts a bite, and anim_ended clears the
 * bite and turns the gator round for the next walk. bite_state and snap_time link the two.
 */
#include "logic/actors/robots/kbot.hpp"

#include <array>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/robots/robots.hpp"

namespace vask {

namespace {

// The bite: the KELP player is bitten while bite_state is 2.
void kbot_bite(KbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    // The callers set snap_time to 0 first, since gator_step times the jaws from it.
    c.bite_state = 1;
    play_actor_anim(w, host, row, "kill", 1);
    host.play_sound("gatorsnap", w.sound_bank, false);
}

// Horizontal distance from the screen point the gator's loop is heard from.
float kbot_loop_distance(const ActorWorld& w, const Actor& a)
{
    const float d = (480.0f - w.scroll[0]) - (a.position.x + 0.5f * static_cast<float>(a.sprite_size[0]));
    return static_cast<float>(std::llabs(int64_t{saturating_cast<int32_t>(d)}));
}

void gator_step(KbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    a.idle_timer = 0;
    // The gator stands still during a bite or roar. The jaws count as closing for one second, from
    // 0.333 to 1.333, and state 4 passes through untouched; only anim_ended returns the state to
    // 0.
    if (c.bite_state != 0) {
        c.snap_time += dt * 0.001f;
        if (c.bite_state == 1 && c.snap_time > 0.333f) c.bite_state = 2;
        if (c.bite_state == 2 && c.snap_time > 1.333f) c.bite_state = 3;
        return;
    }
    if (c.travel <= 0) return;
    const float m = robot_powerup_active(w, 1) ? 0.1f : 0.2f;
    // The step is a whole number of pixels: 20 ms at speed 0.5 gives 2, or 1 under effect 1.
    const float s = saturating_cast<int16_t>(dt * c.speed * m);
    if (c.direction == 1) {
        a.position.x -= s;
        c.travel -= s;
        if (c.travel <= 0) {
            // travel is zero or negative here, so subtracting it moves the gator back: with 3
            // pixels left and a step of 5, travel is -2 and x gets 2 back.
            a.position.x -= c.travel;  // take back the overshoot
            c.snap_time = c.travel = 0;
            kbot_bite(c, w, host, row);
        }
        return;
    }
    a.position.x += s;
    c.travel -= s;
    // Only the walk to the right has this halfway choice; the walk to the left bites at its end
    // alone.
    if (c.travel < 160 && c.mode_flag == 0) {
        // Halfway across: one snap or roar per walk, decided once.
        c.mode_flag = 1;
        c.snap_time = 0;
        if (host.host_random() % 2 == 1) {
            kbot_bite(c, w, host, row);
        } else {
            // travel is not yet 0, so when "idle2" ends the gator walks on in the same direction.
            c.bite_state = 4;
            play_actor_anim(w, host, row, "idle2", 1);
            host.play_sound("gatorroar", w.sound_bank, false);
        }
    } else if (c.travel <= 0) {
        a.position.x += c.travel;
        c.snap_time = c.travel = 0;
        kbot_bite(c, w, host, row);
    }
}

void paddler_step(KbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    const Actor& a = w.actors[row];
    const float h = a.sprite_size[1];
    // A paddler that has left the screen at the top or bottom stops for good, as nothing here
    // brings it back.
    if (a.position.y > 480.0f || a.position.y < -h || robot_powerup_active(w, 4)) return;
    const std::optional<float> px = w.player ? std::optional(w.actors[*w.player].position.x) : std::nullopt;
    // Once the attack has played the paddler keeps going wherever the player is. Before that, a
    // robot at x 300 with reach 200 moves while the player's x is below 500.
    const bool acting = c.attack_played != 0 || (px && *px < a.position.x + c.reach);
    if (!acting) return;
    if (c.sounds_started == 0) {
        host.play_sound("robopaddle", w.sound_bank, false);
        host.play_sound(c.mode_flag != 0 ? "floatdown" : "floatup", w.sound_bank, false);
        c.sounds_started = 1;
    }
    const float m = robot_powerup_active(w, 1) ? 0.5f : 1.0f;
    const float dy = dt * c.speed * 0.2f * m;
    w.actors[row].position.y += c.mode_flag != 0 ? dy : -dy;
    // The attack needs the player closer than the start did: at x 300 and reach 200, an x below
    // 434.
    if (px && w.actors[row].position.x + 0.67f * c.reach > *px && c.attack_played == 0) {
        play_actor_anim(w, host, row, "attack", 1);
        c.attack_played = 1;
    }
}

}  // namespace

// The draws come from a shared sequence, so their number and order matter: mode 1 takes four, the
// other modes three. The speed given to the constructor is replaced in every mode.
void setup_kbot(KbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    if (c.ready) return;
    c.ready = true;
    c.delay = static_cast<float>(host.host_random() % 3 + 2);
    const int16_t mode = w.actors[row].mode;
    if (mode == 0) {
        (void)host.host_random();  // drawn and unused; keeps the shared sequence in step
        c.speed = std::array{0.35f, 0.5f, 0.65f}[host.host_random() % 3];
    }
    if (mode == 1) {
        // Bobbing robots start their idle variants out of step.
        w.actors[row].next_idle = static_cast<float>(host.host_random() % 8 + 1);
        w.actors[row].idle_base = 1.0f;
    }
    if (mode != 0) {
        c.reach = std::array{150.0f, 200.0f, 250.0f}[host.host_random() % 3];
        c.speed = std::array{0.5f, 0.25f, 0.75f}[host.host_random() % 3];
        c.attack_played = 0;
    }
    // Copied last, after the mode has chosen its speed.
    w.actors[row].move_speed = c.speed;
}

void KbotController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    if (!ready) setup_kbot(*this, w, host, row);
    const Actor& a = w.actors[row];
    if (!a.active) return;
    if (w.scene_state.intro_time != 0.0f) {
        tick_actor_idle(w, host, row, dt_ms, *this);
        return;
    }
    if (a.mode == 0 || a.mode == 1)
        robot_loop_sound(w, host, row, a.mode == 0 ? "gatorloop" : "roboloop", kbot_loop_distance(w, a), 0.005f, false);
    const Actor& b = w.actors[row];
    // A suspended gator does not patrol, but its loop sound and the walker step still run.
    if (b.mode == 0 && !b.suspended)
        gator_step(*this, w, host, row, dt_ms);
    else if (b.mode == 2)
        paddler_step(*this, w, host, row, dt_ms);
    // The walker frame step with this kind, so its own animation ends run.
    CharController::update(w, host, row, dt_ms);
}

void KbotController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    if (w.actors[row].mode == 0 && (iequals(anim, "kill") || iequals(anim, "idle2"))) {
        bite_state = 0;
        snap_time = 0;
        // The exact comparison works because gator_step sets travel to 0 at the end of a walk.
        // After a halfway snap travel is still positive, so direction and mode_flag stay and no
        // second snap follows.
        if (travel == 0) {
            // End of the walk: turn around for the next one.
            direction = direction == 0 ? 1 : 0;
            mode_flag = 0;
            travel = 320;
            w.actors[row].heading = direction == 0 ? 8192 : 0;
        }
    }
    play_actor_anim(w, host, row, "idle1", 0);
}

void KbotController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    play_actor_anim(w, host, row, "idle1", 0);
}

// Keys not listed read as 0. The small integer states convert to float exactly, so they can be
// compared with whole numbers.
float KbotController::get_field(uint16_t key) const
{
    switch (key) {
        case 1058:
            return sounds_started;
        case 1688:
            return direction;
        case 1692:
            return speed;
        case 1696:
            return mode_flag;
        case 1698:
            return attack_played;
        case 1700:
            return reach;
        case 1704:
            return delay;
        case 1708:
            return snap_time;
        case 1712:
            return bite_state;
        case 1716:
            return travel;
        default:
            return 0.0f;
    }
}

}  // namespace vask
