/*
 * Runs the ZRPL player, whose behaviour depends on the actor's mode. In mode 0 it runs freely
 * toward the pointer over the walk mask, dodges BBOT actors and counts crossings at the top of the
 * view until the tenth wins. In mode 2 it follows the pointer sideways while the view scrolls,
 * then leaves over the top to win; other modes use the shared walker. update drives each frame,
 * and a crash or crevice sets is_hit or slipping and starts an animation. anim_ended finishes the
 * event, either by freeing the player or by taking a life, which leads to life_reset or game_over.
 */
#include "logic/actors/players/zrpl.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/robots/bbot.hpp"
#include "logic/actors/walker.hpp"

namespace vask {

namespace {

constexpr uint32_t kHelperCanCollected = 0x4141E0;
constexpr uint32_t kHelperRunReset = 0x414260;
constexpr uint16_t kFieldCrashGroup = 2128;
constexpr int16_t kZrArea = 0;

// Number of turn steps in one frame, larger for wide turns so that they start fast and slow toward
// the end. A turn of 3000 gives 3000 / 2 / 75 + 4 = 24, 0 gives the minimum of 4, and anything
// above 4095 gives 32.
int32_t turn_step_count(int16_t turn)
{
    const int32_t m = std::abs(int32_t{turn});
    return m > 4095 ? 32 : m / 2 / 75 + 4;
}

float depth_of(const ActorWorld& w, const Actor& a)
{
    // The negated height of the picture's centre in the view: y 200, height 100 and scroll 50 give
    // -300. It has to be renewed whenever y changes.
    return -(static_cast<float>(a.sprite_size[1]) * 0.5f + w.scroll[1] + a.position.y);
}

}  // namespace

// The actor's position at construction becomes the spot to which life_reset returns it outside
// mode 2.
ZrplController::ZrplController(const Actor& a)
    : start_x(saturating_cast<int16_t>(a.position.x)), start_y(saturating_cast<int16_t>(a.position.y))
{
}

ZrplController* zrpl_controller_mut(ActorWorld& w, size_t row)
{
    if (row >= w.actors.size()) return nullptr;
    return controller_as<ZrplController>(w.actors[row].controller.get());
}

// The keys belong to this kind alone: 1700 is exposed_flag here, while crash_test reads 1700 from
// a BBOT as its group number. Flags read as 0 or 1, and an unknown key reads as 0.
float ZrplController::get_field(uint16_t key) const
{
    switch (key) {
        case 1056:
            return is_hit;
        case 1630:
            return start_x;
        case 1632:
            return start_y;
        case 1688:
            return scroll_carry;
        case 1692:
            return front_kill;
        case 1694:
            return exposed_word;
        case 1696:
            return walk_phase;
        case 1698:
            return in_crevice;
        case 1699:
            return slipping;
        case 1700:
            return exposed_flag;
        default:
            return 0.0f;
    }
}

// ---- hooks --------------------------------------------------------------------------

void ZrplController::run_step(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    if (host.scroll_pending() || slipping) return;
    // The sliding side is forgotten only when a new walk is accepted; a refused point leaves the
    // current walk and its side alone.
    if (walk_to_point(w, host, row, x, y, false, *this)) walk_phase = -1;
}

void ZrplController::steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    // Outside mode 0 the steering ends here. In mode 2 the target stored before this call is what
    // update follows.
    if (w.actors[row].mode != 0 || is_hit || w.scene_state.intro_time != 0 || w.scene_state.hold ||
        host.scroll_pending() || slipping)
        return;
    run_step(w, host, row, x, y);
}

void ZrplController::halt(ActorWorld& w, EngineHost& host, size_t row)
{
    if (slipping || is_hit) return;
    // A strong powerup in mode 2 keeps its "crazyrun" through a halt.
    const bool crazy = w.actors[row].mode == 2 && powerup_running(w, kPowerupStrong);
    start_anim(w, host, row, crazy ? "crazyrun" : "idle1", 0);
    w.actors[row].walker_walking = w.actors[row].walker_fast = false;
}

void ZrplController::scroll_by(ActorWorld& w, EngineHost& host, size_t row, float dx, float dy)
{
    // Mode 2 shifts the actor and leaves the pointer alone; modes other than 0 and 2 ignore the
    // scroll.
    if (w.actors[row].mode == 2) {
        w.actors[row].position.y -= dy;
    } else if (w.actors[row].mode == 0) {
        // The pointer stays on the same spot of the scene while the view moves.
        player.target_x = saturate_int<int32_t>(int64_t{player.target_x} + saturating_cast<int32_t>(dx));
        player.target_y = saturate_int<int32_t>(int64_t{player.target_y} + saturating_cast<int32_t>(dy));
        host.move_pointer(player.target_x, player.target_y);
    }
}

void ZrplController::setup(ActorWorld& w, EngineHost& host, size_t row)
{
    if (w.actors[row].mode != 2) return;
    start_anim(w, host, row, "idle1", 0);
    advance_actor_anim(w, row, 0.25f);
    // This queued scroll is the course itself. update lets the runner leave over the top only when
    // no scroll is pending and the vertical scroll is 0.
    host.queue_scroll(6240);
}

// ---- controller entries ------------------------------------------------------------

void ZrplController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (w.actors[row].mode != 0) {
        PlayerController::turn_step(w, host, row, dt);
        return;
    }
    if (is_hit || slipping) return;
    // dt serves as the size of one step, so a frame with dt 16 and 24 steps turns up to 384 units.
    player_turn_steps(w, host, row, dt, turn_step_count(w.actors[row].walker_turn), false, *this);
}

void ZrplController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (w.actors[row].mode != 0) {
        PlayerController::walk_step(w, host, row, dt);
        // The branch of update for modes other than 0 and 2 has no pick-up test of its own.
        pick_up_check(w, host, row);
        return;
    }
    walk(w, host, row, powerup_running(w, kPowerupPlayerSpeed) ? 0.08f : 0.05f, dt);
}

void ZrplController::walk(ActorWorld& w, EngineHost& host, size_t row, float v, float dt)
{
    if (is_hit || slipping || w.scene_state.intro_time != 0) return;
    // walk_to_point sets walker_fast, so pointer runs go at this rate: dt 16 counts as 40 and
    // covers 2 pixels at 0.05 or 3.2 with the speed powerup. The longer dt also goes on to
    // free_move_step.
    if (w.actors[row].walker_fast) dt *= 2.5f;
    move_forward_sliding(w, row, v * dt, 50.0f, walk_phase,
                         [](const ActorWorld& world, float px, float py, float cx, float cy) {
                             return mask_blocks_or_below_view(world, px, py, cx, cy);
                         });
    Actor& a = w.actors[row];
    a.position.z = depth_of(w, a);
    // More than 10 above the top of the view the walk ends at once, wherever the way point is;
    // without scroll that means y below -10.
    free_move_step(w, host, row, dt, -10 - w.scroll[1] > a.position.y, *this);
}

// Looks straight up from the point to the top edge of the view and answers whether no mask cell
// blocks the way. Without a mask, or from a point already at or above that edge, the way counts as
// clear; a sample outside the mask counts as blocked.
bool ZrplController::path_clear(const ActorWorld& w, float mx, float my) const
{
    const float top = -w.scroll[1];
    if (!(my > top) || !w.walk_mask) return true;
    const std::vector<uint8_t>& mask = *w.walk_mask;
    // Steps of 5 are half a cell, so no row of 10 pixels is skipped.
    for (float py = my; py > top; py -= 5) {
        if (mx < 0 || py < 0) return false;
        const int64_t cx = saturating_cast<uint16_t>(mx / 10), cy = saturating_cast<uint16_t>(py / 10);
        if (cx >= w.mask_width || cy >= w.mask_height) return false;
        const size_t at = size_t(cy) * w.mask_width + size_t(cx);
        if (at >= mask.size() || mask[at] != 0) return false;
    }
    return true;
}

void ZrplController::walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    walker_walk_finished(w, host, row, *this);
    const Actor& a = w.actors[row];
    // An arrival counts as a crossing only near the top edge, with no scroll pending and a clear
    // way up.
    if (host.scroll_pending() || a.position.y > 15 - w.scroll[1]) return;
    const auto [mx, my] = actor_centre(a);
    if (!path_clear(w, mx, my)) return;
    const int16_t n = w.scene_state.crossings;
    // The count goes up once per crossing, so 9 here means the tenth has just been made. It is set
    // to 10 along with the win, and the test below then ignores later arrivals.
    if (n == 9) {
        w.scene_state.crossings = 10;
        post_player_call(w, row, {PlayerCall::SetCrossings{10}});
        post_player_call(w, row, {PlayerCall::Win{}});
        return;
    }
    if (n > 9) return;
    // 12288 of 16384 units is 270 degrees, straight up the screen.
    w.actors[row].walker_turn = static_cast<int16_t>(normalised_turn(12288, w.actors[row].heading));
    // The run goes on to a point 50 above the view in the same column. The scroll is added here
    // because walk_to_point subtracts it again.
    if (!host.scroll_pending() && !slipping &&
        walk_to_point(w, host, row, saturating_cast<int32_t>(mx + w.scroll[0]), -50, false, *this))
        walk_phase = -1;
    // Counted even when the onward run was refused, since the crossing itself is done.
    w.scene_state.crossings = static_cast<int16_t>(n + 1);
    post_player_call(w, row, {PlayerCall::SetCrossings{static_cast<int16_t>(n + 1)}});
    // Queued after the onward run has begun, because run_step and steer_to refuse while a scroll
    // is pending.
    host.queue_scroll(480);
}

void ZrplController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    // Unlike the shared version this does far more than show "idle1": outside mode 2 it puts the
    // player back at its start, and in each mode it begins the intro time again.
    life_reset(w, host, row);
}

void ZrplController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    const std::string name = to_ascii_lower(anim);
    if (name == "hit") {
        // Takes no life itself; it only ends the game when none are left.
        if (w.scene_state.lives == 0) game_over(w, host, row);
    } else if (name == "hit1" || name == "hit2" || name == "death") {
        // The life goes when the animation ends and not at the moment of the hit, so the fall is
        // seen in full.
        lose_life(w, host, row);
    } else if (name == "slip") {
        slipping = false;
        start_anim(w, host, row, "idle1", 0);
    } else if (name == "throw1") {
        start_anim(w, host, row, powerup_running(w, kPowerupStrong) ? "crazyrun" : "walk", 0);
    } else if (name == "frontkill") {
        front_kill = false;
        start_anim(w, host, row, "idle1", 0);
    } else if (name == "carcrash3") {
        // Undoes what crash_test set up: the number here, the scene's copy and the counters of the
        // stopped group. crash_test cannot run again until this is 0.
        crash_timer = 0;
        post_player_call(w, row, {PlayerCall::SetField{kFieldCrashGroup, 0.0f}});
        set_bbot_counters(w, 0);
        if (lose_player_life(w, row))
            game_over(w, host, row);
        else
            life_reset(w, host, row);
        start_anim(w, host, row, "idle1", 0);
    } else {
        start_anim(w, host, row, "idle1", 0);
    }
}

void ZrplController::lose_life(ActorWorld& w, EngineHost& host, size_t row)
{
    if (lose_player_life(w, row)) {
        start_anim(w, host, row, "idle1", 0);
        game_over(w, host, row);
    } else {
        life_reset(w, host, row);
    }
}

void ZrplController::game_over(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    // active stays as it was, so update still runs for the hidden player.
    a.visible = false;
    a.hidden = true;
    post_player_call(w, row, {PlayerCall::GameOver{}});
    if (a.mode == 2) {
        host.stop_sound("robowalk");
        host.stop_sound("canroll");
    }
}

void ZrplController::life_reset(ActorWorld& w, EngineHost& host, size_t row)
{
    // Both flags hold off steering and walking; without this the player could not move in its new
    // life.
    is_hit = slipping = false;
    Actor& a = w.actors[row];
    a.frozen = false;
    if (a.mode == 2) {
        // Centred in a width of 640: a picture 100 wide goes to x 270. The target of 320 below
        // matches that middle, so an old pointer position does not pull the runner aside.
        a.position.x = static_cast<float>((640 - a.sprite_size[0]) / 2);
        post_player_call(w, row, {PlayerCall::Helper{kHelperRunReset, {}}});
        post_player_call(w, row, {PlayerCall::Helper{kHelperCanCollected, {}}});
        start_anim(w, host, row, "idle1", 0);
        w.scene_state.intro_time = 2.5f;
        post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
        // Queues the negated vertical scroll, for instance 1200 at a scroll of -1200. The course
        // goes on from where the life was lost.
        host.queue_scroll(-saturating_cast<int32_t>(w.scroll[1]));
        player.target_x = 320;
        player.target_y = 280;
        host.move_pointer(320, 280);
        return;
    }
    // Mode 2 has returned by now with in_crevice unchanged, so a runner still over the same
    // crevice is not hit again until its centre has left it.
    in_crevice = false;
    a.position.x = start_x;
    a.position.y = start_y;
    a.position.z = depth_of(w, a);
    a.heading = 12288;
    start_anim(w, host, row, "idle1", 0);
    advance_actor_anim(w, row, 0.25f);
    exposed_flag = 0;
    w.scene_state.intro_time = 2.5f;
    post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
}

// ---- the frame step ---------------------------------------------------------------------

void ZrplController::crash_test(ActorWorld& w, EngineHost& host, size_t row)
{
    // Rows are tried in order and the first BBOT that touches ends the search, so one call starts
    // at most one crash.
    for (size_t r = 0; r < w.actors.size(); ++r) {
        const Actor& b = w.actors[r];
        const Vec3& p = w.actors[row].position;
        if (b.tag != "BBOT" || !b.active) continue;
        // Fixed margins, not picture sizes, decide the touch. A BBOT at (200, 100) is hit with the
        // player's x between 160 and 330 and y between 60 and 155, the limits themselves excluded.
        if (!(b.position.x + 130 > p.x && p.x + 40 > b.position.x && p.y + 40 > b.position.y &&
              b.position.y + 55 > p.y))
            continue;
        Actor& a = w.actors[row];
        a.walker_turn = 0;
        a.walker_walking = a.walker_fast = false;
        slipping = false;
        is_hit = true;
        a.frozen = true;
        start_actor_anim(w, host, r, "hit", 1);
        play_random_variant(player.voice, host, "qjpain", 14, "qj");
        // The crashing car's group number: its whole group stops while the crash plays out.
        const int16_t group = saturating_cast<int16_t>(actor_controller_field(w, r, 1700));
        // Holds the group number, not a time; while it is not 0, update skips this test.
        crash_timer = static_cast<uint16_t>(group);
        post_player_call(w, row, {PlayerCall::SetField{kFieldCrashGroup, static_cast<float>(crash_timer)}});
        set_bbot_counters(w, group);
        start_anim(w, host, row, "carcrash3", 1);
        return;
    }
}

void ZrplController::pick_up_check(ActorWorld& w, EngineHost& host, size_t row)
{
    const Actor& a = w.actors[row];
    const int32_t x = saturating_cast<int16_t>(a.position.x), y = saturating_cast<int16_t>(a.position.y);
    // Mode 2 uses a fixed strip. Otherwise the picture is drawn in by 28 at the sides and 32 at
    // top and bottom, so one of 100 by 120 reaches from x + 28 to x + 72 and from y + 32 to y +
    // 88.
    const ObjectBox box = a.mode == 2 ? ObjectBox{x + 25, y + 80, x + 100, y + 90}
                                      : ObjectBox{x + 28, y + 32, x + a.sprite_size[0] - 28, y + a.sprite_size[1] - 32};
    for (const ObjectInfo& info : host.scene_objects()) {
        const bool prop = iequals(info.tag, "PROP");
        // Taking an object hides it, so this test keeps it from being taken again on the next
        // frame.
        if ((!prop && !iequals(info.tag, "PRUP")) || info.hidden) continue;
        const auto o = object_bounds_i16(host, info.object);
        if (!o || !boxes_overlap(box, *o)) continue;
        // Has to come before the general PROP case, which hides the object but counts only numbers
        // below 15.
        if (prop && info.number == 15) {
            // A can: only the scene counts it.
            emit_effect_at(w, row, *o, 4);
            host.set_object_hidden(info.object, true);
            host.play_sound("canspickup", w.sound_bank, false);
            post_player_call(w, row, {PlayerCall::Helper{kHelperCanCollected, {}}});
        } else if (prop) {
            pick_up_item(w, host, row, info, *o, kZrArea);
        } else {
            pick_up_powerup(w, host, row, info, *o);
            if (w.actors[row].mode == 2 && info.number == 5) start_anim(w, host, row, "crazyrun", 0);
        }
        // One object per call; a second one under the box waits for the next check.
        return;
    }
}

void ZrplController::crevice_check(ActorWorld& w, EngineHost& host, size_t row)
{
    if (is_hit || (w.scene_state.powerup_time != 0 && w.scene_state.powerup_kind == kPowerupStrong)) return;
    // Only the centre point is tested, so the picture may reach over an edge unharmed.
    const auto [cx, cy] = actor_centre(w.actors[row]);
    const int32_t x = saturating_cast<int16_t>(cx), y = saturating_cast<int16_t>(cy);
    const auto crevices = collect_tagged_objects(host, "CREV");
    if (!std::any_of(crevices.begin(), crevices.end(),
                     [&](const ObjectEntry& e) { return box_contains(e.rect, x, y); })) {
        in_crevice = false;
        return;
    }
    // Acts on entry only. Otherwise a player who has finished slipping inside a crevice would slip
    // again at once.
    if (in_crevice) return;
    in_crevice = true;
    Actor& a = w.actors[row];
    if (a.mode == 2) {
        // anim_ended takes the life when "hit1" is over. The slip in the other modes costs none
        // and only stops steering and walking until it ends.
        start_anim(w, host, row, "hit1", 1);
        is_hit = true;
        w.actors[row].frozen = true;
        play_pain_voice_variant(player.voice, host);
    } else {
        a.walker_walking = false;
        slipping = true;
        start_anim(w, host, row, "slip", 1);
        play_remembered_sound(player.voice, host, "qjlosingbalance", "qj");
    }
}

void ZrplController::update(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    if (!a.active) return;
    if (a.mode == 2) {
        if (!is_hit && w.scene_state.intro_time == 0 && !w.scene_state.hold) {
            const int32_t mid = saturating_cast<int16_t>(a.position.x + static_cast<float>(a.sprite_size[0]) * 0.5f);
            const int32_t t = player.target_x - saturating_cast<int32_t>(w.scroll[0]);
            const int64_t d = std::abs(int64_t{t} - mid);
            if (d >= 10) {
                // The runner closes in faster from further away: at dt 16 a distance of 200 gives
                // 3 pixels, while 20 gives 0.32 and is raised to 1. Below 10 it rests, which stops
                // it trembling around the pointer.
                const int32_t step = std::max(1, saturating_cast<int32_t>(static_cast<float>(d) * 0.001f * dt));
                a.position.x += t > mid ? static_cast<float>(step) : -static_cast<float>(step);
            }
            a.position.x = std::clamp(a.position.x, 110.0f, 460.0f);
            if (!host.scroll_pending() && w.scroll[1] == 0) {
                // With the course scrolled through, the runner itself moves on at the scroll speed
                // and carries the fraction along, until its whole picture is above 0 and the win
                // is posted.
                const float s = dt * host.scroll_speed() + scroll_carry;
                const int32_t whole = saturating_cast<int32_t>(s);
                a.position.y -= static_cast<float>(whole);
                scroll_carry = s - static_cast<float>(whole);
                if (a.position.y <= -static_cast<float>(a.sprite_size[1]))
                    post_player_call(w, row, {PlayerCall::Win{}});
            }
            pick_up_check(w, host, row);
        }
        crevice_check(w, host, row);
        walker_frame_step(w, host, row, dt, *this);
        return;
    }
    if (a.mode != 0) {
        walker_frame_step(w, host, row, dt, *this);
        return;
    }
    // Comes before turning and walking: a crash clears both walker_turn and walker_walking, so the
    // two steps below are skipped in the same frame.
    if (crash_timer == 0 && w.scene_state.lives != 0 && !is_hit && !powerup_running(w, kPowerupStrong))
        crash_test(w, host, row);
    // The turn goes first, so the walk step already uses the new heading.
    if (a.walker_turn != 0) turn_step(w, host, row, dt);
    if (a.walker_walking) walk_step(w, host, row, dt);
    pick_up_check(w, host, row);
    crevice_check(w, host, row);
    tick_actor_idle(w, host, row, dt, *this);
}

}  // namespace vask
