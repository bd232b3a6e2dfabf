// The harness's systems in a headless game with 16 ms frames: frame k ends its
// First stage with the debug clock at k x 0.016 s.
#include "engine/debug/input.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/debug/args.hpp"
#include "engine/debug/plugin.hpp"
#include "engine/debug/presets.hpp"
#include "engine/debug/screenshots.hpp"
#include "engine/debug/tracing.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/screenshot.hpp"
#include "platform/window.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

using Args = std::vector<std::string>;

// What the input state looked like right after the scripted inputs ran.
struct FrameInput {
    // Releases come before presses and the mouse before the keys, so a frame that ends one click
    // and begins the next reads -L, +L.
    std::vector<std::string> events;  // "+L", "-L", "+KeyA", "-KeyA", in the order of the input sets
    // Empty until a scripted input has placed the pointer.
    std::optional<std::pair<float, float>> cursor;
    bool left_held = false;
};

// Runs a command line's inputs in a real app and records what the game could see in each frame. A
// test calls start once, sets up activations_ before the frames they belong to, then calls run as
// often as it likes; frame numbers go on from one call to the next.
class HarnessSchedule : public ::testing::Test {
protected:
    // A game with the given command line's scripted inputs, recording every frame.
    void start(const Args& args)
    {
        app_ = test::make_game_app();
        // The same path as a real command line: read, parse, sort, install. Messages are dropped,
        // so a mistyped input would show up only as a missing event.
        install_debug_inputs(*app_, schedule_debug_inputs(parse_scripted_inputs(read_command_line(args), nullptr)));
        // Records the scene's start after the clock has moved on, so that an activation in frame 3
        // is stamped 0.048 and not 0.032. The expected frames of the anchored tests depend on
        // this.
        app_->add_systems(First, system("activate_test_scenes", [this](World& world) {
                                     // frame_ is raised only after the update, so during frame k
                                     // it still holds k - 1.
                                     if (auto it = activations_.find(frame_ + 1); it != activations_.end())
                                         record_activation(world, it->second);
                                 }).after("tick_debug_clock"));
        // Has to run after the scripted inputs are played, or it would see the state left by the
        // frame before and each expected frame would be one too early.
        app_->add_systems(PreUpdate, system("record_test_input", [this](World& world) {
                                         FrameInput f;
                                         const auto& mouse = world.resource<const ButtonInput<MouseButton>>();
                                         const auto& keys = world.resource<const ButtonInput<KeyCode>>();
                                         for (auto b : mouse.get_just_released())
                                             if (b == MouseButton::Left) f.events.push_back("-L");
                                         for (auto b : mouse.get_just_pressed())
                                             if (b == MouseButton::Left) f.events.push_back("+L");
                                         for (auto k : keys.get_just_released())
                                             f.events.push_back(fmt::format("-{}", key_name(k)));
                                         for (auto k : keys.get_just_pressed())
                                             f.events.push_back(fmt::format("+{}", key_name(k)));
                                         f.cursor = world.resource<const DebugCursor>().point;
                                         f.left_held = mouse.pressed(MouseButton::Left);
                                         // One entry per update, even an empty one: the index into
                                         // frames_ is what gives the frame number.
                                         frames_.push_back(std::move(f));
                                     }).after("play_debug_input"));
    }
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            app_->update();
            // Counted after the update, which the activation system relies on.
            ++frame_;
        }
    }
    // Input events by frame number (from 1), frames without any left out.
    std::map<int, std::vector<std::string>> events() const
    {
        // As quiet frames are left out, comparing the whole map also proves that nothing happened
        // in the frames it does not mention.
        std::map<int, std::vector<std::string>> out;
        for (size_t i = 0; i < frames_.size(); ++i)
            if (!frames_[i].events.empty()) out[static_cast<int>(i) + 1] = frames_[i].events;
        return out;
    }
    // Frames count from 1. Asking for frame 0 or one not yet run throws, because of at().
    const FrameInput& frame(int k) const { return frames_.at(static_cast<size_t>(k - 1)); }

    std::unique_ptr<App> app_;
    // Looked up as each frame runs, so an entry must be in place before its frame.
    std::map<int, std::string> activations_;  // frame -> scene activated at its start
    std::vector<FrameInput> frames_;
    int frame_ = 0;
};

using Events = std::map<int, std::vector<std::string>>;

// 0.05 lies between frame 3 (0.048) and frame 4 (0.064), so the press comes in frame 4. The
// release is left to frame 5, which gives the game one whole frame that sees the button held.
TEST_F(HarnessSchedule, a_click_is_held_for_one_frame_and_the_pointer_stays_where_it_went)
{
    start({"vask", "--click", "10,20@0.05"});
    run(6);
    EXPECT_EQ(events(), (Events{{4, {"+L"}}, {5, {"-L"}}}));
    // No pointer position is made up before the first input that has one.
    EXPECT_FALSE(frame(3).cursor.has_value());
    EXPECT_EQ(frame(4).cursor, std::pair(10.0f, 20.0f));
    EXPECT_TRUE(frame(4).left_held);
    EXPECT_FALSE(frame(5).left_held);
    EXPECT_EQ(frame(6).cursor, std::pair(10.0f, 20.0f));
}

// All five are due in frame 4. The first two moves and the click run there, leaving the pointer at
// 4,4; the click closes the frame, so the last two moves wait for frame 5 and run along with its
// release.
TEST_F(HarnessSchedule, moves_run_with_the_next_input_but_nothing_runs_after_a_click_in_its_frame)
{
    start({"vask", "--move", "1,1@0.05", "--move", "2,2@0.05", "--click", "4,4@0.05", "--move", "5,5@0.05", "--move",
           "6,6@0.05"});
    run(6);
    EXPECT_EQ(events(), (Events{{4, {"+L"}}, {5, {"-L"}}}));
    EXPECT_EQ(frame(4).cursor, std::pair(4.0f, 4.0f));
    // Had the later moves run in frame 4, the click would have been seen at 6,6 instead of 4,4.
    EXPECT_EQ(frame(5).cursor, std::pair(6.0f, 6.0f));
}

// A press takes a frame to itself, so four inputs due in frame 4 spread over frames 4 to 7. Each
// is released in the frame that plays the next one, and the keys of a chord go down and up
// together.
TEST_F(HarnessSchedule, two_clicks_and_a_chord_due_together)
{
    start({"vask", "--click", "1,1@0.05", "--click", "2,2@0.05", "--key", "alt+enter@0.05", "--key", "a@0.05"});
    run(9);
    EXPECT_EQ(events(), (Events{
                            {4, {"+L"}},
                            {5, {"-L", "+L"}},
                            {6, {"-L", "+AltLeft", "+Enter"}},
                            {7, {"-AltLeft", "-Enter", "+KeyA"}},
                            {8, {"-KeyA"}},
                        }));
}

TEST_F(HarnessSchedule, anchored_inputs_wait_for_their_scene_and_chain_on_the_previous_one)
{
    LogCapture log;
    // The second start is written with capitals to show that scene names match whatever their
    // case.
    activations_ = {{3, "harnessmenu"}, {8, "HarnessMenu"}};
    // The queue is worked in this order, and each input that fires moves the anchor for the next.
    start({"vask", "--key", "a@harnessmenu+0.03", "--key", "b@harnessmenu", "--key", "c@+0.05"});
    run(14);
    // a: 0.048 + 0.03 = 0.078, due in frame 5 (0.080), which becomes the last
    // anchor. b waits for an activation at or after it: frame 8's, not frame 3's.
    // c: 0.05 after frame 8 (0.128), so in frame 12 (0.192).
    EXPECT_EQ(
        events(),
        (Events{{5, {"+KeyA"}}, {6, {"-KeyA"}}, {8, {"+KeyB"}}, {9, {"-KeyB"}}, {12, {"+KeyC"}}, {13, {"-KeyC"}}}));
    // b's wait for a later start is said once, as it begins; a, which waited
    // for the first start, and c, which follows b, are not.
    EXPECT_EQ(
        log.count(LogLevel::warn, "vask::debug",
                  "debug input Key(KeyB)@harnessmenu+0 waits for harnessmenu to start again: it started before "
                  "the previous scene-anchored input fired (to time it from the previous input instead, write @+0)"),
        1u);
    // The wider search counts warnings about any input, so the one just found is also the only
    // one.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::debug", "start again"), 1u);
}

// b needs only the previous anchored input, but that is a, whose scene never starts. c is absolute
// and lives in the other queue, so it still fires in frame 4.
TEST_F(HarnessSchedule, an_anchored_input_that_never_comes_blocks_only_the_anchored_queue)
{
    LogCapture log;
    start({"vask", "--key", "a@harnessnever", "--key", "b@+0", "--key", "c@0.05"});
    run(8);
    EXPECT_EQ(events(), (Events{{4, {"+KeyC"}}, {5, {"-KeyC"}}}));
    // Both are still queued: a waiting input is neither dropped nor overtaken.
    EXPECT_EQ(app_->world().resource<const DebugInputs>().anchored.size(), 2u);
    // Waiting for a first start is no mistake to warn about.
    EXPECT_FALSE(log.contains(LogLevel::warn, "vask::debug", "start again"));
}

TEST_F(HarnessSchedule, inputs_left_when_the_program_ends_are_named_in_one_warning)
{
    LogCapture log;
    // b waits for harnessmenu's next start, which never comes; the late quit
    // is moot once the first one has ended the program.
    activations_ = {{2, "harnessmenu"}};
    start({"vask", "--key", "a@harnessmenu", "--key", "b@harnessmenu+0.5", "--click", "10,20@+0", "--cheat", "win@9",
           "--key", "c@0.02", "--quit-at", "0.08", "--quit-at", "20"});
    // Eight frames reach 0.128, well past the quit at 0.08.
    run(8);
    // The warning is given only when the program ends, so without an exit the checks below would
    // mean nothing.
    ASSERT_EQ(app_->exit_code(), 0);
    // Absolute inputs are listed first, then the anchored queue in its own order. The click is in
    // the list because it stands behind b, though it has no scene of its own to wait for.
    EXPECT_EQ(unfired_debug_inputs(app_->world().resource<const DebugInputs>()),
              (std::vector<std::string>{"World(Win)@9", "Key(KeyB)@harnessmenu+0.5", "Click(10, 20)@+0"}));
    EXPECT_EQ(log.count(LogLevel::warn, "vask::debug",
                        "scripted inputs never fired: World(Win)@9; Key(KeyB)@harnessmenu+0.5; Click(10, 20)@+0"),
              1u);
    run(2);  // said once, not every frame after the end
    EXPECT_EQ(log.count(LogLevel::warn, "vask::debug", "never fired"), 1u);
}

// The key falls in frame 2 and the quit in frame 4. The quit itself must count as fired, or each
// clean end would carry a warning.
TEST_F(HarnessSchedule, a_run_whose_inputs_all_fired_ends_without_the_warning)
{
    LogCapture log;
    start({"vask", "--key", "a@0.02", "--quit-at", "0.05"});
    run(5);
    ASSERT_EQ(app_->exit_code(), 0);
    EXPECT_FALSE(log.contains(LogLevel::warn, "vask::debug", "never fired"));
}

// With no earlier anchored input the anchor is zero, so +0.05 lands in frame 4, just as a plain
// 0.05 would.
TEST_F(HarnessSchedule, the_first_input_anchored_without_a_name_counts_from_the_start)
{
    start({"vask", "--key", "z@+0.05"});
    run(5);
    EXPECT_EQ(events(), (Events{{4, {"+KeyZ"}}, {5, {"-KeyZ"}}}));
}

TEST_F(HarnessSchedule, world_actions_are_traced_and_carried_out_in_the_frame_they_are_due)
{
    start({"vask", "--event", "hello there@0.05", "--resize", "800x600@0.05", "--cheat", "win@0.05", "--quit-at",
           "0.05"});
    // Set up before the first frame, so that no action can be traced unseen.
    test::TraceCapture trace(app_->world());
    run(7);
    std::vector<std::string> lines;
    // The game traces other things too; only the harness's own lines and the events they cause are
    // compared.
    for (const auto& l : trace.lines())
        if (l.starts_with("debug") || l.starts_with("event")) lines.push_back(l);
    // Each action is traced before it is carried out: the event's own line follows its debug line
    // and comes before the resize. The actions keep the order of the command line.
    EXPECT_EQ(lines, (std::vector<std::string>{"debug Event(\"hello there\")", "event hello there",
                                               "debug Resize(800, 600)", "debug Win", "debug Quit"}));
    World& world = app_->world();
    // Shows that the resize reached the window as well as the trace. Logical and physical sizes
    // agree here because no scale factor has been set.
    const Window* window = world.find<const Window>(*primary_window(world));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->resolution.physical_width, 800u);
    EXPECT_EQ(window->resolution.physical_height, 600u);
    EXPECT_EQ(app_->exit_code(), 0);
}

TEST_F(HarnessSchedule, a_resize_counts_in_logical_pixels)
{
    start({"vask", "--resize", "100.5x50@0"});
    World& world = app_->world();
    // Set before the first frame, since a resize due at 0 is carried out in it.
    world.get<Window>(*primary_window(world)).resolution.scale_factor_override = 2.0f;
    run(2);
    const auto& r = world.get<Window>(*primary_window(world)).resolution;
    // 100.5 x 2 is 201. Rounding to whole logical pixels before scaling would give 200 or 202.
    EXPECT_EQ(r.physical_width, 201u);
    EXPECT_EQ(r.physical_height, 100u);
}

// Screenshots requested per frame, caught before the headless renderer drops them.
class HarnessShots : public HarnessSchedule {
protected:
    // Takes the plan directly instead of going through --screenshot, so that a test can set the
    // time and the count as it needs them.
    void start_shots(ScreenshotPlan plan)
    {
        start({"vask"});
        app_->insert_resource(std::move(plan));
        app_->add_systems(Update, system("take_debug_screenshots", take_debug_screenshots));
        // Runs in the last stage, after the Update system has made its requests. It copies and
        // then clears them, so that each entry holds one frame's shots and none is counted twice.
        app_->add_systems(Last, system("catch_test_shots", [this](World& world) {
                              std::vector<std::string> names;
                              if (auto* r = world.get_resource<ScreenshotRequests>())
                                  for (const auto& p : r->paths) names.push_back(p.string());
                              // Pushed even when empty, which keeps the index one less than the
                              // frame number.
                              shots_.push_back(names);
                              if (auto* r = world.get_resource<ScreenshotRequests>()) r->paths.clear();
                          }));
    }
    std::vector<std::vector<std::string>> shots_;
};

// The first shot falls in frame 4 (0.064), the others in frames 5 and 6. The second of waiting
// counts from the last shot, not from the planned time: frame 68 is at 1.088, still short of
// 1.096, and frame 69 at 1.104 is past it.
TEST_F(HarnessShots, a_burst_takes_one_shot_a_frame_and_ends_the_program_a_second_after)
{
    ScreenshotPlan plan;
    plan.prefix = "shot.png";
    plan.at = 0.05f;
    plan.burst = 3;
    start_shots(plan);
    run(68);
    // Guards the indexing below, and shows that the game was still running its systems in each
    // frame.
    ASSERT_EQ(shots_.size(), 68u);
    EXPECT_EQ(shots_[2], std::vector<std::string>{});
    EXPECT_EQ(shots_[3], std::vector<std::string>{"shot_0.png"});
    EXPECT_EQ(shots_[4], std::vector<std::string>{"shot_1.png"});
    EXPECT_EQ(shots_[5], std::vector<std::string>{"shot_2.png"});
    EXPECT_EQ(shots_[6], std::vector<std::string>{});
    // The last shot at 0.096 s: the exit comes in the first frame past 1.096 s.
    EXPECT_FALSE(app_->exit_code().has_value());
    run(1);
    EXPECT_EQ(app_->exit_code(), 0);
}

// 80 frames are 1.28 s, longer than the second after which a finished burst would end the program.
// With no shot taken there is no last shot to count from.
TEST_F(HarnessShots, a_burst_of_zero_takes_nothing_and_never_ends_the_program)
{
    ScreenshotPlan plan;
    plan.prefix = "shot.png";
    plan.at = 0.0f;
    plan.burst = 0;
    start_shots(plan);
    run(80);
    for (const auto& s : shots_) EXPECT_TRUE(s.empty());
    EXPECT_FALSE(app_->exit_code().has_value());
}

// Start options are tried again until the game knows its users file: the first call returns false
// and changes nothing, the second, once the path is set, applies all three.
TEST(HarnessStartOptions, options_user_and_preset_apply_once_the_users_file_is_known)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    World& world = app->world();
    test::TraceCapture trace(world);
    const Args args = {"vask", "--options", "1x0", "--user", "2", "--progress", "almost:1"};
    EXPECT_FALSE(apply_debug_start_options(world, read_command_line(args)));  // no users file yet
    EXPECT_EQ(world.resource<const GameState>().user_slot, 0);

    test::step(*app);
    // Entering this state is what leaves the users path set, as the next line makes sure.
    test::enter_state(*app, AppState::Loading);
    ASSERT_TRUE(world.resource<const GameState>().users_path.has_value());
    EXPECT_TRUE(apply_debug_start_options(world, read_command_line(args)));
    GameState& state = world.resource<GameState>();
    // 1x0 over four ones: the x keeps the second and the missing character keeps the fourth, so
    // only the third changes.
    EXPECT_EQ(state.option_values, (std::array<int16_t, 4>{1, 1, 0, 1}));
    EXPECT_EQ(state.user_slot, 2);
    EXPECT_EQ(state.progress_block, *progress_preset("almost:1"));

    // Saved into slot 2: reading the slot back gives the preset.
    state.progress_block = ProgressBlock{};
    // The block was emptied first, so the preset can only have come back from the saved slot.
    // load_user reads the slot named by user_slot, which is 2 by now.
    load_user(state);
    EXPECT_EQ(state.progress_block, *progress_preset("almost:1"));

    // The refused first call must leave no line: two are expected for three attempts.
    std::vector<std::string> lines;
    for (const auto& l : trace.lines())
        if (l.starts_with("start options")) lines.push_back(l);
    // The app's own start, without options, comes first.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"start options [1, 1, 1, 1] user 0", "start options [1, 1, 0, 1] user 2"}));
}

// The three values fail in different ways: x sets no digit, 6 is above the last slot, and almost:5
// names no area.
TEST(HarnessStartOptions, unusable_values_change_nothing)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    World& world = app->world();
    test::TraceCapture trace(world);
    test::step(*app);
    test::enter_state(*app, AppState::Loading);
    // A copy, not a reference, so that a change to the live block would show.
    const ProgressBlock before = world.resource<const GameState>().progress_block;
    // The app's own start (this program has no start option) and one with only
    // unusable ones: each start is traced all the same.
    EXPECT_TRUE(apply_debug_start_options(
        world, read_command_line(Args{"vask", "--options", "x", "--user", "6", "--progress", "almost:5"})));
    const GameState& state = world.resource<const GameState>();
    EXPECT_EQ(state.option_values, (std::array<int16_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(state.user_slot, 0);
    EXPECT_EQ(state.progress_block, before);
    std::vector<std::string> lines;
    // Saves are let through the filter so that one would be noticed. None is expected, as without
    // a usable preset there is nothing to write.
    for (const auto& l : trace.lines())
        if (l.starts_with("start options") || l.starts_with("save user")) lines.push_back(l);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"start options [1, 1, 1, 1] user 0", "start options [1, 1, 1, 1] user 0"}));
}

// The return value tells whether the options were applied, not whether they were saved, so it is
// true even though the write fails; the warning is the only sign of that.
TEST(HarnessStartOptions, a_preset_that_cannot_be_saved_says_so)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    World& world = app->world();
    test::step(*app);
    test::enter_state(*app, AppState::Loading);
    GameState& state = world.resource<GameState>();
    ASSERT_TRUE(state.users_path.has_value());
    // A folder where the users file should be: every write fails.
    std::filesystem::remove_all(*state.users_path);
    // The entry inside keeps the folder from being empty, so that it cannot simply be replaced by
    // a file.
    std::filesystem::create_directories(*state.users_path / "x");
    LogCapture log;
    EXPECT_TRUE(apply_debug_start_options(world, read_command_line(Args{"vask", "--progress", "complete"})));
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::debug", "debug: progress preset complete not saved"));
    // The failure warning begins with these same words, so this has to compare whole messages: it
    // shows that success was not claimed as well.
    EXPECT_EQ(log.count_text("debug: progress preset complete"), 0u);
    // Clears the way again for tests that need a real users file at this path.
    std::filesystem::remove_all(*state.users_path);
}

// The plugin on its own, over the headless platform, with a command line of the test's.
std::unique_ptr<App> debug_app(Args args)
{
    // The plugin goes in last, on top of a state already set to Intro, and reports bad arguments
    // while it is being added. A test that wants those messages has to capture standard error
    // before calling this.
    auto app = std::make_unique<App>();
    app->insert_resource(ManualClock{std::chrono::milliseconds(16)});
    app->add_plugin(DefaultPlugins{game_window(), MediaBackend::Headless});
    app->init_state(AppState::Intro);
    app->add_plugin(DebugPlugin{std::move(args)});
    return app;
}

// Each block builds its own app, as what one command line registers would hide what the next one
// leaves out.
TEST(HarnessPlugin, registers_only_what_the_command_line_asks_for)
{
    {
        auto app = debug_app({"vask"});
        World& world = app->world();
        // The clock and the cursor are there even with a bare command line; the inputs and the
        // screenshot plan are not.
        EXPECT_TRUE(world.has_resource<DebugClock>());
        EXPECT_TRUE(world.has_resource<DebugCursor>());
        EXPECT_FALSE(world.has_resource<DebugInputs>());
        EXPECT_FALSE(world.has_resource<ScreenshotPlan>());
        app->update();
        EXPECT_EQ(world.resource<const State<AppState>>().get(), AppState::Intro);
    }
    {
        ::testing::internal::CaptureStderr();
        auto app = debug_app({"vask", "--screenshot", "s", "--at", "3", "--burst", "+2", "--click", "1,1@x+y",
                              "--cheat", "maybe@1", "--state", "launcher"});
        // Read before the first update, so both messages must come from building the app. The
        // first is the checker's, as parse_scripted_inputs passes over a bad time in silence; the
        // second is the parser's, which refuses the value itself. Neither is said twice.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "ignored --click 1,1@x+y: x+y is not a time: seconds (5), +seconds, a scene (menu01) or a scene "
                  "and seconds (menu01+2)\nignored --cheat maybe@1: not win or lose\n");
        World& world = app->world();
        EXPECT_FALSE(world.has_resource<DebugInputs>());  // nothing usable was scripted
        const auto& plan = world.resource<const ScreenshotPlan>();
        EXPECT_EQ(plan.prefix, "s");
        EXPECT_EQ(plan.at, 3.0f);
        // The plus sign is part of the number's syntax, not of the count.
        EXPECT_EQ(plan.burst, 2u);
        app->update();
        // The start state takes one update to come into force.
        EXPECT_EQ(world.resource<const State<AppState>>().get(), AppState::Launcher);
    }
    {
        // "playing" jumps only as far as Loading, which builds the scene.
        auto app = debug_app({"vask", "--state", "playing"});
        app->update();
        EXPECT_EQ(app->world().resource<const State<AppState>>().get(), AppState::Loading);
    }
    {
        // Frame 1 is at 0.016 and frame 2 at 0.032, so the quit must not come before the second
        // update.
        auto app = debug_app({"vask", "--quit-at", "0.02"});
        EXPECT_EQ(app->world().resource<const DebugInputs>().absolute.size(), 1u);
        app->update();
        EXPECT_FALSE(app->exit_code().has_value());
        app->update();
        EXPECT_EQ(app->exit_code(), 0);
    }
}

TEST(HarnessPlugin, a_trace_file_that_cannot_be_opened_is_reported_and_the_game_runs_on)
{
    // The folder does not exist, and opening a file for writing does not create it.
    const auto path = test::test_config_dir() / "missing-folder" / "t.txt";
    ::testing::internal::CaptureStderr();
    auto app = debug_app({"vask", "--trace-events", path.string()});
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Only the beginning is compared, because the reason after it is the system's own wording.
    EXPECT_TRUE(err.starts_with(fmt::format("--trace-events {}: ", path.string()))) << err;
    EXPECT_FALSE(trace_open(app->world()));
    // Passes if the frame runs through with no trace open.
    app->update();
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// Interface buttons read the platform's pointer: scripted points reach it
// through the window's centred 4:3 picture.
TEST_F(HarnessSchedule, scripted_points_move_the_platform_pointer_through_the_picture)
{
    // With 16 ms frames the three are due in frames 4, 7 and 10, which is why the runs below are
    // 4, 3 and 3 frames long.
    start({"vask", "--move", "320,240@0.05", "--click", "0,0@0.1", "--move", "640,480@0.15"});
    World& world = app_->world();
    const auto window = primary_window(world);
    ASSERT_TRUE(window.has_value());
    auto& res = world.get<Window>(*window).resolution;
    // A picture 960 high at 4:3 is 1280 wide, which leaves 320 of the 1600 for the two bars.
    res.physical_width = 1600;  // bars of 160 pixels at both sides
    res.physical_height = 960;
    // One physical pixel per logical one, so the expected positions can be read as either.
    res.scale_factor_override = 1.0f;
    // Looked up afresh at each call, as the position changes between runs.
    const auto pointer = [&] { return world.resource<const CursorPosition>().position; };
    run(4);
    // The picture is drawn at twice its 640 x 480 size, so 320,240 is 640,480 inside it, and the
    // left bar adds 160 to x.
    EXPECT_EQ(pointer(), glm::vec2(800.0f, 480.0f));
    run(3);
    // The picture's corner is the inner edge of the bar, not the corner of the window.
    EXPECT_EQ(pointer(), glm::vec2(160.0f, 0.0f));
    run(3);
    // 160 + 1280 is 1440: the far corner stops at the right-hand bar.
    EXPECT_EQ(pointer(), glm::vec2(1440.0f, 960.0f));
}

}  // namespace
}  // namespace vask
