// The interface's routing between dialog, menu and scene: the gate bytes it
// publishes, Escape, the yes/no answers and the game menu with its help page.
#include <fmt/format.h>

#include <functional>

#include "engine/logic_host/logic_slot.hpp"
#include "engine/screens/ui_dialog.hpp"
#include "engine/screens/ui_frame.hpp"
#include "engine/screens/ui_menu.hpp"
#include "engine/script/runner.hpp"
#include "engine/state/pause.hpp"
#include "platform/window.hpp"
#include "tests/engine/screens/ui_fixture.hpp"

namespace vask::test {
namespace {

using Lines = std::vector<std::string>;

// The trace lines of dialogs and flow steps.
Lines dialog_and_steps(const TraceCapture& trace)
{
    Lines out;
    // Dialog lines and flow steps are kept in one list, so comparing it also checks that an answer
    // comes before the step it causes.
    for (std::string& line : trace.lines())
        if (line.starts_with("dialog") || line.starts_with("event")) out.push_back(std::move(line));
    return out;
}

TEST_F(UiTest, the_gate_tells_the_scene_and_the_logic_what_the_interface_left_them)
{
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        bool press;
        UiInputGate want;  // menu_open, scene_click, scene_idle, no_menu, pointer_free, busy
        bool dialog_after;
    };
    const auto dialog = [](World& w) { show_dialog_text(w, "Sure?"); };
    const auto script = [](World& w) { w.insert_resource(ScriptStepping{}); };
    // A press changes only scene_click when nothing is open. A dialog under a script gives the
    // same bytes as the script alone, because the waiting dialog does not take the pointer.
    const Case cases[] = {
        {"nothing open, a press", {}, true, {0, 1, 1, 1, 1, 0}, false},
        {"nothing open", {}, false, {0, 0, 1, 1, 1, 0}, false},
        {"a dialog, a press beside its buttons", dialog, true, {0, 0, 0, 0, 0, 1}, true},
        {"a dialog while a script runs",
         [&](World& w) {
             dialog(w);
             script(w);
         },
         true,
         {0, 0, 0, 1, 1, 1},
         true},
        {"a script", script, true, {0, 0, 0, 1, 1, 1}, false},
        {"the menu", toggle_game_menu, true, {1, 0, 0, 0, 0, 1}, false},
        {"the menu closing this frame",
         [](World& w) {
             toggle_game_menu(w);
             // Opened and closed before the same frame: menu_open is already 0, yet the scene gets
             // neither the press nor idle time until the next frame.
             request_menu_close(w);
         },
         true,
         {0, 0, 0, 0, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the app, so no case inherits a menu, dialog or script from the one before. The
        // new world has no logic, which is why one is installed after this.
        SetUp();
        install_logic();  // with a logic a press under a script is not a skip
        if (c.setup) c.setup(world());
        if (c.press) {
            // The point misses the buttons, so an open dialog stays. The release is still queued
            // when the gate is read, which leaves the bytes of the press frame.
            click(600, 20);
        } else {
            frame();
        }
        EXPECT_EQ(gate(), c.want);
        EXPECT_EQ(ui().dialog_text.has_value(), c.dialog_after);
    }
}

TEST_F(UiTest, a_pointer_outside_the_picture_keeps_its_last_place_and_the_selection)
{
    install_logic();
    // The rows span x 285 to 354, and row 2 runs from y 225 to 255.
    point(320, 240);  // row 2
    // Lets the interface take in the pointer's place before Escape opens the menu.
    frame();
    key(KeyCode::Escape);
    ASSERT_TRUE(ui().menu);
    // An empty point means that the pointer is outside the picture, unlike a point that merely
    // misses the rows.
    world().resource<DebugCursor>().point.reset();
    frame(2);
    EXPECT_EQ(ui().cursor_pos, (std::pair{320.0f, 240.0f}));
    EXPECT_EQ(ui().menu->selected, 2);
}

TEST(UiEscapeTest, outside_game_scenes_escape_steps_back)
{
    // The first two letters carry over into the target, in lower case: "DGmgc02" leads to
    // "dgload01". An empty step means that Escape does nothing, also for a name too short to hold
    // such a prefix.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"menu01", "exit"},
        {"Menu02", "scene menu01"},
        {"menu03", "scene menu01"},
        {"world01", "scene menu01"},
        {"zrload01", "scene world01"},
        {"KFLOAD01", "scene world01"},
        {"zrmga01", "scene zrload01"},
        {"DGmgc02", "scene dgload01"},
        {"xyload", std::nullopt},
        {"abcd01", std::nullopt},
        {"z", std::nullopt},
    };
    for (const auto& [scene, step] : cases) {
        const auto got = escape_step(scene);
        // Both sides are optionals, so an unexpected step and an absent one fail the comparison
        // without reading an empty value.
        EXPECT_EQ(got ? std::optional<std::string>(got->written()) : std::nullopt, step) << scene;
    }
}

TEST_F(UiTest, losing_or_regaining_the_focus_restarts_the_logics_animations)
{
    install_logic();
    frame();
    (void)take_calls();
    // The message has to name the window it is about, so the app's own primary window is looked
    // up.
    const Entity window = *primary_window(world());
    // Losing comes first, so that regaining has a pause to lift. The logic is told both times, but
    // only the first leaves the focus bit set.
    for (const bool focused : {false, true}) {
        world().write_message(WindowFocused{window, focused});
        frame();
        EXPECT_EQ(take_calls(), (Lines{"resume_anims"})) << focused;
        EXPECT_EQ(world().resource<const PauseReasons>().bits & kPauseFocus, focused ? 0 : kPauseFocus);
    }
}

TEST_F(UiTest, escape_in_a_game_scene_opens_the_menu_over_the_paused_scene_and_closes_it_again)
{
    install_logic();
    point(320, 240);  // over row 2
    frame();
    key(KeyCode::Escape);
    ASSERT_TRUE(ui().menu);
    // The pointer already rests on row 2, so the menu opens with that row selected.
    EXPECT_EQ(ui().menu->selected, 2);
    EXPECT_EQ(ui().menu->items.size(), 5u);
    // Left, top, right, bottom: "Main menu" is 69 wide, (640 - 69) / 2 rounds down to 285, and the
    // row is 30 high.
    EXPECT_EQ(ui().menu->rows[4], (std::array<int32_t, 4>{285, 319, 354, 349}));
    EXPECT_NE(world().resource<const PauseReasons>().bits & kPauseMenu, 0);
    // Opening restarts the animations first and then drops a drag in progress; closing, further
    // down, only restarts the animations.
    EXPECT_EQ(take_calls(), (Lines{"resume_anims", "cancel_drag"}));
    frame();
    EXPECT_EQ(gate(), (UiInputGate{1, 0, 0, 0, 0, 1}));

    key(KeyCode::Escape);
    EXPECT_FALSE(ui().menu);
    EXPECT_EQ(world().resource<const PauseReasons>().bits & kPauseMenu, 0);
    EXPECT_EQ(take_calls(), (Lines{"resume_anims"}));

    // Without a logic (a menu scene) Escape leads back instead.
    take_scene_logic(world());
    TraceCapture trace(world());
    // The step is built from the scene's own area: "zrxx01" leads to "zrload01".
    key(KeyCode::Escape);
    EXPECT_FALSE(ui().menu);
    frame();  // the flow runs the step in the next frame
    EXPECT_EQ(dialog_and_steps(trace), (Lines{"event scene zrload01"}));
}

TEST_F(UiTest, the_arrow_keys_wrap_and_row_one_shows_the_help_page_until_any_key)
{
    install_logic();
    key(KeyCode::Escape);
    ASSERT_TRUE(ui().menu);
    // SetUp left the pointer beside the rows, so no row is selected yet and Enter has nothing to
    // confirm.
    EXPECT_EQ(ui().menu->selected, kNoChoice);
    key(KeyCode::Enter);  // nothing selected: nothing happens
    EXPECT_FALSE(ui().dialog_text);
    EXPECT_FALSE(ui().menu->image);

    std::vector<uint16_t> seen;
    // From no choice, up goes to row 0, up again wraps to 4, down wraps back to 0, and right moves
    // on to row 1 just as down would.
    for (const KeyCode k : {KeyCode::ArrowUp, KeyCode::ArrowUp, KeyCode::ArrowDown, KeyCode::ArrowRight}) {
        key(k);
        seen.push_back(ui().menu->selected);
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{0, 4, 0, 1}));

    TraceCapture trace(world());
    key(KeyCode::Space);
    ASSERT_TRUE(ui().menu->image);
    // The size of the "background" picture in "Sceneart/zrxx00.omt", the help page of area zr.
    EXPECT_EQ(ui().menu->image_size, (std::pair{640.0f, 480.0f}));
    frame();  // the flow runs the step in the next frame
    EXPECT_EQ(dialog_and_steps(trace), (Lines{"event script help2"}));
    EXPECT_TRUE(layout_menu_text(world()).first.empty());  // the page hides the rows

    key(KeyCode::Escape);  // Escape does not close the page
    ASSERT_TRUE(ui().menu);
    EXPECT_TRUE(ui().menu->image);
    key(KeyCode::KeyA);
    // Closing the page leads back to the menu, which stays open.
    ASSERT_TRUE(ui().menu);
    EXPECT_FALSE(ui().menu->image);
}

TEST_F(UiTest, a_confirmed_row_carries_out_its_action_and_the_menu_closes_either_way)
{
    struct Case {
        int row;
        bool yes;
        Lines lines;
    };
    const Case cases[] = {
        {2, true, {"dialog Restart?", "dialog yes", "event script trans6 zrxx01"}},
        {2, false, {"dialog Restart?", "dialog no"}},
        {3, true, {"dialog Leave?", "dialog yes", "event scene zrload01"}},
        {4, true, {"dialog Leave?", "dialog yes", "event scene menu01"}},
    };
    // Tops of the five rows. Ten pixels further down is well inside a 30 pixel row, so row 2 is
    // clicked at y 235.
    const int row_top[] = {133, 178, 225, 272, 319};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("row {} {}", c.row, c.yes ? "yes" : "no"));
        SetUp();
        install_logic();
        key(KeyCode::Escape);
        // Started after Escape and bound to this case's world, so it has to follow SetUp and holds
        // only what the clicks cause.
        TraceCapture trace(world());
        click(320, static_cast<float>(row_top[c.row] + 10));
        ASSERT_TRUE(ui().menu);
        EXPECT_EQ(ui().menu->pending, c.row);
        // The menu stays open but hidden while its question is up; `pending` remembers the row
        // that the answer belongs to.
        EXPECT_EQ(ui().menu->visible, 0);
        // 280 lies on "Yes" and 355 on "No"; y 270 is within the height of both buttons.
        click(c.yes ? 280.0f : 355.0f, 270);
        // The flow carries out the confirmed step one frame after the answer.
        frame();
        EXPECT_EQ(dialog_and_steps(trace), c.lines);
        EXPECT_FALSE(ui().menu);
        EXPECT_EQ(world().resource<const PauseReasons>().bits & kPauseMenu, 0);
    }
}

TEST_F(UiTest, answers_go_to_the_question_or_to_the_logic_that_asked)
{
    struct Case {
        const char* name;
        std::function<void(World&)> open;
        bool yes;
        Lines calls;
        bool quits;
    };
    const auto quit_question = [](World& w) { ask_question(w, 0); };
    // Goes through the request resource, as a dialog wanted by a logic does. The request stays set
    // until the answer, so the interface meets it again in each frame.
    const auto logic_dialog = [](World& w) { w.resource<UiRequest>().dialog_text = "Again?"; };
    const Case cases[] = {
        {"the quit question, yes", quit_question, true, {}, true},
        {"the quit question, no", quit_question, false, {}, false},
        {"the logic's dialog, yes", logic_dialog, true, {"restart_with_comment"}, false},
        {"the logic's dialog, no", logic_dialog, false, {"quit_with_comment"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        install_logic();
        TraceCapture trace(world());
        c.open(world());
        frame(3);
        ASSERT_TRUE(ui().dialog_text);
        EXPECT_EQ(dialog_and_steps(trace).size(), 1u);  // a repeated request is shown once
        click(c.yes ? 280.0f : 355.0f, 270);
        EXPECT_FALSE(ui().dialog_text);
        EXPECT_FALSE(world().resource<const UiRequest>().dialog_text);
        // The quit question never reaches the logic. Taking the calls also empties the list, which
        // outlives the app, for the next case.
        EXPECT_EQ(take_calls(), c.calls);
        EXPECT_EQ(app_->exit_code(), c.quits ? std::optional<int>(0) : std::nullopt);
    }
}

TEST_F(UiTest, the_buttons_are_hit_on_their_row_and_hovering_highlights_them)
{
    const std::tuple<float, float, uint16_t> points[] = {
        {280, 259, kNoChoice}, {280, 260, 0},         {280, 283, 0}, {280, 284, kNoChoice}, {269, 270, kNoChoice},
        {293, 270, 0},         {294, 270, kNoChoice}, {349, 270, 1}, {364, 270, 1},         {365, 270, kNoChoice},
    };
    // Goes by position alone, as no dialog is open yet. Far edges are outside: "Yes" covers x 270
    // to 293, "No" 349 to 364, and both y 260 to 283.
    for (const auto& [x, y, want] : points) EXPECT_EQ(dialog_button_at(world(), x, y), want) << x << "," << y;

    show_dialog_text(world(), "Sure?");
    std::vector<uint16_t> seen;
    const std::pair<float, float> moves[] = {{280, 270}, {355, 270}, {600, 20}};
    for (const auto& [x, y] : moves) {
        point(x, y);
        frame();
        // The choice is worked out again each frame, so moving off the buttons clears it.
        seen.push_back(ui().dialog_choice);
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{0, 1, kNoChoice}));
}

TEST_F(UiTest, leaving_the_scene_with_the_menu_open_ends_its_pause_and_clears_the_gate)
{
    install_logic();
    point(320, 240);
    frame();
    key(KeyCode::Escape);
    ASSERT_TRUE(ui().menu);
    // The menu is still open here, so leaving has to lift its pause itself; otherwise the bit
    // would stay set with no menu left to clear it.
    leave_scene(*app_);
    EXPECT_FALSE(ui().menu);
    EXPECT_EQ(world().resource<const PauseReasons>().bits & kPauseMenu, 0);
    EXPECT_EQ(gate(), UiInputGate{});
    // The pointer's last place is kept when the rest of the interface state is cleared.
    EXPECT_EQ(ui().cursor_pos, (std::pair{320.0f, 240.0f}));
}

}  // namespace
}  // namespace vask::test
