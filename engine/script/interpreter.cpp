/*
 * Carries out script commands on the world. step_script takes commands from the runner in order
 * and hands each to an Interpreter, whose overload for that command type acts on the world and
 * answers Go to continue at once or Stop to end the step. A command that takes time stores a wait
 * in the runner before it stops. Control flow is done by changing the runner's pc, which already
 * points past the current command while that command runs.
 */
#include "engine/script/interpreter.hpp"

#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/av/caption.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/trace.hpp"
#include "engine/flow/steps.hpp"
#include "engine/logic_debug/debug_forms.hpp"
#include "engine/scene/anim.hpp"
#include "engine/script/fade.hpp"
#include "engine/script/runner.hpp"
#include "engine/script/sounds.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/script_actors.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/world.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr std::string_view kInterpreterLog = "vask::script";

enum class Next : uint8_t {
    Go,    // the next command runs in this step
    Stop,  // the step ends here (a wait was set, or the script ended)
};

// An event is known by its own name in lower case, any other command by its position in the
// variant, so the table behind script_keyword has to follow the order of ScriptCommand's
// alternatives.
std::string command_keyword(const ScriptCommand& command)
{
    if (const auto* event = std::get_if<cmd::Event>(&command)) return to_ascii_lower(event->name);
    return std::string(script_keyword(command.index()));
}

// The commands that share the one template overload below. std::visit must accept every
// alternative, so a new command needs either a place here or an overload of its own, or the file
// does not compile.
template <class C>
concept ActorCommand =
    std::is_same_v<C, cmd::Anim> || std::is_same_v<C, cmd::StartAnim> || std::is_same_v<C, cmd::Rotate> ||
    std::is_same_v<C, cmd::Walk> || std::is_same_v<C, cmd::Run> || std::is_same_v<C, cmd::WalkGrid> ||
    std::is_same_v<C, cmd::StartWalk> || std::is_same_v<C, cmd::Climb> || std::is_same_v<C, cmd::MoveTo> ||
    std::is_same_v<C, cmd::Terrain> || std::is_same_v<C, cmd::Block> || std::is_same_v<C, cmd::Unblock>;

// The view points into the command's string and is good only while that command lives;
// step_script's copy outlives the visit.
std::optional<std::string_view> opt_view(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

// Carries out one command on the world for the runner.
class Interpreter {
public:
    // Built anew for each command, with the scene name held by value so that a command that
    // changes the scene cannot alter it midway.
    Interpreter(World& world, ScriptRunner& runner, std::string scene)
        : world_(world), r_(runner), host_(world), scene_(std::move(scene))
    {
    }

    // The new character must exist as a scene object or an actor; otherwise the runner keeps the
    // one it had.
    Next operator()(const cmd::SetChar& c)
    {
        const bool exists = host_.find_object_nth(c.character, 0).has_value() || actor_named(world_, c.character);
        if (exists) {
            r_.character = c.character;
            set_actor_sound_character(world_, c.character);
        } else {
            log_debug(kInterpreterLog, "script {}: setchar {}: no such object", r_.name, c.character);
        }
        return Next::Go;
    }

    Next operator()(const cmd::Caption& c) { return caption(c.voice, c.text_line, c.speaker, true); }
    Next operator()(const cmd::StartCaption& c) { return caption(c.voice, c.text_line, c.speaker, false); }

    // Restarts one or two animations and waits on those that were found. A missing name is only
    // logged, and with none found there is nothing to wait for, so the script goes on.
    Next operator()(const cmd::Anim2d& c)
    {
        std::vector<Entity> found;
        auto restart = [&](const std::string& name) {
            const auto e = find_named_entity(world_, name);
            if (!e) {
                log_warn(kInterpreterLog, "script {}: anim2d: no ANIM {}", r_.name, name);
                return;
            }
            if (auto* anim = world_.find<FrameAnim>(*e)) restart_frame_anim(*anim);
            found.push_back(*e);
        };
        restart(c.object);
        if (c.second) restart(*c.second);
        if (found.empty()) return Next::Go;
        return wait(waits::Anim2d{std::move(found)});
    }

    Next operator()(const cmd::PauseAnim& c)
    {
        if (const auto e = find_named_entity(world_, c.object)) {
            if (auto* anim = world_.find<FrameAnim>(*e)) anim->playing = false;
        }
        return Next::Go;
    }

    Next operator()(const cmd::Fade& c)
    {
        const auto e = find_named_entity(world_, c.object);
        if (!e) return Next::Go;
        // Only sprites fade; anything else would never signal its end and the
        // script would wait for good.
        if (!world_.has<Sprite>(*e)) {
            log_debug(kInterpreterLog, "script {}: fade {}: not a sprite", r_.name, c.object);
            return Next::Go;
        }
        // A new Fade starts at step 0; fade_system signals "fade" when it reaches step 15, which
        // is what the script waits for.
        world_.insert(*e, Fade{});
        return wait(waits::Signal{});
    }

    // Scripts give seconds, the timer counts milliseconds: 2.5 becomes 2500.
    Next operator()(const cmd::Idle& c) { return wait(waits::Timer{c.seconds * 1000.0f}); }

    Next operator()(const cmd::NewWalk& c)
    {
        with_actor_world_set_name(world_, true, c.anim);
        return Next::Go;
    }
    Next operator()(const cmd::NewRun& c)
    {
        with_actor_world_set_name(world_, false, c.anim);
        return Next::Go;
    }

    Next operator()(const cmd::Scroll& c)
    {
        host_.queue_scroll(c.pixels);
        return wait(waits::Scroll{});
    }

    Next operator()(const cmd::Show& c) { return show(c.object, false); }
    Next operator()(const cmd::Hide& c) { return show(c.object, true); }

    Next operator()(const cmd::Clothing& c)
    {
        if (const auto object = host_.find_object_nth(c.character, 0))
            host_.set_char_model(*object, fmt::format("models\\people\\{}\\{}_model", c.character, c.outfit));
        return Next::Go;
    }

    Next operator()(const cmd::Sound& c)
    {
        r_.last_sound = play_named_sound(world_, c.sound, opt_view(c.character), opt_view(c.set));
        return Next::Go;
    }

    // Ends the step on both paths. It does not touch last_sound, so a later queued sound still
    // follows the last plain sound command.
    Next operator()(const cmd::SyncSound& c)
    {
        // Without a sound the script goes on at the next frame, not in this step.
        if (const auto e = play_named_sound(world_, c.sound, opt_view(c.character), opt_view(c.set)))
            set_script_wait(r_, world_, waits::Sound{*e});
        return Next::Stop;
    }

    // Lines a sound up behind the runner's last sound. It joins the channel that already follows
    // that sound, or opens a new one while the sound's entity is alive; with no last sound, or a
    // dead one, it plays at once. last_sound stays as it is, so several of these commands in a row
    // share one channel and keep their order.
    Next operator()(const cmd::QueueSound& c)
    {
        auto play_now = [&] { (void)play_named_sound(world_, c.sound, opt_view(c.character), opt_view(c.set)); };
        if (!r_.last_sound) {
            play_now();
            return Next::Go;
        }
        const Entity after = *r_.last_sound;
        QueuedSound request{c.sound, c.character, c.set};
        auto& channels = world_.resource<SoundQueue>().channels;
        for (SoundChannel& channel : channels) {
            if (channel.after == after) {
                channel.queue.push_back(std::move(request));
                return Next::Go;
            }
        }
        if (world_.is_alive(after)) {
            SoundChannel channel{{}, after, after};
            channel.queue.push_back(std::move(request));
            channels.push_back(std::move(channel));
        } else {
            play_now();
        }
        return Next::Go;
    }

    Next operator()(const cmd::Stop& c)
    {
        host_.stop_sound(c.sound);
        return Next::Go;
    }

    // "nextscene" only leaves a request for the coming scene, with a missing parameter taken as 0.
    // Letterbox and Black start without holding the script; the other kinds make it wait for a
    // signal.
    Next operator()(const cmd::Transition& c)
    {
        if (iequals(c.kind, "nextscene")) {
            request_opening_transition(world_, wrap16(c.param.value_or(0)));
            return Next::Go;
        }
        const std::optional<TransitionKind> kind = parse_transition_kind(c.kind);
        if (!kind) {
            // Nothing would ever signal its end, so the script goes on.
            log_warn(kInterpreterLog, "script {}: unknown transition {}", r_.name, c.kind);
            return Next::Go;
        }
        start_transition(world_, *kind);
        if (*kind == TransitionKind::Letterbox || *kind == TransitionKind::Black) return Next::Go;
        // A transition that is not active has no end to signal, and waiting on it could hold the
        // script for good.
        if (!transition_active(world_)) {
            log_warn(kInterpreterLog, "script {}: transition {} did not start", r_.name, c.kind);
            return Next::Go;
        }
        return wait(waits::Signal{});
    }

    // "next" is worked out from the current scene's name, and "dummy" stands for the runner's
    // return scene. Without a return scene the name is passed on as written. The script itself
    // continues in this step.
    Next operator()(const cmd::Scene& c)
    {
        std::string target = c.name;
        if (iequals(c.name, "next"))
            target = next_name(scene_);
        else if (iequals(c.name, "dummy") && r_.return_scene)
            target = *r_.return_scene;
        flow_scene(world_, target);
        return Next::Go;
    }

    Next operator()(const cmd::Script& c)
    {
        // Only noted here, and the current script goes on; a second such command before the text
        // is taken replaces the first.
        world_.resource<PendingScript>().text = c.name;
        return Next::Go;
    }

    Next operator()(const cmd::Movie& c)
    {
        flow_movie(world_, c.name);
        return Next::Go;
    }

    Next operator()(const cmd::If& c)
    {
        // pc is already past this command, so one more step skips exactly the next one: an If at 4
        // runs with pc 5, and a false condition makes it 6. SkipIf does the same for a true
        // condition.
        if (!check_condition(world_, c.condition.raw)) ++r_.pc;
        return Next::Go;
    }
    Next operator()(const cmd::SkipIf& c)
    {
        if (check_condition(world_, c.condition.raw)) ++r_.pc;
        return Next::Go;
    }
    Next operator()(const cmd::ExitIf& c)
    {
        // A condition of one byte or none is never evaluated and never ends the script.
        if (c.condition.raw.size() < 2 || !check_condition(world_, c.condition.raw)) return Next::Go;
        finish_script(r_, world_);
        return Next::Stop;
    }

    Next operator()(const cmd::Loop&)
    {
        // The step goes on from the first command, so a loop without any wait is held back only by
        // the command limit in step_script.
        r_.pc = 0;
        return Next::Go;
    }
    Next operator()(const cmd::Unload&)
    {
        if (auto* state = world_.get_resource<GameState>()) state->unload_requested = true;
        return Next::Go;
    }
    Next operator()(const cmd::Blending& c)
    {
        world_.resource<ScriptBlending>().on = c.on;
        return Next::Go;
    }
    Next operator()(const cmd::Control& c)
    {
        // The runner's flag and the actor world's control are set together so that the two agree.
        r_.control = c.on;
        with_actor_world_set_control(world_, c.on);
        return Next::Go;
    }

    Next operator()(const cmd::Event& c)
    {
        // Rebuilds the step as one line, the name and then each argument after a space, which is
        // the form run_flow_step takes.
        std::string line = c.name;
        for (const std::string& arg : c.args) line += ' ' + arg;
        run_flow_step(world_, line);
        return Next::Go;
    }

    // The actor commands go to the actor world; Terrain, Block and Unblock act
    // on the world as a whole, the others on the runner's character.
    template <ActorCommand C>
    Next operator()(const C& c)
    {
        const ScriptCommand command{c};
        // Read before the command runs, so that reports the command itself brings about can be
        // told from earlier ones.
        const uint64_t seq = actor_report_seq(world_);
        // A runner without a character passes an empty name. An empty outcome means there were no
        // actors to act, and the script continues instead of waiting for a report.
        const auto outcome = run_actor_script_command(world_, command, r_.character.value_or(std::string()), seq);
        if (!outcome) {
            log_debug(kInterpreterLog, "script {}: no actors for {}", r_.name, debug_form(command));
            return Next::Go;
        }
        if (const auto* report = std::get_if<ActorReportWait>(&*outcome))
            return wait(waits::ActorReport{report->text, report->row, report->after, report->limit_s});
        if (std::holds_alternative<NextFrameWait>(*outcome)) return wait(waits::NextFrame{});
        return Next::Go;
    }

private:
    // Stores the wait and gives the Stop that must go with it; returning Go after setting a wait
    // would let the next command run too early.
    Next wait(ScriptWait w)
    {
        set_script_wait(r_, world_, std::move(w));
        return Next::Stop;
    }

    // The speaker is passed as the sound's set, not as its character. start_caption is also told
    // when no sound could be played, and a line number past the end of caption_lines gives an
    // empty text. Only the waiting form stops the script until a signal arrives.
    Next caption(const std::string& voice, uint32_t line, const std::string& speaker, bool waits_for_end)
    {
        const auto sound = play_named_sound(world_, voice, std::nullopt, speaker);
        const std::string text = line < r_.caption_lines.size() ? r_.caption_lines[line] : std::string();
        start_caption(world_, line, text, !sound, speaker);
        return waits_for_end ? wait(waits::Signal{}) : Next::Go;
    }

    // Acts on the first object of that name only; a missing one is logged and the script goes on.
    Next show(const std::string& name, bool hidden)
    {
        if (const auto object = host_.find_object_nth(name, 0))
            host_.set_object_hidden(*object, hidden);
        else
            log_debug(kInterpreterLog, "script {}: no object {}", r_.name, name);
        return Next::Go;
    }

    World& world_;
    ScriptRunner& r_;
    WorldEngine host_;
    std::string scene_;
};

}  // namespace

// Runs commands until one stops the step, the script ends or kCommandsPerStep is reached. At the
// limit pc stays where it is, so the next step picks up there and a script without waits cannot
// hold up the frame forever.
void step_script(World& world, ScriptRunner& runner)
{
    runner.stepped = true;
    for (int count = 0; count < kCommandsPerStep && !runner.done; ++count) {
        // Running past the last command is the normal end of a script; an empty script finishes
        // here on its first step.
        if (runner.pc >= runner.commands.size()) {
            finish_script(runner, world);
            return;
        }
        // A copy: a command may change the runner's own commands or pc.
        const ScriptCommand command = runner.commands[runner.pc];
        runner.keyword = command_keyword(command);
        // Advanced before the command runs, because the conditionals and Loop set pc relative to
        // this; advancing afterwards would make Loop restart at command 1.
        ++runner.pc;
        Interpreter interpreter(world, runner, world.resource<const CurrentScene>().name);
        if (std::visit(interpreter, command) == Next::Stop) {
            // One trace line per wait, so even a looping script's trace grows
            // only as fast as its waits end.
            if (!runner.done && !std::holds_alternative<waits::None>(runner.wait))
                trace_event(world, fmt::format("script {} waits: {}", runner.name, debug_form(command)));
            return;
        }
    }
}

}  // namespace vask
