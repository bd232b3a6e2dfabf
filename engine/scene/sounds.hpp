// The scene's sounds: sounds of the scene's bank played as scene entities,
// replies that do not talk over themselves, and animation sounds at their
// trigger frames.
#pragma once

#include <optional>
#include <string_view>

#include "platform/entity.hpp"

namespace vask {

class World;

// Plays sound `name` from "Sounds/{bank}.omt" (no bank: the scene's name minus
// its last two characters) as a scene sound entity. None when the Sound option
// is off, there is no game data, or the sound is missing (WARN once per sound).
std::optional<Entity> play_scene_sound(World& world, std::string_view name, std::optional<std::string_view> bank);

// Plays a reply unless a voice or sound of that name already plays; no bank: the scene's bank.
void play_reply_sound(World& world, std::string_view name, std::optional<std::string_view> bank);

// True when a sound named `name` or "voice:{name}" plays (ASCII case ignored).
bool find_voice_object(World& world, std::string_view name);

// Starts AnimSound sounds at their trigger frames; hidden objects are silent.
void play_anim_sounds(World& world);

}  // namespace vask
