/*
 * Takes the pointer over an open dialog and turns a click into an answer. Hovering only moves the
 * highlight, while a click picks yes or no, closes the dialog and passes the answer to the first
 * taker in a fixed order: a question kind, then the open menu, then the scene logic. Text and kind
 * must be read from UiState before the dialog is closed, since they decide the route.
 */
#include "engine/screens/ui_answers.hpp"

#include "base/text.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/trace.hpp"
#include "engine/flow/answers.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/screens/ui.hpp"
#include "engine/screens/ui_dialog.hpp"
#include "engine/screens/ui_menu.hpp"
#include "engine/screens/ui_sounds.hpp"
#include "engine/state/users.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

void answer_yes(World& world)
{
    trace_event(world, "dialog yes");
    const UiState& ui = world.resource<const UiState>();
    const std::string text = ui.dialog_text.value_or(std::string{});
    // The kind counts only while a dialog is open; otherwise the answer falls through to the
    // takers below.
    const uint8_t kind = ui.dialog_text ? ui.dialog_kind : kNoQuestion;
    // Quitting and the intro movie say enough by themselves.
    const bool quiet = iequals(text, text_line(world, 41)) || iequals(text, text_line(world, 47));
    if (!quiet) play_click_sound(world);
    // Closed before the answer is carried out, so a dialog opened by the handler stays open.
    take_dialog_text(world);
    if (kind != kNoQuestion) {
        answer_question(world, kind, true);
    } else if (iequals(text, text_line(world, 47))) {
        world.write_message(FlowStep::script("movie"));
    } else if (menu_is_open(world)) {
        carry_out_menu_action(world);
    } else if (scene_logic_present(world)) {
        scene_logic_good_comment(world);
    } else if (current_scene_name(world) == "menu01") {
        request_quit(world);
    }
}

void answer_no(World& world)
{
    trace_event(world, "dialog no");
    play_click_sound(world);
    const UiState& ui = world.resource<const UiState>();
    const uint8_t kind = ui.dialog_text ? ui.dialog_kind : kNoQuestion;
    take_dialog_text(world);
    if (kind != kNoQuestion)
        answer_question(world, kind, false);
    else if (menu_is_open(world))
        request_menu_close(world);
    else if (scene_logic_present(world))
        scene_logic_bad_comment(world);
}

}  // namespace

void dialog_hover(World& world)
{
    UiState& ui = world.resource<UiState>();
    const uint16_t hit = dialog_button_at(world, ui.cursor_pos.first, ui.cursor_pos.second);
    if (!ui.dialog_text) return;
    const uint16_t before = ui.dialog_choice;
    ui.dialog_choice = hit;
    // Sounds only on reaching another button: 0 to 1 plays it, while staying on 0 or leaving to
    // kNoChoice is silent.
    if (hit != kNoChoice && hit != before) play_hover_sound(world);
}

void dialog_click(World& world)
{
    UiState& ui = world.resource<UiState>();
    ui.dialog_choice = kNoChoice;
    const uint16_t hit = dialog_button_at(world, ui.cursor_pos.first, ui.cursor_pos.second);
    if (hit == 0) answer_yes(world);
    if (hit == 1) answer_no(world);
}

}  // namespace vask
