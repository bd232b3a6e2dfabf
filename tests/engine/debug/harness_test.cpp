/*
 * Pins down the text formats of the debug harness without running a game: times, points, keys,
 * sizes, counts, presets and slots each go from text to a value or to a refusal. Command lines
 * then go through read_command_line and parse_scripted_inputs to a list of timed inputs, which
 * schedule_debug_inputs splits into an absolute and an anchored queue. The inputs are also printed
 * back as text, the form in which traces and warnings show them.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/debug/args.hpp"
#include "engine/debug/input.hpp"
#include "engine/debug/presets.hpp"
#include "engine/debug/screenshots.hpp"
#include "engine/state/app_state.hpp"

namespace vask {
namespace {

using Args = std::vector<std::string>;
namespace in = debug_input;
namespace act = debug_action;

// An absolute time in seconds on the debug clock, with no scene to wait for.
DebugTime at(float s)
{
    return DebugTime{false, "", s};
}
// A time counted from an anchor. An empty scene means the previous anchored input; a name must be
// given in lower case, since the parser lowers what it reads and this helper does not.
DebugTime after(std::string scene, float s)
{
    return DebugTime{true, std::move(scene), s};
}
// World actions are a variant inside the input variant, so an expected one needs this second
// wrapping to compare equal to what the parser makes.
DebugInput world(DebugAction a)
{
    return in::World{std::move(a)};
}

// A text that is a number is a time from the start, so 1e1 is ten seconds and not a scene.
// Otherwise the first + divides scene and offset, and a missing offset means zero: menu01+1 is one
// second after menu01, menu01 is the moment it starts. In a+b+1 the offset would be b+1, which is
// no number, so the whole text is refused.
TEST(HarnessTimes, every_form_of_a_time_text)
{
    struct Case {
        const char* text;
        // Empty when the text must be refused. 1e50 belongs there because it is beyond the range
        // of a float.
        std::optional<DebugTime> time;
    } cases[] = {
        {"12", at(12)},
        {"2.5", at(2.5f)},
        {"0", at(0)},
        {"-0", at(0)},
        {"Dg_mgc-02+0.25", after("dg_mgc-02", 0.25f)},
        // Before the start or before the anchor: it would fire at once.
        {"-1", std::nullopt},
        {"+-1", std::nullopt},
        {"menu01+-1", std::nullopt},
        // A scene that no game names: it would be waited for for ever.
        {"@+1", std::nullopt},
        {"@", std::nullopt},
        {"menu 01+1", std::nullopt},
        {"scenes/menu01", std::nullopt},
        {"1e1", at(10)},
        {"+1.5", after("", 1.5f)},
        {"+0", after("", 0)},
        {"menu01+1", after("menu01", 1)},
        {"MENU01+0.5", after("menu01", 0.5f)},
        {"menu01", after("menu01", 0)},
        {"World01", after("world01", 0)},
        {"a+b+1", std::nullopt},  // the offset is everything after the first "+"
        {"menu01+x", std::nullopt},
        {"menu01+", std::nullopt},
        {"+", std::nullopt},
        {"+x", std::nullopt},
        {"", std::nullopt},
        // Non-finite numbers cannot be scheduled.
        {"+inf", std::nullopt},
        {"menu01+nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e50", std::nullopt},
        // A number with a unit is a mistake, not a scene name.
        {"1s", std::nullopt},
        {"2.5sec", std::nullopt},
        {".5s", std::nullopt},
        {"-1s+2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_debug_time(c.text), c.time) << c.text;
}

// Covers the value parsers on their own, where a refusal is an empty optional and the message is
// left to the caller.
TEST(HarnessValues, points_keys_and_numbers)
{
    EXPECT_EQ(parse_point("320,240"), (DebugPoint{320, 240}));
    // Spaces around either number are allowed, and so are negative coordinates: a point need not
    // lie within the picture.
    EXPECT_EQ(parse_point(" 1.5 , -2 "), (DebugPoint{1.5f, -2}));
    EXPECT_EQ(parse_point("1,2,3"), std::nullopt);  // "2,3" is no number
    for (const char* bad : {"", "1", "1,", ",1", "x,1", "nan,1", "1,inf"})
        EXPECT_EQ(parse_point(bad), std::nullopt) << bad;

    // Key names ignore case. Some have a fixed meaning: return is another name for enter, and alt
    // is always the left one.
    EXPECT_EQ(debug_key("UP"), KeyCode::ArrowUp);
    EXPECT_EQ(debug_key("return"), KeyCode::Enter);
    EXPECT_EQ(debug_key("Esc"), KeyCode::Escape);
    EXPECT_EQ(debug_key("alt"), KeyCode::AltLeft);
    EXPECT_EQ(debug_key("Z"), KeyCode::KeyZ);
    EXPECT_EQ(debug_key("7"), KeyCode::Digit7);
    // A + alone is refused because it joins keys in a chord, and aa because only a single letter
    // names a letter key.
    for (const char* bad : {"", "+", "f1", "ctrl", "aa", "-"}) EXPECT_EQ(debug_key(bad), std::nullopt) << bad;
}

// The command line as a whole: what each argument vector schedules and what it
// reports on standard error.
TEST(HarnessCommandLine, scripted_inputs_from_argument_vectors)
{
    struct Case {
        Args args;
        // In the order the parser returns them, which is the command line's except for the quit;
        // sorting by time comes later, in schedule_debug_inputs.
        std::vector<TimedDebugInput> inputs;
        // Everything written for the row, one line per refused value, each with its closing
        // newline.
        std::string errors;
    } cases[] = {
        {{"vask", "--click", "320,240@2.5"}, {{at(2.5f), in::Click{{320, 240}}}}, ""},
        {{"vask", "--click", "320,240@menu01+1"}, {{after("menu01", 1), in::Click{{320, 240}}}}, ""},
        {{"vask", "--click", "320,240@menu01"}, {{after("menu01", 0), in::Click{{320, 240}}}}, ""},
        {{"vask", "--down", "1,2@1", "--up", "3,4@2", "--move", "5,6@3"},
         {{at(1), in::Down{{1, 2}}}, {at(2), in::Up{{3, 4}}}, {at(3), in::Move{{5, 6}}}},
         ""},
        // Split at the last "@": the value keeps the first.
        {{"vask", "--event", "scene a@b@4"}, {{at(4), world(act::Event{"scene a@b"})}}, ""},
        {{"vask", "--key", "alt+enter@1"}, {{at(1), in::Chord{{KeyCode::AltLeft, KeyCode::Enter}}}}, ""},
        {{"vask", "--key", "SPACE@1"}, {{at(1), in::Key{KeyCode::Space}}}, ""},
        {{"vask", "--key", "+@1"},
         {},
         "ignored --key +@1: not a key: up, down, left, right, space, enter, esc, alt, a letter or a digit, or keys "
         "joined by + (alt+enter)\n"},
        {{"vask", "--key", "a++b@1"},
         {},
         "ignored --key a++b@1: not a key: up, down, left, right, space, enter, esc, alt, a letter or a digit, or keys "
         "joined by + (alt+enter)\n"},
        {{"vask", "--key", "a+@1"},
         {},
         "ignored --key a+@1: not a key: up, down, left, right, space, enter, esc, alt, a letter or a digit, or keys "
         "joined by + (alt+enter)\n"},
        {{"vask", "--cheat", "WIN@3"}, {{at(3), world(act::Win{})}}, ""},
        {{"vask", "--cheat", "lose@3"}, {{at(3), world(act::Lose{})}}, ""},
        {{"vask", "--cheat", "draw@3"}, {}, "ignored --cheat draw@3: not win or lose\n"},
        {{"vask", "--shot", "out/a.png@+2"}, {{after("", 2), world(act::Shot{"out/a.png"})}}, ""},
        {{"vask", "--resize", "800x600@1"}, {{at(1), world(act::Resize{800, 600})}}, ""},
        {{"vask", "--resize", "800@1"},
         {},
         "ignored --resize 800@1: not a size <width>x<height> of at least one pixel each way\n"},
        {{"vask", "--resize", "0.5x600@1"},
         {},
         "ignored --resize 0.5x600@1: not a size <width>x<height> of at least one pixel each way\n"},
        {{"vask", "--resize", "800xinf@1"},
         {},
         "ignored --resize 800xinf@1: not a size <width>x<height> of at least one pixel each way\n"},
        {{"vask", "--scroll", "-40@1"}, {{at(1), world(act::Scroll{-40})}}, ""},
        {{"vask", "--scroll", "+2147483647@1"}, {{at(1), world(act::Scroll{2147483647})}}, ""},
        {{"vask", "--scroll", "2147483648@1"}, {}, "ignored --scroll 2147483648@1: not a whole number of pixels\n"},
        {{"vask", "--scroll", "4x@1"}, {}, "ignored --scroll 4x@1: not a whole number of pixels\n"},
        {{"vask", "--click", "nan,1@1"},
         {},
         "ignored --click nan,1@1: not a point x,y in the game's 640 x 480 picture\n"},
        // Passed over without a word: an unusable time, no "@", an unknown option.
        {{"vask", "--click", "1,2@menu01+x"}, {}, ""},
        {{"vask", "--click", "1,2"}, {}, ""},
        {{"vask", "--tap", "1,2@1"}, {}, ""},
        {{"vask", "--CLICK", "1,2@1"}, {}, ""},
        {{"vask", "--click"}, {}, ""},
        // --quit-at comes last, whatever its place; only its first occurrence counts.
        {{"vask", "--quit-at", "5", "--key", "esc@1", "--quit-at", "6"},
         {{at(1), in::Key{KeyCode::Escape}}, {at(5), world(act::Quit{})}},
         ""},
        {{"vask", "--quit-at", "menu01+2"}, {{after("menu01", 2), world(act::Quit{})}}, ""},
        {{"vask", "--quit-at", "x+y"}, {}, ""},
        {{"vask", "--quit-at"}, {}, ""},
        // One bad value leaves the others.
        {{"vask", "--click", "x@1", "--click", "1,1@2"},
         {{at(2), in::Click{{1, 1}}}},
         "ignored --click x@1: not a point x,y in the game's 640 x 480 picture\n"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each row starts with an empty text and cannot inherit
        // the messages of the one before.
        std::string errors;
        EXPECT_EQ(parse_scripted_inputs(read_command_line(c.args), &errors), c.inputs)
            << ::testing::PrintToString(c.args);
        // Checked for the good rows as well, where it must stay empty.
        EXPECT_EQ(errors, c.errors) << ::testing::PrintToString(c.args);
    }
}

// Both queues come from one list. Absolute inputs are sorted by time, and those with equal times
// keep their order: c and the quit are both due at 1, and the quit follows because the parser puts
// it last. Anchored inputs must not be sorted, since each may depend on the one before it.
TEST(HarnessCommandLine, absolute_inputs_run_by_time_and_anchored_ones_in_command_line_order)
{
    const Args args = {"vask",  "--key", "a@2",   "--key", "b@menu01",  "--key", "c@1",
                       "--key", "d@2",   "--key", "e@+1",  "--quit-at", "1"};
    // The null pointer drops the messages; this test is only about order.
    DebugInputs s = schedule_debug_inputs(parse_scripted_inputs(read_command_line(args), nullptr));
    // Both queues are turned into text, so that one comparison covers time, scene, input and order
    // together.
    std::vector<std::string> absolute, anchored;
    for (const auto& [t, i] : s.absolute) absolute.push_back(fmt::format("{} {}", t, debug_input_text(i)));
    for (const auto& a : s.anchored)
        anchored.push_back(fmt::format("{}+{} {}", a.scene, a.seconds, debug_input_text(a.input)));
    EXPECT_EQ(absolute, (std::vector<std::string>{"1 Key(KeyC)", "1 World(Quit)", "2 Key(KeyA)", "2 Key(KeyD)"}));
    EXPECT_EQ(anchored, (std::vector<std::string>{"menu01+0 Key(KeyB)", "+1 Key(KeyE)"}));
    // The starting state for playing the queues: no key or button waits to be released, and the
    // last anchor is the start of the clock, so a leading +1 counts from zero.
    EXPECT_TRUE(s.keys_to_release.empty());
    EXPECT_FALSE(s.release_left);
    EXPECT_EQ(s.last_anchor, 0.0f);
}

// These texts end up in the trace and in the warnings about waiting or unfired inputs, which other
// tests compare word for word. Whole numbers print without a decimal point, and an action names
// World only when printed as an input.
TEST(HarnessCommandLine, inputs_and_actions_print_as_variant_and_values)
{
    EXPECT_EQ(debug_input_text(in::Click{{320, 240.5f}}), "Click(320, 240.5)");
    EXPECT_EQ(debug_input_text(in::Chord{{KeyCode::AltLeft, KeyCode::Enter}}), "Chord([AltLeft, Enter])");
    EXPECT_EQ(debug_input_text(world(act::Quit{})), "World(Quit)");
    EXPECT_EQ(debug_action_text(act::Event{"scene menu02"}), "Event(\"scene menu02\")");
    EXPECT_EQ(debug_action_text(act::Resize{800, 600}), "Resize(800, 600)");
    EXPECT_EQ(debug_action_text(act::Scroll{-40}), "Scroll(-40)");
}

// A bad value here falls back to a default instead of being refused: two seconds for the time, one
// shot for the burst.
TEST(HarnessScreenshots, times_counts_and_file_names)
{
    EXPECT_EQ(parse_screenshot_at(std::nullopt), 2.0f);
    EXPECT_EQ(parse_screenshot_at("3"), 3.0f);
    EXPECT_EQ(parse_screenshot_at("soon"), 2.0f);
    EXPECT_EQ(parse_screenshot_at("nan"), 2.0f);
    // Zero is a real count and differs from the default of one. A number too large for 32 bits
    // must not wrap: 4294967296 would become 0 and take no shots, so it gives 1 instead.
    struct Burst {
        std::optional<std::string> text;
        uint32_t count;
    } bursts[] = {
        {std::nullopt, 1},           {"3", 3},         {"+3", 3}, {"0", 0}, {"", 1}, {"-0", 1}, {"x", 1}, {"3x", 1},
        {"4294967295", 4294967295u}, {"4294967296", 1}};
    for (const auto& b : bursts) EXPECT_EQ(parse_burst(b.text), b.count) << b.text.value_or("(none)");

    // With a count of one or less the name is used as it stands, even without an extension. From
    // two on the index goes before the last extension, so shot 1 of a.b.png is a.b_1.png, and a
    // bare name gains .png.
    EXPECT_EQ(screenshot_file_name("shot.png", 1, 0), "shot.png");
    EXPECT_EQ(screenshot_file_name("shot", 0, 0), "shot");
    EXPECT_EQ(screenshot_file_name("shot.png", 3, 2), "shot_2.png");
    EXPECT_EQ(screenshot_file_name("shot", 3, 0), "shot_0.png");
    EXPECT_EQ(screenshot_file_name("a.b.png", 2, 1), "a.b_1.png");
}

// The presets differ mainly in the last of the seven entries of an area, so the checks look at
// index 6 of both completed and best_score.
TEST(HarnessPresets, progress_presets_fill_the_areas_they_name)
{
    auto completed = [](const ProgressBlock& b, int area) { return b.areas[static_cast<size_t>(area)].completed; };
    // The three patterns an area can show here: all seven entries set, all but the last, and none.
    const std::array<int16_t, 7> all = {1, 1, 1, 1, 1, 1, 1}, no_bg = {1, 1, 1, 1, 1, 1, 0}, none{};

    EXPECT_EQ(progress_preset("fresh"), ProgressBlock{});
    auto complete = progress_preset("Complete");
    // ASSERT, since the optional is dereferenced below.
    ASSERT_TRUE(complete);
    for (int a = 0; a < 5; ++a) {
        EXPECT_EQ(completed(*complete, a), all);
        EXPECT_EQ(complete->areas[static_cast<size_t>(a)].best_score[6], 100);
        EXPECT_EQ(complete->areas[static_cast<size_t>(a)].collected_count,
                  (std::array<int16_t, 7>{5, 3, 0, 2, 5, 0, 0}));
    }
    // Here the last entry of area 4 is open and has no score either, as if it had never been
    // played.
    auto unlocked = progress_preset("unlocked");
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(completed(*unlocked, 4), no_bg);
    EXPECT_EQ(unlocked->areas[4].best_score[6], 0);
    // Area 0 lacks its last completion but keeps the score of 100, which sets this preset apart
    // from unlocked.
    auto ending = progress_preset("ENDING");
    ASSERT_TRUE(ending);
    EXPECT_EQ(completed(*ending, 0), no_bg);
    EXPECT_EQ(ending->areas[0].best_score[6], 100);
    EXPECT_EQ(completed(*ending, 1), all);
    // The area number may carry a plus sign. Only the named area is filled, up to its last entry,
    // and the other four stay empty.
    auto almost = progress_preset("almost:+2");
    ASSERT_TRUE(almost);
    for (int a = 0; a < 5; ++a) EXPECT_EQ(completed(*almost, a), a == 2 ? no_bg : none) << a;
    // Near misses are refused, not rounded to a preset: area 5 is one past the last, and a space
    // before the number or after the name is not trimmed.
    for (const char* bad : {"almost:5", "almost:", "almost:-1", "almost:x", "almost: 1", "complete ", ""})
        EXPECT_EQ(progress_preset(bad), std::nullopt) << bad;
}

TEST(HarnessPresets, options_and_user_slots)
{
    // Sevens make an untouched option visible: in 1x0 the x leaves the second as it was, and the
    // missing fourth character leaves the fourth.
    std::array<int16_t, 4> options = {7, 7, 7, 7};
    apply_options_text(options, "1x0");
    EXPECT_EQ(options, (std::array<int16_t, 4>{1, 7, 0, 7}));
    // A fifth character has no option to go to and is dropped; the array must not be written past
    // its end.
    apply_options_text(options, "99999");
    EXPECT_EQ(options, (std::array<int16_t, 4>{9, 9, 9, 9}));

    EXPECT_EQ(parse_debug_user("0"), 0);
    EXPECT_EQ(parse_debug_user("+5"), 5);
    // 65536 is there because it would wrap to slot 0 in sixteen bits.
    for (const char* bad : {"6", "-1", "", "x", "65536", "2.0"}) EXPECT_EQ(parse_debug_user(bad), std::nullopt) << bad;

    EXPECT_EQ(debug_state_for("launcher"), AppState::Launcher);
    // A scene has to be built before it can be played, so playing starts at the loading state.
    // Names are matched exactly, and any other text, such as Playing with a capital, gives the
    // intro.
    EXPECT_EQ(debug_state_for("playing"), AppState::Loading);
    EXPECT_EQ(debug_state_for("loading"), AppState::Loading);
    EXPECT_EQ(debug_state_for("Playing"), AppState::Intro);
}

}  // namespace
}  // namespace vask
