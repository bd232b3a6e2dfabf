/*
 * Drives the player through shared state fields: input hooks start a jump or strafe, and each
 * frame's update moves him, runs the step of his mode and ends in walker_frame_step. A jump passes
 * through the values of jump_state, pushed on by an animation end in anim_ended or by jump_motion
 * running out of pixels, both through jump_phase_step. A strafe has its own shorter chain in
 * strafe_state, advanced when its animations end. Both chains must be at rest before a new jump or
 * strafe is accepted. The fields timer, motion_carry, rise_left and said_once are reused, so their
 * meaning depends on mode and phase.
 */
#include "logic/actors/players/play.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/play_internal.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/walker.hpp"

namespace vask {

using play_detail::trunc16;

namespace play_detail {

std::optional<ObjectEntry> platform_search(EngineHost& host, const Actor& a)
{
    std::optional<ObjectEntry> best;
    // The strict comparison against 999 rejects a platform that far away or farther, and of two
    // equally near platforms the first one collected is kept.
    int32_t best_distance = 999;
    for (ObjectEntry& e : collect_tagged_objects(host, "FORM")) {
        const float h = a.sprite_size[1];
        // With y 200 and height 100 the lower edge is 300: a top at 310 gives -10 and passes, a
        // top at 325 gives -25 and is rejected.
        if (std::abs(trunc16(h + a.position.y - static_cast<float>(e.rect.top))) >= 25) continue;
        const int32_t d = std::abs(trunc16(a.position.x - static_cast<float>(e.rect.left)));
        if (d < best_distance) {
            best_distance = d;
            best = std::move(e);
        }
    }
    return best;
}

std::optional<ObjectEntry> rope_search(EngineHost& host, const Actor& a, int32_t search_x, std::optional<ObjectId> skip)
{
    const float y = a.position.y, h = a.sprite_size[1];
    for (ObjectEntry& e : collect_tagged_objects(host, "ROPE")) {
        if (skip && e.info.object == *skip) continue;
        // The difference is taken in 64 bits so that a far-off search_x cannot overflow it. The
        // first rope that fits is returned, even if a later one is nearer.
        if (std::abs(int64_t{search_x} - e.rect.left) > 9) continue;
        if (static_cast<float>(e.rect.top) <= y + 50 && static_cast<float>(e.rect.bottom) >= y + h - 10)
            return std::move(e);
    }
    return std::nullopt;
}

bool cbot_overlaps(const ActorWorld& w, const ObjectBox& rect)
{
    return std::any_of(w.actors.begin(), w.actors.end(),
                       [&](const Actor& r) { return r.tag == "CBOT" && boxes_overlap(actor_box(r), rect); });
}

}  // namespace play_detail

using namespace play_detail;

// ---- numbered fields ------------------------------------------------------------

float PlayController::get_field(uint16_t key) const
{
    // An unknown key reads as 0, just like a field that holds 0. Only set_field tells them apart,
    // by returning false.
    switch (key) {
        case 1022:
            return jump_state;
        case 1058:
            return said_once;
        case 1688:
            return edge_side;
        case 1692:
            return timer;
        case 1696:
            return rise_left;
        case 1700:
            return motion_carry;
        case 1704:
            return landings;
        case 1732:
            return strafe_state;
        case 1734:
            return strafe_rope_x;
        case 1736:
            return progress_steps;
        default:
            return 0.0f;
    }
}

bool PlayController::set_field(uint16_t key, float value)
{
    // The integer fields share this clamped 16-bit value, while timer and motion_carry take the
    // float unchanged so that they keep their fractions.
    const int16_t i = saturating_cast<int16_t>(value);
    switch (key) {
        case 1022:
            jump_state = static_cast<uint16_t>(i);  // a negative write reads back as 65536 + v
            return true;
        case 1058:
            said_once = static_cast<uint16_t>(i);
            return true;
        case 1688:
            edge_side = i;
            return true;
        case 1692:
            timer = value;
            return true;
        case 1696:
            rise_left = i;
            return true;
        case 1700:
            motion_carry = value;
            return true;
        case 1704:
            // Landings are converted from the float directly, because going through the signed
            // value would cut 40000 down to 32767.
            landings = saturating_cast<uint16_t>(value);
            return true;
        case 1732:
            strafe_state = i;
            return true;
        case 1734:
            strafe_rope_x = i;
            return true;
        case 1736:
            progress_steps = i;
            return true;
        default:
            return false;
    }
}

// ---- hooks --------------------------------------------------------------------------

void PlayController::play_voice_variant(EngineHost& host, const char* name, int32_t count, const char* bank)
{
    play_random_variant(player.voice, host, name, count, bank);
}

void PlayController::action_key(ActorWorld& w, EngineHost& host, size_t row)
{
    // No test is needed here: jump checks mode and state itself, and on a rope it turns the
    // request into a strafe.
    jump(w, host, row);
}

void PlayController::click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent&)
{
    if (w.scene_state.intro_time != 0) return;
    const int16_t mode = w.actors[row].mode;
    // In mode 0 a click waits until the pending scroll is done. In mode 2 it becomes a strafe
    // toward the pointer, and in mode 1 it does nothing.
    if ((mode == 0 && !host.scroll_pending()) || mode == 2) jump(w, host, row);
}

void PlayController::scroll_by(ActorWorld& w, EngineHost&, size_t row, float, float dy)
{
    if (w.actors[row].mode == 1) w.actors[row].position.y -= dy;
}

void PlayController::key_action(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event)
{
    if (w.scene_state.intro_time != 0) return;
    if (w.actors[row].mode != 2) {
        if (event.kind == kEnterKind || event.code == kKeySpace) jump(w, host, row);
        return;
    }
    if (event.code == kKeyLeft) strafe(w, host, row, -1);
    if (event.code == kKeyRight) strafe(w, host, row, 1);
    // The vertical keys are only remembered here. mode_two_step reads the flags each frame, and
    // rope_release must clear them or he would keep climbing.
    if (event.code == kKeyUp) player.up_held = true;
    if (event.code == kKeyDown) player.down_held = true;
}

void PlayController::rope_release(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event)
{
    // Unlike key_action, this does not wait for the intro to end, so a key let go during the intro
    // is not left marked as held.
    if (w.actors[row].mode != 2) return;
    if (event.code == kKeyUp) player.up_held = false;
    if (event.code == kKeyDown) player.down_held = false;
    const AnimState& s = w.actors[row].anim;
    if (anim_is(s, "climbdown") || anim_is(s, "climb")) {
        // This happens on any key release, not just the vertical keys. If he is still climbing,
        // mode_two_step starts the animation and sound again on its next pass.
        start_anim(w, host, row, "idle1", 0);
        host.stop_sound("ropeclimb");
    }
}

// ---- jumps and strafes ----------------------------------------------------------------

void PlayController::jump(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    if (a.mode == 2) {
        if (jump_state != kNone || strafe_state != kStill) return;
        strafe_rope_x = -1;
        // target_x is a screen position, so the scroll is subtracted to compare it with the
        // actor's scene position: 400 on screen with a scroll of -100 is 500 in the scene.
        const float toward = static_cast<float>(player.target_x) - w.scroll[0];
        strafe(w, host, row, toward <= actor_centre(a).first ? -1 : 1);
        strafe_state = kStrafing;
        return;
    }
    if (a.mode != 0 && a.mode != 1) return;
    // 29 landings mean the game is won, so no further jump may start.
    if (jump_state != kNone || landings == 29) return;
    if (a.mode == 0) play_voice_variant(host, "qjjump", 4, "qj");
    jump_state = kTakeOff;
    edge_side = 0;
    start_anim(w, host, row, "Jump1", 1);
    // Before the first landing no platform is recorded, so the one under his feet is looked up and
    // marked now. The mark is row + 1, which keeps row 0 distinct from the 0 that land writes to
    // clear it.
    if (!on_platform) {
        const auto found = platform_search(host, w.actors[row]);
        on_platform = found.has_value();
        if (found) {
            platform = found->info.object;
            host.set_object_field(platform, 764, saturate_int<int32_t>(row + 1));
        }
    }
}

void PlayController::strafe(ActorWorld& w, EngineHost& host, size_t row, int32_t d)
{
    Actor& a = w.actors[row];
    if (a.mode != 2 || strafe_state != kStill || jump_state != kNone) return;
    strafe_rope_x = -1;
    start_anim(w, host, row, d < 0 ? "StrafeL" : "StrafeR", 1);
    // The search starts from the rope's own x rather than the player's centre, so a small offset
    // on the rope does not shift it. From a rope at 300 a left strafe looks at 250 and accepts
    // ropes from 241 to 259.
    int32_t reference = trunc16(actor_centre(a).first);
    if (on_rope) {
        if (const auto r = host.object_bounds(rope)) reference = trunc16(r->x);
    }
    const int32_t search = d < 0 ? reference - 50 : d > 0 ? reference + 50 : reference;
    const auto found = rope_search(host, a, search, on_rope ? std::optional<ObjectId>(rope) : std::nullopt);
    // The new rope is recorded at once, before he has moved. If none is found the strafe still
    // plays, and strafe_rope_x stays -1, which strafe_anim_ended takes as a miss.
    if (found) {
        on_rope = true;
        rope = found->info.object;
        strafe_rope_x = saturate_int<int16_t>(found->rect.left);
        // A rope touched by a robot does not become the restart point, since he would come back to
        // life next to it. The x is shifted by half his width to centre him on the rope.
        if (!cbot_overlaps(w, found->rect)) {
            checkpoint_x = saturate_int<int16_t>(found->rect.left - a.sprite_size[0] / 2);
            checkpoint_y = saturate_int<int16_t>(trunc16(a.position.y));
            checkpoint_scroll_y = saturate_int<int16_t>(trunc16(w.scroll[1]));
            if (host.host_random() % 5 == 0 && !voice_playing(player.voice, host))
                play_voice_variant(host, "oskelcomment", 9, "oskel");
        }
    }
    strafe_state = kStrafing;
    host.stop_sound("ropeclimb");
}

void PlayController::land(ActorWorld& w, EngineHost& host, size_t row)
{
    const Actor& a = w.actors[row];
    const auto found = platform_search(host, a);
    const float x = a.position.x;
    // With the platform's left at 400 he holds on for x from 365 to 430. Up to 375 counts as side
    // 2, from 420 on as side 1, and between them as the middle.
    bool held =
        found && x >= static_cast<float>(found->rect.left - 35) && x <= static_cast<float>(found->rect.left + 30);
    if (held) {
        const float x0 = static_cast<float>(found->rect.left);
        edge_side = x <= x0 - 25 ? 2 : x >= x0 + 20 ? 1 : 0;
        if (!powerup_running(w, kPowerupStrong)) {
            const auto [cx, cy] = actor_centre(a);
            for (size_t r = 0; r < w.actors.size(); ++r) {
                if (w.actors[r].tag != "CBOT" || !box_contains(actor_box(w.actors[r]), trunc16(cx), trunc16(cy)))
                    continue;
                // A robot at his centre cancels the landing even though the platform was hit. One
                // is enough, so the loop stops at the first match.
                held = false;
                if (!anim_is(w.actors[r].anim, "idle3")) {
                    start_actor_anim(w, host, r, "attack", 1);
                    host.play_sound("idle3", w.actors[r].name, false);
                }
                break;
            }
        }
    }
    // landings counts finished landings, so 28 here means the twenty-ninth is under way. On a
    // failure the function returns before on_platform and platform change, so restart_life can put
    // him back on the platform he left.
    if (!held && landings != 28) {
        play_voice_variant(host, "qjpain", 14, "qj");
        jump_state = kHurt;
        start_anim(w, host, row, "Jump5", 1);
        return;
    }
    // The 28th landing never fails: the last platform is always reached.
    if (on_platform) host.set_object_field(platform, 764, 0);
    on_platform = held;
    if (held) {
        platform = found->info.object;
        host.set_object_field(platform, 764, saturate_int<int32_t>(row + 1));
    }
    jump_state = kLanded;
    // These values serve the edge case: timer is the teetering time in seconds, and rise_left
    // becomes the 25 pixels that jump_motion may slide him back.
    timer = 2.66f;
    motion_carry = 0;
    rise_left = 25;
    host.play_sound(landings == 28 ? "landing2" : "landing", w.sound_bank, false);
    if (edge_side == 1 || edge_side == 2) said_once = 0;
    start_anim(w, host, row, edge_side == 1 ? "Edge1" : edge_side == 2 ? "Edge2" : "Jump3", 1);
    pick_up_check(w, host, row);
}

void PlayController::restart_life(ActorWorld& w, EngineHost& host, size_t row)
{
    // In the game-over state jump and strafe refuse to start and jump_phase_step does nothing, so
    // the player stays out of play.
    if (lose_player_life(w, row)) {
        post_player_call(w, row, {PlayerCall::GameOver{}});
        jump_state = kGameOver;
        return;
    }
    jump_state = kNone;
    start_anim(w, host, row, "idle1", 0);
    advance_actor_anim(w, row, 0.25f);
    Actor& a = w.actors[row];
    if (a.mode == 2) {
        a.position.x = checkpoint_x;
        a.position.y = checkpoint_y;
        const int32_t sx = saturating_cast<int32_t>(w.scroll[0]);
        host.set_view_offset(sx, checkpoint_scroll_y);
        // The actor world's copy of the scroll must match the view offset given to the host,
        // because pointer targets and screen positions are worked out from it.
        w.scroll = {static_cast<float>(sx), static_cast<float>(checkpoint_scroll_y)};
        host.float_hook(checkpoint_scroll_y);
    } else if (on_platform) {
        if (const auto b = host.object_bounds(platform)) {
            const int32_t bx = trunc16(b->x), by = trunc16(b->y), right = trunc16(b->x + b->width);
            a.position.x = static_cast<float>(bx + (a.sprite_size[0] + bx - right) / 2 - 5);
            // His lower edge ends 20 below the platform's top, inside the 25 that platform_search
            // allows, so the next search can find the platform again.
            a.position.y = static_cast<float>(by - a.sprite_size[1] + 20);
        }
    }
    // While the intro time runs, clicks and keys are ignored and mode_two_step does not move him.
    w.scene_state.intro_time = 2.5f;
    post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
}

void PlayController::jump_phase_step(ActorWorld& w, EngineHost& host, size_t row)
{
    switch (jump_state) {
        case kTakeOff:
            motion_carry = 0;
            start_anim(w, host, row, "Jump2", 0);
            // A normal jump rises 175 and then falls 25, a net gain of 150 pixels. The last jump
            // gains 95 and a mode 1 jump 25.
            rise_left = w.actors[row].mode == 1 ? 50 : landings == 28 ? 120 : 175;
            jump_state = kRising;
            break;
        case kRising:
            motion_carry = 0;
            rise_left = 25;
            jump_state = kFalling;
            break;
        case kFalling:
            land(w, host, row);
            break;
        case kLanded:
            start_anim(w, host, row, "idle1", 0);
            // The count goes up only after the landing animation, so during land it still holds
            // the earlier landings. It stops at 65535 instead of wrapping to 0.
            if (landings < 65535) ++landings;
            jump_state = kNone;
            post_player_call(w, row, {PlayerCall::Score{}});
            if (landings == 29) {
                play_voice_variant(host, "qjgood", 6, "qj");
                post_player_call(w, row, {PlayerCall::Win{}});
            } else if (landings % 2 == 0) {
                // Two normal jumps gain 150 pixels each, so a scroll of 300 after every second
                // landing brings the view level with him again.
                host.queue_scroll(300);
                if (host.host_random() % 2 == 1)
                    play_voice_variant(host, "qjlaugh", 10, "qj");
                else
                    play_voice_variant(host, "qjgood", 6, "qj");
            }
            break;
        case kHurt:
            restart_life(w, host, row);
            break;
        default:
            break;
    }
}

// ---- the animation chain ---------------------------------------------------------------

void PlayController::strafe_anim_ended(ActorWorld& w, EngineHost& host, size_t row, bool left)
{
    if (strafe_state == kMissed || strafe_state == kOntoRope) {
        strafe_state = kStill;
        start_anim(w, host, row, "idle1", 0);
        // If strafe_motion has not reached the rope by the end of the animation, he is placed on
        // it here. A miss has -1 and leaves his x alone.
        if (strafe_rope_x >= 0) {
            w.actors[row].position.x = static_cast<float>(strafe_rope_x - w.actors[row].sprite_size[0] / 2);
            strafe_rope_x = -1;
        }
    } else if (strafe_state == kStrafing) {
        // The first animation is the same for hit and miss. The result of strafe's rope search
        // picks the second one here, and kOntoRope is what lets strafe_motion move him.
        if (strafe_rope_x < 0) {
            start_anim(w, host, row, left ? "StrafeL3" : "StrafeR3", 1);
            strafe_state = kMissed;
            if (!voice_playing(player.voice, host)) play_voice_variant(host, "oskelmiss", 4, "oskel");
        } else {
            start_anim(w, host, row, left ? "StrafeL2" : "StrafeR2", 1);
            strafe_state = kOntoRope;
        }
    }
}

void PlayController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    // Names are compared in lower case because the animations are started with mixed spelling,
    // such as "Jump1" and "jump5".
    const std::string name = to_ascii_lower(anim);
    if (name == "jump1" || name == "jump2" || name == "jump3" || name == "edge1" || name == "edge2") {
        jump_phase_step(w, host, row);
    } else if (name == "jump5") {
        start_anim(w, host, row, "jump4", 0);
    } else if (name == "fall01") {
        start_anim(w, host, row, "fall02", 0);
    } else if (name == "lostgrip") {
        // Losing the grip leads through jump5 to jump4 while jump_state stays kHurt. The change of
        // animation also ends the slow slide in jump_motion.
        play_voice_variant(host, "qjpain", 14, "qj");
        start_anim(w, host, row, "jump5", 1);
    } else if (name == "strafel" || name == "strafel2" || name == "strafel3") {
        strafe_anim_ended(w, host, row, true);
    } else if (name == "strafer" || name == "strafer2" || name == "strafer3") {
        strafe_anim_ended(w, host, row, false);
    } else {
        start_anim(w, host, row, "idle1", 0);
    }
}

// ---- the frame step ---------------------------------------------------------------------

void PlayController::jump_motion(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    if (jump_state == kRising || jump_state == kFalling) {
        // Speed drops as the remaining distance shrinks. With 175 left it is 0.525 pixels per
        // millisecond, so a 16 ms frame gives 8.4: he moves 8 and 0.4 is carried over. Near the
        // end it is about 0.175.
        motion_carry += (static_cast<float>(rise_left) * 0.0057142857f + 0.5f) * dt * 0.35f;
        if (motion_carry < 1) return;
        const int32_t s = saturating_cast<int32_t>(motion_carry);
        const float dir = jump_state == kRising ? -1.0f : 1.0f;
        if (int64_t{rise_left} - s > 0) {
            rise_left = static_cast<int16_t>(rise_left - s);
            a.position.y += dir * static_cast<float>(s);
            motion_carry -= static_cast<float>(s);
            return;
        }
        // The last step moves exactly what was left of the rise or fall.
        a.position.y += dir * static_cast<float>(rise_left);
        rise_left = 0;
        jump_phase_step(w, host, row);
    } else if (jump_state == kLanded && edge_side != 0) {
        if (timer > 0) {
            timer -= dt * 0.001f;
            // The timer starts at 2.66, so the comment comes after about two seconds, and
            // said_once keeps it from repeating on later frames.
            if (timer < 0.66f && said_once == 0) {
                said_once = 1;
                play_remembered_sound(player.voice, host, edge_side == 2 ? "qjwhew01" : "qjaah01", "qj");
            }
            if (timer <= 0) timer = motion_carry = 0;
        }
        if (timer > 0) return;
        // Teetering is over: the player steps back onto the platform.
        motion_carry += dt * 0.1f;
        if (motion_carry >= 1 && rise_left > 0) {
            const int32_t s = saturating_cast<int32_t>(motion_carry);
            // He moves away from the edge: right from side 2, left from side 1. The slide stops
            // once rise_left is used up, or earlier if the edge animation ends and jump_phase_step
            // closes the landing.
            a.position.x += edge_side == 2 ? static_cast<float>(s) : -static_cast<float>(s);
            rise_left = saturate_int<int16_t>(int64_t{rise_left} - s);
            motion_carry -= static_cast<float>(s);
        }
    } else if (jump_state == kHurt) {
        // A 16 ms frame adds 0.8 pixels while he is losing his grip and 5.6 in the free fall after
        // it.
        motion_carry += dt * (anim_is(a.anim, "lostgrip") ? 0.05f : 0.35f);
        if (motion_carry < 1) return;
        const int32_t s = saturating_cast<int32_t>(motion_carry);
        a.position.y += static_cast<float>(s);
        // The fall ends by screen position, not scene position, so he is out of sight below before
        // the life is taken.
        if (a.position.y + w.scroll[1] > 1000)
            jump_phase_step(w, host, row);
        else
            motion_carry -= static_cast<float>(s);
    }
}

void PlayController::strafe_motion(ActorWorld& w, float dt, size_t row)
{
    if (strafe_state != kOntoRope || strafe_rope_x < 0) return;
    Actor& a = w.actors[row];
    int32_t k = trunc16(actor_centre(a).first);
    // The fraction is dropped, not carried: 16 ms gives 2.4 and moves 2 pixels. strafe_anim_ended
    // makes up whatever distance is left.
    const int32_t v = saturating_cast<int32_t>(dt * 0.15f);
    if (std::abs(int64_t{k} - strafe_rope_x) > v) {
        k += k < strafe_rope_x ? v : -v;
    } else {
        k = strafe_rope_x;
        strafe_rope_x = -1;
    }
    a.position.x = static_cast<float>(k - a.sprite_size[0] / 2);
}

void PlayController::update(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (!w.actors[row].active) return;
    // The motions run before the mode step, so a state they change, such as a fall that has just
    // ended, is already seen there. Mode 0 has no step of its own.
    jump_motion(w, host, row, dt);
    strafe_motion(w, dt, row);
    if (w.actors[row].mode == 1)
        mode_one_step(w, host, row, dt);
    else if (w.actors[row].mode == 2)
        mode_two_step(w, host, row, dt);
    walker_frame_step(w, host, row, dt, *this);
}

}  // namespace vask
