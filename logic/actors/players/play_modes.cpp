// The PLAY controller's wall climb (mode 1), rope descent (mode 2) and pick-ups.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/play.hpp"
#include "logic/actors/players/play_internal.hpp"
#include "logic/actors/players/services.hpp"

namespace vask {

using namespace play_detail;

namespace {

// Which way the climb went this frame, kept so that the animation is chosen only after the rope's
// ends have been checked.
enum class Moved { None, Up, Down };

// Vertical overlap of two rectangles (negative when apart).
int32_t vertical_overlap(const ObjectBox& a, const ObjectBox& b)
{
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

int32_t horizontal_overlap(const ObjectBox& a, const ObjectBox& b)
{
    // Rectangles that merely touch give 0, and a gap gives a negative number, so callers can test
    // for a minimum overlap directly.
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}

}  // namespace

void PlayController::pick_up_check(ActorWorld& w, EngineHost& host, size_t row)
{
    const Actor& a = w.actors[row];
    const ObjectBox player_box = actor_box(a);
    // Without a rope this stays empty, and the mode 2 test below then refuses every item.
    const std::optional<ObjectBox> rope_box = on_rope ? object_bounds_i16(host, rope) : std::nullopt;
    for (const ObjectInfo& info : host.scene_objects()) {
        const bool gadget = iequals(info.tag, "GADG");
        if ((!gadget && !iequals(info.tag, "PRUP")) || info.hidden) continue;
        const auto o = object_bounds_i16(host, info.object);
        if (!o || !boxes_overlap(player_box, *o)) continue;
        const int32_t vy = vertical_overlap(player_box, *o);
        // On the wall a brush is not enough: the overlap must be at least 30 wide and 20 high. In
        // mode 0 any overlap that boxes_overlap accepts will do.
        if (a.mode == 1 && !(horizontal_overlap(player_box, *o) > 29 && vy > 19)) continue;
        if (a.mode == 2 && !(rope_box && vy > 19 && boxes_overlap(*o, *rope_box))) continue;
        if (gadget)
            pick_up_item(w, host, row, info, *o, 2);
        else
            pick_up_powerup(w, host, row, info, *o);
        // One item is taken per call. Another one under him waits for the next call, which in mode
        // 0 means the next landing.
        return;
    }
}

void PlayController::mode_two_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    const float h = a.sprite_size[1];
    if (!on_rope) {
        // The rope is looked up even while the intro runs or a move is in progress, because this
        // stands before the state test below. A rope under a robot is used but not made the
        // restart point.
        if (const auto found = rope_search(host, a, trunc16(actor_centre(a).first), std::nullopt)) {
            on_rope = true;
            rope = found->info.object;
            if (!cbot_overlaps(w, found->rect)) {
                checkpoint_x = saturate_int<int16_t>(trunc16(a.position.x));
                checkpoint_y = saturate_int<int16_t>(trunc16(a.position.y));
                checkpoint_scroll_y = saturate_int<int16_t>(trunc16(w.scroll[1]));
            }
        }
    }
    if (strafe_state != kStill || jump_state != kNone || w.scene_state.intro_time != 0) return;

    // The foot of the scene: slide down to the bottom, then win.
    if (a.position.y >= 4805 - h) {
        if (a.position.y <= 4800 || host.script_running()) {
            if (said_once == 0) {
                said_once = 1;
                if (!voice_playing(player.voice, host)) play_voice_variant(host, "oskellaugh", 3, "oskel");
            }
            // Here timer carries fractions of a pixel between frames, so slow speeds still add up
            // to whole steps.
            timer += host.scroll_speed() * 2 * dt;
            const int32_t s = saturating_cast<int32_t>(timer);
            a.position.y += static_cast<float>(s);
            timer -= static_cast<float>(s);
            if (!anim_is(a.anim, "climbdown")) start_anim(w, host, row, "climbdown", 0);
            if (!host.sound_playing("ropeclimb")) host.play_sound("ropeclimb", w.sound_bank, true);
        } else {
            post_player_call(w, row, {PlayerCall::Win{}});
        }
        return;
    }

    // Climbing toward the pointer or with the arrow keys.
    const int32_t ty = player.target_y - saturating_cast<int32_t>(w.scroll[1]);
    const int32_t cy = trunc16(actor_centre(a).second);
    const bool key_held = player.up_held || player.up_held != player.down_held;
    // A held key stands in for a pointer 200 pixels away, which gives the keys a constant speed,
    // while the pointer's pull weakens as he gets closer.
    const int64_t d = key_held ? 200 : std::abs(int64_t{ty} - cy);
    Moved moved = Moved::None;
    if (d < 10) {
        if (anim_is(a.anim, "climb") || anim_is(a.anim, "climbdown")) {
            start_anim(w, host, row, "idle1", 0);
            host.stop_sound("ropeclimb");
        }
    } else {
        const float f = powerup_running(w, kPowerupPlayerSpeed) ? 0.025f : 0.015f;
        // At distance 200 and 16 ms this is 1.92, so 1 pixel, or 3 with the speed power-up. The
        // minimum of 1 keeps him moving at short distances, where the product rounds down to 0.
        const int32_t s = std::max(1, saturating_cast<int32_t>(static_cast<float>(d) * 0.04f * dt * f));
        if (cy < ty || player.down_held) {
            a.position.y += static_cast<float>(s);
            moved = Moved::Down;
        } else if (!(cy == ty && !player.up_held)) {
            a.position.y -= static_cast<float>(s);
            moved = Moved::Up;
        }
    }

    // The rope's ends hold the player.
    if (on_rope) {
        if (const auto b = host.object_bounds(rope)) {
            // The margins of 50 above and 10 below are the ones rope_search accepts, so a player
            // stopped at either end still counts as being on that rope.
            const float upper = static_cast<float>(trunc16(b->y) - 50);
            const float lower = static_cast<float>(trunc16(b->y + b->height) + 10);
            bool clamped = true;
            if (a.position.y < upper) {
                a.position.y = upper;
            } else if (a.position.y + h > lower) {
                a.position.y = lower - h;
            } else {
                clamped = false;
                if (moved != Moved::None) {
                    const char* anim = moved == Moved::Down ? "climbdown" : "climb";
                    if (!anim_is(a.anim, anim)) start_anim(w, host, row, anim, 0);
                    if (!host.sound_playing("ropeclimb")) host.play_sound("ropeclimb", w.sound_bank, true);
                }
            }
            // Requiring a climb animation makes this happen once on arrival. Each choice replaces
            // that animation, so the dice are not rolled again on every frame he rests at the end.
            if (clamped && (anim_is(a.anim, "climb") || anim_is(a.anim, "climbdown"))) {
                host.stop_sound("ropeclimb");
                switch (host.host_random() % 3) {
                    case 0:
                        start_anim(w, host, row, "idle1", 0);
                        break;
                    case 1:
                        start_anim(w, host, row, "idle2", 1);
                        play_remembered_sound(player.voice, host, "oskelyikes", "oskel");
                        break;
                    default:
                        start_anim(w, host, row, "idle3", 1);
                        break;
                }
            }
        }
    }

    // The view follows the player so that his centre stays at y 240 on screen.
    const int32_t v = saturating_cast<int32_t>(w.scroll[1]) + trunc16(actor_centre(a).second);
    if (v != 240) {
        const int32_t e = 240 - v;
        host.scroll_view_by(0, e);
        w.scroll[1] += static_cast<float>(e);
        // The target moves with the view, so the scene point he is heading for stays the same. If
        // v is 246, view, scroll and target all shift by -6. Without this the goal would drift as
        // he climbs.
        player.target_y += e;
        host.move_pointer(player.target_x, player.target_y);
    }

    // Robots on the rope knock him off.
    if (!powerup_running(w, kPowerupStrong) && on_rope) {
        if (const auto rope_box = object_bounds_i16(host, rope)) {
            const ObjectBox me = actor_box(a);
            for (const Actor& r : w.actors) {
                if (r.tag != "CBOT") continue;
                const ObjectBox rb = actor_box(r);
                // The robot must touch the rope as well as overlap him by at least 20 pixels in
                // height, so one passing beside the rope does no harm.
                if (horizontal_overlap(me, rb) > 0 && vertical_overlap(me, rb) > 19 && boxes_overlap(rb, *rope_box)) {
                    // From the next frame jump_motion carries the fall and the state test above
                    // keeps this step from climbing. Clearing motion_carry stops leftover pixels
                    // from an earlier move from being added.
                    jump_state = kHurt;
                    motion_carry = 0;
                    start_anim(w, host, row, "Fall01", 1);
                    host.stop_sound("ropeclimb");
                    play_voice_variant(host, "oskelpain", 9, "oskel");
                    break;
                }
            }
        }
    }

    pick_up_check(w, host, row);
    // At y 460 three steps are due. At most one is scored per frame, so a large move is caught up
    // over several frames. The count is not lowered on a restart, so the same stretch does not
    // score twice.
    if (progress_steps < trunc16(w.actors[row].position.y) / 150) {
        ++progress_steps;
        post_player_call(w, row, {PlayerCall::Score{}});
    }
}

void PlayController::mode_one_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (jump_state != kNone || host.bars_request() != 0) return;
    // The climb below needs a scroll of 0, so when the view has come to rest anywhere else he
    // jumps instead.
    if (!host.scroll_pending() && w.scroll[1] != 0) {
        jump(w, host, row);
        return;
    }
    Actor& a = w.actors[row];
    const int32_t x = trunc16(a.position.x), y = trunc16(a.position.y);
    const int32_t ww = a.sprite_size[0], h = a.sprite_size[1];

    std::optional<ObjectBox> ladder_box;
    for (const ObjectEntry& e : collect_tagged_objects(host, "LADD")) {
        const ObjectBox& r = e.rect;
        // The body without 30 pixels on each side must fit within the ladder. At x 200 and width
        // 100, the span 230 to 270 has to lie between its sides.
        if (r.left <= x + 30 && x + ww - 30 <= r.right && r.top < y + h - 10 && y + 40 < r.bottom) {
            ladder_box = r;
            ladder = e.info.object;
            break;
        }
    }
    const std::vector<ObjectEntry> crevices = collect_tagged_objects(host, "CREV");
    if (ladder_box) {
        on_ladder = true;
    } else {
        // on_ladder still holds the last frame's answer here, so this branch runs once, on the
        // frame he leaves the ladder.
        if (on_ladder) {
            // Leaving a ladder during a scroll is a step up: a cheer, and the new restart point.
            if (host.scroll_pending() && x != checkpoint_x) {
                if (host.host_random() % 2 == 0)
                    play_voice_variant(host, "qjgood", 6, "qj");
                else
                    play_voice_variant(host, "qjlaugh", 10, "qj");
            }
            checkpoint_x = saturate_int<int16_t>(x);
            checkpoint_y = saturate_int<int16_t>(y);
            checkpoint_scroll_y = saturate_int<int16_t>(trunc16(w.scroll[1]));
        }
        on_ladder = false;
        for (const ObjectEntry& e : crevices) {
            const ObjectBox& r = e.rect;
            // Crevices are tested only off the ladder, so a ladder crossing one carries him past
            // it. The return skips the climb and pick-ups for this frame, and kHurt hands the
            // motion to jump_motion.
            if (x + 25 < r.right && r.left < x + ww - 25 && y + 40 < r.bottom && r.top < y + h - 10) {
                lost_grip = true;
                crevice = e.info.object;
                jump_state = kHurt;
                start_anim(w, host, row, "lostgrip", 1);
                host.stop_sound("climbing01");
                return;
            }
        }
    }

    // Sideways toward the pointer.
    const int32_t tx = player.target_x - saturating_cast<int32_t>(w.scroll[0]);
    const int32_t cx = trunc16(actor_centre(a).first);
    const int64_t gap = std::abs(int64_t{tx} - cx);
    if (gap > 9) {
        // A gap of 200 at 16 ms gives 3.2, so 3 pixels. Gaps below 10 are ignored, which keeps him
        // from trembling around the pointer.
        const int32_t s = std::max(1, saturating_cast<int32_t>(static_cast<float>(gap) * 0.04f * dt * 0.025f));
        a.position.x += tx > cx ? static_cast<float>(s) : -static_cast<float>(s);
    }

    // A ladder holds him between its sides; off it the crevices' edges push him aside.
    const float fw = static_cast<float>(ww), fh = static_cast<float>(h);
    if (ladder_box) {
        const float x0 = static_cast<float>(ladder_box->left), x1 = static_cast<float>(ladder_box->right);
        // On a ladder from 300 to 400 with width 100, x is held between 275 and 325. The ladder
        // test above accepts 270 to 330, so being held at a side does not make him lose the
        // ladder.
        if (a.position.x + 25 < x0) a.position.x = x0 - 25;
        if (a.position.x + fw - 25 > x1) a.position.x = x1 - fw + 25;
    } else {
        for (const ObjectEntry& e : crevices) {
            const float x0 = static_cast<float>(e.rect.left), x1 = static_cast<float>(e.rect.right);
            const float y0 = static_cast<float>(e.rect.top), y1 = static_cast<float>(e.rect.bottom);
            const auto within = [](float v, float lo, float hi) { return lo <= v && v < hi; };
            const float py = a.position.y;
            const bool level = within(py + 40, y0, y1) || within(py + fh - 10, y0, y1);
            // The push puts the tested point one pixel outside the crevice: with a right edge of
            // 300, x becomes 276 and x + 25 is 301. The fall test on the next frame then finds no
            // overlap from that side.
            if (level && within(a.position.x + 25, x0, x1)) a.position.x = x1 - 24;
            if (level && within(a.position.x + fw - 25, x0, x1)) a.position.x = x0 - fw + 24;
        }
    }

    // The climb itself, while the view is at rest.
    if (!host.scroll_pending() && w.scroll[1] == 0 && a.position.y > -fh) {
        if (on_ladder && said_once == 0) {
            said_once = 1;
            play_voice_variant(host, "qjgood", 6, "qj");
        }
        // As on the rope, timer keeps the fraction of a pixel that is left after each whole step.
        timer += host.scroll_speed() * dt;
        const int32_t s = saturating_cast<int32_t>(timer);
        a.position.y -= static_cast<float>(s);
        timer -= static_cast<float>(s);
        if (a.position.y <= -fh && !host.script_running()) post_player_call(w, row, {PlayerCall::Win{}});
    }

    pick_up_check(w, host, row);
    // Progress is counted from 4650 upward because y shrinks as he climbs: at y 4300 the
    // difference is 350, which makes two steps.
    if (progress_steps < (4650 - trunc16(w.actors[row].position.y)) / 150) {
        ++progress_steps;
        post_player_call(w, row, {PlayerCall::Score{}});
    }
}

}  // namespace vask
