/*
 * Plays the dance game through a fake host that holds twelve squares, a dancer and the background
 * lights. The game shows a sequence of cues, waits for the player to click the same squares, and
 * adds a cue once the dancer's last move has ended; a miss costs a life and shows the sequence
 * again. Helpers carry the scene from one phase to the next, since messages have to be cleared and
 * animation ends reported before it moves on. Cues and the hover index count from 0, while object
 * names and dance moves count from 1.
 */
#include "logic/scenes/bcbg01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Square n (1..12) on a 4 x 3 floor, 50 pixels wide, 60 apart.
ObjectRect square_rect(int n)
{
    // Square 5 has column 4 % 4 = 0 and row 4 / 4 = 1, so it starts at (100, 160); square 12 has
    // column 3 and row 2 and starts at (280, 220). The 10 pixels between neighbours belong to no
    // square.
    return ObjectRect{100.0f + 60.0f * static_cast<float>((n - 1) % 4),
                      100.0f + 60.0f * static_cast<float>((n - 1) / 4), 50, 50};
}

// Puts the objects that the game looks up by name into the host before any test enters the scene.
// Through b and s the tests read and change the scene's live state, for instance to jump to a long
// sequence.
struct Dance : ::testing::Test {
    Dance()
    {
        host.number_generic_lines();
        host.scene = "bcbg01";
        // The tests find these lines again in b.lines[1]: the first when a sequence is about to be
        // shown, the second at the player's turn, the third on a miss and the fourth before the
        // repeat.
        host.scene_lines = {"Watch!", "Your turn!", "Oops!", "Again!"};
        for (int n = 1; n <= 12; ++n) {
            // The array has 13 entries so that the index equals the number in the name; entry 0
            // stays unused. A cue c is therefore found at squares[c + 1].
            squares[static_cast<size_t>(n)] =
                host.add_object({.name = fmt::format("square{}", n), .hidden = true, .bounds = square_rect(n)});
            host.add_object({.name = fmt::format("over{}", n), .hidden = true, .bounds = square_rect(n)});
        }
        dancer = host.add_object({.name = "qjdance"});
        for (const char* light : {"rightyellow", "rightwhite", "rightorange", "right2", "rightall", "leftwhite",
                                  "leftyellow", "leftorange", "left2", "leftall"})
            host.add_object({.name = light, .hidden = true});
        b.mode = SceneMode::Rounds;
    }

    FakeHost host;
    DanceGame scene;
    SceneBase& b = scene.base_mut();
    DanceState& s = scene.state_mut();
    std::array<ObjectId, 13> squares{};
    ObjectId dancer = 0;

    // Dropping the calls made on entry leaves the traces with what the test itself causes. With
    // the lights held back, their draws do not use up random values queued for the sequence.
    void start()
    {
        scene.enter(host);
        s.light_time = -1e9f;  // no light draws unless a test wants them
        host.clear_calls();
    }
    // Shows the sequence until the player's turn, taking every message away as it comes.
    void until_repeating()
    {
        // Steps of 1100 ms are long enough to end a cue by time alone. The limit of 500 turns a
        // scene that never reaches the player's turn into a failed assertion instead of an endless
        // loop.
        for (int i = 0; i < 500 && s.phase != kDanceRepeating; ++i) {
            clear_messages(b);
            scene.update(host, 1100);
        }
        ASSERT_EQ(s.phase, kDanceRepeating);
        clear_messages(b);
    }
    // Takes a cue from 0 to 11 and clicks 10 pixels inside the corner of its square: cue 4 is
    // square 5 at (100, 160), so the click lands at (110, 170).
    void click_square(int16_t i)
    {
        const ObjectRect r = square_rect(i + 1);
        scene.button_down(host, InputEvent{static_cast<int32_t>(r.x) + 10, static_cast<int32_t>(r.y) + 10, 0, 0});
    }
    // Repeats the whole sequence right, then the dancer finishes its move.
    void repeat_sequence()
    {
        until_repeating();
        // The length stays the same during the loop, because a new cue is added when the move ends
        // and not on the last click.
        for (int16_t p = 0; p < s.seq_length; ++p) click_square(s.sequence[static_cast<size_t>(p)]);
        // The reported move need not be the one for the square clicked last, and the object's name
        // is matched without regard to case. Afterwards the sequence is one cue longer.
        scene.anim_ended(host, "QJDANCE", "Dance3");
        ASSERT_EQ(s.phase, kDanceReady);
    }
    std::vector<int16_t> cues() const
    {
        // Entries past seq_length are not part of the sequence, so comparisons stop there.
        return std::vector<int16_t>(s.sequence.begin(), s.sequence.begin() + s.seq_length);
    }
};

TEST_F(Dance, entering_loads_the_dancer_and_draws_the_first_cue)
{
    // The first draw picks the cue, 17 % 12 = 5. The second decides on the fixed opening, and 3
    // leaves it off.
    host.random_queue = {17, 3};
    scene.enter(host);
    EXPECT_EQ(host.trace_of({"object_command"}), Trace{fmt::format("object_command({}, field3a0, [0.4])", dancer)});
    EXPECT_EQ(host.count("load_char_anim"), 12u);
    EXPECT_EQ(host.sound_banks, (Trace{"bcbg", "qj", "oskelclari"}));
    EXPECT_EQ(b.lives, 5);
    EXPECT_TRUE(b.show_lives);
    EXPECT_TRUE(b.show_score);
    EXPECT_EQ(cues(), std::vector<int16_t>{5});
    EXPECT_FALSE(s.fixed_sequence);
    EXPECT_EQ(scene.message_offset(), 220);

    // One game in ten opens with the fixed sequence.
    DanceGame fixed;
    // A second draw of 30 is divisible by ten and turns the fixed opening on. Its first cue, 9,
    // replaces the 5 that the 17 would have given.
    host.random_queue = {17, 30};
    fixed.enter(host);
    EXPECT_TRUE(fixed.state().fixed_sequence);
    EXPECT_EQ(fixed.state().sequence[0], 9);
}

TEST_F(Dance, typing_c_then_e_brings_the_fixed_opening_sequence)
{
    host.random_queue = {0, 1};
    start();
    // The low byte holds the earlier key and the high byte the later one, so this value means "e"
    // followed by "c".
    host.typed_keys = static_cast<uint16_t>('c' << 8 | 'e');
    scene.key_down(host, InputEvent{-1, -1, 0, 'c'});  // "e" then "c" does nothing
    EXPECT_FALSE(s.fixed_sequence);
    // Now C is the earlier key and E the later, and capitals are accepted as well.
    host.typed_keys = static_cast<uint16_t>('E' << 8 | 'C');
    scene.key_down(host, InputEvent{-1, -1, 0, 'e'});
    EXPECT_TRUE(s.fixed_sequence);
    EXPECT_EQ(host.player_operations, 0u);
    // The sequence starts with one cue and gains one on each pass, so seven are there at the end.
    // The first six are compared; the seventh lies beyond the list checked here.
    for (int i = 0; i < 6; ++i) repeat_sequence();
    std::vector<int16_t> one_based;
    for (int16_t c : cues()) one_based.push_back(static_cast<int16_t>(c + 1));
    EXPECT_EQ(std::vector<int16_t>(one_based.begin(), one_based.begin() + 6),
              (std::vector<int16_t>{10, 11, 9, 2, 6, 1}));
}

TEST_F(Dance, sequences_grow_without_repeats_and_levels_shorten_the_cues)
{
    host.vars[484] = 1;  // music on
    start();
    std::vector<int16_t> level_at;
    std::vector<std::string> tracks;
    int16_t level = 0;
    // Sixteen passes take the length from 1 to 17. The level rises after every four of them, at
    // lengths 5, 9, 13 and 17, and both the track number and the number in the message are the
    // level plus one.
    for (int i = 0; i < 16; ++i) {
        repeat_sequence();
        if (b.round != level) {
            level = b.round;
            level_at.push_back(s.seq_length);
            tracks.push_back(host.music_track);
            EXPECT_EQ(b.lines[2].text, fmt::format("g22 {}", level + 1));
            EXPECT_EQ(scene.message_offset(), 200);
        }
    }
    EXPECT_EQ(level_at, (std::vector<int16_t>{5, 9, 13, 17}));
    EXPECT_EQ(tracks, (Trace{"disco2", "disco3", "disco4", "disco5"}));
    EXPECT_FLOAT_EQ(s.cue_interval, 0.6f);
    const std::vector<int16_t> c = cues();
    for (size_t i = 1; i < c.size(); ++i) EXPECT_NE(c[i], c[i - 1]) << i;

    // A random source stuck on the square before gives up and takes the smallest other one.
    s.phase = kDanceRepeating;
    // Sets the state as if the whole sequence had just been clicked, so that the end of the move
    // adds a cue.
    s.player_pos = s.seq_length;
    const int16_t before = s.sequence[static_cast<size_t>(s.seq_length - 1)];
    // With each draw equal to the cue before, drawing again can never help. The scene has to stop
    // trying and take 0, or 1 if the cue before was itself 0.
    host.random_queue.assign(2000, static_cast<uint32_t>(before));
    scene.anim_ended(host, "qjdance", "dance1");
    EXPECT_EQ(s.sequence[static_cast<size_t>(s.seq_length - 1)], before == 0 ? 1 : 0);
    host.random_queue.clear();

    // At 99 cues the sequence stops growing; its last cue is drawn again.
    s.seq_length = kDanceMaxCues;
    s.phase = kDanceRepeating;
    s.player_pos = kDanceMaxCues;
    scene.anim_ended(host, "qjdance", "dance1");
    EXPECT_EQ(s.seq_length, kDanceMaxCues);
}

TEST_F(Dance, right_clicks_score_25_and_the_last_of_every_fourth_sequence_100)
{
    start();
    for (int i = 0; i < 3; ++i) repeat_sequence();
    until_repeating();
    ASSERT_EQ(s.seq_length, 4);
    host.clear_calls();
    std::vector<std::string> points;
    for (int16_t p = 0; p < 4; ++p) {
        click_square(s.sequence[static_cast<size_t>(p)]);
        // Each click replaces the floating text, so it has to be read before the next one.
        points.push_back(b.float_text);
    }
    EXPECT_EQ(points, (Trace{"+25", "+25", "+25", "+100"}));
    // The last right click of a sequence brings a word of praise.
    EXPECT_EQ(host.trace_of({"play_voice"}).size(), 1u);
    // The square clicked last stays visible, and the floating points start at its left edge.
    const FakeObject& last = *host.object(squares[static_cast<size_t>(s.sequence[3] + 1)]);
    EXPECT_FALSE(last.hidden);
    EXPECT_EQ(b.float_x, static_cast<int16_t>(last.bounds->x));
}

// The engine reports the end of a counted move only (an endless one never
// ends), so the next sequence waits on the move of the completing click.
TEST_F(Dance, the_click_that_completes_a_sequence_dances_once_and_its_end_starts_the_next)
{
    start();
    for (int16_t length = 1; length <= 3; ++length) {
        until_repeating();
        ASSERT_EQ(s.seq_length, length);
        host.clear_calls();
        Trace expected;
        // The last number in the call is the play count: 0 repeats without end and 1 plays once. A
        // sequence of three therefore expects 0, 0, 1, and the single play is what gives the game
        // an end to wait for.
        for (int16_t p = 0; p < length; ++p) {
            const int16_t square = s.sequence[static_cast<size_t>(p)];
            click_square(square);
            expected.push_back(
                fmt::format("play_char_anim({}, Dance{}, {})", dancer, square + 1, p + 1 == length ? 1 : 0));
        }
        EXPECT_EQ(host.trace_of({"play_char_anim"}), expected);
        EXPECT_EQ(s.phase, kDanceRepeating);  // nothing more until the move ends
        const int16_t last = s.sequence[static_cast<size_t>(length - 1)];
        scene.anim_ended(host, "qjdance", fmt::format("Dance{}", last + 1));
        EXPECT_EQ(s.phase, kDanceReady);
        EXPECT_EQ(s.seq_length, length + 1);
    }
}

TEST_F(Dance, a_miss_costs_a_life_and_shows_the_same_sequence_again)
{
    start();
    repeat_sequence();
    until_repeating();
    const std::vector<int16_t> before = cues();
    // The next square, wrapping from 11 to 0, can never be the right one.
    const int16_t wrong = static_cast<int16_t>((before[0] + 1) % 12);
    host.clear_calls();
    click_square(wrong);
    EXPECT_EQ(s.phase, kDanceMissed);
    EXPECT_EQ(b.lines[1].text, "Oops!");
    EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(buzz, bcbg, false)"});
    EXPECT_EQ(host.object(dancer)->char_anim, std::optional<std::string>("idle1"));
    scene.update(host, 16);
    EXPECT_EQ(b.lives, 5);  // the miss counts once its message has gone
    // The miss is settled in the update after its message has gone: the life is taken, the cues
    // start again from the first, and the sequence itself stays as it was.
    clear_messages(b);
    scene.update(host, 16);
    EXPECT_EQ(b.lives, 4);
    EXPECT_EQ(s.phase, kDanceReady);
    EXPECT_EQ(s.show_pos, 0);
    EXPECT_EQ(b.lines[1].text, "Again!");
    EXPECT_EQ(cues(), before);

    // Space or Enter in the player's turn is a miss too; the fifth miss ends the game.
    for (int life = 4; life >= 1; --life) {
        until_repeating();
        scene.key_down(host, InputEvent{-1, -1, 0, kKeySpace});
        EXPECT_EQ(s.phase, kDanceMissed);
        clear_messages(b);
        scene.update(host, 16);
        EXPECT_EQ(b.lives, life - 1);
    }
    EXPECT_TRUE(b.result_recorded);
    EXPECT_TRUE(scene.finished());
    // One more update after the end must not take the lives below zero.
    scene.update(host, 16);
    EXPECT_EQ(b.lives, 0);
}

TEST_F(Dance, each_cue_lasts_its_time_or_ends_with_the_dance_move)
{
    start();
    repeat_sequence();  // two cues now
    EXPECT_EQ(b.lines[1].text, "Watch!");
    clear_messages(b);
    host.clear_calls();
    scene.update(host, 16);
    ASSERT_EQ(s.phase, kDanceShowing);
    // The play count expected below depends on the square: cue 0 plays Dance1 once, cue 5 plays
    // Dance6 three times.
    const int16_t first = s.sequence[0], second = s.sequence[1];
    EXPECT_EQ(
        host.trace_of({"play_sound", "play_char_anim"}),
        (Trace{fmt::format("play_sound(tone{}, bcbg, false)", first + 1),
               fmt::format("play_char_anim({}, Dance{}, {})", dancer, first + 1,
                           std::array<int, 12>{1, 2, 2, 2, 1, 3, 2, 2, 1, 2, 1, 2}[static_cast<size_t>(first)])}));
    EXPECT_FALSE(host.object(squares[static_cast<size_t>(first + 1)])->hidden);
    // After 900 ms the cue is still on. From here a dance move's end closes it early, whichever
    // move it was, and the next square lights up in its place.
    scene.update(host, 900);
    EXPECT_EQ(s.show_pos, 0);
    scene.anim_ended(host, "qjdance", "walk");  // only dance moves end a cue
    EXPECT_EQ(s.show_pos, 0);
    scene.anim_ended(host, "qjdance", "Dance4");
    EXPECT_EQ(s.show_pos, 1);
    EXPECT_TRUE(host.object(squares[static_cast<size_t>(first + 1)])->hidden);
    EXPECT_FALSE(host.object(squares[static_cast<size_t>(second + 1)])->hidden);
    // The second cue is ended by time instead, and as it was the last one the turn passes to the
    // player.
    scene.update(host, 1000);
    EXPECT_EQ(s.phase, kDanceRepeating);
    EXPECT_EQ(b.lines[1].text, "Your turn!");
}

TEST_F(Dance, the_square_under_the_pointer_lights_up_except_the_one_just_clicked)
{
    start();
    until_repeating();
    const auto over = [&](int n) { return !host.object_named(fmt::format("over{}", n))->hidden; };
    const ObjectRect r5 = square_rect(5);
    // The right edge is exclusive: square 5 starts at x = 100 and is 50 wide, so 149 is inside and
    // 150 is not.
    host.cursor = PointerPos{static_cast<int32_t>(r5.x) + 49, static_cast<int32_t>(r5.y)};
    scene.update(host, 16);
    EXPECT_TRUE(over(5));
    EXPECT_EQ(s.hover, 4);
    host.cursor = PointerPos{static_cast<int32_t>(r5.x) + 50, static_cast<int32_t>(r5.y)};  // just outside
    scene.update(host, 16);
    EXPECT_FALSE(over(5));
    EXPECT_EQ(s.hover, -1);

    // With two cues in the sequence, one right click leaves the player's turn running, so the
    // missing highlight comes from the click and not from a change of phase.
    repeat_sequence();
    until_repeating();
    click_square(s.sequence[0]);
    const ObjectRect last = square_rect(s.sequence[0] + 1);
    host.cursor = PointerPos{static_cast<int32_t>(last.x) + 1, static_cast<int32_t>(last.y) + 1};
    scene.update(host, 16);
    EXPECT_EQ(s.hover, -1);
}

TEST_F(Dance, background_lights_flash_in_patterns_of_three)
{
    scene.enter(host);
    // Queued after entering, because entering draws random values too. This test does not use
    // start(), which would hold the lights back.
    host.random_queue = {1, 1};  // pattern 2, 1, 0 on the left-hand side
    std::vector<std::string> shown;
    for (int i = 0; i < 18; ++i) {
        scene.update(host, 250);
        std::string lit;
        // The right-hand light is in the list to show that the other side stays dark.
        for (const char* light : {"leftwhite", "leftyellow", "leftorange", "rightyellow"})
            if (!host.object_named(light)->hidden) lit += light;
        // Noting changes alone makes the result independent of how many 250 ms steps each light
        // stays on.
        if (shown.empty() || shown.back() != lit) shown.push_back(lit);
    }
    EXPECT_EQ(shown, (Trace{"", "leftorange", "leftyellow", "leftwhite", ""}));
    EXPECT_FALSE(s.light_active);
}

TEST(DanceFactory, bcbg01_is_the_dance_game)
{
    const std::unique_ptr<SceneLogic> scene = open_scene_logic("bcbg01", 5);
    ASSERT_TRUE(dynamic_cast<DanceGame*>(scene.get()));
    // The scene brings its own area and game number; the 5 passed above sets neither.
    EXPECT_EQ(scene->base().area, 2);
    EXPECT_EQ(scene->base().game, 6);
}

}  // namespace
}  // namespace vask
