/*
 * Pins the exact text that debug_form gives for player calls, robot calls, walk targets and script
 * commands. Each test pairs values with their expected text, so a change of spacing, number format
 * or field name fails here.
 */
#include "engine/logic_debug/debug_forms.hpp"

#include <gtest/gtest.h>

#include "logic/actors/world.hpp"
#include "logic/player_calls.hpp"

namespace vask {
namespace {

// The shape follows the fields: a bare name when there are none, round brackets for a single
// unnamed value, braces for named ones. Whole floats keep a decimal part, so 2.0f prints as 2.0.
TEST(DebugForms, calls_print_their_variant_and_fields_as_the_log_lines_show_them)
{
    using P = PlayerCall;
    // Addresses print in decimal: 0x432A80 comes out as 4401792. An empty argument list still
    // prints its brackets.
    const std::vector<std::pair<PlayerCall, std::string>> player = {
        {P{P::Score{}}, "Score"},
        {P{P::Emitter{10, 20, 3}}, "Emitter { x: 10, y: 20, colour: 3 }"},
        {P{P::PowerUp{2}}, "PowerUp(2)"},
        {P{P::SetIntro{2.0f}}, "SetIntro(2.0)"},
        {P{P::SetRoundOver{true}}, "SetRoundOver(true)"},
        {P{P::SetField{1712, 0.5f}}, "SetField { offset: 1712, value: 0.5 }"},
        {P{P::Helper{0x432A80, {1.0f, -2.5f}}}, "Helper { addr: 4401792, args: [1.0, -2.5] }"},
        {P{P::Helper{7, {}}}, "Helper { addr: 7, args: [] }"},
        {P{P::BoxingHandshake{}}, "BoxingHandshake"},
    };
    for (const auto& [call, text] : player) EXPECT_EQ(debug_form(call), text);

    EXPECT_EQ(debug_form(RobotCall{RobotCall::FishCaught{120, 300}}), "FishCaught { x: 120, y: 300 }");
    EXPECT_EQ(debug_form(RobotCall{RobotCall::ProjectileTest{3.0f, 0.25f}}), "ProjectileTest { x: 3.0, y: 0.25 }");
    EXPECT_EQ(debug_form(RobotCall{RobotCall::VrillsHit{}}), "VrillsHit");
    EXPECT_EQ(debug_form(WalkTarget::actor(3)), "Actor(3)");
    EXPECT_EQ(debug_form(WalkTarget::of_object(4)), "Object(4)");
}

// An optional value prints as Some(...) or None, so a missing one stays visible.
TEST(DebugForms, script_commands_quote_their_texts_and_spell_out_optional_values)
{
    // Quotes, backslashes and tabs inside texts are escaped, which keeps each command on one line
    // and its texts unambiguous.
    const std::vector<std::pair<ScriptCommand, std::string>> cases = {
        {cmd::Walk{320.0f, 200.0f}, "Walk { x: 320.0, y: 200.0 }"},
        {cmd::Anim{"wave", 2}, "Anim { anim: \"wave\", count: 2 }"},
        {cmd::WalkGrid{3, 4, std::nullopt}, "WalkGrid { col: 3, row: 4, gait: None }"},
        {cmd::Sound{"hi", std::string("qj"), std::nullopt},
         "Sound { sound: \"hi\", character: Some(\"qj\"), set: None }"},
        {cmd::Transition{"open", 2}, "Transition { kind: \"open\", param: Some(2) }"},
        {cmd::Loop{}, "Loop"},
        {cmd::Terrain{true}, "Terrain(true)"},
        {cmd::If{cmd::Condition{"from a", "from", {1, -2}}},
         "If(Condition { raw: \"from a\", var: \"from\", values: [1, -2] })"},
        {cmd::Event{"say \"x\"", {"a\tb", "c\\d"}}, "Event { name: \"say \\\"x\\\"\", args: [\"a\\tb\", \"c\\\\d\"] }"},
        {cmd::Idle{0.1f}, "Idle { seconds: 0.1 }"},
    };
    for (const auto& [command, text] : cases) EXPECT_EQ(debug_form(command), text);
}

}  // namespace
}  // namespace vask
