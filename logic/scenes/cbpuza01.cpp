/*
 * Runs a three-level switch puzzle as a small state machine held in s_. setup_level starts
 * Revealing, reveal_step brings the arms up one at a time, and Taking waits for clicks.
 * toggle_switch flips a switch and, once the eight values equal an unused pattern of the level,
 * moves to ArmMoving; arm_step then walks QJ on and goes back to Taking or on to Complete. The
 * timed phases share the step_time countdown, so a change into one of them must set it too.
 * setup_level reads base_.round, which has to be right before the call.
 */
#include "logic/scenes/cbpuza01.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

using Pattern = std::array<int16_t, kSwitchCount>;
// Row order matters: the level lists, solution_used and last_solution all hold indices into this
// table. The rows of levels 0 and 1 have two switches off and those of level 2 have four, which
// fixes the fewest clicks needed from all on.
constexpr std::array<Pattern, kSwitchPatterns> kPatterns = {{
    {1, 0, 1, 1, 1, 0, 1, 1},
    {1, 1, 1, 0, 1, 1, 0, 1},
    {1, 1, 0, 1, 1, 1, 1, 0},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {1, 0, 1, 0, 1, 0, 0, 1},
    {0, 1, 0, 1, 0, 1, 1, 0},
    {1, 0, 0, 1, 1, 0, 1, 0},
    {0, 1, 1, 0, 0, 1, 0, 1},
    {1, 1, 0, 0, 1, 1, 0, 0},
    {0, 0, 1, 1, 0, 0, 1, 1},
    {0, 0, 1, 1, 1, 1, 1, 1},
    {1, 1, 0, 0, 1, 1, 1, 1},
    {1, 1, 1, 1, 0, 0, 1, 1},
    {1, 1, 1, 1, 1, 1, 0, 0},
}};
constexpr std::array<size_t, 4> kLevel0Patterns = {0, 1, 2, 3};
constexpr std::array<size_t, 4> kLevel1Patterns = {10, 11, 12, 13};
// Each level lists as many patterns as level_arms gives arms, because a pattern works once and a
// match spends one arm. A shorter list would leave the level impossible to complete.
constexpr std::array<size_t, 6> kLevel2Patterns = {4, 5, 6, 7, 8, 9};

constexpr std::array<int16_t, 4> kFourArms = {1, 3, 5, 7};
constexpr std::array<int16_t, 6> kSixArms = {1, 2, 4, 6, 7, 8};

// Where QJ stands ("vt180"'s fifth value): in front of waiting arm 2..8, at
// the end of the row, and through the door. Arm 1 is never the next arm.
constexpr std::array<float, kSwitchCount + 1> kArmPosition = {24, 24, 4, 6, 8, 11, 13, 15, 19};
constexpr float kEndPosition = 24;
constexpr float kDoorPosition = 28;

constexpr float kFirstReveal = 0.1f;
constexpr float kRevealStep = 0.25f;
constexpr float kLastRevealStep = 1.0f;  // arm 8 swings longer
constexpr float kArmSwing = 1.0f;
constexpr float kLevelEnd = 1.5f;

std::span<const size_t> level_patterns(int16_t level)
{
    if (level <= 0) return kLevel0Patterns;
    if (level == 1) return kLevel1Patterns;
    return kLevel2Patterns;
}

std::string arm_name(size_t arm)
{
    return fmt::format("arm{}", arm);
}
std::string switch_name(size_t n)
{
    return fmt::format("switch{}", n);
}

void qj_walk_to(EngineHost& host, ObjectId qj, float position)
{
    const std::array<float, 5> values = {0.0f, 0.0f, 0.0f, 15.0f, position};
    host.object_command(qj, "vt180", values);
}

}  // namespace

std::optional<size_t> match_switch_pattern(const SwitchState& s, int16_t level)
{
    // The arrays are compared whole, so switch_on must hold exactly 0 or 1. At level 0 the row {1,
    // 0, 1, 1, 1, 0, 1, 1} returns 0 the first time and nullopt once it is marked used.
    for (const size_t k : level_patterns(level))
        if (kPatterns[k] == s.switch_on && s.solution_used[k] == 0) return k;
    return std::nullopt;
}

std::span<const int16_t> level_arms(int16_t level)
{
    if (level >= 2) return kSixArms;
    return kFourArms;
}

SwitchPuzzle::SwitchPuzzle() : BasicSceneLogic(new_scene_base(4, 1)) {}

void SwitchPuzzle::play_numbered_sound(EngineHost& host, std::string_view name)
{
    host.play_sound(fmt::format("{}{}", name, host.host_random() % 4 + 1), "cbpuza", false);
}

// Waiting alone is not enough: reveal_step marks all eight arms Waiting, even those the level
// leaves hidden, so the object's visibility picks out the real ones. At level 0 with arm 1 done,
// arm 2 is skipped as hidden and 3 is returned.
std::optional<size_t> SwitchPuzzle::first_waiting_arm(EngineHost& host)
{
    for (size_t arm = 1; arm <= kSwitchCount; ++arm) {
        if (s_.arm_state[arm - 1] != ArmState::Waiting) continue;
        const std::optional<ObjectId> o = host.find_object(arm_name(arm));
        if (o && !host.object_hidden(*o)) return arm;
    }
    return std::nullopt;
}

bool SwitchPuzzle::qj_walking(EngineHost& host)
{
    const std::optional<ObjectId> qj = host.find_object("qj");
    return qj && host.actor_walking(*qj);
}

void SwitchPuzzle::setup_level(EngineHost& host)
{
    if (const std::optional<ObjectId> door = host.find_object_nth("door", 0)) host.stop_anim(*door);

    s_.puzzle_phase = SwitchPhase::Revealing;
    s_.arms_done = 0;
    s_.step_time = kFirstReveal;
    s_.solution_used.fill(0);
    // reveal_step takes the first Hidden entry as its cursor, so this fill is what restarts the
    // sequence.
    s_.arm_state.fill(ArmState::Hidden);
    // Off only until the reveal, which turns each switch on in turn; Taking therefore starts from
    // eight ones.
    s_.switch_on.fill(0);

    for (size_t i = 1; i <= kSwitchCount; ++i) {
        const std::optional<ObjectId> arm = host.find_object(arm_name(i));
        if (arm && !host.object_hidden(*arm)) host.set_object_hidden(*arm, true);
    }
    for (size_t i = 1; i <= kSwitchCount; ++i) {
        const std::optional<ObjectId> sw = host.find_object(switch_name(i));
        if (!sw || host.object_hidden(*sw)) continue;
        host.stop_anim(*sw);
        host.set_object_hidden(*sw, true);
    }
    for (const int16_t arm : level_arms(base_.round))
        if (const std::optional<ObjectId> o = host.find_object(arm_name(static_cast<size_t>(arm))))
            host.set_object_hidden(*o, false);
    for (size_t i = 1; i <= kSwitchCount; ++i)
        if (const std::optional<ObjectId> sw = host.find_object(switch_name(i))) host.set_object_hidden(*sw, false);

    if (const std::optional<ObjectId> qj = host.find_object("qj")) {
        const std::array<float, 4> start = {18.0f, 0.0f, -500.0f, 12288.0f};
        host.object_command(*qj, "vt174", start);
        const std::array<float, 1> zero = {0.0f};
        host.object_command(*qj, "field454", zero);
        host.play_char_anim(*qj, "idle1", 0);
    }
}

void SwitchPuzzle::enter(EngineHost& host)
{
    base_.area = 4;
    base_.game = 1;
    base_.show_score = true;
    s_.wrong_toggles = 0;
    setup_hud_icons(base_, host);
    host.load_sound_bank("parts");
    host.load_sound_bank("cbpuza");
    base_.round = 0;
    setup_level(host);
    base_.item_slots = {3, 4, 5};
}

void SwitchPuzzle::script_function(EngineHost& host, int32_t a, int32_t)
{
    toggle_switch(host, a);
}

void SwitchPuzzle::toggle_switch(EngineHost& host, int32_t n)
{
    const SceneBase& b = base_;
    // A click in another phase is dropped without counting as wrong, and so is one during a
    // message, the intro, a bars request or QJ's walk.
    if (s_.puzzle_phase != SwitchPhase::Taking) return;
    if (b.message_time > 0 || b.intro_time != 0 || host.bars_request_pending()) return;
    if (n < 1 || n > static_cast<int32_t>(kSwitchCount)) return;
    if (qj_walking(host)) return;

    const auto i = static_cast<size_t>(n);
    const std::optional<ObjectId> sw = host.find_object(switch_name(i));
    // A switch still swinging (or one not shown) does not flip, but the click
    // still counts as a try at the pattern: without a match it is a wrong toggle.
    if (sw && !host.anim_playing(*sw) && !host.object_hidden(*sw)) {
        host.restart_anim(*sw);
        s_.switch_on[i - 1] ^= 1;
        play_numbered_sound(host, "switch");
    }

    const std::optional<size_t> k = match_switch_pattern(s_, b.round);
    if (!k) {
        // Saturating holds the count at 32767; wrapping to a negative number would turn the
        // penalty below into a bonus.
        s_.wrong_toggles = saturate_int<int16_t>(int32_t{s_.wrong_toggles} + 1);
        return;
    }
    s_.solution_used[*k] = 1;
    // Kept for arm_step, which needs the pattern to know which switches to bring back on.
    s_.last_solution = static_cast<int16_t>(*k);
    const std::optional<size_t> arm = first_waiting_arm(host);
    if (!arm) return;
    const std::optional<ObjectId> arm_object = host.find_object(arm_name(*arm));
    if (arm_object) host.restart_anim(*arm_object);
    s_.arm_state[*arm - 1] = ArmState::Done;
    s_.puzzle_phase = SwitchPhase::ArmMoving;
    s_.step_time = kArmSwing;
    s_.current_arm = static_cast<int16_t>(*arm);
    play_numbered_sound(host, "arm");

    // The fewest toggles (one wrong on the way at levels 1 and 2, three at
    // level 3) make 100, 150 and 200.
    const int32_t w = s_.wrong_toggles;
    // From all on, two clicks reach a level 0 pattern: the first counts as wrong, so w is 1 and 10
    // * 0 + 0 + 100 gives 100. At round 2 four clicks leave w at 3, giving 0 + 100 + 100 = 200.
    // Each further wrong click costs 10, down to the floor of 10, which round 0 reaches when w is
    // 10.
    int32_t points = (b.round >= 2 ? 10 * (3 - w) : 10 * (1 - w)) + 50 * int32_t{b.round} + 100;
    points = std::max(points, 10);
    std::optional<ObjectRect> bounds;
    if (arm_object) bounds = host.object_bounds(*arm_object);
    start_score_tally(base_, host, saturate_int<int16_t>(points), 320,
                      bounds ? saturating_cast<int16_t>(bounds->y) : int16_t{0});
    s_.wrong_toggles = 0;
}

// Handles at most one arm per call. At level 0 arm 1 comes after 0.1 s; 0.25 s later hidden arm 2
// is passed, and arm 3 follows on the next update.
void SwitchPuzzle::reveal_step(EngineHost& host, float dt_ms)
{
    s_.step_time -= dt_ms * 0.001f;
    if (s_.step_time > 0) return;

    const auto hidden = std::find(s_.arm_state.begin(), s_.arm_state.end(), ArmState::Hidden);
    // The timer has run out once more after the last arm, so an arm 8 that swings gets its full
    // second before clicks count.
    if (hidden == s_.arm_state.end()) {
        s_.puzzle_phase = SwitchPhase::Taking;
        if (base_.round == 0) show_end_message(base_, host, 1, false);
        return;
    }
    const auto i = static_cast<size_t>(hidden - s_.arm_state.begin()) + 1;
    s_.step_time = i == kSwitchCount ? kLastRevealStep : kRevealStep;
    const std::optional<ObjectId> arm = host.find_object(arm_name(i));
    if (arm && !host.object_hidden(*arm)) {
        host.restart_anim(*arm);
        play_numbered_sound(host, "arm");
    } else {
        // Arms the level does not show come up at once.
        s_.step_time = 0;
    }
    *hidden = ArmState::Waiting;
    const std::optional<ObjectId> sw = host.find_object(switch_name(i));
    if (sw && !host.object_hidden(*sw)) host.restart_anim(*sw);
    s_.switch_on[i - 1] = 1;
}

void SwitchPuzzle::arm_step(EngineHost& host, float dt_ms)
{
    s_.step_time -= dt_ms * 0.001f;
    if (s_.step_time > 0) return;

    s_.arms_done = static_cast<int16_t>(std::count(s_.arm_state.begin(), s_.arm_state.end(), ArmState::Done));
    const bool level_done = static_cast<size_t>(s_.arms_done) == level_arms(base_.round).size();
    float position = kEndPosition;
    // toggle_switch has already marked the moving arm Done, so the lookup yields the one after it:
    // with arm 1 done at level 0 that is arm 3, and QJ walks to 6.
    if (!level_done)
        if (const std::optional<size_t> next = first_waiting_arm(host)) position = kArmPosition[*next];
    if (const std::optional<ObjectId> qj = host.find_object("qj")) qj_walk_to(host, *qj, position);

    // The switches swing back until all eight are on again.
    const Pattern& used = kPatterns[static_cast<size_t>(std::clamp<int16_t>(s_.last_solution, 0, 13))];
    // Only the pattern's off entries need turning; after pattern 0 those are switches 2 and 6. The
    // clamp above keeps a last_solution of -1 from being used as an index.
    for (size_t i = 0; i < kSwitchCount; ++i) {
        if (used[i] != 0) continue;
        s_.switch_on[i] = 1;
        if (const std::optional<ObjectId> sw = host.find_object(switch_name(i + 1))) host.restart_anim(*sw);
    }
    play_numbered_sound(host, "switch");

    if (level_done) {
        s_.puzzle_phase = SwitchPhase::Complete;
        s_.step_time = kLevelEnd;
    } else {
        s_.puzzle_phase = SwitchPhase::Taking;
    }
}

void SwitchPuzzle::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);
    SceneBase& b = base_;

    if (b.round_over && b.message_time <= 0 && b.intro_time == 0 && !host.bars_request_pending() &&
        !host.item_popup_open() && !qj_walking(host))
        finish_puzzle_stage(b, host, "cbtrivt01", "cbload01");

    switch (s_.puzzle_phase) {
        case SwitchPhase::Revealing:
            reveal_step(host, dt_ms);
            break;
        case SwitchPhase::ArmMoving:
            arm_step(host, dt_ms);
            break;
        case SwitchPhase::Complete:
            // Zero doubles as the mark for already fired: the countdown is pinned to exactly 0
            // when it runs out, so the win is reported once although the phase stays Complete.
            if (s_.step_time != 0) {
                s_.step_time -= dt_ms * 0.001f;
                if (s_.step_time <= 0) {
                    s_.step_time = 0;
                    round_scene_on_win(b, host);
                }
            }
            break;
        case SwitchPhase::Taking:
            break;
    }
}

// Chains QJ's exit: when the walk to the end of the row is over the door and QJ's "door" animation
// start, and when that one ends he walks on to kDoorPosition.
void SwitchPuzzle::anim_ended(EngineHost& host, std::string_view actor, std::string_view name)
{
    if (!iequals(actor, "qj") || s_.puzzle_phase != SwitchPhase::Complete) return;
    const std::optional<ObjectId> qj = host.find_object("qj");
    if (!qj) return;
    if (iequals(name, "walk")) {
        const std::optional<ObjectId> door = host.find_object("door");
        // The walk through the door ends here as well; the frame test leaves the door alone then,
        // provided its animation has moved off frame 0.
        if (door && host.anim_frame(*door) == 0) {
            host.restart_anim(*door);
            host.play_char_anim(*qj, "door", 1.0f);
        }
    } else if (iequals(name, "door")) {
        qj_walk_to(host, *qj, kDoorPosition);
    }
}

void SwitchPuzzle::button_down(EngineHost& host, const InputEvent&)
{
    if (s_.puzzle_phase != SwitchPhase::Taking) return;
    dismiss_message(*this, host);
}

void SwitchPuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // button_down does not look at the event, so the -1, -1 position has no effect and the key
    // dismisses a message as a click does.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

bool SwitchPuzzle::finished() const
{
    // The 6 is the size of kSixArms and has to change with it.
    return base_.round == 2 && std::count(s_.arm_state.begin(), s_.arm_state.end(), ArmState::Done) == 6;
}

void SwitchPuzzle::on_win(EngineHost& host)
{
    round_scene_on_win(base_, host);
}

void SwitchPuzzle::finish(EngineHost& host, bool won)
{
    puzzle_finish(*this, host, won);
}

void SwitchPuzzle::next_level_behind_bars(EngineHost& host)
{
    // The level is rebuilt before the bars are asked to open, so that the change happens behind
    // them.
    setup_level(host);
    host.request_bars_open();
    show_end_message(base_, host, wrapping_add16(base_.round, 1), false);
}

void SwitchPuzzle::on_transition(EngineHost& host, uint32_t code)
{
    if (code == 2) next_level_behind_bars(host);
}

// Code 2 can come through this poll or through on_transition, and both lead to the same set-up.
// The request is returned unchanged for the caller.
int32_t SwitchPuzzle::poll_bars_request(EngineHost& host)
{
    const int32_t request = host.bars_request();
    if (request == 2) next_level_behind_bars(host);
    return request;
}

std::unique_ptr<SceneLogic> new_cbpuza01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<SwitchPuzzle>();
}

}  // namespace vask
