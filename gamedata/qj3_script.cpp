// Script lines to ScriptCommand values, and the lenient argument readers.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/escape.hpp"
#include "base/text.hpp"
#include "gamedata/qj3.hpp"

namespace vask {

namespace {

// Keywords of kinds 0..39, in kind order.
constexpr std::array<std::string_view, 40> kKeywords = {
    "setchar",    "caption", "startcaption", "anim",     "startanim", "anim2d",    "pauseanim", "fade",
    "idle",       "rotate",  "walk",         "run",      "walkgrid",  "startwalk", "newwalk",   "newrun",
    "climb",      "moveto",  "scroll",       "show",     "hide",      "clothing",  "sound",     "syncsound",
    "queuesound", "stop",    "transition",   "scene",    "script",    "movie",     "if",        "skipif",
    "exitif",     "loop",    "unload",       "blending", "terrain",   "block",     "unblock",   "control",
};

// Minimum argument count of kinds 0..39.
constexpr std::array<uint8_t, 40> kMinArgs = {
    1, 3, 3, 1, 1, 1, 1, 1,  // setchar .. fade
    1, 1, 2, 2, 2, 2, 1, 1,  // idle .. newrun
    1, 2, 1, 1, 1, 2, 1, 1,  // climb .. syncsound
    1, 1, 1, 1, 1, 1, 1, 1,  // queuesound .. skipif
    1, 0, 0, 1, 1, 2, 2, 1,  // exitif .. control
};

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns the index of the first byte at or after pos that isn't white space, or s.size() if there
// is none. A multi-byte space such as U+3000 is passed in one step of three bytes.
size_t skip_white_space(std::string_view s, size_t pos)
{
    while (pos < s.size()) {
        const size_t n = white_space_at(s, pos);
        if (n == 0) break;
        pos += n;
    }
    return pos;
}

// Maximal runs of non-white-space characters.
std::vector<std::string_view> split_words(std::string_view s)
{
    std::vector<std::string_view> words;
    size_t pos = skip_white_space(s, 0);
    while (pos < s.size()) {
        // Going a byte at a time can't split a character: the multi-byte spaces start with C2, E1,
        // E2 or E3, none of which is a UTF-8 continuation byte.
        size_t end = pos;
        while (end < s.size() && white_space_at(s, end) == 0) ++end;
        words.push_back(s.substr(pos, end - pos));
        pos = skip_white_space(s, end);
    }
    return words;
}

// Fields split at every tab; trailing empty fields dropped, the first kept.
std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The text after the last tab is a field too, so an empty line gives one empty field and
    // fields[0] can be read without a check. Gaps inside a line are kept, which holds later
    // arguments in their positions.
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    return fields;
}

// Keeps an argument that was left out (nullopt) apart from one given as nothing between two tabs
// (an empty string).
std::optional<std::string> optional_arg(const std::vector<std::string_view>& f, size_t i)
{
    if (i < f.size()) return std::string(f[i]);
    return std::nullopt;
}

// Builds the command for kind, an index into kKeywords; f[0] is the keyword and f[1] the first
// argument. Required fields are read without a bounds check, so the field count must already have
// been compared with kMinArgs. A case that starts to read a further required field needs a higher
// minimum there too.
Expected<ScriptCommand, std::string> build(size_t kind, const std::vector<std::string_view>& f)
{
    auto text = [&](size_t i) { return std::string(f[i]); };
    auto int_at = [&](size_t i) { return parse_int_lenient(f[i]); };
    auto f32_at = [&](size_t i) { return parse_f32_lenient(f[i]); };
    // A negative line number becomes 0 before the cast, which would otherwise turn -1 into
    // 4294967295.
    auto caption_line = [&] { return static_cast<uint32_t>(std::max(int_at(2), 0)); };
    // A missing or empty count means 1, but text that isn't a number reads as 0.
    auto anim_count = [&] { return f.size() > 2 && !f[2].empty() ? int_at(2) : 1; };

    switch (kind) {
        case 0:
            return ScriptCommand{cmd::SetChar{text(1)}};
        case 1:
            return ScriptCommand{cmd::Caption{text(1), caption_line(), text(3)}};
        case 2:
            return ScriptCommand{cmd::StartCaption{text(1), caption_line(), text(3)}};
        case 3:
            return ScriptCommand{cmd::Anim{text(1), anim_count()}};
        case 4:
            return ScriptCommand{cmd::StartAnim{text(1), anim_count()}};
        case 5:
            return ScriptCommand{cmd::Anim2d{text(1), optional_arg(f, 2)}};
        case 6:
            return ScriptCommand{cmd::PauseAnim{text(1)}};
        case 7:
            return ScriptCommand{cmd::Fade{text(1)}};
        case 8:
            return ScriptCommand{cmd::Idle{f32_at(1)}};
        case 9:
            return ScriptCommand{cmd::Rotate{int_at(1)}};
        case 10:
            return ScriptCommand{cmd::Walk{f32_at(1), f32_at(2)}};
        case 11:
            return ScriptCommand{cmd::Run{f32_at(1), f32_at(2)}};
        case 12:
            return ScriptCommand{cmd::WalkGrid{int_at(1), int_at(2), optional_arg(f, 3)}};
        case 13:
            return ScriptCommand{cmd::StartWalk{int_at(1), int_at(2), optional_arg(f, 3)}};
        case 14:
            return ScriptCommand{cmd::NewWalk{text(1)}};
        case 15:
            return ScriptCommand{cmd::NewRun{text(1)}};
        case 16:
            return ScriptCommand{cmd::Climb{f32_at(1)}};
        case 17:
            return ScriptCommand{cmd::MoveTo{int_at(1), int_at(2), f.size() > 3 ? int_at(3) : 0}};
        case 18:
            return ScriptCommand{cmd::Scroll{int_at(1)}};
        case 19:
            return ScriptCommand{cmd::Show{text(1)}};
        case 20:
            return ScriptCommand{cmd::Hide{text(1)}};
        case 21:
            return ScriptCommand{cmd::Clothing{text(1), text(2)}};
        case 22:
            return ScriptCommand{cmd::Sound{text(1), optional_arg(f, 2), optional_arg(f, 3)}};
        case 23:
            return ScriptCommand{cmd::SyncSound{text(1), optional_arg(f, 2), optional_arg(f, 3)}};
        case 24:
            return ScriptCommand{cmd::QueueSound{text(1), optional_arg(f, 2), optional_arg(f, 3)}};
        case 25:
            return ScriptCommand{cmd::Stop{text(1)}};
        case 26: {
            std::optional<int32_t> param;
            if (f.size() > 2) param = int_at(2);
            return ScriptCommand{cmd::Transition{text(1), param}};
        }
        case 27:
            return ScriptCommand{cmd::Scene{text(1)}};
        case 28:
            return ScriptCommand{cmd::Script{text(1)}};
        case 29:
            return ScriptCommand{cmd::Movie{text(1)}};
        case 30:
        case 31:
        case 32: {
            // An argument of nothing but spaces passes the argument count and is rejected here as
            // an empty condition.
            auto cond = parse_condition(f[1]);
            if (!cond) return Unexpected{std::move(cond).error()};
            if (kind == 30) return ScriptCommand{cmd::If{std::move(*cond)}};
            if (kind == 31) return ScriptCommand{cmd::SkipIf{std::move(*cond)}};
            return ScriptCommand{cmd::ExitIf{std::move(*cond)}};
        }
        case 33:
            return ScriptCommand{cmd::Loop{}};
        case 34:
            return ScriptCommand{cmd::Unload{}};
        case 35:
        case 36:
        case 39: {
            auto on = parse_on_off(f[1]);
            if (!on) return Unexpected{std::move(on).error()};
            if (kind == 35) return ScriptCommand{cmd::Blending{*on}};
            if (kind == 36) return ScriptCommand{cmd::Terrain{*on}};
            return ScriptCommand{cmd::Control{*on}};
        }
        case 37:
            return ScriptCommand{cmd::Block{int_at(1), int_at(2)}};
        case 38:
            return ScriptCommand{cmd::Unblock{int_at(1), int_at(2)}};
        default:
            break;
    }
    return Unexpected{std::string("unknown command kind")};  // unreachable: kind comes from the table
}

}  // namespace

// Returns how many bytes the white space at pos takes up, or 0 if there is none or pos is at or
// past the end. Callers use the result both as a test and as the step to the next character.
size_t white_space_at(std::string_view s, size_t pos)
{
    if (pos >= s.size()) return 0;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
    if (b0 < 0x80) return 0;
    // Bytes past the end read as 0, which matches no pattern below, so a sequence cut off by the
    // end of s isn't white space.
    auto at = [&](size_t k) { return pos + k < s.size() ? static_cast<unsigned char>(s[pos + k]) : 0u; };
    if (b0 == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (b0 == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;    // U+1680
    if (b0 == 0xE2 && at(1) == 0x80) {
        const unsigned b2 = at(2);
        if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)
            return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (b0 == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
    if (b0 == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
    return 0;
}

std::string_view script_keyword(size_t kind)
{
    return kind < kKeywords.size() ? kKeywords[kind] : std::string_view{};
}

// Skips white space, takes one optional sign and reads digits up to the first other byte. It never
// fails: "12abc" gives 12, while "abc" and empty text give 0.
int32_t parse_int_lenient(std::string_view text)
{
    size_t i = skip_white_space(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The cap is one above the largest int32, so that -2147483648 can still be reached. Applying
    // it at each digit keeps value * 10 well inside int64 however long the number is: 99999999999
    // is held at 2147483648, and the final clamp makes it 2147483647.
    constexpr int64_t kCap = 2147483648LL;
    int64_t value = 0;
    while (i < text.size() && is_ascii_digit(text[i])) {
        value = std::min(value * 10 + (text[i] - '0'), kCap);
        ++i;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Reads white space, an optional sign, then digits and points, ignoring what follows. Exponents
// aren't understood: "-2.5m" gives -2.5 and "1e5" gives 1. Text with no digit, or with two points
// such as "1.2.3", gives 0.
float parse_f32_lenient(std::string_view text)
{
    const size_t start = skip_white_space(text, 0);
    size_t end = start;
    if (end < text.size() && (is_ascii_digit(text[end]) || text[end] == '.' || text[end] == '+' || text[end] == '-')) {
        ++end;
        while (end < text.size() && (is_ascii_digit(text[end]) || text[end] == '.')) ++end;
    }
    std::string_view num = text.substr(start, end - start);
    // std::from_chars accepts no leading plus, so the sign is taken off here and applied again at
    // the end.
    bool negative = false;
    if (!num.empty() && (num[0] == '+' || num[0] == '-')) {
        negative = num[0] == '-';
        num.remove_prefix(1);
    }
    size_t digits = 0, points = 0;
    for (char c : num) {
        if (c == '.')
            ++points;
        else
            ++digits;
    }
    if (digits == 0 || points > 1) return 0.0f;

    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too many integer digits overflow to infinity; the rest is a value too small for f32.
        const size_t point = num.find('.');
        // Without a point, find returns npos and whole is all of num. A nonzero digit in whole
        // means the number is too large; a tiny fraction has none there and becomes 0.
        const std::string_view whole = num.substr(0, point);
        const bool large = whole.find_first_not_of('0') != std::string_view::npos;
        value = large ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (ec != std::errc{} || ptr != num.data() + num.size()) {
        return 0.0f;
    }
    return negative ? -value : value;
}

// Letter case doesn't matter, but white space around the word isn't trimmed, and other text is an
// error where the number readers would fall back to 0.
Expected<bool, std::string> parse_on_off(std::string_view text)
{
    const std::string lower = to_ascii_lower(text);
    if (lower == "on") return true;
    if (lower == "off") return false;
    return Unexpected{fmt::format("expected on/off, got {}", escape_controls(text))};
}

// The first word is the variable and the rest are its values: "flag 1 2" gives var "flag" and
// values 1 and 2. A value that isn't a number becomes 0, so only text without words fails. The raw
// field keeps the text as written.
Expected<cmd::Condition, std::string> parse_condition(std::string_view text)
{
    const auto words = split_words(text);
    if (words.empty()) return Unexpected{std::string("empty condition")};
    cmd::Condition c;
    c.raw = std::string(text);
    c.var = std::string(words[0]);
    c.values.reserve(words.size() - 1);
    for (size_t i = 1; i < words.size(); ++i) c.values.push_back(parse_int_lenient(words[i]));
    return c;
}

Expected<Ok, std::string> check_arg_count(std::string_view keyword, size_t count, size_t minimum)
{
    if (count < minimum)
        return Unexpected{
            fmt::format("{}: expected at least {} argument(s), got {}", escape_controls(keyword), minimum, count)};
    return Ok{};
}

// Turns one line into one command. The first field must match a keyword as a whole, in any letter
// case; a leading space is enough to prevent a match. An unmatched word isn't an error but becomes
// an Event, with its name in the case it was written and the other fields as its arguments.
Expected<ScriptCommand, std::string> parse_command(std::string_view line)
{
    const auto fields = split_fields(line);
    const std::string keyword = to_ascii_lower(fields[0]);
    size_t kind = kKeywords.size();
    for (size_t k = 0; k < kKeywords.size(); ++k) {
        if (kKeywords[k] == keyword) {
            kind = k;
            break;
        }
    }
    if (kind == kKeywords.size()) {
        cmd::Event e;
        e.name = std::string(fields[0]);
        e.args.reserve(fields.size() - 1);
        for (size_t i = 1; i < fields.size(); ++i) e.args.emplace_back(fields[i]);
        return ScriptCommand{std::move(e)};
    }
    // This must come before build, which relies on it. Trailing empty fields are already gone and
    // don't count: a caption line whose third argument is empty has two arguments and is rejected,
    // as caption needs three.
    if (auto ok = check_arg_count(fields[0], fields.size() - 1, kMinArgs[kind]); !ok) return Unexpected{ok.error()};
    return build(kind, fields);
}

// Each entry of the line list yields one command, so both lists have the same order and length.
// The first line that fails ends the load with its number, counted from 1, and no partial list is
// returned.
GamedataResult<std::vector<ScriptCommand>> load_script(std::span<const uint8_t> bytes, uint8_t key)
{
    auto lines = read_line_file(bytes, key);
    if (!lines) return gamedata_error(std::move(lines).error());
    std::vector<ScriptCommand> commands;
    commands.reserve(lines->size());
    for (size_t i = 0; i < lines->size(); ++i) {
        auto c = parse_command((*lines)[i]);
        if (!c) return gamedata_error(GamedataError::format(fmt::format("line {}: {}", i + 1, c.error())));
        commands.push_back(std::move(*c));
    }
    return commands;
}

// Lists the names to try, the given one first. If it ends in letters that follow a digit, the name
// without those letters comes second: "abc12b" gives "abc12b" and "abc12", while "abc12" and "abc"
// give only themselves.
std::vector<std::string> text_name_candidates(std::string_view name)
{
    std::vector<std::string> out{std::string(name)};
    size_t end = name.size();
    while (end > 0 && is_ascii_letter(name[end - 1])) --end;
    if (end < name.size() && end > 0 && is_ascii_digit(name[end - 1])) out.emplace_back(name.substr(0, end));
    return out;
}

}  // namespace vask
