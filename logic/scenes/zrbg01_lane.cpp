// The bowling lane: the swinging arrow, the bowler's fidgets, the throw, the
// ball's run down the lane and which pins fall. The pins are not simulated:
// a full rack falls by a table of the lane position, the pins left after the
// first ball fall where the ball's span meets theirs.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/zrbg01.hpp"

namespace vask {

namespace {

// Pins as bits: pin k (1..10) is bit k - 1.
constexpr uint16_t pin_set(std::initializer_list<int> pins)
{
    // Pins 7 and 8 become bits 6 and 7, giving 0xc0. A number outside 1..10 would name no pin of
    // the rack.
    uint16_t m = 0;
    for (int p : pins) m = static_cast<uint16_t>(m | (1u << (p - 1)));
    return m;
}
constexpr uint16_t kAllPins = 0x3ff;

// The set holds the pins that go down, not those left. The split flag is set by hand for each
// outcome and is not worked out from the pins.
struct Outcome {
    uint16_t pins;
    bool split = false;
};

// The full rack's outcomes by lane position; one list is drawn where several are given.
constexpr Outcome kLane190[] = {{pin_set({7, 8})}};
constexpr Outcome kLane200[] = {{pin_set({7})}};
// This list, like others near the lane's edges, leaves pin 1 standing. decide_pins() goes by that
// pin, so the next ball is again decided by the table and not by the hit test.
constexpr Outcome kLane220[] = {{pin_set({4, 7, 8})}, {pin_set({4, 5, 7, 8})}, {pin_set({4, 7, 8, 9})}};
constexpr Outcome kLane235[] = {{pin_set({2, 4, 5, 7, 8, 9})},
                                {pin_set({2, 4, 5, 7, 8, 9, 10})},
                                {pin_set({2, 4, 5, 6, 7, 9, 10})},
                                {pin_set({2, 4, 6, 7, 8, 9, 10})}};
constexpr Outcome kLane260[] = {{pin_set({1, 2, 3, 4, 5, 7, 8})},
                                {pin_set({1, 2, 4, 5, 6, 7, 8, 9})},
                                {pin_set({1, 2, 3, 4, 5, 7, 8, 9})},
                                {pin_set({1, 2, 4, 5, 7, 8, 9})}};
constexpr Outcome kLaneStrike[] = {{kAllPins}};
// An outcome listed twice is twice as likely: here 2 of the 4 equal draws are a strike, against 1
// of 4 in the next list.
constexpr Outcome kLane270[] = {
    {kAllPins}, {kAllPins}, {pin_set({1, 2, 3, 4, 5, 7, 8, 9, 10})}, {pin_set({1, 2, 3, 4, 5, 6, 7, 8, 9})}};
constexpr Outcome kLane280[] = {{kAllPins},
                                {pin_set({1, 2, 3, 4, 5, 7, 8, 9, 10})},
                                {pin_set({1, 2, 3, 4, 5, 6, 7, 8, 9})},
                                {pin_set({1, 2, 3, 4, 5, 7, 8, 9})}};
constexpr Outcome kLane285[] = {{kAllPins},
                                {pin_set({1, 2, 3, 4, 5, 8, 9}), true},
                                {pin_set({1, 2, 3, 4, 5, 8, 9, 10}), true},
                                {pin_set({1, 2, 3, 4, 5, 7, 8, 9})}};
// The only single-entry list with a split: pins 7 and 10 stay up, every time.
constexpr Outcome kLane290[] = {{pin_set({1, 2, 3, 4, 5, 6, 8, 9}), true}};
// The second entry leaves 4, 7 and 10 and the third 4 and 10, both marked as splits; the last
// leaves the neighbours 4 and 7 and is not.
constexpr Outcome kLane291[] = {{kAllPins},
                                {pin_set({1, 2, 3, 5, 6, 8, 9}), true},
                                {pin_set({1, 2, 3, 5, 6, 7, 8, 9}), true},
                                {pin_set({1, 2, 3, 5, 6, 8, 9, 10})}};
constexpr Outcome kLane296[] = {{kAllPins},
                                {pin_set({1, 2, 3, 5, 6, 7, 8, 9, 10})},
                                {pin_set({1, 2, 3, 4, 5, 6, 8, 9, 10})},
                                {pin_set({1, 2, 3, 5, 6, 8, 9, 10})}};
constexpr Outcome kLane301[] = {
    {kAllPins}, {kAllPins}, {pin_set({1, 2, 3, 5, 6, 7, 8, 9, 10})}, {pin_set({1, 2, 3, 4, 5, 6, 8, 9, 10})}};
constexpr Outcome kLane311[] = {{pin_set({1, 2, 3, 5, 6, 9, 10})},
                                {pin_set({1, 3, 4, 5, 6, 8, 9, 10})},
                                {pin_set({1, 2, 3, 5, 6, 8, 9, 10})},
                                {pin_set({1, 3, 5, 6, 8, 9, 10})}};
constexpr Outcome kLane321[] = {{pin_set({3, 5, 6, 8, 9, 10})},
                                {pin_set({3, 5, 6, 7, 8, 9, 10})},
                                {pin_set({3, 4, 5, 6, 7, 8, 10})},
                                {pin_set({3, 4, 6, 7, 8, 9, 10})}};
constexpr Outcome kLane346[] = {{pin_set({6, 9, 10})}, {pin_set({5, 6, 9, 10})}, {pin_set({6, 8, 9, 10})}};
constexpr Outcome kLane361[] = {{pin_set({10})}};
constexpr Outcome kLane381[] = {{pin_set({9, 10})}};

// The outcomes for a lane position inside 190..390.
std::span<const Outcome> lane_outcomes(float lane)
{
    // The tests run upwards and the first match wins, so each one only needs its upper limit. Up
    // to 290 the limits belong to the next list, from 295 on to their own.
    if (lane < 200) return kLane190;
    if (lane < 220) return kLane200;
    if (lane < 235) return kLane220;
    if (lane < 260) return kLane235;
    if (lane < 270) return kLane260;
    // An exact hit has to be tested before the range around it. aim() moves the arrow by whole
    // pixels and stops it at whole limits, so equality can be met: arrow x 262 gives lane 275 and
    // a certain strike.
    if (lane == 275) return kLaneStrike;
    if (lane < 280) return kLane270;
    if (lane < 285) return kLane280;
    if (lane < 290) return kLane285;
    if (lane == 290) return kLane290;
    if (lane <= 295) return kLane291;
    if (lane <= 300) return kLane296;
    if (lane == 305) return kLaneStrike;
    if (lane <= 310) return kLane301;
    if (lane <= 320) return kLane311;
    if (lane <= 345) return kLane321;
    if (lane <= 360) return kLane346;
    if (lane <= 380) return kLane361;
    return kLane381;
}

struct FallArt {
    std::string_view art;
    int32_t last_frame;
    float rate;
    float dx, dy;  // from the pin object's top-left corner
};

// Fall animation by kind; a pin without a chosen kind uses its index 0..9.
FallArt fall_art(int16_t kind)
{
    // Kinds 3, 5, 6, 7, 8 and 9 double as pin indices: without a chosen kind, pin 7 (index 6)
    // falls to the left and pin 10 (index 9) to the right. Kinds 10 to 13 come only from the hit
    // test, and the rest share the default.
    switch (kind) {
        case 3:
        case 7:
            return {"pinbleft", 10, 10, 22, 65};
        case 5:
        case 8:
            return {"pinbright", 10, 10, 55, 65};
        case 6:
            return {"pinleft", 10, 10, -20, 57};
        case 9:
            return {"pinright", 10, 10, 55, 57};
        case 10:
            return {"falldown", 10, 10, 55, 70};
        case 11:
            return {"falldownleft", 10, 10, -37, 70};
        case 12:
            return {"splitright", 5, 30, 55, 54};
        case 13:
            return {"splitleft", 5, 30, -85, 54};
        default:
            return {"back", 10, 10, 51, 60};
    }
}

// Ball depths at which the rows fall, for the phases 2..7.
constexpr std::array<float, 6> kRowDepths = {550, 650, 750, 850, 900, 950};

}  // namespace

// ---- aiming ----

void BowlingScene::servo_step(EngineHost& host, float dt)
{
    s_.servo_time += dt / 1000.0f;
    if (s_.servo_time < s_.servo_interval) return;
    // Checked first so that the draw below has at least one pin it can accept.
    if (std::find(s_.standing.begin(), s_.standing.end(), int16_t{1}) != s_.standing.end()) {
        const size_t k = draw_usable(host, kBowlingPins, [&](uint32_t v) { return s_.standing[v] != 0; }).value_or(0);
        host.play_sound("servo", "zrbg", false);
        if (s_.pins[k]) host.restart_anim(*s_.pins[k]);
    }
    // The timer starts over even when no pin was left to wobble.
    s_.servo_time = 0;
    s_.servo_interval = static_cast<float>(host.host_random() % 5 + 1);
}

void BowlingScene::aim(EngineHost& host, float dt)
{
    // With dt in milliseconds this is 250 pixels a second. A frame of 5 ms adds 1.25: one pixel is
    // applied now and 0.25 is carried over, so the speed does not depend on the frame rate.
    s_.arrow_step += dt * 0.25f;
    if (s_.arrow_step < 1.0f) return;
    const float w = std::floor(s_.arrow_step);
    s_.arrow_x += s_.arrow_dir == 1 ? -w : w;
    // The limits put the lane position between 165 and 415, past 190 and 390 on either side, so
    // the player can aim into both gutters.
    if (s_.arrow_x >= 402.0f) {
        s_.arrow_x = 402.0f;
        s_.arrow_dir = static_cast<int16_t>(s_.arrow_dir == 0 ? 1 : 0);
    } else if (s_.arrow_x <= 152.0f) {
        s_.arrow_x = 152.0f;
        s_.arrow_dir = static_cast<int16_t>(s_.arrow_dir == 0 ? 1 : 0);
    }
    s_.arrow_step -= w;
    if (s_.arrow) host.set_object_pos(*s_.arrow, std::trunc(s_.arrow_x), std::trunc(s_.arrow_y));
}

void BowlingScene::fidget_step(EngineHost& host, float dt)
{
    s_.idle_time += dt / 1000.0f;
    if (s_.idle_time < s_.idle_interval) return;
    // The fidget takes two rounds: the command is sent once to start it and again 0.25 s later to
    // end it, with the flag telling which round is due.
    if (!s_.fidget) {
        bool laughs = false;
        if (!s_.laughed) {
            const std::optional<std::string> anim = s_.bowler ? host.char_anim_name(*s_.bowler) : std::nullopt;
            // One try in three becomes a laugh, at most once between pick-ups and not while the
            // idle2 animation plays.
            if (!(anim && iequals(*anim, "idle2"))) laughs = host.host_random() % 3 == 0;
        }
        if (laughs) {
            host.play_sound(fmt::format("porviclaugh{:02}", host.host_random() % 5 + 1), "porv", false);
            s_.laughed = true;
            s_.idle_interval = static_cast<float>(host.host_random() % 7 + 1);
        } else {
            if (s_.bowler) host.object_command(*s_.bowler, "vt12c", {});
            s_.fidget = true;
            s_.idle_interval = 0.25f;
        }
    } else {
        if (s_.bowler) host.object_command(*s_.bowler, "vt12c", {});
        s_.fidget = false;
        s_.idle_interval = static_cast<float>(host.host_random() % 7 + 1);
    }
    s_.idle_time = 0;
}

// ---- the throw ----

void BowlingScene::start_throw(EngineHost& host)
{
    // Sends the second half of a running fidget early, since fidget_step() no longer runs once the
    // phase changes.
    if (s_.fidget) {
        if (s_.bowler) host.object_command(*s_.bowler, "vt12c", {});
        s_.fidget = false;
    }
    // Set before the walk starts, because anim_ended() accepts the walk's end as the foul line
    // only in this phase.
    s_.phase = kBowlApproach;
    if (s_.arrow) host.set_object_hidden(*s_.arrow, true);
    if (s_.bowler) {
        const float on[] = {1.0f};
        host.play_char_anim(*s_.bowler, "bowl01", 0.0f);
        host.object_command(*s_.bowler, "field3b4", on);
    }
    host.play_sound("twinkletoes", "zrbg", true);
    // The same 13-pixel offset is used in release(). The arrow doesn't move during the approach,
    // so both get the same lane position.
    const float lane = s_.arrow_x + 13.0f;
    // Lane 190..390 maps onto -150..50, so the clamped values join up with the formula at both
    // ends; lane 290 sends the bowler to -50.
    if (lane < 190.0f)
        s_.approach_x = -150.0f;
    else if (lane > 390.0f)
        s_.approach_x = 50.0f;
    else
        s_.approach_x = lane - 340.0f;
    if (s_.bowler) host.char_move_to(*s_.bowler, s_.approach_x, -317.0f);
}

void BowlingScene::release(EngineHost& host)
{
    host.stop_sound("twinkletoes");
    host.play_sound("ball01", "zrbg", true);
    if (host.host_random() % 3 == 0) host.play_sound("qjlosingbalance", "zrbg", false);
    // The countdown usually ends a little below zero; this clears the rest.
    s_.phase_time = 0;
    s_.phase = kBowlBall;
    if (s_.ball) {
        // The ball starts 40 to the side of the spot the bowler walked to: approach -50 puts it at
        // -10.
        host.set_actor_pos(*s_.ball, s_.approach_x + 40.0f, 0.0f, -236.0f);
        host.object_command(*s_.ball, "vt198", {});
        host.set_object_hidden(*s_.ball, false);
    }
    s_.lane_x = s_.arrow_x + 13.0f;
    // On the lane the aim runs from -165 at 190 to 105 at 390, with 290 giving -30. A gutter ball
    // goes further out, to -175 or, as preset here, 125.
    float target = 125.0f;
    if (s_.lane_x < 190.0f)
        target = -175.0f;
    else if (s_.lane_x <= 390.0f)
        target = (s_.lane_x - 190.0f) * 1.35f - 165.0f;
    if (s_.ball) {
        const float on[] = {1.0f};
        const float spin[] = {0.0f, 0.0f, -25000.0f};
        // The end point lies behind the last row depth of 950, so the ball crosses every threshold
        // ball_run() waits for.
        host.char_move_to(*s_.ball, target, 1000.0f);
        host.object_command(*s_.ball, "field3f8", on);
        host.object_command(*s_.ball, "spin", spin);
    }
    if (s_.bowler) {
        const float off[] = {0.0f};
        host.object_command(*s_.bowler, "field3b4", off);
        host.object_command(*s_.bowler, "vt120", {});
    }
}

// ---- the ball's run ----

void BowlingScene::ball_run(EngineHost& host)
{
    const std::optional<LogicPos3> pos = host.object_position(*s_.ball);
    // Without a position the depth counts as 0, which is short of every row, so nothing falls in
    // that frame.
    const float depth = pos ? pos->z : 0.0f;
    // The caller only gets here in phases 2 to 7, which keeps the index within 0..5.
    const size_t row = static_cast<size_t>(s_.phase - kBowlBall);
    // One phase at most is passed per call. If a long frame carries the ball over two rows, the
    // second falls in the next frame and no row is left out.
    if (depth <= kRowDepths[row]) return;

    switch (s_.phase) {
        case 2:
            // All falls are decided when the ball reaches the first row; the row steps after that
            // only show them, each at its own depth.
            decide_pins(host);
            row_step(host, 0);
            break;
        case 3:
            row_step(host, 1);
            break;
        case 4:
            // A gutter ball is heard and lowered at the third row. Keeping x and depth changes
            // only its height.
            if (!row_step(host, 2) && s_.gutter) {
                host.play_sound("gutter", "zrbg", false);
                host.set_actor_pos(*s_.ball, pos ? pos->x : 0.0f, -20.0f, depth);
            }
            break;
        case 5:
            row_step(host, 3);
            break;
        case 6:
            row_step(host, 4);
            break;
        default:
            row_step(host, 5);
            end_roll(host);
            // end_roll() has set the reaction phase, and the increment below would push it on to
            // 9.
            return;
    }
    s_.phase = wrapping_add16(s_.phase, 1);
}

void BowlingScene::decide_pins(EngineHost& host)
{
    s_.one_pin = false;
    host.stop_sound("ball01");
    // Kinds from the last ball must not carry over; -1 makes row_step() fall back to the pin's
    // index.
    s_.pin_fall.fill(-1);
    s_.late_pin_a = -1;
    s_.late_pin_b = -1;
    // The copy lets the count below see only what this ball knocks down, not pins already gone.
    const std::array<int16_t, kBowlingPins> before = s_.standing;

    // The head pin decides, not the ball's number: while it stands the table is used, once it is
    // down the hit test.
    if (s_.standing[0] != 0)
        first_ball_table(host);
    else
        hit_test(host);

    int fallen = 0;
    for (size_t k = 0; k < kBowlingPins; ++k) fallen += (before[k] != 0 && s_.standing[k] == 0) ? 1 : 0;
    // The sound for a whole group is played now, before the first row falls. A ball that hits
    // nothing gets none.
    if (fallen == 1)
        s_.one_pin = true;  // its own sound comes when it falls
    else if (fallen >= 2 && fallen <= 6)
        host.play_sound("pins01", "zrbg", false);
    else if (fallen >= 7)
        host.play_sound("pins02", "zrbg", false);
}

void BowlingScene::first_ball_table(EngineHost& host)
{
    const float lane = s_.lane_x;
    // Both limits still count as on the lane. A gutter ball leaves the standing pins untouched.
    if (lane < 190.0f || lane > 390.0f) {
        s_.gutter = true;
        return;
    }
    const std::span<const Outcome> outcomes = lane_outcomes(lane);
    size_t pick = 0;
    if (outcomes.size() > 1) pick = host.host_random() % outcomes.size();
    const Outcome& o = outcomes[pick];
    // Only clears flags, so pins that are already down stay down whatever the outcome lists.
    for (size_t k = 0; k < kBowlingPins; ++k)
        if ((o.pins >> k) & 1u) s_.standing[k] = 0;
    if (o.split) s_.split = true;
}

void BowlingScene::hit_test(EngineHost& host)
{
    const std::optional<LogicPoint> screen = s_.ball ? host.char_screen_pos(*s_.ball) : std::nullopt;
    const int32_t x = screen ? saturating_cast<int32_t>(screen->x) : 0;
    // The ball is taken as 28 pixels wide on screen, whatever its depth.
    const int32_t lo = x - 14;
    const int32_t hi = x + 14;
    // Thin hits on a nearly cleared lane knock the pin flat instead of spinning it.
    const bool few = s_.pins_left < 3;
    // pins_left still holds the count from before this ball, since end_roll() updates it later.
    const int16_t k9 = few ? 10 : 9;
    const int16_t k6 = few ? 11 : 6;

    // Compares the whole rack, pins down included, as it is at that moment. Each knock changes the
    // answer for the tests that follow.
    const auto exactly = [&](std::initializer_list<int> pins) {
        const uint16_t set = pin_set(pins);
        for (size_t k = 0; k < kBowlingPins; ++k)
            if ((s_.standing[k] != 0) != (((set >> k) & 1u) != 0)) return false;
        return true;
    };
    const auto knock = [&](int pin, int16_t kind) {
        s_.standing[static_cast<size_t>(pin - 1)] = 0;
        s_.pin_fall[static_cast<size_t>(pin - 1)] = kind;
    };

    // Pins are tried in rising order, and one that an earlier pin has taken along is skipped as no
    // longer standing.
    for (int n = 1; n <= static_cast<int>(kBowlingPins); ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        if (s_.standing[i] == 0) continue;
        std::optional<ObjectRect> r = s_.pins[i] ? host.object_bounds(*s_.pins[i]) : std::nullopt;
        const float px = r ? r->x : 0.0f;
        const int32_t left = saturating_cast<int32_t>(px + 55.0f);
        const int32_t right = saturating_cast<int32_t>(px + 75.0f);
        // Touching edges do not count as a hit. A pin at x 235 has the zone 290..310; a ball at
        // 280 spans 266..294 and overlaps it by 4, a thin hit from the left.
        if (!(left < hi && lo < right)) continue;
        const int32_t ov = std::min(right, hi) - std::max(left, lo);

        int16_t kind = 1;
        // A thin hit on the left of pin 7 sends it across the lane into pin 10. Pin 10 is marked
        // late, so row_step() drops it in the very last step, after pin 7.
        if (n == 7 && ov <= 7 && exactly({7, 10}) && lo < left) {
            knock(10, 10);
            s_.late_pin_b = 9;
            kind = 12;
        } else if (lo < left && ov < 15) {
            if (ov < 8) {
                kind = k9;
                // Pin 4 can slide into pin 10 in the same way. This late slot falls one step
                // earlier than the one used for the 7 and 10 pair.
                if (n == 4 && (exactly({4, 7, 10}) || exactly({4, 10}))) {
                    knock(10, 10);
                    s_.late_pin_a = 9;
                    kind = 12;
                }
            } else {
                kind = 8;
                // A fuller hit from the left, overlapping 8 to 14, carries the neighbours to the
                // right along, but only for these exact leaves.
                if (n == 6 && (exactly({6, 9, 10}) || exactly({6, 10}))) knock(10, 8);
                if (n == 4 && exactly({4, 7, 8})) knock(8, 8);
                if (n == 3 && (exactly({3, 6, 10}) || exactly({3, 10}))) {
                    // With 3 and 10 left, pin 6 is already down. Knocking it again does no harm,
                    // because row_step() skips pins whose object is hidden.
                    knock(6, 8);
                    knock(10, 8);
                }
            }
        } else if (n == 10 && ov <= 6 && exactly({7, 10})) {
            kind = 1;
            // The mirror case: the ball sticks out to the right of pin 10 and sends it over into
            // pin 7.
            if (hi > right) {
                knock(7, 11);
                s_.late_pin_b = 6;
                kind = 13;
            }
        } else if (ov < 7) {
            if (hi <= right) {
                kind = 1;
            } else {
                kind = k6;
                if (n == 6 && (exactly({6, 7, 10}) || exactly({6, 7}))) {
                    knock(7, 11);
                    s_.late_pin_a = 6;
                    kind = 13;
                }
            }
        } else {
            // For the zone 290..310, a ball at 315 overlaps by 9 and pushes the pin left with kind
            // 7, while one at 300 covers all 20 and knocks it straight back with kind 1.
            kind = (hi > right && ov < 15) ? 7 : 1;
            if (kind == 7) {
                if (n == 6 && exactly({6, 9, 10})) knock(9, 7);
                if (n == 4 && (exactly({4, 7, 8}) || exactly({4, 7}))) knock(7, 7);
                if (n == 2 && (exactly({2, 4, 7}) || exactly({2, 7}))) {
                    knock(4, 7);
                    knock(7, 7);
                }
            }
        }
        // The hit pin goes down last, since the exact tests above need it still standing.
        knock(n, kind);
    }
}

bool BowlingScene::row_step(EngineHost& host, int step)
{
    std::vector<size_t> row;
    switch (step) {
        case 0:
            row = {0};
            break;
        case 1:
            row = {1, 2};
            break;
        case 2:
            row = {3, 4, 5};
            break;
        case 3:
            // Late pins are held back from the back row; the two steps after this one drop them.
            for (size_t k = 6; k < kBowlingPins; ++k)
                if (static_cast<int16_t>(k) != s_.late_pin_a && static_cast<int16_t>(k) != s_.late_pin_b)
                    row.push_back(k);
            break;
        case 4:
            // A pin held in both slots would be left to the last step, so it can't fall twice.
            if (s_.late_pin_a >= 0 && s_.late_pin_a != s_.late_pin_b) row = {static_cast<size_t>(s_.late_pin_a)};
            break;
        default:
            if (s_.late_pin_b >= 0) row = {static_cast<size_t>(s_.late_pin_b)};
            break;
    }

    int handled = 0;
    for (size_t k : row) {
        if (k >= kBowlingPins || s_.standing[k] != 0) continue;
        const std::optional<ObjectId> pin = s_.pins[k];
        // A pin down with its object hidden has fallen before, on an earlier ball or in an earlier
        // step.
        if (pin && host.object_hidden(*pin)) continue;
        ++handled;
        if (!pin) continue;
        host.set_object_hidden(*pin, true);
        host.object_command(*pin, "vtb4", {});
        // The table sets no kinds, so its pins fall by index; the hit test gives a kind to each
        // pin it knocks down.
        const FallArt art = fall_art(s_.pin_fall[k] >= 0 ? s_.pin_fall[k] : static_cast<int16_t>(k));
        const std::optional<ObjectRect> r = host.object_bounds(*pin);
        const float x = r ? r->x : 0.0f;
        const float y = r ? r->y : 0.0f;
        const float p = host.object_z(*pin);
        // The sprite of this pin's previous fall was only hidden by reset_pins(), so it has to go
        // before its handle is overwritten.
        if (const std::optional<ObjectId> old = std::exchange(s_.fall_sprites[k], std::nullopt))
            host.remove_object(*old);
        s_.fall_sprites[k] = host.spawn_sceneart_anim(art.art, art.last_frame, art.rate, x + art.dx, y + art.dy, -p);
        if (s_.fall_sprites[k]) host.show_and_restart_anim(*s_.fall_sprites[k]);
    }
    // A lone pin is heard when its own row falls, which is why decide_pins() only sets the flag.
    if (handled == 1 && s_.one_pin) {
        host.play_sound("onepin", "zrbg", false);
        return true;
    }
    return false;
}

}  // namespace vask
