/*
 * Tests how actors change, blend and finish animations, and the idle, talking and blinking
 * behaviour built on that. The first test drives a bare AnimState; the others set up an ActorWorld
 * with animation lengths, add characters and step time by hand. FakeHost stands in for the game
 * around it: it records sound and speech calls and hands out the queued random numbers in order,
 * so a test must queue them before the update that draws them. Animation lengths are in seconds,
 * while the frame times given to update_actors are in milliseconds.
 */
#include <gtest/gtest.h>

#include "logic/actors/world.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

using test::add_char;
using test::anims_for;

TEST(SetAnim, a_played_out_animation_is_dropped_and_a_running_one_fades_out)
{
    AnimState s;
    set_anim(s, "wave", 2, 1.0f);
    s.elapsed = 2.5f;
    set_anim(s, "nod", 1, 1.0f);
    EXPECT_FALSE(s.previous) << "two loops of 1 s are over after 2.5 s";

    AnimState e;
    // A loop count of 0 means endless, so "idle1" is still running when "walk" replaces it and
    // stays as the previous animation to fade out.
    set_anim(e, "idle1", 0, 2.0f);
    advance_anim_state(e, 0.3f);
    set_anim(e, "walk", 0, 1.0f);
    ASSERT_EQ(e.previous, "idle1");
    EXPECT_FLOAT_EQ(e.blend_time, 0.1f);
    advance_anim_state(e, 0.05f);
    EXPECT_TRUE(e.previous);
    // The second step brings the blend to its full 0.1 s, and reaching that time is enough to drop
    // the previous animation.
    advance_anim_state(e, 0.05f);
    EXPECT_FALSE(e.previous);

    AnimState z;
    z.blend_setting = 0;
    set_anim(z, "a", 0, 1.0f);
    set_anim(z, "b", 0, 1.0f);
    // A blend setting of 0 still gives a tiny positive blend time.
    EXPECT_FLOAT_EQ(z.blend_time, 0.0001f);
    // With no animation at all the factor is 0; with one animation and nothing to fade from it is
    // 1 at once.
    EXPECT_FLOAT_EQ(anim_blend_factor(AnimState{}), 0.0f);
    AnimState one;
    set_anim(one, "a", 0, 1.0f);
    EXPECT_FLOAT_EQ(anim_blend_factor(one), 1.0f);
}

TEST(ActorAnim, a_finite_animation_reports_its_end_early_by_the_blend_time)
{
    FakeHost host;
    ActorWorld w;
    w.anims = anims_for("mira", {{"idle1", 2.0f}, {"wave", 0.5f}});
    const size_t row = add_char(w, "mira");
    ASSERT_TRUE(set_actor_field(w, row, 928, 0.125f));
    start_actor_anim(w, host, row, "wave", 3);
    // Adding and starting may already have produced output, and the loop below stops at the first
    // entry, so the list has to be empty here.
    w.output.clear();
    // Frames of 125 ms reach 1.375 s after exactly 11 steps. These times are exact binary
    // fractions, so rounding cannot shift the count.
    const int frames = test::run_frames(w, host, 125.0f, 40, [&] { return !w.output.empty(); });
    EXPECT_EQ(frames, 11) << "3 x 0.5 s less the 0.125 s blend is 1.375 s";
    EXPECT_EQ(test::events_of(w), (std::vector<std::string>{"anim"}));
    ASSERT_EQ(w.output.size(), 2u);
    const auto& ended = std::get<ActorOutput::AnimEnded>(w.output[1].value);
    EXPECT_EQ(ended.actor, "mira");
    EXPECT_EQ(ended.anim, "wave");
    EXPECT_EQ(w.output[1].kind(), 41);
    EXPECT_TRUE(anim_is(w.actors[row].anim, "IDLE1"));

    // An endless animation never ends.
    w.output.clear();
    // Ten seconds pass, five times the length of "idle1", without an end being reported.
    for (int i = 0; i < 100; ++i) update_actors(w, host, 100.0f);
    EXPECT_TRUE(w.output.empty());
}

TEST(ActorAnim, starts_are_ignored_for_unknown_or_locked_animations_and_run_becomes_run2_in_outfitpi)
{
    FakeHost host;
    ActorWorld w;
    w.walk_sound = "steps";
    w.run_sound = "runsteps";
    w.sound_bank = "zrbg";
    w.anims = anims_for("mira", {{"idle1", 2.0f}, {"walk", 1.0f}, {"wave", 1.0f}, {"run2", 1.0f}});
    const size_t row = add_char(w, "mira");

    host.clear_calls();
    // The name matches "walk" whatever its case. Both movement sounds are stopped before the
    // walking one starts, so two can never overlap; "wave" below only stops them.
    play_actor_anim(w, host, row, "Walk", 0);
    EXPECT_EQ(host.trace(),
              (std::vector<std::string>{"stop_sound(steps)", "stop_sound(runsteps)", "play_sound(steps, zrbg, true)"}));
    host.clear_calls();
    play_actor_anim(w, host, row, "wave", 1);
    EXPECT_EQ(host.trace(), (std::vector<std::string>{"stop_sound(steps)", "stop_sound(runsteps)"}));

    host.clear_calls();
    // "dance" has no length for this character, so the request changes nothing. The empty trace
    // checked below covers this call and the locked one.
    play_actor_anim(w, host, row, "dance", 1);
    EXPECT_TRUE(anim_is(w.actors[row].anim, "wave"));
    w.actors[row].anim_locked = true;
    play_actor_anim(w, host, row, "walk", 0);
    EXPECT_TRUE(anim_is(w.actors[row].anim, "wave"));
    EXPECT_TRUE(host.trace().empty());
    w.actors[row].anim_locked = false;

    // Only "run2" has a length here, so the request succeeds only if the name is replaced before
    // the lookup.
    w.actors[row].outfit = "OUTFITPI";
    play_actor_anim(w, host, row, "run", 0);
    EXPECT_EQ(w.actors[row].anim.current, "run2");
    // A restart would put this back to 0, so the value reveals whether the second request was
    // taken as the animation already playing.
    w.actors[row].anim.elapsed = 0.5f;
    play_actor_anim(w, host, row, "RUN", 0);
    EXPECT_FLOAT_EQ(w.actors[row].anim.elapsed, 0.5f) << "a second run request restarts nothing";
}

TEST(IdleVariants, follow_the_random_draws_and_only_play_the_variants_a_character_has)
{
    FakeHost host;
    ActorWorld w;
    w.anims = anims_for("mira", {{"idle1", 2.0f}, {"idle2", 1.0f}, {"idle3", 1.0f}, {"idle4", 1.0f}});
    add_anim_length(w.anims, "bo", "idle1", 2.0f);
    add_anim_length(w.anims, "bo", "idle2", 1.0f);
    const size_t mira = add_char(w, "mira");
    const size_t bo = add_char(w, "bo");
    ASSERT_EQ(w.actors[mira].idle_count, 4);
    ASSERT_EQ(w.actors[bo].idle_count, 2);
    EXPECT_NEAR(w.actors[mira].anim.elapsed, 0.25f, 1e-6);
    // Without an idle voice the variant's sound goes through play_sound instead of say_line.
    w.actors[bo].idle_voice = false;
    w.actors[bo].active = false;  // alone first

    // mira: next_idle 0, so the first frame plays; draws: interval, odd (not idle2), odd (idle4).
    host.random_queue = {3, 1, 1};
    update_actors(w, host, 10.0f);
    EXPECT_EQ(w.actors[mira].anim.current, "idle4");
    // The first draw sets the wait until the next variant: 3 + 7 = 10 seconds.
    EXPECT_FLOAT_EQ(w.actors[mira].next_idle, 3 + 7.0f);
    EXPECT_EQ(host.trace_of({"say_line"}), (std::vector<std::string>{"say_line(idle4, mira, mira)"}));

    // Back in idle1 after the end; draws: interval, odd, even -> idle3.
    w.actors[mira].anim.elapsed = 1.0f;
    update_actors(w, host, 10.0f);
    ASSERT_TRUE(anim_is(w.actors[mira].anim, "idle1"));
    // Moves the timer well past the 10 seconds drawn above, so the next frame plays a variant.
    w.actors[mira].idle_timer = 100.0f;
    host.random_queue = {0, 1, 0};
    update_actors(w, host, 10.0f);
    EXPECT_EQ(w.actors[mira].anim.current, "idle3");

    // bo has two idles: only idle2, one draw, sound played not said.
    w.actors[mira].active = false;
    w.actors[bo].active = true;
    host.clear_calls();
    host.random_queue = {5};
    update_actors(w, host, 10.0f);
    EXPECT_EQ(w.actors[bo].anim.current, "idle2");
    // Three draws for each of mira's two variants and one for bo. With a single variant to play,
    // only the interval is drawn.
    EXPECT_EQ(host.random_draws, 7u);
    EXPECT_EQ(host.trace_of({"play_sound", "say_line"}), (std::vector<std::string>{"play_sound(idle2, bo, false)"}));
}

TEST(IdleVariants, wait_while_a_script_runs_or_variety_is_off)
{
    FakeHost host;
    ActorWorld w;
    w.anims = anims_for("mira", {{"idle1", 2.0f}, {"idle2", 1.0f}});
    const size_t row = add_char(w, "mira");
    // The wait starts at 0, so a variant would play on the first frame if nothing held it back.
    // Each frame tests one obstacle alone, and neither may use up a random draw.
    host.script_is_running = true;
    update_actors(w, host, 10.0f);
    host.script_is_running = false;
    w.idle_variety_off = true;
    update_actors(w, host, 10.0f);
    EXPECT_TRUE(anim_is(w.actors[row].anim, "idle1"));
    EXPECT_EQ(host.random_draws, 0u);
}

TEST(Talking, fades_in_and_out_over_a_tenth_of_a_second)
{
    ActorWorld w;
    w.anims = anims_for("mira", {{"idle1", 2.0f}, {"talk", 3.0f}});
    const size_t row = add_char(w, "mira");
    const size_t mute = add_char(w, "bo");
    EXPECT_FALSE(set_actor_talking(w, mute, true));
    // Without a "talk" animation the call returns false, yet the talk state is still changed.
    EXPECT_EQ(w.actors[mute].anim.talk_state, 2u);

    ASSERT_TRUE(set_actor_talking(w, row, true));
    AnimState& s = w.actors[row].anim;
    advance_anim_state(s, 0.05f);
    set_actor_talking(w, row, false);
    ASSERT_EQ(s.talk_fades.size(), 1u);
    // Talking stopped halfway through the fade-in, so the fade-out starts from 0.5 instead of
    // jumping to full weight. Half of its 0.1 s later the weight is 0.5 * 0.5 = 0.25, and once
    // 0.11 s have passed the entry is removed.
    EXPECT_NEAR(talk_weight(s.talk_fades[0]), 0.5f, 1e-5);
    advance_anim_state(s, 0.05f);
    EXPECT_NEAR(talk_weight(s.talk_fades[0]), 0.25f, 1e-5);
    advance_anim_state(s, 0.06f);
    EXPECT_TRUE(s.talk_fades.empty());
}

TEST(Blinking, closes_after_the_interval_and_sometimes_blinks_twice)
{
    FakeHost host;
    ActorWorld w;
    w.anims = anims_for("mira", {{"idle1", 2.0f}});
    mark_anim_name(w.anims, "MIRA", true);
    const size_t row = add_char(w, "mira");
    Actor& a = w.actors[row];
    ASSERT_TRUE(a.blinks);
    // Just over the starting interval of 3 s, so the eyes close. They open again after 150 ms, and
    // that is when the number deciding on a second blink is drawn.
    tick_actor_blink(w, host, row, 3050.0f);
    EXPECT_TRUE(a.eyes_closed);
    host.random_queue = {3};  // divisible by 3: a second blink follows
    tick_actor_blink(w, host, row, 150.0f);
    EXPECT_FALSE(a.eyes_closed);
    tick_actor_blink(w, host, row, 150.0f);
    EXPECT_TRUE(a.eyes_closed);
    host.random_queue = {2};
    tick_actor_blink(w, host, row, 150.0f);
    EXPECT_FALSE(a.eyes_closed);
    // A draw of 2 is not divisible by 3, so no second blink follows and the next interval is 2 + 3
    // = 5 seconds.
    EXPECT_FLOAT_EQ(a.blink_interval, 5.0f);
    EXPECT_FLOAT_EQ(a.blink_timer, 0.0f);

    w.scene_state.powerup_time = 1;
    w.scene_state.powerup_kind = 5;
    // Six seconds exceed the 5 s interval, but this powerup keeps the eyes open and puts the
    // interval back to 3.
    tick_actor_blink(w, host, row, 6000.0f);
    EXPECT_FALSE(a.eyes_closed);
    EXPECT_FLOAT_EQ(a.blink_interval, 3.0f);
}

}  // namespace
}  // namespace vask
