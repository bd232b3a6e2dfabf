/*
 * Runs a drag-and-drop puzzle as a state machine held in s_.dress_state. Three sources push it
 * forward: update starts each round, polls the turn and times the pose; anim_ended reacts to the
 * ends of walks; button_up counts the right pieces and sends the character out. Tray slots, piece
 * numbers and outfit numbers are separate indexes: piece_numbers leads from slot to piece,
 * outfit_order from step to outfit, and kOutfits from outfit to its pieces. enter must run first,
 * since it looks up the scene objects and draws both orders.
 */
#include "logic/scenes/kfpuzb01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/shared.hpp"
#include "logic/scenes/tray.hpp"

namespace vask {

namespace {

// The pieces are values of piece_numbers, not tray slots. An outfit's row in kOutfits is its
// outfit number.
struct Outfit {
    std::array<int16_t, 3> pieces;
    std::string_view model;
    std::string_view hint;    // the character names the outfit it wants
    std::string_view reveal;  // said when it comes out in it
    std::string_view pose;    // empty: no pose animation
    float pose_seconds;
};

// Together the rows use piece numbers 0 to 14 once each, so completing all five fills every slot
// of placed, which finished tests. Row order matters: outfit 0 is the fixed first round, update
// plays a pose for rows 0 to 3, and the hint text is picked by row number plus 1.
constexpr std::array<Outfit, 5> kOutfits = {{
    {{0, 1, 2}, "models\\people\\qj\\outfitvd_model", "qjorderup", "qjpatties", "imback", 2.0f},
    {{12, 13, 14}, "models\\people\\qj\\outfitpi_model", "qjarrr2", "qjarrr", "lookaround", 2.0f},
    {{6, 7, 8}, "models\\people\\qj\\outfitry_model", "qjmurkmere2", "qjmurkmere", "point", 3.5f},
    {{9, 10, 11}, "models\\people\\qj\\outfitka_model", "qjkarate2", "qjkarate", "karatepose", 2.0f},
    {{3, 4, 5}, "models\\people\\qj\\outfitjf_model", "qjjellyfishing2", "qjjellyfishing", "", 2.0f},
}};

// One is drawn for a right piece, except the third of an outfit, which brings the character out
// instead.
constexpr std::array<std::string_view, 3> kGoodSounds = {"qjgood4", "qjgood7", "qjgood8"};
constexpr std::array<std::string_view, 3> kKfpuzb01MissSounds = {"H000N", "H000G", "H000F"};

// The cells of the scene's walk grid the character walks between.
constexpr int32_t kScreenCol = 17, kScreenRow = 12;
constexpr int32_t kBehindCol = 19, kBehindRow = 12;
constexpr int32_t kOutCol = 9, kOutRow = 10;
constexpr uint32_t kFacingFront = 5461;

// The fraction is dropped so the tray is laid out in whole pixels; an object without bounds counts
// as 0 wide.
int32_t truncated_width(const std::optional<ObjectRect>& r)
{
    return r ? saturating_cast<int32_t>(r->width) : 0;
}

// A missing object is skipped, so callers can pass the result of a lookup unchecked.
void hide_if_shown(EngineHost& host, const std::optional<ObjectId>& object)
{
    if (object && !host.object_hidden(*object)) host.set_object_hidden(*object, true);
}

// Restarts the animation even when the object is already shown, so a second right piece dropped
// soon after the first plays it from the start again.
void show_and_restart(EngineHost& host, const std::optional<ObjectId>& object)
{
    if (!object) return;
    if (host.object_hidden(*object)) host.set_object_hidden(*object, false);
    host.restart_anim(*object);
}

}  // namespace

DressingPuzzle::DressingPuzzle() : BasicSceneLogic(new_scene_base(1, 5)) {}

// The name, area and game arguments are ignored: the constructor fixes area 1 and game 5, and
// enter sets the same pair again.
std::unique_ptr<SceneLogic> new_kfpuzb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<DressingPuzzle>();
}

// outfit_step reaches 5 when the last outfit is done; the clamp to 4 then stays on the last entry
// instead of reading past outfit_order. The entry is clamped as well because callers index
// kOutfits with the result.
size_t DressingPuzzle::wanted_outfit() const
{
    const int16_t entry = s_.outfit_order[static_cast<size_t>(std::clamp<int16_t>(s_.outfit_step, 0, 4))];
    return static_cast<size_t>(std::clamp<int16_t>(entry, 0, 4));
}

size_t DressingPuzzle::tray_first() const
{
    // Adding 15 before the second remainder brings a negative start into 0..14: -1 gives -1 + 15 =
    // 14, and 17 gives 2.
    return static_cast<size_t>((s_.tray_start % 15 + 15) % 15);
}

// Goes from slot to piece number to object name, and the names count from 1: a slot holding piece
// 9 gives "gear10". A slot past the end gives none.
std::optional<ObjectId> DressingPuzzle::gear_object(EngineHost& host, size_t slot) const
{
    if (slot >= s_.piece_numbers.size()) return std::nullopt;
    return host.find_object(fmt::format("gear{}", s_.piece_numbers[slot] + 1));
}

std::vector<size_t> DressingPuzzle::gear_tray_slots() const
{
    return free_item_slots(static_cast<int16_t>(tray_first()), s_.placed, 0, 15);
}

std::optional<std::pair<size_t, ObjectId>> DressingPuzzle::gear_at(EngineHost& host, int32_t x, int32_t y) const
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    for (size_t k = 0; k < kTraySlots; ++k) {
        // Searches from the tray's first slot and wraps round, so where pieces overlap the one
        // nearer the start of the row wins.
        const size_t slot = (tray_first() + k) % kTraySlots;
        if (s_.placed[slot] != 0) continue;
        const std::optional<ObjectId> piece = gear_object(host, slot);
        if (!piece) continue;
        const LogicPos3 at = host.object_position(*piece).value_or(LogicPos3{});
        const ObjectRect size = host.object_bounds(*piece).value_or(ObjectRect{});
        // Pieces that did not fit in the row are hidden but still have a position, so they must be
        // passed over.
        if (host.object_hidden(*piece)) continue;
        if (at.x < px && px < at.x + size.width && at.y < py && py < at.y + size.height) return std::pair{slot, *piece};
    }
    return std::nullopt;
}

// Lays the unplaced pieces out from tray_first, as many as fit_tray allows, and hides the rest. It
// moves every shown piece to its place in the row, so it must not run while one is being dragged.
void DressingPuzzle::layout_gear_tray(EngineHost& host)
{
    std::vector<ObjectId> pieces;
    std::vector<int32_t> widths;
    for (size_t slot : gear_tray_slots()) {
        if (const std::optional<ObjectId> piece = gear_object(host, slot)) {
            pieces.push_back(*piece);
            widths.push_back(truncated_width(host.object_bounds(*piece)));
        }
    }
    const TrayFit fit = fit_tray(widths);
    // With everything in view there is nothing to scroll to, so the arrows go; this method does
    // not bring them back.
    if (fit.count == pieces.size()) {
        hide_if_shown(host, host.find_object("arrowleft"));
        hide_if_shown(host, host.find_object("arrowright"));
    }
    // Centres the row on a width of 640: a fit.width of 400 starts at x = 120, and a first piece
    // 100 wide puts the next at 220.
    int32_t x = (640 - fit.width) / 2;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i < fit.count) {
            host.set_actor_pos(pieces[i], static_cast<float>(x), 396.0f, 0.0f);
            host.set_object_hidden(pieces[i], false);
            x += widths[i];
        } else {
            host.set_object_hidden(pieces[i], true);
        }
    }
}

void DressingPuzzle::show_outfit_hint(EngineHost& host)
{
    clear_messages(base_);
    set_text_line(base_, host, 0, 1, 2, 5.0f);
    // Text 0 is common to all outfits, so outfit 0 uses text 1 and outfit 4 uses text 5.
    set_text_line(base_, host, wanted_outfit() + 1, 2, 2, 5.0f);
}

void DressingPuzzle::enter(EngineHost& host)
{
    s_.placed.fill(0);
    s_.held_piece.reset();
    s_.dragging = false;
    base_.area = 1;
    base_.game = 5;
    setup_hud_icons(base_, host);
    // Each draw is given the numbers already dealt to lower slots, which makes piece_numbers a
    // permutation of 0..14 with no piece dealt twice.
    for (size_t slot = 0; slot < s_.piece_numbers.size(); ++slot)
        s_.piece_numbers[slot] = draw_untaken(host, 15, std::span(s_.piece_numbers.data(), slot));
    s_.placed.fill(0);

    s_.character = host.find_object("qj");
    s_.screen_object = host.find_object("screen");
    s_.enter_anim = host.find_object("enter");
    s_.change_anim = host.find_object("change");
    s_.exit_anim = host.find_object("exit");
    s_.idle_anim = host.find_object("idle");
    host.load_sound_bank("qj");

    // Outfit 0 comes first; the other four follow in a random order.
    s_.outfit_order[0] = 0;
    // The span starts at entry 0, so outfit 0 counts as taken and the draws share out 1 to 4.
    for (size_t i = 1; i < s_.outfit_order.size(); ++i)
        s_.outfit_order[i] = draw_untaken(host, 5, std::span(s_.outfit_order.data(), i));

    s_.dress_state = DressState::Start;
    s_.outfit_step = 0;
    s_.correct_pieces = 0;
    s_.outfit_timer = 0;
    base_.last_item = -1;
    layout_gear_tray(host);
}

// Both callers test result_recorded first, so a game already recorded is not recorded again.
void DressingPuzzle::record_and_leave(EngineHost& host)
{
    check_high_score(base_, host);
    record_game_result(base_, host);
    host.queue_flow_step(host.game_var(0) != 0 ? "script trans2 kfbgt01" : "script trans3 kfload01");
}

void DressingPuzzle::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);

    // The states below wait while a piece is dragged or a message, the intro or a bars request is
    // active. ToScreen, Dressing and WalkingOut have no case because anim_ended and button_up move
    // them on.
    if (!s_.dragging && base_.message_time <= 0 && base_.intro_time == 0 && !host.bars_request_pending()) {
        switch (s_.dress_state) {
            case DressState::Start:
                s_.dress_state = DressState::ToScreen;
                if (s_.character) host.char_walk_grid(*s_.character, kScreenCol, kScreenRow);
                break;
            case DressState::TurningFront:
                if (s_.character && !host.actor_turning(*s_.character)) {
                    const size_t o = wanted_outfit();
                    s_.dress_state = DressState::Posing;
                    host.say_line(kOutfits[o].reveal, "kfpuzb", "qj");
                    s_.outfit_timer = kOutfits[o].pose_seconds;
                    const int16_t entry =
                        s_.outfit_order[static_cast<size_t>(std::clamp<int16_t>(s_.outfit_step, 0, 4))];
                    // Outfit 4 has no pose animation; its timer still runs, so the character
                    // stands for the same stage.
                    if (entry <= 3 && s_.character) host.play_char_anim(*s_.character, kOutfits[o].pose, 1.0f);
                }
                break;
            case DressState::Posing:
                if (s_.outfit_timer != 0) {
                    // The timer is in seconds and the frame time in milliseconds: a 50 ms frame
                    // takes off 0.05. Stopping at exactly 0 lets the test above end the wait, and
                    // the round closes on the next frame that gets here.
                    s_.outfit_timer = std::max(s_.outfit_timer - dt_ms / 1000.0f, 0.0f);
                    return;
                }
                s_.outfit_step = wrapping_add16(s_.outfit_step, 1);
                s_.correct_pieces = 0;
                // Clears the screen of the round's animations, so the next Dressing state begins
                // with the idle loop hidden, as show_idle_after_change needs.
                for (const auto& anim : {s_.enter_anim, s_.change_anim, s_.exit_anim, s_.idle_anim})
                    hide_if_shown(host, anim);
                if (finished()) {
                    // outfit_step has already been advanced, so after the fifth outfit it is 5 and
                    // the last one shown is entry 4.
                    const int32_t last = wrapping_sub16(s_.outfit_step, 1);
                    host.set_last_result(s_.outfit_order[static_cast<size_t>(std::clamp(last, 0, 4))]);
                    if (!base_.result_recorded) record_and_leave(host);
                    s_.dress_state = DressState::Done;
                } else {
                    s_.dress_state = DressState::Start;
                }
                break;
            default:
                break;
        }
    }

    // Stands outside the pause test above, so the idle loop also takes over during a drag or a
    // message.
    if (s_.dress_state == DressState::Dressing) show_idle_after_change(host);
}

// Once the "enter" or "change" animation has played, the idle loop takes over.
void DressingPuzzle::show_idle_after_change(EngineHost& host)
{
    if (s_.enter_anim && host.anim_playing(*s_.enter_anim)) return;
    if (s_.change_anim && host.anim_playing(*s_.change_anim)) return;
    // A visible idle loop means the switch has been made, which keeps it from restarting every
    // frame. button_up hides it again when a right piece lands.
    if (!s_.idle_anim || !host.object_hidden(*s_.idle_anim)) return;
    hide_if_shown(host, s_.enter_anim);
    hide_if_shown(host, s_.change_anim);
    host.set_object_hidden(*s_.idle_anim, false);
    host.restart_anim(*s_.idle_anim);
}

// Handles the character's finished walks; the state tells which walk it was, so it must be set
// before a walk starts.
void DressingPuzzle::anim_ended(EngineHost& host, std::string_view actor, std::string_view event)
{
    if (!iequals(actor, "qj") || !iequals(event, "walk") || !s_.character) return;
    if (s_.dress_state == DressState::ToScreen) {
        host.set_char_model(*s_.character, "");
        s_.dress_state = DressState::Dressing;
        show_and_restart(host, s_.enter_anim);
        set_text_line(base_, host, 0, 1, 2, 5.0f);
        set_text_line(base_, host, wanted_outfit() + 1, 2, 2, 5.0f);
        // The end of this second walk arrives in state Dressing, matches neither branch and is
        // ignored.
        host.char_walk_grid(*s_.character, kBehindCol, kBehindRow);
    } else if (s_.dress_state == DressState::WalkingOut) {
        // The turn reports no end here; update polls actor_turning in this state instead.
        s_.dress_state = DressState::TurningFront;
        host.char_turn_to(*s_.character, kFacingFront, 0.0f);
    }
}

void DressingPuzzle::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (s_.dragging) {
        if (s_.held_piece) host.drag_object(*s_.held_piece, x, y);
        return;
    }
    if (s_.dress_state != DressState::Dressing) return;
    const auto hit = gear_at(host, x, y);
    // Holds the piece number under the pointer, not its slot, with -1 for none.
    base_.last_item = hit ? s_.piece_numbers[hit->first] : int16_t{-1};
}

void DressingPuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    // Comes before the state test, so a click dismisses a message in any state.
    dismiss_message(*this, host);
    if (s_.dress_state != DressState::Dressing || s_.dragging) return;
    const auto hit = gear_at(host, event.x, event.y);
    if (!hit) return;
    const auto [slot, piece] = *hit;
    s_.held_piece = piece;
    host.grab_object(piece, event.x, event.y);
    host.play_sound("itemclick", "kfpuzb", false);
    s_.dragging = true;
    // The slot is kept beside the object because button_up needs it to find the piece number and
    // to mark placed.
    s_.held_slot = static_cast<int16_t>(slot);
    // Home must be read before the move to the front below, or the piece would return with z =
    // -400.
    const LogicPos3 home = host.object_position(piece).value_or(LogicPos3{});
    s_.home_x = home.x;
    s_.home_y = home.y;
    s_.home_z = home.z;
    host.set_actor_pos(piece, s_.home_x, s_.home_y, -400.0f);  // to the front
}

void DressingPuzzle::send_piece_home(EngineHost& host)
{
    // The exchange empties held_piece, so a second call does nothing.
    if (const std::optional<ObjectId> piece = std::exchange(s_.held_piece, std::nullopt)) {
        host.set_actor_pos(*piece, s_.home_x, s_.home_y, s_.home_z);
        host.grab_offset(*piece);
    }
}

void DressingPuzzle::button_up(EngineHost& host, const InputEvent& event)
{
    if (!s_.dragging) return;
    s_.dragging = false;
    base_.last_item = -1;
    // Tests the pointer, not the piece's outline, against a fixed rectangle with its edges
    // included. A release elsewhere is no mistake: the piece goes home without hint or sound.
    const bool on_screen = event.x >= 294 && event.x <= 594 && event.y >= 23 && event.y <= 308 &&
                           s_.dress_state == DressState::Dressing && s_.screen_object;
    if (!on_screen) {
        send_piece_home(host);
        return;
    }

    host.play_sound("dropclothes", "kfpuzb", false);
    const size_t slot = static_cast<size_t>(std::clamp<int16_t>(s_.held_slot, 0, 14));
    const Outfit& outfit = kOutfits[wanted_outfit()];
    const int16_t n = s_.piece_numbers[slot];
    // Pieces may come in any order. If outfit 3 is wanted, numbers 9, 10 and 11 are right whatever
    // slots they were dealt to.
    if (std::find(outfit.pieces.begin(), outfit.pieces.end(), n) == outfit.pieces.end()) {
        show_outfit_hint(host);
        host.play_sound(kKfpuzb01MissSounds[host.host_random() % kKfpuzb01MissSounds.size()], "qj", false);
        send_piece_home(host);
        return;
    }

    // Must be marked before layout_gear_tray runs, or the piece would still count as free and be
    // shown in the tray again.
    s_.placed[slot] = 1;
    if (const std::optional<ObjectId> piece = std::exchange(s_.held_piece, std::nullopt)) {
        host.grab_offset(*piece);
        host.set_object_hidden(*piece, true);
    }
    layout_gear_tray(host);
    s_.correct_pieces = wrapping_add16(s_.correct_pieces, 1);
    hide_if_shown(host, s_.idle_anim);
    // The third piece ends the round's dressing. The count is not reset here but in update, after
    // the pose.
    if (s_.correct_pieces == 3) {
        if (s_.character) host.set_char_model(*s_.character, outfit.model);
        show_and_restart(host, s_.exit_anim);
        // Set before the walk starts, so anim_ended takes its end for the walk out.
        s_.dress_state = DressState::WalkingOut;
        if (s_.character) host.char_walk_grid(*s_.character, kOutCol, kOutRow);
    } else {
        host.play_sound(kGoodSounds[host.host_random() % kGoodSounds.size()], "qj", false);
        show_and_restart(host, s_.change_anim);
    }
}

// Does what a release off the screen does, without looking at the pointer or the state.
void DressingPuzzle::cancel_drag(EngineHost& host)
{
    if (!s_.dragging) return;
    send_piece_home(host);
    s_.dragging = false;
    base_.last_item = -1;
}

// Function 1 shows and speaks the hint. Other numbers deal with the tray: 20 steps its start back
// and 30 forward, and neither has an effect while all unplaced pieces fit.
void DressingPuzzle::script_function(EngineHost& host, int32_t n, int32_t)
{
    if (n == 1) {
        show_outfit_hint(host);
        host.say_line(kOutfits[wanted_outfit()].hint, "qj", "qj");
        return;
    }
    int32_t total = 0;
    for (size_t slot = 0; slot < s_.placed.size(); ++slot) {
        if (s_.placed[slot] != 0) continue;
        const std::optional<ObjectId> piece = gear_object(host, slot);
        const int32_t w = piece ? truncated_width(host.object_bounds(*piece)) : 0;
        // Hidden pieces count too, since the question is whether the whole remainder would fit at
        // once.
        total += saturate_int<int16_t>(w);
    }
    if (total <= kTrayWidth) return;
    const auto placed = [&](size_t slot) { return s_.placed[slot] != 0; };
    if (n == 20) s_.tray_start = step_tray_start(s_.tray_start, -1, placed);
    if (n == 30) s_.tray_start = step_tray_start(s_.tray_start, 1, placed);
    layout_gear_tray(host);
}

void DressingPuzzle::layout_strip(EngineHost& host)
{
    layout_gear_tray(host);
}

void DressingPuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The tray row stands at y = 396, so the point (-1, -1) hits no piece there: the key can
    // dismiss a message but not pick anything up.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

void DressingPuzzle::key_up(EngineHost& host, const InputEvent& event)
{
    if (event.kind == kEnterKind || event.code == kKeySpace)
        button_up(host, InputEvent{-1, -1, event.kind, event.code});
}

bool DressingPuzzle::input_blocked(EngineHost& host)
{
    return s_.dragging || SceneLogic::input_blocked(host);
}

// Turns true as soon as the fifteenth piece lands, before the last walk, turn and pose; update
// asks after the pose, so these still play out.
bool DressingPuzzle::finished() const
{
    return std::all_of(s_.placed.begin(), s_.placed.end(), [](int16_t p) { return p != 0; });
}

void DressingPuzzle::on_win(EngineHost& host)
{
    // update may have recorded the result already when the last pose ended.
    if (!base_.result_recorded) record_and_leave(host);
}

}  // namespace vask
