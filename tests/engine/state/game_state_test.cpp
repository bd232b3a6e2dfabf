/*
 * Checks how GameState keeps variables, options, the chosen user and that user's progress, and how
 * these reach settings.ini and the users file. Some tests work on a plain GameState value; the
 * others build a headless app, call functions such as set_option or run flow steps, then look at
 * the state, the files, the hook calls or the log. Both files lie in one configuration folder
 * shared by the whole process, which the fixture empties before each test. A test that needs
 * stored settings at startup therefore writes them before it makes the app.
 */
#include "engine/state/game_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/files.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/trace.hpp"
#include "engine/flow/answers.hpp"
#include "engine/flow/steps.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/settings.hpp"
#include "engine/state/users.hpp"
#include "gamedata/users.hpp"
#include "platform/log.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tools/pack_fixture.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;
using test::step;

// A file that can't be read gives a marker text, so a comparison fails with a readable message
// instead of dereferencing an empty result.
std::string read_text(const fs::path& p)
{
    auto bytes = read_file_bytes(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

void write_text(const fs::path& p, std::string_view text)
{
    // Binary mode keeps \r\n and non-UTF-8 bytes exactly as the test wrote them. The stream closes
    // on return, so the text is on disk before the next call reads it.
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class GameStateTest : public ::testing::Test {
protected:
    // Without this, a settings.ini saved by one test would change the starting options of the next
    // app.
    void SetUp() override { test::reset_test_config(); }
    fs::path ini() const { return test::test_config_dir() / "settings.ini"; }
    fs::path users() const { return test::test_config_dir() / "users.qj3"; }
};

TEST_F(GameStateTest, fixed_ids_are_fields_and_other_ids_live_in_the_map)
{
    GameState state = game_state_default();
    state.option_values = {1, 2, 3, 4};
    state.user_slot = 5;
    // Ids 482 and 488 are the first and last entry of option_values, and 490 is the user slot. Id
    // 483 lies between option ids but belongs to the map, where an unwritten variable reads as 0.
    EXPECT_EQ(lookup_game_var(state, 482), 1);
    EXPECT_EQ(lookup_game_var(state, 488), 4);
    EXPECT_EQ(lookup_game_var(state, 490), 5);
    EXPECT_EQ(lookup_game_var(state, 483), 0);
    write_game_var(state, 483, 9);
    EXPECT_EQ(lookup_game_var(state, 483), 9);
    EXPECT_EQ(state.option_values[0], 1);
    // Values are kept in 16 signed bits: 65535 - 65536 = -1.
    write_game_var(state, 486, 65535);
    EXPECT_EQ(state.option_values[2], -1);

    auto app = test::make_game_app();
    World& world = app->world();
    set_var(world, kVarOpeningTransition, 3);
    // Taking a variable returns its value and leaves 0 behind. The key stays in the map, while
    // taking an id that was never written adds no key.
    EXPECT_EQ(take_var(world, kVarOpeningTransition), 3);
    EXPECT_EQ(take_var(world, kVarOpeningTransition), 0);
    EXPECT_EQ(world.resource<const GameState>().vars.count(kVarOpeningTransition), 1u);
    EXPECT_EQ(take_var(world, 1234), 0);
    EXPECT_EQ(world.resource<const GameState>().vars.count(1234), 0u);
    EXPECT_EQ(take_var(world, 488), 1);  // taking an option clears it
    EXPECT_EQ(world.resource<const GameState>().option_values[3], 0);

    // A world without a GameState resource must tolerate both calls: the write is dropped and the
    // read gives 0.
    World bare;
    set_var(bare, 480, 1);
    EXPECT_EQ(take_var(bare, 480), 0);
}

TEST_F(GameStateTest, options_file_lines_are_read_leniently_but_values_strictly)
{
    struct Case {
        const char* text;
        // In the order Story, Music, Captions, Sound, the same order as the lines settings_text
        // writes.
        std::array<int16_t, 4> options;
        int16_t user;
    };
    // Keys match in any letter case and blanks around them are trimmed, including U+3000 and
    // U+00A0. A value that isn't a whole decimal number, or doesn't fit 64 bits, leaves the option
    // as it was. One that fits is cut to 16 bits: 65537 gives 1, 40000 gives 40000 - 65536 =
    // -25536, and the largest 64-bit number gives -1. When a key is repeated, the later line wins.
    const Case cases[] = {
        {"[Settings]\nstory = 0\nMUSIC=2\nSound=+3\nCaptions=x1\nUser=-2\n", {0, 2, 1, 3}, -2},
        {"Sound=1e2\nSound= \nSound=-\nSound=99999999999999999999\nStory=5", {5, 1, 1, 1}, 0},
        {"Sound=65537\r\nMusic=40000\r\nUser=9", {1, -25536, 1, 1}, 9},
        {"Music=0\nMusic=1\nnoequals\n=3\nVolume=0\n", {1, 1, 1, 1}, 0},
        {"\u3000Story\u3000=\u00a00\u00a0\n", {0, 1, 1, 1}, 0},
        {"Story=-9223372036854775808\nMusic=9223372036854775807", {0, -1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        // A fresh default state for each case, so an expected 1 means that the text left that
        // option alone.
        GameState state = game_state_default();
        apply_settings_text(state, c.text);
        EXPECT_EQ(state.option_values, c.options) << c.text;
        EXPECT_EQ(state.user_slot, c.user) << c.text;
    }
}

TEST_F(GameStateTest, an_unreadable_or_non_utf8_options_file_keeps_the_defaults)
{
    GameState state = game_state_default();
    state.ini_path = ini();
    // The first line is valid by itself, yet Story must stay 1: bad bytes anywhere reject the
    // whole file, not just their own line.
    write_text(ini(), "Story=0\n\xff\xfe");
    read_settings(state);
    EXPECT_EQ(state.option_values, (std::array<int16_t, 4>{1, 1, 1, 1}));
    fs::remove(ini());
    // A folder under the file's name makes the read fail even though the path exists. The file has
    // to be removed first to free the name.
    fs::create_directory(ini());
    read_settings(state);
    EXPECT_EQ(state.option_values, (std::array<int16_t, 4>{1, 1, 1, 1}));
}

TEST_F(GameStateTest, options_round_trip_through_settings_ini)
{
    {
        auto app = test::make_game_app();
        World& world = app->world();
        EXPECT_EQ(world.resource<const GameState>().ini_path, ini());
        set_option(world, 0, 0);
        set_option(world, 2, -5);
        set_option(world, 4, 3);  // the user slot, without loading anyone
        EXPECT_EQ(world.resource<const GameState>().user_slot, 3);
        EXPECT_EQ(read_text(ini()), "[Settings]\nStory=0\nMusic=1\nCaptions=-5\nSound=1\nUser=3\n");
        // Written through a temporary file that is gone afterwards.
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(test::test_config_dir())) ++files;
        EXPECT_EQ(files, 1u);
    }
    auto again = test::make_game_app();
    // No frame has run yet: the settings are already read when the app has been assembled.
    const GameState& state = again->world().resource<const GameState>();
    EXPECT_EQ(state.option_values, (std::array<int16_t, 4>{0, 1, -5, 1}));
    EXPECT_EQ(state.user_slot, 3);
}

TEST_F(GameStateTest, default_settings_text_and_no_file_without_a_path)
{
    EXPECT_EQ(settings_text(game_state_default()), "[Settings]\nStory=1\nMusic=1\nCaptions=1\nSound=1\nUser=0\n");
    auto app = test::make_game_app();
    // Without a path the option still changes in memory, but there is nowhere to save it, so no
    // file may appear.
    app->world().resource<GameState>().ini_path.reset();
    set_option(app->world(), 1, 0);
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(GameStateTest, a_failed_settings_write_is_logged_and_play_goes_on)
{
    auto app = test::make_game_app();
    // A folder that isn't empty can't be replaced by a file, so the save must fail. It is made
    // after the app, which keeps the startup read out of this test.
    fs::create_directories(ini() / "blocked");
    LogCapture log;
    set_option(app->world(), 1, 0);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::game_state", "settings.ini"), 1u);
    EXPECT_EQ(app->world().resource<const GameState>().option_values[1], 0);
}

// The hook lambdas capture nothing, so they record into a static list. It outlives a test, which
// is why each user clears it first.
struct HookCalls {
    static inline std::vector<std::string> calls;
};

TEST_F(GameStateTest, music_and_sound_options_call_their_hooks_only_while_playing_and_on_change)
{
    auto app = test::make_playing_app("menu02");
    World& world = app->world();
    HookCalls::calls.clear();
    GameHooks& hooks = game_hooks_mut(world);
    hooks.music_on = [](World&) { HookCalls::calls.push_back("music_on"); };
    hooks.music_off = [](World& w) {
        // The value is stored after the hook.
        HookCalls::calls.push_back("music_off " + std::to_string(w.resource<const GameState>().option_values[1]));
    };
    hooks.sound_on = [](World&) { HookCalls::calls.push_back("sound_on"); };
    hooks.sound_off = [](World&) { HookCalls::calls.push_back("sound_off"); };
    hooks.refresh_objects = [](World&) { HookCalls::calls.push_back("refresh"); };

    // Music goes 1, 0, 0, 2. The second call changes nothing and so gives just a refresh; going
    // from 0 to 2 turns the music on. Captions have no hook of their own and also give just a
    // refresh.
    set_option(world, 1, 0);
    set_option(world, 1, 0);
    set_option(world, 1, 2);
    set_option(world, 3, 0);
    set_option(world, 3, 1);
    set_option(world, 2, 0);
    EXPECT_EQ(HookCalls::calls, (std::vector<std::string>{"music_off 1", "refresh", "refresh", "music_on", "refresh",
                                                          "sound_off", "refresh", "sound_on", "refresh", "refresh"}));
    EXPECT_EQ(read_text(ini()), "[Settings]\nStory=1\nMusic=2\nCaptions=0\nSound=1\nUser=0\n");

    HookCalls::calls.clear();
    // Outside Playing the value is still stored, but neither the music hook nor the refresh may
    // run.
    test::enter_state(*app, AppState::Movie);
    set_option(world, 1, 0);
    EXPECT_TRUE(HookCalls::calls.empty());
    EXPECT_EQ(world.resource<const GameState>().option_values[1], 0);
}

TEST_F(GameStateTest, profiles_are_chosen_and_loaded_once)
{
    std::array<uint8_t, kUsersFileSize> file{};
    file[2 * kUserSlotSize] = 7;  // slot 2, area 0, first value
    file[3 * kUserSlotSize] = 9;
    ASSERT_TRUE(write_users_file(users(), file));
    // User=2 must pick the 7 from slot 2; the 9 in slot 3 would show that the wrong slot was read.
    write_text(ini(), "User=2\n");
    auto app = test::make_playing_app("menu01");
    World& world = app->world();
    EXPECT_EQ(world.resource<const GameState>().users_path, users());
    EXPECT_EQ(world.resource<const GameState>().progress_block.flat_value(0), 7);

    // Another entry into Loading does not load again.
    world.resource<GameState>().progress_block = ProgressBlock{};
    run_flow_step(world, "scene zrbg01");
    step(*app, 4);
    EXPECT_EQ(test::app_state(*app), AppState::Playing);
    EXPECT_EQ(world.resource<const GameState>().progress_block.flat_value(0), 0);
}

TEST_F(GameStateTest, user_step_selects_a_slot_refreshes_and_saves_the_choice)
{
    std::array<uint8_t, kUsersFileSize> file{};
    file[3 * kUserSlotSize] = 9;
    ASSERT_TRUE(write_users_file(users(), file));
    auto app = test::make_playing_app("menu01");
    World& world = app->world();
    HookCalls::calls.clear();
    game_hooks_mut(world).refresh_objects = [](World&) { HookCalls::calls.push_back("objects"); };
    game_hooks_mut(world).refresh_hub = [](World&) { HookCalls::calls.push_back("hub"); };
    run_flow_step(world, "user 3");
    EXPECT_EQ(world.resource<const GameState>().user_slot, 3);
    EXPECT_EQ(world.resource<const GameState>().progress_block.flat_value(0), 9);
    // The order counts too: objects are refreshed before the hub.
    EXPECT_EQ(HookCalls::calls, (std::vector<std::string>{"objects", "hub"}));
    EXPECT_NE(read_text(ini()).find("User=3\n"), std::string::npos);

    // Other numbers select nobody.
    HookCalls::calls.clear();
    // Valid slots are 0 to 5. 65539 would become 3 if cut to 16 bits, which is the current slot,
    // so the empty call list is what proves that it was refused.
    for (const char* s : {"user 6", "user 7", "user 11", "user -1", "user 65539"}) run_flow_step(world, s);
    EXPECT_EQ(world.resource<const GameState>().user_slot, 3);
    EXPECT_TRUE(HookCalls::calls.empty());
}

TEST_F(GameStateTest, a_slot_that_cannot_be_read_keeps_the_current_user_and_progress)
{
    // Slot 4 holds bytes 1440..1799: a 1500-byte file cuts it short.
    for (const bool folder : {true, false}) {
        auto app = test::make_playing_app("menu01");
        World& world = app->world();
        // The 42 exists in memory and not in the file, so it survives only if the failed read
        // leaves the progress untouched.
        world.resource<GameState>().progress_block.set_flat_value(0, 42);
        // The fixture doesn't run between the two rounds, so the folder made in the first one must
        // go before a file can take its name.
        fs::remove_all(users());
        if (folder)
            fs::create_directory(users());  // unreadable as a file
        else
            write_test_file(users(), std::vector<uint8_t>(1500, 7));
        run_flow_step(world, "user 4");
        const GameState& state = world.resource<const GameState>();
        EXPECT_EQ(state.user_slot, 0) << folder;
        EXPECT_EQ(state.progress_block.flat_value(0), 42) << folder;
    }
}

TEST_F(GameStateTest, a_slot_wholly_past_the_end_of_a_short_file_is_a_new_user)
{
    auto app = test::make_playing_app("menu01");
    World& world = app->world();
    world.resource<GameState>().progress_block.set_flat_value(0, 42);
    // A slot has 360 bytes, so slot 4 starts at 4 * 360 = 1440, exactly the end of this file. None
    // of it exists, which counts as empty progress, unlike a slot that is cut in the middle.
    write_test_file(users(), std::vector<uint8_t>(1440, 7));
    run_flow_step(world, "user 4");
    const GameState& state = world.resource<const GameState>();
    EXPECT_EQ(state.user_slot, 4);
    EXPECT_EQ(state.progress_block.flat_value(0), 0);
}

TEST_F(GameStateTest, new_game_erases_only_the_current_users_slot)
{
    std::array<uint8_t, kUsersFileSize> file{};
    // Slot n starts with n + 1, so every slot can be told apart and user 1 begins with 2.
    for (size_t slot = 0; slot < 6; ++slot) file[slot * kUserSlotSize] = static_cast<uint8_t>(slot + 1);
    ASSERT_TRUE(write_users_file(users(), file));
    write_text(ini(), "User=1\n");
    auto app = test::make_playing_app("menu01");
    World& world = app->world();
    ASSERT_EQ(world.resource<const GameState>().progress_block.flat_value(0), 2);
    test::TraceCapture trace(world);
    // Answering no must change nothing. It also leaves no trace line, as the single save expected
    // below shows.
    answer_question(world, 1, false);
    EXPECT_EQ(world.resource<const GameState>().progress_block.flat_value(0), 2);
    answer_question(world, 1, true);
    EXPECT_EQ(world.resource<const GameState>().progress_block.flat_value(0), 0);
    // Read back from disk, because the erased slot has to be saved and its neighbours must keep
    // their values.
    auto after = read_file_bytes(users());
    ASSERT_TRUE(after);
    for (size_t slot = 0; slot < 6; ++slot) EXPECT_EQ((*after)[slot * kUserSlotSize], slot == 1 ? 0 : slot + 1) << slot;
    const std::string zeros = "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"save user 1 [" + zeros + ", " + zeros + ", " + zeros + ", " +
                                                      zeros + ", " + zeros + "]"});
}

TEST_F(GameStateTest, questions_go_to_the_dialog_hook_and_answers_act)
{
    static std::vector<int> asked;
    asked.clear();
    auto app = test::make_playing_app("menu01");
    World& world = app->world();
    game_hooks_mut(world).ask = [](World&, uint8_t q) { asked.push_back(q); };
    run_flow_step(world, "exit");
    run_flow_step(world, "EXIT2");
    run_flow_step(world, "user 10");
    run_flow_step(world, "user 20");
    // Both exit steps ask question 0, also in capitals. The numbers 10 and 20 select no slot; they
    // ask questions 1 and 2.
    EXPECT_EQ(asked, (std::vector<int>{0, 0, 1, 2}));
    step(*app);
    EXPECT_FALSE(app->exit_code());

    LogCapture log;
    answer_question(world, 2, true);  // runs at once, not through the queue
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::flow", "event: script movie"));
    answer_question(world, 0, false);
    step(*app);
    EXPECT_FALSE(app->exit_code());
    // A yes to question 0 ends the app with code 0, checked after one more frame; the no before it
    // let the app run on.
    answer_question(world, 0, true);
    step(*app);
    EXPECT_EQ(app->exit_code(), 0);
}

TEST_F(GameStateTest, without_a_dialog_the_quit_question_quits_and_others_are_dropped)
{
    auto app = test::make_playing_app("menu01");
    World& world = app->world();
    // The game's interface sets the hook; an app without it takes this path.
    game_hooks_mut(world).ask = nullptr;
    LogCapture log;
    // A yes to question 1 would erase the user's progress, so with nobody to ask it is dropped
    // with a warning and the app keeps running.
    ask_question(world, 1);
    step(*app);
    EXPECT_FALSE(app->exit_code());
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::game_state", "no dialog to ask question 1: dropped"));
    run_flow_step(world, "exit");
    step(*app);
    EXPECT_EQ(app->exit_code(), 0);
}

}  // namespace
}  // namespace vask
