// Sounds the logic asks for: one routine finds a named WAV in the sound
// archives and plays it on a scene sound entity named by SoundName.
#pragma once

#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "platform/entity.hpp"

namespace vask {

class World;

// Plays `name` found in "Sounds/{bank}.omt", then in the banks the logic
// loaded (SoundBankCache, in load order), the scene's own bank (the scene name
// without its trailing digits) and "Sounds/interface.omt". The entity carries
// SceneEntity and SoundName(name); a looping sound repeats until stopped, any
// other goes when it ends. None when the Sound option is off (silently) or no
// archive holds it (DEBUG "logic sound {bank}/{name} not found").
std::optional<Entity> play_logic_sound(World& world, std::string_view name, std::string_view bank, bool looping);

// A voice line: the voices playing stop, then `name` plays as
// play_logic_sound does, named "voice:{name}".
void play_voice_line(World& world, std::string_view name, std::string_view bank);

// The item sound of an item box, from bank "props", unless it still plays.
void play_object_sound(World& world, ObjectId object);

// True while a sound entity named exactly `name` exists.
bool sound_entity_playing(World& world, std::string_view name);

// Despawns every sound entity named exactly `name`.
void stop_sound_entities(World& world, std::string_view name);

// The Sound option switched off (game hook sound_off): every named sound and
// voice stops, no sound-end notice follows (Talkers is emptied), and while the
// actor world is at hand every actor stops talking and forgets its near sound.
void despawn_logic_entities(World& world);

}  // namespace vask
