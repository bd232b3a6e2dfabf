// The lasso game's robots and walks: spawn points, releases, the touch that
// kills the character, the retreat after a wave, and the ladders.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/players/labp.hpp"
#include "logic/actors/robots/lbot.hpp"
#include "logic/actors/walker.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/cbmgc01.hpp"

namespace vask {

namespace {

// An empty or out-of-range row counts as not in play, so callers may index actors with the row
// once this returns true.
bool in_play(const ActorWorld& w, const std::optional<size_t>& row)
{
    return row && *row < w.actors.size() && w.actors[*row].active;
}

// move_sound tells whether the loop is playing. Clearing it here keeps a second call from stopping
// the sound again.
void stop_loop_sound(ActorWorld& w, EngineHost& host, size_t row)
{
    if (LbotController* bot = lbot_controller(w, row); bot != nullptr && bot->move_sound != 0) {
        host.stop_sound(bot->move_sound_name());
        bot->move_sound = 0;
    }
}

// Out of play, not frozen, not walking, its loop silent.
void take_out_of_play(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    a.active = a.visible = false;
    a.frozen = false;
    a.walker_walking = false;
    stop_loop_sound(w, host, row);
}

}  // namespace

// Prepares a wave for the screen now in view: it gathers the release points and clears the wave's
// counters. The result depends on the view offset, so it holds only until the view moves.
void LassoGame::collect_spawn_points(EngineHost& host)
{
    const ViewOffset view = host.get_view_offset();
    s_.spawn_points.clear();
    for (const ObjectInfo& info : host.scene_objects()) {
        if (s_.spawn_points.size() >= 10) break;
        const bool ladder = iequals(info.tag, "LADD");
        if (!ladder && !iequals(info.tag, "ROPE")) continue;
        const std::optional<ObjectRect> r = host.object_bounds(info.object);
        if (!r) continue;
        if (ladder) {
            // A ladder counts as soon as part of it shows, while a rope needs its centre on the
            // screen. At a screen x of -30 and a width of 40, a ladder still reaches 10 and
            // passes, but a rope's centre is at -10 and fails.
            const bool on_screen = r->x + view.x < 640 && r->x + view.x + r->width > 0 && r->y + view.y < 480 &&
                                   r->y + view.y + r->height > 0;
            // Only the even ladders, those a wave ends at, release robots.
            if (on_screen && (host.get_object_field(info.object, kLadderNumberKey) & 1) == 0)
                s_.spawn_points.push_back(info.object);
        } else {
            const int32_t cx = int32_t{saturating_cast<int16_t>(r->x + r->width * 0.5f)} + view.x;
            const int32_t cy = int32_t{saturating_cast<int16_t>(r->y + r->height * 0.5f)} + view.y;
            if (cx >= 0 && cx < 640 && cy >= 0 && cy < 480) s_.spawn_points.push_back(info.object);
        }
    }
    s_.release_time = 0.5f;
    s_.caught = 0;
    s_.removed = 0;
}

// Each attempt releases at most one robot, and s is in seconds. The timer is set again even when
// no robot was waiting or there is no spawn point.
void LassoGame::release_robot_step(ActorWorld& w, EngineHost& host, float s)
{
    s_.release_time -= s;
    if (s_.release_time > 0) return;
    // A robot is waiting when its row exists but its actor is not active. Checking this first
    // spares the draw when all are out.
    const bool any_out = std::any_of(s_.robot_rows.begin(), s_.robot_rows.end(), [&](const std::optional<size_t>& r) {
        return r && *r < w.actors.size() && !w.actors[*r].active;
    });
    if (any_out) {
        const auto waiting = [&](uint32_t v) {
            const std::optional<size_t>& r = s_.robot_rows[v];
            return r && *r < w.actors.size() && !w.actors[*r].active;
        };
        // any_out promises a waiting robot, so the draw always finds one.
        const size_t pick = draw_usable(host, kLassoRobots, waiting).value_or(0);
        if (!s_.spawn_points.empty()) {
            const size_t row = *s_.robot_rows[pick];
            const ObjectId spawn = s_.spawn_points[host.host_random() % s_.spawn_points.size()];
            float cx = 0, cy = 0;
            if (const std::optional<ObjectRect> r = host.object_bounds(spawn)) {
                cx = r->x + r->width * 0.5f;
                cy = r->y + r->height * 0.5f;
            }
            const ViewOffset view = host.get_view_offset();
            // Robots get faster with each wave: 0.02 in the first, 0.03 after four waves, 0.04
            // after eight.
            const auto speed = static_cast<float>(s_.waves_done * 0.0025 + 0.02);
            Actor& a = w.actors[row];
            // The position is the sprite's top left corner, so half the size is taken off to put
            // its centre on the spawn point's centre.
            a.position.x = cx - static_cast<float>(a.sprite_size[0] / 2);
            a.position.y = cy - static_cast<float>(a.sprite_size[1] / 2);
            a.active = a.visible = true;
            a.move_speed = speed;
            LbotController* bot = lbot_controller(w, row);
            if (bot != nullptr) {
                bot->export_a = view.x;
                bot->export_b = view.y;
                bot->speed = speed;
            }
            start_actor_anim(w, host, row, "walk", 0);
            // The robot may still carry the frozen mark from an earlier catch; left set, capture
            // would skip it and resolve_lasso would kill it.
            w.actors[row].frozen = false;
            if (w.player && *w.player < w.actors.size()) {
                // The goal is the cell the character stands in at this moment.
                const auto [col, cell_row] = actor_grid_cell(w, *w.player);
                walk_walker_to_cell(w, host, row, col, cell_row, 0, true);
            }
            if (bot != nullptr) {
                host.play_sound(bot->move_sound_name(), "cbmgc", true);
                bot->move_sound = 1;
            }
        }
    }
    // The next attempt comes after 1.5, 2.5 or 3.5 seconds, unless the draw below shortens the
    // wait.
    s_.release_time = static_cast<float>(host.host_random() % 3) + 1.5f;
    const auto v = static_cast<int32_t>(host.host_random());
    // Nine waves at most are played, but a divisor of 0 must not be reached.
    const int32_t divisor = 12 - int32_t{s_.waves_done};
    // A remainder of 1 cuts the wait to half a second. The divisor is 12 in the first wave and 4
    // after eight, so quick releases become more frequent.
    if (divisor != 0 && v % divisor == 1) s_.release_time = 0.5f;
}

void LassoGame::robot_hit_test(ActorWorld& w, EngineHost& host)
{
    if (!w.player || *w.player >= w.actors.size()) return;
    const size_t p = *w.player;
    const Actor& player = w.actors[p];
    const float px = player.position.x + static_cast<float>(player.sprite_size[0]) * 0.5f;
    const float py = player.position.y + static_cast<float>(player.sprite_size[1]) * 0.5f;
    // The character's centre must lie inside the robot's box shrunk by 10 pixels on each side: a
    // robot at x = 100 and 60 wide touches from 110 up to but not including 150. Both positions
    // are background coordinates, so no view offset is needed. Caught robots have stopped walking
    // and cannot touch.
    const auto touching = std::find_if(s_.robot_rows.begin(), s_.robot_rows.end(), [&](const std::optional<size_t>& r) {
        if (!in_play(w, r) || !w.actors[*r].walker_walking) return false;
        const Actor& a = w.actors[*r];
        const float rx = a.position.x, ry = a.position.y;
        return px >= rx + 10 && py >= ry + 10 && px < rx + a.sprite_size[0] - 10 && py < ry + a.sprite_size[1] - 10;
    });
    if (touching == s_.robot_rows.end()) return;

    const std::optional<std::string>& current = player.anim.current;
    const bool attacking = current && current->size() >= 6 && istarts_with(*current, "attack");
    const LabpController* labp = labp_controller(w, p);
    // A catch whose throw is still to come is settled first; the last life goes without it.
    if (base_.lives > 1 && (!attacking || (labp != nullptr && labp->scene_flag))) resolve_lasso(&w, host);
    // Frozen has to be set after resolve_lasso and before the lasso_ready below. That second call
    // then clears the trail and sets the phase but leaves the death animation and the silenced
    // swing alone.
    w.actors[p].frozen = true;
    start_actor_anim(w, host, p, "death", 1);
    host.stop_sound("lassoswing");
    host.play_sound(fmt::format("tamselpain{}", host.host_random() % 5 + 1), "tamsel", false);
    host.play_sound(fmt::format("robozap{}", host.host_random() % 3 + 1), "cbmgc", false);
    lasso_ready(&w, host);
    for (const std::optional<size_t>& r : s_.robot_rows) {
        if (!in_play(w, r) || !w.actors[*r].walker_walking) continue;
        // Stopping the walkers also keeps them from touching the character again, as the test
        // above takes walking robots only. Robots that resolve_lasso has just sent to their death
        // are not walking, so idle1 does not replace their animation.
        w.actors[*r].walker_walking = false;
        start_actor_anim(w, host, *r, "idle1", 0);
    }
}

// Takes the robots away at once, without a death animation and without counting them as removed.
void LassoGame::retire_robots(ActorWorld& w, EngineHost& host)
{
    for (const std::optional<size_t>& r : s_.robot_rows)
        if (in_play(w, r)) take_out_of_play(w, host, *r);
}

// The robots stay in play and visible. Caught or dying ones are not walking and are left alone, so
// their death can run to its end.
void LassoGame::halt_robots(ActorWorld& w, EngineHost& host)
{
    for (const std::optional<size_t>& r : s_.robot_rows) {
        if (!in_play(w, r) || !w.actors[*r].walker_walking) continue;
        w.actors[*r].walker_walking = false;
        start_actor_anim(w, host, *r, "idle1", 0);
    }
}

void LassoGame::robot_removed(ActorWorld& w, EngineHost& host)
{
    s_.removed = wrapping_add16(s_.removed, 1);
    // With no robot left in play the next attempt is brought forward to half a second at most; a
    // shorter wait is kept.
    if (std::none_of(s_.robot_rows.begin(), s_.robot_rows.end(),
                     [&](const std::optional<size_t>& r) { return in_play(w, r); }))
        s_.release_time = std::min(s_.release_time, 0.5f);
    // A wave does not end while the character is frozen, so the walk to the ladder cannot start
    // during its death.
    if (s_.removed < 10 || !w.player || *w.player >= w.actors.size() || w.actors[*w.player].frozen) return;
    // Robots of the same loop still dying after the wave ended must not end it again.
    if (s_.phase == LassoPhase::WaveOver || s_.phase == LassoPhase::Moving) return;

    const std::vector<std::pair<float, float>> points = rope_points(host);
    for (const std::optional<size_t>& r : s_.robot_rows) {
        // Without ropes the remaining robots get no new goal; the wave still ends below.
        if (points.empty()) break;
        if (!in_play(w, r)) continue;
        const Actor& a = w.actors[*r];
        int64_t best = 99999;
        std::optional<std::pair<float, float>> target;
        for (const auto& [x, y] : points) {
            const int64_t product = std::llabs(int64_t{saturating_cast<int32_t>(x - a.position.x)}) *
                                    std::llabs(int64_t{saturating_cast<int32_t>(y - a.position.y)});
            if (product < best) {
                best = product;
                target = {x, y};
            }
        }
        if (!target) continue;
        const ViewOffset view = host.get_view_offset();
        // The rope point is in background coordinates and the lookup takes screen pixels, hence
        // the view offset. If no cell is found the robot gets no new walk, but is still marked
        // fast.
        const GridCellHit cell = grid_cell_at(saturating_cast<int16_t>(target->first + view.x),
                                              saturating_cast<int16_t>(target->second + view.y), w.walk_maps[0]);
        if (cell.col_found && cell.row_found) {
            w.actors[*r].final_facing = 0;
            walk_walker_to_cell(w, host, *r, cell.col, cell.row, 0, true);
        }
        w.actors[*r].walker_fast = true;
    }
    // Set before the walk starts, so pointer moves draw no further trail and later deaths return
    // at the check above.
    s_.phase = LassoPhase::WaveOver;
    walk_to_ladder(w, host);
}

// Keeps the ropes among the spawn points and drops the ladders. The centres carry no view offset,
// so they can be compared directly with actor positions.
std::vector<std::pair<float, float>> LassoGame::rope_points(EngineHost& host) const
{
    const std::vector<ObjectInfo> objects = host.scene_objects();
    std::vector<std::pair<float, float>> out;
    for (const ObjectId id : s_.spawn_points) {
        const auto it =
            std::find_if(objects.begin(), objects.end(), [&](const ObjectInfo& o) { return o.object == id; });
        if (it == objects.end() || !iequals(it->tag, "ROPE")) continue;
        if (const std::optional<ObjectRect> r = host.object_bounds(id))
            out.emplace_back(r->x + r->width * 0.5f, r->y + r->height * 0.5f);
    }
    return out;
}

// Looks for the ladder numbered s_.ladder and sends the character there on walk map 0. With no
// such ladder, no bounds or no character, no walk starts and awaiting_arrival stays as it was.
void LassoGame::walk_to_ladder(ActorWorld& w, EngineHost& host)
{
    std::optional<ObjectId> ladder;
    for (const ObjectInfo& info : host.scene_objects()) {
        if (iequals(info.tag, "LADD") && host.get_object_field(info.object, kLadderNumberKey) == s_.ladder) {
            ladder = info.object;
            break;
        }
    }
    const std::optional<ObjectRect> r = ladder ? host.object_bounds(*ladder) : std::nullopt;
    if (r && w.player && *w.player < w.actors.size()) {
        const ViewOffset view = host.get_view_offset();
        const WalkMap& map = w.walk_maps[0];
        const auto x = saturating_cast<int32_t>(view.x + r->x + r->width * 0.5f);
        const auto y = saturating_cast<int32_t>(view.y + r->y + r->height * 0.5f);
        const int32_t cells = saturating_cast<int32_t>(map.half * 2);
        std::optional<int32_t> col, j;
        // Takes the first cell whose far edge lies beyond x. With an origin of -64 and cells of
        // 12, x = 320 gives column 32, whose far edge is 332. A point left of the map falls in
        // column 0; one past its right edge finds no column, and no walk starts.
        for (int32_t i = 0; i < cells && !col; ++i)
            if (static_cast<float>(i + 1) * map.cell_size + map.origin_x > static_cast<float>(x)) col = i;
        for (int32_t i = 0; i < cells && !j; ++i)
            if (static_cast<float>(i + 1) * map.cell_size + map.origin_y > static_cast<float>(y)) j = i;
        if (col && j) {
            w.actors[*w.player].final_facing = 0;
            // j counts from the top but the walker's rows count from the bottom, so it is flipped.
            // On the open map of 64 cells, y = 100 gives j = 13 and row 50.
            walk_walker_to_cell(w, host, *w.player, *col, cells - 1 - *j, 0, true);
            s_.awaiting_arrival = true;
        }
    }
    // The swing stops even when no ladder was found.
    host.stop_sound("lassoswing");
}

void LassoGame::scroll_done(EngineHost& host)
{
    // The end of a scroll in another phase changes nothing here.
    if (s_.phase != LassoPhase::Moving) return;
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    for (const std::optional<size_t>& r : s_.robot_rows)
        if (in_play(*w, r)) take_out_of_play(*w, host, *r);
    // The map has to be in place before walk_to_ladder, which reads walk_maps[0] to find the
    // ladder's cell. That call also uses the view offset as it stands after the scroll.
    w->walk_maps[0] = open_lasso_walk_map();
    w->walk_map_index = 0;
    walk_to_ladder(*w, host);
    host.put_actor_world(std::move(*w));
}

}  // namespace vask
