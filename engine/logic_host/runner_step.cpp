// The per-frame logic step.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/actors/actor_click.hpp"
#include "engine/actors/actors.hpp"
#include "engine/av/transition.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/ui_requests.hpp"
#include "engine/files/start_options.hpp"
#include "engine/logic_debug/debug_forms.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/logic_host/scroll.hpp"
#include "engine/scene/click.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/sounds.hpp"
#include "engine/world_engine/view.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/player_calls.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr std::string_view kRunnerStepLog = "vask::logic_host";

// Keeps the transition-finished messages read once each across frames.
struct TransitionDoneReader {
    MessageReader<TransitionDone> reader;
};

// Each call takes the logic out afresh and puts it back, so consecutive steps of the frame need
// not pass it along. Without a logic, op is skipped silently; callers that need a result must set
// a default first.
template <class Op>
void call_logic(World& world, Op&& op)
{
    auto logic = take_scene_logic(world);
    if (!logic) return;
    WorldEngine host(world);
    op(*logic, static_cast<EngineHost&>(host));
    put_scene_logic(world, std::move(logic));
}

// Runs a handler and tells whether it left the players alone (took no actor
// world, pressed no player key).
template <class Op>
bool leaves_players_alone(World& world, Op&& op)
{
    // Counts are compared rather than return values. If they go from (7, 2) to (8, 2), the handler
    // took the actor world once and the default player action is dropped.
    const auto before = actor_world_call_counts(world);
    op();
    return actor_world_call_counts(world) == before;
}

int32_t whole(float v)
{
    // Cuts towards zero, so -1.5 becomes -1, and holds values outside the int32 range at its
    // limits.
    return saturating_cast<int32_t>(v);
}

// ---- the actor output ----

void first_pass(World& world, std::vector<ActorOutput> queue, bool has_logic, std::vector<ActorOutput>& second)
{
    // Sorts the actors' output into work done now and work for the logic. Script commands,
    // arrivals and approaches are carried out here in queue order. Actor events are recorded here
    // and also set aside when there is a logic; ended animations, robot calls and player calls are
    // only set aside for second_pass.
    for (ActorOutput& out : queue) {
        std::visit(
            [&](auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, ActorOutput::Command>) {
                    WorldEngine host(world);
                    if (const auto* show = std::get_if<cmd::Show>(&v.command)) {
                        // Acts on the first object found under that name; a name that matches
                        // nothing is ignored.
                        if (auto id = host.find_object_nth(show->object, 0)) host.set_object_hidden(*id, false);
                    } else if (const auto* hide = std::get_if<cmd::Hide>(&v.command)) {
                        if (auto id = host.find_object_nth(hide->object, 0)) host.set_object_hidden(*id, true);
                    } else if (const auto* set = std::get_if<cmd::SetChar>(&v.command)) {
                        // Later sounds in the same queue that name no bank use this character, so
                        // the commands must run in the order they were queued.
                        if (ActorWorld* actors = actor_world_mut(world)) actors->character = set->character;
                    } else if (const auto* ev = std::get_if<cmd::Event>(&v.command)) {
                        // Builds one flow line with spaces between the parts: the name "open" with
                        // arguments "door" and "2" queues "open door 2".
                        std::string line = ev->name;
                        for (const std::string& arg : ev->args) line += " " + arg;
                        host.queue_flow_step(line);
                    } else if (v.command.index() >= 22 && v.command.index() <= 24) {
                        // Sound, SyncSound and QueueSound alike: at once, no waiting.
                        const auto [sound, bank] = std::visit(
                            [](const auto& c) -> std::pair<std::string, std::optional<std::string>> {
                                using C = std::decay_t<decltype(c)>;
                                // The index range 22 to 24 tested above relies on the order of the
                                // types in the command variant. If that order changes, the range
                                // must follow, or another command lands here and yields an empty
                                // sound name.
                                if constexpr (std::is_same_v<C, cmd::Sound> || std::is_same_v<C, cmd::SyncSound> ||
                                              std::is_same_v<C, cmd::QueueSound>)
                                    return {c.sound, c.character};
                                else
                                    return {};
                            },
                            v.command);
                        // Without a bank of its own, the sound comes from the character a
                        // setchar named; the empty name falls back to the scene's banks.
                        const ActorWorld* actors = actor_world_ref(world);
                        const std::string fallback = actors ? actors->character : std::string();
                        play_logic_sound(world, sound, bank ? *bank : fallback, false);
                    } else {
                        log_debug(kRunnerStepLog, "actor {}: script command {} not run", v.row, debug_form(v.command));
                    }
                } else if constexpr (std::is_same_v<T, ActorOutput::ActorEvent>) {
                    // Recorded before the event is set aside, because the move below empties `out`
                    // and `v` refers into it.
                    report_actor_event(world.resource<ActorWorldSlot>(), v.row, v.event);
                    // Scenes that wait on a walk or a turn hear of it as well.
                    if (has_logic) second.push_back(std::move(out));
                } else if constexpr (std::is_same_v<T, ActorOutput::Arrived>) {
                    // On arrival at an actor the line of the actor that was reached is run; a
                    // started approach runs the line of the reporting actor itself.
                    if (v.target.kind == WalkTarget::Kind::Actor)
                        run_object_line(world, static_cast<size_t>(v.target.row), true);
                    else
                        log_debug(kRunnerStepLog, "actor {} reached {}", v.row, debug_form(v.target));
                } else if constexpr (std::is_same_v<T, ActorOutput::ApproachStarted>) {
                    run_object_line(world, v.row, true);
                } else {
                    second.push_back(std::move(out));  // AnimEnded, Robot, Player
                }
            },
            out.value);
    }
}

// A char mover's arrival reports "walk" twice in one batch: as an actor event
// and as its ended walk animation. Scenes count arrivals (the bowler's walk
// back is a ball rolled), so the event with such a twin stays in the report
// log only.
bool has_ended_twin(const std::vector<ActorOutput>& batch, const ActorOutput::ActorEvent& event)
{
    // A twin has the same row and the same name in any letter case: "Walk" on row 3 matches "walk"
    // on row 3 but not on row 4.
    return std::any_of(batch.begin(), batch.end(), [&](const ActorOutput& out) {
        const auto* ended = std::get_if<ActorOutput::AnimEnded>(&out.value);
        return ended && ended->row == event.row && iequals(ended->anim, event.event);
    });
}

void second_pass(World& world, std::vector<ActorOutput>& set_aside)
{
    if (set_aside.empty()) return;
    // Checked here because call_logic would skip the batch without a word; this way the dropped
    // count is logged.
    if (!scene_logic_present(world)) {
        log_debug(kRunnerStepLog, "{} actor events without a scene logic", set_aside.size());
        return;
    }
    // The whole batch is handed over in one call, in queue order. The slot is empty meanwhile, so
    // engine code set off by one event cannot enter the logic again.
    call_logic(world, [&](SceneLogic& logic, EngineHost& host) {
        for (const ActorOutput& out : set_aside) {
            if (const auto* ended = std::get_if<ActorOutput::AnimEnded>(&out.value)) {
                logic.anim_ended(host, ended->actor, ended->anim);
            } else if (const auto* event = std::get_if<ActorOutput::ActorEvent>(&out.value)) {
                // The search covers the whole batch, so the event is dropped whether its twin
                // comes before or after it.
                if (has_ended_twin(set_aside, *event)) continue;
                // Fetched again for each event, since the handler of an earlier one may have
                // changed the actor world. A row past the end then gives an empty name.
                const ActorWorld* actors = actor_world_ref(world);
                const std::string name =
                    actors && event->row < actors->actors.size() ? actors->actors[event->row].name : std::string();
                logic.anim_ended(host, name, event->event);
            } else if (const auto* robot = std::get_if<ActorOutput::Robot>(&out.value)) {
                log_debug(kRunnerStepLog, "robot call {} not handled by this logic", debug_form(robot->call));
            } else if (const auto* player = std::get_if<ActorOutput::Player>(&out.value)) {
                if (!apply_player_call(logic, host, player->call))
                    log_debug(kRunnerStepLog, "player call {} not handled by this logic", debug_form(player->call));
            }
        }
    });
}

void trace_actors(World& world, float elapsed)
{
    const CurrentScene& scene = world.resource<const CurrentScene>();
    std::string forms;
    world.query<const FormMotion, const SceneObject>().each([&](const FormMotion&, const SceneObject& o) {
        // Lists forms whose top edge lies strictly inside the 480-high view: with view_y 100, tops
        // between 100 and 580.
        if (!(o.rect[1] > scene.view_y && o.rect[1] < scene.view_y + 480.0f)) return;
        forms += fmt::format("{}({:.0f},{:.0f})", forms.empty() ? "" : " ", o.rect[0], o.rect[1]);
    });
    if (!forms.empty()) log_info(kRunnerStepLog, "t={:.1f} forms {}", elapsed, forms);
    if (const ActorWorld* actors = actor_world_ref(world)) {
        const std::vector<std::string> parts = actor_trace_line(actors->actors);
        std::string joined;
        for (const std::string& p : parts) joined += (joined.empty() ? "" : " | ") + p;
        log_info(kRunnerStepLog, "t={:.1f} scroll=({:.0f},{:.0f}) {}", elapsed, scene.view_x, scene.view_y, joined);
    }
}

// Copies of the frame's input, taken once before the dispatch.
struct FrameInput {
    std::vector<MouseButton> mouse_pressed, mouse_released;
    std::vector<KeyCode> keys_pressed, keys_released;
    bool up_held = false, down_held = false;
};

// Offers the frame's input to the logic in a fixed order: movement, left press, left release, keys
// down, keys up. Movement and clicks go on to the players only when the logic's handler left them
// alone; keys go to the logic alone. Without a logic nothing is dispatched, not even to the
// players.
void dispatch_input(World& world, const UiInputGate& gate, const FrameInput& input, bool moved,
                    std::pair<float, float> pointer)
{
    auto logic = take_scene_logic(world);
    if (!logic) return;
    WorldEngine host(world);
    // The logic gets whole pixels, while the players' clicks below keep the fractions.
    const int32_t ix = whole(pointer.first), iy = whole(pointer.second);
    const auto has = [](const std::vector<MouseButton>& v, MouseButton b) {
        return std::find(v.begin(), v.end(), b) != v.end();
    };
    // Repeated before each handler that follows, because the one before may have changed lives,
    // times or flags which the actors' controllers read from their copy.
    hand_over_scene_state(world, *logic);
    // The test of `moved` comes first, so without movement pointer_moved is not called at all.
    if (moved && leaves_players_alone(world, [&] { logic->pointer_moved(host, ix, iy); }))
        with_actor_world_steer(world, ix, iy);
    // The press depends on scene_click and the release on scene_idle, so the logic can get one
    // without the other.
    if (has(input.mouse_pressed, MouseButton::Left) && gate.scene_click) {
        hand_over_scene_state(world, *logic);
        if (leaves_players_alone(world, [&] { logic->button_down(host, InputEvent{ix, iy, 0, 0}); }))
            with_actor_world_click_at(world, pointer.first, pointer.second);
    }
    if (has(input.mouse_released, MouseButton::Left) && gate.scene_idle) {
        hand_over_scene_state(world, *logic);
        if (leaves_players_alone(world, [&] { logic->button_up(host, InputEvent{ix, iy, 0, 0}); }))
            with_actor_world_alt_click(world, pointer.first, pointer.second);
    }
    if (gate.pointer_free) {
        for (const KeyCode key : input.keys_pressed) {
            // Escape has a character code but is held back from the logic here; keys without a
            // code are skipped as well.
            const auto c = key == KeyCode::Escape ? std::nullopt : key_char(key);
            if (!c) continue;
            hand_over_scene_state(world, *logic);
            logic->key_down(host, InputEvent{ix, iy, key == KeyCode::Enter ? kEnterKind : 0u, *c});
        }
        for (const KeyCode key : input.keys_released) {
            const auto c = key == KeyCode::Escape ? std::nullopt : key_char(key);
            if (!c) continue;
            hand_over_scene_state(world, *logic);
            logic->key_up(host, InputEvent{ix, iy, key == KeyCode::Enter ? kEnterKind : 0u, *c});
        }
    }
    // The actors are updated next, so they need what the last handler changed.
    hand_over_scene_state(world, *logic);
    put_scene_logic(world, std::move(logic));
}

}  // namespace

std::pair<uint32_t, uint32_t> actor_world_call_counts(World& world)
{
    const auto& slot = world.resource<const ActorWorldSlot>();
    return {slot.takes, slot.player_calls};
}

std::optional<std::pair<float, float>> cursor_logic_pos(World& world)
{
    return scene_pointer(world);
}

std::optional<uint32_t> key_char(KeyCode key)
{
    switch (key) {
        case KeyCode::Enter:
            return 13;
        case KeyCode::Space:
            return 32;
        case KeyCode::ArrowDown:
            return 9;
        case KeyCode::ArrowLeft:
            return 6;
        case KeyCode::ArrowRight:
            return 7;
        case KeyCode::ArrowUp:
            return 8;
        case KeyCode::Escape:
            return 27;
        default:
            break;
    }
    const std::string_view name = key_name(key);
    // The letter or digit follows the prefix: "KeyA" gives 97 and "Digit7" gives 55. The length
    // tests make sure that this character exists.
    if (name.size() > 3 && name.starts_with("Key")) return static_cast<uint32_t>(ascii_lower(name[3]));
    if (name.size() > 5 && name.starts_with("Digit")) return static_cast<uint32_t>(name[5]);
    return std::nullopt;
}

void apply_transition_requests(World& world)
{
    auto& half = world.resource<BarsHalfRequest>();
    if (half.value) {
        // Cleared before the transition starts, so one request starts one transition.
        half.value.reset();
        start_transition(world, TransitionKind::CloseHalf);
    }
    const BarsRequest request = world.resource<const BarsRequest>();
    // The request is copied and cleared first, so it is acted on once.
    world.resource<BarsRequest>() = BarsRequest{0, 0.0f};
    // Delay 0 marks a request. The state report written further down carries delay -1, so a report
    // left over from the last frame is not mistaken for an order to close or open.
    if (request.delay == 0.0f) {
        if (request.kind == 1) start_transition(world, TransitionKind::Close);
        if (request.kind == 3) start_transition(world, TransitionKind::Open);
    }
    // The codes are gathered first and handed over after reading has ended, so handlers do not run
    // in the middle of the message loop.
    std::vector<uint32_t> codes;
    if (world.is_message_registered<TransitionDone>())
        world.init_resource<TransitionDoneReader>().reader.for_each(
            world, [&](const TransitionDone& done) { codes.push_back(done.code); });
    // Must come before the on_transition calls: a handler may place a new request here, which has
    // to last until the next frame and would be overwritten by a later report.
    world.resource<BarsRequest>() = BarsRequest{world.resource<const TransitionBars>().bar_state, -1.0f};
    for (const uint32_t code : codes)
        call_logic(world, [&](SceneLogic& logic, EngineHost& host) { logic.on_transition(host, code); });
}

void hand_over_scene_state(World& world, const SceneLogic& logic)
{
    const auto [vx, vy] = view_offset(world);
    const auto& keys = world.resource<const ButtonInput<KeyCode>>();
    const SceneBase& b = logic.base();
    // The actors work from this copy, so a change in the logic's base stays unseen until the next
    // hand-over. Some fields change their name on the way: started becomes scripts_enabled,
    // game_over becomes hold and round_over becomes start_pending.
    SceneState state;
    state.intro_time = b.intro_time;
    state.powerup_time = b.powerup_time;
    state.powerup_kind = static_cast<uint16_t>(b.powerup);
    state.lives = b.lives;
    state.crossings = b.crossings;
    state.scripts_enabled = b.started;
    state.hold = b.game_over;
    state.start_pending = b.round_over;
    with_actor_world_controller_call(world, state, vx, vy, keys.pressed(KeyCode::ArrowUp),
                                     keys.pressed(KeyCode::ArrowDown));
}

// Runs one frame in a fixed order: transitions, ended animations and voices, scrolling, input,
// actors, logic, then the actors' output. The logic is taken out and put back for each step, so
// every step copes with an empty slot. Input comes before the updates so that it takes effect in
// the same frame, and the output comes last because both updates may add to it.
void update_logic_host(World& world)
{
    // 1-2: the transition hook runs whatever the interface does with the frame.
    const bool had_logic = scene_logic_present(world);
    const bool has_actors = actor_world_ref(world) != nullptr;
    // Copied, so all steps of the frame go by the same gate even if a handler opens a menu
    // meanwhile.
    const UiInputGate gate = world.resource<const UiInputGate>();
    // The last step sets this flag through the logic, so a scene without one must have it set
    // here, ahead of the early return.
    if (!had_logic) world.resource<ClickTaken>().taken = gate.busy != 0;
    apply_transition_requests(world);
    if (gate.menu_open || (!had_logic && !has_actors)) return;

    // 3-5: time, ended animations and voice lines.
    const auto& clock = world.resource<const Time<Virtual>>();
    // Milliseconds, capped at 100: a frame of 0.25 s counts as 100 and one of 0.016 s as 16, so a
    // long stall does not make things jump.
    const float dt = std::min(clock.delta_secs(), 0.1f) * 1000.0f;
    // Both in seconds and uncapped, for the trace. Its test holds in the first frame after each
    // half second: at 10.51 with a delta of 0.016 the remainder 0.01 is below the delta, and a
    // frame later 0.026 is not.
    const float elapsed = clock.elapsed_secs(), delta = clock.delta_secs();
    // Taken out of the queue before the logic hears of them, so endings caused by the handlers
    // wait for the next frame instead of changing the list being walked.
    std::vector<std::pair<std::string, std::string>> notices = std::move(world.resource<AnimEndQueue>().ended);
    world.resource<AnimEndQueue>().ended.clear();
    std::vector<std::string> ended_speakers;
    {
        auto& talkers = world.resource<Talkers>().lines;
        std::vector<std::pair<Entity, std::string>> kept;
        for (auto& line : talkers) {
            // A voice line is over once its entity is gone. The list is rebuilt before talk_ended
            // is called, so a handler can start a new line without disturbing this loop.
            if (world.is_alive(line.first))
                kept.push_back(std::move(line));
            else
                ended_speakers.push_back(std::move(line.second));
        }
        talkers = std::move(kept);
    }
    if (!notices.empty() || !ended_speakers.empty())
        call_logic(world, [&](SceneLogic& logic, EngineHost& host) {
            for (const auto& [actor, anim] : notices) logic.anim_ended(host, actor, anim);
            for (const std::string& speaker : ended_speakers) logic.talk_ended(host, speaker);
        });

    // 6-7: the pending scroll and the swinging objects, both held while the
    // logic freezes motion.
    const auto* slot = world.get_resource<const SceneLogicSlot>();
    // Read in place, without taking the logic out; a scene without logic is not frozen.
    const bool frozen = slot && slot->logic && slot->logic->motion_frozen();
    const float motion_time = frozen ? 0.0f : dt;
    // Called even with time 0 while frozen. The result is kept until after the updates, where
    // scroll_done is reported.
    const bool scroll_finished = step_scroll(world, motion_time);
    move_oscillating_objects(world, motion_time);

    // 8: the view's whole-pixel movement to the logic, the fraction kept.
    {
        auto& delta_pending = world.resource<ScrollDelta>();
        // With 2.7 pending, 2 is handed on and 0.7 stays; with -1.4, -1 goes and -0.4 stays. Slow
        // scrolls thus add up instead of being lost to rounding.
        const float tx = std::trunc(delta_pending.dx), ty = std::trunc(delta_pending.dy);
        delta_pending.dx -= tx;
        delta_pending.dy -= ty;
        if (tx != 0.0f || ty != 0.0f || std::isnan(tx) || std::isnan(ty)) {
            const int32_t ix = whole(tx), iy = whole(ty);
            // Starts as true so that the players are still scrolled in a scene without logic,
            // where the lambda does not run.
            bool players = true;
            call_logic(world, [&](SceneLogic& logic, EngineHost& host) {
                players = leaves_players_alone(world, [&] { logic.scroll_by(host, ix, iy); });
            });
            if (players) with_actor_world_scroll_players(world, ix, iy);
        }
    }

    // 9-11: the pointer, the typed keys and whether the pointer moved.
    const CurrentScene& scene = world.resource<const CurrentScene>();
    // Stands for no pointer, and is passed to the handlers like a real position.
    std::pair<float, float> pointer{-1.0f, -1.0f};
    // The pointer comes with the view offset included, which is taken off here: 700 under a view_x
    // of 200 becomes 500.
    if (const auto p = cursor_logic_pos(world)) pointer = {p->first - scene.view_x, p->second - scene.view_y};
    FrameInput input;
    {
        const auto& mouse = world.resource<const ButtonInput<MouseButton>>();
        const auto& keys = world.resource<const ButtonInput<KeyCode>>();
        input.mouse_pressed = mouse.get_just_pressed();
        input.mouse_released = mouse.get_just_released();
        input.keys_pressed = keys.get_just_pressed();
        input.keys_released = keys.get_just_released();
    }
    world.insert_resource(LogicCursor{pointer.first, pointer.second});
    auto& history = world.resource<KeyHistory>();
    for (const KeyCode key : input.keys_pressed) {
        const auto c = key_char(key);
        // Keeps the last two printable characters, the newest in the high byte: "a" then "b" goes
        // from 0x6100 to 0x6261. Enter, Escape and the arrows have codes below 32 and are left
        // out. Keys are noted here even when the gate keeps them from the logic.
        if (c && *c >= 32 && *c <= 126) history.keys = static_cast<uint16_t>((history.keys >> 8) | (*c << 8));
    }
    auto& last = world.resource<LastPointer>();
    const bool moved =
        gate.no_menu && !(last.point && last.point->first == pointer.first && last.point->second == pointer.second);
    // Stored even while the gate suppresses movement, so a move made in that time is not reported
    // afterwards.
    last.point = pointer;

    // 12: input to the scene logic, and what it leaves alone to the players.
    dispatch_input(world, gate, input, moved, pointer);

    // 13-14: the actors, then the scene logic.
    const auto [vx, vy] = view_offset(world);
    // The actors go first, so the logic's update sees their new state. They get the full dt even
    // while motion is frozen, since that zeroes only the scroll and the swinging objects.
    with_actor_world_update(world, vx, vy, dt);
    call_logic(world, [&](SceneLogic& logic, EngineHost& host) { logic.update(host, dt); });

    // 15-16: what the actors handed over this frame.
    if (ActorWorld* actors = actor_world_mut(world)) {
        // The queue is moved out before it is handled, so output added while handling it waits for
        // the next frame.
        std::vector<ActorOutput> queue = std::move(actors->output);
        actors->output.clear();
        std::vector<ActorOutput> second;
        // The logic's presence is asked again here, because the steps since the start of the frame
        // may have changed it.
        first_pass(world, std::move(queue), scene_logic_present(world), second);
        second_pass(world, second);
    }

    // 17: the trace, about twice a second.
    if (start_options(world).switches.actor_trace && std::fmod(elapsed, 0.5f) < delta) trace_actors(world, elapsed);

    // 18-19.
    if (scroll_finished) call_logic(world, [](SceneLogic& logic, EngineHost& host) { logic.scroll_done(host); });
    // Set last, after the handlers and updates that may change whether input is blocked.
    // click_actor runs after this step and depends on the answer.
    call_logic(world, [&](SceneLogic& logic, EngineHost& host) {
        world.resource<ClickTaken>().taken = logic.input_blocked(host) || gate.busy != 0;
    });
}

}  // namespace vask
