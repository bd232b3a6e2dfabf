// The per-frame logic step against a recording scene logic and a player that
// writes down what the runner hands it.
#include <algorithm>
#include <chrono>

#include "engine/av/transition.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/trace.hpp"
#include "engine/screens/ui.hpp"
#include "engine/world_engine/view.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/walker.hpp"
#include "platform/log.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"

namespace vask::test {
namespace {

using Calls = std::vector<std::string>;

class LogicStep : public LogicRunnerTest {};

TEST_F(LogicStep, hands_the_pointer_press_and_keys_in_order_but_never_escape_or_keys_without_a_character)
{
    install_logic();
    point(100, 50);
    queue(RawInput::mouse_down(MouseButton::Left));
    queue(RawInput::key_down(KeyCode::KeyA));
    queue(RawInput::key_down(KeyCode::F1));
    queue(RawInput::key_down(KeyCode::Enter));
    frame();
    // The pointer goes first, so the press and the keys already carry its position. F1 has no
    // character and is missing; the letter arrives as kind 0 with its character code 97, Enter as
    // kind 3 with 13. The update closes the frame.
    EXPECT_EQ(take_calls(true), (Calls{"pointer_moved(100, 50)", "button_down(100, 50, 0, 0)",
                                       "key_down(100, 50, 0, 97)", "key_down(100, 50, 3, 13)", "update(16)"}));

    queue(RawInput::mouse_up(MouseButton::Left));
    queue(RawInput::key_up(KeyCode::KeyA));
    frame();
    // The pointer has not moved since, so no further pointer_moved comes.
    EXPECT_EQ(take_calls(true), (Calls{"button_up(100, 50, 0, 0)", "key_up(100, 50, 0, 97)", "update(16)"}));

    // In a frame the interface answers Escape with the game menu, which holds
    // the logic's frame; the step itself never hands Escape over, even with
    // the keys let through.
    // The frame start that would forget the last frame's key marks is skipped.
    world().resource<ButtonInput<KeyCode>>().clear();
    world().resource<ButtonInput<KeyCode>>().press(KeyCode::Escape);
    world().resource<UiInputGate>() = UiInputGate{0, 1, 1, 1, 1, 0};
    update_logic_host(world());
    const Calls after_escape = take_calls();
    // Only key calls are looked for; whatever else the step reports does not matter here.
    EXPECT_TRUE(std::none_of(after_escape.begin(), after_escape.end(),
                             [](const std::string& c) { return c.starts_with("key_"); }));
}

TEST_F(LogicStep, a_long_frame_reaches_the_logic_as_100_ms)
{
    install_logic();
    world().resource<ManualClock>().step = std::chrono::milliseconds(250);
    frame();
    // There is a single update, so the 150 ms above the limit are dropped and not made up in the
    // same frame.
    EXPECT_EQ(take_calls(true), (Calls{"update(100)"}));
}

TEST_F(LogicStep, the_pointer_leaving_the_window_is_reported_once_as_minus_one)
{
    install_logic();
    point(5, 6);
    frame();
    world().resource<DebugCursor>().point.reset();
    frame();
    frame();
    // The last frame adds nothing, because the position is reported only when it differs from the
    // one before.
    EXPECT_EQ(take_calls(), (Calls{"pointer_moved(5, 6)", "pointer_moved(-1, -1)"}));
    EXPECT_EQ(world().resource<const LogicCursor>().x, -1.0f);
}

TEST_F(LogicStep, typed_printable_keys_shift_through_the_key_history)
{
    install_logic();
    queue(RawInput::key_down(KeyCode::KeyA));
    frame();
    queue(RawInput::key_down(KeyCode::KeyB));
    queue(RawInput::key_down(KeyCode::Enter));
    queue(RawInput::key_down(KeyCode::ArrowUp));
    frame();
    // The first key's 97 stands in the low byte and the later 98 in the byte above it: 97 + 98 x
    // 256 = 25185. Enter and the arrow key leave no trace.
    EXPECT_EQ(world().resource<const KeyHistory>().keys, 97 | (98 << 8));
}

// A pointer handler and whether the player may still follow the pointer once it has run.
struct HandlerCase {
    const char* name;
    std::function<void(EngineHost&)> handler;
    bool player_steered;
};

TEST_F(LogicStep, a_pointer_handler_that_takes_the_actor_world_keeps_the_player_from_steering)
{
    const std::vector<HandlerCase> cases = {
        {"plays a sound", [](EngineHost& host) { host.play_sound("x", "y", false); }, true},
        {"borrows the actors",
         [](EngineHost& host) {
             // Taking the world and giving it straight back is enough, even though nothing in it
             // was changed.
             if (auto w = host.take_actor_world()) host.put_actor_world(std::move(*w));
         },
         false},
        {"presses the action key", [](EngineHost& host) { host.player_action_key(); }, false},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogic& logic = install_logic();
        logic.on_pointer = c.handler;
        put_actors(actor_list(quiet_player()));
        point(70, 80);
        frame();
        world().resource<DebugCursor>().point = std::pair(71.0f, 80.0f);
        frame();
        // Looked up after the frames, because a handler may have moved the actor world out of the
        // slot and back.
        auto* hooks = player_hooks(*world().resource<ActorWorldSlot>().world->actors[0].controller);
        ASSERT_TRUE(hooks);
        // 71 is the pointer's last position; 320 remains when neither of the two moves has steered
        // the player.
        EXPECT_EQ(hooks->player_state().target_x, c.player_steered ? 71 : 320);
    }
}

TEST_F(LogicStep, whole_pixels_of_the_view_movement_reach_the_logic_and_the_fraction_stays)
{
    install_logic();
    world().resource<ScrollDelta>() = ScrollDelta{2.75f, -1.5f};
    frame();
    world().resource<ScrollDelta>().dx += 0.1f;
    frame();
    // Both parts are cut towards zero: 2.75 hands over 2 and keeps 0.75, -1.5 hands over -1 and
    // keeps -0.5. Adding 0.1 makes 0.85, still less than a pixel, so the second frame makes no
    // call.
    EXPECT_EQ(take_calls(), (Calls{"scroll_by(2, -1)"}));
    EXPECT_FLOAT_EQ(world().resource<const ScrollDelta>().dx, 0.85f);
    EXPECT_FLOAT_EQ(world().resource<const ScrollDelta>().dy, -0.5f);
}

class LogicScroll : public LogicRunnerTest {
protected:
    // Writes the background size and the view position straight into the current scene. A view_x
    // of 0 is the left bound.
    void wide_view(float view_x)
    {
        auto& scene = world().resource<CurrentScene>();
        scene.background_w = 1280;
        scene.background_h = 480;
        scene.view_x = view_x;
    }
};

TEST_F(LogicScroll, a_scroll_played_out_calls_scroll_done_in_its_last_frame_after_update)
{
    install_logic();
    wide_view(600);
    world().resource<PendingScroll>() = PendingScroll{10.0f, 0.5f, 0};
    frame();
    // 16 ms at 0.5 move 8 of the 10 pixels and leave 2 for the next frame. The view goes left,
    // which the logic gets as a positive dx, and it hears of the movement before its update.
    EXPECT_EQ(take_calls(true), (Calls{"scroll_by(8, 0)", "update(16)"}));
    frame();
    EXPECT_EQ(take_calls(true), (Calls{"scroll_by(2, 0)", "update(16)", "scroll_done"}));
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, 0.0f);
    EXPECT_EQ(world().resource<const CurrentScene>().view_x, 590.0f);
}

TEST_F(LogicScroll, frozen_motion_holds_a_pending_scroll_until_motion_resumes)
{
    // The copter's level scroll is queued while the round is still frozen; it
    // must wait for the round to start, not be dropped.
    RecordingLogic& logic = install_logic();
    logic.frozen = true;
    wide_view(600);
    world().resource<PendingScroll>() = PendingScroll{10.0f, 0.5f, 0};
    // Frozen motion stops the scroll but not the logic, which still gets its update in both
    // frames.
    frame(2);
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, 10.0f);
    EXPECT_EQ(world().resource<const CurrentScene>().view_x, 600.0f);
    logic.frozen = false;
    frame(2);
    EXPECT_EQ(take_calls(true), (Calls{"update(16)", "update(16)", "scroll_by(8, 0)", "update(16)", "scroll_by(2, 0)",
                                       "update(16)", "scroll_done"}));
    EXPECT_EQ(world().resource<const CurrentScene>().view_x, 590.0f);

    // Held at its bound it still waits, then ends in the first frame with time.
    logic.frozen = true;
    wide_view(0);
    world().resource<PendingScroll>() = PendingScroll{10.0f, 0.5f, 0};
    frame();
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, 10.0f);
    logic.frozen = false;
    frame();
    // No scroll_by appears: the view cannot go left of 0, so the 10 pixels are given up and only
    // the end is reported.
    EXPECT_EQ(take_calls(true), (Calls{"update(16)", "update(16)", "scroll_done"}));
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, 0.0f);
}

TEST_F(LogicScroll, a_paused_game_keeps_the_scroll_pending_and_goes_on_where_it_stood)
{
    install_logic();
    wide_view(600);
    world().resource<PendingScroll>() = PendingScroll{10.0f, 0.5f, 0};
    // A step of 0 ms is what a paused game looks like here; update is still called, with 0.
    world().resource<ManualClock>().step = std::chrono::milliseconds(0);
    frame(3);
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, 10.0f);
    EXPECT_EQ(world().resource<const CurrentScene>().view_x, 600.0f);
    world().resource<ManualClock>().step = std::chrono::milliseconds(16);
    frame(2);
    // After the pause the 10 pixels are played out as 8 and 2, just as they would have been
    // without it.
    EXPECT_EQ(take_calls(true), (Calls{"update(0)", "update(0)", "update(0)", "scroll_by(8, 0)", "update(16)",
                                       "scroll_by(2, 0)", "update(16)", "scroll_done"}));
}

TEST_F(LogicStep, bars_requests_start_the_transition_and_then_report_the_bars_state)
{
    install_logic();
    world().resource<BarsRequest>() = BarsRequest{1, 0.0f};
    frame();
    EXPECT_EQ(world().resource<const TransitionBars>().bar_state, 2);
    // After the step the request carries an answer: its kind equals the bars' state of 2, and the
    // delay is -1.
    EXPECT_EQ(world().resource<const BarsRequest>().kind, 2);
    EXPECT_EQ(world().resource<const BarsRequest>().delay, -1.0f);

    // A delayed request is dropped; a finished transition nobody waited for reaches the logic.
    world().resource<BarsRequest>() = BarsRequest{3, 0.5f};
    world().write_message(TransitionDone{3});
    frame();
    EXPECT_EQ(take_calls(), (Calls{"on_transition(3)"}));
    // The state is still 2, so the request of kind 3 with its delay has started nothing.
    EXPECT_EQ(world().resource<const TransitionBars>().bar_state, 2);
}

TEST_F(LogicStep, click_taken_follows_the_logic_and_without_one_the_interface)
{
    RecordingLogic& logic = install_logic();
    logic.blocked = true;
    frame();
    EXPECT_TRUE(world().resource<const ClickTaken>().taken);
    logic.blocked = false;
    frame();
    EXPECT_FALSE(world().resource<const ClickTaken>().taken);
    // The interface's busy flag as update_ui leaves it for the step.
    world().resource<UiInputGate>().busy = 1;
    update_logic_host(world());
    // The logic itself blocks nothing at this point, so the interface's flag alone is enough to
    // take the click.
    EXPECT_TRUE(world().resource<const ClickTaken>().taken);

    // Empties the slot, so the reference above must not be used from here on and the interface's
    // flag decides alone.
    take_scene_logic(world());
    world().resource<UiInputGate>().busy = 0;
    frame();
    EXPECT_FALSE(world().resource<const ClickTaken>().taken);
}

TEST_F(LogicStep, while_the_interface_holds_the_frame_only_the_transition_hook_runs)
{
    install_logic();
    Actor walker = quiet_player();
    // An active player and a moved pointer give the step something to do, so the short log shows
    // that it was held back.
    walker.active = true;
    put_actors(actor_list(std::move(walker)));
    // The interface's gate as update_ui leaves it for the step.
    world().resource<UiInputGate>().menu_open = 1;
    world().write_message(TransitionDone{2});
    point(10, 10);
    update_logic_host(world());
    update_logic_host(world());
    // Two steps ran, but the message is handed over once; neither pointer_moved nor update shows
    // up.
    EXPECT_EQ(take_calls(true), (Calls{"on_transition(2)"}));
}

TEST_F(LogicStep, ended_animations_and_voices_reach_the_logic_before_anything_else)
{
    install_logic();
    world().resource<AnimEndQueue>().ended = {{"qj", "wave"}, {"bob", "nod"}};
    // A despawned entity stands for a voice that has finished, a living one for a voice still
    // speaking.
    const Entity gone = world().spawn();
    world().despawn(gone);
    const Entity playing = world().spawn();
    world().resource<Talkers>().lines = {{gone, "qj"}, {playing, "bob"}};
    frame();
    // Animations come first, in the order of their queue, then the finished voice, and only then
    // the update.
    EXPECT_EQ(take_calls(true),
              (Calls{"anim_ended(qj, wave)", "anim_ended(bob, nod)", "talk_ended(qj)", "update(16)"}));
    // The reported line is taken off the list, so it is not reported again; bob's stays while its
    // entity lives.
    ASSERT_EQ(world().resource<const Talkers>().lines.size(), 1u);
    EXPECT_EQ(world().resource<const Talkers>().lines[0].second, "bob");
}

// ---- the actors' output ----

class ActorOutputTest : public LogicRunnerTest {
protected:
    // Puts an inactive bob into row 0, without a player, and gives the world these outputs as if
    // controllers had produced them; the next frame works them off. Every call starts a new actor
    // world, so nothing set by earlier outputs, such as the character's name, carries over.
    ActorWorld& queue_output(std::vector<ActorOutput> outputs)
    {
        Actor bob = new_actor(false, "CHAR", "bob");
        bob.active = false;  // its controller stays out of the way
        ActorWorld& w = put_actors(actor_list(std::move(bob)), false);
        w.output = std::move(outputs);
        return w;
    }
    std::vector<std::string> flow_steps_of_one_frame()
    {
        MessageReader<FlowStep> reader;
        // Marking older messages as read leaves only the steps written during this one frame.
        reader.mark_all_read(world());
        frame();
        std::vector<std::string> out;
        for (const FlowStep& s : reader.read_all(world())) out.push_back(s.text);
        return out;
    }
};

TEST_F(ActorOutputTest, events_become_flow_steps_and_other_script_commands_are_logged)
{
    LogCapture log(LogLevel::debug);
    queue_output({{ActorOutput::Command{cmd::Event{"script", {"trans3", "world01"}}, 0}},
                  {ActorOutput::Command{cmd::Walk{320.0f, 200.0f}, 0}}});
    // The event's name and its arguments are joined by spaces. The walk yields no flow step, only
    // the log line below.
    EXPECT_EQ(flow_steps_of_one_frame(), (Calls{"script trans3 world01"}));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::logic_host",
                             "actor 0: script command Walk { x: 320.0, y: 200.0 } not run"));
}

TEST_F(ActorOutputTest, a_sound_without_a_bank_plays_from_the_character_a_setchar_named)
{
    // Counts the sound entities of that name; a sound that was not found leaves none, which is how
    // the test tells that it did not play.
    const auto sounds_named = [&](std::string_view name) {
        size_t n = 0;
        world().query<const SoundName>().each([&](const SoundName& s) { n += s.name == name ? 1 : 0; });
        return n;
    };
    const cmd::Sound hello{"qjhello", std::nullopt, std::nullopt};
    // Before any setchar the scene's own banks have no such sound.
    queue_output({{ActorOutput::Command{hello, 0}}});
    frame();
    EXPECT_EQ(sounds_named("qjhello"), 0u);

    // Outputs are worked off in order, so the setchar has to stand before the sound that relies on
    // it.
    queue_output({{ActorOutput::Command{cmd::SetChar{"qj"}, 0}}, {ActorOutput::Command{hello, 0}}});
    frame();
    EXPECT_EQ(sounds_named("qjhello"), 1u);
    EXPECT_EQ(actor_world_ref(world())->character, "qj");
}

TEST_F(ActorOutputTest, reports_keep_the_last_64_and_reach_the_logic_as_actor_events)
{
    install_logic();
    std::vector<ActorOutput> events;
    // 65 events are one more than the log can hold.
    for (int i = 0; i < 65; ++i) events.push_back({ActorOutput::ActorEvent{"walk", 0}});
    queue_output(std::move(events));
    frame();
    const auto& reports = world().resource<const ActorWorldSlot>().reports;
    ASSERT_EQ(reports.size(), 64u);
    // Numbers start at 1 and the oldest report was pushed out, so the log runs from 2 to 65.
    EXPECT_EQ(reports.front().seq, 2u);
    EXPECT_EQ(reports.back().seq, 65u);
    const Calls calls = take_calls();
    // The limit is for the log alone: the logic still gets all 65 events, each with the name of
    // the actor in row 0.
    EXPECT_EQ(calls.size(), 65u);
    EXPECT_EQ(calls.front(), "anim_ended(bob, walk)");
}

TEST_F(ActorOutputTest, an_arrival_reaches_the_logic_once_though_a_char_mover_reports_it_twice)
{
    install_logic();
    Actor bob = new_actor(false, "CHAR", "bob");
    Actor ann = new_actor(true, "CHAR", "ann");
    bob.active = ann.active = false;
    ActorWorld& w = put_actors(actor_list(std::move(bob), std::move(ann)), false);
    WorldEngine host(world());
    CharController kind;
    // Bob's arrival: the events "walk", "walkgrid", "run" and his walk animation's end.
    char_walk_finished(w, host, 0);
    // Ann walks on a grid: her arrival is the events alone.
    walker_walk_finished(w, host, 1, kind);
    // An ended animation of another name leaves bob's "anim" event alone.
    w.output.push_back({ActorOutput::ActorEvent{"anim", 0}});
    w.output.push_back({ActorOutput::AnimEnded{"bob", "wave", 0}});
    frame();
    // Nine outputs make eight calls. Bob's event "walk" is left out because his ended animation of
    // that name reports the same arrival, so his "walk" comes after "run". Ann has no such
    // animation, and all three of her events go through.
    EXPECT_EQ(take_calls(), (Calls{"anim_ended(bob, walkgrid)", "anim_ended(bob, run)", "anim_ended(bob, walk)",
                                   "anim_ended(ann, walk)", "anim_ended(ann, walkgrid)", "anim_ended(ann, run)",
                                   "anim_ended(bob, anim)", "anim_ended(bob, wave)"}));
    // The report log keeps every event.
    EXPECT_EQ(world().resource<const ActorWorldSlot>().reports.size(), 7u);
}

TEST_F(ActorOutputTest, player_and_robot_calls_the_logic_leaves_are_logged_in_their_debug_form)
{
    install_logic();
    LogCapture log(LogLevel::debug);
    queue_output({{ActorOutput::Player{0, PlayerCall{PlayerCall::Score{}}}},
                  {ActorOutput::Player{0, PlayerCall{PlayerCall::SetField{3, 2.5f}}}},
                  {ActorOutput::Robot{0, RobotCall{RobotCall::FishCaught{120, 300}}}},
                  {ActorOutput::Arrived{0, WalkTarget::of_object(4)}}});
    frame();
    // RecordingLogic overrides nothing for these calls, so its base class settles which are
    // handled: the score leaves no such line, the field and the fish do.
    EXPECT_FALSE(log.contains(LogLevel::debug, "vask::logic_host", "player call Score"));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::logic_host",
                             "player call SetField { offset: 3, value: 2.5 } not handled by this logic"));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::logic_host",
                             "robot call FishCaught { x: 120, y: 300 } not handled by this logic"));
    // An arrival gets its own line, with the target in debug form.
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::logic_host", "actor 0 reached Object(4)"));
}

TEST_F(ActorOutputTest, without_a_scene_logic_set_aside_events_are_counted_once_per_frame)
{
    LogCapture log(LogLevel::debug);
    queue_output({{ActorOutput::AnimEnded{"bob", "wave", 0}},
                  {ActorOutput::Player{0, PlayerCall{PlayerCall::Win{}}}},
                  {ActorOutput::Robot{0, RobotCall{RobotCall::Removed{}}}},
                  {ActorOutput::ActorEvent{"walk", 0}}});
    frame();
    // The ended animation, the player call and the robot call are counted together in one message.
    // The fourth output is an actor event and goes into the report log instead, logic or not.
    EXPECT_EQ(log.count_text("3 actor events without a scene logic"), 1u);
    EXPECT_EQ(world().resource<const ActorWorldSlot>().reports.size(), 1u);
}

}  // namespace
}  // namespace vask::test
