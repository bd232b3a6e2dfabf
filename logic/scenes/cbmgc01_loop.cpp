// The lasso itself: the trail the pointer draws, the loop it closes, what the
// loop catches, the character's turn and throw, and the outcome of the throw.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/labp.hpp"
#include "logic/actors/robots/lbot.hpp"
#include "logic/actors/walker.hpp"
#include "logic/base.hpp"
#include "logic/scenes/cbmgc01.hpp"

namespace vask {

namespace {

// Light grey: three equal channels at 0xcccc, four fifths of the 16-bit range.
constexpr uint64_t kTrailColour = canvas_colour(0xcccc, 0xcccc, 0xcccc);

// The result is in background coordinates, like the actor's position. Callers add the view offset
// before comparing it with the trail or the pointer, which are in screen pixels.
std::pair<float, float> sprite_centre(const Actor& a)
{
    return {a.position.x + static_cast<float>(a.sprite_size[0]) * 0.5f,
            a.position.y + static_cast<float>(a.sprite_size[1]) * 0.5f};
}

std::optional<ObjectInfo> object_info(EngineHost& host, ObjectId id)
{
    for (ObjectInfo& info : host.scene_objects())
        if (info.object == id) return std::move(info);
    return std::nullopt;
}

}  // namespace

// ---- the trail --------------------------------------------------------------------------

bool add_trail_segment(LassoState& s, int16_t x, int16_t y)
{
    // The segment starts at the stored pointer position, which this function reads but does not
    // move on; pointer_moved does that after the call. A step from (100, 100) to (103, 104) gives
    // dx 3, dy 4 and length 5.
    const int32_t dx = wrapping_sub16(x, s.last_x), dy = wrapping_sub16(y, s.last_y);
    const int16_t length = saturating_cast<int16_t>(std::trunc(std::sqrt(double(dx) * dx + double(dy) * dy)));
    s.trail_length = saturate_int<int16_t>(int32_t{s.trail_length} + length);
    s.trail.push_back({s.last_x, s.last_y, x, y, length});
    // trail_length has to stay the sum of the stored lengths, so each drop subtracts what its
    // segment added. At 598 a new segment of 5 gives 603; dropping an oldest segment of 5 brings
    // it back to 598 and the loop stops.
    while (s.trail_length > kLassoTrailMax) {
        if (s.trail.empty()) return false;
        s.trail_length = saturate_int<int16_t>(int32_t{s.trail_length} - s.trail.front().length);
        s.trail.pop_front();
    }
    if (s.trail.size() < 3) return false;

    const TrailSegment& n = s.trail.back();
    const double dxn = n.x0, dyn = n.y0;
    const double ax = double(n.x1) - n.x0, ay = double(n.y1) - n.y0;
    // The segment just before the newest ends where the newest starts, so testing it would report
    // a crossing at that shared point on almost every move. With three segments only index 0 is
    // tested.
    const size_t last_tested = s.trail.size() - 3;  // the two newest are never tested
    // Segments whose boxes miss the newest one's cannot cross it; the box test
    // spares most of the divisions, as the newest segment is short.
    const int16_t lo_x = std::min(n.x0, n.x1), hi_x = std::max(n.x0, n.x1);
    const int16_t lo_y = std::min(n.y0, n.y1), hi_y = std::max(n.y0, n.y1);
    auto it = s.trail.begin();
    for (size_t k = 0; k <= last_tested; ++k, ++it) {
        const TrailSegment& seg = *it;
        if (std::max(seg.x0, seg.x1) < lo_x || std::min(seg.x0, seg.x1) > hi_x || std::max(seg.y0, seg.y1) < lo_y ||
            std::min(seg.y0, seg.y1) > hi_y)
            continue;
        const double ex = double(seg.x1) - seg.x0, ey = double(seg.y1) - seg.y0;
        // Cross product of the two directions. It is 0 for parallel segments and for a segment of
        // no length; those count as not crossing, and skipping them keeps the divisions below
        // defined.
        const double denom = ex * ay - ey * ax;
        if (denom == 0) continue;
        const double wx = dxn - seg.x0, wy = dyn - seg.y0;
        // t is the position of the crossing along the older segment and u along the newest, both
        // from 0 to 1 inclusive. For (100, 100)-(200, 100) and a newest (150, 50)-(150, 150),
        // denom is 10000, t and u are both 0.5, and the crossing is at (150, 100).
        const double t = (wx * ay - wy * ax) / denom;
        const double u = (wx * ey - wy * ex) / denom;
        if (t < 0 || t > 1 || u < 0 || u > 1) continue;
        const double px = seg.x0 + t * ex, py = seg.y0 + t * ey;
        // Crossings on or outside the edge of the 640 by 480 screen do not close the loop; the
        // search goes on with the next segment.
        if (!(px > 0 && px < 640 && py > 0 && py < 480)) continue;
        // k is the index of the crossed segment, so k drops leave it at the front and the trail
        // holds just the loop. The search runs from the oldest, so with several crossings the
        // largest loop wins.
        for (size_t i = 0; i < k; ++i) {
            s.trail_length = saturate_int<int16_t>(int32_t{s.trail_length} - s.trail.front().length);
            s.trail.pop_front();
        }
        return true;
    }
    return false;
}

// The end of the newest segment is not among the points; capture appends it, and the reserve
// leaves room for that one extra vertex.
std::vector<std::pair<int16_t, int16_t>> trail_polygon(const LassoState& s)
{
    std::vector<std::pair<int16_t, int16_t>> out;
    out.reserve(s.trail.size() + 1);
    for (const TrailSegment& seg : s.trail) out.emplace_back(seg.x0, seg.y0);
    return out;
}

bool polygon_contains(const std::vector<std::pair<int16_t, int16_t>>& v, float px, float py)
{
    if (v.empty()) return false;
    int32_t winding = 0;
    const double x = px, y = py;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& [ax, ay] = v[i];
        // The modulo joins the last vertex to the first, so the caller need not repeat the first
        // one.
        const auto& [bx, by] = v[(i + 1) % v.size()];
        const double left = (double(bx) - ax) * (y - ay) - (x - ax) * (double(by) - ay);
        // An edge counts when it starts at or above y and ends below it, or the reverse. The
        // half-open test makes a vertex exactly at height y count once, and horizontal edges not
        // at all. For the square (0, 0), (10, 0), (10, 10), (0, 10) and the point (5, 5), only the
        // edge at x = 10 counts, with left = 50, so winding is 1.
        if (ay <= y) {
            if (by > y && left > 0) ++winding;
        } else if (by <= y && left < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// ---- ready, pointer, capture --------------------------------------------------------------

void LassoGame::lasso_ready(ActorWorld* w, EngineHost& host)
{
    s_.phase = LassoPhase::Ready;
    // The next trail must start under the pointer as it is now; from an older position its first
    // segment would be a long jump that could close a loop by itself.
    const PointerPos cursor = host.cursor_pos();
    s_.last_x = wrap16(cursor.x);
    s_.last_y = wrap16(cursor.y);
    s_.trail.clear();
    s_.trail_length = 0;
    // The phase and trail are reset even without a world or character; only the animation and
    // sound need one. A frozen character, such as a dying one, keeps its current animation.
    if (w == nullptr || !w->player || *w->player >= w->actors.size()) return;
    const size_t p = *w->player;
    if (w->actors[p].frozen) return;
    if (w->actors[p].anim.current && iequals(*w->actors[p].anim.current, "ropeidle")) return;
    start_actor_anim(*w, host, p, "ropeidle", 0);
    host.play_sound("lassoswing", "cbmgc", true);
}

void LassoGame::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    // Outside Ready a move is ignored, so nothing is drawn while a throw is under way or the
    // character walks to a ladder.
    if (base_.intro_time != 0 || s_.phase != LassoPhase::Ready) return;
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    const int16_t x16 = wrap16(x), y16 = wrap16(y);
    const bool has_player = w->player && *w->player < w->actors.size();
    // A repeated position adds nothing, which keeps segments of no length from a resting pointer
    // out of the trail. After ten catches the wave needs no more loops.
    if (has_player && !w->actors[*w->player].frozen && s_.caught <= 9 && (x16 != s_.last_x || y16 != s_.last_y)) {
        if (add_trail_segment(s_, x16, y16))
            capture(*w, host, x, y);
        else
            turn_player_to(*w, host, static_cast<float>(x), static_cast<float>(y));
        // This comes after add_trail_segment, which still needs the previous position as the start
        // of its segment.
        s_.last_x = x16;
        s_.last_y = y16;
    }
    fill_status(*w, host);
    // The world was taken out of the host above, so it has to go back on every path from there on.
    host.put_actor_world(std::move(*w));
}

// Needs a valid w.player and a trail that has just closed; pointer_moved checks both. It marks
// what is caught and aims the throw, while resolve_lasso later applies the deaths, score and
// pickups.
void LassoGame::capture(ActorWorld& w, EngineHost& host, int32_t x, int32_t y)
{
    s_.phase = LassoPhase::Throwing;
    s_.throw_points = 0;
    std::vector<std::pair<int16_t, int16_t>> polygon = trail_polygon(s_);
    polygon.emplace_back(s_.trail.back().x1, s_.trail.back().y1);
    ViewOffset view = host.get_view_offset();
    s_.caught_part.reset();
    s_.caught_powerup.reset();

    int16_t count = 0;
    for (const std::optional<size_t>& row : s_.robot_rows) {
        if (!row || *row >= w.actors.size()) continue;
        Actor& a = w.actors[*row];
        // A frozen robot is already caught, so a second loop around it must not count or score it
        // again.
        if (!a.visible || a.frozen) continue;
        const auto [cx, cy] = sprite_centre(a);
        if (!polygon_contains(polygon, cx + view.x, cy + view.y)) continue;
        a.walker_walking = false;
        int16_t points = 10;
        if (LbotController* bot = lbot_controller(w, *row)) {
            host.stop_sound(bot->move_sound_name());
            bot->move_sound = 0;
            if (bot->kind == 1) points = 25;
        }
        // Frozen is also the mark of a caught robot: resolve_lasso starts the death of each
        // visible frozen robot that is not yet dying.
        w.actors[*row].frozen = true;
        s_.throw_points = add_score(s_.throw_points, points);
        ++count;
    }
    for (const ObjectInfo& info : host.scene_objects()) {
        if (info.hidden) continue;
        // At most one part and one power-up are taken per loop: the first of each whose centre
        // lies inside.
        std::optional<ObjectId>* slot = nullptr;
        if (iequals(info.tag, "PART") && !s_.caught_part)
            slot = &s_.caught_part;
        else if (iequals(info.tag, "PRUP") && !s_.caught_powerup)
            slot = &s_.caught_powerup;
        if (slot == nullptr) continue;
        const std::optional<ObjectRect> r = host.object_bounds(info.object);
        if (r && polygon_contains(polygon, r->x + r->width * 0.5f + view.x, r->y + r->height * 0.5f + view.y))
            *slot = info.object;
    }
    s_.caught = wrapping_add16(s_.caught, count);

    // The throw goes at the first caught robot, else at the caught part or
    // box, else where the pointer closed the loop.
    view = host.get_view_offset();
    float tx = static_cast<float>(x), ty = static_cast<float>(y);
    bool aimed = false;
    for (const std::optional<size_t>& row : s_.robot_rows) {
        if (!row || *row >= w.actors.size()) continue;
        const Actor& a = w.actors[*row];
        // Robots from an earlier loop may still be playing their death; they are frozen too but
        // must not draw the aim.
        if (!a.visible || !a.frozen || anim_is(a.anim, "death")) continue;
        const auto [cx, cy] = sprite_centre(a);
        tx = cx + view.x;
        ty = cy + view.y;
        aimed = true;
        break;
    }
    if (!aimed && (s_.caught_part || s_.caught_powerup)) {
        const ObjectId target = s_.caught_part ? *s_.caught_part : *s_.caught_powerup;
        if (const std::optional<ObjectRect> r = host.object_bounds(target)) {
            tx = r->x + r->width * 0.5f + view.x;
            ty = r->y + r->height * 0.5f + view.y;
        }
    }
    turn_player_to(w, host, tx, ty);
    const Actor& player = w.actors[*w.player];
    const auto [px, py] = sprite_centre(player);
    const float ddx = tx - (px + view.x), ddy = ty - (py + view.y);
    s_.throw_distance = std::sqrt(ddx * ddx + ddy * ddy);
    // turn_player_to has just stored the turn still to make. When less than one turning step is
    // left the throw starts at once; otherwise scene_flag records that it is still to come, which
    // robot_hit_test also reads.
    if (std::abs(int32_t{player.walker_turn}) < player.walker_turn_speed) {
        throw_lasso(w, host);
    } else if (LabpController* labp = labp_controller_mut(w, *w.player)) {
        labp->scene_flag = true;
    }

    // Two or more robots in one loop double its points: one of 10 and one of 25 make 35, then 70.
    if (count >= 2) {
        s_.throw_points = add_score(s_.throw_points, s_.throw_points);
        host.play_sound(fmt::format("tamselcomment{}", host.host_random() % 8 + 1), "tamsel", false);
    } else if (s_.caught_part || s_.caught_powerup) {
        host.play_sound(fmt::format("tamsellaugh{}", host.host_random() % 5 + 1), "tamsel", false);
    }
}

void LassoGame::turn_player_to(ActorWorld& w, EngineHost& host, float tx, float ty)
{
    if (!w.player || *w.player >= w.actors.size()) return;
    Actor& a = w.actors[*w.player];
    const ViewOffset view = host.get_view_offset();
    const auto [cx, cy] = sprite_centre(a);
    // The target is in screen pixels, so the view offset is added to the character's centre first.
    // Only the remaining turn is stored; the heading itself stays unchanged here.
    const uint32_t heading = heading_of_screen_vector(tx - (cx + view.x), ty - (cy + view.y)).first;
    a.walker_turn = static_cast<int16_t>(normalised_turn(static_cast<int32_t>(heading), a.heading));
}

// ---- the throw and its outcome ----------------------------------------------------------------

void LassoGame::throw_lasso(ActorWorld& w, EngineHost& host)
{
    const float d = s_.throw_distance;
    // The distance picks the animation: 129 gives attack02, 130 to just under 180 attack01, and
    // 180 or more attack03.
    const char* anim = d < 130 ? "attack02" : d < 180 ? "attack01" : "attack03";
    start_actor_anim(w, host, *w.player, anim, 1);
    host.stop_sound("lassoswing");
    host.play_sound("lassothrow", "cbmgc", false);
}

// Also called by robot_hit_test to settle a pending catch. With nothing caught it comes down to
// the reset in lasso_ready, and without a world the part and power-up are still handled.
void LassoGame::resolve_lasso(ActorWorld* w, EngineHost& host)
{
    const ViewOffset view = host.get_view_offset();
    std::optional<size_t> last;
    if (w != nullptr) {
        for (const std::optional<size_t>& row : s_.robot_rows) {
            if (!row || *row >= w->actors.size()) continue;
            const Actor& a = w->actors[*row];
            if (!a.visible || !a.frozen || anim_is(a.anim, "death")) continue;
            start_actor_anim(*w, host, *row, "death", 1);
            last = *row;
        }
    }
    // The points show at the last robot sent to its death, converted to screen pixels. Without
    // such a robot no tally starts.
    if (s_.throw_points > 0 && last) {
        const Vec3 at = w->actors[*last].position;
        start_score_tally(base_, host, s_.throw_points, saturating_cast<int16_t>(at.x + view.x),
                          saturating_cast<int16_t>(at.y + view.y));
    }
    if (s_.caught_part) {
        const ObjectId part = *s_.caught_part;
        if (const std::optional<ObjectRect> r = host.object_bounds(part)) {
            // A running effect of another colour is left to finish; the power-up below replaces
            // whatever effect is running.
            if (base_.effect_time == 0 || base_.effect_colour == 0) {
                base_.effect_colour = 0;
                base_.effect_x = std::trunc(r->x + r->width * 0.5f + view.x);
                base_.effect_y = std::trunc(r->y + r->height * 0.5f + view.y);
                base_.effect_life = 500;
                base_.effect_interval = 50;
                base_.effect_time = 2000;
            }
        }
        host.set_object_hidden(part, true);
        host.object_command(part, "vt4c", {});
        const std::optional<ObjectInfo> info = object_info(host, part);
        if (info && info->number && *info->number < kAreaItemCount) {
            int16_t& flag = area_progress(host.progress_mut(), base_.area).item_flags[*info->number];
            // An item whose flag is already set is not counted or announced again, though its
            // object is still hidden.
            if (flag == 0) {
                flag = 1;
                base_.collected = wrapping_add16(base_.collected, 1);
                base_.last_item = static_cast<int16_t>(*info->number);
                host.show_item_popup(base_.area, base_.last_item,
                                     base_.mode == SceneMode::Collecting || base_.mode == SceneMode::CollectingBest);
            }
        }
    }
    if (s_.caught_powerup) {
        const ObjectId box = *s_.caught_powerup;
        if (const std::optional<ObjectRect> r = host.object_bounds(box)) {
            base_.effect_colour = 1;
            base_.effect_x = std::trunc(r->x + r->width * 0.5f + view.x);
            base_.effect_y = std::trunc(r->y + r->height * 0.5f + view.y);
            base_.effect_life = 200;
            base_.effect_interval = 5;
            base_.effect_time = 2000;
        }
        const std::optional<ObjectInfo> info = object_info(host, box);
        apply_powerup(base_, host, info ? info->number.value_or(0) : 0);
        host.set_object_hidden(box, true);
    }
    // Both are cleared so that a later call cannot award the same pickup twice.
    s_.caught_part.reset();
    s_.caught_powerup.reset();
    lasso_ready(w, host);
}

void LassoGame::draw_trail(EngineHost& host) const
{
    // The points are already in screen pixels, so no view offset is added.
    for (const TrailSegment& seg : s_.trail) host.draw_canvas_line(kTrailColour, seg.x0, seg.y0, seg.x1, seg.y1);
}

}  // namespace vask
