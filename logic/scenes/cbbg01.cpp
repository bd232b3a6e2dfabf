/*
 * Plays timed rounds in which heads pop up and a click swings the left or right hand at them,
 * driven by s_.phase. A round goes from starting to ready, moves between ready and swing with each
 * chop, and passes to the bonus and penalty tallies when the clock runs out. The tallies turn hits
 * and misses into points, and their difference decides between a harder next round and the end of
 * the game. Input merely starts or cuts off a swing; update judges it over later frames, then runs
 * the clock and the heads.
 */
#include "logic/scenes/cbbg01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/hud.hpp"

namespace vask {

namespace {

// Shared depth of the counters that draw_hud adds.
constexpr int32_t kCbbg01HudDepth = 10100;
constexpr int16_t kRoundSeconds = 30;
constexpr int32_t kHeadLastFrame = 11;  // a head's frames rise to the middle and sink to the last

struct Rect {
    int32_t x, y, w, h;
};
// Whole pixels, for the integer hit test and for centring the stars.
Rect whole(const ObjectRect& r)
{
    return Rect{saturating_cast<int32_t>(r.x), saturating_cast<int32_t>(r.y), saturating_cast<int32_t>(r.width),
                saturating_cast<int32_t>(r.height)};
}

}  // namespace

ChopGame::ChopGame() : BasicSceneLogic(new_scene_base(4, 6)) {}

std::unique_ptr<SceneLogic> new_cbbg01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<ChopGame>();
}

void ChopGame::good_reaction(EngineHost& host)
{
    host.play_sound("tamselcomment8", "tamsel", false);
}
void ChopGame::bad_reaction(EngineHost& host)
{
    host.play_sound("tamseloh", "tamsel", false);
}

// Seconds a head stays down: with divisor 6 the draw of 0 to 99 gives 0.5 to 17 seconds, with 7 at
// most about 14.6. A growing divisor therefore makes heads pop up more often.
float ChopGame::new_wait(EngineHost& host) const
{
    return static_cast<float>(host.host_random() % 100) / s_.wait_divisor + 0.5f;
}

// True when no message, intro or bars request is pending. The phases wait for this before they
// move on, so that a text is not cut short by the next step.
bool ChopGame::calm(EngineHost& host) const
{
    const SceneBase& b = base_;
    return b.message_time <= 0 && b.intro_time == 0 && !host.bars_request_pending();
}

void ChopGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.intro_time = 2.5f;
    b.round = 0;
    b.lives = 5;
    b.show_score = true;
    // Banks, icons and object ids are fetched just while the scene is not yet started; the round
    // values below are reset on every entry.
    if (!b.started) {
        b.area = 4;
        b.game = 6;
        host.load_sound_bank("cbbg");
        host.load_sound_bank("tamsel");
        host.load_sound_bank("interface");
        setup_hud_icons(b, host);
        // Heads fill the slots in three groups of four: bot1 in 0 to 3, bot2 in 4 to 7, bot3 in 8
        // to 11. An object not found leaves its slot empty, which the users of the slots test for.
        for (uint32_t n = 0; n < 4; ++n) {
            s_.slots[n] = host.find_object_nth("bot1", n);
            s_.slots[4 + n] = host.find_object_nth("bot2", n);
            s_.slots[8 + n] = host.find_object_nth("bot3", n);
        }
        s_.slots[kChopLeftHand] = host.find_object("hand2");
        s_.slots[kChopRightHand] = host.find_object("hand1");
        s_.slots[kChopStars] = host.find_object("stars");
    }
    s_.time_left = kRoundSeconds;
    s_.phase = kChopStarting;
    s_.chop_hit = false;
    s_.hits = 0;
    s_.misses = 0;
    s_.bonus_total = 0;
    s_.penalty_total = 0;
    s_.tick_time = 0;
    s_.tally_time = 0;
    s_.up_time = 1.0f;
    s_.wait_divisor = 6.0f;
    if (s_.slots[kChopLeftHand]) host.set_object_pos(*s_.slots[kChopLeftHand], -100.0f, 0.0f);
    if (s_.slots[kChopRightHand]) host.set_object_pos(*s_.slots[kChopRightHand], 400.0f, 0.0f);
    for (size_t h = 0; h < kChopHeads; ++h) {
        // State 0 is down, or on the way down, and 1 is up. The timer holds the seconds left in
        // that state.
        s_.head_state[h] = 0;
        s_.head_timer[h] = new_wait(host);
    }
}

// ---- input ----

void ChopGame::chop(EngineHost& host, int32_t x, int32_t y)
{
    const SceneBase& b = base_;
    if (b.message_time > 0 || b.intro_time != 0 || host.bars_request_pending() || b.result_recorded) {
        // The tallies cannot be hurried.
        if (s_.phase != kChopBonus && s_.phase != kChopPenalty) dismiss_message(*this, host);
        return;
    }
    // Clicks outside the playing field start no swing and cost no miss.
    if (x < 11 || x > 629 || y < 171 || y > 439) return;

    if (s_.phase == kChopSwing) {
        const std::optional<ObjectId> hand = s_.slots[s_.hand == 0 ? kChopLeftHand : kChopRightHand];
        if (hand && host.anim_playing(*hand)) {
            // Early in a swing a second click cuts it off; later it is ignored.
            if (host.anim_frame(*hand) < 5) {
                if (!s_.chop_hit && host.anim_reversed(*hand)) s_.misses = saturate_int<int16_t>(s_.misses + 1);
                // The phase stays at swing, so the next swing_step finds the hand at rest and
                // closes the chop, as a miss if nothing was hit. This click itself starts no new
                // swing.
                host.stop_anim(*hand);
            }
            return;
        }
        // The hand is at rest but update has not closed the swing yet, so the new chop may begin
        // at once.
        s_.phase = kChopReady;
    } else if (s_.phase != kChopReady) {
        return;
    }

    // The left half of the field belongs to hand 0, the right half to hand 1. In about one chop
    // out of three a shout goes with it.
    if (x < 316) {
        s_.hand = 0;
        if (host.host_random() % 3 == 1)
            host.play_sound(fmt::format("tamselchop{}", host.host_random() % 3 + 1), "cbbg", false);
        if (const std::optional<ObjectId> hand = s_.slots[kChopLeftHand]) {
            // The offset is capped at 0: a click at (100, 300) puts the hand at (-180, 70), and
            // any x from 280 up to 315 puts it at 0.
            host.set_object_pos(*hand, static_cast<float>(std::min(x, 280) - 280), static_cast<float>(y - 230));
            host.restart_anim(*hand);
        }
    } else {
        s_.hand = 1;
        if (host.host_random() % 3 == 1)
            host.play_sound(fmt::format("qjchop{}", host.host_random() % 6 + 1), "cbbg", false);
        if (const std::optional<ObjectId> hand = s_.slots[kChopRightHand]) {
            // The right hand never goes left of 300: a click at x = 330 gives 300, one at 500
            // gives 440.
            host.set_object_pos(*hand, static_cast<float>(std::max(x - 60, 300)), static_cast<float>(y - 230));
            host.restart_anim(*hand);
        }
    }
    s_.chop_hit = false;
    // The clicked point is kept because the hit test comes some frames later and uses it, not the
    // position of the hand.
    s_.chop_x = saturate_int<int16_t>(x);
    s_.chop_y = saturate_int<int16_t>(y);
    s_.phase = kChopSwing;
}

void ChopGame::button_down(EngineHost& host, const InputEvent& event)
{
    chop(host, event.x, event.y);
}

void ChopGame::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The point (-1, -1) lies outside the field, so the action key can dismiss a message but never
    // swings.
    chop(host, -1, -1);
}

// ---- the frame ----

void ChopGame::update(EngineHost& host, float dt)
{
    // The game's own timers count in seconds, while the frame time comes in milliseconds.
    const float s = dt / 1000.0f;
    scene_base_update(*this, host, dt);
    SceneBase& b = base_;

    switch (s_.phase) {
        case kChopStarting:
            if (calm(host)) s_.phase = kChopReady;
            break;
        case kChopGameOver:
            if (calm(host)) {
                s_.phase = kChopEnded;
                if (!b.result_recorded) record_game_result(b, host);
            }
            break;
        case kChopRoundWon:
            if (calm(host)) {
                b.round = wrapping_add16(b.round, 1);
                s_.bonus_total = 0;
                s_.penalty_total = 0;
                s_.time_left = kRoundSeconds;
                s_.tick_time = 0;
                b.intro_time = 2.5f;
                // Each round won makes the next harder: heads stay up 1.0, 0.75, then 0.5 seconds,
                // and their waits get shorter. At 0 or below a head sinks in the first frame after
                // its rise has ended.
                s_.up_time -= 0.25f;
                s_.wait_divisor += 1.0f;
                s_.phase = kChopStarting;
            }
            break;
        case kChopPenalty:
            if (s_.misses > 0) {
                s_.tally_time += s;
                // One miss is taken off about every tenth of a second, so the player sees the
                // total count up. The timer restarts from 0, which allows one step a frame at
                // most.
                if (s_.tally_time > 0.1f) {
                    s_.tally_time = 0;
                    b.score = add_score(b.score, -10);
                    s_.penalty_total = saturate_int<int16_t>(s_.penalty_total + 10);
                    s_.misses = static_cast<int16_t>(s_.misses - 1);
                }
            }
            // Example: 12 hits and 3 misses give 120 - 30 = 90, enough for round 0 (more than 0)
            // and round 1 (more than 50) but not for round 2 (more than 100). Equality loses.
            if (s_.misses == 0 && calm(host)) {
                // Each round asks 50 more points of net gain than the one before.
                if (int32_t{b.round} * 50 < int32_t{s_.bonus_total} - s_.penalty_total) {
                    // The round number goes up later, in the round-won phase, so the first round,
                    // numbered 0, passes 2 here.
                    show_end_message(b, host, static_cast<int16_t>(b.round + 2), true);
                    s_.phase = kChopRoundWon;
                } else {
                    set_generic_text_line(b, host, 5, 1, 1, 3.5f, false);
                    s_.phase = kChopGameOver;
                }
            }
            break;
        case kChopBonus:
            if (s_.hits > 0) {
                s_.tally_time += s;
                if (s_.tally_time > 0.1f) {
                    s_.tally_time = 0;
                    b.score = add_score(b.score, 10);
                    s_.bonus_total = saturate_int<int16_t>(s_.bonus_total + 10);
                    s_.hits = static_cast<int16_t>(s_.hits - 1);
                }
            }
            // Waits for the text set by clock_step as well as for the last hit, then starts the
            // penalty tally with its own text and a fresh timer.
            if (s_.hits == 0 && calm(host)) {
                s_.phase = kChopPenalty;
                set_text_line(b, host, 1, 1, 2, 2.5f);
                s_.tally_time = 0;
            }
            break;
        case kChopSwing:
            swing_step(host);
            break;
        default:
            break;
    }

    // The clock can end the round, and then the heads stay as they are.
    const auto in_play = [&] { return (s_.phase == kChopReady || s_.phase == kChopSwing) && b.intro_time == 0; };
    if (in_play()) clock_step(host, s);
    if (in_play()) heads_step(host, s);

    // The stars play once over a hit head and are hidden again when their animation ends.
    if (const std::optional<ObjectId> stars = s_.slots[kChopStars])
        if (!host.object_hidden(*stars) && !host.anim_playing(*stars)) host.set_object_hidden(*stars, true);
}

// Follows the running swing once a frame. It hits at most one head, the first in slot order that
// holds the clicked point, and counts a miss when the hand comes to rest without a hit.
void ChopGame::swing_step(EngineHost& host)
{
    const std::optional<ObjectId> hand = s_.slots[s_.hand == 0 ? kChopLeftHand : kChopRightHand];
    if (hand && host.anim_playing(*hand)) {
        // The hand reaches the heads from its fifth frame on.
        if (s_.chop_hit || host.anim_frame(*hand) <= 4) return;
        for (size_t h = 0; h < kChopHeads; ++h) {
            const std::optional<ObjectId> head = s_.slots[h];
            // A head still on frames 0 to 2 cannot be hit.
            if (!head || host.anim_frame(*head) <= 2) continue;
            const std::optional<ObjectRect> bounds = host.object_bounds(*head);
            if (!bounds) continue;
            // The target is smaller than the bounds: a head at x = 200 and 100 wide is hit from
            // 232 to 273. The top 17 and bottom 24 pixels do not count either.
            const Rect r = whole(*bounds);
            if (r.x + 32 <= s_.chop_x && s_.chop_x < r.x + r.w - 26 && r.y + 17 <= s_.chop_y &&
                s_.chop_y < r.y + r.h - 24) {
                hit_head(host, h, *bounds);
                return;
            }
        }
        return;
    }
    if (!s_.chop_hit) {
        s_.misses = saturate_int<int16_t>(s_.misses + 1);
        // About one miss in five draws a comment from the side that swung.
        if (host.host_random() % 5 == 0) {
            if (s_.hand == 0)
                host.play_sound("tamseloh", "tamsel", false);
            else
                host.play_sound(host.host_random() % 2 == 0 ? "qjbad8" : "qjbad3", "qj", false);
        }
    }
    s_.phase = kChopReady;
}

// The slot must hold an object, which swing_step has tested. The bounds were read before the
// animation changes here, so the stars appear where the head was struck.
void ChopGame::hit_head(EngineHost& host, size_t h, const ObjectRect& bounds)
{
    const ObjectId head = *s_.slots[h];
    s_.hits = saturate_int<int16_t>(s_.hits + 1);
    s_.chop_hit = true;
    host.play_sound(fmt::format("bonk{}", host.host_random() % 8 + 1), "cbbg", false);

    // The head drops back into its hole over its rising frames, fast.
    const float on[] = {1.0f};
    // A head at rest or past frame 5 is first brought back to the rising frames 0 to 5. One still
    // rising is already there and just has its direction reversed.
    if (!host.anim_playing(head)) {
        host.restart_anim(head);
        host.set_anim_range(head, 0, 5);
        host.step_anim_back(head, 6);
    } else if (host.anim_frame(head) > 5) {
        host.set_anim_range(head, 0, 5);
        host.step_anim_back(head, 6);
    } else {
        host.object_command(head, "field_ea", on);
    }
    // Twice the rate at which heads pop up; heads_step sets it back to 15 before the next pop.
    host.set_anim_rate(head, 30.0f);
    s_.head_state[h] = 0;
    s_.head_timer[h] = new_wait(host);

    if (const std::optional<ObjectId> stars = s_.slots[kChopStars]) {
        const Rect r = whole(bounds);
        const std::optional<ObjectRect> sb = host.object_bounds(*stars);
        const int32_t stars_w = sb ? saturating_cast<int32_t>(sb->width) : 0;
        // Centred over the head: at x = 200 with width 100, stars 60 wide start at 220. The lower
        // depth draws them in front.
        host.set_object_pos(*stars, static_cast<float>(r.x + (r.w - stars_w) / 2), static_cast<float>(r.y));
        host.set_object_z(*stars, host.object_z(head) - 10.0f);
        if (host.object_hidden(*stars)) host.set_object_hidden(*stars, false);
        host.restart_anim(*stars);
    }
}

void ChopGame::clock_step(EngineHost& host, float s)
{
    s_.tick_time += s;
    if (s_.tick_time < 1.0f) return;
    host.play_sound("tick", "interface", false);
    // A long frame takes off several seconds but ticks once: 2.3 takes 2 from the clock and leaves
    // 0.3 for the next second.
    const float k = std::floor(s_.tick_time);
    s_.time_left = saturate_int<int16_t>(int32_t{s_.time_left} - saturating_cast<int32_t>(k));
    s_.tick_time -= k;
    if (s_.time_left >= 1) return;

    // Round over: the heads still up go down.
    for (size_t h = 0; h < kChopHeads; ++h) {
        if (s_.head_state[h] != 1) continue;
        if (const std::optional<ObjectId> head = s_.slots[h]) {
            if (!host.anim_playing(*head)) {
                host.restart_anim(*head);
            } else {
                // Still rising: it runs back down from the height it reached, as the
                // mirrored sinking frame would show, and ends down like its state.
                host.step_anim_back(*head, saturate_int<int32_t>(host.anim_frame(*head)));
            }
        }
        s_.head_state[h] = 0;
        // These waits carry over into the next round, since the waits of all heads are drawn
        // together only in enter.
        s_.head_timer[h] = new_wait(host);
    }
    // Leaving the ready or swing phase stops clock and heads. A swing still under way is dropped
    // and counts neither as hit nor as miss.
    s_.phase = kChopBonus;
    // The text lasts about as long as the tally: 20 hits give 3 seconds, and 15 or fewer give the
    // minimum of 2.5.
    set_text_line(base_, host, 0, 1, 2, std::max(static_cast<float>(s_.hits) * 0.1f + 1.0f, 2.5f));
    s_.tally_time = 0;
}

void ChopGame::heads_step(EngineHost& host, float s)
{
    for (size_t h = 0; h < kChopHeads; ++h) {
        const std::optional<ObjectId> head = s_.slots[h];
        // Timers stand still while a head moves, so the time up starts after the rise and the wait
        // after the sinking.
        if (!head || host.anim_playing(*head)) continue;
        if (s_.head_state[h] == 1) {
            s_.head_timer[h] -= s;
            // Restarting the animation here sends a raised head down.
            if (s_.head_timer[h] <= 0) {
                host.restart_anim(*head);
                s_.head_state[h] = 0;
                s_.head_timer[h] = new_wait(host);
            }
        } else if (s_.time_left > 1) {
            // No head pops up in the round's last second.
            s_.head_timer[h] -= s;
            if (s_.head_timer[h] <= 0) {
                // A chop left the head's animation on its rising frames, or
                // running backwards: unmended, every later pop would only
                // flick up and drop back, and the head could hardly be hit again.
                host.set_anim_range(*head, 0, kHeadLastFrame);
                if (host.anim_reversed(*head)) {
                    const float forwards[] = {0.0f};
                    host.object_command(*head, "field_ea", forwards);
                }
                host.set_anim_rate(*head, 15.0f);
                host.restart_anim(*head);
                s_.head_state[h] = 1;
                s_.head_timer[h] = s_.up_time;
                host.play_sound(fmt::format("robohead{}", host.host_random() % 5 + 1), "cbbg", false);
            }
        }
    }
}

// ---- HUD ----

void ChopGame::draw_hud(EngineHost& host, std::vector<HudDrawItem>& list)
{
    draw_scene_hud(*this, host, list);
    // Half the text's width, taken off x so that the counters stay centred on 285 and 360 as they
    // gain digits.
    const auto half_width = [&](const std::string& text) { return saturate_int<int32_t>(host.measure_text(text)) / 2; };
    const std::string hits = fmt::format("{}", s_.hits);
    const std::string misses = fmt::format("{}", s_.misses);
    list.push_back(HudDrawItem{hits, 285 - half_width(hits), 141, kCbbg01HudDepth, 0, HudAlign::Left});
    list.push_back(HudDrawItem{misses, 360 - half_width(misses), 141, kCbbg01HudDepth, 0, HudAlign::Left});
    // The middle number follows the phase: seconds left during play, then the growing bonus, then
    // the growing penalty. The other phases show none.
    if (s_.phase == kChopReady || s_.phase == kChopSwing)
        list.push_back(HudDrawItem{fmt::format("{}", s_.time_left), 0, 32, kCbbg01HudDepth, 0, HudAlign::Centre});
    else if (s_.phase == kChopBonus)
        list.push_back(HudDrawItem{fmt::format("{}", s_.bonus_total), 0, 250, kCbbg01HudDepth, 0, HudAlign::Centre});
    else if (s_.phase == kChopPenalty)
        list.push_back(HudDrawItem{fmt::format("-{}", s_.penalty_total), 0, 250, kCbbg01HudDepth, 0, HudAlign::Centre});
}

}  // namespace vask
