/*
 * Runs a lasso game in waves, moving through the phases Waiting, Ready, Throwing, WaveOver and
 * Moving. Finished animations of the character drive much of this: an attack resolves the throw, a
 * death costs a life, and an awaited walk either scrolls to the next screen or opens the next wave
 * there. While a wave is played, the frame step releases robots, tests them against the player and
 * times the pickups. The update holds the actor world throughout, so its helpers are handed that
 * world.
 */
#include "logic/scenes/cbmgc01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/labp.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"

namespace vask {

namespace {

constexpr int16_t kCbmgc01Area = 4;
constexpr int16_t kCbmgc01Game = 4;
constexpr float kOpeningPause = 2.5f;

// Scroll direction code and distance from the wave's ladder to the next
// screen: 640 across with codes 3 and 0, 480 down or up with 4 and 1.
int32_t scroll_direction(int16_t ladder)
{
    // Indexed by the ladder number, with 4 for values outside the table. Ladder 2 gives code 1,
    // which goes with 480 in scroll_distance.
    constexpr std::array<int32_t, 11> kCodes = {3, 4, 1, 4, 0, 4, 1, 4, 3, 4, 3};
    return ladder >= 0 && ladder < static_cast<int16_t>(kCodes.size()) ? kCodes[static_cast<size_t>(ladder)] : 4;
}

int32_t scroll_distance(int16_t ladder)
{
    constexpr std::array<int32_t, 6> kSteps = {640, 480, 640, 480, 640, 640};
    // Odd ladders and those outside the table scroll 480; even ones are halved to find their
    // entry, so ladder 4 reads entry 2, 640.
    if (ladder < 0 || ladder % 2 != 0 || ladder / 2 >= static_cast<int16_t>(kSteps.size())) return 480;
    return kSteps[static_cast<size_t>(ladder / 2)];
}

// Indexed by the pickup object's number, so the order must match the powerup kinds.
constexpr std::array<std::string_view, 6> kCbmgc01PickupSounds = {"slomopickup", "speedpickup", "1uppickup",
                                                                  "ptspickup",   "stoppickup",  "strongpickup"};

bool is_pickup(const ObjectInfo& info)
{
    return iequals(info.tag, "PART") || iequals(info.tag, "PRUP");
}

}  // namespace

// An all-free grid of 64 by 64 cells of 12 pixels, 768 in each direction. Starting at -64 it
// reaches 704, which leaves a margin of 64 pixels on both sides of a 640-pixel screen.
WalkMap open_lasso_walk_map()
{
    WalkMap m;
    m.cells.assign(8192, 0);
    m.half = 32.0f;
    m.cell_size = 12.0f;
    m.origin_x = -64.0f;
    m.origin_z = 0.0f;
    m.origin_y = -64.0f;
    m.flag = 1;
    return m;
}

LassoGame::LassoGame() : BasicSceneLogic(new_scene_base(kCbmgc01Area, kCbmgc01Game)) {}

// Called after each handled queue entry and again at the end of a step, so actors and handlers see
// current lives, powerup and scroll values.
void LassoGame::fill_status(ActorWorld& w, EngineHost& host) const
{
    const ViewOffset view = host.get_view_offset();
    w.scroll = {static_cast<float>(view.x), static_cast<float>(view.y)};
    SceneState& st = w.scene_state;
    st.intro_time = base_.intro_time;
    st.powerup_time = base_.powerup_time;
    st.powerup_kind = static_cast<uint16_t>(base_.powerup);
    st.lives = base_.lives;
    st.crossings = base_.crossings;
    st.scripts_enabled = base_.started;
    st.hold = base_.game_over;
    st.start_pending = base_.round_over;
}

// ---- lifecycle ------------------------------------------------------------------------

void LassoGame::enter(EngineHost& host)
{
    // Only the first entry draws the delay of 3 to 7 s; coming back to the scene keeps the timer
    // as it was.
    if (s_.first_enter) {
        s_.first_enter = false;
        s_.pickup_time = static_cast<float>(host.host_random() % 5 + 3);
    }
    base_.show_score = base_.show_lives = base_.show_collected = true;
    base_.lives = 5;
    base_.streak = 0;
    base_.area = kCbmgc01Area;
    base_.game = kCbmgc01Game;
    base_.collected = saturate_int<int16_t>(hide_collected_items(host, kCbmgc01Area));
    for (const char* bank : {"powerups", "parts", "cbmgc", "tamsel"}) host.load_sound_bank(bank);
    host.redraw_canvas_rects(canvas_colour(0xffff, 0xffff, 0xffff), {}, true);
    s_.canvas_on = true;
    setup_hud_icons(base_, host);
    std::optional<ActorWorld> w = host.take_actor_world();
    if (w) {
        w->walk_maps[0] = open_lasso_walk_map();
        w->walk_map_index = 0;
        // Eight orbots fill entries 0 to 7 and two jellybots entries 8 and 9. These ten are why
        // caught and removed are compared with 9 elsewhere.
        for (size_t i = 0; i < 8; ++i) s_.robot_rows[i] = find_nth_actor_by_name(*w, "orbot", i);
        for (size_t i = 0; i < 2; ++i) s_.robot_rows[8 + i] = find_nth_actor_by_name(*w, "jellybot", i);
    }
    collect_spawn_points(host);
    if (w) host.put_actor_world(std::move(*w));
    base_.intro_time = kOpeningPause;
    // Pickups start hidden; reveal_pickups later shows the ones on the current screen.
    for (const ObjectInfo& info : host.scene_objects())
        if (is_pickup(info)) host.set_object_hidden(info.object, true);
}

void LassoGame::leave(EngineHost& host)
{
    host.redraw_canvas_rects(canvas_colour(0xffff, 0xffff, 0xffff), {}, false);
    s_.canvas_on = false;
    s_.trail.clear();
    s_.trail_length = 0;
}

void LassoGame::button_down(EngineHost& host, const InputEvent&)
{
    // A click does not throw; the throw starts in update, from the flag on the player's
    // controller.
    dismiss_message(*this, host);
}

void LassoGame::good_reaction(EngineHost& host)
{
    host.play_sound("tamselcomment8", "tamsel", false);
}

void LassoGame::bad_reaction(EngineHost& host)
{
    host.play_sound("tamseloh", "tamsel", false);
}

// ---- the frame step -----------------------------------------------------------------------

void LassoGame::update(EngineHost& host, float dt_ms)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (w) {
        // The queue is swapped for an empty one, so handlers can add entries without disturbing
        // the loop.
        std::vector<ActorOutput> queued = std::exchange(w->output, {});
        std::vector<ActorOutput> rest;
        for (ActorOutput& out : queued) {
            if (const auto* ended = std::get_if<ActorOutput::AnimEnded>(&out.value)) {
                on_actor_anim(&*w, host, ended->actor, ended->anim);
            } else if (const auto* robot = std::get_if<ActorOutput::Robot>(&out.value)) {
                // Of the robot calls only a removal matters here; the others are dropped.
                if (std::holds_alternative<RobotCall::Removed>(robot->call.value)) robot_removed(*w, host);
            } else if (const auto* player = std::get_if<ActorOutput::Player>(&out.value)) {
                apply_player_call(*this, host, player->call);
            } else {
                rest.push_back(std::move(out));
            }
            fill_status(*w, host);
        }
        // Entries the controllers queued meanwhile stay behind the ones put back.
        for (ActorOutput& out : w->output) rest.push_back(std::move(out));
        w->output = std::move(rest);
    }

    // Read before the base step, which may end the pause. The frame in which a pause runs out
    // therefore plays no game step yet.
    const bool was_paused = base_.intro_time != 0;
    scene_base_update(*this, host, dt_ms);
    if (!was_paused) {
        if (base_.message_time <= 0 && base_.intro_time == 0 && !host.bars_request_pending() &&
            s_.phase == LassoPhase::Waiting)
            lasso_ready(w ? &*w : nullptr, host);
        const std::optional<size_t> p = w ? w->player : std::nullopt;
        if (p && *p < w->actors.size()) {
            LabpController* labp = labp_controller_mut(*w, *p);
            // The controller's flag waits until the character has finished turning, and is cleared
            // after the throw so that one request gives one throw.
            if (labp && labp->scene_flag && s_.phase == LassoPhase::Throwing && w->actors[*p].walker_turn == 0) {
                throw_lasso(*w, host);
                labp->scene_flag = false;
            }
            const bool playing = s_.phase == LassoPhase::Ready || s_.phase == LassoPhase::Throwing;
            // Robots and pickups stand still while the player is frozen and once all ten robots
            // are caught.
            if (playing && !w->actors[*p].frozen && s_.caught <= 9) {
                const float s = dt_ms * 0.001f;
                release_robot_step(*w, host, s);
                // A running Strong powerup skips the test, so robots cannot hurt the player until
                // its time is up.
                if (base_.powerup_time == 0 || base_.powerup != PowerupKind::Strong) robot_hit_test(*w, host);
                s_.pickup_time -= s;
                if (s_.pickup_time <= 0 && s_.pickups_shown < 2) reveal_pickups(host);
            }
        }
    }

    // The canvas is wiped in every phase, so no rope stays behind once the wave is over.
    host.clear_canvas();
    if (s_.phase == LassoPhase::Ready || s_.phase == LassoPhase::Throwing) draw_trail(host);
    if (w) {
        fill_status(*w, host);
        host.put_actor_world(std::move(*w));
    }
}

// Works in two calls per screen: the first shows the pickups, the second hides those still
// visible. The count rises before the loop, so it is 1 during the first call and 2 during the
// second, and update then stops calling until an arrival resets it.
void LassoGame::reveal_pickups(EngineHost& host)
{
    const bool first = s_.pickups_shown == 0;
    s_.pickups_shown = wrapping_add16(s_.pickups_shown, 1);
    // The 10 to 14 s drawn in the first call are how long the pickups stay up.
    s_.pickup_time = static_cast<float>(host.host_random() % 5 + 10);
    const ViewOffset view = host.get_view_offset();
    for (const ObjectInfo& info : host.scene_objects()) {
        if (!is_pickup(info)) continue;
        const std::optional<ObjectRect> r = host.object_bounds(info.object);
        if (!r) continue;
        const float sx = r->x + view.x, sy = r->y + view.y;
        // Only objects whose position is on the current screen count: x 700 with a view offset of
        // -640 gives 60 and passes.
        if (!(sx > 0 && sx < 640 && sy > 0 && sy < 480)) continue;
        const bool part = iequals(info.tag, "PART");
        if (first && info.hidden) {
            if (part) {
                // A part needs a number inside the item table, since it indexes the flags below; a
                // part already collected stays hidden.
                if (!info.number || *info.number >= kAreaItemCount) continue;
                if (area_progress(host.progress_mut(), kCbmgc01Area).item_flags[*info.number] != 0) continue;
                host.set_object_hidden(info.object, false);
                host.object_command(info.object, "vt4c", {});
            } else {
                host.set_object_hidden(info.object, false);
                // A pickup without a number counts as kind 0; a kind past the sound table appears
                // silently.
                const uint16_t kind = info.number.value_or(0);
                if (kind < kCbmgc01PickupSounds.size()) host.play_sound(kCbmgc01PickupSounds[kind], "powerups", false);
            }
        } else if (s_.pickups_shown == 2 && !info.hidden) {
            host.set_object_hidden(info.object, true);
        }
    }
}

// ---- the character's reports ------------------------------------------------------------

void LassoGame::anim_ended(EngineHost& host, std::string_view actor, std::string_view anim)
{
    // For callers that do not hold the world; update already has it and calls on_actor_anim
    // directly.
    std::optional<ActorWorld> w = host.take_actor_world();
    on_actor_anim(w ? &*w : nullptr, host, actor, anim);
    if (w) host.put_actor_world(std::move(*w));
}

void LassoGame::on_actor_anim(ActorWorld* w, EngineHost& host, std::string_view actor, std::string_view anim)
{
    if (!iequals(actor, "tamsrope") || w == nullptr || !w->player || *w->player >= w->actors.size()) return;
    // A prefix match, so variants such as "attack2" count as well.
    if (anim.size() >= 6 && istarts_with(anim, "attack")) {
        resolve_lasso(w, host);
        return;
    }
    if (iequals(anim, "death")) {
        player_died(*w, host);
        return;
    }
    if (!iequals(anim, "walk")) return;
    // Only the walk the scene is waiting for counts.
    if (!s_.awaiting_arrival) return;
    // The character has arrived on the new screen: the pickup count and delay start over and the
    // spawn points are collected again.
    if (s_.phase == LassoPhase::Moving) {
        s_.awaiting_arrival = false;
        s_.pickups_shown = 0;
        s_.phase = LassoPhase::Waiting;
        s_.ladder = wrapping_add16(s_.ladder, 1);
        s_.pickup_time = static_cast<float>(host.host_random() % 5 + 3);
        collect_spawn_points(host);
    } else if (s_.phase == LassoPhase::WaveOver) {
        s_.awaiting_arrival = false;
        // The last ladder ends the game with a recorded result instead of another scroll.
        if (s_.ladder == kLassoLastLadder) {
            if (!base_.result_recorded) record_game_result(base_, host);
        } else {
            halt_robots(*w, host);
            host.set_scroll_direction(scroll_direction(s_.ladder));
            host.queue_scroll(scroll_distance(s_.ladder));
            host.play_sound(fmt::format("tamselcomment{}", host.host_random() % 8 + 1), "tamsel", false);
        }
        // Raised only after the scroll has read it, and once more on arrival, so it grows by two
        // per wave: a wave ending at ladder 2 is followed by one at 4.
        s_.ladder = wrapping_add16(s_.ladder, 1);
        s_.waves_done = wrapping_add16(s_.waves_done, 1);
        s_.phase = LassoPhase::Moving;
    }
}

void LassoGame::player_died(ActorWorld& w, EngineHost& host)
{
    // The qualified call runs the base version directly, bypassing any override.
    SceneLogic::lose_life(host);
    fill_status(w, host);
    // Without lives left the loss is reported and nothing is set up for another try.
    if (base_.lives <= 0) {
        on_lose(host);
        return;
    }
    // on_actor_anim has already checked that the player exists and is in range; another caller
    // must do the same.
    const size_t p = *w.player;
    retire_robots(w, host);
    w.actors[p].frozen = false;
    s_.release_time = 0.5f;
    start_actor_anim(w, host, p, "ropeidle", 0);
    host.play_sound("lassoswing", "cbmgc", true);
    advance_anim_state(w.actors[p].anim, 0.25f);
    // Read after the robots are retired. With fewer than ten removed the wave goes on after a 2.5
    // s pause; otherwise it is over and the character walks to the ladder.
    if (s_.removed <= 9) {
        base_.intro_time = kOpeningPause;
    } else {
        s_.phase = LassoPhase::WaveOver;
        walk_to_ladder(w, host);
    }
}

std::unique_ptr<SceneLogic> new_cbmgc01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<LassoGame>();
}

}  // namespace vask
