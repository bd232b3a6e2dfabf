// The runner's frame: end the wait when it is over, then step the script.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/script/interpreter.hpp"
#include "engine/script/runner.hpp"
#include "engine/world_engine/script_actors.hpp"
#include "engine/world_engine/view.hpp"
#include "logic/actors/world.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

constexpr std::string_view kInterpreterRunLog = "vask::script";

// Whether the wait is over this frame; counts timers down on the way.
bool wait_over(World& world, ScriptRunner& runner, float frame_ms, double dt)
{
    return std::visit(
        [&](auto& w) -> bool {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, waits::None> || std::is_same_v<W, waits::NextFrame>) {
                return true;
            } else if constexpr (std::is_same_v<W, waits::Timer>) {
                w.remaining_ms -= frame_ms;
                return w.remaining_ms <= 0.0f;
            } else if constexpr (std::is_same_v<W, waits::Sound>) {
                // A finished one-shot sound loses its entity; a sound that never
                // got a player has nothing left to wait for either.
                return !world.is_alive(w.entity) ||
                       (!world.has<AudioSink>(w.entity) && !world.has<AudioPlayer>(w.entity));
            } else if constexpr (std::is_same_v<W, waits::ActorReport>) {
                w.countdown -= static_cast<float>(dt);
                if (actor_reported(world, w.actor, w.report, w.after)) return true;
                if (w.countdown <= 0.0f) {
                    log_warn(kInterpreterRunLog, "script {}: actor {} never reported `{}`", runner.name, w.actor,
                             w.report);
                    return true;
                }
                return actor_row_missing(world, w.actor);
            } else if constexpr (std::is_same_v<W, waits::Scroll>) {
                // NaN is not zero: the wait goes on.
                return world.resource<const PendingScroll>().remaining == 0.0f;
            } else if constexpr (std::is_same_v<W, waits::Signal>) {
                return false;
            } else {
                static_assert(std::is_same_v<W, waits::Anim2d>);
                for (Entity e : w.entities) {
                    if (!world.is_alive(e)) return true;
                    const auto* anim = world.find<const FrameAnim>(e);
                    if (!anim || !anim->playing) return true;
                }
                return false;
            }
        },
        runner.wait);
}

}  // namespace

void run_script_system(World& world)
{
    std::optional<ScriptRunner> taken = world.take_resource<ScriptRunner>();
    if (!taken) return;
    ScriptRunner runner = std::move(*taken);
    world.insert_resource(ScriptStepping{});
    if (!runner.done) {
        const double dt = world.resource<const Time<Virtual>>().delta_secs_f64();
        if (wait_over(world, runner, script_frame_ms(world), dt)) {
            // Also lets an actor whose report was awaited resume its own script.
            set_script_wait(runner, world, waits::None{});
            step_script(world, runner);
        }
    }
    world.remove_resource<ScriptStepping>();
    if (runner.done && world.has_resource<ScriptRunner>()) return;
    world.insert_resource(std::move(runner));
}

}  // namespace vask
