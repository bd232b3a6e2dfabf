// The crate puzzle's scene: set-up, the order of each frame, clicks and keys,
// the three levels with their transitions, and the play-again question after
// a stuck attempt.
#include "logic/scenes/dgpuza01.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

bool message_showing(const SceneBase& b)
{
    return b.message_time > 0;
}

}  // namespace

CratePuzzle::CratePuzzle() : BasicSceneLogic(new_scene_base(3, 1)) {}

std::unique_ptr<SceneLogic> new_dgpuza01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<CratePuzzle>();
}

void CratePuzzle::enter(EngineHost& host)
{
    base_.game = 1;
    base_.round = 0;
    base_.area = 3;
    base_.show_score = true;
    s_.pushes = 0;
    setup_hud_icons(base_, host);
    for (std::string_view bank : {"booty", "dgpuza", "qj"}) host.load_sound_bank(bank);

    // The first object with state_one set is taken as the player. If there is none the optional
    // stays empty, so uses of it are guarded.
    s_.player.reset();
    for (const ObjectInfo& info : host.scene_objects()) {
        if (info.state_one) {
            s_.player = info.object;
            break;
        }
    }
    for (uint32_t i = 0; i < s_.crates.size(); ++i) s_.crates[i] = host.find_object_nth("crate01", i);
    // The fifth barrel is the second object named barrel03, hence index 1.
    s_.barrels = {host.find_object_nth("barrel01", 0), host.find_object_nth("barrel02", 0),
                  host.find_object_nth("barrel03", 0), host.find_object_nth("barrel04", 0),
                  host.find_object_nth("barrel03", 1)};

    // Asks for a new layout. A replay after a stuck attempt leaves the variant alone and so gets
    // the same board again.
    s_.layout_variant = -1;
    setup_crate_level(host);
    place_crate_pieces(host);

    s_.ask_again = false;
    s_.push_started = false;
    stop_moving();
    s_.pending_x = 0;
    s_.pending_y = 0;
    s_.level_start_score = 0;

    show_end_message(base_, host, 1, false);
    base_.item_slots = {6, 9, 10};
    if (s_.player) host.load_char_anim(*s_.player, "push");
}

// Ends the walk and any push but leaves a stored click in place; enter clears that itself.
void CratePuzzle::stop_moving()
{
    s_.walk_state = CrateWalk::Idle;
    s_.direction = kDirNone;
    s_.pushing = false;
    s_.pushed_crate.reset();
}

void CratePuzzle::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);

    // ask_again stays set until the question is answered, so the open-dialog test keeps it from
    // being shown anew each frame.
    if (s_.ask_again && !message_showing(base_) && base_.intro_time == 0 && !host.bars_request_pending() &&
        !host.dialog_open())
        host.show_dialog(host.generic_text(43));

    if (base_.round_over && !message_showing(base_) && base_.intro_time == 0 && !host.bars_request_pending() &&
        !host.item_popup_open()) {
        finish_puzzle_stage(base_, host, "dgtrivt01", "dgload01");
        // Round 1 or 2 after the finish means another level follows. NextLevel halts walking until
        // set_up_next_level returns the state to Idle.
        if (base_.round == 1 || base_.round == 2) {
            s_.walk_state = CrateWalk::NextLevel;
            return;
        }
    }

    switch (s_.walk_state) {
        // Steps begin once the player has finished turning, or at once when there is no player
        // object.
        case CrateWalk::Turning:
            if (s_.player && host.actor_turning(*s_.player)) break;
            begin_crate_steps(host);
            return;
        case CrateWalk::Falling:
            // A win leaves the state at Falling, so without this test the last crate would be
            // counted again each frame.
            if (!base_.round_over) {
                fall_finished(host);
                return;
            }
            break;
        case CrateWalk::Stepping:
            step_crate_walk(host, dt_ms);
            break;
        default:
            break;
    }

    // Carries out a click stored during a walk once the walk is over. Zero stands for no click,
    // and the pair is cleared first so that it runs once.
    if (s_.walk_state == CrateWalk::Idle && s_.pending_x != 0 && s_.pending_y != 0) {
        const int16_t x = s_.pending_x;
        const int16_t y = s_.pending_y;
        s_.pending_x = 0;
        s_.pending_y = 0;
        click_crate_board(host, x, y);
    }
}

// Waits for the fall animation, then counts the crate: the last one wins the
// level, any other leaves the board to be checked for stuck crates.
void CratePuzzle::fall_finished(EngineHost& host)
{
    if (s_.fall_object && host.anim_playing(*s_.fall_object)) return;
    const int16_t before = s_.fallen;
    s_.fallen = wrapping_add16(s_.fallen, 1);
    // A level needs round + 2 crates: in round 0 the win comes as the count goes from 1 to 2, in
    // round 2 from 3 to 4.
    if (before == base_.round + 1) {
        round_scene_on_win(base_, host);
        return;
    }
    if (base_.round < 3) {
        s_.walk_state = CrateWalk::Idle;
        check_dead_crates(host);
    }
}

void CratePuzzle::set_up_next_level(EngineHost& host)
{
    s_.layout_variant = -1;
    setup_crate_level(host);
    place_crate_pieces(host);
    stop_moving();
    // Points earned on earlier levels are kept when this level is replayed.
    s_.level_start_score = base_.score;
    host.request_bars_open();
    show_end_message(base_, host, static_cast<int16_t>(base_.round + 1), false);
}

void CratePuzzle::on_transition(EngineHost& host, uint32_t code)
{
    if (code == 2) set_up_next_level(host);
}

// Request 2 is dealt with here and reported as 0, so the caller does not see it; other requests
// pass through unchanged.
int32_t CratePuzzle::poll_bars_request(EngineHost& host)
{
    const int32_t request = host.bars_request();
    if (request != 2) return request;
    set_up_next_level(host);
    return 0;
}

void CratePuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    if (message_showing(base_) || base_.intro_time != 0 || host.bars_request_pending()) {
        dismiss_message(*this, host);
        return;
    }
    // A push under way cannot be redirected, so the click only dismisses a message. A mere turn is
    // dropped below and the click handled as if the player stood still.
    if (s_.push_started && s_.walk_state != CrateWalk::Idle) {
        dismiss_message(*this, host);
        return;
    }
    if (s_.walk_state == CrateWalk::Turning) s_.walk_state = CrateWalk::Idle;

    switch (s_.walk_state) {
        case CrateWalk::Idle:
            click_crate_board(host, event.x, event.y);
            // If the click set nothing in motion the player goes back to idle1, unless that is
            // already playing, so the animation does not jump to its start.
            if (s_.walk_state == CrateWalk::Idle && s_.player) {
                const std::optional<std::string> anim = host.char_anim_name(*s_.player);
                if (!anim || !iequals(*anim, "idle1")) host.play_char_anim(*s_.player, "idle1", 0.0f);
            }
            break;
        case CrateWalk::Stepping:
            // Cut the move at the next cell; the click is carried out on arrival.
            if (s_.steps_left >= 56) s_.steps_left %= 56;
            // Both counters drop whole cells of 56 and keep the part under way: 130 left becomes
            // 18, and exactly 56 becomes 0.
            if (s_.push_countdown >= 56) s_.push_countdown %= 56;
            s_.path.clear();
            s_.pushing = false;
            s_.pending_x = static_cast<int16_t>(event.x);
            s_.pending_y = static_cast<int16_t>(event.y);
            break;
        default:
            break;
    }
    dismiss_message(*this, host);
}

void CratePuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    const KeyStep step = scene_key_prelude(*this, host, event);
    if (step == KeyStep::IntroCut || step == KeyStep::MessageCleared) return;

    // Read before the action key is passed on as a click, since that click may change the request
    // and the arrow check below needs the earlier answer.
    const bool bars = host.bars_request_pending();
    if (step == KeyStep::Action) {
        host.player_action_key();
        button_down(host, InputEvent{-1, -1, event.kind, event.code});
    }
    if (bars || s_.walk_state != CrateWalk::Idle || base_.intro_time != 0) return;

    // An arrow may arrive as the event's kind or as its code; the kind wins when it lies in the
    // arrow range.
    const uint32_t key = event.kind >= kKeyLeft && event.kind <= kKeyDown ? event.kind : event.code;
    switch (key) {
        case kKeyLeft:
            arrow_crate_board(host, kDirLeft);
            break;
        case kKeyRight:
            arrow_crate_board(host, kDirRight);
            break;
        case kKeyUp:
            arrow_crate_board(host, kDirUp);
            break;
        case kKeyDown:
            arrow_crate_board(host, kDirDown);
            break;
        default:
            break;
    }
}

void CratePuzzle::on_win(EngineHost& host)
{
    round_scene_on_win(base_, host);
}

void CratePuzzle::finish(EngineHost& host, bool won)
{
    puzzle_finish(*this, host, won);
}

void CratePuzzle::good_reaction(EngineHost& host)
{
    host.play_sound("qjgood6", "qj", false);
}

void CratePuzzle::bad_reaction(EngineHost& host)
{
    host.play_sound("qjbad2", "qj", false);
}

// Play again after a stuck attempt: the same layout, the score of the level's
// start; the pushes made stay counted against the next crate.
void CratePuzzle::restart_with_comment(EngineHost& host)
{
    host.play_sound("qjgood6", "qj", false);
    s_.ask_again = false;
    setup_crate_level(host);
    place_crate_pieces(host);
    stop_moving();
    base_.score = s_.level_start_score;
}

void CratePuzzle::quit_with_comment(EngineHost& host)
{
    host.play_sound("qjbad2", "qj", false);
    // Cleared so that update does not put the question again while the script is waiting to run.
    s_.ask_again = false;
    host.queue_flow_step("script trans5 dgload01");
}

}  // namespace vask
