// Characters talking while their voice line plays: a talk lasts exactly as
// long as the sound entity of its line exists.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/entity.hpp"

namespace vask {

class World;

// (sound entity, actor row) per running talk, in start order; one actor may
// have several. Created on first use.
struct ActorTalks {
    std::vector<std::pair<Entity, size_t>> talks;
};

// Starts the talk overlay of the first actor named `actor` (ASCII case
// ignored) for as long as `sound` exists. Nothing without an actor world at
// hand or without such an actor. Called by say_line and start_voice_talk.
void start_actor_talk(World& world, Entity sound, std::string_view actor);

// A voice played for a caption's speaker: the actor of that name talks while
// the sound lives (start_actor_talk), and the sound's end tells the scene
// logic that the speaker ended (Talkers). The captions' voice_talk hook.
void start_voice_talk(World& world, Entity sound, std::string_view speaker);

// The first scene object named `speaker` (ASCII case ignored) starts or stops
// talking, through its actor. The captions' speaker_talking hook.
void set_speaker_talking(World& world, std::string_view speaker, bool on);

// Every frame: drops the talks whose sound is gone; an actor stops talking
// when no remaining talk names it. Rows past the world's actors are skipped.
void stop_finished_talkers(World& world);

}  // namespace vask
