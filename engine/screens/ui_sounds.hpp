// The interface's own sounds. Every sound it plays itself keeps playing
// while the menu pauses the game.
#pragma once

#include <string_view>

namespace vask {

class World;

// Marks every sound entity named exactly `name` KeepPlaying.
void keep_playing_sounds(World& world, std::string_view name);
// "bloopmouseover" of bank "interface" as a voice line (it cuts the voice
// that was playing), kept playing.
void play_hover_sound(World& world);
// "clickselect" of bank "interface", kept playing.
void play_click_sound(World& world);

}  // namespace vask
