/*
 * Holds virtual time and playing sounds still while at least one pause reason is set as a bit in
 * PauseReasons. Focus messages set and clear the focus bit through pause_world and resume_world.
 * Sounds are not touched there: pause_audio_system compares the bits with the sinks on its own
 * run. init_pause creates the shared resource, so it has to come before the first pause.
 */
#include "engine/state/pause.hpp"

#include <vector>

#include "engine/core/hooks.hpp"
#include "engine/files/start_options.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/time.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

// The focus messages' cursor of focus_pause_system.
struct FocusReader {
    MessageReader<WindowFocused> reader;
};

}  // namespace

void init_pause(World& world)
{
    world.init_resource<PauseReasons>();
    world.init_resource<FocusReader>();
}

void pause_world(World& world, uint8_t bits)
{
    auto& reasons = world.resource<PauseReasons>();
    auto& time = world.resource<Time<Virtual>>();
    reasons.bits |= bits;
    time.pause();
}

void resume_world(World& world, uint8_t bits)
{
    auto& reasons = world.resource<PauseReasons>();
    auto& time = world.resource<Time<Virtual>>();
    // Time runs again only when the last reason goes: with bits 5 (focus and menu), resuming focus
    // leaves 4 and the world stays paused.
    reasons.bits = static_cast<uint8_t>(reasons.bits & ~bits);
    if (reasons.bits != 0) return;
    time.unpause();
}

void focus_pause_system(World& world)
{
    if (!world.is_message_registered<WindowFocused>()) return;
    std::vector<bool> flags;
    auto& reader = world.init_resource<FocusReader>().reader;
    // Collected first, so that the hook and the state changes below run after the reading is over,
    // and read even when the option turns focus pausing off.
    reader.for_each(world, [&](const WindowFocused& m) { flags.push_back(m.focused); });
    if (flags.empty() || start_options(world).command_line.no_focus_pause) return;
    for (bool focused : flags) {
        if (!is_playing(world)) {
            // Regaining the focus ends a focus pause in any state: a pause that
            // began while playing must not outlive the focus loss because a
            // movie or a scene change left Playing meanwhile.
            auto* state = world.get_resource<GameState>();
            if (focused && state && state->focus_pause != 0) {
                state->focus_pause = 0;
                resume_world(world, kPauseFocus);
            }
            continue;
        }
        // Skips messages that change nothing: focus gained with no focus pause, or lost while one
        // already holds. Only a real change reaches the hook.
        if (focused == (world.resource<GameState>().focus_pause == 0)) continue;
        if (const auto hook = game_hooks(world).focus_changed) hook(world);
        // Fetched after the hook, which may have changed any resource.
        GameState& state = world.resource<GameState>();
        if (state.focus_pause != 0) {
            state.focus_pause = 0;
            resume_world(world, kPauseFocus);
        } else {
            state.focus_pause = 3;
            pause_world(world, kPauseFocus);
        }
    }
}

void pause_audio_system(World& world)
{
    const auto* reasons = world.get_resource<const PauseReasons>();
    if (!reasons) return;
    Commands commands = world.commands();
    if (reasons->bits != 0) {
        world.query<AudioSink>().without<KeepPlaying, PausedByWorld>().each([&](Entity e, AudioSink& sink) {
            // A sound that was already paused gets no mark, so the end of the pause does not start
            // it.
            if (sink.is_paused()) return;
            sink.pause();
            commands.insert(e, PausedByWorld{});
        });
    } else {
        world.query<AudioSink>().with<PausedByWorld>().each([&](Entity e, AudioSink& sink) {
            sink.play();
            commands.remove<PausedByWorld>(e);
        });
    }
}

}  // namespace vask
