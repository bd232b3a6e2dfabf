// The KELP controller's shared parts and its vine mode.
#include "logic/actors/players/kelp.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/walker.hpp"
#include "logic/random_draw.hpp"

namespace vask {

namespace {

// The vine's angle in degrees for each of its 29 animation frames; 90 hangs straight down.
constexpr std::array<double, 29> kVineAngles = {60.0,  60.4,  61.1,  62.1,  63.4,  65.0,  66.9,  69.3,  72.1,  74.5,
                                                77.0,  79.9,  82.3,  85.7,  88.6,  91.9,  95.0,  97.9,  100.7, 103.5,
                                                106.6, 108.9, 111.3, 113.7, 115.7, 117.3, 118.6, 119.6, 120.0};
// Swing speeds the vines take as they leap-frog ahead.
constexpr std::array<float, 3> kVineRates = {15.0f, 20.0f, 25.0f};
// Once vines_caught reaches this, fly lets the player land and walk off instead of falling to his
// death.
constexpr int32_t kLastVineCatch = 26;

// The vine frame's angle, bent by how far down the vine the player holds it,
// as whole degrees in radians.
double vine_theta(size_t frame, int64_t frame_value, int32_t distance)
{
    // Below 280 the frame's lean is increased, above it reduced. Frame 0 (60 degrees) held at 240:
    // s is 40 / 5 = 8, so 60 + 0.08 * (98 - 60) = 63.04, cut to 63.
    const double a = kVineAngles[frame];
    double angle;
    if (distance >= 280) {
        const double q = distance - 280;
        angle = frame_value >= 15 ? a + 0.08 * (q + a - 90) : a - 0.08 * (q + 90 - a);
    } else {
        // This is an integer division: distance 243 gives 37 / 5 = 7, not 7.4.
        const double s = (280 - distance) / 5;
        angle = frame_value >= 15 ? a - 0.08 * (s + a - 90) : a + 0.08 * ((s + 90) - a);
    }
    return static_cast<double>(saturating_cast<int32_t>(angle)) * std::numbers::pi / 180.0;
}

// Keeps the index inside the 29-entry angle table whatever frame number the host reports.
size_t vine_frame_index(int64_t k)
{
    return static_cast<size_t>(std::clamp<int64_t>(k, 0, 28));
}

// The sprite position whose hands (x + 41, y + 82) hold the vine `distance`
// below the middle of its top edge; none without bounds.
std::optional<std::pair<float, float>> vine_point(EngineHost& host, ObjectId vine, size_t frame, int64_t frame_value,
                                                  int32_t distance)
{
    const double theta = vine_theta(frame, frame_value, distance);
    const auto b = host.object_bounds(vine);
    if (!b) return std::nullopt;
    const double d = distance;
    // With the vine's top left at (400, 0), width 40, frame 0 and distance 240, the angle is 63
    // degrees: x is 420 + 109 - 41, about 488, and y is 214 - 82, about 132.
    const double x = b->x + saturating_cast<int32_t>(b->width * 0.5f) + d * std::cos(theta) - 41;
    const double y = b->y + d * std::sin(theta) - 82;
    return std::pair{static_cast<float>(x), static_cast<float>(y)};
}

double sin_degrees(double deg)
{
    return std::sin(deg * std::numbers::pi / 180.0);
}

}  // namespace

// Other code reads the controller's state by these keys; gator_bite_test uses the same mechanism
// on its KBOTs. An unknown key reads as 0.
float KelpController::get_field(uint16_t key) const
{
    switch (key) {
        case 1056:
            return crashed;
        case 1058:
            return screamed;
        case 1692:
            return static_cast<float>(vine_frame);
        case 1694:
            return static_cast<float>(vine_index);
        case 1748:
            return grip;
        case 1750:
            return climbing;
        case 1752:
            return vine_state;
        case 1764:
            return vines_caught;
        case 1772:
            return swing_side;
        case 1776:
            return score_mark;
        default:
            return 0.0f;
    }
}

// ---- hooks --------------------------------------------------------------------------

bool KelpController::release_allowed(const ActorWorld& w, EngineHost& host, size_t row) const
{
    // A release during a pending scroll is refused, as is one while flying, falling or walking
    // off.
    return vine_state == kHanging && w.actors[row].mode == 0 && !host.scroll_pending();
}

void KelpController::release(ActorWorld& w, EngineHost& host, size_t row)
{
    host.play_sound("ropeswitch", w.sound_bank, false);
    vine_state = kFlying;
    // Clears the movement left over from an earlier flight, so the new one starts exactly at the
    // release point.
    step_carry = 0;
    // Together with release_y this fixes the curve that fly follows; both must be set before its
    // next step.
    arc = 200;
    release_y = w.actors[row].position.y;
    start_anim(w, host, row, swing_side == 0 ? "swing1" : "swing1b", 0);
}

void KelpController::action_key(ActorWorld& w, EngineHost& host, size_t row)
{
    if (release_allowed(w, host, row)) release(w, host, row);
}

void KelpController::click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent&)
{
    const Actor& a = w.actors[row];
    if (a.mode == 0) {
        // In mode 0 a click does nothing until the intro time has run down to zero.
        if (w.scene_state.intro_time == 0 && release_allowed(w, host, row)) release(w, host, row);
    } else if (a.mode == 2 && !crashed && !climbing) {
        // The click that starts the climb also ends the waiting state at the start of the round.
        w.scene_state.start_pending = false;
        post_player_call(w, row, {PlayerCall::SetRoundOver{false}});
        climbing = true;
        if (a.position.x > 340) start_anim(w, host, row, "walk", 0);
    }
}

// Undoes what click_at did in mode 2: the climb stops and, right of x 340, the opposite walk
// animation starts.
void KelpController::alt_click(ActorWorld& w, EngineHost& host, size_t row, const InputEvent&)
{
    if (w.actors[row].mode != 2 || crashed || !climbing) return;
    climbing = false;
    if (w.actors[row].position.x > 340) start_anim(w, host, row, "walk2", 0);
}

void KelpController::key_action(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event)
{
    const bool action = event.kind == kEnterKind || event.code == kKeySpace;
    // Mode 2 leaves before the intro test below, so there the key works like a click at any time.
    if (w.actors[row].mode == 2 && action) {
        click_at(w, host, row, event);
        return;
    }
    if (w.scene_state.intro_time != 0 || !action) return;
    // The release sets vine_state to kFlying, so the click_at that follows fails release_allowed
    // and one press can't release twice.
    if (release_allowed(w, host, row)) release(w, host, row);
    click_at(w, host, row, event);
}

void KelpController::scroll_by(ActorWorld& w, EngineHost&, size_t row, float dx, float)
{
    Actor& a = w.actors[row];
    if (a.mode != 1 && a.mode != 2) return;
    a.position.x -= dx;
    // At most one point per call. With the mark at 1000, reaching x 990 scores once and moves the
    // mark to 750.
    if (a.mode == 2 && a.position.x < score_mark) {
        post_player_call(w, row, {PlayerCall::Score{}});
        score_mark -= 250;
    }
}

void KelpController::setup(ActorWorld& w, EngineHost& host, size_t row)
{
    const int16_t mode = w.actors[row].mode;
    if (mode == 0) {
        swing_side = 0;
        start_anim(w, host, row, "swing2", 0);
        advance_actor_anim(w, row, 0.25f);
    } else if (mode == 2) {
        start_anim(w, host, row, "walk", 0);
        advance_actor_anim(w, row, 0.25f);
        host.queue_scroll(7680);
    }
}

// ---- shared steps ---------------------------------------------------------------------

void KelpController::update(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // An inactive player neither moves nor animates. The mode's step runs before the animation
    // step, so an animation it starts is already current there.
    if (!w.actors[row].active) return;
    switch (w.actors[row].mode) {
        case 0:
            vine_step(w, host, row, dt);
            break;
        case 1:
            rowing_step(w, host, row, dt);
            break;
        case 2:
            chopper_step(w, host, row, dt);
            break;
        default:
            break;
    }
    // The kind's own frame step, so that its animation ends (deaths, falls) reach anim_ended below.
    walker_frame_step(w, host, row, dt, *this);
}

void KelpController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    const std::string name = to_ascii_lower(anim);
    if (name == "fall1") {
        start_anim(w, host, row, "fall2", 0);
    } else if (name == "death1" || name == "death2") {
        lose_life(w, host, row);
        start_anim(w, host, row, "idle1", 0);
    } else {
        start_anim(w, host, row, "idle1", 0);
    }
}

// Going idle means starting the attempt over, without taking a life; don't call it for a mere
// pause in movement.
void KelpController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    restart(w, host, row);
}

void KelpController::lose_life(ActorWorld& w, EngineHost& host, size_t row)
{
    // A true result means there is nothing left to play with; only otherwise does the player get
    // another attempt.
    if (lose_player_life(w, row))
        post_player_call(w, row, {PlayerCall::GameOver{}});
    else
        restart(w, host, row);
}

void KelpController::restart(ActorWorld& w, EngineHost& host, size_t row)
{
    // Must be cleared here, since vine_step and the mode 2 clicks ignore a crashed player.
    crashed = climbing = false;
    const int16_t mode = w.actors[row].mode;
    if (mode == 0) {
        // The player hangs again from the vine he last held; its next frame places him.
        vine_state = kHanging;
        screamed = 0;
        grip = 240;
        swing_side = 0;
        start_anim(w, host, row, "swing2", 0);
        advance_actor_anim(w, row, 0.25f);
        // Until the intro time is zero again, click_at and key_action release nothing and gators
        // do not bite.
        w.scene_state.intro_time = 2.5f;
        post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
    } else if (mode == 2) {
        chopper_restart(w, host, row);
    }
}

// The test box is smaller than the sprite, so empty margins collect nothing. In mode 1 a 200 by
// 160 sprite at (100, 200) gives a box from (170, 275) to (225, 320).
void KelpController::pick_up_test(ActorWorld& w, EngineHost& host, size_t row)
{
    const Actor& a = w.actors[row];
    const int32_t x = saturating_cast<int16_t>(a.position.x), y = saturating_cast<int16_t>(a.position.y);
    const int32_t ww = a.sprite_size[0], h = a.sprite_size[1];
    ObjectBox box;
    switch (a.mode) {
        case 0:
            box = {x + 40, y + 30, x + 105, y + 140};
            break;
        case 1:
            box = {x + 70, y + 75, x + ww - 75, y + h - 40};
            break;
        case 2:
            box = {x + 25, y + 10, x + ww - 35, y + h - 30};
            break;
        default:
            box = {x + 28, y + 32, x + ww - 28, y + h - 32};
            break;
    }
    // Ends at the first visible GEAR or PRUP that overlaps, so one object is taken per call;
    // objects without bounds are passed over.
    for (const ObjectInfo& info : host.scene_objects()) {
        const bool gear = iequals(info.tag, "GEAR");
        if ((!gear && !iequals(info.tag, "PRUP")) || info.hidden) continue;
        const auto o = object_bounds_i16(host, info.object);
        if (!o || !boxes_overlap(box, *o)) continue;
        if (gear)
            pick_up_item(w, host, row, info, *o, 1);
        else
            pick_up_powerup(w, host, row, info, *o);
        return;
    }
}

// ---- vines ------------------------------------------------------------------------------

void KelpController::vine_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // After a game over crashed stays true, because only restart clears it, and this test then
    // keeps the player still.
    if (crashed || w.scene_state.hold) return;
    switch (vine_state) {
        case kHanging:
            // Without a vine position the player has no valid place this frame, so the bite and
            // pick-up tests are skipped too.
            if (!hang(w, host, row, dt)) return;
            break;
        case kFlying:
            fly(w, host, row, dt);
            break;
        case kWalkingOff: {
            // Movement runs at 0.35 steps per millisecond: 16 ms add 5.6 steps, of which 5 are
            // used and 0.6 are kept for the next frame.
            step_carry += dt * 0.35f;
            if (step_carry >= 1) {
                Actor& a = w.actors[row];
                const float t = std::trunc(step_carry);
                a.position.x -= 0.25f * t;
                // The win waits until the sprite is wholly past the left edge and no script is
                // running.
                if (a.position.x <= -static_cast<float>(a.sprite_size[0]) && !host.script_running())
                    post_player_call(w, row, {PlayerCall::Win{}});
                else
                    step_carry -= t;
            }
            break;
        }
        case kBitten: {
            Actor& a = w.actors[row];
            // Drops in whole pixels without carrying the rest: 16 ms give 5.
            a.position.y += static_cast<float>(saturating_cast<int32_t>(dt * 0.35f));
            if (a.position.y > 880) {
                // Set before lose_life, whose restart clears it again when a life is left.
                crashed = true;
                lose_life(w, host, row);
            }
            break;
        }
        default:
            break;
    }
    gator_bite_test(w, host, row);
    pick_up_test(w, host, row);
}

bool KelpController::hang(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // The lookup repeats until all three vines exist, but the player can already hang once his own
    // is found.
    if (!(vines[0] && vines[1] && vines[2]))
        for (uint32_t n = 0; n < 3; ++n) vines[n] = host.find_object_nth("vine", n);
    if (!vines[vine_index]) return false;
    const ObjectId v = *vines[vine_index];
    const int64_t k = static_cast<int32_t>(host.anim_frame(v));
    const size_t m = vine_frame_index(k);
    Actor& a = w.actors[row];
    // Within one vine frame the player glides in a straight line toward the next frame's position.
    // At 20 frames per second the period is 0.05 s, so 16 ms after the change he has covered 0.32
    // of the way.
    if (static_cast<int32_t>(m) == vine_frame) {
        frame_time += dt * 0.001f;
        const float f = frame_time / frame_period;
        a.position.x = frame_start.first + frame_delta.first * f;
        a.position.y = frame_start.second + frame_delta.second * f;
        return true;
    }
    vine_frame = static_cast<int32_t>(m);
    const auto p = vine_point(host, v, m, k, grip);
    if (!p) return false;
    // Keeps the neighbouring frame inside 0 to 28: frame 0 always looks forward to 1 and frame 28
    // always back to 27.
    const bool backwards = (k > 0 && host.anim_reversed(v)) || k >= 28;
    const size_t m2 = backwards ? m - 1 : m + 1;
    // If the second position can't be had, the delta becomes zero and the player stays put for
    // this frame.
    const auto p2 = vine_point(host, v, m2, static_cast<int64_t>(m2), grip).value_or(*p);
    frame_delta = {p2.first - p->first, p2.second - p->second};
    frame_start = *p;
    frame_time = 0;
    frame_period = 1.0f / host.anim_rate(v);
    a.position.x = p->first;
    a.position.y = p->second;
    return true;
}

// Splits the frame's movement into steps of about a pixel and looks for the next vine after each,
// so a long frame can't carry the player past it. Positions are worked out from the frame's
// starting values rather than added up, which is why those are saved first.
void KelpController::fly(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    const float x0 = a.position.x, y0 = a.position.y;
    const float start_arc = arc;
    const size_t next = (vine_index + 1) % 3;
    step_carry += dt * 0.35f;
    if (step_carry < 1) return;
    // A carry of 5.6 runs g from 1 to 5; the fraction is kept below for the next frame.
    for (int32_t g = 1; static_cast<float>(g) < step_carry; ++g) {
        const double gd = g;
        // Tests the arc at the start of the frame, so a frame that begins on the curve finishes on
        // it.
        if (start_arc > 0) {
            // The arc: 75 pixels up and back down to the release height over 200 pixels to the left.
            arc = start_arc - static_cast<float>(g);
            a.position.x = static_cast<float>(x0 - gd);
            // At 200 the sine is 0, at 100 it is -1 and lifts the player 75 pixels, and at 0 he is
            // back at release_y.
            a.position.y = static_cast<float>(release_y + 75.0 * sin_degrees((start_arc - gd) * -0.9));
        } else {
            arc = start_arc - 0.5f * static_cast<float>(g);
            // Past the curve the sideways speed fades: arc 0 gives 90 degrees and a full step left
            // per pixel fallen, arc -150 gives 0 and a straight drop. Since arc loses half a unit
            // per pixel, that takes 300 pixels.
            const double k = (static_cast<double>(arc) + 150) * 0.6;
            if (k > 0) a.position.x = static_cast<float>(x0 - saturating_cast<int32_t>(sin_degrees(k) * gd));
            a.position.y = static_cast<float>(y0 + gd);
        }
        if (!vines[next]) continue;
        const ObjectId vine = *vines[next];
        const auto b = host.object_bounds(vine);
        if (!b) continue;
        // The catch: the first point down the next vine that lies in the hand box.
        const double ox = b->x + saturating_cast<int32_t>(b->width * 0.5f), oy = b->y;
        const int64_t kf = static_cast<int32_t>(host.anim_frame(vine));
        // Here grip is still the distance held on the previous vine, as the new one is known only
        // after a hit.
        const double theta = vine_theta(vine_frame_index(kf), kf, grip);
        const double hx = a.position.x, hy = a.position.y;
        // Searches from the low end of the vine upward, so when several points fit, the lowest
        // becomes the new grip.
        for (int32_t d = 315; d >= 50; d -= 5) {
            const double px = std::trunc(ox + d * std::cos(theta)), py = std::trunc(oy + d * std::sin(theta));
            // The 20-pixel box is centred on the same hand offset (41, 82) that vine_point
            // subtracts, so the player hardly jumps when hang places him.
            if (hx + 31 <= px && px < hx + 51 && hy + 72 <= py && py < hy + 92) {
                catch_vine(w, host, row, next, vine, static_cast<int16_t>(d));
                return;
            }
        }
    }
    const float y = a.position.y;
    // Tested first, so after the last catch the player lands before the scream and death heights
    // are looked at.
    if (y > 275 && vines_caught == kLastVineCatch) {
        a.shadow = true;
        vine_state = kWalkingOff;
        start_anim(w, host, row, "Walk", 0);
    } else if (y > 400 && screamed == 0) {
        // Limits the scream to once until restart resets it.
        screamed = 1;
        play_random_variant(player.voice, host, "qjpain", 14, "qj");
    } else if (y > 880) {
        crashed = true;
        lose_life(w, host, row);
    } else {
        step_carry -= std::trunc(step_carry);
    }
}

void KelpController::catch_vine(ActorWorld& w, EngineHost& host, size_t row, size_t next, ObjectId vine,
                                int16_t distance)
{
    // The count before this catch decides the leap-frog: the first catch moves no vine, nor do
    // those after the 25th.
    const int16_t before = vines_caught;
    grip = distance;
    vines_caught = wrapping_add16(vines_caught, 1);
    vine_index = next;
    arc = 0;
    vine_state = kHanging;
    post_player_call(w, row, {PlayerCall::Score{}});
    if (before >= 1 && before <= 24) {
        // The vine behind the player leap-frogs ahead, swinging at another speed.
        const float rate = host.anim_rate(vine);
        // This is neither the vine just caught nor the one just left. Going from 0 to 1 moves vine
        // 2.
        if (const auto behind = vines[(next + 1) % 3]) {
            if (const auto b = host.object_bounds(*behind)) {
                // Leaves out the caught vine's rate, so the moved vine swings at a different speed
                // from the one the player holds.
                const uint32_t r = draw_usable(host, 3, [&](uint32_t v) { return kVineRates[v] != rate; }).value_or(0);
                host.set_anim_rate(*behind, kVineRates[r]);
                // 960 pixels are three of the 320-pixel scrolls queued below, one for each vine in
                // the cycle.
                host.set_object_pos(*behind, b->x - 960, b->y);
            }
        }
    }
    if (vines_caught < 27) host.queue_scroll(320);
    // The side picks the swing animation here and the matching one in release, so it has to flip
    // before start_anim.
    swing_side ^= 1;
    start_anim(w, host, row, swing_side == 0 ? "swing2" : "swing2b", 0);
    // Only even catches can cheer. A draw of 3 stays silent but is remembered too, so the same
    // outcome isn't drawn twice running while another is usable.
    if (vines_caught % 2 != 0) return;
    const auto k = static_cast<int32_t>(
        draw_usable(host, 4, [&](uint32_t v) { return static_cast<int32_t>(v) != last_cheer; }).value_or(0));
    last_cheer = k;
    if (k == 0) {
        play_random_variant(player.voice, host, "qjlaugh", 10, "qj");
    } else if (k == 1 || k == 2) {
        const char* line = k == 1 ? "qjmonkey" : "qjtarzan";
        host.say_line(line, "kfmga", "qj");
        player.voice = line;
    }
}

void KelpController::gator_bite_test(ActorWorld& w, EngineHost& host, size_t row)
{
    // The strong powerup and the intro after a restart both protect the player from bites.
    if (powerup_running(w, kPowerupStrong) || w.scene_state.intro_time != 0) return;
    const Actor& a = w.actors[row];
    const int32_t px = saturating_cast<int16_t>(a.position.x), py = saturating_cast<int16_t>(a.position.y);
    for (const Actor& g : w.actors) {
        // A gator bites only while its jaws close.
        if (g.tag != "KBOT" || !g.controller || g.controller->get_field(1712) != 2.0f) continue;
        const int32_t kx = saturating_cast<int16_t>(g.position.x), ky = saturating_cast<int16_t>(g.position.y);
        // The limits are strict and compare sprite positions. A player at (300, 200) is bitten by
        // a gator with x from 216 to 349 and y from 66 to 314.
        if (!(ky < py + 115 && kx < px + 50 && kx > px - 85 && ky > py - 135)) continue;
        // From here vine_step only drops the player until he passes y 880 and loses the life.
        vine_state = kBitten;
        step_carry = 0;
        start_anim(w, host, row, "fall", 0);
        play_random_variant(player.voice, host, "qjpain", 14, "qj");
        return;
    }
}

}  // namespace vask
