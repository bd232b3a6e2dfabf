/*
 * Plays the eight-switch puzzle on a fake host and checks the scene's state, the host's recorded
 * calls and the flags of its objects. A level reveals its arms, takes switch clicks, swings an arm
 * when a pattern is formed, and goes back to taking clicks until its patterns are used up and the
 * round goes up. The Switches fixture fills the host, enters the scene and then drives it with
 * frames and script calls. Clicks are refused during the reveal and while a message shows, so
 * tests that form patterns call reveal() first. Many tests clear the recorded calls just before
 * the step they judge.
 */
#include "logic/scenes/cbpuza01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Switches 1..8 of each level's patterns, in the level's order.
const std::array<std::vector<std::array<int16_t, 8>>, 3> kLevelPatterns = {{
    {{1, 0, 1, 1, 1, 0, 1, 1}, {1, 1, 1, 0, 1, 1, 0, 1}, {1, 1, 0, 1, 1, 1, 1, 0}, {0, 1, 1, 1, 0, 1, 1, 1}},
    {{0, 0, 1, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 0, 0}},
    {{1, 0, 1, 0, 1, 0, 0, 1},
     {0, 1, 0, 1, 0, 1, 1, 0},
     {1, 0, 0, 1, 1, 0, 1, 0},
     {0, 1, 1, 0, 0, 1, 0, 1},
     {1, 1, 0, 0, 1, 1, 0, 0},
     {0, 0, 1, 1, 0, 0, 1, 1}},
}};

// A host with eight arms, eight switches, the door and QJ, and a scene already entered on it.
// Entering starts the reveal of level 0, so a test for another level sets the round and calls
// setup_level() again.
struct Switches {
    FakeHost host;
    SwitchPuzzle scene;
    ObjectId qj = 0, door = 0;

    Switches()
    {
        host.number_generic_lines();
        for (int i = 1; i <= 8; ++i) {
            // Arm i has its top at y 40 * i, so that a test can tell from the height of the
            // floating score which arm earned it: arm 1 gives 40.
            host.add_object({.name = fmt::format("arm{}", i), .bounds = ObjectRect{0, 40.0f * i, 30, 30}});
            host.add_object({.name = fmt::format("switch{}", i)});
        }
        door = host.add_object({.name = "door"});
        qj = host.add_object({.name = "qj"});
        scene.enter(host);
    }

    SceneBase& b() { return scene.base_mut(); }
    SwitchState& s() { return scene.state_mut(); }
    FakeObject& sw(int n) { return *host.object_named(fmt::format("switch{}", n)); }
    FakeObject& arm(int n) { return *host.object_named(fmt::format("arm{}", n)); }

    // Steps whole frames until at least `ms` have passed. 1100 ms at 16 ms a frame makes 69
    // updates, or 1104 ms, and run(16) is exactly one update.
    void run(float ms, float frame = 16)
    {
        for (float t = 0; t < ms; t += frame) scene.update(host, frame);
    }
    // Reveals the level's arms and waits out the announcement.
    void reveal()
    {
        while (s().puzzle_phase == SwitchPhase::Revealing) run(16);
        // A showing message refuses clicks, so the switches answer only after this wait.
        run(2600);
    }
    void toggle(int n)
    {
        // A click on a switch that is still swinging flips nothing and yet counts as wrong, which
        // would spoil the score a test expects.
        sw(n).anim_playing = false;  // the last swing has ended
        scene.script_function(host, n, -1);
    }
    // Toggles the switches that are off in the pattern; all are on before.
    void form(const std::array<int16_t, 8>& pattern)
    {
        // The patterns of a level have the same number of off switches: two at levels 0 and 1,
        // four at level 2. Starting from all on, a half-formed pattern has too few off switches to
        // match another one, so just the last toggle can complete a match.
        for (int i = 1; i <= 8; ++i)
            if (pattern[static_cast<size_t>(i - 1)] == 0) toggle(i);
    }
    // Gives QJ's walk commands since the last clear_calls(), in call order. The text prefix picks
    // them out by object id and command, which leaves out his other commands, such as vt174 in the
    // level setup.
    std::vector<std::string> qj_moves()
    {
        std::vector<std::string> out;
        for (const std::string& call : host.trace_of({"object_command"}))
            if (call.starts_with(fmt::format("object_command({}, vt180", qj))) out.push_back(call);
        return out;
    }
};

std::string qj_to(ObjectId qj, int position)
{
    return fmt::format("object_command({}, vt180, [0, 0, 0, 15, {}])", qj, position);
}

TEST(SwitchPuzzle, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("cbpuza01");
    ASSERT_NE(dynamic_cast<SwitchPuzzle*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 4);
    EXPECT_EQ(scene->base().game, 1);
}

TEST(SwitchPuzzle, each_level_matches_only_its_own_unused_patterns)
{
    // Levels -1 and 3 lie outside the table on purpose: the matcher must clamp them, so -1 takes
    // the patterns of level 0 and 3 those of level 2.
    for (int16_t level = -1; level <= 3; ++level) {
        const auto& own = kLevelPatterns[static_cast<size_t>(std::clamp<int16_t>(level, 0, 2))];
        for (int16_t other = 0; other < 3; ++other) {
            for (const auto& pattern : kLevelPatterns[static_cast<size_t>(other)]) {
                SwitchState s;
                s.switch_on = pattern;
                const bool mine = std::find(own.begin(), own.end(), pattern) != own.end();
                const std::optional<size_t> k = match_switch_pattern(s, level);
                EXPECT_EQ(k.has_value(), mine) << level;
                if (!k) continue;
                // Marking the returned index as used must make the same switches stop matching.
                // This proves that the index belongs to the matched pattern and that the level
                // doesn't hold the pattern twice.
                s.solution_used[*k] = 1;
                EXPECT_EQ(match_switch_pattern(s, level), std::nullopt);
            }
        }
    }
}

TEST(SwitchPuzzle, a_level_sets_up_its_arms_and_sends_qj_to_the_start)
{
    Switches w;
    w.arm(2).hidden = false;
    w.host.clear_calls();
    w.b().round = 2;
    w.scene.setup_level(w.host);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(w.arm(i).hidden, i == 3 || i == 5) << i;
        EXPECT_FALSE(w.sw(i).hidden);
    }
    // The trace is compared as a whole, so the order counts too: QJ is first placed, then gets the
    // field454 command, then idles.
    EXPECT_EQ(w.host.trace_of({"object_command", "play_char_anim"}),
              (Trace{fmt::format("object_command({}, vt174, [18, 0, -500, 12288])", w.qj),
                     fmt::format("object_command({}, field454, [0])", w.qj),
                     fmt::format("play_char_anim({}, idle1, 0)", w.qj)}));
    EXPECT_EQ(w.s().puzzle_phase, SwitchPhase::Revealing);
    EXPECT_EQ(w.s().step_time, 0.1f);
}

TEST(SwitchPuzzle, arms_are_revealed_a_quarter_second_apart_and_hidden_ones_at_once)
{
    struct Case {
        int16_t level;
        // A gap depends on the arm before it. At level 2 arm 2 shows, so arm 3 comes 25 frames
        // later; arm 3 is hidden, so arm 4 follows after 1 frame. The first gap is the step time
        // of 0.1 s, or 10 frames.
        std::array<int, 9> gaps;  // 10 ms frames before each reveal, then before the switches answer
    };
    for (const Case& c : {
             Case{0, {10, 25, 1, 25, 1, 25, 1, 25, 1}},
             Case{2, {10, 25, 25, 1, 25, 1, 25, 25, 100}},  // arm 8 swings for a second
         }) {
        Switches w;
        w.b().round = c.level;
        w.scene.setup_level(w.host);
        w.host.clear_calls();
        std::vector<int> gaps;
        int frames = 0;
        size_t revealed = 0;
        // The frame limit ends the loop if the reveal gets stuck, and the check on the number of
        // gaps then reports it.
        while (w.s().puzzle_phase == SwitchPhase::Revealing && frames < 1000) {
            w.scene.update(w.host, 10);
            ++frames;
            const auto now =
                static_cast<size_t>(std::count(w.s().arm_state.begin(), w.s().arm_state.end(), ArmState::Waiting));
            // Hidden arms also turn to Waiting, so the count rises eight times. The change of
            // phase adds the ninth entry, when no further arm changes state.
            if (now != revealed || w.s().puzzle_phase != SwitchPhase::Revealing) {
                gaps.push_back(frames);
                frames = 0;
                revealed = now;
            }
        }
        ASSERT_EQ(gaps.size(), 9u) << c.level;
        // One frame of tolerance absorbs the rounding of summed float times.
        for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(gaps[i], c.gaps[i], 1) << c.level << " step " << i;
        const size_t shown = c.level == 2 ? 6 : 4;
        EXPECT_EQ(w.host.count("play_sound"), shown);
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(w.s().switch_on[static_cast<size_t>(i - 1)], 1);
        EXPECT_EQ(w.b().message_time > 0, c.level == 0);  // later levels announce behind the bars
    }
}

TEST(SwitchPuzzle, a_formed_pattern_swings_the_next_arm_and_scores_by_level_and_wrong_toggles)
{
    // An arm is worth 100, 150 or 200 points by level, less 10 for a wrong toggle, and at least
    // 10. Three wrong toggles at level 1 give 150 - 30 = 120; thirty at level 0 would give -200
    // and so give 10. The toggles that form the pattern cost nothing. The count of 32767 is the
    // int16_t maximum, so counting further toggles must not wrap it to a negative number, which
    // would raise the score.
    struct Case {
        int16_t level;
        int16_t wrong_before;
        int16_t points;
    };
    for (const Case& c : {
             Case{0, 0, 100},
             {0, 1, 90},
             {1, 0, 150},
             {1, 3, 120},
             {2, 0, 200},
             {2, 2, 180},
             {0, 30, 10},
             {2, 32767, 10},
         }) {
        Switches w;
        w.b().round = c.level;
        w.scene.setup_level(w.host);
        w.reveal();
        w.s().wrong_toggles = c.wrong_before;
        w.host.clear_calls();
        w.form(kLevelPatterns[static_cast<size_t>(c.level)][0]);

        const std::string what = fmt::format("level {} wrong {}", c.level, c.wrong_before);
        EXPECT_EQ(w.b().float_points, c.points) << what;
        EXPECT_EQ(w.b().float_x, 320);
        EXPECT_EQ(w.b().float_y, 40) << what;  // arm 1's top
        EXPECT_EQ(w.s().puzzle_phase, SwitchPhase::ArmMoving);
        EXPECT_EQ(w.s().arm_state[0], ArmState::Done);
        EXPECT_EQ(w.s().current_arm, 1);
        // The count starts again for the next arm, so mistakes on one arm don't lower the score of
        // another.
        EXPECT_EQ(w.s().wrong_toggles, 0);
        EXPECT_TRUE(w.arm(1).anim_playing);
        EXPECT_TRUE(w.host.trace_of({"play_sound"}).back().starts_with("play_sound(arm")) << what;
    }
}

TEST(SwitchPuzzle, toggles_are_refused_while_anything_else_goes_on)
{
    // A case blocks the click in one way, after a reveal that leaves the scene ready to accept it.
    // The last two cases leave the scene alone and use numbers on either side of the valid range
    // 1..8.
    struct Case {
        std::string what;
        void (*prepare)(Switches&);
        int n = 2;
    };
    for (const Case& c : {
             Case{"revealing", [](Switches& w) { w.s().puzzle_phase = SwitchPhase::Revealing; }},
             {"arm moving", [](Switches& w) { w.s().puzzle_phase = SwitchPhase::ArmMoving; }},
             {"level complete", [](Switches& w) { w.s().puzzle_phase = SwitchPhase::Complete; }},
             {"message", [](Switches& w) { w.b().message_time = 1; }},
             {"intro", [](Switches& w) { w.b().intro_time = 1; }},
             {"bars", [](Switches& w) { w.host.bars_pending = true; }},
             {"qj walking", [](Switches& w) { w.host.object(w.qj)->walking = true; }},
             {"switch 0", [](Switches&) {}, 0},
             {"switch 9", [](Switches&) {}, 9},
         }) {
        Switches w;
        w.reveal();
        c.prepare(w);
        w.host.clear_calls();
        w.scene.script_function(w.host, c.n, -1);
        EXPECT_EQ(w.host.count("restart_anim"), 0u) << c.what;
        EXPECT_EQ(w.s().switch_on[1], 1) << c.what;
        // A click refused for the state of the scene costs nothing, unlike a click on a switch
        // that can't flip, which the next test covers.
        EXPECT_EQ(w.s().wrong_toggles, 0) << c.what;
    }
}

TEST(SwitchPuzzle, a_click_on_a_switch_that_cannot_flip_still_counts_as_a_wrong_toggle)
{
    struct Case {
        std::string what;
        void (*prepare)(Switches&);
    };
    for (const Case& c : {
             Case{"switch swinging", [](Switches& w) { w.sw(2).anim_playing = true; }},
             {"switch hidden", [](Switches& w) { w.sw(2).hidden = true; }},
             {"switch missing", [](Switches& w) { w.sw(2).listed = false; }},
         }) {
        Switches w;
        w.reveal();
        c.prepare(w);
        w.host.clear_calls();
        w.scene.script_function(w.host, 2, -1);
        EXPECT_EQ(w.host.count("restart_anim"), 0u) << c.what;
        EXPECT_EQ(w.host.count("play_sound"), 0u) << c.what;
        EXPECT_EQ(w.s().switch_on[1], 1) << c.what;
        EXPECT_EQ(w.s().wrong_toggles, 1) << c.what;
    }

    // The wasted click costs the arm its points: pattern 0 of level 0 scores 100
    // when formed with its two toggles, 90 after one click on a swinging switch.
    Switches w;
    w.reveal();
    w.sw(2).anim_playing = true;
    w.scene.script_function(w.host, 2, -1);
    // toggle() clears the playing flag of switch 2 first, so both toggles flip here and the one
    // wasted click is the sole cost.
    w.form(kLevelPatterns[0][0]);
    EXPECT_EQ(w.b().float_points, 90);
}

TEST(SwitchPuzzle, a_pattern_works_once_per_level)
{
    Switches w;
    w.reveal();
    const auto& pattern = kLevelPatterns[0][0];
    w.form(pattern);
    // This outlasts the arm's swing. Afterwards the switches are all on again, which form() relies
    // on for the next pattern.
    w.run(1100);
    ASSERT_EQ(w.s().puzzle_phase, SwitchPhase::Taking);
    EXPECT_EQ(w.s().switch_on, (std::array<int16_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    w.form(pattern);
    EXPECT_EQ(w.s().puzzle_phase, SwitchPhase::Taking);
    // A used pattern gives no match, so both toggles count as wrong and the switches stay as they
    // were set, with no swing to reset them.
    EXPECT_EQ(w.s().wrong_toggles, 2);
    EXPECT_EQ(w.s().switch_on, pattern);
}

TEST(SwitchPuzzle, qj_walks_along_the_arms_and_through_the_door_after_each_level)
{
    Switches w;
    w.b().round = 2;
    w.scene.setup_level(w.host);
    w.reveal();
    w.host.clear_calls();
    // Level 2 hides arms 3 and 5, so QJ goes from arm 1 on to arms 2, 4, 6, 7 and 8 at places 4,
    // 8, 13, 15 and 19. The sixth pattern leaves no arm waiting and sends him to 24.
    for (const auto& pattern : kLevelPatterns[2]) {
        w.form(pattern);
        w.run(1100);
    }
    // The next waiting arm's place, then the end of the row.
    EXPECT_EQ(w.qj_moves(), (Trace{qj_to(w.qj, 4), qj_to(w.qj, 8), qj_to(w.qj, 13), qj_to(w.qj, 15), qj_to(w.qj, 19),
                                   qj_to(w.qj, 24)}));
    EXPECT_EQ(w.s().puzzle_phase, SwitchPhase::Complete);
    EXPECT_TRUE(w.scene.finished());

    // The walk is set by hand to hold back the result: the round may end while QJ walks, but it is
    // recorded only once he has stopped.
    w.host.object(w.qj)->walking = true;
    w.run(1600);
    EXPECT_EQ(w.b().round, 3);
    EXPECT_TRUE(w.b().round_over);
    EXPECT_FALSE(w.b().result_recorded);  // QJ is still on the way

    w.host.clear_calls();
    // The capitals check that the object's name is matched without regard to case.
    w.scene.anim_ended(w.host, "QJ", "walk");
    EXPECT_EQ(w.host.trace_of({"restart_anim", "play_char_anim"}),
              (Trace{fmt::format("restart_anim({})", w.door), fmt::format("play_char_anim({}, door, 1)", w.qj)}));
    w.scene.anim_ended(w.host, "qj", "door");
    EXPECT_EQ(w.qj_moves(), (Trace{qj_to(w.qj, 28)}));
    // A door frame other than 0 tells the scene that the door has been started, so the end of this
    // second walk must not open it again.
    w.host.object(w.door)->anim_frame = 3;  // the door is opening
    w.scene.anim_ended(w.host, "qj", "walk");
    EXPECT_EQ(w.host.count("play_char_anim"), 1u);

    w.host.object(w.qj)->walking = false;
    w.run(16);
    EXPECT_TRUE(w.b().result_recorded);
    EXPECT_EQ(w.host.flow_steps, (Trace{"script trans3 cbload01"}));
}

TEST(SwitchPuzzle, three_levels_played_without_a_wrong_toggle_win_2200_points)
{
    Switches w;
    // With the story on, the win leads to trans2 and the next scene; the test before this one,
    // which leaves the story unset, ends in trans3.
    w.host.set_story(true);
    for (int16_t level = 0; level < 3; ++level) {
        w.reveal();
        for (const auto& pattern : kLevelPatterns[static_cast<size_t>(level)]) {
            w.form(pattern);
            w.run(1100);
        }
        w.run(1600);
        ASSERT_EQ(w.b().round, level + 1);
        EXPECT_EQ(w.host.popups.back().item, 3 + level);
        if (level < 2) {
            ASSERT_EQ(w.host.bars_value, 1);
            // The test plays the host's part for the bars between levels: it reports the first
            // request as done, then offers value 2 for the scene to poll. The pending flag must be
            // cleared again after the poll, since pending bars refuse clicks.
            w.host.bars_pending = false;
            w.host.bars_value = 2;
            EXPECT_EQ(w.scene.poll_bars_request(w.host), 2);
            w.host.bars_pending = false;
            EXPECT_EQ(w.b().lines[1].text, fmt::format("g21 {}", level + 2));
            w.run(2600);
        }
    }
    EXPECT_EQ(w.host.flow_steps, (Trace{"script trans2 cbtrivt01"}));
    EXPECT_EQ(w.b().score, 4 * 100 + 4 * 150 + 6 * 200);
}

TEST(SwitchPuzzle, enter_and_space_act_as_a_click_which_waits_for_the_switches)
{
    Switches w;
    // A nonzero end time serves as a probe: an accepted click resets it to 0 and an ignored one
    // leaves it at 1.
    w.b().end_time = 1;
    w.scene.key_down(w.host, InputEvent{0, 0, 0, kKeySpace});
    EXPECT_EQ(w.host.player_operations, 1u);
    EXPECT_EQ(w.b().end_time, 1);  // still revealing: the click is ignored

    w.b().end_time = 0;
    w.reveal();
    w.b().end_time = 1;
    w.scene.key_down(w.host, InputEvent{0, 0, kEnterKind, kKeyEnter});
    EXPECT_EQ(w.b().end_time, 0);
    EXPECT_EQ(w.host.dialogs.size(), 1u);
}

}  // namespace
}  // namespace vask
