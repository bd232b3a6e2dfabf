/*
 * Moves walking actors: it plans a route, turns them, steps them each frame, keeps the list of
 * things they touch and reports arrivals. A move order goes through steer_actor_to, which stores
 * goal, path, heading turn and animation in the actor; char_frame_update then works those off
 * frame by frame and ends in char_walk_finished. Headings count 16384 to the full circle, and a
 * turn still to be made sits in char_turn, where 0 means none and a nonzero value holds back the
 * walking. Clicking an actor runs approach_actor, which tries to walk the player there, then to
 * turn, and hands back the line when neither is needed. Actor references are fetched again from
 * the row after calls that are given the whole world.
 */
#include "logic/actors/char.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/path.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

namespace {

float dist3(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A cell is free when both 64 by 64 layers hold 0; the second layer starts at 4096 and the column
// is the major index. Nothing is range checked here, so c and r must already lie in 0 to 63.
bool cell_free(const WalkMap& s, int32_t c, int32_t r)
{
    const size_t at = static_cast<size_t>(c) * 64 + static_cast<size_t>(r);
    return s.cells[at] == 0 && s.cells[4096 + at] == 0;
}

uint16_t heading_to(const Actor& a, const Vec3& goal)
{
    return heading_of_angle(std::atan2(-(goal.x - a.position.x), goal.z - a.position.z));
}

bool has_contact(const Actor& a, const WalkTarget& t)
{
    return std::any_of(a.contacts.begin(), a.contacts.end(), [&](const WalkTarget& c) { return c.same(t); });
}

float sq_dist_xz(const Actor& a, float x, float z)
{
    const float dx = a.position.x - x, dz = a.position.z - z;
    return dx * dx + dz * dz;
}

// Adds at most one new contact per call and returns at once; stale contacts are weeded out only in
// a call that finds nothing new. Actors that neither track contacts nor run a script are skipped.
// Touching means the ground distance is strictly less than the sum of the two radii.
void contact_check(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    if (a.tracks_contacts == 0 && !a.script) return;
    const float r = a.radius;
    for (const Actor& o : w.actors) {
        if (o.index == a.index || o.tag != "CHAR" || o.hidden || o.position.y != a.position.y) continue;
        const WalkTarget t = WalkTarget::actor(o.index);
        if (has_contact(a, t)) continue;
        const float sum = o.radius + r;
        if (sq_dist_xz(a, o.position.x, o.position.z) < sum * sum) {
            // One new contact a frame; the old ones are looked at again next frame.
            a.contacts.push_back(t);
            return;
        }
    }
    for (const Touchable& t : w.touchables) {
        const bool blocking = t.kind == 2;
        // A blocking object (kind 2) must be at exactly the actor's height and have gone equal to
        // 0; the others are skipped only when gone is 1 and may lie at another height.
        if (blocking ? (t.gone != 0 || t.y != a.position.y) : t.gone == 1) continue;
        const WalkTarget wt = WalkTarget::of_object(t.object);
        if (has_contact(a, wt)) continue;
        const float sum = t.radius + r;
        if (!(sq_dist_xz(a, t.x, t.z) < sum * sum)) continue;
        a.contacts.push_back(wt);
        // Running into a blocking object ends the walk and counts as arriving at it, unless a
        // script is running or bit 0 of its flags is set. The pending turn is cleared too, or the
        // next frame would go on turning.
        if (blocking && a.tracks_contacts != 0 && (t.flags & 1) == 0 && !host.script_running()) {
            a.char_turn = 0;
            a.char_turn_target = 0;
            play_actor_anim(w, host, row, "idle1", 0);
            Actor& b = w.actors[row];
            b.walking = false;
            b.running = false;
            w.output.push_back({ActorOutput::Arrived{row, wt}});
        }
        return;
    }
    // Contacts last only while they still touch.
    Actor& b = w.actors[row];
    // Uses the same strict radius test as above but does not compare heights, so a contact
    // survives a change of y alone. Objects no longer listed, hidden actors and rows past the end
    // are dropped.
    std::erase_if(b.contacts, [&](const WalkTarget& c) {
        if (c.kind == WalkTarget::Kind::Object) {
            auto it = std::find_if(w.touchables.begin(), w.touchables.end(),
                                   [&](const Touchable& t) { return t.object == c.object; });
            if (it == w.touchables.end() || it->gone != 0) return true;
            const float sum = it->radius + r;
            return !(sum * sum > sq_dist_xz(b, it->x, it->z));
        }
        if (c.kind == WalkTarget::Kind::Actor) {
            if (c.row >= w.actors.size()) return true;
            const Actor& o = w.actors[c.row];
            const float sum = o.radius + r;
            return o.hidden || !(sum * sum > sq_dist_xz(b, o.position.x, o.position.z));
        }
        return true;
    });
}

}  // namespace

// Takes the angle as atan2(-dx, dz) and gives a heading that fits the frame step, which subtracts
// cosine and sine: 0 points to -x and 12288 to +z. The result is rounded down to a whole degree.
uint16_t heading_of_angle(float alpha)
{
    float h = alpha / 6.2831855f * 16384.0f;
    if (h < 0) h += 16384.0f;
    const int32_t k = saturating_cast<int32_t>(h);
    // A tiny negative angle can round up to exactly 16384 once the circle is added, so the value
    // is clamped to 16383.
    const uint32_t v = static_cast<uint32_t>(std::clamp(k, 0, 16383));
    // w is degrees times 16384, turned by 270 degrees; subtracting 90 instead from 4096 upward
    // keeps it within one circle and never below zero. The mask drops the fraction of a degree,
    // and the shift by 3 and division by 45 make up the division by 360. For k = 100, w is
    // 4459680, or 272.2 degrees; cut to 272, it gives 12379.
    const uint32_t w = k < 4096 ? v * 360 + 270u * 16384u : v * 360 - 90u * 16384u;
    return static_cast<uint16_t>(((w & ~0x3fffu) >> 3) / 45);
}

uint16_t heading_from_vector(float dx, float dz)
{
    return heading_of_angle(std::atan2(-dx, dz));
}

// 90 gives 4096 and -90 gives -4096. The result is not folded into one circle, so 450 gives 20480,
// and the division rounds toward zero.
int32_t degrees_to_heading(int32_t degrees)
{
    return wrapping_mul32(degrees, 16384) / 360;
}

// Signed way from h to t, going across zero when that is shorter: from 16000 to 100 the difference
// of -15900 becomes 484, and from 100 to 16000 it becomes -484. Equal headings do not give 0 but a
// full circle, -16384 when t is above 8191 and 16384 otherwise, which is why callers test for
// 16384 as "already facing".
int16_t shortest_turn(int16_t h, int16_t t)
{
    const int32_t d = int32_t{t} - h;
    int32_t r;
    if (t > 8191)
        r = (h >= t - 8192 && h < t) || h > t ? d : d - 16384;
    else
        r = (h > t && h < t + 8192) || h < t ? d : d + 16384;
    return wrap16(r);
}

// Stores the turn as computed, including the full circle for equal headings, and leaves
// char_turn_target and char_turn_speed as they were.
int16_t set_actor_turn(ActorWorld& w, size_t row, uint16_t target)
{
    Actor& a = w.actors[row];
    a.char_turn = shortest_turn(static_cast<int16_t>(a.heading), static_cast<int16_t>(target));
    return a.char_turn;
}

// Returns true while a turn is under way or begun, false when the actor already faces the target
// to within speed. Asking again for the target of a running turn does not restart it but makes it
// fast. A new turn ends any walk.
bool start_actor_turn(ActorWorld& w, EngineHost& host, size_t row, int16_t t, int16_t speed, Controller& kind)
{
    Actor& a = w.actors[row];
    const uint16_t target = static_cast<uint16_t>(t);
    if (a.char_turn != 0 && a.char_turn_target == target) {
        a.fast_turn = true;
        return true;
    }
    a.char_turn_target = target;
    a.char_turn_speed = speed;
    const int32_t plain = std::abs(int32_t{t} - int32_t{a.heading});
    // The plain gap is tested first because targets may be negative: -4096 and heading 12288 are
    // the same direction, 16384 apart. The second test catches neighbours across zero, such as
    // 16300 and 100, whose plain gap is 16200 but whose real turn is 184.
    if (plain >= speed && plain != 16384) {
        const int16_t f = shortest_turn(static_cast<int16_t>(a.heading), t);
        a.char_turn = f;
        const int32_t m = std::abs(int32_t{f});
        if (m >= speed && m != 16384) {
            a.turn_settled = a.running = a.fast_turn = a.walking = false;
            kind.start_anim(w, host, row, "rotate", 0);
            return true;
        }
    }
    a.char_turn = 0;
    a.char_turn_target = 0;
    return false;
}

// Turns by 8 small steps a frame, or 16 when running or hurried, each of size step.
// char_turn_speed does not set the pace; it is the remainder at which the turn counts as done.
// With step 16, speed 300 and a turn of 484, it ends after 12 steps, in the second frame, with 292
// left over. The heading is not snapped to the target.
void char_turn_step(ActorWorld& w, EngineHost& host, size_t row, float step)
{
    Actor& a = w.actors[row];
    const int subs = (a.running || a.fast_turn) ? 16 : 8;
    bool ended = false;
    for (int i = 0; i < subs && !ended; ++i) {
        const float s = a.char_turn >= 1 ? step : -step;
        // The mask carries the heading across zero in both directions, while char_turn counts down
        // toward 0 by the same amount.
        a.heading = static_cast<uint16_t>(saturating_cast<int32_t>(static_cast<float>(a.heading) + s) & kHeadingMask);
        a.char_turn = saturating_cast<int16_t>(std::clamp(static_cast<float>(a.char_turn) - s, -32768.0f, 32767.0f));
        ended = std::abs(int32_t{a.char_turn}) < std::max<int32_t>(a.char_turn_speed, 0);
    }
    if (!ended) return;
    a.char_turn = 0;
    a.char_turn_target = 0;
    // A walker resumes its gait, since steer_actor_to sets walking before the turn is finished.
    // Only a standing actor posts "rotate", so turns made on the way do not raise that event.
    const char* g = a.running ? "run" : "walk";
    if (a.walking) {
        if (!anim_is(a.anim, g)) play_actor_anim(w, host, row, g, 0);
    } else {
        if (!iequals(a.name, "qjdance")) play_actor_anim(w, host, row, "idle1", 0);
        post_actor_event(w, host, row, "rotate");
    }
    // Lets char_frame_update go on checking contacts for an actor that stands still after its
    // turn.
    if (!host.script_running()) w.actors[row].turn_settled = true;
}

bool turn_actor_to(ActorWorld& w, EngineHost& host, size_t row, int16_t target, int16_t speed)
{
    return with_kind(w, row, [&](Controller& k) { return start_actor_turn(w, host, row, target, speed, k); });
}

bool turn_actor_to_degrees(ActorWorld& w, EngineHost& host, size_t row, int32_t degrees)
{
    return turn_actor_to(w, host, row, wrap16(degrees_to_heading(degrees)), 500);
}

// Picks a substitute for a blocked goal cell among its 8 neighbours: the free one closest to the
// start cell, then on a tie a straight neighbour before a diagonal one, then the earlier in
// kOrder. From start (5, 5) to goal (8, 5), cell (7, 5) at squared distance 4 beats (7, 6) at 5.
// The goal cell comes back unchanged when nothing free is found.
std::pair<int32_t, int32_t> nearest_free_cell(const ActorWorld& w, size_t row, int32_t gc, int32_t gr, int32_t sc,
                                              int32_t sr, float tx, float tz)
{
    const WalkMap& s = w.walk_maps[w.walk_map_index];
    const int32_t n = std::min(saturating_cast<int32_t>(2.0f * s.half), 64);
    static constexpr int32_t kOrder[8][2] = {{-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
    std::optional<std::pair<int32_t, int32_t>> best;
    int64_t best_start = 0, best_goal = 0;
    for (const auto& o : kOrder) {
        const int32_t c = gc + o[0], r = gr + o[1];
        if (c < 0 || c >= n || r < 0 || r >= n || !cell_free(s, c, r)) continue;
        const int64_t ds = int64_t{c - sc} * (c - sc) + int64_t{r - sr} * (r - sr);
        const int64_t dg = int64_t{o[0]} * o[0] + int64_t{o[1]} * o[1];
        if (!best || ds < best_start || (ds == best_start && dg < best_goal)) {
            best = {c, r};
            best_start = ds;
            best_goal = dg;
        }
    }
    if (best) return *best;
    const Actor& a = w.actors[row];
    const float dx = a.position.x - tx, dz = a.position.z - tz;
    const float d = std::sqrt(dx * dx + dz * dz);
    // With no free neighbour, the search goes from the target point toward the actor in steps of
    // 10 units. Being within 10 leaves nothing to try, and this exit also keeps the divisions by d
    // away from zero.
    if (!(d > 10.0f)) return {gc, gr};
    for (float step = 10.0f; step < d; step += 10.0f) {
        const auto [c, r] = walk_cell_of_point(s, tx + dx / d * step, tz + dz / d * step);
        if (c >= 0 && c <= 63 && r >= 0 && r <= 63 && cell_free(s, c, r)) return {c, r};
    }
    return {gc, gr};
}

// Returns true when the actor is on its way. A false return from the grid branch has already
// replaced final_target, approach and arrive_distance, but leaves walking, goal and char_path
// alone. column and cell_row count from 1, and -1 means that x and z are used instead.
bool steer_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float z, const ApproachTarget& target,
                    int32_t column, int32_t cell_row, Controller& kind)
{
    {
        Actor& a = w.actors[row];
        // Repeating the order for the same point while walking only speeds the actor up; the path
        // is kept.
        if (a.walking && x == a.final_target.x && z == a.final_target.z) {
            a.running = a.fast_turn = true;
            if (iequals(a.anim.current.value_or(""), "walk") && !a.climbing) start_actor_anim(w, host, row, "run", 0);
            return true;
        }
        a.final_target = {x, a.position.y, z};
        a.approach = target;
        // With an actor radius of 40 and a target radius of 30, modes up to 1 stop at 70 and mode
        // 2 at 30. Higher modes, plain points and targets with their own approach cell use half
        // the actor's radius, 20, which the minimum lifts to 25.
        float r = 0.5f * a.radius;
        const bool kind_none = target.target.kind == WalkTarget::Kind::None;
        const bool cell_target = target.use_cell == 1 && target.cell_col >= 1 && target.cell_row >= 1;
        if (!kind_none && !cell_target) {
            if (target.radius_mode <= 1)
                r = a.radius + target.radius;
            else if (target.radius_mode == 2)
                r = target.radius;
        }
        a.arrive_distance = std::max(r, 25.0f);
    }
    refresh_walk_map(w, w.actors[row].position.y, row);
    Actor& a = w.actors[row];
    const WalkMap& s = w.walk_maps[w.walk_map_index];
    const bool kind_none = target.target.kind == WalkTarget::Kind::None;
    const bool use_grid = !a.climbing && a.uses_grid != 0 && (w.grid_during_scripts || !host.script_running());
    float gy = a.position.y;
    if (use_grid) {
        const auto [sc, sr] = walk_cell_of_point(s, a.position.x, a.position.z);
        int32_t gc, gr;
        if (column != -1 && cell_row != -1) {
            gc = column - 1;
            gr = cell_row - 1;
        } else if (!kind_none && target.cell_col >= 1 && target.cell_row >= 1) {
            gc = target.cell_col - 1;
            // A target cell of -1, -1 means the target is not to be walked to, so the caller gets
            // false and can go on without a walk.
            gr = target.cell_row - 1;
        } else if (!kind_none && target.cell_col == -1 && target.cell_row == -1) {
            return false;
        } else {
            std::tie(gc, gr) = walk_cell_of_point(s, x, z);
        }
        // Only walks to a target get a substitute cell; a plain point keeps its cell even if it is
        // blocked.
        if (!kind_none && (gc < 0 || gc > 63 || gr < 0 || gr > 63 || !cell_free(s, gc, gr)))
            std::tie(gc, gr) = nearest_free_cell(w, row, gc, gr, sc, sr, x, z);
        // Already in the goal cell, so there is nothing to walk.
        if (gc == sc && gr == sr) return false;
        const CombinedMap map = grid_walk_map(s);
        auto path = find_path(map, sc, sr, gc, gr);
        if (!path || path->empty()) return false;
        const auto smooth = smooth_path(map, sc, sr, std::move(*path));
        a.char_path.clear();
        for (const PathPoint& p : smooth)
            a.char_path.push_back({static_cast<float>((p.u - s.half) * s.cell_size + s.origin_x), s.origin_y,
                                   static_cast<float>((p.v - s.half) * s.cell_size + s.origin_z)});
        // The path is walked from the back to the front: the index starts at the last point and
        // counts down to 0, the final one.
        a.char_path_index = static_cast<int16_t>(a.char_path.size() - 1);
        const Vec3& first = a.char_path.back();
        x = first.x;
        z = first.z;
        gy = first.y;
    } else {
        if (column != -1 && cell_row != -1) {
            x = s.cell_size * (static_cast<float>(column) - s.half) + s.origin_x;
            z = s.cell_size * (static_cast<float>(cell_row) - s.half) + s.origin_z;
        }
        // Off the grid the actor heads straight for the point, and index 0 makes the first arrival
        // the last.
        a.char_path.clear();
        a.char_path_index = 0;
    }
    a.goal = {x, gy, z};
    const uint16_t h = heading_to(a, a.goal);
    if (a.instant_heading) {
        a.heading = h & kHeadingMask;
    } else if (a.climbing) {
        a.char_turn = 0;
        a.char_turn_target = 0;
        a.climb_distance = dist3(a.position, a.goal);
        kind.start_anim(w, host, row, a.running ? "run" : "walk", 0);
    } else {
        const int16_t f = shortest_turn(static_cast<int16_t>(a.heading), static_cast<int16_t>(h));
        a.char_turn = f;
        a.char_turn_target = h;
        const int32_t m = std::abs(int32_t{f});
        // A small or full-circle difference starts the walk at once. Otherwise char_turn stays
        // set, and the frame update turns the actor before it takes a step.
        if (m < a.char_turn_speed || m == 16384) {
            a.char_turn = 0;
            a.char_turn_target = 0;
            kind.start_anim(w, host, row, "walk", 0);
        } else {
            kind.start_anim(w, host, row, "rotate", 0);
        }
    }
    Actor& b = w.actors[row];
    // Cleared after the animation is chosen, because the climbing case above still reads running.
    // Callers that want a run must set it after this returns.
    b.running = b.fast_turn = false;
    b.walking = true;
    return true;
}

bool move_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float z)
{
    return with_kind(w, row, [&](Controller& k) { return steer_actor_to(w, host, row, x, z, {}, -1, -1, k); });
}

bool run_actor_to(ActorWorld& w, EngineHost& host, size_t row, float x, float z)
{
    const bool ok = move_actor_to(w, host, row, x, z);
    if (ok) w.actors[row].running = true;
    return ok;
}

bool walk_actor_to_cell(ActorWorld& w, EngineHost& host, size_t row, int32_t column, int32_t cell_row, bool run)
{
    const bool ok =
        with_kind(w, row, [&](Controller& k) { return steer_actor_to(w, host, row, 0, 0, {}, column, cell_row, k); });
    if (run) {
        Actor& a = w.actors[row];
        // If the actor is still turning, its animation is left alone here; char_turn_step picks
        // "run" when the turn ends.
        a.running = a.fast_turn = true;
        if (anim_is(a.anim, "walk") && !a.climbing) start_actor_anim(w, host, row, "run", 0);
    }
    return ok;
}

// Ends a walk at its last point. A climber is put exactly at climb_height, since it stops
// arrive_distance short and its height is still on the way.
void char_walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    if (a.climbing) {
        a.climbing = false;
        a.position.y = a.climb_height;
        a.climb_height = 0;
    }
    a.walking = false;
    play_actor_anim(w, host, row, "idle1", 0);
    // All three names are posted however the walk was made, so a script waiting for any of them is
    // served.
    for (const char* e : {"walk", "walkgrid", "run"}) post_actor_event(w, host, row, e);
    post_anim_ended(w, row, "walk");
    const Actor& b = w.actors[row];
    if (b.approach.target.kind != WalkTarget::Kind::None && !w.mute_arrivals &&
        (w.report_during_scripts || !host.script_running()))
        w.output.push_back({ActorOutput::Arrived{row, b.approach.target}});
}

// One frame for one actor: either turn or step, then arrival and steering, then idling and a
// pending script. An actor with a turn to make does not move forward in that frame.
void char_frame_update(ActorWorld& w, EngineHost& host, size_t row, float dt, Controller& kind)
{
    if (!w.actors[row].active) return;
    if (w.actors[row].char_turn != 0) {
        char_turn_step(w, host, row, dt);
    } else {
        if (w.actors[row].walking) {
            refresh_walk_map(w, w.actors[row].position.y, row);
            Actor& a = w.actors[row];
            float speed = a.walk_speed;
            if (a.climbing)
                speed = a.running ? 0.15f : 0.075f;
            else if (a.running)
                speed = a.instant_heading ? 0.85f : 0.3f;
            const float th = static_cast<float>(a.heading) * kHeadingToRadians;
            a.position.x -= std::cos(th) * speed * dt;
            a.position.z -= std::sin(th) * speed * dt;
            a.last_step = a.position;
            contact_check(w, host, row);
        } else if (w.actors[row].turn_settled) {
            contact_check(w, host, row);
        }
        Actor& a = w.actors[row];
        if (a.walking && a.char_turn == 0) {
            const float d = dist3(a.position, a.goal);
            // The same arrive_distance holds for points along the path, so a wide one cuts
            // corners.
            if (d <= a.arrive_distance) {
                if (a.char_path_index <= 0) {
                    char_walk_finished(w, host, row);
                } else {
                    --a.char_path_index;
                    a.goal = a.char_path[static_cast<size_t>(a.char_path_index)];
                }
            } else {
                if (!a.instant_heading) {
                    const uint16_t h = heading_to(a, a.goal);
                    const int16_t f = shortest_turn(static_cast<int16_t>(a.heading), static_cast<int16_t>(h));
                    a.char_turn = f;
                    const int32_t m = std::abs(int32_t{f});
                    // Steering on the way makes one frame's worth of turning at most and ignores
                    // errors below char_turn_speed. The rest is cleared below so that the next
                    // frame steps forward instead of only turning; the heading is worked out anew
                    // then.
                    if (m >= a.char_turn_speed && m != 16384) char_turn_step(w, host, row, dt);
                    Actor& b = w.actors[row];
                    b.char_turn = 0;
                    b.char_turn_target = 0;
                }
                Actor& b = w.actors[row];
                if (b.climbing) {
                    // The height left shrinks in the same ratio as the distance left. Climbing
                    // from 0 to 100 over 200 units, at 150 left t is 0.75 and y becomes 25; at 75
                    // left t is 0.5 and y becomes 62.5. goal.y follows so that the distance stays
                    // a ground distance.
                    const float t = b.climb_distance > 0 ? d / b.climb_distance : 0.0f;
                    b.position.y = b.climb_height - (b.climb_height - b.position.y) * t;
                    b.goal.y = b.position.y;
                    b.climb_distance = d;
                }
            }
        }
    }
    tick_actor_idle(w, host, row, dt, kind);
    Actor& a = w.actors[row];
    if (a.script_pending && !a.script && !a.script_name.empty()) {
        a.script_pending = false;
        start_actor_script(w, host, row);
    }
    tick_idle_wait(w, host, row, dt);
}

// A player already touching the target arrives at once, without a walk that would have nowhere to
// go.
bool walk_player_to_target(ActorWorld& w, EngineHost& host, size_t player, const ApproachTarget& target)
{
    if (has_contact(w.actors[player], target.target)) {
        w.output.push_back({ActorOutput::Arrived{player, target.target}});
        return true;
    }
    return with_kind(w, player, [&](Controller& k) {
        return steer_actor_to(w, host, player, target.x, target.z, target, -1, -1, k);
    });
}

// Returns the line when it can be used right away, and nullopt when a script is running or the
// player has first to walk or turn. Lines starting with h or H need no approach, nor does a click
// without a player or on the player itself.
std::optional<std::string> approach_actor(ActorWorld& w, EngineHost& host, size_t clicked, bool stay,
                                          const std::function<bool(std::string_view)>& condition_holds)
{
    if (host.script_running()) return std::nullopt;
    const Actor& a = w.actors[clicked];
    std::string line = condition_holds(a.line_condition) ? a.click_line : a.alt_line;
    if (!line.empty() && (line[0] == 'h' || line[0] == 'H')) return line;
    if (!w.player || *w.player == clicked) return line;
    const size_t p = *w.player;
    ApproachTarget t;
    t.target = WalkTarget::actor(clicked);
    t.x = a.position.x;
    t.y = a.position.y;
    t.z = a.position.z;
    t.radius = a.radius;
    t.cell_col = a.approach_cell[0];
    t.cell_row = a.approach_cell[1];
    t.use_cell = a.visible && !a.hidden ? 1 : 0;
    // Mode 3 makes the player come within half its own radius of a walker, at least 25; mode 0
    // stops at the sum of both radii.
    t.radius_mode = a.walker ? 3 : 0;
    // At different heights the walk is tried even when stay is set; at the same height stay rules
    // it out.
    if (w.actors[p].position.y != a.position.y && walk_player_to_target(w, host, p, t)) return std::nullopt;
    if (!stay && with_kind(w, p, [&](Controller& k) { return steer_actor_to(w, host, p, t.x, t.z, t, -1, -1, k); }))
        return std::nullopt;
    const Actor& pa = w.actors[p];
    const Actor& ca = w.actors[clicked];
    // An approach_heading of 0 means none is set, and the player then faces the clicked actor.
    const uint16_t h =
        ca.approach_heading != 0
            ? ca.approach_heading
            : heading_of_angle(std::atan2(-(ca.position.x - pa.position.x), ca.position.z - pa.position.z));
    if (turn_actor_to(w, host, p, static_cast<int16_t>(h), 500)) {
        w.output.push_back({ActorOutput::ApproachStarted{clicked}});
        return std::nullopt;
    }
    const Actor& c2 = w.actors[clicked];
    const Actor& p2 = w.actors[p];
    // The player is in place and facing, so the clicked actor turns to the player while the line
    // is already being returned.
    if (c2.script || c2.faces_player != 0) {
        const uint16_t back =
            heading_of_angle(std::atan2(-(p2.position.x - c2.position.x), p2.position.z - c2.position.z));
        turn_actor_to(w, host, clicked, static_cast<int16_t>(back), 500);
    }
    return line;
}

}  // namespace vask
