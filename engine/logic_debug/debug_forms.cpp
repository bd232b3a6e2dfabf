/*
 * Builds log text by visiting each variant with one lambda per alternative. Script commands pass
 * their fields through the `value` overloads, which choose the text from the field's type, and
 * mostly through `fields`, which adds the names and braces. Player and robot calls format their
 * fields directly, calling debug_float where a float must keep its point. Nothing is cached or
 * shared between calls; each one returns a new string.
 */
#include "engine/logic_debug/debug_forms.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "logic/actors/world.hpp"
#include "logic/player_calls.hpp"

namespace vask {

namespace {

// Joins several lambdas into one callable. The using line puts every base's operator() into a
// single overload set, from which std::visit picks by the type of the alternative held.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Deduces the bases from the lambdas passed in braces, since their types have no names to write
// out.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Works byte by byte and keeps the result on one line, as line breaks are escaped. Bytes from 0x80
// up pass through unchanged, so UTF-8 text stays readable.
std::string quoted_form_text(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass
        // the test for below 0x20 and be escaped as control codes.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // The view carries its length, so a zero byte inside the text is printed and does not
            // end it.
            case 0:
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f)
                    out += fmt::format("\\u{{{:x}}}", c);
                else
                    out += ch;
        }
    }
    return out + "\"";
}

std::string value(const std::string& v)
{
    return quoted_form_text(v);
}
std::string value(float v)
{
    return debug_float(v);
}
// A char pointer would convert to bool before it would to std::string and print as "true", so text
// must reach `value` as a std::string.
std::string value(bool v)
{
    return v ? "true" : "false";
}
// bool is an integral type too, but the plain overload above wins over a template on an equal
// match. A uint8_t prints as a number, not as a character.
template <class I>
requires std::is_integral_v<I> std::string value(I v)
{
    return fmt::format("{}", v);
}
// The inner call finds only the overloads declared above this point, because standard types do not
// bring this namespace into the lookup. An overload for a new element type therefore belongs
// before these templates. An optional holding 5 gives "Some(5)".
template <class T>
std::string value(const std::optional<T>& v)
{
    return v ? "Some(" + value(*v) + ")" : std::string("None");
}
template <class T>
std::string value(const std::vector<T>& list)
{
    std::string out = "[";
    // The comma goes before each item except the first: 1 and 2 give "[1, 2]", and an empty list
    // gives "[]".
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + value(list[i]);
    return out + "]";
}
// The raw field is printed beside the var and values fields, so a log line shows them together.
std::string value(const cmd::Condition& c)
{
    return fmt::format("Condition {{ raw: {}, var: {}, values: {} }}", value(c.raw), value(c.var), value(c.values));
}

// "Name { a: 1, b: 2 }" from (field name, value text) pairs.
std::string fields(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> list)
{
    // Opens with "Name { " and closes with " }", so an empty list would leave two spaces between
    // the braces; commands without fields return their bare name instead.
    std::string out = fmt::format("{} {{ ", name);
    bool first = true;
    // Pairs print in the order the caller lists them, which fixes the field order in the log.
    for (const auto& [field, text] : list) {
        out += fmt::format("{}{}: {}", first ? "" : ", ", field, text);
        first = false;
    }
    return out + " }";
}

}  // namespace

// fmt writes the shortest text that reads back as the same float: 2 comes out as "2" and becomes
// "2.0", 0.5 stays as it is, and negative zero becomes "-0.0".
std::string debug_float(float value)
{
    std::string out = fmt::format("{}", value);
    // Whole numbers print without a fraction; "inf", "nan" and exponents are left alone.
    if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
    return out;
}

std::string debug_form(const PlayerCall& call)
{
    using C = PlayerCall;
    // There is no catch-all lambda, so an alternative added to PlayerCall stops the build here
    // until it gets its own text.
    return std::visit(Overloaded{
                          [](const C::ClearMessages&) { return std::string("ClearMessages"); },
                          [](const C::Score&) { return std::string("Score"); },
                          [](const C::LoseLife&) { return std::string("LoseLife"); },
                          [](const C::Win&) { return std::string("Win"); },
                          [](const C::GameOver&) { return std::string("GameOver"); },
                          [](const C::Emitter& e) {
                              return fmt::format("Emitter {{ x: {}, y: {}, colour: {} }}", e.x, e.y, e.colour);
                          },
                          [](const C::PowerUp& p) { return fmt::format("PowerUp({})", p.kind); },
                          [](const C::Collect& c) { return fmt::format("Collect({})", c.item); },
                          [](const C::FloatScore& f) {
                              return fmt::format("FloatScore {{ points: {}, x: {}, y: {} }}", f.points, f.x, f.y);
                          },
                          [](const C::SetIntro& s) { return fmt::format("SetIntro({})", debug_float(s.seconds)); },
                          [](const C::SetRoundOver& s) { return fmt::format("SetRoundOver({})", s.value); },
                          [](const C::SetCrossings& s) { return fmt::format("SetCrossings({})", s.value); },
                          [](const C::SetField& s) {
                              // The value goes through debug_float, so 3 prints as "3.0"; the
                              // offset is formatted as its own type.
                              return fmt::format("SetField {{ offset: {}, value: {} }}", s.offset,
                                                 debug_float(s.value));
                          },
                          [](const C::Helper& h) {
                              std::string args;
                              // The text is empty only before the first number, so it also serves
                              // as the test for the first item: 1 and 2.5 give "1.0, 2.5", and no
                              // arguments leave "[]".
                              for (float a : h.args) args += (args.empty() ? "" : ", ") + debug_float(a);
                              return fmt::format("Helper {{ addr: {}, args: [{}] }}", h.addr, args);
                          },
                          [](const C::BoxingHandshake&) { return std::string("BoxingHandshake"); },
                      },
                      call.value);
}

// Follows the same pattern as the player calls, again without a catch-all.
std::string debug_form(const RobotCall& call)
{
    using C = RobotCall;
    return std::visit(Overloaded{
                          [](const C::FishCaught& f) { return fmt::format("FishCaught {{ x: {}, y: {} }}", f.x, f.y); },
                          [](const C::FishMissed&) { return std::string("FishMissed"); },
                          [](const C::VrillsHit&) { return std::string("VrillsHit"); },
                          [](const C::Removed&) { return std::string("Removed"); },
                          [](const C::ProjectileTest& p) {
                              // Both coordinates keep their decimal point even when whole: 4 and
                              // 7.5 give "x: 4.0, y: 7.5".
                              return fmt::format("ProjectileTest {{ x: {}, y: {} }}", debug_float(p.x),
                                                 debug_float(p.y));
                          },
                      },
                      call.value);
}

std::string debug_form(const ScriptCommand& command)
{
    // The command is itself the variant, whereas the two call types above hold theirs in `value`.
    return std::visit(
        Overloaded{
            [](const cmd::SetChar& c) {
                // Field names are plain strings, so renaming a struct member does not rename it in
                // the log; the text here must be changed as well.
                return fields("SetChar", {{"character", value(c.character)}});
            },
            [](const cmd::Caption& c) {
                return fields(
                    "Caption",
                    {{"voice", value(c.voice)}, {"text_line", value(c.text_line)}, {"speaker", value(c.speaker)}});
            },
            [](const cmd::StartCaption& c) {
                // Lists the same fields as Caption, so only the leading name tells the two apart
                // in a log. The same holds for Anim and StartAnim.
                return fields(
                    "StartCaption",
                    {{"voice", value(c.voice)}, {"text_line", value(c.text_line)}, {"speaker", value(c.speaker)}});
            },
            [](const cmd::Anim& c) {
                return fields("Anim", {{"anim", value(c.anim)}, {"count", value(c.count)}});
            },
            [](const cmd::StartAnim& c) {
                return fields("StartAnim", {{"anim", value(c.anim)}, {"count", value(c.count)}});
            },
            [](const cmd::Anim2d& c) {
                return fields("Anim2d", {{"object", value(c.object)}, {"second", value(c.second)}});
            },
            [](const cmd::PauseAnim& c) {
                return fields("PauseAnim", {{"object", value(c.object)}});
            },
            [](const cmd::Fade& c) {
                return fields("Fade", {{"object", value(c.object)}});
            },
            [](const cmd::Idle& c) {
                return fields("Idle", {{"seconds", value(c.seconds)}});
            },
            [](const cmd::Rotate& c) {
                return fields("Rotate", {{"degrees", value(c.degrees)}});
            },
            [](const cmd::Walk& c) {
                return fields("Walk", {{"x", value(c.x)}, {"y", value(c.y)}});
            },
            [](const cmd::Run& c) {
                return fields("Run", {{"x", value(c.x)}, {"y", value(c.y)}});
            },
            [](const cmd::WalkGrid& c) {
                // Mixed field types need no special care here: each `value` call picks its own
                // overload at compile time, and `fields` receives finished text.
                return fields("WalkGrid", {{"col", value(c.col)}, {"row", value(c.row)}, {"gait", value(c.gait)}});
            },
            [](const cmd::StartWalk& c) {
                return fields("StartWalk", {{"col", value(c.col)}, {"row", value(c.row)}, {"gait", value(c.gait)}});
            },
            [](const cmd::NewWalk& c) {
                return fields("NewWalk", {{"anim", value(c.anim)}});
            },
            [](const cmd::NewRun& c) {
                return fields("NewRun", {{"anim", value(c.anim)}});
            },
            [](const cmd::Climb& c) {
                return fields("Climb", {{"amount", value(c.amount)}});
            },
            [](const cmd::MoveTo& c) {
                return fields("MoveTo", {{"x", value(c.x)}, {"y", value(c.y)}, {"z", value(c.z)}});
            },
            [](const cmd::Scroll& c) {
                return fields("Scroll", {{"pixels", value(c.pixels)}});
            },
            [](const cmd::Show& c) {
                return fields("Show", {{"object", value(c.object)}});
            },
            [](const cmd::Hide& c) {
                return fields("Hide", {{"object", value(c.object)}});
            },
            [](const cmd::Clothing& c) {
                return fields("Clothing", {{"character", value(c.character)}, {"outfit", value(c.outfit)}});
            },
            [](const cmd::Sound& c) {
                // The sound, sync and queue forms are spelled out separately, so a field added to
                // one of them has to be added to its own list.
                return fields("Sound",
                              {{"sound", value(c.sound)}, {"character", value(c.character)}, {"set", value(c.set)}});
            },
            [](const cmd::SyncSound& c) {
                return fields("SyncSound",
                              {{"sound", value(c.sound)}, {"character", value(c.character)}, {"set", value(c.set)}});
            },
            [](const cmd::QueueSound& c) {
                return fields("QueueSound",
                              {{"sound", value(c.sound)}, {"character", value(c.character)}, {"set", value(c.set)}});
            },
            [](const cmd::Stop& c) {
                return fields("Stop", {{"sound", value(c.sound)}});
            },
            [](const cmd::Transition& c) {
                return fields("Transition", {{"kind", value(c.kind)}, {"param", value(c.param)}});
            },
            [](const cmd::Scene& c) {
                return fields("Scene", {{"name", value(c.name)}});
            },
            [](const cmd::Script& c) {
                return fields("Script", {{"name", value(c.name)}});
            },
            [](const cmd::Movie& c) {
                return fields("Movie", {{"name", value(c.name)}});
            },
            [](const cmd::If& c) { return "If(" + value(c.condition) + ")"; },
            [](const cmd::SkipIf& c) { return "SkipIf(" + value(c.condition) + ")"; },
            [](const cmd::ExitIf& c) { return "ExitIf(" + value(c.condition) + ")"; },
            [](const cmd::Loop&) { return std::string("Loop"); },
            [](const cmd::Unload&) { return std::string("Unload"); },
            [](const cmd::Blending& c) { return "Blending(" + value(c.on) + ")"; },
            [](const cmd::Terrain& c) { return "Terrain(" + value(c.on) + ")"; },
            [](const cmd::Block& c) {
                return fields("Block", {{"col", value(c.col)}, {"row", value(c.row)}});
            },
            [](const cmd::Unblock& c) {
                return fields("Unblock", {{"col", value(c.col)}, {"row", value(c.row)}});
            },
            [](const cmd::Control& c) { return "Control(" + value(c.on) + ")"; },
            [](const cmd::Event& c) {
                // Overload choice also settles how args prints, with brackets if it is a list and
                // quotes round each text in it.
                return fields("Event", {{"name", value(c.name)}, {"args", value(c.args)}});
            },
        },
        command);
}

// Only the member that belongs to the kind is read: row for an actor, object for an object.
std::string debug_form(const WalkTarget& target)
{
    switch (target.kind) {
        case WalkTarget::Kind::Actor:
            return fmt::format("Actor({})", target.row);
        case WalkTarget::Kind::Object:
            return fmt::format("Object({})", target.object);
        // Listed although it only breaks out: with no default label, a compiler that checks switch
        // coverage can report a kind added later. A value outside the enum also reaches the last
        // return and prints "None".
        case WalkTarget::Kind::None:
            break;
    }
    return "None";
}

}  // namespace vask
