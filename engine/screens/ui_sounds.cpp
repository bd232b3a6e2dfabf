/*
 * Plays the interface's hover and click sounds and marks their entities KeepPlaying, which has to
 * come after the play call because only sounds that already exist can be found by name.
 */
#include "engine/screens/ui_sounds.hpp"

#include <string>

#include "engine/core/components.hpp"
#include "engine/state/pause.hpp"
#include "engine/world_engine/sounds.hpp"
#include "platform/app.hpp"

namespace vask {

void keep_playing_sounds(World& world, std::string_view name)
{
    // Collected first, so that no component is inserted while the query is still walking the
    // entities.
    std::vector<Entity> found;
    world.query<const SoundName>().each([&](Entity e, const SoundName& sound) {
        if (sound.name == name) found.push_back(e);
    });
    for (const Entity e : found)
        if (!world.has<KeepPlaying>(e)) world.insert(e, KeepPlaying{});
}

void play_hover_sound(World& world)
{
    play_voice_line(world, "bloopmouseover", "interface");
    keep_playing_sounds(world, "voice:bloopmouseover");
}

void play_click_sound(World& world)
{
    play_logic_sound(world, "clickselect", "interface", false);
    keep_playing_sounds(world, "clickselect");
}

}  // namespace vask
