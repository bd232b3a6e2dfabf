/*
 * Moves a clam up and down between two limits, plays its biting loop by distance to the player,
 * and gives the idling kind a random start. update runs setup_cbot once, even for an inactive
 * clam, then leaves early if the clam is inactive or the intro is running. In mode 2 clam_step
 * moves the actor before the base class update does the common work. Each animation that ends
 * leads back to "idle1".
 */
#include "logic/actors/robots/cbot.hpp"

#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "logic/actors/robots/robots.hpp"

namespace vask {

namespace {

// Vertical distance between the clam's middle and the player's.
float clam_loop_distance(const ActorWorld& w, const Actor& a)
{
    const Actor& p = w.actors[*w.player];
    const float d = (p.position.y + 0.5f * static_cast<float>(p.sprite_size[1])) -
                    (a.position.y + 0.5f * static_cast<float>(a.sprite_size[1]));
    // Widened to 64 bits before taking the absolute value, because the lowest 32-bit integer has
    // no positive counterpart in 32 bits.
    return static_cast<float>(std::llabs(int64_t{saturating_cast<int32_t>(d)}));
}

void clam_step(CbotController& c, ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // Two zero limits mean a clam that stays put. Effect 4 halts the movement too, but the loop
    // sound below still runs.
    if ((c.upper_y != 0 || c.lower_y != 0) && !robot_powerup_active(w, 4)) {
        // Only whole pixels are moved and the fraction is kept: at speed 0.5 and 16 ms a frame
        // adds 0.8, so the second frame reaches 1.6, moves 1 and carries 0.6.
        c.walk_carry += dt * c.speed * 0.1f;
        if (c.walk_carry >= 1.0f) {
            const float t = std::trunc(c.walk_carry);
            Actor& a = w.actors[row];
            // The second record word tells the engine which way the clam faces.
            if (c.walk_dir == 1) {
                a.position.y += t;
                if (a.position.y >= c.lower_y) {
                    a.position.y = c.lower_y;
                    c.walk_dir = 0;
                    a.extra_u16[1] = 0;
                }
            } else {
                a.position.y -= t;
                if (a.position.y <= c.upper_y) {
                    a.position.y = c.upper_y;
                    c.walk_dir = 1;
                    a.extra_u16[1] = 0x2000;
                }
            }
            c.walk_carry -= t;
        }
    }
    // clam_loop_distance dereferences the player, so it may only be called when there is one.
    if (w.player) robot_loop_sound(w, host, row, "clambite", clam_loop_distance(w, w.actors[row]), 0.01f, false);
}

}  // namespace

void setup_cbot(CbotController& c, ActorWorld& w, EngineHost& host, size_t row)
{
    if (c.ready) return;
    c.ready = true;
    Actor& a = w.actors[row];
    if (a.mode == 1) {
        // Gives 1 to 8, so clams set up together do not idle in unison.
        a.next_idle = static_cast<float>(host.host_random() % 8 + 1);
        a.idle_base = 1.0f;
    } else if (a.mode == 2) {
        play_actor_anim(w, host, row, "murder", 0);
    }
}

void CbotController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    if (!ready) setup_cbot(*this, w, host, row);
    const Actor& a = w.actors[row];
    if (!a.active) return;
    if (w.scene_state.intro_time != 0.0f) {
        tick_actor_idle(w, host, row, dt_ms, *this);
        return;
    }
    if (a.mode == 2) clam_step(*this, w, host, row, dt_ms);
    CharController::update(w, host, row, dt_ms);
}

void CbotController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view)
{
    play_actor_anim(w, host, row, "idle1", 0);
}

void CbotController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    play_actor_anim(w, host, row, "idle1", 0);
}

float CbotController::get_field(uint16_t key) const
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
        default:
            return 0.0f;
    }
}

}  // namespace vask
