/*
 * Checks the helpers shared by scenes that steer their own player: copying the scene's state to
 * the actor world, ending a game, restacking objects, and draining the calls a player has queued.
 * The world is moved into the fake host, and a helper takes it out, works on it and puts it back,
 * so the tests read the result from host.world afterwards. Player calls travel through
 * world.output: post() queues them, the common ones are applied to the scene's base, and
 * FamilyScene records what is left over.
 */
#include "logic/scenes/player_family.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "logic/base.hpp"
#include "tests/logic/scenes/player_world.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using test::add_player;
using test::player_state_of;
using test::post;
using test::scene_world;
using Trace = std::vector<std::string>;

// Records the calls left to the scene; raises a Win when asked to, the way a
// Helper call carried out can make the player report again.
class FamilyScene : public DefaultScene {
public:
    using DefaultScene::DefaultScene;
    void update(EngineHost& host, float dt_ms) override
    {
        // The && tests the kind first, so chain counts down on Helper calls alone. With chain 3
        // one posted Helper leads to three more: at 3, 2 and 1 another is posted and at 0 none,
        // four handled in all. The new call goes into w, the very world being drained.
        drain_player_calls(*this, host, dt_ms, repeat, [&](ActorWorld& w, size_t row, const PlayerCall& call) {
            own.push_back(player_call_trace(call));
            if (std::holds_alternative<PlayerCall::Helper>(call.value) && chain-- > 0)
                post(w, row, PlayerCall::Helper{0x99, {}});
        });
    }
    bool repeat = true;
    int chain = 0;
    std::vector<std::string> own;
};

TEST(PlayerFamily, the_scene_state_reaches_the_world_under_the_worlds_names)
{
    SceneBase b = new_scene_base(3, 0);
    b.intro_time = 1.5f;
    b.powerup_time = 4;
    b.powerup = PowerupKind::Strong;
    b.lives = 3;
    b.crossings = 7;
    b.started = true;
    b.game_over = true;
    b.round_over = true;
    ActorWorld w;
    copy_scene_state(w, b);
    const SceneState& s = w.scene_state;
    EXPECT_EQ(s.intro_time, 1.5f);
    EXPECT_EQ(s.powerup_time, 4.0f);
    EXPECT_EQ(s.powerup_kind, 5);
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.crossings, 7);
    EXPECT_TRUE(s.scripts_enabled && s.hold && s.start_pending);
}

TEST(PlayerFamily, finish_ends_a_lost_game_or_records_a_won_one)
{
    struct Case {
        bool won;
        SceneMode mode;
        bool script, recorded;
        bool expect_recording, expect_half_close;
        float end_time;
    };
    // Losing drops the 4 lives to 0 whatever the mode, and winning keeps them. Of these rows, just
    // the loss in Lives mode without a script gets the 2.5 end time.
    for (const Case& c : {
             Case{false, SceneMode::Lives, false, false, false, true, 2.5f},
             {false, SceneMode::Lives, true, false, false, false, 0},  // a script owns the screen
             {false, SceneMode::None, false, false, false, false, 0},
             {false, SceneMode::Rounds, false, false, true, true, 0},  // recorded like a win (its end dialog), lives 0
             {true, SceneMode::Lives, false, false, true, false, 0},
             {true, SceneMode::Lives, false, true, false, false, 0},  // recorded once only
         }) {
        SCOPED_TRACE(testing::Message() << "won " << c.won << " mode " << int(c.mode) << " script " << c.script);
        FakeHost host;
        host.script_is_running = c.script;
        SceneBase b = new_scene_base(3, 0);
        b.mode = c.mode;
        b.lives = 4;
        b.intro_time = 1;
        b.result_recorded = c.recorded;
        finish_game(b, host, c.won);
        EXPECT_EQ(b.lives, c.won ? 4 : 0);
        EXPECT_EQ(host.bars_half_requested, c.expect_half_close);
        EXPECT_EQ(b.end_time, c.end_time);
        // Recording asks the host for the scene's name, so a scene_name call in the trace serves
        // as the sign that the result was recorded.
        EXPECT_EQ(host.count("scene_name") > 0, c.expect_recording);
        if (!c.won && c.mode != SceneMode::Rounds) {
            EXPECT_TRUE(b.game_over);
            EXPECT_EQ(b.intro_time, 0.0f);
        }
    }
}

TEST(PlayerFamily, restacking_puts_lower_objects_in_front_and_followers_before_their_object)
{
    FakeHost host;
    host.view = ViewOffset{0, -40};
    const auto add = [&](std::string tag, ObjectRect r, std::map<uint16_t, int32_t> fields = {}, bool hidden = false) {
        return host.add_object({.name = tag, .tag = tag, .hidden = hidden, .bounds = r, .z = 7, .fields = fields});
    };
    const ObjectId rock = add("2DOB", {0, 100, 50, 30});
    const ObjectId wave = add("ANIM", {0, 200, 50, 20});
    const ObjectId fixed = add("2DOB", {0, 300, 50, 30}, {{620, 5}});
    const ObjectId fixed_anim = add("ANIM", {0, 300, 50, 30}, {{610, 1}});
    const ObjectId anim_574 = add("ANIM", {0, 300, 50, 30}, {{574, 1}});  // 574 fixes only a 2DOB
    const ObjectId hidden = add("2DOB", {0, 300, 50, 30}, {}, true);
    const ObjectId other = add("PROP", {0, 300, 50, 30});
    const ObjectId coin = add("2DOB", {0, 400, 10, 10}, {{740, static_cast<int32_t>(rock)}});
    const ObjectId loose = host.add_object({.name = "x", .tag = "2DOB", .z = 7});

    restack_by_depth(host, true);
    // Depth is the lower edge on the screen, negated: 100 + 30 - 40 gives -90, so an object lower
    // down gets a smaller z and lies in front. The coin names the rock in field 740 and goes one
    // step before it, at -91, even though its own edge at 400 + 10 - 40 would give -370.
    EXPECT_EQ(host.object(rock)->z, -90.0f);
    EXPECT_EQ(host.object(wave)->z, -180.0f);
    EXPECT_EQ(host.object(anim_574)->z, -290.0f);
    EXPECT_EQ(host.object(coin)->z, -91.0f);
    // These keep their starting z of 7: field 620 fixes a 2DOB and field 610 an ANIM, and a hidden
    // object, another tag or missing bounds also rule restacking out.
    for (ObjectId untouched : {fixed, fixed_anim, hidden, other, loose}) EXPECT_EQ(host.object(untouched)->z, 7.0f);

    // Without references the follower is restacked by its own lower edge.
    restack_by_depth(host, false);
    EXPECT_EQ(host.object(coin)->z, -370.0f);
}

TEST(PlayerFamily, the_drain_applies_player_calls_hands_the_rest_to_the_scene_and_keeps_the_engines_entries)
{
    FakeHost host;
    ActorWorld w = scene_world();
    const size_t row = add_player(w, "DGPL", "qj", {100, 100, 0});
    w.output = {
        {ActorOutput::ActorEvent{"walk", 0}},
        {ActorOutput::AnimEnded{"qj", "jump", 0}},
        {ActorOutput::Robot{0, RobotCall{RobotCall::VrillsHit{}}}},
        {ActorOutput::ApproachStarted{0}},
    };
    post(w, row, PlayerCall::SetCrossings{4});
    post(w, row, PlayerCall::SetField{2164, 3});
    post(w, row, PlayerCall::Helper{0x42, {1, 2}});
    host.world = std::move(w);
    FamilyScene scene{new_scene_base(3, 0)};
    scene.b().end_time = 1.0f;
    scene.update(host, 100);

    EXPECT_EQ(scene.own, (Trace{"SetField { offset: 2164, value: 3 }", "Helper { addr: 66, args: [1, 2] }"}));
    EXPECT_EQ(scene.base().crossings, 4);  // applied by the calls every scene understands
    std::vector<int> left;
    for (const ActorOutput& o : host.world->output) left.push_back(o.kind());
    // 42 is the ActorEvent and 44 the ApproachStarted, both put back in order. The AnimEnded and
    // Robot entries were taken out of the queue although the scene's handler does not see them.
    EXPECT_EQ(left, (std::vector<int>{42, 44}));
    EXPECT_FLOAT_EQ(scene.base().end_time, 0.9f);  // the base update ran with the frame time
}

TEST(PlayerFamily, a_repeating_drain_handles_calls_raised_meanwhile_and_ends_with_engine_entries_queued)
{
    struct Case {
        bool repeat;
        size_t handled;
    };
    for (const Case& c : {Case{true, 4}, Case{false, 1}}) {
        SCOPED_TRACE(c.repeat);
        FakeHost host;
        ActorWorld w = scene_world();
        const size_t row = add_player(w, "DGPL", "qj", {100, 100, 0});
        // An actor event stays queued for the engine: it must not keep the drain going.
        w.output.push_back({ActorOutput::ActorEvent{"walk", 0}});
        post(w, row, PlayerCall::Helper{0x42, {}});
        host.world = std::move(w);
        FamilyScene scene{new_scene_base(3, 0)};
        scene.repeat = c.repeat;
        scene.chain = 3;
        scene.update(host, 16);
        EXPECT_EQ(scene.own.size(), c.handled);
        std::vector<int> left;
        for (const ActorOutput& o : host.world->output) left.push_back(o.kind());
        // Without repeating, the Helper raised during the drain (47) stays queued for later, ahead
        // of the event (42), because the entries put back are placed behind it.
        EXPECT_EQ(left,
                  (c.repeat ? std::vector<int>{42} : std::vector<int>{47, 42}));  // raised meanwhile, then put back
    }
}

TEST(PlayerFamily, without_an_actor_world_steering_clicks_and_the_drain_do_nothing_but_the_base_still_updates)
{
    FakeHost host;
    FamilyScene scene{new_scene_base(3, 0)};
    scene.b().end_time = 1.0f;
    // 500 ms off an end time of 1.0 leaves 0.5, so the base update runs even though there is no
    // world. Each of the three helpers tries to take the world once and, getting none, puts
    // nothing back.
    scene.update(host, 500);
    EXPECT_FLOAT_EQ(scene.base().end_time, 0.5f);
    steer_player(scene.base(), host, 10, 10);
    click_through_player(scene, host, InputEvent{5, 5, 0, 0});
    EXPECT_EQ(host.trace_of({"take_actor_world", "put_actor_world"}),
              (Trace{"take_actor_world()", "take_actor_world()", "take_actor_world()"}));
}

TEST(PlayerFamily, steering_and_clicks_reach_the_player_with_the_scene_state_but_a_click_in_the_pause_only_ends_it)
{
    FakeHost host;
    ActorWorld w = scene_world();
    const size_t row = add_player(w, "DGPL", "qj", {100, 100, 0});
    host.world = std::move(w);
    FamilyScene scene{new_scene_base(3, 0)};
    scene.b().lives = 4;
    scene.b().intro_time = 2.5f;

    steer_player(scene.base(), host, 300, 200);
    EXPECT_EQ(host.world->scene_state.lives, 4);
    EXPECT_EQ(player_state_of(*host.world, row).target_x, 300);
    EXPECT_EQ(player_state_of(*host.world, row).target_y, 200);

    // The order of the clicks matters: the first is spent on ending the 2.5 of intro time, and the
    // same click repeated then sets the target.
    click_through_player(scene, host, InputEvent{50, 60, 0, 0});
    EXPECT_EQ(scene.base().intro_time, 0.0f);
    EXPECT_EQ(player_state_of(*host.world, row).target_x, 300);  // the pause click never reached the player

    click_through_player(scene, host, InputEvent{50, 60, 0, 0});
    EXPECT_EQ(player_state_of(*host.world, row).target_x, 50);
    EXPECT_EQ(player_state_of(*host.world, row).target_y, 60);
    click_through_player(scene, host, InputEvent{-1, -1, 0, 0});  // a key's click keeps the target
    EXPECT_EQ(player_state_of(*host.world, row).target_x, 50);
}

TEST(PlayerFamily, the_player_object_is_the_first_marked_one_and_the_pointer_goes_to_the_players_centre)
{
    FakeHost host;
    SceneBase b = new_scene_base(3, 0);
    EXPECT_EQ(find_player_object(b, host), std::nullopt);
    EXPECT_FALSE(b.has_players);
    host.add_object({.name = "rock", .tag = "2DOB"});
    const ObjectId qj = host.add_object({.name = "qj", .tag = "CHAR", .state_one = true});
    host.add_object({.name = "qj2", .tag = "CHAR", .state_one = true});
    EXPECT_EQ(find_player_object(b, host), qj);
    // has_players is written by the search itself: false after the one that found nothing, true
    // now. qj2 is marked too but comes later and is passed over.
    EXPECT_TRUE(b.has_players);

    ActorWorld w = scene_world();
    add_player(w, "DGPL", "qj", {40000, 100, 0});  // the centre's x is held to 16 bits
    host.view = ViewOffset{-10, -20};
    point_at_player(w, host);
    // Half the 100 by 150 sprite is added to the position. x is 40000 + 50, held to 32767 before
    // the view's -10 is added; y is 100 + 75 = 175, then less 20.
    EXPECT_EQ(host.cursor, (PointerPos{32767 - 10, 175 - 20}));
}

TEST(PlayerFamily, helper_arguments_read_as_integers_saturate_and_default_to_zero)
{
    // The conversion clamps and cuts: -5 as unsigned becomes 0, 70000.7 becomes 32767, NaN becomes
    // 0 and 12.9 becomes 12. Index 4 is one past the four arguments and reads as 0.
    const PlayerCall::Helper call{1, {-5.0f, 70000.7f, std::nanf(""), 12.9f}};
    EXPECT_EQ(helper_arg<uint32_t>(call, 0), 0u);
    EXPECT_EQ(helper_arg<int16_t>(call, 1), 32767);
    EXPECT_EQ(helper_arg<int16_t>(call, 2), 0);
    EXPECT_EQ(helper_arg<int16_t>(call, 3), 12);
    EXPECT_EQ(helper_arg<int16_t>(call, 4), 0);
}

}  // namespace
}  // namespace vask
