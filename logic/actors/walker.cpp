/*
 * Walkers move over a flat picture by following waypoints found on a cell map. A walk order finds
 * a path, stores it in the actor with the goal first, and aims at the last entry; each frame then
 * turns, moves straight or walks, in that order of priority. A nonzero walker_turn therefore holds
 * back walking until the turn is done. Map slot 1 is rebuilt from the walk mask for each walk to a
 * point, while walks to a cell use the slot they are given. Finished turns and moves post events
 * by which waiting scripts can go on.
 */
#include "logic/actors/walker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/world_internal.hpp"
#include "base/arith.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

// First index k in 0..n-1 with v < low + (k + 1) * size.
std::optional<int32_t> first_below(int32_t v, float low, float size, int32_t n)
{
    // With low 0 and size 10, a value of 25 gives index 2. Values below low also give 0, and
    // values past the last cell give none.
    for (int32_t k = 0; k < n; ++k)
        if (static_cast<float>(v) < low + static_cast<float>(k + 1) * size) return k;
    return std::nullopt;
}

}  // namespace

std::pair<float, float> walker_feet_point(const ActorWorld& w, size_t row)
{
    const Actor& a = w.actors[row];
    const float x = a.position.x, y = a.position.y;
    const float ww = a.sprite_size[0], h = a.sprite_size[1];
    // With a 150 x 150 sprite at (100, 200) and no scroll, the centred point is (175, 275), while
    // the last form gives (175, 315). Path start, aiming and arrival all use this point, so the
    // flags must suit the coordinates of the waypoints.
    if (a.feet_centred) return {x + ww / 2, y + h / 2};
    if (a.feet_scrolled) return {x + w.scroll[0] + ww / 2, y + w.scroll[1] + h / 2};
    return {x + ww / 2, y + h + w.scroll[1] - 35};
}

int32_t normalised_turn(int32_t target, int32_t heading)
{
    // The remainder keeps its sign, so one correction is enough. From heading 16000 to 100 the
    // difference is -15900, which becomes 484, the short way across zero.
    int32_t t = (target - heading) % 16384;
    if (t < -8192) t += 16384;
    if (t > 8192) t -= 16384;
    return t;
}

int16_t aim_actor_at(ActorWorld& w, size_t row, float x, float y)
{
    const auto [fx, fy] = walker_feet_point(w, row);
    const uint16_t h = heading_of_angle(std::atan2(fx - x, fy - y));
    Actor& a = w.actors[row];
    a.walker_turn = static_cast<int16_t>(normalised_turn(h, a.heading));
    return a.walker_turn;
}

bool walk_actor_to(ActorWorld& w, EngineHost& host, size_t row, float tx, float ty, bool allow_path)
{
    const Actor& a = w.actors[row];
    const float u = a.position.x + a.sprite_size[0] / 2.0f, v = a.position.y + a.sprite_size[1] / 2.0f;
    // Places a 640-wide window with the actor and the target equally far from its sides, then
    // keeps it within the background. Actor at 300 and target at 900 give 300 - 20 = 280, leaving
    // 20 pixels at each side. A background of 640 always gives 0.
    const float wx =
        std::max(std::min(std::min(u, tx) - (640 - std::abs(u - tx)) / 2, w.background_size[0] - 640), 0.0f);
    const float wy =
        std::max(std::min(std::min(v, ty) - (480 - std::abs(v - ty)) / 2, w.background_size[1] - 480), 0.0f);

    // The window has 64 x 64 cells of 10 pixels, a new map with every cell open. Only its static
    // layer is filled below.
    WalkMap window;
    window.half = 32;
    window.cell_size = 10;
    if (w.walk_mask) {
        const uint32_t ax = saturating_cast<uint16_t>(wx / 10), jy = saturating_cast<uint16_t>(wy / 10);
        const auto& mask = *w.walk_mask;
        for (uint32_t i = 0; i < 64 && ax + i < w.mask_width; ++i)
            for (uint32_t k = 1; k <= 48; ++k) {
                const uint32_t my = jy + k;
                const size_t at = size_t{my} * w.mask_width + ax + i;
                const bool blocked = my < w.mask_height && at < mask.size() && mask[at] != 0;
                // Cells are stored column by column with rows counted upward, so k = 1 lands in
                // row 63, at the top, and k = 48 in row 16. Places outside the mask stay open.
                window.cells[i * 64 + (64 - k)] = blocked ? 1 : 0;
            }
    }
    w.walk_maps[1] = std::move(window);

    const int32_t px = saturating_cast<int16_t>(tx), py = saturating_cast<int16_t>(ty);
    const int32_t col = first_below(px, wx, 10, 64).value_or(32767);
    int32_t gr = 32767;
    // Rows count from the bottom: with wy at 0, a y of 25 lies in the third row from the top and
    // gives 61. 32767 stands for no cell.
    if (static_cast<float>(py) < wy + 10) {
        gr = 63;
    } else {
        for (int32_t t = 1; t < 64; ++t)
            if (static_cast<float>(py) < wy + 10.0f * static_cast<float>(t + 1)) {
                gr = 63 - t;
                break;
            }
    }
    const bool remembered = w.actors[row].feet_centred;
    // Set before the search because the path's start cell comes from walker_feet_point; a failed
    // walk puts the old value back.
    w.actors[row].feet_centred = true;
    const bool ok = with_kind(
        w, row, [&](Controller& k) { return start_walker_walk(w, host, row, col, gr, 1, wx, wy, allow_path, k); });
    if (!ok) w.actors[row].feet_centred = remembered;
    return ok;
}

std::optional<std::vector<PathPoint>> find_walker_path(const ActorWorld& w, size_t row, size_t slot, float dx, float dy,
                                                       int32_t gc, int32_t gr)
{
    const WalkMap& s = w.walk_maps[slot];
    const auto [ffx, ffy] = walker_feet_point(w, row);
    const int32_t fx = saturating_cast<int16_t>(ffx), fy = saturating_cast<int16_t>(ffy);
    const int32_t n = saturating_cast<int32_t>(2.0f * s.half);
    int32_t sc = 32767, sr = 32767;
    if (n > 0) {
        sc = first_below(fx, dx + s.origin_x, s.cell_size, n).value_or(32767);
        if (static_cast<float>(fy) < dy + s.origin_y + s.cell_size) {
            sr = n - 1;
        } else {
            for (int32_t t = 1; t < n; ++t)
                if (static_cast<float>(fy) < dy + s.origin_y + static_cast<float>(t + 1) * s.cell_size) {
                    sr = n - 1 - t;
                    break;
                }
        }
    }
    // None covers both an unreachable goal and one in the cell the actor already stands on, so
    // callers report false for either.
    if (sc == gc && sr == gr) return std::nullopt;
    const CombinedMap map = grid_walk_map(s);
    auto path = find_path(map, sc, sr, gc, gr);
    if (!path || path->empty()) return std::nullopt;
    return smooth_path(map, sc, sr, std::move(*path));
}

void set_walker_path(ActorWorld& w, size_t row, size_t slot, float dx, float dy, const std::vector<PathPoint>& path)
{
    const WalkMap& s = w.walk_maps[slot];
    const double n = 2.0 * s.half;
    Actor& a = w.actors[row];
    a.walker_path.clear();
    // Turns cells back into screen positions, undoing the upward row count: with 64 rows of 10
    // pixels and no offsets, v = 61 gives y = 30.
    for (const PathPoint& p : path)
        a.walker_path.push_back({static_cast<float>(s.cell_size * p.u + s.origin_x + dx),
                                 static_cast<float>(s.cell_size * (n - p.v) + s.origin_y + dy), 0.0f});
    // The path is walked from its end down to index 0. It must not be empty, which
    // find_walker_path ensures by answering none instead.
    a.walker_path_index = static_cast<int16_t>(a.walker_path.size() - 1);
    a.waypoint = a.walker_path.back();
}

bool start_walker_walk(ActorWorld& w, EngineHost& host, size_t row, int32_t gc, int32_t gr, size_t slot, float dx,
                       float dy, bool allow_path, Controller& kind)
{
    auto path = find_walker_path(w, row, slot, dx, dy, gc, gr);
    if (!path) return false;
    // Without allow_path, only a walk that smooths to a single waypoint is accepted. The refusal
    // comes before the actor's path is touched, so an earlier walk keeps its waypoints.
    if (path->size() >= 2 && !allow_path) return false;
    set_walker_path(w, row, slot, dx, dy, *path);
    w.actors[row].feet_centred = true;
    aim_actor_at(w, row, w.actors[row].waypoint.x, w.actors[row].waypoint.y);
    kind.start_anim(w, host, row, "walk", 0);
    Actor& a = w.actors[row];
    a.walker_walking = a.walker_fast = true;
    a.walk_cell = {saturate_int<int16_t>(gc), saturate_int<int16_t>(gr)};
    return true;
}

bool walk_walker_to_cell(ActorWorld& w, EngineHost& host, size_t row, int32_t column, int32_t cell_row, size_t slot,
                         bool run)
{
    return with_kind(w, row, [&](Controller& k) {
        Actor& a = w.actors[row];
        // A repeated order for the same cell keeps the path and speeds the actor up, whatever run
        // says.
        if (a.walker_walking && a.walk_cell[0] == column && a.walk_cell[1] == cell_row) {
            a.walker_fast = true;
            if (anim_is(a.anim, "walk")) k.start_anim(w, host, row, "run", 0);
            return true;
        }
        auto path = find_walker_path(w, row, slot, 0, 0, column, cell_row);
        if (!path) return false;
        set_walker_path(w, row, slot, 0, 0, *path);
        w.actors[row].walker_fast = run;
        const int16_t t = aim_actor_at(w, row, w.actors[row].waypoint.x, w.actors[row].waypoint.y);
        // A large turn is made first; walker_walking is set below all the same, so
        // walker_turn_step changes to the walking animation when the turn ends. A small one is
        // dropped, as any remainder would make the frame step turn instead of walk.
        if (std::abs(int32_t{t}) >= w.actors[row].walker_turn_speed) {
            k.start_anim(w, host, row, "rotate", 0);
        } else {
            w.actors[row].walker_turn = 0;
            k.start_anim(w, host, row, run ? "run" : "walk", 0);
        }
        Actor& b = w.actors[row];
        b.walker_walking = true;
        b.feet_centred = false;
        b.walk_cell = {saturate_int<int16_t>(column), saturate_int<int16_t>(cell_row)};
        return true;
    });
}

bool turn_walker_to(ActorWorld& w, EngineHost& host, size_t row, int16_t heading, int16_t speed)
{
    Actor& a = w.actors[row];
    // The speed stays with the actor and is also the tolerance for later turns: at 100, a turn of
    // 99 is not started and answers false.
    a.walker_turn_speed = speed;
    const int32_t t = normalised_turn(heading, a.heading);
    a.walker_turn = static_cast<int16_t>(t);
    if (std::abs(t) < speed) {
        a.walker_turn = 0;
        return false;
    }
    // Ends any walk in progress, so that the finished turn posts "rotate" instead of taking up the
    // walk again.
    a.walker_walking = false;
    start_actor_anim(w, host, row, "rotate", 0);
    return true;
}

void set_walker_turn(ActorWorld& w, size_t row, uint16_t heading)
{
    Actor& a = w.actors[row];
    a.walker_turn = static_cast<int16_t>(normalised_turn(heading, a.heading));
}

void step_actor_moveto(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    const int32_t s = saturating_cast<int32_t>(dt * a.moveto_speed);
    // Moves whole pixels, at least one per call: 33 ms at 0.09 gives 2, and 5 ms still gives 1.
    const float step = static_cast<float>(s >= 2 ? s : 1);
    const float tx = a.moveto_target[0], ty = a.moveto_target[1];
    if (a.position.x != tx) {
        // The clamp stops the step at the target, which lets the equality tests succeed. x is
        // finished before y begins, and the event comes on the call after arrival.
        const float change = std::clamp(tx - a.position.x, -step, step);
        a.position.x += change;
        if (change < 0 && a.moveto_scrolls != 0) host.queue_scroll(saturating_cast<int32_t>(change));
    } else if (a.position.y != ty) {
        a.position.y += std::clamp(ty - a.position.y, -step, step);
    } else {
        a.moving_straight = false;
        post_actor_event(w, host, row, "moveto");
    }
}

void walker_turn_step(ActorWorld& w, EngineHost& host, size_t row, float step, Controller& kind)
{
    Actor& a = w.actors[row];
    if (a.frozen) return;
    // Turning in small steps lets the end test run between them. With step 16, turn speed 100 and
    // 8 steps, a turn of 500 falls to 372, 244 and 116, then ends at 84 in the fourth call; the
    // rest is dropped.
    const int subs = a.walker_fast ? 16 : 8;
    bool ended = false;
    for (int i = 0; i < subs && !ended; ++i) {
        const float s = a.walker_turn > 0 ? step : -step;
        // The mask wraps both ways: 16380 + 16 becomes 12, and 5 - 16 becomes 16373.
        a.heading = static_cast<uint16_t>(saturating_cast<int32_t>(static_cast<float>(a.heading) + s) & kHeadingMask);
        a.walker_turn =
            saturating_cast<int16_t>(std::clamp(static_cast<float>(a.walker_turn) - s, -32768.0f, 32767.0f));
        ended = std::abs(int32_t{a.walker_turn}) < std::max<int32_t>(a.walker_turn_speed, 0);
    }
    if (!ended) return;
    a.walker_turn = 0;
    if (a.walker_walking) {
        const std::string g = kind.walk_anim_name(a.walker_fast);
        if (!anim_is(a.anim, g)) kind.start_anim(w, host, row, g, 0);
    } else {
        // Only a turning animation is replaced, so one started meanwhile plays on.
        if (anim_is(a.anim, "rotate")) kind.start_anim(w, host, row, "idle1", 0);
        post_actor_event(w, host, row, "rotate");
    }
}

void walker_walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt, float k, Controller& kind)
{
    {
        Actor& a = w.actors[row];
        const float step = dt * k * (a.walker_fast ? 2.0f : 1.0f);
        const float th = static_cast<float>(a.heading) * kHeadingToRadians;
        const float ax = a.step_carry[0] - std::cos(th) * step;
        const float ay = a.step_carry[1] - std::sin(th) * step;
        // Only whole pixels are moved and the fraction is carried over: steps of 1.6 along one
        // axis move 1 and then 2, with 0.2 left. Heading 0 leads left and 4096 down.
        const int32_t ix = saturating_cast<int32_t>(ax), iy = saturating_cast<int32_t>(ay);
        a.step_carry = {ax - static_cast<float>(ix), ay - static_cast<float>(iy)};
        a.position.x += static_cast<float>(ix);
        a.position.y -= static_cast<float>(iy);
    }
    const auto [fx, fy] = walker_feet_point(w, row);
    Actor& a = w.actors[row];
    const float dx = fx - a.waypoint.x, dy = fy - a.waypoint.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Within 15 pixels a waypoint counts as reached. Farther away the aim is renewed on every
    // step, which corrects the drift from whole-pixel moves.
    if (d >= 15) {
        const int16_t t = aim_actor_at(w, row, a.waypoint.x, a.waypoint.y);
        if (std::abs(int32_t{t}) >= a.walker_turn_speed)
            kind.turn_step(w, host, row, dt);
        else
            a.walker_turn = 0;
        return;
    }
    if (a.walker_path_index >= 1) {
        --a.walker_path_index;
        a.waypoint = a.walker_path[static_cast<size_t>(a.walker_path_index)];
        return;
    }
    // Cleared before walk_finished, so a new walk started from there is not cancelled.
    a.walker_walking = false;
    kind.start_anim(w, host, row, "idle1", 0);
    kind.walk_finished(w, host, row);
}

void walker_walk_finished(ActorWorld& w, EngineHost& host, size_t row, Controller& kind)
{
    Actor& a = w.actors[row];
    // 0 means no facing was asked for. The value is used once and then cleared, so it does not
    // affect the next walk.
    if (a.final_facing != 0) {
        const int32_t target = degrees_to_heading(a.final_facing);
        const int32_t t = normalised_turn(target, a.heading);
        a.walker_turn = static_cast<int16_t>(t);
        if (std::abs(t) < a.walker_turn_speed)
            a.walker_turn = 0;
        else
            kind.start_anim(w, host, row, "rotate", 0);
        w.actors[row].final_facing = 0;
    }
    if (w.actors[row].quiet_walk) return;
    // The actor does not record which command began the walk, so all three names a script may be
    // waiting for are posted.
    for (const char* e : {"walk", "walkgrid", "run"}) post_actor_event(w, host, row, e);
}

void walker_frame_step(ActorWorld& w, EngineHost& host, size_t row, float dt, Controller& kind)
{
    const Actor& a = w.actors[row];
    if (a.walker_turn != 0)
        kind.turn_step(w, host, row, dt);
    else if (a.moving_straight)
        step_actor_moveto(w, host, row, dt);
    else if (a.walker_walking)
        kind.walk_step(w, host, row, dt);
    tick_actor_idle(w, host, row, dt, kind);
    Actor& b = w.actors[row];
    if (b.script_pending && !b.script && !b.script_name.empty() && w.scene_state.scripts_enabled) {
        // Cleared before the start, so the script is tried once even if its name is not found.
        b.script_pending = false;
        start_actor_script(w, host, row);
    }
    // Comes after the start, so an Idle reached in this frame already loses this frame's dt.
    tick_idle_wait(w, host, row, dt);
}

std::string substitute_move_anim(std::string_view name, std::string_view idle_name, std::string_view moving_name)
{
    if (name == "idle1") return std::string(idle_name);
    if (name == "run" || name == "walk" || name == "rotate") return std::string(moving_name);
    return std::string(name);
}

}  // namespace vask
