// Scene activation: its post, music, click delay, opening transition, object
// trace and recent scenes; object conditions; the held post; --scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/av/music.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "platform/render.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {
namespace {

// Compares whole lines, so the indentation and quotes of a trace line must match too: an expected
// line that begins with two spaces has to be written with them.
bool has_line(const std::vector<std::string>& lines, std::string_view line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Tells "exactly one" from "at least one", which has_line cannot. The tests use it to catch a step
// that ran twice or an object line that should not be there.
size_t count_prefix(const std::vector<std::string>& lines, std::string_view prefix)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// The two strings end up in the camera record, so a test that wants another start step or
// condition has to build another game. Tests that pass two empty strings get a scene that posts
// nothing of its own.
Vfs activation_game(SceneGame& game, std::string start_step, std::string start_condition)
{
    CameraSpec camera;
    camera.music_bank = "amb";
    camera.music_track = "tune";
    camera.start_step = std::move(start_step);
    camera.start_condition = std::move(start_condition);
    const SpotRecord flat = spot_record("nothing", 0, 0, 0, 0);  // no rectangle: not traced
    SpriteRecord lamp = sprite_record("lamp", 0, 0, 0, "sound on", {1, 2, 11, 22});
    // Holds only for user slot 3. The tests here begin with another slot, so the lamp starts
    // hidden, which both the trace and the condition test count on.
    lamp.header.condition = "user 3";
    // The first spot has its left edge, 300, beyond its right edge, 200, and an action with outer
    // spaces. Both must reach the trace as written.
    game.scene("c01", {write_camera(camera), write_spot(spot_record(" scene next ", 300, 100, 200, 140)),
                       write_spot(flat), write_sprite(lamp)});
    game.art("c01", {solid_canvas_entry(1, "lamp", 4, 4, 1, 1, 1)});
    return game.open();
}

TEST(SceneActivation, sets_music_click_delay_transition_trace_and_recent_scenes)
{
    SceneGame game("scene_activate");
    const Vfs vfs = activation_game(game, "", "");
    TraceCapture trace;
    // The callback prepares the world before the scene activates. Attached any later, the trace
    // would miss the activation lines, and the variable and the recent names would not be there to
    // be used.
    auto app = play_scene(vfs, "c01", [&](World& w) {
        trace.attach(w);
        set_var(w, kVarOpeningTransition, 3);
        // "C01" differs from the activated "c01" only in case. The old entry must go and the new
        // spelling must land at the end, giving world01, c01.
        w.resource<RecentScenes>().names = {"C01", "world01"};
    });
    World& w = app->world();
    // Stops the test here if nothing was activated, since back() on an empty list is undefined.
    ASSERT_FALSE(activations(w).empty());
    EXPECT_EQ(activations(w).back().scene, "c01");
    EXPECT_EQ(w.resource<const MusicRequest>().ambience_name, "amb");
    EXPECT_EQ(w.resource<const MusicRequest>().music_name, "tune");
    EXPECT_EQ(w.resource<const ClickDelay>().ms, 500.0f - 16.0f);  // the activation frame already counted down
    // Activation uses the variable up: it was set to 3 above and must read 0 now, so the same
    // opening does not carry over to the next scene.
    EXPECT_EQ(lookup_game_var(w.resource<const GameState>(), kVarOpeningTransition), 0);
    EXPECT_FALSE(w.resource<const GameState>().scene_changing);
    EXPECT_EQ(w.resource<const RecentScenes>().names, (std::vector<std::string>{"world01", "c01"}));
    // Lookups ignore case both ways: the list holds "c01" and "world01", and both are asked for in
    // capitals, once directly and once through the hook.
    EXPECT_TRUE(is_recent_scene(w, "C01"));
    EXPECT_TRUE(game_hooks(w).scene_visited(w, "WORLD01"));
    EXPECT_FALSE(is_recent_scene(w, "menu01"));

    const auto lines = trace.lines();
    EXPECT_TRUE(has_line(lines, "activate c01"));
    // The centre is the mean of the edges, (300 + 200) / 2 = 250 and (100 + 140) / 2 = 120, so
    // reversed edges do no harm.
    EXPECT_TRUE(has_line(
        lines,
        R"(  spot scene next centre 250,120 rect [300, 100, 200, 140] action " scene next " arg "" alt "" lock "")"));
    EXPECT_TRUE(has_line(
        lines, R"(  obj(hidden) lamp centre 6,12 rect [1, 2, 11, 22] action "sound on" arg "" alt "" lock "")"));
    // Two lines for three candidates: the spot without a rectangle is left out, while the lamp is
    // listed although it is hidden.
    EXPECT_EQ(count_prefix(lines, "  "), 2u);
    // Spots before objects: record order.
    const auto spot_at =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("  spot"); });
    const auto obj_at = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("  obj"); });
    EXPECT_LT(spot_at, obj_at);
}

// Each row sets up a pending post, a held post and a camera start step, then checks which one the
// flow ran and what is left over. No row combines a start step with either of the other two.
TEST(SceneActivation, posts)
{
    struct Case {
        const char* pending;
        const char* held;
        const char* start_step;
        const char* start_condition;
        std::optional<std::string> event;  // the step the flow ran, if any
        const char* held_after;
    };
    // A post whose first word is "movie", in any case, runs as it stands; other posts, "movi"
    // included, run as a script. A start step runs untouched, so its leading space gives two
    // spaces after "event". It needs a condition that is empty or true, as "user 0" is here, and a
    // step of blanks alone counts as none.
    const Case cases[] = {
        {"zrbgt01", "", "", "", "event script zrbgt01", ""},
        {"Movie mShort", "", "", "", "event Movie mShort", ""},
        {"movi", "", "", "", "event script movi", ""},
        {"", "movie mheld", "", "", "event movie mheld", ""},
        // A held movie is not lost when a pending post wins: it waits for a later activation.
        {"trans3", "movie mheld", "", "", "event script trans3", "movie mheld"},
        {"", "", " options -1 -1", "user 0", "event  options -1 -1", ""},
        {"", "", "options -1 -1", "", "event options -1 -1", ""},
        {"", "", "   ", "", std::nullopt, ""},
        {"", "", "options -1 -1", "user 3", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pending '" << c.pending << "' held '" << c.held << "' start '"
                                        << c.start_step << "'");
        SceneGame game("scene_posts");
        const Vfs vfs = activation_game(game, c.start_step, c.start_condition);
        TraceCapture trace;
        auto app = play_scene(vfs, "c01", [&](World& w) {
            trace.attach(w);
            w.resource<PendingScript>().text = c.pending;
            w.resource<HeldPost>().text = c.held;
        });
        // Gives the flow a further frame to run the post before the trace is read.
        step(*app);
        const auto lines = trace.lines();
        // The count is checked besides the text, so a post that ran twice, or a second event next
        // to the expected one, fails the row.
        EXPECT_EQ(count_prefix(lines, "event "), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_TRUE(has_line(lines, *c.event));
        }
        EXPECT_EQ(app->world().resource<const HeldPost>().text, c.held_after);
        EXPECT_TRUE(app->world().resource<const PendingScript>().text.empty());
    }
}

TEST(SceneActivation, held_post_moves_into_an_empty_pending_post_when_playing_ends)
{
    SceneGame game("scene_held");
    const Vfs vfs = activation_game(game, "", "");
    auto app = play_scene(vfs, "c01");
    World& w = app->world();
    // Set only after the scene has activated; a post held earlier would have been run by the
    // activation itself, as in the table above.
    w.resource<HeldPost>().text = "movie x";
    leave_scene(*app);
    EXPECT_EQ(w.resource<const PendingScript>().text, "movie x");
    EXPECT_TRUE(w.resource<const HeldPost>().text.empty());

    w.resource<HeldPost>().text = "movie y";
    w.resource<PendingScript>().text = "other";
    // Called directly with both texts filled: the pending post must not be overwritten, and the
    // held one must stay where it is.
    restore_held_post(w);
    EXPECT_EQ(w.resource<const PendingScript>().text, "other");
    EXPECT_EQ(w.resource<const HeldPost>().text, "movie y");
}

TEST(SceneActivation, recent_scenes_keep_ten_without_case_twins)
{
    RecentScenes recent;
    // Eleven names, a to k, go into a list that keeps ten, so the oldest, "a", drops out.
    for (char c = 'a'; c <= 'k'; ++c) remember_scene(recent, std::string(1, c));
    EXPECT_EQ(recent.names, (std::vector<std::string>{"b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}));
    // Replaces "b" instead of adding an eleventh name, so nothing is evicted: "c" moves to the
    // front and "B" goes last.
    remember_scene(recent, "B");
    EXPECT_EQ(recent.names, (std::vector<std::string>{"c", "d", "e", "f", "g", "h", "i", "j", "k", "B"}));
    // A new name on a full list evicts the front one, "c", which leaves "d" first.
    remember_scene(recent, "z");
    EXPECT_EQ(recent.names.size(), 10u);
    EXPECT_EQ(recent.names.front(), "d");
}

TEST(SceneActivation, object_conditions_follow_the_game_state)
{
    SceneGame game("scene_conditions");
    const Vfs vfs = activation_game(game, "", "");
    auto app = play_scene(vfs, "c01");
    World& w = app->world();
    const Entity lamp = *object_named(*app, "lamp");
    EXPECT_EQ(w.get<const Visibility>(lamp), Visibility::Hidden);
    // Has a condition but no Visibility, to show how the two outcomes treat such an entity.
    const Entity bare = w.spawn(SceneEntity{}, ObjCondition{"user 3"});

    apply_object_conditions(w);
    EXPECT_FALSE(w.has<Visibility>(bare));  // false: an entity without Visibility is left alone

    w.resource<GameState>().user_slot = 3;
    game_hooks(w).refresh_objects(w);  // the hook other code re-runs them through
    EXPECT_EQ(w.get<const Visibility>(lamp), Visibility::Inherited);
    // A condition that holds adds the missing Visibility. From here on the entity has one, so the
    // false condition below can hide it, unlike the first time.
    EXPECT_EQ(w.get<const Visibility>(bare), Visibility::Inherited);

    w.resource<GameState>().user_slot = 0;
    apply_object_conditions(w);
    EXPECT_EQ(w.get<const Visibility>(lamp), Visibility::Hidden);
    EXPECT_EQ(w.get<const Visibility>(bare), Visibility::Hidden);
}

TEST(SceneActivation, scene_changes_wait_for_a_running_transition)
{
    auto app = make_game_app();
    World& w = app->world();
    EXPECT_FALSE(game_hooks(w).change_blocked(w));
    // Any running bar animation is stood for by a non-zero state; setting it back to 0 lifts the
    // block at once, with no step between.
    w.resource<TransitionBars>().bar_state = 3;
    EXPECT_TRUE(game_hooks(w).change_blocked(w));
    w.resource<TransitionBars>().bar_state = 0;
    EXPECT_FALSE(game_hooks(w).change_blocked(w));
}

// The process environment is shared by all tests in the program, so it is saved before each test
// and put back afterwards, also when an assertion ends the test early.
class SceneArgs : public ::testing::Test {
protected:
    void SetUp() override { saved_ = process_env(); }
    void TearDown() override { set_process_env(saved_); }
    void args(std::vector<std::string> extra)
    {
        // Starts from the saved copy and not from the current environment, so a second call would
        // replace the extra arguments, not add to them.
        ProcessEnv env = saved_;
        env.args.insert(env.args.end(), extra.begin(), extra.end());
        set_process_env(env);
    }
    ProcessEnv saved_;
};

TEST_F(SceneArgs, scene_option_opens_the_scene_and_skips_the_boot_chain)
{
    args({"--scene", "ZRbg01"});
    auto app = make_game_app();
    step(*app);
    // The option takes effect on the way through Loading: one step later the game is already in
    // Playing, with the name spelled as it was given.
    enter_state(*app, AppState::Loading);
    step(*app);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "ZRbg01");
    EXPECT_FALSE(app->world().resource<const MovieRequest>().boot_chain);
}

TEST_F(SceneArgs, scene_option_without_a_name_starts_the_boot_chain)
{
    // The option is the last argument, so no value follows it. That must count as no scene at all:
    // the name stays empty and the first boot movie runs.
    args({"--scene"});
    auto app = make_game_app();
    TraceCapture trace(app->world());
    step(*app);
    enter_state(*app, AppState::Loading);
    step(*app);
    EXPECT_TRUE(has_line(trace.lines(), "event movie mlegal"));
    EXPECT_TRUE(app->world().resource<const CurrentScene>().name.empty());
}

TEST_F(SceneArgs, a_pending_name_wins_over_the_arguments)
{
    args({"--scene", "zrbg01"});
    auto app = make_game_app();
    step(*app);
    // Filled in before Loading is entered. Loading must take the argument only when no name is
    // waiting, or a scene chosen by the game would be lost.
    app->world().resource<CurrentScene>().name = "menu01";
    enter_state(*app, AppState::Loading);
    step(*app);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "menu01");
}

}  // namespace
}  // namespace vask::test
