/*
 * Checks the message lines, the running score tally and the round announcements against a fake
 * host that records calls. The tests set fields on the shared scene state b, call a routine
 * directly or advance the scene with scene.update in milliseconds, then compare state and trace.
 * The routines take display times in seconds, but message_time holds milliseconds, while a tally's
 * float_time stays in seconds. Points move from pending_bonus into score over several frames, and
 * the remainder is paid when the float ends or a new tally starts.
 */
#include <gtest/gtest.h>

#include "logic/base.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

struct Messages : ::testing::Test {
    Messages()
    {
        // Generic line n then reads as "g" plus n, so an expected text shows which entry was
        // picked. The scene's own table holds indices 0 to 2.
        host.number_generic_lines();
        host.scene_lines = {"s0", "s1", "s2"};
    }
    FakeHost host;
    DefaultScene scene;
    // Refers to the state inside scene, so assigning to b resets the scene in place. It must stay
    // declared after scene, since members are initialised in declaration order.
    SceneBase& b = scene.b();
};

TEST_F(Messages, lines_are_centred_as_a_block)
{
    EXPECT_EQ(message_line_y(1, 1), 231);
    EXPECT_EQ(message_line_y(1, 2), 216);
    EXPECT_EQ(message_line_y(2, 2), 246);
    EXPECT_EQ(message_line_y(1, 3), 201);
    EXPECT_EQ(message_line_y(3, 3), 261);
    EXPECT_EQ(message_line_y(0, 1), 201);  // line 0 sits a line above the block
}

TEST_F(Messages, line_routines_fill_a_line_and_restart_the_display_time)
{
    set_text_line(b, host, 2, 1, 2, 3.0f);
    EXPECT_EQ(b.lines[1], (SceneTextLine{"s2", 216, true, false}));
    EXPECT_EQ(b.message_time, 3000.0f);

    set_generic_text_line(b, host, 7, 2, 2, 1.5f, true);
    EXPECT_EQ(b.lines[2], (SceneTextLine{"g7", 246, true, true}));
    EXPECT_EQ(b.message_time, 1500.0f);
    EXPECT_TRUE(b.lines[1].visible);  // earlier lines stay for the new time

    set_text_line(b, host, 9, 0, 1, 1.0f);  // past the table: an empty text
    EXPECT_EQ(b.lines[0].text, "");
}

TEST_F(Messages, a_line_number_past_four_changes_nothing)
{
    b.message_time = 777;
    const SceneBase before = b;
    set_text_line(b, host, 1, 5, 1, 9.0f);
    set_generic_text_line(b, host, 1, 5, 1, 9.0f, true);
    EXPECT_EQ(b, before);
    // The scene text is fetched before the line number is rejected, so the lookup shows in the
    // trace although the state, message_time included, stays as it was.
    EXPECT_EQ(host.trace(), std::vector<std::string>{"scene_text(1)"});
}

TEST_F(Messages, a_new_tally_first_pays_out_the_running_one)
{
    b.score = 100;
    start_score_tally(b, host, 40, 300, 200);
    b.pending_bonus = 12;  // 28 of the first tally already counted
    b.score = 128;
    start_score_tally(b, host, 25, 10, 20);
    // 128 already counted plus the 12 still pending gives 140; the new 25 points wait in
    // pending_bonus.
    EXPECT_EQ(b.score, 140);
    EXPECT_EQ(b.float_text, "+25");
    EXPECT_EQ(b.pending_bonus, 25);
    EXPECT_EQ(b.float_points, 25);
    EXPECT_EQ(b.tally_step, 2);
    EXPECT_EQ(b.float_time, 1.5f);
    EXPECT_EQ(b.float_x, 10);
    EXPECT_EQ(b.float_y, 20);

    start_score_tally(b, host, 5, 0, 0);
    EXPECT_EQ(b.tally_step, 1);
    start_score_tally(b, host, -30, 0, 0);
    EXPECT_EQ(b.tally_step, 1);
    // The plus sign is put in front whatever the sign of the points.
    EXPECT_EQ(b.float_text, "+-30");
}

TEST_F(Messages, tally_flows_in_one_point_a_frame_and_the_rest_at_the_end)
{
    b.score = 500;
    start_score_tally(b, host, 10, 100, 100);
    b.pending_bonus = 10;
    for (int i = 0; i < 10; ++i) scene.update(host, 16);
    EXPECT_EQ(b.score, 510);
    EXPECT_EQ(b.pending_bonus, 0);

    start_score_tally(b, host, 200, 100, 100);
    for (int i = 0; i < 5; ++i) scene.update(host, 100);
    // Five frames bring one point each, whatever their length. The last 195 arrive in a single
    // step when the 1.5 seconds are used up, giving 515 + 195 = 710.
    EXPECT_EQ(b.score, 515);
    scene.update(host, 1000);  // float time runs out: the rest at once
    EXPECT_EQ(b.score, 710);
    EXPECT_EQ(b.float_points, 0);
    EXPECT_EQ(b.float_time, 0.0f);
    EXPECT_EQ(b.pending_bonus, 0);
}

TEST_F(Messages, score_tallies_stop_at_32000_and_never_go_below_zero)
{
    b.score = 31990;
    start_score_tally(b, host, 25, 0, 0);
    // 2000 ms in total outlasts the 1.5 second float, so the final payout is covered too; 31990 +
    // 25 would be 32015 without the limit.
    for (int i = 0; i < 200; ++i) scene.update(host, 10);
    EXPECT_EQ(b.score, 32000);

    b.score = 20;
    start_score_tally(b, host, -30, 0, 0);
    scene.update(host, 100);
    EXPECT_EQ(b.score, 20);  // negative points do not move per frame
    scene.update(host, 1500);
    EXPECT_EQ(b.score, 0);

    b.score = 32000;
    b.float_points = 1;
    // The plain sum, 62000, is beyond a signed 16-bit value, so the limit has to hold for large
    // remainders as well.
    b.pending_bonus = 30000;
    flush_tally(b);
    EXPECT_EQ(b.score, 32000);
}

TEST_F(Messages, a_floating_score_drifts_up_and_left_truncating_toward_zero)
{
    b.float_time = 1.5f;
    b.float_points = 5;
    b.float_x = 100;
    b.float_y = -5;
    // The drift is 40 pixels a second on both axes. 100 - 0.64 becomes 99, while -5.64 becomes -5
    // because the fraction is dropped toward zero, not downward.
    scene.update(host, 16);  // 0.64 px
    EXPECT_EQ(b.float_x, 99);
    EXPECT_EQ(b.float_y, -5);
    scene.update(host, 50);  // 2 px
    EXPECT_EQ(b.float_x, 97);
    EXPECT_EQ(b.float_y, -7);
}

TEST_F(Messages, cheering_announcement_draws_one_of_four_lines)
{
    // Four lines to choose from, so a draw of 6 leaves 2 and picks g26. Game 1 is one of the two
    // that hide pickups in round one, which makes the missing object lookup below meaningful for
    // round 3.
    host.random_queue = {6};
    b.game = 1;
    show_end_message(b, host, 3, true);
    EXPECT_EQ(b.message_time, 4000.0f);
    EXPECT_EQ(b.lines[1], (SceneTextLine{"g26", 216, true, false}));
    EXPECT_EQ(b.lines[2], (SceneTextLine{"g22 3", 246, true, false}));
    EXPECT_EQ(host.count("scene_objects"), 0u);
}

TEST_F(Messages, round_one_takes_the_plain_form_and_hides_pickups_in_two_games)
{
    const ObjectId shown = host.add_object({.name = "prop1", .tag = "PROP", .collectible = true});
    host.add_object({.name = "prop2", .tag = "PROP", .collectible = true, .hidden = true});
    host.add_object({.name = "rock", .tag = "2DOB"});
    for (int16_t game : {0, 1, 2, 3}) {
        host.clear_calls();
        // The same host serves all four games, so the pickup hidden for game 1 must be shown again
        // before game 2 can hide it.
        host.object(shown)->hidden = false;
        b = new_scene_base(0, game);
        b.float_points = 3;
        b.pending_bonus = 3;
        show_end_message(b, host, 1, true);
        // The announcement pays out the running tally first: 0 + 3.
        EXPECT_EQ(b.score, 3);
        EXPECT_EQ(b.lines[1], (SceneTextLine{"g21 1", 231, true, false}));
        EXPECT_FALSE(b.lines[2].visible);
        EXPECT_EQ(b.message_time, 2500.0f);
        const bool hides = game == 1 || game == 2;
        // Just the visible collectible gets a call; prop2 is hidden already and the rock is not a
        // collectible.
        EXPECT_EQ(host.trace_of({"set_object_hidden"}),
                  hides ? std::vector<std::string>{"set_object_hidden(1, true)"} : std::vector<std::string>{})
            << game;
        EXPECT_EQ(host.random_draws, 0u);
    }
}

}  // namespace
}  // namespace vask
