// Line files (".qj3"): the game's text tables and scripts, plus the script
// command parser that runs over them.
//
// Line file, little-endian:
//   0   u16  line count N
//   2        N records: u16 length L, then L text bytes XORed with the scramble key
// Nothing follows the last record. Every line but the last ends in '\n'.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gamedata/error.hpp"

namespace vask {

// ---------------------------------------------------------------------------
// Line files

// Decoded lines in file order (UTF-8, code point = Latin-1 byte), newline removed.
using LineFile = std::vector<std::string>;

// Our guess at the game's scramble byte. The installed data decides: the
// engine learns the real one with learn_scramble_key when the game data is
// opened and passes it to the readers below.
inline constexpr uint8_t kDefaultScrambleKey = 0x9D;

// The key a line file of two or more lines was written with: the last stored
// byte of the first record is the key XOR '\n'. Nothing when the file has fewer
// than two lines, an empty first record, or does not read as a line file with
// the key so found.
std::optional<uint8_t> learn_scramble_key(std::span<const uint8_t> bytes);

GamedataResult<LineFile> read_line_file(std::span<const uint8_t> bytes, uint8_t key);

// One record's bytes unscrambled to UTF-8; a trailing newline is kept.
std::string unscramble_line(std::span<const uint8_t> bytes, uint8_t key);

// The game file of a text table named without extension ("Text/menu1" or
// "text\props"): backslashes become '/', ".qj3" is appended.
std::string text_file_path(std::string_view name);

// A scene record tag as text: the four bytes when they are valid UTF-8, else "????".
std::string tag_text(std::span<const uint8_t> tag);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool is_valid_utf8(std::span<const uint8_t> bytes);

// ---------------------------------------------------------------------------
// Script commands: one command per line, fields separated by tabs.

namespace cmd {

// The text of "if", "skipif" and "exitif"; evaluated later by the condition language.
struct Condition {
    std::string raw;              // argument 1 as written
    std::string var;              // its first word
    std::vector<int32_t> values;  // the integer reading of each further word
    friend bool operator==(const Condition&, const Condition&) = default;
};

struct SetChar {
    std::string character;
    friend bool operator==(const SetChar&, const SetChar&) = default;
};
struct Caption {
    std::string voice;
    uint32_t text_line = 0;
    std::string speaker;
    friend bool operator==(const Caption&, const Caption&) = default;
};
struct StartCaption {
    std::string voice;
    uint32_t text_line = 0;
    std::string speaker;
    friend bool operator==(const StartCaption&, const StartCaption&) = default;
};
struct Anim {
    std::string anim;
    int32_t count = 1;
    friend bool operator==(const Anim&, const Anim&) = default;
};
struct StartAnim {
    std::string anim;
    int32_t count = 1;
    friend bool operator==(const StartAnim&, const StartAnim&) = default;
};
struct Anim2d {
    std::string object;
    std::optional<std::string> second;
    friend bool operator==(const Anim2d&, const Anim2d&) = default;
};
struct PauseAnim {
    std::string object;
    friend bool operator==(const PauseAnim&, const PauseAnim&) = default;
};
struct Fade {
    std::string object;
    friend bool operator==(const Fade&, const Fade&) = default;
};
struct Idle {
    float seconds = 0;
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Rotate {
    int32_t degrees = 0;
    friend bool operator==(const Rotate&, const Rotate&) = default;
};
struct Walk {
    float x = 0, y = 0;
    friend bool operator==(const Walk&, const Walk&) = default;
};
struct Run {
    float x = 0, y = 0;
    friend bool operator==(const Run&, const Run&) = default;
};
struct WalkGrid {
    int32_t col = 0, row = 0;
    std::optional<std::string> gait;
    friend bool operator==(const WalkGrid&, const WalkGrid&) = default;
};
struct StartWalk {
    int32_t col = 0, row = 0;
    std::optional<std::string> gait;
    friend bool operator==(const StartWalk&, const StartWalk&) = default;
};
struct NewWalk {
    std::string anim;
    friend bool operator==(const NewWalk&, const NewWalk&) = default;
};
struct NewRun {
    std::string anim;
    friend bool operator==(const NewRun&, const NewRun&) = default;
};
struct Climb {
    float amount = 0;
    friend bool operator==(const Climb&, const Climb&) = default;
};
struct MoveTo {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct Scroll {
    int32_t pixels = 0;
    friend bool operator==(const Scroll&, const Scroll&) = default;
};
struct Show {
    std::string object;
    friend bool operator==(const Show&, const Show&) = default;
};
struct Hide {
    std::string object;
    friend bool operator==(const Hide&, const Hide&) = default;
};
struct Clothing {
    std::string character, outfit;
    friend bool operator==(const Clothing&, const Clothing&) = default;
};
// In the sound commands the second word is used as the bank, the third as the speaker.
struct Sound {
    std::string sound;
    std::optional<std::string> character, set;
    friend bool operator==(const Sound&, const Sound&) = default;
};
struct SyncSound {
    std::string sound;
    std::optional<std::string> character, set;
    friend bool operator==(const SyncSound&, const SyncSound&) = default;
};
struct QueueSound {
    std::string sound;
    std::optional<std::string> character, set;
    friend bool operator==(const QueueSound&, const QueueSound&) = default;
};
struct Stop {
    std::string sound;
    friend bool operator==(const Stop&, const Stop&) = default;
};
struct Transition {
    std::string kind;
    std::optional<int32_t> param;
    friend bool operator==(const Transition&, const Transition&) = default;
};
struct Scene {
    std::string name;
    friend bool operator==(const Scene&, const Scene&) = default;
};
struct Script {
    std::string name;
    friend bool operator==(const Script&, const Script&) = default;
};
struct Movie {
    std::string name;
    friend bool operator==(const Movie&, const Movie&) = default;
};
struct If {
    Condition condition;
    friend bool operator==(const If&, const If&) = default;
};
struct SkipIf {
    Condition condition;
    friend bool operator==(const SkipIf&, const SkipIf&) = default;
};
struct ExitIf {
    Condition condition;
    friend bool operator==(const ExitIf&, const ExitIf&) = default;
};
struct Loop {
    friend bool operator==(const Loop&, const Loop&) = default;
};
struct Unload {
    friend bool operator==(const Unload&, const Unload&) = default;
};
struct Blending {
    bool on = false;
    friend bool operator==(const Blending&, const Blending&) = default;
};
struct Terrain {
    bool on = false;
    friend bool operator==(const Terrain&, const Terrain&) = default;
};
struct Block {
    int32_t col = 0, row = 0;
    friend bool operator==(const Block&, const Block&) = default;
};
struct Unblock {
    int32_t col = 0, row = 0;
    friend bool operator==(const Unblock&, const Unblock&) = default;
};
struct Control {
    bool on = false;
    friend bool operator==(const Control&, const Control&) = default;
};
// Any line whose first field is no keyword; name keeps its case.
struct Event {
    std::string name;
    std::vector<std::string> args;
    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace cmd

// The variant index is the command's kind number (0 SetChar .. 40 Event);
// actor output queues carry it as is.
using ScriptCommand =
    std::variant<cmd::SetChar, cmd::Caption, cmd::StartCaption, cmd::Anim, cmd::StartAnim, cmd::Anim2d, cmd::PauseAnim,
                 cmd::Fade, cmd::Idle, cmd::Rotate, cmd::Walk, cmd::Run, cmd::WalkGrid, cmd::StartWalk, cmd::NewWalk,
                 cmd::NewRun, cmd::Climb, cmd::MoveTo, cmd::Scroll, cmd::Show, cmd::Hide, cmd::Clothing, cmd::Sound,
                 cmd::SyncSound, cmd::QueueSound, cmd::Stop, cmd::Transition, cmd::Scene, cmd::Script, cmd::Movie,
                 cmd::If, cmd::SkipIf, cmd::ExitIf, cmd::Loop, cmd::Unload, cmd::Blending, cmd::Terrain, cmd::Block,
                 cmd::Unblock, cmd::Control, cmd::Event>;

inline constexpr size_t kScriptCommandKinds = std::variant_size_v<ScriptCommand>;
static_assert(kScriptCommandKinds == 41);

// The keyword of kinds 0..39 ("setchar" .. "control"); empty for Event (40) and beyond.
std::string_view script_keyword(size_t kind);

// One script line to a command; the error is a message such as
// "walk: expected at least 2 argument(s), got 1".
Expected<ScriptCommand, std::string> parse_command(std::string_view line);

// A whole script file read with `key`, one command per line (blank lines
// become empty Events). A line that does not parse fails the whole file with
// "line {}: {}".
GamedataResult<std::vector<ScriptCommand>> load_script(std::span<const uint8_t> bytes, uint8_t key);

// Argument readers, shared with the flow steps and the condition language.
// Numbers never fail: unreadable text gives 0, too large integers saturate.
int32_t parse_int_lenient(std::string_view text);
float parse_f32_lenient(std::string_view text);
Expected<bool, std::string> parse_on_off(std::string_view text);
Expected<cmd::Condition, std::string> parse_condition(std::string_view text);
Expected<Ok, std::string> check_arg_count(std::string_view keyword, size_t count, size_t minimum);

// The caption tables a script may use: its own name, and for a name such as
// "intro2b" (letters after a digit) also the name without the letters.
std::vector<std::string> text_name_candidates(std::string_view script_name);

// Bytes of the Unicode White_Space character starting at s[pos] (UTF-8), or 0.
size_t white_space_at(std::string_view s, size_t pos);

}  // namespace vask
