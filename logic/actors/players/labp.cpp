/*
 * Moves the lab player through each frame and decides what its surroundings do to it. In mode 0,
 * update looks for shock robots and pick-ups, then turns, walks and tests doors and crevices;
 * other modes leave the walking to the shared walker code, with mode 1 adding the robot and
 * pick-up checks. A shock sets frozen and a slip sets losing_balance, and both shut out movement
 * until anim_ended hears that the matching animation is over. A shock that leaves lives to spare
 * ends in restart, which places the player again and recentres the view. Object field 744 carries
 * a door's progress from the key to the score.
 */
#include "logic/actors/players/labp.hpp"

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/walker.hpp"

namespace vask {

namespace {

// The actor's centre truncated to i16.
std::pair<int32_t, int32_t> centre_i16(const Actor& a)
{
    const auto [cx, cy] = actor_centre(a);
    return {saturating_cast<int16_t>(cx), saturating_cast<int16_t>(cy)};
}

// The digit a name ends in, or none.
std::optional<int32_t> last_digit(std::string_view name)
{
    if (name.empty() || name.back() < '0' || name.back() > '9') return std::nullopt;
    return name.back() - '0';
}

bool touched(const ObjectEntry& e, const ObjectBox& player)
{
    // An object counts as touched when its centre lies in the player's box, so brushing its edge
    // is not enough. The sums are made in 64 bits because two large 32-bit coordinates could
    // overflow.
    return !e.info.hidden && box_contains(player, static_cast<int32_t>((int64_t{e.rect.left} + e.rect.right) / 2),
                                          static_cast<int32_t>((int64_t{e.rect.top} + e.rect.bottom) / 2));
}

struct RestartPoint {
    float x, y;
    int32_t degrees;
};
// Indexed by restart_point - 1, as 0 stands for no point. The angles are in degrees and are
// converted when used.
constexpr RestartPoint kRestartPoints[] = {
    {591.0f, 183.0f, 0}, {24.0f, 1161.0f, 180}, {1202.0f, 519.0f, 0}, {629.0f, 520.0f, 0}};

}  // namespace

LabpController::LabpController(const Actor& a) : start_x(a.position.x), start_y(a.position.y), start_heading(a.heading)
{
}

const LabpController* labp_controller(const ActorWorld& w, size_t row)
{
    if (row >= w.actors.size() || !w.actors[row].controller) return nullptr;
    const Controller& c = w.actors[row].controller->as_any();
    // The exact type is compared before the cast, so a row with another controller gives null. The
    // pointer belongs to the actor and lasts no longer than its controller.
    return c.type_id() == typeid(LabpController) ? static_cast<const LabpController*>(&c) : nullptr;
}

LabpController* labp_controller_mut(ActorWorld& w, size_t row)
{
    if (row >= w.actors.size()) return nullptr;
    return controller_as<LabpController>(w.actors[row].controller.get());
}

// Flags and whole numbers are returned as floats, flags as 0 or 1. An unknown key reads as 0,
// which a caller cannot tell from a field that is zero.
float LabpController::get_field(uint16_t key) const
{
    switch (key) {
        case 1058:
            return scene_flag;
        case 1688:
            return walk_side;
        case 1696:
            return restart_point;
        case 1700:
            return start_x;
        case 1704:
            return start_y;
        case 1708:
            return start_heading;
        case 1716:
            return in_crevice;
        case 1717:
            return losing_balance;
        default:
            return 0.0f;
    }
}

// ---- hooks --------------------------------------------------------------------------

void LabpController::steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    const Actor& a = w.actors[row];
    // Pointer steering is refused outside mode 0, during the intro or a hold, and while a shock or
    // slip plays. run_step below accepts other modes and ignores the hold.
    if (a.mode != 0 || a.frozen || w.scene_state.intro_time != 0 || w.scene_state.hold || losing_balance) return;
    // A newly accepted walk forgets the side taken around the last obstacle, so the sliding move
    // starts without a preference.
    if (walk_to_point(w, host, row, x, y, true, *this)) walk_side = -1;
}

void LabpController::run_step(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    if (w.actors[row].frozen || losing_balance || w.scene_state.intro_time != 0) return;
    if (walk_to_point(w, host, row, x, y, true, *this)) walk_side = -1;
}

void LabpController::halt(ActorWorld& w, EngineHost& host, size_t row)
{
    // Without these tests a stop request would replace the shock or slip animation with idle1, and
    // the end of that animation is what releases the player.
    if (w.actors[row].mode != 0 || losing_balance || w.actors[row].frozen) return;
    start_anim(w, host, row, "idle1", 0);
    w.actors[row].walker_walking = w.actors[row].walker_fast = false;
}

void LabpController::setup(ActorWorld& w, EngineHost& host, size_t row)
{
    const Actor& a = w.actors[row];
    // Overwrites what the constructor stored, so restarts in mode 0 return to where the actor
    // stands at setup.
    start_x = a.position.x;
    start_y = a.position.y;
    start_heading = a.heading;
    if (a.mode != 0) return;
    // The old goal is cleared first; a scene without a ROPE leaves has_goal false and move skips
    // the win test.
    has_goal = false;
    goal = 0;
    for (const ObjectInfo& info : host.scene_objects()) {
        if (!iequals(info.tag, "ROPE")) continue;
        has_goal = true;
        goal = info.object;
        break;
    }
}

// ---- controller entries ------------------------------------------------------------

void LabpController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (w.actors[row].mode != 0) {
        PlayerController::turn_step(w, host, row, dt);
        return;
    }
    if (w.actors[row].frozen || losing_balance) return;
    const int32_t n = w.actors[row].walker_fast ? 24 : 8;
    // The rotate event is for turning on the spot, so it is held back while the player also walks.
    if (player_turn_steps(w, host, row, dt, n, false, *this) && !w.actors[row].walker_walking)
        post_actor_event(w, host, row, "rotate");
}

void LabpController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (w.actors[row].mode != 0) {
        PlayerController::walk_step(w, host, row, dt);
        return;
    }
    // For callers other than update, which in mode 0 calls move itself and uses 0.08 instead of
    // 0.075 under the speed powerup.
    move(w, host, row, powerup_running(w, kPowerupPlayerSpeed) ? 0.075f : 0.05f, dt);
}

void LabpController::walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    walker_walk_finished(w, host, row, *this);
    const Actor& a = w.actors[row];
    if (a.mode == 1) {
        const ObjectBox me = actor_box(a);
        for (const ObjectEntry& e : collect_tagged_objects(host, "LADD")) {
            if (!boxes_overlap(me, e.rect)) continue;
            // One Win per finished walk, even if the player's box overlaps several LADD objects.
            post_player_call(w, row, {PlayerCall::Win{}});
            break;
        }
    } else if (a.mode == 2) {
        post_anim_ended(w, row, "walk");
    }
}

void LabpController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    // Going idle means a full restart here: position, view and intro, not just an animation.
    restart(w, host, row);
}

void LabpController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    // The lower-case copy is for the comparisons; the event carries the name as it came.
    const std::string name = to_ascii_lower(anim);
    post_anim_ended(w, row, anim);
    if (name == "attack01" || name == "attack02" || name == "attack03") {
        host.play_sound("lassoswing", "cbmgc", true);
        // After a throw the rope idles. The empty branch for ropeidle below matters: without it
        // the end of that animation would fall through to idle1.
        start_anim(w, host, row, "ropeidle", 0);
    } else if (name == "ropeidle") {
    } else if (name == "shock") {
        // A true result ends the game, and the early return leaves the player frozen, since
        // restart is what clears that flag.
        if (lose_player_life(w, row)) {
            post_player_call(w, row, {PlayerCall::GameOver{}});
            return;
        }
        restart(w, host, row);
        start_anim(w, host, row, "idle1", 0);
        advance_actor_anim(w, row, 0.25f);
    } else if (name == "slip") {
        // in_crevice stays set, so the player can walk on out of the crevice without slipping
        // again at once.
        losing_balance = false;
        start_anim(w, host, row, "idle1", 0);
    } else {
        start_anim(w, host, row, "idle1", 0);
    }
}

// ---- the frame step ---------------------------------------------------------------------

void LabpController::update(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    const Actor& a = w.actors[row];
    if (!a.active) return;
    if (a.mode == 1) {
        robot_check(w, host, row);
        pick_ups(w, host, row);
    }
    if (a.mode != 0) {
        walker_frame_step(w, host, row, dt, *this);
        return;
    }
    // Robots come first, because a shock clears walker_walking and sets frozen, which stops the
    // turn and the walk later in this same frame.
    robot_check(w, host, row);
    pick_ups(w, host, row);
    if (a.walker_turn != 0) turn_step(w, host, row, dt);
    if (a.walker_walking) move(w, host, row, powerup_running(w, kPowerupPlayerSpeed) ? 0.08f : 0.05f, dt);
    doors_and_crevices(w, host, row);
    // Mode 0 leaves actor scripts alone: only the animation tick runs.
    tick_actor_idle(w, host, row, dt, *this);
}

void LabpController::move(ActorWorld& w, EngineHost& host, size_t row, float v, float dt)
{
    Actor& a = w.actors[row];
    if (a.frozen || losing_balance) return;
    if (has_goal) {
        // Tested before moving, so the win comes on the step after the player reaches the rope.
        // Clearing walker_walking keeps update from calling move again and repeating the Win.
        if (const auto g = object_bounds_i16(host, goal); g && boxes_overlap(actor_box(a), *g)) {
            post_player_call(w, row, {PlayerCall::Win{}});
            a.walker_walking = a.walker_fast = false;
            start_anim(w, host, row, "idle1", 0);
            return;
        }
    }
    // Running is done by stretching time: at dt 16 and speed 0.05 a walk covers 0.8 pixels and a
    // run 2. The stretched dt also goes to free_move_step.
    if (a.walker_fast) dt *= 2.5f;
    move_forward_sliding(w, row, v * dt, 25.0f, walk_side,
                         [](const ActorWorld& world, float px, float py, float cx, float cy) {
                             return mask_blocks(world, px, py, cx, cy);
                         });
    free_move_step(w, host, row, dt, false, *this);

    // Keep the player's screen centre within 270..370 by 190..290.
    const auto [cx, cy] = centre_i16(w.actors[row]);
    const int32_t sx = cx + saturating_cast<int32_t>(w.scroll[0]), sy = cy + saturating_cast<int32_t>(w.scroll[1]);
    // The view moves just enough to bring the centre back to the edge of the window. At screen x
    // 400, dx is -30 and the player ends up at 370.
    const int32_t dx = sx < 270 ? 270 - sx : sx > 370 ? 370 - sx : 0;
    const int32_t dy = sy < 190 ? 190 - sy : sy > 290 ? 290 - sy : 0;
    if (dx != 0 || dy != 0) {
        host.scroll_view_by(dx, dy);
        // w.scroll mirrors the host's view and must change by the same amounts, or the next frame
        // would correct the same offset again.
        w.scroll[0] += static_cast<float>(dx);
        w.scroll[1] += static_cast<float>(dy);
    }
}

void LabpController::robot_check(ActorWorld& w, EngineHost& host, size_t row)
{
    // A frozen player is already being shocked; without this test the same robot would start the
    // shock anew each frame.
    if (w.actors[row].frozen || powerup_running(w, kPowerupStrong)) return;
    const ObjectBox me = actor_box(w.actors[row]);
    for (size_t r = 0; r < w.actors.size(); ++r) {
        const Actor& robot = w.actors[r];
        if (robot.tag != "LBOT" || robot.suspended) continue;
        const auto [rx, ry] = centre_i16(robot);
        if (!box_contains(me, rx, ry)) continue;
        start_actor_anim(w, host, r, "attack", 1);
        // The last digit of the robot's script name picks the restart place for mode 1: a name
        // ending in 3 gives point 3, and one without a digit gives 0, which leaves the player
        // where it is.
        restart_point = static_cast<uint16_t>(last_digit(w.actors[r].script_name).value_or(0));
        // The shock replaces a slip in progress, whose end would have cleared losing_balance, so
        // the flag is cleared here.
        in_crevice = losing_balance = false;
        Actor& a = w.actors[row];
        a.frozen = true;
        a.walker_walking = false;
        start_anim(w, host, row, "shock", 1);
        play_remembered_sound(player.voice, host, host.host_random() % 2 == 0 ? "qjzapped2" : "qjzapped", "qj");
        play_world_variant(w, host, "robozap", 3);
        return;
    }
}

void LabpController::pick_ups(ActorWorld& w, EngineHost& host, size_t row)
{
    const ObjectBox me = actor_box(w.actors[row]);
    for (const ObjectEntry& e : collect_tagged_objects(host, "PART")) {
        if (!touched(e, me)) continue;
        pick_up_item(w, host, row, e.info, e.rect, 4);
        // At most one part, one powerup and one key are taken per frame; others being touched wait
        // for the next.
        break;
    }
    for (const ObjectEntry& e : collect_tagged_objects(host, "PRUP")) {
        if (!touched(e, me)) continue;
        post_player_call(w, row, {PlayerCall::ClearMessages{}});
        pick_up_powerup(w, host, row, e.info, e.rect);
        break;
    }
    if (w.actors[row].mode != 0) return;
    for (const ObjectEntry& e : collect_tagged_objects(host, "LKEY")) {
        if (!touched(e, me)) continue;
        pick_up_key(w, host, row, e);
        break;
    }
}

void LabpController::pick_up_key(ActorWorld& w, EngineHost& host, size_t row, const ObjectEntry& key)
{
    emit_effect_at(w, row, key.rect, key.info.number ? static_cast<int16_t>(*key.info.number + 1) : int16_t{1});
    // Keys are numbered from 1 in their names; "key0" and undigited names open only doors marked -1.
    const int32_t m = last_digit(key.info.name).value_or(0) - 1;
    for (const ObjectEntry& door : collect_tagged_objects(host, "LADD")) {
        if (host.get_object_field(door.info.object, 744) != 0 || host.get_object_field(door.info.object, 748) != m)
            continue;
        // Field 744 goes from 0, shut, to 1, open, here and to 2 once the player has passed
        // through and scored.
        host.set_object_field(door.info.object, 744, 1);
        const ObjectBox& r = door.rect;
        const bool tall = r.bottom - r.top > r.right - r.left;
        // The opening runs along the door's longer side, 30 pixels past both ends and 20 narrower
        // at each flank. A door at 100 to 160 by 200 to 320 frees 120 to 140 by 170 to 350.
        unblock_walk_rect(w, tall ? ObjectBox{r.left + 20, r.top - 30, r.right - 20, r.bottom + 30}
                                  : ObjectBox{r.left - 30, r.top + 20, r.right + 30, r.bottom - 20});
    }
    post_player_call(w, row, {PlayerCall::SetField{2176, 1.0f}});
    post_player_call(w, row, {PlayerCall::SetField{2182, static_cast<float>(m)}});
    // touched skips hidden objects, so this is also what prevents the key from being collected
    // twice.
    host.set_object_hidden(key.info.object, true);
    const Actor& a = w.actors[row];
    post_player_call(
        w, row,
        {PlayerCall::FloatScore{100, saturating_cast<int16_t>(a.position.x), saturating_cast<int16_t>(a.position.y)}});
    host.play_sound("getkey", w.sound_bank, false);
}

void LabpController::doors_and_crevices(ActorWorld& w, EngineHost& host, size_t row)
{
    const auto [cx, cy] = centre_i16(w.actors[row]);
    for (const ObjectEntry& door : collect_tagged_objects(host, "LADD")) {
        if (host.get_object_field(door.info.object, 744) != 1 || !box_contains(door.rect, cx, cy)) continue;
        // Moving on to 2 makes the score a single one, however long the player stands in the
        // doorway.
        host.set_object_field(door.info.object, 744, 2);
        post_player_call(w, row, {PlayerCall::Score{}});
    }
    // Placed after the doors so that they still score under the strong powerup. in_crevice is left
    // as it was, so a player standing in a crevice when the powerup ends can slip then.
    if (w.actors[row].frozen || powerup_running(w, kPowerupStrong)) return;
    const auto crevices = collect_tagged_objects(host, "CREV");
    const bool inside = std::any_of(crevices.begin(), crevices.end(),
                                    [&, x = cx, y = cy](const ObjectEntry& e) { return box_contains(e.rect, x, y); });
    if (!inside) {
        in_crevice = false;
        return;
    }
    // Only stepping into a crevice costs balance, not standing in one.
    if (in_crevice) return;
    in_crevice = losing_balance = true;
    w.actors[row].walker_walking = false;
    start_anim(w, host, row, "slip", 1);
    play_remembered_sound(player.voice, host, "qjlosingbalance", "qj");
}

void LabpController::restart(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    a.frozen = false;
    in_crevice = losing_balance = false;
    if (a.mode == 1) {
        // A value outside 1 to 4 keeps the place and heading, but the view and intro below are
        // still reset.
        if (restart_point >= 1 && restart_point <= 4) {
            const RestartPoint& p = kRestartPoints[restart_point - 1];
            a.position.x = p.x;
            a.position.y = p.y;
            // A full turn is 16384 units, so 180 degrees becomes 8192.
            a.heading = static_cast<uint16_t>(p.degrees * 16384 / 360);
        }
    } else if (a.mode == 0) {
        a.position.x = start_x;
        a.position.y = start_y;
        a.heading = start_heading;
        for (size_t r = 0; r < w.actors.size(); ++r)
            if (w.actors[r].tag == "LBOT") actor_go_idle(w, host, r);
    } else {
        return;
    }
    Actor& b = w.actors[row];
    b.heading &= kHeadingMask;
    // Puts the player near the middle of the view without showing anything left of or above the
    // scene. Point 1, at 591 by 183, gives -271 and 0, because 183 is less than 240.
    const int32_t sx = -std::max(int32_t{saturating_cast<int16_t>(b.position.x - 320)}, 0);
    const int32_t sy = -std::max(int32_t{saturating_cast<int16_t>(b.position.y - 240)}, 0);
    host.set_view_offset(sx, sy);
    w.scroll = {static_cast<float>(sx), static_cast<float>(sy)};
    host.float_hook(static_cast<float>(sy));
    // steer_to and run_step refuse while this is not zero, so no new walk starts during the pause
    // after a restart.
    w.scene_state.intro_time = 2.5f;
    post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
}

}  // namespace vask
