/*
 * Pins down how script text becomes commands and how whole scripts survive the trip through bytes.
 * The first tests feed single lines to parse_command and compare the result with a ScriptCommand,
 * or its error with an exact message; the lenient number readers and the caption name lookup are
 * checked on their own. The Script tests then go through load_script, with the writer from the
 * tools building input under a chosen key. One script is also spelled out byte by byte, so the
 * round trips do not rest only on writer and reader agreeing with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamedata/qj3.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace cmd;

// Turns success into "<parsed>", so a line that parses by mistake shows up as a plain text
// mismatch and error() is not called on a result that holds a value.
std::string parse_error(std::string_view line)
{
    auto c = parse_command(line);
    return c ? std::string("<parsed>") : c.error();
}

TEST(ScriptCommand, parses_each_reading_rule)
{
    struct Case {
        std::string line;
        ScriptCommand command;
    };
    // Trailing empty fields are dropped and inner ones kept: "anim2d\tdoor\t\t" has no second
    // argument, "sound\tbang\t\tspeaker" has an empty one. A negative caption number becomes 0,
    // and "slow" after a transition reads as 0, not as absent. The digit 9 is spelled \x39 because
    // a plain 9 after \xA0 would be taken into the same hex escape. cmd::Run is qualified because
    // a TEST body belongs to a class derived from testing::Test, whose own Run would be found
    // first.
    const Case cases[] = {
        {"walk\t1\t2\t\t", Walk{1.0f, 2.0f}},
        {"WALK\t1\t2", Walk{1.0f, 2.0f}},
        {"Run\t-3.5\t.25", cmd::Run{-3.5f, 0.25f}},
        {"anim\twave", Anim{"wave", 1}},
        {"anim\twave\t\tx", Anim{"wave", 1}},  // an empty count keeps 1
        {"startanim\twave\t3x", StartAnim{"wave", 3}},
        {"caption\tv01\t-4\tzandor", Caption{"v01", 0, "zandor"}},
        {"startcaption\tv01\t7\tzandor\textra", StartCaption{"v01", 7, "zandor"}},
        {"moveto\t5\t6", MoveTo{5, 6, 0}},
        {"moveto\t5\t6\t-7", MoveTo{5, 6, -7}},
        {"transition\tfade", Transition{"fade", std::nullopt}},
        {"transition\tfade\tslow", Transition{"fade", 0}},
        {"transition\tfade\t250", Transition{"fade", 250}},
        {"sound\tbang\t\tspeaker", Sound{"bang", std::string(""), std::string("speaker")}},
        {"syncsound\tbang", SyncSound{"bang", std::nullopt, std::nullopt}},
        {"queuesound\tbang\tbank", QueueSound{"bang", std::string("bank"), std::nullopt}},
        {"anim2d\tdoor", Anim2d{"door", std::nullopt}},
        {"anim2d\tdoor\t\t", Anim2d{"door", std::nullopt}},
        {"anim2d\tdoor\topen", Anim2d{"door", std::string("open")}},
        {"walkgrid\t3\t4", WalkGrid{3, 4, std::nullopt}},
        {"startwalk\t3\t4\trun", StartWalk{3, 4, std::string("run")}},
        {"if\tcompleted x 5", If{{"completed x 5", "completed", {0, 5}}}},
        {"skipif\t  seen  ", SkipIf{{"  seen  ", "seen", {}}}},
        {"exitif\tflag\xC2\xA0\x39", ExitIf{{"flag\xC2\xA0\x39", "flag", {9}}}},  // U+00A0 separates words
        {"blending\tOn", Blending{true}},
        {"terrain\toff", Terrain{false}},
        {"control\tON", Control{true}},
        {"loop", Loop{}},
        {"unload\tignored", Unload{}},
        {"block\t1\t2", Block{1, 2}},
        {"unblock\t-1\t-2", Unblock{-1, -2}},
        {"setchar\tqj", SetChar{"qj"}},
        {"clothing\tqj\tsuit", Clothing{"qj", "suit"}},
        {"idle\t1.5", Idle{1.5f}},
        {"climb\t-2", Climb{-2.0f}},
        {"rotate\t90", Rotate{90}},
        {"scroll\t-640", Scroll{-640}},
        {"Hello\tA\t\tb", Event{"Hello", {"A", "", "b"}}},
        {"", Event{"", {}}},
        {"\t\t", Event{"", {}}},
        {" walk\t1\t2", Event{" walk", {"1", "2"}}},  // no trimming: a padded keyword is no keyword
        {"walk \t1\t2", Event{"walk ", {"1", "2"}}},
    };
    for (const auto& c : cases) {
        auto got = parse_command(c.line);
        // Stops at the first line that fails to parse, since *got below needs a value; a wrong
        // value alone lets the remaining rows run.
        ASSERT_TRUE(got) << c.line << ": " << got.error();
        EXPECT_EQ(*got, c.command) << c.line;
    }
}

TEST(ScriptCommand, reports_bad_arguments)
{
    struct Case {
        std::string line;
        std::string message;
    };
    // The count leaves out trailing empty fields, so "WaLk\t1\t\t" has 1 argument, and the message
    // repeats the keyword as typed. A condition of blanks passes the count and fails later for
    // having no word. On/off values ignore case but are not trimmed, so "on " fails.
    const Case cases[] = {
        {"walk\t1", "walk: expected at least 2 argument(s), got 1"},
        {"WaLk\t1\t\t", "WaLk: expected at least 2 argument(s), got 1"},
        {"if", "if: expected at least 1 argument(s), got 0"},
        {"caption\tv\t1", "caption: expected at least 3 argument(s), got 2"},
        {"if\t   ", "empty condition"},
        {"blending\ton ", "expected on/off, got on "},
        {"control\tyes", "expected on/off, got yes"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.line), c.message) << c.line;
}

TEST(ScriptCommand, every_keyword_reaches_its_own_kind)
{
    for (size_t kind = 0; kind < 40; ++kind) {
        const std::string keyword(script_keyword(kind));
        // One argument list has to suit each keyword: "on" passes as a switch, a name or a
        // condition and reads as 0 where a number is wanted.
        auto c = parse_command(keyword + "\ton\t1\t2\t3");
        ASSERT_TRUE(c) << keyword << ": " << c.error();
        EXPECT_EQ(c->index(), kind) << keyword;
    }
    // Index 40 is Event, the fallback for lines whose first field is no keyword, so there is
    // nothing to look up.
    EXPECT_EQ(script_keyword(40), "");
}

TEST(ScriptCommand, integers_are_read_leniently)
{
    struct Case {
        std::string text;
        int32_t value;
    };
    // Blanks, at most one sign, then digits; reading stops at the first other character. "4 2"
    // gives 4, and "+-3" gives 0 because no digit follows the first sign. Values beyond int32_t
    // are held at its ends, so 2147483648 becomes 2147483647.
    const Case cases[] = {
        {" 42", 42},
        {"12abc", 12},
        {"-", 0},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"4 2", 4},
        {"-0", 0},
        {"+-3", 0},
        {"\xC2\xA0\x38", 8},  // a no-break space, then 8
        {"999999999999", 2147483647},
        {"-999999999999", -2147483648},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483648},
        {"\xD9\xA3", 0},  // Arabic-Indic 3 is no digit
    };
    for (const auto& c : cases) EXPECT_EQ(parse_int_lenient(c.text), c.value) << c.text;
}

TEST(ScriptCommand, floats_are_read_leniently)
{
    struct Case {
        std::string text;
        float value;
    };
    // Exponents are not read, so "1.5e3" stops at 1.5. A second point spoils the whole number,
    // while a stray sign only ends it: "1.2.3" gives 0 but "3-4" gives 3.
    const Case cases[] = {
        {"-.5", -0.5f}, {"1.5e3", 1.5f}, {"1.2.3", 0.0f}, {"abc", 0.0f}, {"", 0.0f},
        {"-", 0.0f},    {".", 0.0f},     {"+.", 0.0f},    {" 2.", 2.0f}, {"+3", 3.0f},
        {"3-4", 3.0f},  {"-+3", 0.0f},   {"0.1", 0.1f},   {"7x", 7.0f},  {"\t-12.25 ", -12.25f},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_f32_lenient(c.text), c.value) << c.text;
    // Fifty nines are about 1e50, above the largest float near 3.4e38. The text after it is 1e-61,
    // below the smallest positive float, and falls to 0.
    EXPECT_EQ(parse_f32_lenient(std::string(50, '9')), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_f32_lenient("0." + std::string(60, '0') + "1"), 0.0f);
}

TEST(ScriptCommand, caption_table_candidates)
{
    using V = std::vector<std::string>;
    // The full name comes first; if letters follow a digit at its end, the name cut after that
    // digit comes second. The vectors compare in order, so swapping the two would fail.
    EXPECT_EQ(text_name_candidates("intro2b"), (V{"intro2b", "intro2"}));
    EXPECT_EQ(text_name_candidates("help2ab"), (V{"help2ab", "help2"}));
    EXPECT_EQ(text_name_candidates("intro2"), (V{"intro2"}));
    EXPECT_EQ(text_name_candidates("intro"), (V{"intro"}));
    EXPECT_EQ(text_name_candidates("b"), (V{"b"}));
    EXPECT_EQ(text_name_candidates(""), (V{""}));
}

TEST(Script, loads_a_script_written_by_hand)
{
    // Key 0: count 2; "walk\t1\t2\n" (9 bytes); "loop" (4 bytes).
    const Bytes bytes{0x02, 0x00, 0x09, 0x00, 'w',  'a', 'l', 'k', '\t', '1',
                      '\t', '2',  '\n', 0x04, 0x00, 'l', 'o', 'o', 'p'};
    // Lengths and the count take two bytes, low byte first, and 1.0f is written as "1". The last
    // line carries no newline and has to load without one.
    EXPECT_EQ(write_script({Walk{1.0f, 2.0f}, Loop{}}, 0), bytes);
    auto script = load_script(bytes, 0);
    ASSERT_TRUE(script) << script.error().to_string();
    EXPECT_EQ(*script, (std::vector<ScriptCommand>{Walk{1.0f, 2.0f}, Loop{}}));
}

TEST(Script, rejects_the_whole_file_at_its_first_bad_line)
{
    const uint8_t key = 0x4E;
    auto bad = load_script(write_script_lines({{"setchar", "qj"}, {}, {"walk", "1"}, {"if"}}, key), key);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, GamedataError::Kind::Format);
    EXPECT_EQ(bad.error().to_string(), "line 3: walk: expected at least 2 argument(s), got 1");

    auto truncated = load_script(Bytes{0x01}, key);
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().to_string(), "truncated line count at offset 0x0");

    const Bytes good = write_script_lines({{"setchar", "qj"}, {}, {"Wave"}}, key);
    auto blank = load_script(good, key);
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, (std::vector<ScriptCommand>{SetChar{"qj"}, Event{"", {}}, Event{"Wave", {}}}));
    // Another key turns the first newline into something else: the file does not read.
    auto other_key = load_script(good, kDefaultScrambleKey);
    // The message still speaks of 3 lines: the count reads the same under either key, and only the
    // line's text stops making sense.
    ASSERT_FALSE(other_key);
    EXPECT_EQ(other_key.error().to_string(), "line 1 of 3 has no newline");
}

TEST(Script, written_commands_parse_back_unchanged)
{
    // One command of each kind, in variant order, with values that writing could easily lose.
    // 1e30f needs plain digits, as the reader ignores exponents. Sound's empty second field must
    // return as an empty string, QueueSound's missing ones as nullopt. Event ends in a non-empty
    // argument because trailing empty ones are dropped.
    const std::vector<ScriptCommand> all = {
        SetChar{"qj"},
        Caption{"v1", 12, "zan"},
        StartCaption{"v2", 0, "dor"},
        Anim{"wave", -3},
        StartAnim{"jump", 2},
        Anim2d{"door", std::string("open")},
        PauseAnim{"door"},
        Fade{"sky"},
        Idle{0.1f},
        Rotate{-90},
        Walk{320.0f, -0.000123f},
        cmd::Run{1e30f, 3.25f},
        WalkGrid{1, 2, std::nullopt},
        StartWalk{3, 4, std::string("run")},
        NewWalk{"step"},
        NewRun{"stomp"},
        Climb{-0.5f},
        MoveTo{1, -2, 3},
        Scroll{640},
        Show{"box"},
        Hide{"box"},
        Clothing{"qj", "diver"},
        Sound{"bang", std::string(""), std::string("speaker")},
        SyncSound{"s", std::string("bank"), std::nullopt},
        QueueSound{"q", std::nullopt, std::nullopt},
        Stop{"s"},
        Transition{"fade", -1},
        Scene{"zrhub01"},
        Script{"intro2b"},
        Movie{"mintro"},
        If{{"completed 1 2", "completed", {1, 2}}},
        SkipIf{{" x ", "x", {}}},
        ExitIf{{"a b", "a", {0}}},
        Loop{},
        Unload{},
        Blending{true},
        Terrain{false},
        Block{5, 6},
        Unblock{7, 8},
        Control{true},
        Event{"Custom", {"a", "", "\xC3\xA9"}},
    };
    ASSERT_EQ(all.size(), kScriptCommandKinds);
    // Together with the size check this catches a kind that is left out, doubled or out of order
    // when the variant changes.
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].index(), i);

    const uint8_t key = 0x71;
    auto script = load_script(write_script(all, key), key);
    ASSERT_TRUE(script) << script.error().to_string();
    EXPECT_EQ(*script, all);
}

}  // namespace
}  // namespace vask
