/*
 * Checks that the world is paused as long as at least one reason bit is set, and that focus
 * changes, movies and menus can overlap without ending each other's pause. The tests set reasons
 * directly with pause_world and resume_world, or send a window focus message and run a frame. They
 * then look at the reason bits, virtual time and the sounds. Sounds paused by the world carry a
 * PausedByWorld mark, so that resuming leaves alone those which their owner had paused.
 */
#include "engine/state/pause.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/hooks.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "platform/audio.hpp"
#include "platform/time.hpp"
#include "platform/window.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

using test::step;

// The control is shared with the entity's AudioSink, so a test sees a pause made by the engine
// without looking up the component.
struct Sound {
    Entity entity;
    std::shared_ptr<VoiceControl> control;
};

Sound spawn_sound(World& world, bool keep_playing = false, bool paused = false)
{
    auto control = std::make_shared<VoiceControl>();
    // Set before the sink exists, so the sound looks as if its owner had paused it earlier.
    control->paused = paused;
    Entity e = world.spawn(AudioSink(control));
    if (keep_playing) world.insert(e, KeepPlaying{});
    return {e, control};
}

void focus(App& app, bool focused)
{
    World& world = app.world();
    // The message takes effect in the frame that follows, so the helper runs one. The app must
    // have a primary window, since the result is dereferenced unchecked.
    world.write_message(WindowFocused{*primary_window(world), focused});
    step(app);
}

bool virtual_paused(App& app)
{
    return app.world().resource<const Time<Virtual>>().is_paused();
}

TEST(PauseTest, reasons_are_a_set_of_bits_and_time_runs_only_when_none_is_left)
{
    auto app = test::make_game_app();
    World& world = app->world();
    pause_world(world, kPauseMovie);
    // The same reason twice sets the same bit, so a single resume clears it; reasons are not
    // counted.
    pause_world(world, kPauseMovie);
    resume_world(world, kPauseMovie);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    EXPECT_FALSE(virtual_paused(*app));

    pause_world(world, kPauseFocus);
    pause_world(world, kPauseMenu);
    // Ending the menu pause leaves the focus bit, and time must stay stopped until that one is
    // cleared as well.
    resume_world(world, kPauseMenu);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, kPauseFocus);
    EXPECT_TRUE(virtual_paused(*app));
    resume_world(world, kPauseFocus);
    EXPECT_FALSE(virtual_paused(*app));
}

TEST(PauseTest, focus_loss_while_playing_pauses_time_and_sounds_and_regaining_it_undoes_both)
{
    static int focus_hook_calls = 0;
    // The counter is static because the hook lambda captures nothing, so it must be reset in case
    // the test is repeated in one process.
    focus_hook_calls = 0;
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    game_hooks_mut(world).focus_changed = [](World&) { ++focus_hook_calls; };
    const Sound plain = spawn_sound(world);
    const Sound kept = spawn_sound(world, true);
    const Sound owner_paused = spawn_sound(world, false, true);

    focus(*app, false);
    focus(*app, false);  // a second loss changes nothing
    EXPECT_EQ(world.resource<const GameState>().focus_pause, 3);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, kPauseFocus);
    EXPECT_TRUE(virtual_paused(*app));
    EXPECT_TRUE(plain.control->paused);
    EXPECT_TRUE(world.has<PausedByWorld>(plain.entity));
    EXPECT_FALSE(kept.control->paused);
    // No mark on a sound that was already paused: with one, regaining focus would start a sound
    // its owner wanted silent.
    EXPECT_FALSE(world.has<PausedByWorld>(owner_paused.entity));

    // A sound that starts during the pause is paused in the next frame.
    const Sound late = spawn_sound(world);
    step(*app);
    EXPECT_TRUE(late.control->paused);

    focus(*app, true);
    step(*app);
    EXPECT_EQ(world.resource<const GameState>().focus_pause, 0);
    EXPECT_FALSE(virtual_paused(*app));
    EXPECT_FALSE(plain.control->paused);
    EXPECT_FALSE(late.control->paused);
    EXPECT_FALSE(world.has<PausedByWorld>(plain.entity));
    EXPECT_TRUE(owner_paused.control->paused);
    // Three focus messages were sent, but the repeated loss doesn't count, leaving one call for
    // the loss and one for the return.
    EXPECT_EQ(focus_hook_calls, 2);
}

TEST(PauseTest, a_movie_during_a_focus_pause_keeps_the_world_paused_until_it_ends)
{
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    focus(*app, false);
    pause_world(world, kPauseMovie);
    // Regaining focus clears its own bit and nothing else, so the movie still holds the world.
    focus(*app, true);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, kPauseMovie);
    EXPECT_TRUE(virtual_paused(*app));
    resume_world(world, kPauseMovie);
    EXPECT_FALSE(virtual_paused(*app));
}

TEST(PauseTest, focus_changes_outside_playing_never_start_a_pause_but_regaining_focus_ends_one)
{
    static int focus_hook_calls = 0;
    focus_hook_calls = 0;
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    game_hooks_mut(world).focus_changed = [](World&) { ++focus_hook_calls; };
    focus(*app, false);
    test::enter_state(*app, AppState::Launcher);
    // The pause began while playing, so it has to end here too, or time would stay stopped in the
    // launcher.
    focus(*app, true);
    EXPECT_EQ(world.resource<const GameState>().focus_pause, 0);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    EXPECT_FALSE(virtual_paused(*app));
    focus(*app, false);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    // The one call comes from the loss while playing; the two changes in the launcher call no
    // hook.
    EXPECT_EQ(focus_hook_calls, 1);
}

TEST(PauseTest, frames_do_not_advance_game_time_while_paused)
{
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    const auto before = world.resource<const Time<Virtual>>().elapsed();
    pause_world(world, kPauseMenu);
    step(*app, 3);
    EXPECT_EQ(world.resource<const Time<Virtual>>().elapsed(), before);
    resume_world(world, kPauseMenu);
    step(*app, 2);
    // Two frames of 16 ms give 32 ms; the three paused frames add nothing.
    EXPECT_EQ(world.resource<const Time<Virtual>>().elapsed(), before + std::chrono::milliseconds(32));
}

}  // namespace
}  // namespace vask
