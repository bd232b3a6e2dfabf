// Game sounds by name: the "Wave" entries of the sound banks
// "Sounds/{bank}.omt", played as scene sound entities named by SoundName. Also
// the chains of sounds that scripts queue behind a sound, and the flow's sound
// hook.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entity.hpp"

namespace vask {

class World;

// One "queuesound" request: the sound, its bank and its speaker.
struct QueuedSound {
    std::string sound;
    std::optional<std::string> character;  // the bank
    std::optional<std::string> set;        // the speaker
};

// Sounds that play one after another behind the sound `after`.
struct SoundChannel {
    std::deque<QueuedSound> queue;
    Entity after;    // the sound the chain was started behind; queuesound finds the channel by it
    Entity playing;  // the chain's sound now (or last) playing
};

struct SoundQueue {
    std::vector<SoundChannel> channels;
};

// Plays `name` from the bank (none or empty: the scene's name without its last
// two bytes) as an entity with SceneEntity, SoundName and a one-shot player
// that goes when the sound ends; a non-empty speaker talks while it plays.
// None when the Sound option is off (silently) or the bank or sound is missing
// (DEBUG "sound {} not in {}"). CurrentScene, Vfs and OmtCache must exist.
std::optional<Entity> play_named_sound(World& world, std::string_view name, std::optional<std::string_view> bank,
                                       std::optional<std::string_view> speaker);

// The flow's "sound NAME BANK" (the play_sound hook): play_named_sound without a speaker.
void script_sound_hook(World& world, std::string_view name, std::string_view bank);

// Update, Playing, first of the script set: starts the next queued sound of
// each chain whose sound has ended; a chain with nothing left goes once its
// last sound has ended.
void sound_queue_system(World& world);

}  // namespace vask
