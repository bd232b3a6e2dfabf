/*
 * Plays a schedule of scripted inputs into the running frames and reports what is left over at the
 * end. The DebugInputs resource is the shared state: play_debug_input takes due entries out of it,
 * turns pointer and key inputs into button and cursor state, and queues world actions there.
 * send_debug_action later empties that queue with full access to the world. Presses made in one
 * frame are undone at the start of the next run of play_debug_input, so that system has to run
 * once per frame, ahead of the systems that read input.
 */
#include "engine/debug/input.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "base/arith.hpp"
#include "base/utf8_path.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/trace.hpp"
#include "engine/flow/steps.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/screens/window.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/screenshot.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

constexpr std::string_view kDebugInputLog = "vask::debug";

namespace in = debug_input;
namespace act = debug_action;

}  // namespace

DebugInputs schedule_debug_inputs(std::vector<TimedDebugInput> inputs)
{
    DebugInputs out;
    for (TimedDebugInput& t : inputs) {
        // Anchored inputs keep their command-line order because their clock time is unknown until
        // the anchor occurs, so there is nothing to sort them by yet.
        if (t.time.anchored)
            out.anchored.push_back(AnchoredDebugInput{std::move(t.time.scene), t.time.seconds, std::move(t.input)});
        else
            out.absolute.emplace_back(t.time.seconds, std::move(t.input));
    }
    // Stability matters for equal times: with a click and then a quit both at 5, the click fires
    // first and the quit follows a frame later.
    std::stable_sort(out.absolute.begin(), out.absolute.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

namespace {

// "Click(282, 270)@menu01+1.5", as the command line scheduled it.
std::string anchored_input_text(const AnchoredDebugInput& a)
{
    return fmt::format("{}@{}+{}", debug_input_text(a.input), a.scene, a.seconds);
}

// The next due input, taken out of the schedule; none when nothing is due yet.
std::optional<DebugInput> next_due_input(const World& world, DebugInputs& inputs, float clock)
{
    // Absolute inputs go first when both kinds are due, and they leave last_anchor alone, so they
    // do not shift the timing of "+seconds" inputs. An overdue entry is kept and fires on a later
    // call.
    if (!inputs.absolute.empty() && inputs.absolute.front().first <= clock) {
        DebugInput input = std::move(inputs.absolute.front().second);
        inputs.absolute.erase(inputs.absolute.begin());
        return input;
    }
    // Only the front of the queue is looked at: an anchored input that is still waiting holds back
    // all those behind it, even if their own scene has already started.
    if (inputs.anchored.empty()) return std::nullopt;
    AnchoredDebugInput& front = inputs.anchored.front();
    // With an empty scene the delay counts from the last anchored input. Before one has fired this
    // is 0, so a leading "+1.5" is due at clock 1.5.
    float anchor = inputs.last_anchor;
    if (!front.scene.empty()) {
        // An activation from before the previous anchored input fired belongs
        // to an earlier visit; the input waits for the next one.
        auto activated = activation_time(world, front.scene, inputs.last_anchor);
        if (!activated) {
            // Meant for the same visit more often than for a later one: say
            // why the run may never go on.
            if (!front.warned && activation_time(world, front.scene, 0.0f)) {
                // This function runs again every frame while the input waits; the flag limits the
                // warning to one line per input.
                front.warned = true;
                log_warn(kDebugInputLog,
                         "debug input {} waits for {} to start again: it started before the previous "
                         "scene-anchored input fired (to time it from the previous input instead, write @+{})",
                         anchored_input_text(front), front.scene, front.seconds);
            }
            return std::nullopt;
        }
        anchor = *activated;
    }
    if (anchor + front.seconds > clock) return std::nullopt;
    // The anchor is the clock of the frame that fired the input, not its due time. For a scene
    // started at 12.0, "+1.5" is due at 13.5; if the frame comes at 13.52, a following "+1" is due
    // at 14.52.
    inputs.last_anchor = clock;
    DebugInput input = std::move(inputs.anchored.front().input);
    inputs.anchored.pop_front();
    return input;
}

}  // namespace

namespace {

// Scripted points are in the 640 x 480 picture; the platform's own pointer
// follows them through the window's 4:3 viewport, so that interface buttons
// (the launcher's) answer scripted clicks as they answer the mouse.
void move_platform_cursor(World& world, float x, float y)
{
    auto* position = world.get_resource<CursorPosition>();
    const auto entity = primary_window(world);
    if (!position || !entity) return;
    const WindowResolution& res = world.get<const Window>(*entity).resolution;
    const auto vp = letterbox_viewport(res.physical_width, res.physical_height);
    if (!vp) return;
    const float sf = res.effective_scale_factor();
    // The viewport is in physical pixels and the cursor position in logical ones, hence the
    // division. With a viewport at (240, 0) of 1440 x 1080 and a scale factor of 2, the point
    // (320, 240) becomes (480, 270).
    position->position = glm::vec2((static_cast<float>(vp->x) + x / 640.0f * static_cast<float>(vp->width)) / sf,
                                   (static_cast<float>(vp->y) + y / 480.0f * static_cast<float>(vp->height)) / sf);
}

}  // namespace

void play_debug_input(World& world)
{
    auto& inputs = world.resource<DebugInputs>();
    auto& mouse = world.resource<ButtonInput<MouseButton>>();
    auto& keys = world.resource<ButtonInput<KeyCode>>();
    auto& cursor = world.resource<DebugCursor>();
    // Releasing comes before any new press, so the second of two clicks in successive frames is a
    // fresh press and not a button still held.
    if (inputs.release_left) {
        inputs.release_left = false;
        mouse.release(MouseButton::Left);
    }
    // The list is emptied here, before this frame's presses are added to it; they stay down until
    // the next run.
    for (KeyCode k : std::exchange(inputs.keys_to_release, {})) keys.release(k);
    const float clock = world.resource<const DebugClock>().seconds;

    // Two moves and two clicks, all due at 1.0 in that order, take two frames: both moves and the
    // first click now, the second click in the next. Stopping after a press gives it a frame of
    // its own before its release or another press.
    while (auto input = next_due_input(world, inputs, clock)) {
        log_info(kDebugInputLog, "debug input: {}", debug_input_text(*input));
        const bool go_on = std::visit(
            [&](auto& i) {
                using I = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<I, in::Click>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    mouse.press(MouseButton::Left);
                    inputs.release_left = true;
                } else if constexpr (std::is_same_v<I, in::Down>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    // Unlike a click, this does not set release_left: the button stays held across
                    // frames until an Up or a later click's release, which makes drags possible.
                    mouse.press(MouseButton::Left);
                } else if constexpr (std::is_same_v<I, in::Up>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    mouse.release(MouseButton::Left);
                } else if constexpr (std::is_same_v<I, in::Move>) {
                    cursor.point = std::pair(i.at.x, i.at.y);
                    move_platform_cursor(world, i.at.x, i.at.y);
                    return true;
                } else if constexpr (std::is_same_v<I, in::Key>) {
                    keys.press(i.key);
                    inputs.keys_to_release.push_back(i.key);
                } else if constexpr (std::is_same_v<I, in::Chord>) {
                    for (KeyCode k : i.keys) {
                        keys.press(k);
                        inputs.keys_to_release.push_back(k);
                    }
                } else {
                    // A world action also uses up the frame's one input, although it is only
                    // queued here.
                    inputs.actions.push_back(std::move(i.action));
                }
                return false;
            },
            *input);
        if (!go_on) return;
    }
}

namespace {

void resize_window(World& world, float width, float height)
{
    auto entity = primary_window(world);
    if (!entity) return;
    Window* window = world.find<Window>(*entity);
    if (!window) return;
    // The requested size is logical while the window stores physical pixels: 800 x 600 at a factor
    // of 1.5 becomes 1200 x 900.
    const float factor = window->resolution.effective_scale_factor();
    window->resolution.physical_width = saturating_cast<uint32_t>(width * factor);
    window->resolution.physical_height = saturating_cast<uint32_t>(height * factor);
}

}  // namespace

void send_debug_action(World& world)
{
    // The schedule may be absent, since this system is registered separately from
    // install_debug_inputs, which inserts it.
    auto* inputs = world.get_resource<DebugInputs>();
    if (!inputs || inputs->actions.empty()) return;
    // The queue is moved out first because the actions below may change the world freely; one
    // queued meanwhile would wait for the next call.
    const std::vector<DebugAction> actions = std::exchange(inputs->actions, {});
    for (const DebugAction& action : actions) {
        const std::string text = debug_action_text(action);
        log_info(kDebugInputLog, "debug action: {}", text);
        // Traced before it is carried out, so events the action causes come after it in the trace.
        trace_event(world, fmt::format("debug {}", text));
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, act::Win> || std::is_same_v<A, act::Lose>) {
                    call_scene_logic(world, [](SceneLogic& logic, EngineHost& host) {
                        logic.finish(host, std::is_same_v<A, act::Win>);
                    });
                } else if constexpr (std::is_same_v<A, act::Scroll>) {
                    call_scene_logic(world, [&](SceneLogic&, EngineHost& host) { host.queue_scroll(a.pixels); });
                } else if constexpr (std::is_same_v<A, act::Event>) {
                    run_flow_step(world, a.step);
                } else if constexpr (std::is_same_v<A, act::Shot>) {
                    request_screenshot(world, path_from_utf8(a.path));
                } else if constexpr (std::is_same_v<A, act::Quit>) {
                    // Only a message is written, so actions after the quit in this batch still
                    // run.
                    world.write_message(AppExit{0});
                } else if constexpr (std::is_same_v<A, act::Resize>) {
                    resize_window(world, a.width, a.height);
                }
            },
            action);
    }
}

std::vector<std::string> unfired_debug_inputs(const DebugInputs& inputs)
{
    auto is_quit = [](const DebugInput& input) {
        const auto* world = std::get_if<in::World>(&input);
        return world && std::holds_alternative<act::Quit>(world->action);
    };
    std::vector<std::string> out;
    for (const auto& [seconds, input] : inputs.absolute)
        if (!is_quit(input)) out.push_back(fmt::format("{}@{}", debug_input_text(input), seconds));
    for (const AnchoredDebugInput& a : inputs.anchored)
        if (!is_quit(a.input)) out.push_back(anchored_input_text(a));
    return out;
}

void report_unfired_debug_inputs(World& world)
{
    // Kept as a resource so that the reader's position and the flag last from one frame to the
    // next.
    struct Reader {
        MessageReader<AppExit> reader;
        bool reported = false;
    };
    auto& r = world.init_resource<Reader>();
    if (r.reported || r.reader.read_all(world).empty()) return;
    r.reported = true;
    const std::vector<std::string> unfired = unfired_debug_inputs(world.resource<const DebugInputs>());
    if (!unfired.empty()) log_warn(kDebugInputLog, "scripted inputs never fired: {}", fmt::join(unfired, "; "));
}

void install_debug_inputs(App& app, DebugInputs inputs)
{
    // play_debug_input and the report both require this resource, so it is inserted together with
    // them.
    app.insert_resource(std::move(inputs));
    app.add_systems(Last, system("report_unfired_debug_inputs", report_unfired_debug_inputs));
    // Running after the platform's input and before the interaction update lets interface buttons
    // see a scripted click in the frame it is played.
    app.add_systems(PreUpdate, system(frame::kPlayDebugInput, play_debug_input)
                                   .after(kCollectInput)
                                   .before(kUpdateInteractions)
                                   .before(frame::kReadMovieInput));
}

}  // namespace vask
