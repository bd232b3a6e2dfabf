/*
 * Controls the DGPL player according to his actor's mode: 0 and 2 turn, walk and pick things up, 3
 * rows and 10 boxes. The input hooks start a walk or an attack, and update carries it on frame by
 * frame. attack_kind ties these together: start_attack sets it, a timer decides when the blow is
 * judged, and while it is set walking, turning and the boxing approach wait. life_reset returns
 * him to the start position taken at construction or in setup. Without scene logic the frame, turn
 * and walk steps are left to the shared walker code.
 */
#include "logic/actors/players/dgpl.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/players/play_internal.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/robots/gbot.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

namespace {

constexpr uint32_t kHelperPunchLanded = 0x432A80;
constexpr uint32_t kHelperPunchMissed = 0x432CE0;
constexpr uint32_t kHelperBoxerHalted = 0x432D80;
constexpr uint32_t kHelperFlagDropped = 0x433700;
constexpr uint16_t kFieldBoxingRobot = 2164;
constexpr int16_t kAttackPunch = 1;
constexpr int16_t kAttackSwipe = 2;

using play_detail::trunc16;

// The heading a DGPL player turns to so that he faces a point from his centre.
uint16_t heading_facing(float px, float py, float gx, float gy)
{
    float a = std::atan2(px - gx, py - gy) * 16384.0f / 6.2831855f;
    if (a < 0) a += 16384.0f;
    const int32_t turn = std::clamp(saturating_cast<int32_t>(a), 0, 16383);
    const int32_t r = ((turn - 4096) % 16384 + 16384) % 16384;
    const int32_t deg = r * 360 / 16384;
    return static_cast<uint16_t>(deg * 16384 / 360);
}

}  // namespace

DgplController::DgplController(const Actor& a) : start_x(a.position.x), start_y(a.position.y), start_heading(a.heading)
{
}

DgplController* dgpl_controller_mut(ActorWorld& w, size_t row)
{
    if (row >= w.actors.size()) return nullptr;
    return controller_as<DgplController>(w.actors[row].controller.get());
}

// Returns the first match in actor order, which need not be the nearest. Robots that are hidden,
// frozen or wholly outside the 640 x 480 view do not count. Callers use the returned index as a
// position in w.actors.
std::optional<size_t> gbot_near(const ActorWorld& w, float x, float y, int16_t mode)
{
    for (const Actor& g : w.actors) {
        if (g.tag != "GBOT" || !g.visible || g.hidden || g.frozen) continue;
        const float gx = g.position.x, gy = g.position.y, gw = g.sprite_size[0], gh = g.sprite_size[1];
        if (!(gx + w.scroll[0] < 640 && gx + gw + w.scroll[0] > 0 && gy + w.scroll[1] < 480 &&
              gy + gh + w.scroll[1] > 0))
            continue;
        // Contact comes earlier in mode 2: a radius of 30 reaches 40 there and 20 in the other
        // modes.
        const int32_t reach = saturating_cast<int32_t>(mode == 2 ? g.radius + 10.0f : g.radius - 10.0f);
        if (std::hypot(gx + gw * 0.5f - x, gy + gh * 0.5f - y) < static_cast<float>(reach)) return g.index;
    }
    return std::nullopt;
}

// ---- numbered fields ------------------------------------------------------------

float DgplController::get_field(uint16_t key) const
{
    // Unknown keys read as 0, so a caller cannot tell them from a field that holds 0.
    switch (key) {
        case 1688:
            return walk_phase;
        case 1690:
            return attack_kind;
        case 1692:
            return coins;
        case 1694:
            return flag;
        case 1696:
            return attack_timer;
        case 1700:
            return start_x;
        case 1704:
            return start_y;
        case 1708:
            return start_heading;
        case 1710:
            return rowing_sound;
        case 1711:
            return rearm;
        default:
            return 0.0f;
    }
}

bool DgplController::set_field(uint16_t key, float value)
{
    // Integer fields saturate, so 40000 is stored as 32767; the attack timer takes the unconverted
    // value. The start position and heading (1700, 1704, 1708) can be read but not set, and those
    // keys return false.
    const int16_t i = saturating_cast<int16_t>(value);
    switch (key) {
        case 1688:
            walk_phase = i;
            return true;
        case 1690:
            attack_kind = i;
            return true;
        case 1692:
            coins = i;
            return true;
        case 1694:
            flag = i;
            return true;
        case 1696:
            attack_timer = value;
            return true;
        case 1710:
            rowing_sound = value != 0;
            return true;
        case 1711:
            rearm = value != 0;
            return true;
        default:
            return false;
    }
}

// ---- hooks --------------------------------------------------------------------------

bool DgplController::gated(const ActorWorld& w, EngineHost& host, size_t row) const
{
    return w.actors[row].frozen || w.scene_state.intro_time != 0 || host.script_running();
}

void DgplController::action_key(ActorWorld& w, EngineHost& host, size_t row)
{
    start_attack(w, host, row, true);
}

// Differs from action_key only in boxing, where start_attack accepts nothing but a punch; in mode
// 0 both start the swipe.
void DgplController::attack(ActorWorld& w, EngineHost& host, size_t row)
{
    start_attack(w, host, row, false);
}

void DgplController::run_step(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    if (gated(w, host, row)) return;
    // walk_phase is state that walk hands to move_forward_sliding, so it is reset when
    // walk_to_point reports true.
    if (walk_to_point(w, host, row, x, y, true, *this)) walk_phase = -1;
}

void DgplController::halt(ActorWorld& w, EngineHost& host, size_t row)
{
    // A running attack is not cut off by a halt; anim_ended brings him back to idle or running
    // afterwards.
    if (w.actors[row].frozen || attack_kind != 0) return;
    start_anim(w, host, row, "idle1", 0);
    w.actors[row].walker_walking = w.actors[row].walker_fast = false;
    if (w.actors[row].mode == 10) post_player_call(w, row, {PlayerCall::Helper{kHelperBoxerHalted, {}}});
}

// Takes the actor's present place as the start that life_reset returns to. With scripts enabled,
// or without scene logic, the values from the constructor stay.
void DgplController::setup(ActorWorld& w, EngineHost&, size_t row)
{
    if (!player.has_scene_logic || w.scene_state.scripts_enabled) return;
    const Actor& a = w.actors[row];
    start_x = a.position.x;
    start_y = a.position.y;
    start_heading = a.heading;
}

void DgplController::click_at(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event)
{
    const Actor& a = w.actors[row];
    if (w.scene_state.intro_time != 0 || a.frozen) return;
    if (a.mode == 10) {
        const auto [found, opponent] = find_actor_by_name(w, "scurvybot");
        // No punch from a click while the opponent is down.
        if (found && w.actors[opponent].frozen) return;
        start_attack(w, host, row, true);
    } else if (a.mode == 0 && event.x >= 0) {
        start_attack(w, host, row, true);
    }
}

// Only modes 0 and 2 walk to a point; rowing and boxing read player.target_x in their own steps.
// Mode 2 also waits until bars_request returns 0.
void DgplController::steer_to(ActorWorld& w, EngineHost& host, size_t row, int32_t x, int32_t y)
{
    const int16_t mode = w.actors[row].mode;
    if (mode == 0) {
        if (!gated(w, host, row)) run_step(w, host, row, x, y);
    } else if (mode == 2) {
        if (w.scene_state.intro_time == 0 && !host.script_running() && host.bars_request() == 0 &&
            !w.actors[row].frozen)
            run_step(w, host, row, x, y);
    }
}

void DgplController::key_action(ActorWorld& w, EngineHost& host, size_t row, const InputEvent& event)
{
    // A NaN intro time counts as running.
    if (!(w.scene_state.intro_time == 0.0f)) return;
    if (event.kind != kEnterKind && event.code != kKeySpace) return;
    action_key(w, host, row);
    // The negative position marks this as a key press, not a real click, for click_at.
    click_at(w, host, row, InputEvent{-1, -1, 0, 0});
}

// ---- attacks ------------------------------------------------------------------------------

void DgplController::start_attack(ActorWorld& w, EngineHost& host, size_t row, bool punch)
{
    const Actor& a = w.actors[row];
    if (a.mode == 10) {
        // One punch at a time: attack_kind is cleared when the blow is judged, but the boxing
        // animation may still be running then, so both are checked.
        if (!punch || attack_kind != 0 || anim_is(a.anim, "boxing") || anim_is(a.anim, "hit")) return;
        start_anim(w, host, row, "boxing", 1);
        attack_kind = kAttackPunch;
        attack_timer = 0.233f;
    } else if (a.mode == 0) {
        // A player carrying a flag cannot swipe.
        if (flag != 0 || attack_kind != 0 || a.frozen) return;
        play_world_variant(w, host, "ctfswipe", 4);
        play_random_variant(player.voice, host, "qjyell", 4, "qj");
        start_anim(w, host, row, "attack02", 1);
        attack_kind = kAttackSwipe;
        attack_timer = 0.5f;
    }
}

// Puts at most one robot out of action for each swipe. A point 25 ahead of the centre is tried
// first; y is added where x is subtracted, in line with how walk moves him.
void DgplController::resolve_attack(ActorWorld& w, EngineHost& host, size_t row)
{
    const Actor& a = w.actors[row];
    const auto [cx, cy] = actor_centre(a);
    const float th = static_cast<float>(a.heading) * kHeadingToRadians;
    std::optional<size_t> hit = gbot_near(w, cx - 25 * std::cos(th), cy + 25 * std::sin(th), a.mode);
    // A swipe that misses ahead sweeps the ring around the player.
    for (int32_t k = 0; !hit && attack_kind == kAttackSwipe && k < 36; ++k) {
        // Steps of 10 degrees at distance 40: k = 9 gives 4096, a quarter turn. The first robot
        // found ends the sweep.
        const float ring = static_cast<float>(k * 163840 / 360) * kHeadingToRadians;
        hit = gbot_near(w, cx - 40 * std::cos(ring), cy + 40 * std::sin(ring), a.mode);
    }
    if (!hit) return;
    const size_t g = *hit;
    start_actor_anim(w, host, g, "death", 1);
    Actor& robot = w.actors[g];
    // A frozen robot is passed over by gbot_near, so it can neither be hit again nor block the
    // way.
    robot.frozen = true;
    robot.position.z = 1000.0f;
    if (auto* gbot = controller_as<GbotController>(robot.controller.get())) gbot->recovery = 5.0f;
    play_world_variant(w, host, "clank", 3);
    // The score of 50 is shown at the robot's place on screen, hence the added scroll.
    post_player_call(w, row,
                     {PlayerCall::FloatScore{50, saturating_cast<int16_t>(robot.position.x + w.scroll[0]),
                                             saturating_cast<int16_t>(robot.position.y + w.scroll[1])}});
}

// ---- controller entries ------------------------------------------------------------

void DgplController::start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    const Actor& a = w.actors[row];
    if (a.frozen) return;
    const std::string name = to_ascii_lower(anim);
    const bool moving = name == "walk" || name == "run" || name == "rotate";
    std::string_view replacement;
    if (coins != 0) {
        if (name == "idle1") replacement = "carryidle";
        if (moving) replacement = "carrywalk";
    } else if (flag != 0) {
        if (name == "idle1") replacement = "flagidle";
        if (moving) replacement = "flagwalk";
    } else if (a.mode == 0 && name == "run") {
        replacement = "run2";
    }
    if (replacement.empty()) {
        play_actor_anim(w, host, row, anim, loops, false);
    } else if (!anim_is(a.anim, replacement)) {
        play_actor_anim(w, host, row, replacement, loops, false);
    }
}

void DgplController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    const std::string name = to_ascii_lower(anim);
    // The end is posted in every case, even when hold stops the reaction below.
    post_anim_ended(w, row, anim);
    if (w.scene_state.hold) return;
    if (name == "slip" || name == "death") {
        // In boxing he stays as he fell; no life is taken here.
        if (w.actors[row].mode == 10) return;
        if (lose_player_life(w, row)) {
            post_player_call(w, row, {PlayerCall::GameOver{}});
            return;
        }
        // Must come before start_anim, which ignores a frozen player: life_reset lifts the freeze,
        // and in mode 0 it also drops the flag, so the plain idle is shown.
        life_reset(w, host, row);
        start_anim(w, host, row, "idle1", 0);
        advance_actor_anim(w, row, 0.25f);
    } else if (name == "boxing") {
        attack_kind = 0;
        start_anim(w, host, row, "idle1", 0);
    } else if (name == "attack01" || name == "attack02") {
        // Until now attack_kind kept him from walking, though walker_walking may still be set;
        // then he goes on running.
        attack_kind = 0;
        start_anim(w, host, row, w.actors[row].walker_walking ? "run" : "idle1", 0);
    } else {
        start_anim(w, host, row, "idle1", 0);
    }
}

void DgplController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (!player.has_scene_logic) {
        PlayerController::turn_step(w, host, row, dt);
        return;
    }
    if (gated(w, host, row)) return;
    // Larger turns get a larger value: 600 left gives 8, 4095 gives 31, and 4096 or more gives 32.
    // Widening first keeps abs in range for -32768.
    const int32_t m = std::abs(int32_t{w.actors[row].walker_turn});
    player_turn_steps(w, host, row, dt, m >= 4096 ? 32 : m / 150 + 4, attack_kind != 0, *this);
}

void DgplController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (!player.has_scene_logic) {
        PlayerController::walk_step(w, host, row, dt);
        return;
    }
    walk(w, host, row, powerup_running(w, kPowerupPlayerSpeed) ? 0.08f : 0.05f, dt);
}

// Going idle is a full life_reset here: he returns to the start, drops a flag in mode 0 and the
// intro time begins anew.
void DgplController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    life_reset(w, host, row);
}

// Puts him back at the start with control held for the intro time. Taking a life is left to the
// caller, as anim_ended does.
void DgplController::life_reset(ActorWorld& w, EngineHost& host, size_t row)
{
    Actor& a = w.actors[row];
    a.frozen = a.walker_walking = a.walker_fast = false;
    attack_kind = 0;
    if (a.mode == 0 && flag != 0) {
        // Posted before the field is cleared, because the call carries the flag's number.
        post_player_call(w, row, {PlayerCall::Helper{kHelperFlagDropped, {static_cast<float>(flag)}}});
        flag = 0;
    }
    a.position.x = start_x;
    a.position.y = start_y;
    a.heading = start_heading & kHeadingMask;
    const auto [fx, fy] = actor_centre(a);
    const int32_t cx = trunc16(fx), cy = trunc16(fy);
    // Centres the view on him but never shifts it above 0, which would uncover space left of or
    // above the scene. A centre x of 500 gives -180 and puts him at 320; a centre of 200 gives 0
    // and leaves him at 200.
    const int32_t vx = std::min(0, 320 - cx), vy = std::min(0, 240 - cy);
    host.set_view_offset(vx, vy);
    w.scroll = {static_cast<float>(vx), static_cast<float>(vy)};
    host.float_hook(static_cast<float>(vy));
    // Target and pointer are put on his screen position, so the old pointer place no longer counts
    // as a goal.
    player.target_x = cx + vx;
    player.target_y = cy + vy;
    host.move_pointer(player.target_x, player.target_y);
    w.scene_state.intro_time = 2.5f;
    post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
}

// ---- the frame step ---------------------------------------------------------------------

void DgplController::update(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    const Actor& a = w.actors[row];
    if (!a.active) return;
    if (!player.has_scene_logic) {
        walker_frame_step(w, host, row, dt, *this);
        return;
    }
    if (a.mode == 3) {
        rowing_step(w, host, row, dt);
    } else if (a.mode == 10) {
        boxing_step(w, host, row, dt);
    } else if (attack_kind != 0) {
        if (attack_timer > 0) {
            // With dt = 50 this takes off 0.05, so a swipe of 0.5 is judged after about ten
            // frames. The blow is judged once, on the frame that crosses zero; attack_kind stays
            // set until anim_ended, so he stands still for the rest of the animation.
            attack_timer -= 0.001f * dt;
            if (attack_timer <= 0) {
                attack_timer = 0;
                resolve_attack(w, host, row);
            }
        }
    } else {
        if (a.walker_turn != 0) turn_step(w, host, row, dt);
        if (a.walker_walking) walk(w, host, row, powerup_running(w, kPowerupPlayerSpeed) ? 0.08f : 0.05f, dt);
        if (a.mode == 0) {
            flag_game(w, host, row);
            powerup_pick_up(w, host, row);
        } else if (a.mode == 2) {
            coin_game(w, host, row);
            powerup_pick_up(w, host, row);
        }
    }
    tick_actor_idle(w, host, row, dt, *this);
}

void DgplController::walk(ActorWorld& w, EngineHost& host, size_t row, float v, float dt)
{
    if (gated(w, host, row)) return;
    Actor& a = w.actors[row];
    // The raised dt also goes to free_move_step below.
    if (a.walker_fast) dt *= 2.5f;
    const float s = v * dt;
    const Vec3 old_position = a.position;
    const std::array<float, 2> old_carry = a.step_carry;
    const auto restore = [&] {
        a.position = old_position;
        a.step_carry = old_carry;
    };
    const float th = static_cast<float>(a.heading) * kHeadingToRadians;
    const float ax = a.step_carry[0] - std::cos(th) * s, ay = a.step_carry[1] - std::sin(th) * s;
    const int32_t mx = saturating_cast<int32_t>(ax), my = saturating_cast<int32_t>(ay);
    // Only whole units are moved and the rest is carried over. A rightward step of 2.5 moves 2 and
    // keeps 0.5; the next one moves 3. Without the carry, slow steps would never add up.
    a.step_carry = {ax - static_cast<float>(mx), ay - static_cast<float>(my)};
    a.position.x += static_cast<float>(mx);
    a.position.y -= static_cast<float>(my);
    const auto [cx, cy] = actor_centre(a);
    const float ahead_x = cx - 25 * std::cos(th), ahead_y = cy + 25 * std::sin(th);
    const int16_t mode = a.mode;
    // Robots block like the mask does, for the test ahead and for the sliding alike.
    const BlockedTest blocked = [mode](const ActorWorld& world, float px, float py, float qx, float qy) {
        return mask_blocks(world, px, py, qx, qy) || gbot_near(world, px, py, mode).has_value();
    };
    if (blocked(w, ahead_x, ahead_y, cx, cy)) {
        const auto robot = gbot_near(w, ahead_x, ahead_y, mode);
        if (robot && mode == 2 && !boxing_requested && !w.scene_state.hold) {
            // Walking into a robot in the coin game starts the boxing scene.
            restore();
            host.queue_flow_step("script trans5 dgmgc02");
            start_anim(w, host, row, "idle1", 0);
            const Actor& g = w.actors[*robot];
            const auto [px, py] = actor_centre(a);
            const auto [gx, gy] = actor_centre(g);
            // Computed after restore, so he faces the robot from the place where he really stands.
            a.walker_turn = static_cast<int16_t>(normalised_turn(heading_facing(px, py, gx, gy), a.heading));
            a.walker_walking = a.walker_fast = false;
            // The robot's index is posted ahead of the handshake. boxing_requested stops further
            // steps into a robot from asking again.
            post_player_call(w, row, {PlayerCall::SetField{kFieldBoxingRobot, static_cast<float>(*robot)}});
            boxing_requested = true;
            post_player_call(w, row, {PlayerCall::BoxingHandshake{}});
            return;
        }
        // The blocked step is undone in full, carry included, before sliding covers the same
        // distance s from the old place.
        restore();
        move_forward_sliding(w, row, s, 25.0f, walk_phase, blocked);
    }
    // Negated screen height of his centre: y 200, height 80 and scroll -100 give -140. It follows
    // his row on screen.
    a.position.z = -(static_cast<float>(a.sprite_size[1]) * 0.5f + w.scroll[1] + a.position.y);
    free_move_step(w, host, row, dt, false, *this);

    // The view follows: the player's screen centre stays within 270..370 by 190..290.
    const auto [fx, fy] = actor_centre(w.actors[row]);
    // Read again here because sliding and free_move_step may have moved him since.
    const int32_t sx = trunc16(fx) + saturating_cast<int32_t>(w.scroll[0]);
    const int32_t sy = trunc16(fy) + saturating_cast<int32_t>(w.scroll[1]);
    const int32_t dx = sx < 270 ? 270 - sx : sx >= 371 ? 370 - sx : 0;
    const int32_t dy = sy < 190 ? 190 - sy : sy > 290 ? 290 - sy : 0;
    if (dx != 0 || dy != 0) {
        // The host's view and w.scroll must change by the same amount, as screen positions are
        // worked out from w.scroll. At sx = 380 both move by -10.
        host.scroll_view_by(dx, dy);
        w.scroll[0] += static_cast<float>(dx);
        w.scroll[1] += static_cast<float>(dy);
    }
}

void DgplController::rowing_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    const float width = a.sprite_size[0];
    const int32_t mid = trunc16(a.position.x + width * 0.5f);
    // The pointer is in screen units; taking off the scroll gives scene units like mid.
    const int32_t t = player.target_x - saturating_cast<int32_t>(w.scroll[0]);
    const int64_t d = std::abs(int64_t{t} - mid);
    const auto stop_rowing = [&] {
        if (!anim_is(w.actors[row].anim, "idle1")) start_anim(w, host, row, "idle1", 0);
        host.stop_sound("row1");
        rowing_sound = false;
    };
    if (d >= 2) {
        // Speed grows with distance: 100 away with dt = 24 moves 12. The lower bound keeps him
        // moving, and the upper one stops him from passing the target.
        const int64_t step = std::clamp<int64_t>(saturating_cast<int32_t>(static_cast<float>(d) * 0.005f * dt), 1, d);
        const char* wanted = t > mid ? "rowr" : "rowl";
        a.position.x += t > mid ? static_cast<float>(step) : -static_cast<float>(step);
        if (!anim_is(a.anim, wanted)) start_anim(w, host, row, wanted, 0);
        // The flag lets the sound start once per stretch of rowing, with one chance in five of a
        // gasp first.
        if (!rowing_sound) {
            if (host.host_random() % 5 == 0 && !host.sound_playing("gasp2") && !host.sound_playing("gasp3"))
                play_remembered_sound(player.voice, host, host.host_random() % 2 == 1 ? "gasp2" : "gasp3", "qj");
            host.play_sound("row1", w.sound_bank, true);
            rowing_sound = true;
        }
    } else {
        stop_rowing();
    }
    if (a.position.x <= -50 || a.position.x > 690 - width) {
        // A sprite 100 wide may go from -50 to 590. At either edge he rests, even if the pointer
        // lies beyond. The bounds need a width of at most 740.
        a.position.x = std::clamp(a.position.x, -50.0f, 690 - width);
        stop_rowing();
    }
}

void DgplController::stand(ActorWorld& w, EngineHost& host, size_t row)
{
    if (!anim_is(w.actors[row].anim, "idle1")) start_anim(w, host, row, "idle1", 0);
}

void DgplController::boxing_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    Actor& a = w.actors[row];
    if (w.scene_state.intro_time != 0 || a.frozen || host.script_running() || anim_is(a.anim, "hit") ||
        anim_is(a.anim, "victory"))
        return;
    const auto [found, opponent] = find_actor_by_name(w, "scurvybot");
    const float ox = found ? w.actors[opponent].position.x : 0.0f;
    if (attack_kind != 0) {
        attack_timer -= 0.001f * dt;
        if (attack_timer <= 0) {
            // A punch lands up to 170 from the opponent; the approach stops at 125, so there is a
            // band of 45 to strike from.
            const bool landed = attack_kind == kAttackPunch && ox - a.position.x <= 170;
            post_player_call(w, row, {PlayerCall::Helper{landed ? kHelperPunchLanded : kHelperPunchMissed, {}}});
            attack_kind = 0;
        }
        return;
    }
    // The blow has been judged, but he may not step until the animation is over.
    if (anim_is(a.anim, "boxing")) return;
    // The approach: toward the pointer, never closer than 125 to the opponent;
    // while he is down the player may only back off to 250.
    const bool down = found ? w.actors[opponent].frozen : true;
    const int32_t mid = trunc16(a.position.x + static_cast<float>(a.sprite_size[0]) * 0.5f);
    const int32_t t = player.target_x - saturating_cast<int32_t>(w.scroll[0]);
    const int64_t d = std::abs(int64_t{t} - mid);
    const float limit = static_cast<float>(trunc16(ox - 125));
    if (!down && d < 25) {
        stand(w, host, row);
    } else {
        const float step =
            static_cast<float>(std::max(1, saturating_cast<int32_t>(static_cast<float>(d) * 0.0010000005f * dt)));
        // With the opponent down, a pointer to the right changes nothing; only backing off is
        // possible.
        if (t > mid && !down) {
            a.position.x = std::min(a.position.x + step, limit);
            if (!anim_is(a.anim, "walk")) start_anim(w, host, row, "walk", 0);
        } else if (t < mid) {
            if (down && ox - a.position.x >= 250) {
                stand(w, host, row);
            } else {
                a.position.x -= step;
                if (!anim_is(a.anim, "walk")) start_anim(w, host, row, "walk", 0);
            }
        }
    }
    // Holds after every move: -100 is the left edge, and limit keeps the gap to the opponent even
    // if he was the one who moved.
    if (a.position.x < -100) {
        a.position.x = -100;
        stand(w, host, row);
    } else if (a.position.x > limit) {
        a.position.x = limit;
        stand(w, host, row);
    }
}

}  // namespace vask
