/*
 * Checks how calls made by the player object are applied to a scene. apply_player_call either
 * passes a call to one of the scene's virtual operations, writes the shared base state, or returns
 * false for a variant the base does not handle. A counting scene shows which operations were
 * reached, and the fake host records sounds, popups and other outside effects. The trace text of a
 * call is checked separately.
 */
#include "logic/player_calls.hpp"

#include <gtest/gtest.h>

#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using C = PlayerCall;

// Counts the scene operations a player call reaches.
class CountingScene : public DefaultScene {
public:
    using DefaultScene::DefaultScene;
    // These overrides replace the scene's own reactions with counters, so the tests see the
    // dispatch alone, without the consequences of a hit, a lost life or an ending.
    void score_hit(EngineHost&) override { ++hits; }
    void lose_life(EngineHost&) override { ++lives_lost; }
    void on_win(EngineHost&) override { ++wins; }
    void on_lose(EngineHost&) override { ++losses; }
    int hits = 0, lives_lost = 0, wins = 0, losses = 0;
};

struct PlayerCalls : ::testing::Test {
    FakeHost host;
    CountingScene scene{new_scene_base(2, 0)};
    SceneBase& b = scene.b();
    // Wraps one variant in a PlayerCall and returns whether it was handled, so a test can tell an
    // ignored but accepted call from an unhandled one.
    bool apply(C::Value v) { return apply_player_call(scene, host, PlayerCall{std::move(v)}); }
};

TEST_F(PlayerCalls, outcome_calls_reach_the_scenes_own_operations)
{
    EXPECT_TRUE(apply(C::Score{}));
    EXPECT_TRUE(apply(C::Score{}));
    EXPECT_TRUE(apply(C::LoseLife{}));
    EXPECT_TRUE(apply(C::Win{}));
    EXPECT_TRUE(apply(C::GameOver{}));
    EXPECT_EQ(scene.hits, 2);
    EXPECT_EQ(scene.lives_lost, 1);
    EXPECT_EQ(scene.wins, 1);
    EXPECT_EQ(scene.losses, 1);
}

TEST_F(PlayerCalls, settings_calls_write_the_base)
{
    // Both the clock and the visible flag are set beforehand, since clearing has to reset the two
    // together.
    b.message_time = 300;
    b.lines[3].visible = true;
    EXPECT_TRUE(apply(C::ClearMessages{}));
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_FALSE(b.lines[3].visible);

    EXPECT_TRUE(apply(C::SetIntro{2.5f}));
    EXPECT_EQ(b.intro_time, 2.5f);
    // Zero is a valid intro time and overwrites the earlier 2.5, it does not mean "leave
    // unchanged".
    EXPECT_TRUE(apply(C::SetIntro{0}));
    EXPECT_EQ(b.intro_time, 0.0f);
    EXPECT_TRUE(apply(C::SetRoundOver{true}));
    EXPECT_TRUE(b.round_over);
    // Negative counts are stored as given, without clamping.
    EXPECT_TRUE(apply(C::SetCrossings{-3}));
    EXPECT_EQ(b.crossings, -3);
    EXPECT_TRUE(apply(C::FloatScore{40, 10, 20}));
    EXPECT_EQ(b.float_text, "+40");
    EXPECT_TRUE(apply(C::PowerUp{4}));
    EXPECT_EQ(b.powerup, PowerupKind::Stop);
    EXPECT_TRUE(host.calls.size() > 0);
}

TEST_F(PlayerCalls, collect_counts_every_call_and_asks_for_the_popup)
{
    for (SceneMode mode : {SceneMode::Lives, SceneMode::CollectingBest}) {
        // A fresh host and scene for each mode keep the popup list and the collected count from
        // carrying over.
        FakeHost h;
        CountingScene s{new_scene_base(2, 0)};
        s.b().mode = mode;
        EXPECT_TRUE(apply_player_call(s, h, PlayerCall{C::Collect{7}}));
        // Repeating the same item is deliberate: there is no check for duplicates, so the count
        // reaches 2 and a second popup is requested.
        EXPECT_TRUE(apply_player_call(s, h, PlayerCall{C::Collect{7}}));
        EXPECT_EQ(s.b().collected, 2);
        EXPECT_EQ(s.b().last_item, 7);
        const bool owned = mode == SceneMode::CollectingBest;
        // Popup fields are area, item and an owned flag that is set for CollectingBest but not for
        // Lives. The leading 2 is the area and not the running count, which would differ between
        // the two calls.
        EXPECT_EQ(h.popups, (std::vector<FakeHost::Popup>{{2, 7, owned}, {2, 7, owned}}));
        EXPECT_EQ(h.progress_block.areas[2].item_flags[7], 0);  // the flag is the player's business
    }
}

// Colour 0 means bubbles and the other colours used here mean sparkles. Both run for 2000 ms, but
// sparkles live 200 ms with a 5 ms interval and bubbles 500 ms with a 50 ms interval.
TEST_F(PlayerCalls, emitter_starts_bubbles_or_sparkles_and_running_sparkles_ignore_bubbles)
{
    EXPECT_TRUE(apply(C::Emitter{10, 20, 3}));
    EXPECT_EQ(b.effect_colour, 3);
    EXPECT_EQ(b.effect_time, 2000.0f);
    EXPECT_EQ(b.effect_life, 200.0f);
    EXPECT_EQ(b.effect_interval, 5.0f);
    EXPECT_EQ(b.effect_x, 10.0f);

    b.effect_time = 700;
    EXPECT_TRUE(apply(C::Emitter{50, 60, 0}));  // sparkles run: a bubble call is ignored
    EXPECT_EQ(b.effect_colour, 3);
    EXPECT_EQ(b.effect_time, 700.0f);
    EXPECT_EQ(b.effect_x, 10.0f);

    // A sparkle call, unlike a bubble call, takes over from running sparkles: colour, clock and
    // position are all replaced.
    EXPECT_TRUE(apply(C::Emitter{50, 60, 1}));
    EXPECT_EQ(b.effect_colour, 1);
    EXPECT_EQ(b.effect_time, 2000.0f);
    EXPECT_EQ(b.effect_y, 60.0f);

    // With no time left the emitter counts as idle, so the bubble call is accepted even though
    // effect_colour still holds the sparkle colour 1.
    b.effect_time = 0;
    EXPECT_TRUE(apply(C::Emitter{5, 6, 0}));
    EXPECT_EQ(b.effect_life, 500.0f);
    EXPECT_EQ(b.effect_interval, 50.0f);
    b.effect_time = 100;  // bubbles run: a new bubble call restarts them at the new point
    EXPECT_TRUE(apply(C::Emitter{7, 8, 0}));
    EXPECT_EQ(b.effect_time, 2000.0f);
    EXPECT_EQ(b.effect_x, 7.0f);
}

// A false result must come with no side effects at all, so the caller is free to treat the call
// itself. Both the whole base and the host's call list are compared for that reason.
TEST_F(PlayerCalls, scene_specific_calls_are_not_handled_and_change_nothing)
{
    const SceneBase before = b;
    EXPECT_FALSE(apply(C::SetField{1692, 1.0f}));
    EXPECT_FALSE(apply(C::Helper{0x401000, {1, 2}}));
    EXPECT_FALSE(apply(C::BoxingHandshake{}));
    EXPECT_EQ(b, before);
    EXPECT_TRUE(host.calls.empty());
}

// Variants with one unnamed value print in round brackets, those with named fields in braces, and
// one without fields as its bare name. Tests that compare traces depend on this exact spelling.
TEST_F(PlayerCalls, trace_form_names_the_variant_and_its_fields)
{
    EXPECT_EQ(player_call_trace({C::Win{}}), "Win");
    EXPECT_EQ(player_call_trace({C::PowerUp{2}}), "PowerUp(2)");
    EXPECT_EQ(player_call_trace({C::Emitter{1, -2, 3}}), "Emitter { x: 1, y: -2, colour: 3 }");
    EXPECT_EQ(player_call_trace({C::FloatScore{25, 4, 5}}), "FloatScore { points: 25, x: 4, y: 5 }");
    EXPECT_EQ(player_call_trace({C::SetRoundOver{true}}), "SetRoundOver(true)");
    EXPECT_EQ(player_call_trace({C::Helper{7, {1.5f}}}), "Helper { addr: 7, args: [1.5] }");
}

}  // namespace
}  // namespace vask
