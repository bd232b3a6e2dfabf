/*
 * Turns script commands or plain lines into the bytes of a scrambled line file. A command becomes
 * a list of fields, the fields become one tab-separated line, the lines get their newlines, and
 * write_line_records packs and scrambles the result. Each stage can be entered directly, so a test
 * can supply ready fields, lines or raw records instead of commands. Input that the format cannot
 * hold throws std::invalid_argument before any bytes are returned.
 */
#include "tools/qj3_writer.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "base/bytes.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

// A tab inside a field would read back as two fields, so it is refused. Empty fields are kept:
// "a", "" and "b" are joined with two tabs in a row, which leaves "b" in third place.
std::string join_fields(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].find('\t') != std::string::npos)
            throw std::invalid_argument("script field holds a tab: " + fields[i]);
        if (i > 0) line.push_back('\t');
        line += fields[i];
    }
    return line;
}

// Integer callers wrap their value in int64_t{} because a plain int converts equally well to
// int64_t and float, which makes the call ambiguous between the two overloads.
std::string number(int64_t v)
{
    return std::to_string(v);
}

// Shortest fixed-notation text that reads back as the same float (no exponent:
// the script reader stops at 'e').
std::string number(float v)
{
    // to_chars would write "inf" or "nan" here without reporting an error.
    if (!std::isfinite(v)) throw std::invalid_argument("a script cannot hold a non-finite number");
    // Fixed notation is long at the extremes: the largest floats take 39 digits and the tiniest
    // close to 50 characters, so 64 is enough. Ordinary values stay short, such as "0.1" for 0.1f
    // and "2" for 2.0f.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc{}) throw std::invalid_argument("number does not fit");
    return std::string(buf, end);
}

std::string on_off(bool on)
{
    return on ? "on" : "off";
}

// An absent value adds no field at all, whereas a present but empty string adds an empty one.
// Fields are told apart by position, so this suits only the end of a line.
void add_optional(std::vector<std::string>& f, const std::optional<std::string>& v)
{
    if (v) f.push_back(*v);
}

// Appends sound, character and set in that order, leaving out absent ones at the end. Sound "s"
// with set "b" and no character gives "s", "", "b"; without the empty field "b" would stand in the
// character's place.
template <class T>
void add_sound(std::vector<std::string>& f, const T& c)
{
    f.push_back(c.sound);
    // A set without a character still needs the character's field.
    if (c.character || c.set) f.push_back(c.character.value_or(""));
    add_optional(f, c.set);
}

// The keyword comes from the variant index, and the branch for the held type then appends its
// arguments in script order. The chain has no final else, so a command type without a branch
// compiles and is written as its keyword alone; give a new type its branch here.
std::vector<std::string> command_fields(const ScriptCommand& command)
{
    std::vector<std::string> f{std::string(script_keyword(command.index()))};
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, cmd::SetChar>) {
                f.push_back(c.character);
            } else if constexpr (std::is_same_v<T, cmd::Caption> || std::is_same_v<T, cmd::StartCaption>) {
                f.insert(f.end(), {c.voice, number(int64_t{c.text_line}), c.speaker});
            } else if constexpr (std::is_same_v<T, cmd::Anim> || std::is_same_v<T, cmd::StartAnim>) {
                f.insert(f.end(), {c.anim, number(int64_t{c.count})});
            } else if constexpr (std::is_same_v<T, cmd::Anim2d>) {
                f.push_back(c.object);
                add_optional(f, c.second);
            } else if constexpr (std::is_same_v<T, cmd::PauseAnim> || std::is_same_v<T, cmd::Fade> ||
                                 std::is_same_v<T, cmd::Show> || std::is_same_v<T, cmd::Hide>) {
                f.push_back(c.object);
            } else if constexpr (std::is_same_v<T, cmd::Idle>) {
                f.push_back(number(c.seconds));
            } else if constexpr (std::is_same_v<T, cmd::Rotate>) {
                f.push_back(number(int64_t{c.degrees}));
            } else if constexpr (std::is_same_v<T, cmd::Walk> || std::is_same_v<T, cmd::Run>) {
                f.insert(f.end(), {number(c.x), number(c.y)});
            } else if constexpr (std::is_same_v<T, cmd::WalkGrid> || std::is_same_v<T, cmd::StartWalk>) {
                f.insert(f.end(), {number(int64_t{c.col}), number(int64_t{c.row})});
                add_optional(f, c.gait);
            } else if constexpr (std::is_same_v<T, cmd::NewWalk> || std::is_same_v<T, cmd::NewRun>) {
                f.push_back(c.anim);
            } else if constexpr (std::is_same_v<T, cmd::Climb>) {
                f.push_back(number(c.amount));
            } else if constexpr (std::is_same_v<T, cmd::MoveTo>) {
                f.insert(f.end(), {number(int64_t{c.x}), number(int64_t{c.y}), number(int64_t{c.z})});
            } else if constexpr (std::is_same_v<T, cmd::Scroll>) {
                f.push_back(number(int64_t{c.pixels}));
            } else if constexpr (std::is_same_v<T, cmd::Clothing>) {
                f.insert(f.end(), {c.character, c.outfit});
            } else if constexpr (std::is_same_v<T, cmd::Sound> || std::is_same_v<T, cmd::SyncSound> ||
                                 std::is_same_v<T, cmd::QueueSound>) {
                add_sound(f, c);
            } else if constexpr (std::is_same_v<T, cmd::Stop>) {
                f.push_back(c.sound);
            } else if constexpr (std::is_same_v<T, cmd::Transition>) {
                f.push_back(c.kind);
                if (c.param) f.push_back(number(int64_t{*c.param}));
            } else if constexpr (std::is_same_v<T, cmd::Scene> || std::is_same_v<T, cmd::Script> ||
                                 std::is_same_v<T, cmd::Movie>) {
                f.push_back(c.name);
            } else if constexpr (std::is_same_v<T, cmd::If> || std::is_same_v<T, cmd::SkipIf> ||
                                 std::is_same_v<T, cmd::ExitIf>) {
                // The condition is written from its raw text, not rebuilt from a parsed form.
                f.push_back(c.condition.raw);
            } else if constexpr (std::is_same_v<T, cmd::Loop> || std::is_same_v<T, cmd::Unload>) {
            } else if constexpr (std::is_same_v<T, cmd::Blending> || std::is_same_v<T, cmd::Terrain> ||
                                 std::is_same_v<T, cmd::Control>) {
                f.push_back(on_off(c.on));
            } else if constexpr (std::is_same_v<T, cmd::Block> || std::is_same_v<T, cmd::Unblock>) {
                f.insert(f.end(), {number(int64_t{c.col}), number(int64_t{c.row})});
            } else if constexpr (std::is_same_v<T, cmd::Event>) {
                // An event's own name is the first word of its line, so it replaces the keyword
                // put there above.
                f[0] = c.name;
                f.insert(f.end(), c.args.begin(), c.args.end());
            }
        },
        command);
    return f;
}

}  // namespace

// The layout is a 16-bit record count, then for each record a 16-bit length and its bytes XORed
// with the key. Count and lengths are not scrambled. With key 0x20 the record "A" (0x41) is stored
// as length 1 and byte 0x61; key 0 leaves the text as it is.
std::vector<uint8_t> write_line_records(const std::vector<std::string>& records, uint8_t key)
{
    // Checked before the cast below, which would turn 65536 into 0.
    if (records.size() > 0xFFFF) throw std::invalid_argument("a line file holds at most 65535 lines");
    ByteWriter w;
    w.put(static_cast<uint16_t>(records.size()));
    for (const auto& record : records) {
        // Converted first so that the limit and the stored length count Latin-1 bytes: "é" is two
        // bytes in UTF-8 but counts as one.
        const std::string latin1 = utf8_to_latin1(record);
        if (latin1.size() > 0xFFFF) throw std::invalid_argument("a line holds at most 65535 bytes");
        w.put(static_cast<uint16_t>(latin1.size()));
        for (char c : latin1) w.put(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ key));
    }
    return w.take();
}

// The newline becomes part of the record, so it is scrambled and counts towards the 65535-byte
// limit. An empty list gives a file with a count of zero.
std::vector<uint8_t> write_line_file(const std::vector<std::string>& lines, uint8_t key, bool newline_after_last)
{
    std::vector<std::string> records;
    records.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        records.push_back(lines[i] + (!last || newline_after_last ? "\n" : ""));
    }
    return write_line_records(records, key);
}

std::string format_command(const ScriptCommand& command)
{
    return join_fields(command_fields(command));
}

// Takes fields as they are, without checking keywords or argument counts, so it can also write
// lines that no ScriptCommand stands for.
std::vector<uint8_t> write_script_lines(const std::vector<std::vector<std::string>>& lines, uint8_t key)
{
    std::vector<std::string> text;
    text.reserve(lines.size());
    for (const auto& fields : lines) text.push_back(join_fields(fields));
    return write_line_file(text, key);
}

// Writes one record per command, in order; the last has no newline. One command that cannot be
// formatted throws and no file is produced.
std::vector<uint8_t> write_script(const std::vector<ScriptCommand>& commands, uint8_t key)
{
    std::vector<std::string> text;
    text.reserve(commands.size());
    for (const auto& c : commands) text.push_back(format_command(c));
    return write_line_file(text, key);
}

}  // namespace vask
