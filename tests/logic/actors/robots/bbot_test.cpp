/*
 * Drives a BBOT through its three modes and checks what it does frame by frame. Mode 0 patrols
 * across the screen and can be stopped by group, mode 1 throws shots in fans of three, and mode 2
 * plays a fall. A throw arms a hidden sprite, a fuse runs down, and the flying shot then asks the
 * scene about a hit through queued robot calls. The random draws are queued beforehand where the
 * starting phase and speed matter, so they must be set before the first frame.
 */
#include "logic/actors/robots/bbot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask {
namespace {

using test::RobotWorld;

bool near_heading(uint16_t h, uint16_t target)
{
    // Compared as a turn and not as a plain difference, because headings wrap after 16383: 16380
    // and 0 are neighbours.
    const int32_t d = std::abs(normalised_turn(h, target));
    return d < 100;  // a walker's turn ends within its turn speed
}

// Runs frames and notes the robot's heading at every throw.
std::vector<uint16_t> throw_headings(RobotWorld& t, size_t row, int frames, std::vector<int>* frame_of_throw = nullptr)
{
    std::vector<uint16_t> out;
    for (int f = 0; f < frames; ++f) {
        // The host's call log keeps growing, so the size before the frame marks where this frame's
        // calls begin. A throw is recognised by its sound, and the heading is read at the end of
        // that same frame.
        const auto calls = t.host.calls.size();
        t.frame();
        for (size_t i = calls; i < t.host.calls.size(); ++i)
            if (t.host.calls[i].text() == "play_sound(tartar01, zrmga, false)") {
                out.push_back(t.actor(row).heading);
                if (frame_of_throw) frame_of_throw->push_back(f);
            }
    }
    return out;
}

TEST(BbotThrower, throws_a_fan_of_three_toward_the_players_half_and_waits_after_each)
{
    struct Case {
        float x;
        std::array<uint16_t, 3> fan;
    };
    // The throws of a fan lie 0x800 apart. On the right the fan runs across the wrap, 0x3800, 0,
    // 0x800, which is why near_heading is needed.
    for (const Case& k : {Case{100, {0x2800, 0x2000, 0x1800}}, Case{500, {0x3800, 0, 0x800}}}) {
        SCOPED_TRACE(k.x);
        RobotWorld t;
        t.host.random_queue = {1, 0};  // first phase: throw; speed 0.25
        const size_t b = t.add({.tag = "BBOT", .x = k.x, .y = 100, .mode = 1});
        std::vector<int> at;
        // 600 frames of 16 ms are 9.6 s, enough for a full fan and the first throw of the next.
        const auto headings = throw_headings(t, b, 600, &at);
        ASSERT_GE(headings.size(), 4u);
        for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(near_heading(headings[i], k.fan[i])) << i << ": " << headings[i];
        EXPECT_TRUE(near_heading(headings[3], k.fan[0])) << "a thrower without limits throws again";
        // Frames are turned into milliseconds: 109 frames are 1744 ms and too short, 110 are 1760
        // ms and pass.
        for (size_t i = 1; i < at.size(); ++i) EXPECT_GE((at[i] - at[i - 1]) * 16, 1750) << "waits 1.75 s";
    }
}

TEST(BbotThrower, walks_between_its_limits_before_each_fan)
{
    RobotWorld t;
    // The first draw picks the starting phase (0 walks, 1 throws) and the second the speed: 0
    // gives 0.25, 2 gives 0.75.
    t.host.random_queue = {0, 2};  // first phase: walk; speed 0.75
    const size_t b = t.add({.tag = "BBOT", .x = 500, .y = 150, .mode = 1, .param1 = 100, .param2 = 200});
    auto& c = t.ctl<BbotController>(b);
    float lo = 150, hi = 150;
    std::vector<int16_t> phases{c.phase};
    bool walked = false;
    for (int f = 0; f < 1500; ++f) {
        t.frame();
        lo = std::min(lo, t.actor(b).position.y);
        hi = std::max(hi, t.actor(b).position.y);
        // Records a phase when it changes, so the frames spent in one phase leave a single entry.
        // Nine entries cover one round, 0 to 6, and the start of the next.
        if (c.phase != phases.back()) phases.push_back(c.phase);
        walked = walked || t.actor(b).anim.current == "walk";
    }
    // Exact values on purpose: the walk has to reach each limit and must not step past it, even
    // for one frame.
    EXPECT_EQ(lo, 100.0f);
    EXPECT_EQ(hi, 200.0f);
    EXPECT_TRUE(walked);
    ASSERT_GE(phases.size(), 9u);
    EXPECT_EQ(std::vector<int16_t>(phases.begin(), phases.begin() + 9),
              (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
    const auto trace = t.host.trace();
    // Two starts and two stops show that the walking sound ends with each walk and does not run on
    // through the throws.
    EXPECT_GE(std::count(trace.begin(), trace.end(), "play_sound(robowalk03, zrmga, true)"), 2);
    EXPECT_GE(std::count(trace.begin(), trace.end(), "stop_sound(robowalk03)"), 2);
}

TEST(BbotShot, waits_out_its_fuse_then_flies_and_asks_the_scene_each_frame_on_screen)
{
    RobotWorld t;
    // Gives the shot a size of 20 by 20, which sets the bounds used at the end: it is still partly
    // on the screen down to -20.
    t.host.canvases["t"] = {20, 20};
    t.host.random_queue = {1, 0};
    const size_t b = t.add({.tag = "BBOT", .x = 100, .y = 100, .mode = 1});
    auto& c = t.ctl<BbotController>(b);
    t.frame();
    ASSERT_TRUE(c.shot_sprite);
    const ObjectId sprite = *c.shot_sprite;
    EXPECT_TRUE(t.host.object(sprite)->hidden);
    EXPECT_EQ(t.host.object(sprite)->anim_rate, 15.0f);
    while (!c.shot_armed) t.frame();
    t.w.output.clear();
    // Copied now, so the expected path rests on the direction this shot was thrown in.
    const auto dir = c.throw_dir;
    int frames = 0;
    while (!c.shot_flying && frames++ < 100) t.frame();
    // 500 ms / 16 ms is 31.25, so the fuse runs out during the 32nd frame (512 ms).
    EXPECT_EQ(frames, 32) << "half a second of 16 ms frames";
    EXPECT_FALSE(t.host.object(sprite)->hidden);
    // The shot starts 25 pixels along its direction from a point 110 right of and below the robot.
    // The vertical part is subtracted because y grows downwards on the screen: direction (1, 0)
    // starts at (235, 210).
    EXPECT_FLOAT_EQ(c.shot_pos[0], 100 + 110 + dir[0] * 25);
    EXPECT_FLOAT_EQ(c.shot_pos[1], 100 + 110 - dir[1] * 25);
    EXPECT_TRUE(t.robot_calls().empty()) << "the frame it shows it does not move yet";

    t.frames(3);
    const auto calls = t.robot_calls();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 1; i < calls.size(); ++i) {
        const auto& p0 = std::get<RobotCall::ProjectileTest>(calls[i - 1].value);
        const auto& p1 = std::get<RobotCall::ProjectileTest>(calls[i].value);
        // 0.35 pixels per millisecond over a 16 ms frame is 5.6 pixels for a full unit of
        // direction.
        EXPECT_NEAR(p1.x - p0.x, dir[0] * 0.35f * 16, 1e-3);
        EXPECT_NEAR(p1.y - p0.y, -dir[1] * 0.35f * 16, 1e-3);
    }

    // Asked about only while on the screen; hidden once it has left.
    for (int f = 0; f < 100 && c.shot_armed; ++f) t.frame();
    EXPECT_FALSE(c.shot_armed);
    EXPECT_TRUE(t.host.object(sprite)->hidden);
    for (const RobotCall& call : t.robot_calls()) {
        const auto& p = std::get<RobotCall::ProjectileTest>(call.value);
        EXPECT_TRUE(p.y <= 480 && p.x >= -20 && p.x <= 640 && p.y >= -20) << p.x << ", " << p.y;
    }
}

TEST(BbotShot, one_that_leaves_the_screen_at_once_flies_on_unasked_until_its_sixteenth_frame)
{
    RobotWorld t;
    t.host.canvases["t"] = {20, 20};
    const size_t b = t.add({.tag = "BBOT", .x = 100, .y = 100, .mode = 1});
    auto& c = t.ctl<BbotController>(b);
    // Creates the shot's sprite without running a frame, so the flight can be put together by hand
    // below: sprite shown, shot armed and flying, fuse at 0.
    setup_robot_controller(t.w, t.host, b);
    t.actor(b).frozen = true;  // no new throw meanwhile
    t.host.hide_object(*c.shot_sprite, false);
    c.shot_armed = c.shot_flying = true;
    c.fuse = 0;
    // One pixel inside the right edge. The first step of 5.6 takes it to 644.6, past 640, so no
    // frame asks the scene; after 15 steps it is at 723.
    c.shot_pos = {639, 100};
    c.throw_dir = {1, 0};
    for (int f = 1; f <= 15; ++f) {
        t.frame();
        EXPECT_TRUE(c.shot_armed) << f;
    }
    EXPECT_TRUE(t.robot_calls().empty());
    EXPECT_FALSE(t.host.object(*c.shot_sprite)->hidden);
    EXPECT_GT(c.shot_pos[0], 700.0f);
    t.frame();
    EXPECT_FALSE(c.shot_armed);
    EXPECT_FALSE(c.shot_flying);
    EXPECT_TRUE(t.host.object(*c.shot_sprite)->hidden);
}

TEST(BbotShot, without_a_sprite_a_throw_never_shows)
{
    RobotWorld t;
    t.host.refuse_spawns = true;
    t.host.random_queue = {1, 0};
    const size_t b = t.add({.tag = "BBOT", .x = 100, .y = 100, .mode = 1});
    for (int f = 0; f < 200 && t.host.count("play_sound") == 0; ++f) t.frame();
    ASSERT_EQ(t.host.count("play_sound"), 1u) << "it still throws";
    // 60 frames are 960 ms, well past the half-second fuse. The shot stays armed, but with no
    // sprite to show it neither moves nor asks the scene about a hit.
    t.frames(60);
    auto& c = t.ctl<BbotController>(b);
    EXPECT_FALSE(c.shot_sprite);
    EXPECT_TRUE(c.shot_armed);
    EXPECT_EQ(c.get_field(1712), 0.0f);
    EXPECT_TRUE(t.robot_calls().empty());
    EXPECT_EQ(t.host.count("move_object_to"), 0u);
}

TEST(BbotPatroller, crosses_the_screen_and_wraps_only_past_the_edges)
{
    struct Case {
        int16_t dir;
        float start;
        float after_one, after_two;
    };
    // Strict tests: x + w == 0 and x == 640 stay.
    for (const Case& k : {Case{0, -99, -100, 640}, Case{1, 639, 640, -100}}) {
        // The robot is 100 wide. Going left, -99 steps to -100, where its right edge is exactly 0
        // and it stays; one more step wraps it to 640. Going right, 640 stays and the next step
        // wraps to -100.
        SCOPED_TRACE(k.dir);
        RobotWorld t;
        const size_t b = t.add({.tag = "BBOT", .x = k.start, .mode = 0, .speed = 0.5f, .param1 = 1});
        t.ctl<BbotController>(b).walk_dir = k.dir;
        t.frame(20.0f);  // one pixel
        EXPECT_EQ(t.actor(b).position.x, k.after_one);
        t.frame(20.0f);
        EXPECT_EQ(t.actor(b).position.x, k.after_two);
    }
}

TEST(BbotPatroller, its_group_stands_when_the_scene_marks_it)
{
    RobotWorld t;
    const size_t a = t.add({.tag = "BBOT", .name = "a", .x = 300, .mode = 0, .param1 = 1});
    const size_t k = t.add({.tag = "KBOT", .name = "k", .x = 300, .mode = 1});
    const size_t b = t.add({.tag = "BBOT", .name = "b", .x = 300, .mode = 0, .param1 = 2});
    // The KBOT between the two is left out, and the result gives actor rows, not positions among
    // the BBOTs.
    EXPECT_EQ(bbot_controller_indices(t.w), (std::vector<size_t>{a, b}));
    set_bbot_counters(t.w, 1);
    t.frames(10);
    EXPECT_EQ(t.actor(a).position.x, 300.0f) << "group 1 stands";
    EXPECT_LT(t.actor(b).position.x, 300.0f);
    EXPECT_EQ(t.actor(k).position.x, 300.0f);
    // A mark of 0 matches neither group, so the robot that stood walks again.
    set_bbot_counters(t.w, 0);
    t.frames(10);
    EXPECT_LT(t.actor(a).position.x, 300.0f);
}

TEST(BbotPatroller, walks_on_through_the_intro_unless_the_player_holds_it)
{
    for (const float field : {0.0f, 1.0f}) {
        RobotWorld t;
        const size_t p = t.add_player(0, 0);
        // The player answers 1 or 0 for field 1700. The robot reads this during the intro and
        // stands still on 1.
        t.actor(p).controller = std::make_unique<test::FieldController>(1700, field);
        const size_t b = t.add({.tag = "BBOT", .x = 300, .mode = 0, .param1 = 1});
        t.w.scene_state.intro_time = 2.0f;
        // 160 ms in all, far less than the 2 s of intro, so each frame falls within it.
        t.frames(10);
        EXPECT_EQ(t.actor(b).position.x < 300.0f, field == 0.0f) << field;
    }
}

TEST(BbotAnimEnd, death_leaves_the_robot_out_of_play_and_the_others_chain_on)
{
    struct Case {
        const char* ended;
        const char* next;
        bool stays_in_play;
    };
    // After "death" the robot plays idle1 but is neither active nor visible, and its elapsed time
    // is 0.25, not 0. An ending without a rule of its own, such as "wave", goes back to idle1.
    for (const Case& k : {Case{"death", "idle1", false}, Case{"Hit", "walk", true}, Case{"death2", "death3", true},
                          Case{"wave", "idle1", true}}) {
        SCOPED_TRACE(k.ended);
        RobotWorld t;
        const size_t b = t.add({.tag = "BBOT", .mode = 1});
        with_controller(t.w, b, [&](Controller* c) { c->anim_ended(t.w, t.host, b, k.ended); });
        const Actor& a = t.actor(b);
        EXPECT_EQ(a.anim.current, k.next);
        EXPECT_EQ(a.active, k.stays_in_play);
        EXPECT_EQ(a.visible, k.stays_in_play);
        EXPECT_EQ(a.anim.elapsed, k.stays_in_play ? 0.0f : 0.25f);
        EXPECT_TRUE(t.w.output.empty());
    }
}

TEST(BbotFaller, plays_its_death_fall_once_below_the_line)
{
    RobotWorld t;
    const size_t b = t.add({.tag = "BBOT", .y = 150, .mode = 2});
    t.frame();
    EXPECT_EQ(t.actor(b).anim.current, "idle1");
    // The robot's own y stays at 150; the scroll alone brings on the fall: 150 + 51 = 201.
    t.w.scroll[1] = 51;
    t.frame();
    EXPECT_EQ(t.actor(b).anim.current, "kill");
    EXPECT_EQ(t.actor(b).anim.loops, 0);
    const float elapsed = t.actor(b).anim.elapsed;
    t.frame();
    // The condition still holds on this frame, so growing elapsed time shows that the fall is
    // started once and left to play.
    EXPECT_GT(t.actor(b).anim.elapsed, elapsed) << "not restarted";
}

}  // namespace
}  // namespace vask
