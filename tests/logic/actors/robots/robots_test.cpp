/*
 * Takes robots from record bytes to long seeded runs. A RobotDesc becomes record bytes,
 * read_tagged_actor_record turns those into an Actor, and make_robot_controller builds the
 * controller whose numbered fields the factory tests read. The later tests add robots to a
 * RobotWorld by row and step frames. Setup draws random numbers from that world's fake host, so
 * the order of the setup calls decides which robot gets which draw. MixedScreen puts many robots
 * together for the range and repeatability checks.
 */
#include "logic/actors/robots/robots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "tests/logic/actors/robots/robot_world.hpp"

namespace vask {
namespace {

using test::RobotDesc;
using test::RobotWorld;

// The keys are the numbers get_field understands, and one key can mean different things per kind:
// 1696 is a parameter for a KBOT, the x position for an LBOT and the speed for a CBOT.
TEST(RobotFactory, gives_each_robot_record_its_controller_and_initial_state)
{
    struct Case {
        RobotDesc desc;
        std::type_index type;
        std::map<uint16_t, float> fields;
    };
    const std::vector<Case> cases = {
        {{.tag = "KBOT", .mode = 0, .speed = 0.25f, .param1 = 1, .param2 = 1},
         typeid(KbotController),
         {{1692, 0.25f}, {1696, 1}, {1698, 1}, {1716, 320}, {1712, 0}}},
        {{.tag = "LBOT", .x = 10, .y = 20, .mode = 2, .speed = 0.07f, .param1 = 1, .param2 = 9, .heading = 300},
         typeid(LbotController),
         {{1688, 0.07f}, {1696, 10}, {1700, 20}, {1704, 300}, {1692, 1}, {1694, 9}}},
        {{.tag = "BBOT", .mode = 1, .param1 = 100, .param2 = 200},
         typeid(BbotController),
         {{1696, 0.5f}, {1700, 100}, {1702, 200}, {1704, 0}}},
        {{.tag = "CBOT", .mode = 2, .speed = 0.4f, .param1 = 50, .param2 = 90},
         typeid(CbotController),
         {{1696, 0.4f}, {1700, 50}, {1702, 90}, {1692, 0}}},
        {{.tag = "GBOT", .mode = 10, .speed = 0.02f, .param1 = 3, .param2 = 4},
         typeid(GbotController),
         {{1688, 0.02f}, {1704, 1.0f}, {1692, 3}, {1694, 4}, {1698, 0}}},
        {{.tag = "GBOT", .mode = 0}, typeid(GbotController), {{1704, 0.0f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.desc.tag);
        Actor a = read_tagged_actor_record(k.desc.tag, test::robot_record(k.desc));
        const auto c = make_robot_controller(a);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->type_id(), k.type);
        EXPECT_FALSE(c->is_player());
        EXPECT_EQ(a.move_speed, k.desc.speed);
        for (const auto& [key, value] : k.fields) EXPECT_FLOAT_EQ(c->get_field(key), value) << key;
        EXPECT_EQ(c->get_field(1), 0.0f) << "keys the kind does not know";
        // Key 1692 is refused for writing through the controller in all six cases, even for the
        // kinds that answer it in get_field.
        EXPECT_FALSE(c->set_field(1692, 3.0f));
    }
}

TEST(RobotFactory, short_records_keep_each_kinds_default_speed_and_zero_parameters)
{
    for (const auto& [tag, speed] : std::map<std::string, float>{{"KBOT", 0.5f}, {"GBOT", 0.03f}, {"LBOT", 0.05f}}) {
        SCOPED_TRACE(tag);
        auto r = test::robot_record({.tag = tag, .speed = 9, .param1 = 7, .param2 = 7});
        // The speed is a four-byte float at offset 114, so 117 bytes cut off its last byte. An
        // incomplete field must keep its default instead of being built from the three bytes left.
        r.resize(117);
        Actor a = read_tagged_actor_record(tag, r);
        const auto c = make_robot_controller(a);
        EXPECT_EQ(a.move_speed, speed);
        EXPECT_EQ(c->get_field(tag == "KBOT" ? 1692 : 1688), speed);
        EXPECT_EQ(c->get_field(tag == "KBOT" ? 1696 : tag == "LBOT" ? 1692 : 1692), 0.0f);
    }
    // A CHAR gets no robot controller, so callers must be ready for a null result.
    Actor plain = new_actor(false, "CHAR", "glimp");
    EXPECT_FALSE(make_robot_controller(plain));
}

TEST(RobotSetup, runs_each_kinds_first_call_setup_once)
{
    RobotWorld t;
    const size_t k = t.add({.tag = "KBOT", .mode = 0});
    const size_t b = t.add({.tag = "BBOT", .x = 400, .mode = 1});
    const size_t c = t.add({.tag = "CBOT", .mode = 2});
    const size_t l = t.add({.tag = "LBOT"});
    const size_t g = t.add({.tag = "GBOT", .mode = 0});
    // Setup takes these from the front in row order: three go to the KBOT and two to the BBOT. The
    // other three robots draw nothing in these modes, which is why the count stops at five.
    t.host.random_queue = {1, 0, 2, /* bbot */ 1, 2};
    for (const size_t row : {k, b, c, l, g}) setup_robot_controller(t.w, t.host, row);
    EXPECT_EQ(t.host.random_draws, 5u);
    EXPECT_EQ(t.ctl<KbotController>(k).delay, 3.0f);
    EXPECT_EQ(t.ctl<KbotController>(k).speed, 0.65f);
    // The drawn speed has to reach the actor as well as the controller, since the two hold
    // separate copies.
    EXPECT_EQ(t.actor(k).move_speed, 0.65f);
    EXPECT_EQ(t.ctl<BbotController>(b).phase, 1);
    EXPECT_EQ(t.ctl<BbotController>(b).side, 1);
    EXPECT_EQ(t.ctl<BbotController>(b).speed, 0.75f);
    EXPECT_EQ(t.actor(b).walker_turn, normalised_turn(0x3800, 0));
    EXPECT_EQ(t.actor(c).anim.current, "murder");
    EXPECT_TRUE(t.ctl<LbotController>(l).ready);
    EXPECT_TRUE(t.ctl<GbotController>(g).started);

    // Empties the call log but not the draw counter, which still reads 5 below. The spawn count
    // therefore covers just the repeated setup and the first frame.
    t.host.clear_calls();
    for (const size_t row : {k, b, c, l, g}) setup_robot_controller(t.w, t.host, row);
    t.frame();
    EXPECT_EQ(t.host.random_draws, 5u) << "neither a second setup nor the first update draws again";
    EXPECT_EQ(t.host.count("spawn_sceneart_anim"), 0u);
}

TEST(RobotEntries, robots_walk_even_when_asked_to_run_and_idle_in_idle1)
{
    RobotWorld t;
    for (const char* tag : {"GBOT", "LBOT", "CBOT", "BBOT", "KBOT"}) {
        SCOPED_TRACE(tag);
        const size_t row = t.add({.tag = tag, .name = tag, .mode = 1});
        const Controller& c = *t.actor(row).controller;
        EXPECT_EQ(c.walk_anim_name(true), "walk");
        EXPECT_EQ(c.walk_anim_name(false), "walk");
        // Starting from walk makes the result of going idle visible: an entry that plays nothing
        // leaves walk in place.
        play_actor_anim(t.w, t.host, row, "walk", 0);
        actor_go_idle(t.w, t.host, row);
        // A GBOT's idle entry does nothing and an LBOT's takes it home.
        const bool idles = std::string(tag) != "GBOT" && std::string(tag) != "LBOT";
        EXPECT_EQ(t.actor(row).anim.current, idles ? "idle1" : "walk");
    }
}

TEST(RobotPowerups, the_stop_powerup_holds_robots_still_and_the_slow_one_slows_them)
{
    struct Case {
        const char* name;
        std::function<size_t(RobotWorld&)> make;
        // False for the gator alone: a KBOT in mode 0 keeps moving under powerup 4.
        bool stopped_by_4;
    };
    const std::vector<Case> cases = {
        {"gator",
         [](RobotWorld& t) {
             const size_t r = t.add({.tag = "KBOT", .x = 100, .mode = 0, .param1 = 1});
             setup_robot_controller(t.w, t.host, r);
             // Replaces the speed chosen by setup, so the three runs of this case start from the
             // same known speed.
             t.ctl<KbotController>(r).speed = 0.5f;
             return r;
         },
         false},
        {"paddler",
         [](RobotWorld& t) {
             const size_t r = t.add({.tag = "KBOT", .x = 100, .y = 200, .mode = 2, .param2 = 1});
             setup_robot_controller(t.w, t.host, r);
             t.ctl<KbotController>(r).attack_played = 1;
             t.ctl<KbotController>(r).speed = 1.0f;
             return r;
         },
         true},
        {"patroller", [](RobotWorld& t) { return t.add({.tag = "BBOT", .x = 300, .mode = 0, .param1 = 1}); }, true},
        {"clam",
         [](RobotWorld& t) { return t.add({.tag = "CBOT", .y = 300, .mode = 2, .param1 = 100, .param2 = 400}); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::map<uint16_t, float> moved;
        for (const uint16_t powerup : {0, 1, 4}) {
            RobotWorld t;
            const size_t r = k.make(t);
            if (powerup) t.w.scene_state = {.powerup_time = 100, .powerup_kind = powerup};
            const Vec3 start = t.actor(r).position;
            t.frames(50);
            const Vec3 end = t.actor(r).position;
            // This is the net shift on x plus y, not the length of the path. A robot going from x
            // 100 to 120 and back to 110 would count as 10.
            moved[powerup] = std::abs(end.x - start.x) + std::abs(end.y - start.y);
        }
        EXPECT_GT(moved[0], 0.0f);
        // Exact equality is meant here. A held robot must not creep by a fraction, and the gator
        // must cover the same distance as without a powerup.
        EXPECT_EQ(moved[4], k.stopped_by_4 ? 0.0f : moved[0]);
        if (std::string(k.name) == "clam") {
            EXPECT_EQ(moved[1], moved[0]) << "clams are not slowed";
        } else {
            EXPECT_LT(moved[1], moved[0]) << "slowed";
        }
    }
}

// Every kind in every mode on one screen.
struct MixedScreen {
    RobotWorld t;
    size_t vrills, gator, bobber, clam, walker, thrower, patrol, boxer, spider;

    explicit MixedScreen(uint32_t seed)
    {
        t.w.sound_bank = "mixed";
        // The seed has to be in place before the setup calls at the end, because setup already
        // draws random numbers.
        t.host.random_seed = seed;
        t.host.canvases["t"] = {20, 20};
        vrills = t.add_player(150, 200, "vrills");
        gator = t.add({.tag = "KBOT", .name = "gator", .x = 100, .y = 300, .mode = 0});
        bobber = t.add({.tag = "KBOT", .name = "bobber", .x = 300, .y = 100, .mode = 1});
        clam = t.add({.tag = "CBOT", .name = "clam", .y = 150, .mode = 2, .param1 = 100, .param2 = 200});
        walker = t.add({.tag = "BBOT", .name = "walker", .x = 500, .y = 150, .mode = 1, .param1 = 100, .param2 = 300});
        thrower = t.add({.tag = "BBOT", .name = "thrower", .x = 100, .y = 120, .mode = 1});
        patrol = t.add({.tag = "BBOT", .name = "patrol", .x = 320, .mode = 0, .param1 = 2});
        boxer = t.add({.tag = "GBOT", .name = "scurvybot", .x = 300, .y = 200, .mode = 10});
        spider = t.add({.tag = "LBOT", .name = "spider", .x = 400, .y = 400});
        t.w.idle_variety_off = false;
        for (const size_t r : {gator, bobber, clam, walker, thrower, patrol, boxer, spider})
            setup_robot_controller(t.w, t.host, r);
    }
};

// For many seeds: headings stay in range and no robot leaves the ground its mode gives it.
TEST(RobotInvariants, robots_keep_their_headings_in_range_and_stay_on_their_ground)
{
    // Six seeds of 4000 frames; the bounds are tested after each frame, so a brief excursion fails
    // as well.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        MixedScreen m(seed);
        RobotWorld& t = m.t;
        std::map<int16_t, int> attacks;
        for (int f = 0; f < 4000; ++f) {
            t.frame();
            t.w.output.clear();
            for (const Actor& a : t.w.actors) {
                ASSERT_LT(a.heading, 16384) << a.name;
                ASSERT_TRUE(std::isfinite(a.position.x) && std::isfinite(a.position.y)) << a.name;
            }
            ASSERT_GE(t.actor(m.gator).position.x, 100.0f);
            ASSERT_LE(t.actor(m.gator).position.x, 420.0f);
            // The bounds are the clam's param1 and param2, 100 and 200. The walker below has its
            // own 100 and 300.
            ASSERT_GE(t.actor(m.clam).position.y, 100.0f);
            ASSERT_LE(t.actor(m.clam).position.y, 200.0f);
            ASSERT_GE(t.actor(m.walker).position.y, 100.0f);
            ASSERT_LE(t.actor(m.walker).position.y, 300.0f);
            ASSERT_EQ(t.actor(m.thrower).position.y, 120.0f);
            ASSERT_GE(t.actor(m.patrol).position.x, -100.0f);
            ASSERT_LE(t.actor(m.patrol).position.x, 640.0f);
            // The boxer starts at x 300 and may go 25 pixels left or 50 right of it.
            ASSERT_GE(t.actor(m.boxer).position.x, 275.0f);
            ASSERT_LE(t.actor(m.boxer).position.x, 350.0f);
            ASSERT_EQ(t.actor(m.spider).position, (Vec3{400, 400, 0})) << "walks only its script";
            // Counts frames per attack value; a value that does not occur gets no entry, so the
            // map's size is the number of different attacks.
            ++attacks[t.ctl<GbotController>(m.boxer).attack];
        }
        EXPECT_EQ(t.actor(m.vrills).position.x, 150.0f);
        EXPECT_EQ(attacks.size(), 4u) << "the boxer swung, advanced, retreated and stood";
    }
}

// All draws come from the host's one sequence in a fixed order.
TEST(RobotInvariants, a_seeded_run_repeats_exactly)
{
    MixedScreen a(7), b(7);
    // One world finishes before the other begins, so state shared between worlds could push the
    // second run off the first.
    a.t.frames(1500);
    b.t.frames(1500);
    // Comparing the traces checks the order of host calls, which equal final positions alone would
    // not show.
    EXPECT_EQ(a.t.host.trace(), b.t.host.trace());
    EXPECT_EQ(a.t.host.random_draws, b.t.host.random_draws);
    for (size_t row = 0; row < a.t.w.actors.size(); ++row) {
        EXPECT_EQ(a.t.actor(row).position, b.t.actor(row).position) << row;
        EXPECT_EQ(a.t.actor(row).heading, b.t.actor(row).heading) << row;
    }
}

}  // namespace
}  // namespace vask
