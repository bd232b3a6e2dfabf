/*
 * Shared building blocks for the player controllers, in three groups. The scene group queues calls
 * for the player's row, takes pick-ups and turns object bounds into integer boxes for overlap
 * tests. The voice group remembers the last line started in a string the caller owns. The movement
 * group works in steps: walk_to_point sets the way point and the pending turn, player_turn_steps
 * works that turn off, move_forward_sliding moves the actor, and free_move_step corrects the aim
 * or ends the walk. Way points and positions leave out the view scroll, so pointer coordinates
 * have it subtracted and emitter coordinates have it added.
 */
#include "logic/actors/players/services.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/world_internal.hpp"
#include "logic/progress.hpp"

namespace vask {

bool powerup_running(const ActorWorld& w, uint16_t kind)
{
    // Kind 0 is a real powerup, so the kind alone cannot tell that none is running; the time has
    // to be tested as well.
    return w.scene_state.powerup_time != 0 && w.scene_state.powerup_kind == kind;
}

// ---- calls to the scene ----------------------------------------------------------

bool lose_player_life(ActorWorld& w, size_t row)
{
    post_player_call(w, row, {PlayerCall::LoseLife{}});
    // Going from 1 to 0 answers true. Called at 0, the count wraps past zero and the answer is
    // false, so only the loss of the last life reports the end.
    w.scene_state.lives = wrapping_sub16(w.scene_state.lives, 1);
    return w.scene_state.lives == 0;
}

void emit_effect_at(ActorWorld& w, size_t row, const ObjectBox& rect, int16_t colour)
{
    // The sum is made in 64 bits so that extreme edges cannot overflow. With left 10, right 25 and
    // a scroll of 100 it gives 35 / 2 = 17, then 117.
    const int64_t cx = (int64_t{rect.left} + rect.right) / 2 + saturating_cast<int32_t>(w.scroll[0]);
    const int64_t cy = (int64_t{rect.top} + rect.bottom) / 2 + saturating_cast<int32_t>(w.scroll[1]);
    post_player_call(w, row, {PlayerCall::Emitter{saturate_int<int32_t>(cx), saturate_int<int32_t>(cy), colour}});
}

void pick_up_powerup(ActorWorld& w, EngineHost& host, size_t row, const ObjectInfo& object, const ObjectBox& rect)
{
    emit_effect_at(w, row, rect, 1);
    post_player_call(w, row, {PlayerCall::PowerUp{static_cast<int16_t>(object.number.value_or(0))}});
    host.set_object_hidden(object.object, true);
}

void pick_up_item(ActorWorld& w, EngineHost& host, size_t row, const ObjectInfo& object, const ObjectBox& rect,
                  int16_t area)
{
    emit_effect_at(w, row, rect, 0);
    host.object_command(object.object, "vt4c", {});
    // Hidden before the number is looked at, so an item without a usable number, or one already
    // owned, still vanishes and merely goes uncounted.
    host.set_object_hidden(object.object, true);
    if (!object.number || *object.number >= kAreaItemCount) return;
    // A reference into the host's progress: the write below marks the item there directly, and a
    // second pick-up of the same number returns without another Collect.
    int16_t& owned = area_progress(host.progress_mut(), area).item_flags[*object.number];
    if (owned != 0) return;
    owned = 1;
    post_player_call(w, row, {PlayerCall::Collect{static_cast<int16_t>(*object.number)}});
}

// ---- scene objects ------------------------------------------------------------------

std::optional<ObjectBox> object_bounds_i16(EngineHost& host, ObjectId object)
{
    const std::optional<ObjectRect> r = host.object_bounds(object);
    if (!r) return std::nullopt;
    return ObjectBox{saturating_cast<int16_t>(r->x), saturating_cast<int16_t>(r->y),
                     saturating_cast<int16_t>(r->x + r->width), saturating_cast<int16_t>(r->y + r->height)};
}

std::optional<ObjectEntry> object_rect(EngineHost& host, const ObjectInfo& object)
{
    const auto box = object_bounds_i16(host, object.object);
    if (!box) return std::nullopt;
    return ObjectEntry{object, *box};
}

std::vector<ObjectEntry> collect_tagged_objects(EngineHost& host, std::string_view tag)
{
    std::vector<ObjectEntry> out;
    for (const ObjectInfo& info : host.scene_objects()) {
        if (!iequals(info.tag, tag)) continue;
        // Objects without bounds drop out here, so the result can be shorter than the number of
        // matching tags.
        if (auto entry = object_rect(host, info)) out.push_back(std::move(*entry));
    }
    return out;
}

bool boxes_overlap(const ObjectBox& a, const ObjectBox& b)
{
    // Boxes that only share an edge do not overlap: a right edge of 10 against a left edge of 10
    // fails.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool box_contains(const ObjectBox& b, int32_t x, int32_t y)
{
    return b.left <= x && x < b.right && b.top <= y && y < b.bottom;
}

ObjectBox actor_box(const Actor& a)
{
    // Only the corner is limited to 16 bits; the size is added in 32, so the far edges may lie
    // beyond that range.
    const int32_t x = saturating_cast<int16_t>(a.position.x), y = saturating_cast<int16_t>(a.position.y);
    return {x, y, x + a.sprite_size[0], y + a.sprite_size[1]};
}

// ---- small accessors ----------------------------------------------------------------

float actor_controller_field(const ActorWorld& w, size_t row, uint16_t key)
{
    // The caller cannot tell this 0.0 from a field that really holds 0.
    if (row >= w.actors.size() || !w.actors[row].controller) return 0.0f;
    return w.actors[row].controller->get_field(key);
}

void advance_actor_anim(ActorWorld& w, size_t row, float dt_s)
{
    advance_anim_state(w.actors[row].anim, dt_s);
}

void unblock_walk_rect(ActorWorld& w, const ObjectBox& rect)
{
    if (!w.walk_mask || w.mask_width == 0 || w.mask_height == 0) return;
    // Pixels 25 to 47 give cells 2 to 4. Negative edges count as 0, and a start beyond the last
    // cell leaves the loops with nothing to do.
    const int32_t c0 = std::max(rect.left, 0) / 10, r0 = std::max(rect.top, 0) / 10;
    const int32_t c1 = std::min(std::max(rect.right, 0) / 10, w.mask_width - 1);
    const int32_t r1 = std::min(std::max(rect.bottom, 0) / 10, w.mask_height - 1);
    std::vector<uint8_t>& mask = *w.walk_mask;
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            const size_t at = size_t(r) * w.mask_width + size_t(c);
            // The mask may hold fewer cells than width times height, so each index is checked
            // against its real size.
            if (at < mask.size()) mask[at] = 0;
        }
}

// ---- voices ----------------------------------------------------------------------------

void play_world_variant(ActorWorld& w, EngineHost& host, std::string_view name, int32_t count)
{
    // The chosen name lands in a throwaway string, so voice_playing does not take this sound for
    // the player's own line.
    std::string unused;
    play_random_variant(unused, host, name, count, w.sound_bank);
}

void play_remembered_sound(std::string& voice, EngineHost& host, std::string_view name, std::string_view bank)
{
    host.play_sound(name, bank, false);
    // The copy is complete before voice is overwritten, so name may itself be a view into voice.
    voice = std::string(name);
}

void play_pain_voice_variant(std::string& voice, EngineHost& host)
{
    // Gives 1 to 5: a random value of 7 leaves remainder 2 and picks "porvicpain03".
    const uint32_t n = host.host_random() % 5 + 1;
    voice = "porvicpain0" + std::to_string(n);
    host.play_sound(voice, "porv", false);
}

bool voice_playing(const std::string& voice, EngineHost& host)
{
    return !voice.empty() && host.sound_playing(voice);
}

// ---- free movement ---------------------------------------------------------------------

std::pair<float, float> actor_centre(const Actor& a)
{
    return {a.position.x + static_cast<float>(a.sprite_size[0]) * 0.5f,
            a.position.y + static_cast<float>(a.sprite_size[1]) * 0.5f};
}

uint16_t heading_toward(float vx, float vy)
{
    // With both signs turned, the angle is 0 for straight up the screen and 90 degrees for left;
    // heading_of_angle makes a heading of it.
    return heading_of_angle(std::atan2(-vx, -vy));
}

int32_t shortest_turn_to(int32_t target, int32_t heading)
{
    // A full circle is 16384 units. From heading 15000 to target 1000 the difference of -14000
    // becomes 2384, the short way across zero. An exact half turn comes out as 8192 from either
    // side.
    int32_t t = (target - heading) % 16384;
    if (t > 8192) t -= 16384;
    if (t <= -8192) t += 16384;
    return t;
}

namespace {

// The pending turn toward a heading, or none when it is smaller than the turn speed.
void aim_at_heading(Actor& a, uint16_t target)
{
    const int32_t turn = shortest_turn_to(target, a.heading);
    // A turn smaller than one turn step is dropped, so the actor does not swing back and forth
    // around its target heading.
    a.walker_turn = std::abs(turn) < a.walker_turn_speed ? int16_t{0} : static_cast<int16_t>(turn);
}

}  // namespace

bool walk_to_point(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y, bool ignore_repeat,
                   Controller& kind)
{
    Actor& a = w.actors[row];
    const float tx = static_cast<float>(x) - w.scroll[0], ty = static_cast<float>(y) - w.scroll[1];
    if (ignore_repeat && std::hypot(tx - a.waypoint.x, ty - a.waypoint.y) < 10.0f) return false;
    const auto [cx, cy] = actor_centre(a);
    const float vx = tx - cx, vy = ty - cy;
    // Both refusals come before any write, so a walk already under way keeps its way point and
    // flags.
    if (std::hypot(vx, vy) < 25.0f) return false;
    a.waypoint = {tx, ty, 0.0f};
    aim_at_heading(a, heading_toward(vx, vy));
    if (!anim_is(a.anim, "run")) kind.start_anim(w, host, row, "run", 0);
    // Taken again after start_anim, a virtual call that could have changed the actor list.
    Actor& b = w.actors[row];
    // The fraction of a pixel left over from an old walk is dropped only when starting from rest;
    // a new aim in mid-run keeps it, so the motion stays even.
    if (!b.walker_walking) b.step_carry = {0.0f, 0.0f};
    b.walker_path_index = 0;
    b.walker_walking = b.walker_fast = b.feet_centred = true;
    return true;
}

void free_move_step(ActorWorld& w, EngineHost& host, size_t row, float dt, bool stop_now, Controller& kind)
{
    bool arrived = stop_now;
    if (!stop_now) {
        Actor& a = w.actors[row];
        const auto [cx, cy] = actor_centre(a);
        const float vx = a.waypoint.x - cx, vy = a.waypoint.y - cy;
        if (std::hypot(vx, vy) >= 10.0f) {
            // A pending turn is left to finish first; the way point is aimed at again only when
            // none remains.
            if (a.walker_turn != 0) return;
            a.walker_turn = static_cast<int16_t>(shortest_turn_to(heading_toward(vx, vy), a.heading));
            if (std::abs(int32_t{a.walker_turn}) >= a.walker_turn_speed)
                kind.turn_step(w, host, row, dt);
            else
                a.walker_turn = 0;
            return;
        }
        arrived = true;
    }
    if (!arrived) return;
    // Cleared before walk_finished, because a kind may start its next walk there, as ZRPL does,
    // and clearing it afterwards would cancel that walk.
    w.actors[row].walker_walking = false;
    kind.start_anim(w, host, row, "idle1", 0);
    kind.walk_finished(w, host, row);
}

bool player_turn_steps(ActorWorld& w, EngineHost& host, size_t row, float s, int32_t n, bool standing, Controller& kind)
{
    Actor& a = w.actors[row];
    for (int32_t i = 0; i < n; ++i) {
        // Each step goes toward the sign of the turn. With s 16, a turn of 100 and a turn speed of
        // 20, the remainder runs 84, 68, 52, 36, 20, 4 and ends on the sixth step; the last 4
        // units are dropped.
        const float step = a.walker_turn > 0 ? s : -s;
        a.walker_turn = saturating_cast<int16_t>(static_cast<float>(a.walker_turn) - step);
        a.heading =
            static_cast<uint16_t>(saturating_cast<int32_t>(static_cast<float>(a.heading) + step) & kHeadingMask);
        if (std::abs(int32_t{a.walker_turn}) >= std::max<int32_t>(a.walker_turn_speed, 0)) continue;
        a.walker_turn = 0;
        // Standing, only "rotate" gives way to idle, so other animations play on. Walking, the
        // gait is restarted only if it is not already showing.
        if (standing || !a.walker_walking) {
            if (anim_is(a.anim, "rotate")) kind.start_anim(w, host, row, "idle1", 0);
        } else {
            const char* g = a.walker_fast ? "run" : "walk";
            if (!anim_is(a.anim, g)) kind.start_anim(w, host, row, g, 0);
        }
        return true;
    }
    return false;
}

namespace {

// One straight move along heading h; answers whether the probe ahead is free.
bool try_move(ActorWorld& w, size_t row, int32_t h, float d, float p, const BlockedTest& blocked)
{
    Actor& a = w.actors[row];
    const float th = static_cast<float>(h) * kHeadingToRadians;
    const float c = std::cos(th), s = std::sin(th);
    // Positions move by whole pixels and the rest is carried. At heading 0 with d 2.6 the first
    // step goes 2 left and keeps 0.6, the next goes 3 and keeps 0.2.
    const float ax = a.step_carry[0] - c * d, ay = a.step_carry[1] - s * d;
    const int32_t ix = saturating_cast<int32_t>(ax), iy = saturating_cast<int32_t>(ay);
    a.step_carry = {ax - static_cast<float>(ix), ay - static_cast<float>(iy)};
    a.position.x += static_cast<float>(ix);
    a.position.y -= static_cast<float>(iy);
    const auto [mx, my] = actor_centre(a);
    // The move has already been made when the probe is tested, so a caller that gets false must
    // put position and carry back.
    return !blocked(w, mx - c * p, my + s * p, mx, my);
}

}  // namespace

void move_forward_sliding(ActorWorld& w, size_t row, float d, float p, int16_t& side, const BlockedTest& blocked)
{
    Actor& a = w.actors[row];
    const Vec3 pos = a.position;
    const std::array<float, 2> carry = a.step_carry;
    const auto restore = [&] {
        w.actors[row].position = pos;
        w.actors[row].step_carry = carry;
    };
    const int32_t h = a.heading;
    // A clear way straight ahead leaves side as it is; the caller resets it to -1 when a new walk
    // begins.
    if (try_move(w, row, h, d, p, blocked)) return;
    restore();
    for (int32_t deg = 15; deg <= 135; deg += 15) {
        // 15 degrees make 682 units and 135 make 6144. The sum may leave the circle, as it is only
        // used for sine and cosine.
        const int32_t delta = deg * 16384 / 360;
        // With no side chosen both are tried, the positive one first. The side that succeeds is
        // then kept, so the actor follows an obstacle one way round and does not switch between
        // frames.
        if (side == 0 || side == -1) {
            if (try_move(w, row, h + delta, d, p, blocked)) {
                side = 0;
                return;
            }
            restore();
        }
        if (side == -1 || side == 1) {
            if (try_move(w, row, h - delta, d, p, blocked)) {
                side = 1;
                return;
            }
            restore();
        }
    }
    // Every direction was blocked and the position is back where it began; the carry is emptied so
    // that it does not add to the first free step.
    w.actors[row].step_carry = {0.0f, 0.0f};
}

}  // namespace vask
