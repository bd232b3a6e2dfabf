/*
 * Ties an actor's talking state to the life of a sound entity. Starting a talk turns the state on
 * and records the sound with the actor's row; the per-frame sweep checks the recorded sounds and
 * turns it off again. The switch by speaker name goes through the engine host and leaves no
 * record, so the sweep knows nothing of it.
 */
#include "engine/world_engine/talk.hpp"

#include <algorithm>

#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"

namespace vask {

void start_actor_talk(World& world, Entity sound, std::string_view actor)
{
    ActorWorld* w = actor_world_mut(world);
    if (!w) return;
    const auto [found, row] = find_actor_by_name(*w, actor);
    if (!found) return;
    (void)set_actor_talking(*w, row, true);
    world.init_resource<ActorTalks>().talks.emplace_back(sound, row);
}

void start_voice_talk(World& world, Entity sound, std::string_view speaker)
{
    start_actor_talk(world, sound, speaker);
    // Recorded even when no actor bears the speaker's name, since start_actor_talk reports nothing
    // back.
    world.resource<Talkers>().lines.emplace_back(sound, std::string(speaker));
}

void set_speaker_talking(World& world, std::string_view speaker, bool on)
{
    WorldEngine host(world);
    if (const auto object = host.find_object_nth(speaker, 0)) host.set_object_talking(*object, on);
}

void stop_finished_talkers(World& world)
{
    auto* talks = world.get_resource<ActorTalks>();
    if (!talks || talks->talks.empty()) return;
    std::vector<std::pair<Entity, size_t>> remaining, gone;
    for (const auto& t : talks->talks) (world.is_alive(t.first) ? remaining : gone).push_back(t);
    if (gone.empty()) return;
    if (ActorWorld* w = actor_world_mut(world)) {
        for (const auto& [sound, row] : gone) {
            if (row >= w->actors.size()) continue;
            // With sounds A and B both on row 3, A ending leaves (B, 3) in remaining, so the actor
            // talks on until B goes too.
            const bool still_talking =
                std::any_of(remaining.begin(), remaining.end(), [r = row](const auto& t) { return t.second == r; });
            if (!still_talking) (void)set_actor_talking(*w, row, false);
        }
    }
    talks->talks = std::move(remaining);
}

}  // namespace vask
