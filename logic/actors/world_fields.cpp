/*
 * Looks up actors by name or tag, writes their fields by numeric key, and advances spinning and
 * blinking. A keyed write is offered to the row's controller first and then to the built-in
 * fields, some of which exist only for walkers and others only for the rest. Spin rates are stored
 * per millisecond by set_actor_spin and added to the angles by apply_actor_spin. Headings count
 * 16384 steps to a turn, and the last function turns a screen vector into one.
 */
#include "logic/actors/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

namespace {

uint16_t add_heading(uint16_t h, float delta)
{
    // The sum is taken in 64 bits so a saturated delta can't overflow, and the mask wraps it both
    // ways: with a mask of 16383, 10 - 20 gives 16374.
    return static_cast<uint16_t>((int64_t{h} + saturating_cast<int32_t>(delta)) & kHeadingMask);
}

}  // namespace

std::pair<bool, size_t> find_actor_by_name(const ActorWorld& w, std::string_view name)
{
    for (size_t i = 0; i < w.actors.size(); ++i)
        if (iequals(w.actors[i].name, name)) return {true, i};
    // The index of a failed search is one past the last row, so check the flag before using it.
    return {false, w.actors.size()};
}

std::optional<size_t> find_nth_actor_by_name(const ActorWorld& w, std::string_view name, size_t n)
{
    for (const Actor& a : w.actors) {
        if (!iequals(a.name, name)) continue;
        // n counts matches from 0, so 1 asks for the second. The result is the actor's stored
        // index, not the loop position.
        if (n == 0) return a.index;
        --n;
    }
    return std::nullopt;
}

// Tags are compared with their case, unlike names.
std::vector<size_t> actor_indices_with_tag(const ActorWorld& w, std::string_view tag)
{
    std::vector<size_t> out;
    for (const Actor& a : w.actors)
        if (a.tag == tag) out.push_back(a.index);
    return out;
}

bool set_actor_field(ActorWorld& w, size_t row, uint16_t key, float value)
{
    if (row >= w.actors.size()) return false;
    Actor& a = w.actors[row];
    // A controller that accepts the key ends the call, and the built-in field of that key stays as
    // it was.
    if (a.controller && a.controller->set_field(key, value)) return true;
    const bool b = value != 0.0f;  // NaN counts as true
    // Out-of-range values stop at the 16-bit limits: 40000 becomes 32767.
    const int16_t i = saturating_cast<int16_t>(value);
    // A key meant for the other sort of actor writes nothing and returns false, so the caller
    // learns that the value was not taken.
    const bool ch = !a.walker, wk = a.walker;
    switch (key) {
        case 572:
            a.active = b;
            return true;
        case 590:
            a.suspended = b;
            return true;
        case 888:
            a.scale = value;
            return true;
        case 912:
            a.radius = value;
            return true;
        case 916:
            // Saturates at 32 bits and then wraps by the mask, so a value beyond one turn comes
            // round instead of sticking at a limit.
            a.heading = static_cast<uint16_t>(saturating_cast<int32_t>(value) & kHeadingMask);
            return true;
        case 922:
            if (ch) a.blocks_grid = i;
            return ch;
        case 925:
            if (ch) a.turn_settled = b;
            return ch;
        case 928:
            a.anim.blend_setting = value;
            return true;
        case 932:
            a.idle_timer = value;
            return true;
        case 936:
            a.next_idle = value;
            return true;
        case 940:
            a.idle_base = value;
            return true;
        case 948:
            a.anim_locked = b;
            return true;
        case 949:
            a.idle_voice = b;
            return true;
        case 1016:
            if (ch) a.running = b;
            return ch;
        case 1017:
            if (ch) a.fast_turn = b;
            return ch;
        case 1020:
            if (wk) a.mode = i;
            return wk;
        case 1022:
            if (ch) a.tracks_contacts = i;
            return ch;
        case 1024:
            if (ch) a.uses_grid = i;
            return ch;
        case 1040:
            if (ch) a.char_turn = i;
            return ch;
        case 1042:
            // Passes through the signed 16-bit value, so -1 is stored as 65535; no heading mask is
            // applied here.
            if (ch) a.char_turn_target = static_cast<uint16_t>(i);
            return ch;
        case 1044:
            if (ch) a.faces_player = i;
            return ch;
        case 1056:
            if (wk) a.frozen = b;
            return wk;
        case 1060:
            if (wk) a.walker_walking = b;
            return wk;
        case 1061:
            if (wk) a.walker_fast = b;
            return wk;
        case 1108:
            if (ch) a.walking = b;
            return ch;
        case 1616:
            if (wk) a.walker_turn = i;
            return wk;
        case 1618:
            if (wk) a.walker_turn_speed = i;
            return wk;
        case 1635:
            if (wk) a.feet_centred = b;
            return wk;
        case 1636:
            if (wk) a.quiet_walk = b;
            return wk;
        case 1688: {
            const bool ok = wk && (a.tag == "GBOT" || a.tag == "LBOT");
            if (ok) a.move_speed = value;
            return ok;
        }
        case 1857:
            if (ch) a.instant_heading = b;
            return ch;
        case 1860:
            if (ch) a.walk_speed = value;
            return ch;
        default:
            return false;
    }
}

void set_actor_spin(ActorWorld& w, size_t row, float rate_x, float rate_y, float rate_z)
{
    // Per-second rates become per-millisecond ones, to be multiplied by dt_ms directly: 1000 is
    // kept as 1, which a 16 ms frame turns into 16 steps. The row must be valid, as it isn't
    // checked.
    w.actors[row].spin_rates = {rate_x * 0.001f, rate_y * 0.001f, rate_z * 0.001f};
}

void apply_actor_spin(ActorWorld& w, size_t row, float dt_ms)
{
    Actor& a = w.actors[row];
    const auto& r = a.spin_rates;
    if (r[0] == 0.0f && r[1] == 0.0f && r[2] == 0.0f) return;
    // The y rate turns the heading itself; x and z go to spin_angles 0 and 1.
    a.heading = add_heading(a.heading, r[1] * dt_ms);
    a.spin_angles[0] = add_heading(a.spin_angles[0], r[0] * dt_ms);
    a.spin_angles[1] = add_heading(a.spin_angles[1], r[2] * dt_ms);
}

void tick_actor_blink(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    Actor& a = w.actors[row];
    if (!a.blinks || w.paused) return;
    // This powerup holds the eyes open and restarts the timer each frame, so blinking resumes
    // about 3 seconds after it ends.
    if (w.scene_state.powerup_time != 0.0f && w.scene_state.powerup_kind == 5) {
        a.eyes_closed = false;
        a.blink_timer = 0;
        a.blink_interval = 3.0f;
        return;
    }
    const float t = a.blink_timer + dt_ms * 0.001f;
    a.blink_timer = t;
    const float i = a.blink_interval;
    // Gives 3, 4, 5 or 6 seconds.
    auto next_interval = [&] { return static_cast<float>(host.host_random() % 4 + 3); };
    // With an interval of 3, the eyes close after 3 s and open after 3.15 s. In one case of three
    // the timer then runs on for a second blink: closed after 3.3 s, open after 3.45 s. A long
    // frame that skips the first windows still gets the second blink, so the eyes can't stay shut.
    if (i < t && t < i + 0.15f && !a.eyes_closed) {
        a.eyes_closed = true;
    } else if (i + 0.15f < t && t < i + 0.3f && a.eyes_closed) {
        a.eyes_closed = false;
        if (host.host_random() % 3 != 0) {
            a.blink_timer = 0;
            a.blink_interval = next_interval();
        }
    } else if (t > i + 0.3f && !a.eyes_closed) {
        a.eyes_closed = true;
    } else if (t > i + 0.45f && a.eyes_closed) {
        a.eyes_closed = false;
        a.blink_timer = 0;
        a.blink_interval = next_interval();
    }
}

std::pair<uint32_t, float> heading_of_screen_vector(float a, float b)
{
    // Traced for (1, 0): the angle is a quarter turn back, raw is -4096, h is 12288 and deg is
    // 270; 90 - 270 comes round to 180 degrees, which is heading 8192. The vector (0, 1) gives 90
    // degrees, or 4096.
    const float angle = std::atan2(-a, b);
    const float raw = angle / 6.2831855f * 16384.0f;
    const float h = raw < 0 ? raw + 16384.0f : raw;
    // A tiny negative raw plus 16384 can round to 16384 in float, one step past the turn; the
    // clamp keeps it at 16383.
    const int32_t k = std::clamp(saturating_cast<int32_t>(h), 0, 16383);
    const int32_t deg = (k * 360) >> 14;
    const int32_t d = ((90 - deg) % 360 + 360) % 360;
    // The heading has passed through whole degrees and takes at most 360 values, while raw keeps
    // its fraction and its sign.
    return {static_cast<uint32_t>(d * 16384 / 360), raw};
}

}  // namespace vask
