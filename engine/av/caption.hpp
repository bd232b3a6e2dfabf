// Captions: the written words of a spoken line, drawn over the scene while the
// line's voice plays and its speaker talks. One caption at a time. A caption
// ends when a sound played for a speaker finishes or, without a voice, when a
// countdown that follows the text's length runs out; its end gives a running
// script the signal "caption". The Captions option hides the pictures only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/entity.hpp"

namespace vask {

class App;
class World;

// The active caption. Every line number a script can give is a real one, so
// whether a caption is active is its own flag, not a line number set aside.
struct CaptionState {
    std::string text;
    std::string speaker;  // kept only for a counted caption
    uint32_t line = 0;    // the text line number the script gave
    bool active = false;
    float remaining = 0.0f;   // seconds left of a counted caption; 0 = no countdown
    uint16_t line_count = 0;  // lines of the wrapped text, placed as a signed 16-bit value
    uint8_t style = 0;        // 0 lead character (glyph set 0), 1 anyone else (glyph set 2)
};

// Sounds played for a named speaker: each one's end ends the active caption.
struct SpeakerSounds {
    std::vector<std::pair<Entity, std::string>> sounds;
};

// Marks the entity of one caption line picture.
struct CaptionSprite {};

// What update_captions drew last: (text, style, line count), or none.
struct ShownCaption {
    struct Shown {
        std::string text;
        uint8_t style = 0;
        uint16_t line_count = 0;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown;
};

inline constexpr float kCaptionDepth = 900.0f;  // above the transition bars on the overlay layer

// 0 when the speaker's name starts with "QJ" in any case (the lead
// character's names), 1 otherwise, an empty name included.
uint8_t caption_style(std::string_view speaker);

// How long a caption without a voice shows: max(code points / 20, 2) seconds,
// the division in whole numbers.
float counted_caption_seconds(std::string_view text);

// Makes this caption the active one, replacing any other in place (the
// replaced one gets no signal and its speaker keeps talking). `counted`: no
// voice plays for it, so it counts down and its speaker (a scene object of
// that name) talks until it ends. Loads the caption font on first use.
void start_caption(World& world, uint32_t line, std::string_view text, bool counted, std::string_view speaker);

// Ends the active caption, if any: a counted caption's speaker stops talking;
// with `signal` a running script waiting in a `caption` command goes on
// (signal_script "caption"). Its pictures go at the next update_captions.
void end_caption(World& world, bool signal);

// True from start_caption until the caption ends or a scene starts.
bool caption_active(const World& world);

// A voice played for `speaker`: that actor talks while the sound entity
// lives, and its end ends the active caption and tells the scene logic that
// the speaker ended. Nothing for an empty name.
void start_speaker_talk(World& world, Entity sound, std::string_view speaker);

// The systems, in their frame order (Update, Playing, before the script set).
void end_caption_on_voice_end(World& world);
void count_down_caption(World& world);
void update_captions(World& world);
// OnEnter(Playing): no caption, no speaker sounds; no talk ended, no signal.
void reset_captions(World& world);

// Inserts CaptionState, SpeakerSounds, GameFont and ShownCaption and
// registers the systems above. Added by ScriptPlugin.
struct CaptionPlugin {
    void build(App& app) const;
};

}  // namespace vask
