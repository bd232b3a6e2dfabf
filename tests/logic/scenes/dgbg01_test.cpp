/*
 * Plays the rowboat game against a fake host, one update at a time, and checks launches, catches,
 * misses, levels and the end of the game. A shared setup puts a boat and four fish in the host,
 * and its start step walks the scene through the announcement and the pause until a try is
 * running. The tests then write fish positions and timers straight into the game's state, run a
 * few frames, and read back the state or the host's recorded calls. Frame times are in
 * milliseconds, while the pause and the launch timer count in seconds.
 */
#include "logic/scenes/dgbg01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Kept apart from the gtest fixture so that a test can build further ponds of its own, as the
// launch test does for each seed.
struct Pond {
    Pond()
    {
        host.number_generic_lines();
        host.scene = "dgbg01";
        // The boat covers x 200 to 300 and y 400 to 440, so its centre is (250, 420), where the
        // pointer is expected on entering.
        boat = host.add_object(
            {.name = "rowboat", .bounds = ObjectRect{200, 400, 100, 40}, .position = LogicPos3{200, 400, 0}});
        // The four fish share one name, so only their ids tell them apart. An animation report
        // carries just the name and therefore can't say which fish it means.
        for (int n = 0; n < 4; ++n)
            fish[static_cast<size_t>(n)] = host.add_object({.name = "fish01", .bounds = ObjectRect{0, 0, 30, 20}});
        b.mode = SceneMode::Rounds;
    }

    FakeHost host;
    RowboatGame scene;
    // These references are bound to the scene declared above them, so that order must stay, and a
    // copied Pond would still point into the original.
    SceneBase& b = scene.base_mut();
    RowboatState& s = scene.state_mut();
    ObjectId boat = 0;
    std::array<ObjectId, 4> fish{};

    void frames(int n, float dt = 16)
    {
        for (int i = 0; i < n; ++i) scene.update(host, dt);
    }
    // Entered, through the announcement and the pause, into the first try.
    void start()
    {
        scene.enter(host);
        // The announcement holds the try back, so it has to go before the pause can begin.
        clear_messages(b);
        frames(1);  // the pause before the try
        // A failed ASSERT here leaves only start(), not the test that called it.
        ASSERT_EQ(b.intro_time, 2.5f);
        b.intro_time = 0;
        // A frame of zero length starts the try without moving the launch timer on.
        frames(1, 0);
        ASSERT_EQ(s.play_state, 1);
        // Drops the calls made so far, the first launch among them, so a test's trace begins with
        // its own actions.
        host.clear_calls();
    }
    // Fish i falls at (x, y) this frame.
    void falling(size_t i, float x, float y)
    {
        FallingFish& f = s.fish[i];
        f.active = true;
        f.state = kFishFalling;
        f.x = x;
        f.y = y;
    }
    // A fish lands in the boat.
    void catch_one()
    {
        // The catch that completes a level sets play_state back to 0. Forcing it to 1 lets a test
        // go on catching without sitting through the next announcement.
        s.play_state = 1;
        // The point (210, 410) lies inside the boat, and the update of one millisecond hardly
        // moves the fish or the timers.
        falling(0, 210, 410);
        scene.update(host, 1);
    }
};

struct Rowboat : ::testing::Test, Pond {};

TEST_F(Rowboat, entering_puts_the_pointer_on_the_boat_and_announces_the_first_level)
{
    scene.enter(host);
    EXPECT_EQ(host.trace_of({"move_pointer"}), Trace{"move_pointer(250, 420)"});
    EXPECT_EQ(host.trace_of({"load_char_anim"}),
              (Trace{fmt::format("load_char_anim({}, rowr)", boat), fmt::format("load_char_anim({}, rowl)", boat)}));
    EXPECT_EQ(host.sound_banks, (Trace{"dgbg", "vrills", "qj"}));
    EXPECT_EQ(host.count("object_command"), 5u);  // four shadows off and the boat's scale
    EXPECT_TRUE(b.has_players);
    EXPECT_EQ(b.lives, 5);
    EXPECT_EQ(b.lines[1].text, "g21 1");
    for (size_t n = 0; n < 4; ++n) EXPECT_EQ(s.fish[n].object, fish[n]);
    frames(10);
    EXPECT_EQ(s.play_state, 0);  // the announcement holds the try
}

TEST_F(Rowboat, launches_change_position_every_time_and_wait_while_four_fish_are_up)
{
    // Positions are drawn at random, so one seed could pass by luck.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Pond r;
        r.host.random_seed = seed;
        r.start();
        std::vector<float> xs;
        std::set<ObjectId> launched;
        // The first launch was wiped from the trace by start(), so it is read from the fish
        // themselves.
        for (const FallingFish& f : r.s.fish)
            if (f.active) {
                xs.push_back(f.x);
                launched.insert(*f.object);
            }
        ASSERT_EQ(launched.size(), 1u);
        // The fish never leave their jump here, so none comes free again.
        for (int i = 0; i < 400 && launched.size() < 4; ++i) {
            r.host.clear_calls();
            r.frames(1, 100);
            // A launch is recognised by its call: a position whose last two numbers are -5 and -5.
            for (const HostCall& c : r.host.calls)
                if (c.name == "set_actor_pos" && c.args.ends_with(", -5, -5")) {
                    // The arguments begin with the id, and stoul stops at the comma after it. The
                    // x follows the first comma and is read the same way below.
                    const ObjectId id = static_cast<ObjectId>(std::stoul(c.args));
                    EXPECT_FALSE(launched.count(id)) << "fish " << id << " launched while active";
                    launched.insert(id);
                    xs.push_back(std::stof(c.args.substr(c.args.find(", ") + 2)));
                }
        }
        ASSERT_EQ(std::count_if(r.s.fish.begin(), r.s.fish.end(), [](const FallingFish& f) { return f.active; }), 4);
        // Only neighbours in launch order must differ; a position may come back later.
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_NE(xs[i], xs[i - 1]) << "seed " << seed;
    }

    start();
    for (FallingFish& f : s.fish) {
        f.active = true;
        f.state = kFishJumping;
    }
    // A launch is due now, but with all four fish busy the timer is set back by one second
    // instead.
    s.spawn_time = s.spawn_interval;
    frames(1, 0);
    EXPECT_FLOAT_EQ(s.spawn_time, s.spawn_interval - 1.0f);
    s.fish[2].active = false;
    // 0.9 of the missing second has passed, so the freed fish still waits. The 200 ms after it
    // bring the total to 1.1 and launch it.
    frames(1, 900);
    EXPECT_FALSE(s.fish[2].active);
    frames(1, 200);
    EXPECT_TRUE(s.fish[2].active);
}

TEST_F(Rowboat, a_fish_rises_to_its_jump_then_falls_after_the_jump_report)
{
    start();
    // Clears the fish launched by start(), then gives the empty slots their objects again.
    s.fish = {};
    for (size_t n = 0; n < 4; ++n) s.fish[n].object = fish[n];
    s.fish[1] = FallingFish{fish[1], 0.005f, 193, 18, kFishRising, true};
    // An interval this long keeps new launches out of the trace.
    s.spawn_interval = 1e9f;
    scene.update(host, 400);
    EXPECT_EQ(s.fish[1].state, kFishJumping);
    // From 18 the fish stops at exactly 19, where the rise turns into the jump.
    EXPECT_EQ(s.fish[1].y, 19.0f);
    EXPECT_EQ(host.trace_of({"set_actor_pos"}), Trace{fmt::format("set_actor_pos({}, 193, 19, -20)", fish[1])});
    EXPECT_EQ(host.object(fish[1])->char_anim, std::optional<std::string>("jump"));

    // One report ends every jump whose animation has moved on.
    s.fish[2] = FallingFish{fish[2], 0.005f, 43, 19, kFishJumping, true};
    host.object(fish[2])->char_anim = "jumpend";
    // Names are matched without regard to case. Fish 1 still shows "jump" and stays in it, while
    // fish 2 has moved on and falls.
    scene.anim_ended(host, "FISH01", "Jump");
    EXPECT_EQ(s.fish[1].state, kFishJumping);
    EXPECT_EQ(s.fish[2].state, kFishFalling);
    EXPECT_EQ(host.object(fish[2])->char_anim, std::optional<std::string>("fall"));
    scene.anim_ended(host, "fish02", "jump");
    scene.anim_ended(host, "fish01", "jumping");
    host.object(fish[1])->char_anim = "idle1";
    scene.anim_ended(host, "fish01", "jump");
    EXPECT_EQ(s.fish[1].state, kFishFalling);
    scene.update(host, 100);
    // The fall covers 40 in 100 ms, or 0.4 a millisecond.
    EXPECT_EQ(s.fish[2].y, 19.0f + 40.0f);
}

TEST_F(Rowboat, catches_score_and_levels_ask_for_more_and_launch_faster)
{
    start();
    std::vector<std::string> points;
    for (int i = 0; i < 10; ++i) {
        catch_one();
        points.push_back(b.float_text);
    }
    // The fifth and the tenth catch in a row pay double, and the tenth also completes the first
    // level.
    EXPECT_EQ(points, (Trace{"+25", "+25", "+25", "+25", "+50", "+25", "+25", "+25", "+25", "+50"}));
    EXPECT_EQ(b.round, 1);
    EXPECT_EQ(s.play_state, 0);
    EXPECT_TRUE(s.try_pending);
    EXPECT_EQ(b.lines[2].text, "g22 2");
    EXPECT_FLOAT_EQ(s.rise_speed, 0.007f);
    EXPECT_FLOAT_EQ(s.interval_base, 1.0f);

    struct Level {
        int16_t target, range;
        float min;
    };
    std::vector<Level> levels = {{s.level_target, s.interval_range, s.interval_min}};
    for (int level = 1; level < 7; ++level) {
        // Copied first, because the last catch of the level raises the target and would lengthen
        // the loop.
        const int16_t target = s.level_target;
        for (int i = 0; i < target; ++i) catch_one();
        levels.push_back({s.level_target, s.interval_range, s.interval_min});
    }
    std::vector<int16_t> targets, ranges;
    std::vector<float> mins;
    for (const Level& l : levels) {
        targets.push_back(l.target);
        ranges.push_back(l.range);
        mins.push_back(l.min);
    }
    EXPECT_EQ(targets, (std::vector<int16_t>{15, 20, 25, 30, 35, 40, 45}));
    // The range shrinks by one a level and then stays at 1, while the minimum below falls from 0.4
    // to 0.2 over two levels.
    EXPECT_EQ(ranges, (std::vector<int16_t>{4, 3, 2, 1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(mins[4], 0.4f);
    EXPECT_FLOAT_EQ(mins[6], 0.2f);
    // The fixed part of the wait stops at a quarter second.
    EXPECT_FLOAT_EQ(s.interval_base, 0.25f);
}

TEST_F(Rowboat, a_missed_fish_costs_a_life_and_the_rest_of_the_try)
{
    start();
    b.streak = 3;
    s.spawn_interval = 1e9f;
    // Left of the boat and below it, so this fish is lost on the next frame.
    falling(0, 43, 480);
    falling(1, 210, 300);  // on its way into the boat
    // The draw of 4 selects the line numbered one higher, qjbad5.
    host.random_queue = {4};
    scene.update(host, 16);
    EXPECT_EQ(b.lives, 4);
    EXPECT_EQ(b.streak, 0);
    EXPECT_TRUE(s.missed);
    EXPECT_EQ(s.play_state, 0);
    EXPECT_TRUE(host.object(boat)->frozen);
    EXPECT_EQ(host.trace_of({"say_line", "stop_sound"}), (Trace{"stop_sound(row1)", "say_line(qjbad5, qj, qj)"}));
    EXPECT_EQ(b.lines[1], (SceneTextLine{"g33", 231, true, false}));
    // The message lasts 3500 ms, and the frame that raised it has already taken its 16.
    EXPECT_EQ(b.message_time, 3500.0f - 16.0f);

    // The other fish falls through the boat and out without a catch or a second miss.
    for (int i = 0; i < 40; ++i) scene.update(host, 16);
    EXPECT_FALSE(s.fish[1].active);
    EXPECT_EQ(b.lives, 4);
    EXPECT_EQ(b.float_points, 0);

    // The next try frees the boat.
    clear_messages(b);
    frames(1);
    b.intro_time = 0;
    frames(1, 0);
    EXPECT_EQ(s.play_state, 1);
    EXPECT_FALSE(host.object(boat)->frozen);
    EXPECT_FALSE(s.missed);
}

TEST_F(Rowboat, the_game_ends_once_the_last_life_is_gone_and_the_message_has_passed)
{
    start();
    b.lives = 1;
    s.spawn_interval = 1e9f;
    falling(0, 43, 480);
    frames(1);
    EXPECT_EQ(b.lives, 0);
    // The game counts as finished at once, but the result is recorded only after the message is
    // gone.
    EXPECT_TRUE(scene.finished());
    frames(10);
    EXPECT_FALSE(b.result_recorded);
    clear_messages(b);
    frames(1);
    EXPECT_TRUE(b.result_recorded);
    EXPECT_EQ(s.play_state, 2);
}

TEST(RowboatFactory, dgbg01_is_the_rowboat_game_with_vrills_comments)
{
    const std::unique_ptr<SceneLogic> scene = open_scene_logic("dgbg01", 5);
    ASSERT_TRUE(dynamic_cast<RowboatGame*>(scene.get()));
    FakeHost host;
    host.scene = "dgbg01";
    // Restarting queues the host's current scene again, while quitting goes to the loader scene.
    scene->restart_with_comment(host);
    scene->quit_with_comment(host);
    EXPECT_EQ(host.trace_of({"play_sound"}),
              (Trace{"play_sound(vrillscomment5, vrills, false)", "play_sound(vrillscomment9, vrills, false)"}));
    EXPECT_EQ(host.flow_steps, (Trace{"script trans6 dgbg01", "script trans5 dgload01"}));
}

}  // namespace
}  // namespace vask
