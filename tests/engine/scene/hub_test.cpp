/*
 * Checks the hub logic: area and user percentages, the blinking object that points to the next
 * game, the completion of an area and the texts drawn for it and for the statistics menu. Pure
 * functions are tested on tables, the rest in a playing app whose GameState, HubState and scene
 * objects the tests set by hand. An activation runs reset_hub_state and then on_area_complete,
 * which fill HubState; the blink and text systems read it afterwards, called directly or through
 * app steps. Completing an area also reaches the users file, the flow step messages and, for the
 * last area, the pending script.
 */
#include "engine/scene/hub.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/font.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "gamedata/users.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

// What the collected count of games 0..4 must reach for "completed" to hold.
constexpr int16_t kThreshold[7] = {5, 3, 0, 2, 5, 0, 0};

// Makes one game count as completed, which takes both the flag and a collected count at the
// threshold. Game 1 gets 3 items, for instance, while game 5 has threshold 0 and needs the flag
// alone.
void mark_done(ProgressBlock& block, int area, int game)
{
    AreaProgress& a = area_progress(block, static_cast<int16_t>(area));
    a.completed[game] = 1;
    a.collected_count[game] = kThreshold[game];
}

// Every game of the area completed and a bg score: the area is finished.
void finish_area(ProgressBlock& block, int area)
{
    // Game 2 is left out because it plays no part in completion. completed[6] is left alone as
    // well, since setting it is the job of on_area_complete.
    for (int g : {0, 1, 3, 4, 5}) mark_done(block, area, g);
    area_progress(block, static_cast<int16_t>(area)).best_score[6] = 120;
}

// Progress that yields exactly 100 percent. Unlike finish_area it sets neither a bg score nor the
// flag of game 1, as the percentage gets to 100 without them.
AreaProgress full_area()
{
    AreaProgress a;
    a.completed[0] = 1;
    a.collected_count[0] = 5;
    a.collected_count[1] = 3;
    a.completed[3] = 1;
    a.collected_count[3] = 2;
    a.completed[4] = 1;
    a.collected_count[4] = 5;
    a.completed[5] = 1;
    return a;
}

TEST(HubTest, the_area_of_a_scene_is_read_from_its_first_two_letters)
{
    // Two letters are enough, in either case, and their order counts. 0 is the answer for zr and
    // also for names that match nothing or are too short, so a result of 0 does not prove that the
    // scene is a hub.
    const std::pair<const char*, int16_t> cases[] = {
        {"kfload01", 1}, {"KFload01", 1}, {"kF", 1}, {"bcmga01", 2}, {"DGLOAD01", 3}, {"cbload01", 4},
        {"zrload01", 0}, {"world01", 0},  {"k", 0},  {"", 0},        {"fk01", 0},     {"Cb", 4},
    };
    for (const auto& [name, area] : cases) EXPECT_EQ(hub_area_index(name), area) << name;
}

TEST(HubTest, area_percentages_follow_the_statistics_screen_arithmetic)
{
    struct Case {
        const char* name;
        AreaProgress area;
        int16_t percent;
    };
    // Builds an entry from empty progress plus one change, so that a row names just the fields it
    // is about.
    auto with = [](auto change) {
        AreaProgress a;
        change(a);
        return a;
    };
    // The expected values fit 20 points for each of games 0, 1, 3, 4 and 5. Game 0 shares its 20
    // among the flag and five items, so the flag alone is 20 / 6, cut to 3. Game 1 has three
    // items, so one is 20 / 3, cut to 6. With one item of game 4 missing the sum is 80 + 100 / 6,
    // cut to 96.
    const Case cases[] = {
        {"nothing", AreaProgress{}, 0},
        {"game 0 flag only", with([](AreaProgress& a) { a.completed[0] = 1; }), 3},
        {"one puzzle item", with([](AreaProgress& a) { a.collected_count[1] = 1; }), 6},
        {"game 5 alone", with([](AreaProgress& a) { a.completed[5] = 1; }), 20},
        {"game 5 counts as a flag", with([](AreaProgress& a) { a.completed[5] = -7; }), 20},
        {"games 2 and 6 count for nothing", with([](AreaProgress& a) {
             a.completed[2] = a.completed[6] = 1;
             // The collected count of game 5 is set too; the result of 0 shows that this game is
             // judged by its flag alone.
             a.collected_count[2] = a.collected_count[5] = a.collected_count[6] = 9;
             a.best_score[6] = 999;
         }),
         0},
        {"everything", full_area(), 100},
        {"one item short", with([](AreaProgress& a) { a = full_area(), a.collected_count[4] = 4; }), 96},
        {"negative entries truncate toward zero", with([](AreaProgress& a) { a.completed[0] = -1; }), -3},
        {"huge entries saturate", with([](AreaProgress& a) { a.collected_count[1] = 32767; }), 32767},
    };
    for (const Case& c : cases) EXPECT_EQ(area_percent(c.area), c.percent) << c.name;
}

TEST(HubTest, the_total_is_the_sum_of_a_fifth_of_each_area)
{
    ProgressBlock full;
    full.areas.fill(full_area());
    EXPECT_EQ(compute_user_stats(full).total, 100);
    EXPECT_EQ(compute_user_stats(full).area_percent, (std::array<int16_t, 5>{100, 100, 100, 100, 100}));

    ProgressBlock short_by_one = full;
    for (AreaProgress& a : short_by_one.areas) a.collected_count[4] = 4;  // 96 each: 19 x 5
    EXPECT_EQ(compute_user_stats(short_by_one).total, 95);

    ProgressBlock extreme;
    for (AreaProgress& a : extreme.areas) a.collected_count[1] = 32767;
    // 32767 / 5 is cut to 6553 for each area, and five of those make 32765, which still fits in 16
    // signed bits.
    EXPECT_EQ(compute_user_stats(extreme).total, 5 * 6553);

    ProgressBlock one_game;
    area_progress(one_game, 2).completed[0] = 1;  // 3 %, a fifth of which truncates to 0
    EXPECT_EQ(compute_user_stats(one_game).total, 0);
}

// A playing game app whose scene is `name`, with the users file of the test
// configuration folder and the named scene objects.
class HubAppTest : public ::testing::Test {
protected:
    // The app is made later, in start, because each test picks its own scene.
    void SetUp() override { test::reset_test_config(); }

    // Makes the app, adds the named objects and skips the flow steps sent so far, so that
    // sent_steps reports what the test itself causes. It has to run before the other helpers, as
    // they use app.
    void start(std::string_view scene, std::initializer_list<const char*> objects = {})
    {
        app = test::make_playing_app(scene);
        ASSERT_EQ(test::app_state(*app), AppState::Playing);
        ASSERT_TRUE(state().users_path);
        for (const char* name : objects) spawn_object(name);
        world().resource<Messages<FlowStep>>();
        steps.mark_all_read(world());
    }

    // SceneEntity puts the object among those that despawn_scene_entities removes. Passing
    // std::nullopt leaves out the Visibility component altogether, which is not the same as
    // Hidden.
    Entity spawn_object(std::string_view name, std::optional<Visibility> visibility = Visibility::Inherited)
    {
        SceneObject object;
        object.name = std::string(name);
        object.kind = "2DOB";
        const Entity e = world().spawn(SceneEntity{}, std::move(object));
        if (visibility) world().insert(e, *visibility);
        return e;
    }

    // Returns the first object with exactly this spelling, case included, or nothing. Callers that
    // dereference the result rely on having spawned the object.
    std::optional<Entity> object(std::string_view name)
    {
        std::optional<Entity> found;
        world().query<const SceneObject>().each([&](Entity e, const SceneObject& o) {
            if (!found && o.name == name) found = e;
        });
        return found;
    }

    // reset_hub_state then on_area_complete, as activation calls them for a load scene.
    void activate_load_scene()
    {
        // The reset has to come first: it clears the target and the flags that on_area_complete
        // then sets, so the other order would wipe the result.
        reset_hub_state(world(), world().resource<const CurrentScene>().name);
        on_area_complete(world());
    }

    // Lists flow steps in their written form, read through the fixture's own reader, which start
    // has moved past the earlier ones.
    std::vector<std::string> sent_steps()
    {
        std::vector<std::string> out;
        steps.for_each(world(), [&](const FlowStep& s) { out.push_back(s.written()); });
        return out;
    }

    // Reads a slot back from the users file, bypassing the live progress. A failed read is
    // reported and then yields empty progress, so the caller's comparison can still run.
    ProgressBlock saved_user(uint16_t slot)
    {
        auto bytes = read_user(*state().users_path, slot);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? progress_from_bytes(*bytes).value_or(ProgressBlock{}) : ProgressBlock{};
    }

    // Writes the six slots back to back, slot s at s * kUserSlotSize. It returns void because
    // ASSERT_TRUE needs that; on failure the assertion leaves this helper, not the calling test.
    void write_users(const std::array<ProgressBlock, 6>& blocks)
    {
        std::array<uint8_t, kUsersFileSize> data{};
        for (size_t s = 0; s < 6; ++s) {
            const auto bytes = progress_to_bytes(blocks[s]);
            std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(s * kUserSlotSize));
        }
        ASSERT_TRUE(write_users_file(*state().users_path, data).has_value());
    }

    World& world() { return app->world(); }
    GameState& state() { return world().resource<GameState>(); }
    HubState& hub() { return world().resource<HubState>(); }

    std::unique_ptr<App> app;
    MessageReader<FlowStep> steps;
};

TEST_F(HubAppTest, the_plugin_inserts_a_cleared_state_and_fills_refresh_hub)
{
    start("menu01");
    EXPECT_FALSE(hub().blink_target);
    EXPECT_FALSE(hub().in_stats_menu || hub().in_load_scene || hub().blink_visible || hub().area_completed);
    EXPECT_EQ(game_hooks(world()).refresh_hub, &update_hub_stats);
}

TEST_F(HubAppTest, reset_clears_the_activation_flags_and_keeps_the_statistics)
{
    start("menu03", {"grey01"});
    hub().user_stats[4].total = 77;
    // The whole name is compared without regard to case. in_load_scene is expected to be false
    // even for zrload01, since on_area_complete is what sets it.
    const std::pair<const char*, bool> cases[] = {
        {"menu03", true}, {"MENU03", true}, {"menu030", false}, {"menu3", false}, {"zrload01", false}};
    for (const auto& [name, stats_menu] : cases) {
        hub().blink_target = *object("grey01");
        hub().blink_timer = 0.15f;
        hub().in_load_scene = hub().blink_visible = hub().area_completed = true;
        // Set to the opposite of the expected value, so a reset that leaves the field alone fails
        // in each case.
        hub().in_stats_menu = !stats_menu;
        reset_hub_state(world(), name);
        EXPECT_FALSE(hub().blink_target) << name;
        EXPECT_EQ(hub().blink_timer, 0.0f) << name;
        EXPECT_FALSE(hub().in_load_scene || hub().blink_visible || hub().area_completed) << name;
        EXPECT_EQ(hub().in_stats_menu, stats_menu) << name;
        EXPECT_EQ(hub().user_stats[4].total, 77) << name;
    }
}

TEST_F(HubAppTest, the_next_game_to_play_blinks)
{
    // The capitals in KFload01 and GREY02 check that scene and object names are matched without
    // regard to case.
    start("KFload01", {"grey01", "GREY02", "grey03", "grey04", "grey05", "grey06", "over1"});
    struct Case {
        const char* name;
        std::vector<int> done;  // games completed in area 1
        bool bg_score;
        const char* blinking;
    };
    // The highest completed game decides, whatever is missing below it: games 0, 1, 3, 4 and 5
    // lead to grey02 to grey06 in that order, and none of them leads to grey01. In the last row
    // the bg score is there, but without game 0 the area is not complete, so grey06 still blinks.
    const Case cases[] = {
        {"nothing played", {}, false, "grey01"},
        {"game 0", {0}, false, "GREY02"},
        {"game 1 without game 0", {1}, false, "grey03"},
        {"game 2 plays no part", {2}, false, "grey01"},
        {"game 3", {0, 1, 3}, false, "grey04"},
        {"game 4", {4}, false, "grey05"},
        {"game 5 without a bg score", {0, 1, 3, 4, 5}, false, "grey06"},
        {"game 5 and a bg score but game 0 missing", {1, 3, 4, 5}, true, "grey06"},
    };
    for (const Case& c : cases) {
        // Fresh progress for each case, otherwise the flags of earlier rows would add up.
        state().progress_block = ProgressBlock{};
        for (int g : c.done) mark_done(state().progress_block, 1, g);
        if (c.bg_score) area_progress(state().progress_block, 1).best_score[6] = 50;
        // Area 0 fully played must not matter in a kf scene.
        finish_area(state().progress_block, 0);
        activate_load_scene();
        ASSERT_TRUE(hub().blink_target) << c.name;
        EXPECT_EQ(*hub().blink_target, *object(c.blinking)) << c.name;
        EXPECT_TRUE(hub().in_load_scene) << c.name;
        EXPECT_FALSE(hub().area_completed) << c.name;
    }
    EXPECT_TRUE(sent_steps().empty());

    // A flag whose collected count is below the threshold is not a completed game.
    state().progress_block = ProgressBlock{};
    area_progress(state().progress_block, 1).completed[0] = 1;
    area_progress(state().progress_block, 1).collected_count[0] = 4;
    activate_load_scene();
    EXPECT_EQ(*hub().blink_target, *object("grey01"));
}

TEST_F(HubAppTest, no_blinking_without_the_grey_object_or_with_the_story_off)
{
    // Nothing has been played, so the target would be grey01; the grey02 that does exist must not
    // be taken instead.
    start("zrload01", {"grey02"});
    activate_load_scene();
    EXPECT_FALSE(hub().blink_target) << "grey01 is missing";
    EXPECT_TRUE(hub().in_load_scene);

    // A finished area entered from a game would be completed on activation, so the story option is
    // what prevents it here.
    finish_area(state().progress_block, 0);
    state().previous_scene = "zrmga01";
    state().option_values[0] = 0;  // Story off
    activate_load_scene();
    EXPECT_FALSE(hub().blink_target);
    EXPECT_TRUE(hub().in_load_scene);
    EXPECT_FALSE(hub().area_completed);
    // completed[6] marks the area as a whole, and it has to stay clear.
    EXPECT_EQ(area_progress(state().progress_block, 0).completed[6], 0);
    EXPECT_TRUE(sent_steps().empty());
}

TEST_F(HubAppTest, coming_back_from_a_game_completes_the_area)
{
    start("dgload01", {"grey06"});
    // A slot other than 0, so that a save under the wrong slot would be noticed.
    state().user_slot = 3;
    // Completion depends on where the player comes from. dgbg01 is not the map, and the letters dg
    // of the current scene select area 3.
    state().previous_scene = "dgbg01";
    finish_area(state().progress_block, 3);
    // Starts before the activation, so that the step carried out in the next frame is in the
    // trace.
    test::TraceCapture trace(world());
    activate_load_scene();

    EXPECT_TRUE(hub().area_completed);
    EXPECT_FALSE(hub().blink_target) << "a completed area blinks nothing";
    EXPECT_EQ(area_progress(state().progress_block, 3).completed[6], 1);
    EXPECT_EQ(saved_user(3), state().progress_block) << "the user is saved";
    EXPECT_EQ(saved_user(0), ProgressBlock{}) << "under its own slot only";
    EXPECT_EQ(sent_steps(), std::vector<std::string>{"script trans3 world01"});
    EXPECT_TRUE(world().resource<const PendingScript>().text.empty()) << "not all areas are done";

    // The flow carries the step out on the next frame.
    test::step(*app);
    bool ran = false;
    for (const std::string& line : trace.lines()) ran = ran || line == "event script trans3 world01";
    EXPECT_TRUE(ran);
}

TEST_F(HubAppTest, an_area_is_completed_only_once_and_never_from_the_map)
{
    start("bcload01", {"grey06"});
    // The games and the bg score are complete, so what follows depends on the previous scene and
    // then on completed[6].
    finish_area(state().progress_block, 2);
    // The file holds something else, so any save would show.
    std::array<ProgressBlock, 6> file{};
    area_progress(file[0], 4).best_score[0] = 1234;
    write_users(file);

    // In capitals on purpose: the map is recognised regardless of case.
    state().previous_scene = "WORLD01";
    activate_load_scene();
    EXPECT_FALSE(hub().area_completed);
    EXPECT_FALSE(hub().blink_target) << "entered from the map: no target either";
    EXPECT_EQ(area_progress(state().progress_block, 2).completed[6], 0);

    state().previous_scene = "bcbg01";
    // This time the previous scene would allow completion, but the area is already marked, so it
    // is not completed again.
    area_progress(state().progress_block, 2).completed[6] = 1;
    activate_load_scene();
    EXPECT_FALSE(hub().area_completed);

    EXPECT_EQ(saved_user(0), file[0]) << "nothing was saved";
    EXPECT_TRUE(sent_steps().empty());
}

TEST_F(HubAppTest, the_fifth_area_queues_the_end_movie_and_transition_variable_picks_the_script)
{
    start("cbload01");
    // Four areas are already marked, which makes the one finished below the last of the five.
    for (int a : {0, 1, 2, 3}) area_progress(state().progress_block, static_cast<int16_t>(a)).completed[6] = 1;
    finish_area(state().progress_block, 4);
    state().previous_scene = "cbbg01";
    // With the variable at 3 the expected script is trans7, while the dg test, which leaves the
    // variable alone, gets trans3. It reads 0 afterwards, so one completion uses it up.
    state().vars[kVarOpeningTransition] = 3;
    activate_load_scene();

    EXPECT_TRUE(hub().area_completed);
    // The end movie waits in PendingScript, while the transition goes out as a flow step during
    // the activation.
    EXPECT_EQ(world().resource<const PendingScript>().text, "movie mEnd");
    EXPECT_EQ(sent_steps(), std::vector<std::string>{"script trans7 world01"});
    EXPECT_EQ(lookup_game_var(state(), kVarOpeningTransition), 0);  // taken
}

// Starts in a zr load scene with nothing played, which makes grey01 the target.
class HubBlinkTest : public HubAppTest {
protected:
    void SetUp() override
    {
        HubAppTest::SetUp();
        start("zrload01", {"grey01", "over1", "over2", "over3", "over4", "over5", "over6"});
        // spawn_object makes the over objects visible, and a single visible one is enough to hold
        // the target back, so they are hidden before a test begins.
        for (int n = 1; n <= 6; ++n) world().insert(*object("over" + std::to_string(n)), Visibility::Hidden);
        activate_load_scene();
        target = *object("grey01");
        ASSERT_EQ(hub().blink_target, target);
    }

    // One run of the blink system after a frame of `ms` milliseconds.
    void frame(int ms)
    {
        // The clock is moved by hand and the system called directly, so no app frame adds its own
        // 16 ms.
        world().resource<Time<Virtual>>().advance_by(std::chrono::milliseconds(ms));
        hub_blink_system(world());
    }

    Visibility target_visibility() { return world().get<const Visibility>(target); }

    Entity target{};
};

TEST_F(HubBlinkTest, the_target_toggles_every_fifth_of_a_second_starting_with_shown)
{
    // Hidden at first, so that the first show step makes a difference that can be seen.
    world().insert(target, Visibility::Hidden);
    struct Step {
        int ms;
        bool visible;
        Visibility visibility;
        float timer;
    };
    // The timer adds up frame times and gives back 0.2 s at a toggle. After 199 ms it stands at
    // 0.199 without a toggle; 11 ms more make 0.21, which toggles and leaves 0.01. The long frame
    // brings 0.51 and leaves 0.31, still enough for a toggle in the next frame of 0 ms, and the
    // 0.11 after that is too little.
    const Step steps_[] = {
        {100, false, Visibility::Hidden, 0.1f},
        {100, true, Visibility::Inherited, 0.0f},
        {199, true, Visibility::Inherited, 0.199f},
        {11, false, Visibility::Hidden, 0.01f},
        // A long frame toggles once and carries the rest into the next frames.
        {500, true, Visibility::Inherited, 0.31f},
        {0, false, Visibility::Hidden, 0.11f},
        {0, false, Visibility::Hidden, 0.11f},
    };
    int i = 0;
    for (const Step& s : steps_) {
        frame(s.ms);
        EXPECT_EQ(hub().blink_visible, s.visible) << "step " << i;
        EXPECT_EQ(target_visibility(), s.visibility) << "step " << i;
        // The timer is a float built up by additions and subtractions, hence the tolerance.
        EXPECT_NEAR(hub().blink_timer, s.timer, 1e-5f) << "step " << i;
        ++i;
    }
}

TEST_F(HubBlinkTest, an_open_over_picture_keeps_the_target_hidden)
{
    world().insert(*object("over4"), Visibility::Inherited);
    frame(200);  // show step skipped
    // The blink state toggles regardless; just the write to the target is held back. The target
    // was spawned as Inherited, which is why it still reads as shown.
    EXPECT_TRUE(hub().blink_visible);
    EXPECT_EQ(target_visibility(), Visibility::Inherited) << "unchanged";
    frame(200);  // hide step still happens
    EXPECT_EQ(target_visibility(), Visibility::Hidden);
    frame(200);
    EXPECT_EQ(target_visibility(), Visibility::Hidden);

    EXPECT_TRUE(over_object_visible(world(), 4));
    world().insert(*object("over4"), Visibility::Hidden);
    world().remove<Visibility>(*object("over5"));
    EXPECT_FALSE(over_object_visible(world(), 4));
    EXPECT_FALSE(over_object_visible(world(), 5)) << "no visibility counts as not visible";
    EXPECT_FALSE(over_object_visible(world(), 7)) << "no such object";
    // The last toggle left the blink state on, so the first of these frames is a hide step and the
    // second is the show step that now takes effect.
    frame(200);
    frame(200);
    EXPECT_EQ(target_visibility(), Visibility::Inherited);
}

TEST_F(HubBlinkTest, a_despawned_target_is_ignored_and_the_app_runs_the_system_while_playing)
{
    frame(200);
    // The stored target now refers to a dead entity. The blink state keeps toggling without it: on
    // from the frame before, then off, then on again.
    world().despawn(target);
    frame(200);
    frame(200);
    EXPECT_TRUE(hub().blink_visible);

    // Through the app's own frames of 16 ms: the first toggle comes after 13 frames.
    reset_hub_state(world(), "zrload01");
    on_area_complete(world());
    ASSERT_FALSE(hub().blink_target) << "grey01 is gone";
    // A new grey01 is a different entity, so it takes another activation to make it the target. It
    // is spawned hidden to make the first show step visible.
    const Entity grey = spawn_object("grey01", Visibility::Hidden);
    activate_load_scene();
    ASSERT_EQ(hub().blink_target, grey);
    // Twelve frames make 192 ms, just under the 200 ms of a toggle; the next one brings 208.
    test::step(*app, 12);
    EXPECT_EQ(world().get<const Visibility>(grey), Visibility::Hidden);
    test::step(*app);
    EXPECT_EQ(world().get<const Visibility>(grey), Visibility::Inherited);
}

TEST_F(HubAppTest, statistics_come_from_the_live_user_and_the_users_file)
{
    start("menu03", {"movie"});
    std::array<ProgressBlock, 6> file{};
    // Slot s finishes game 5 in area s % 5, so the slots can be told apart by where the 20 sits.
    // Slot 5 is then overwritten with full progress.
    for (size_t s = 0; s < 6; ++s) area_progress(file[s], static_cast<int16_t>(s % 5)).completed[5] = 1;  // 20 %
    file[5].areas.fill(full_area());
    write_users(file);
    state().user_slot = 2;
    state().progress_block = ProgressBlock{};
    area_progress(state().progress_block, 1).completed[0] = 1;  // 3 %, differs from the file

    update_hub_stats(world());
    EXPECT_EQ(hub().user_stats[0].area_percent, (std::array<int16_t, 5>{20, 0, 0, 0, 0}));
    // A fifth of the 20 percent in one area, with nothing from the other four.
    EXPECT_EQ(hub().user_stats[0].total, 4);
    EXPECT_EQ(hub().user_stats[2].area_percent, (std::array<int16_t, 5>{0, 3, 0, 0, 0})) << "live, not the file";
    EXPECT_EQ(hub().user_stats[5].total, 100);
    EXPECT_EQ(world().get<const Visibility>(*object("movie")), Visibility::Hidden) << "user 2 is not done";

    // Slot 7 is none of the six: all come from the file, and the last slot decides "movie".
    state().user_slot = 7;
    update_hub_stats(world());
    EXPECT_EQ(hub().user_stats[2].area_percent, (std::array<int16_t, 5>{0, 0, 20, 0, 0}));
    // Slot 5 is the last of the six and has a total of 100, so the movie object is shown.
    EXPECT_EQ(world().get<const Visibility>(*object("movie")), Visibility::Inherited);

    // The user step refreshes the statistics through the hook.
    test::send_step(*app, "user 5");
    test::step(*app);
    EXPECT_EQ(state().user_slot, 5);
    EXPECT_EQ(world().get<const Visibility>(*object("movie")), Visibility::Inherited);
    EXPECT_EQ(hub().user_stats[5].total, 100);
}

TEST_F(HubAppTest, an_unreadable_users_file_gives_zero_statistics_except_for_the_live_user)
{
    start("menu03");
    // A folder at the path of the users file makes the read fail without relying on file
    // permissions.
    state().users_path = test::test_config_dir() / "users-as-a-folder";
    fs::create_directories(*state().users_path);
    state().user_slot = 1;
    state().progress_block.areas.fill(full_area());
    // A stale total that has to be overwritten with zero when the file cannot be read.
    hub().user_stats[0].total = 55;
    update_hub_stats(world());
    for (size_t s = 0; s < 6; ++s) EXPECT_EQ(hub().user_stats[s].total, s == 1 ? 100 : 0) << s;

    // Having no path is handled like an unreadable file. Slot 1 is no longer the live user, so it
    // loses its total of 100.
    state().users_path.reset();
    state().user_slot = 0;
    update_hub_stats(world());
    EXPECT_EQ(hub().user_stats[0].total, 100);
    EXPECT_EQ(hub().user_stats[1].total, 0) << "without a users file the others are zero";
}

// A font whose three sets have glyphs of different heights, so the set a text
// was drawn in shows in its image.
GameFont hub_test_font()
{
    GameFont font;
    font.sets.resize(3);
    for (uint32_t s = 0; s < 3; ++s) {
        const uint32_t h = 5 + s;
        // Values are written with digits, a minus sign and a closing '='; the letters serve the
        // scene texts. A glyph is 4 pixels wide with 4 bytes per pixel, so "100=" becomes 16
        // pixels wide, and the three sets are 5, 6 and 7 pixels high.
        for (char32_t ch : std::u32string(U"0123456789=-ABCabc"))
            font.sets[s].glyphs[ch] = Glyph{std::vector<uint8_t>(4 * 4 * h, 255), 4, h};
        font.sets[s].height = h;
    }
    return font;
}

class HubTextTest : public HubAppTest {
protected:
    // One drawn text: x and y are the centre of its picture in world coordinates, w and h the size
    // of its image.
    struct Shown {
        float x, y, z;
        uint32_t w, h;
    };

    // Collects the drawn texts in query order, which the tests take to be the order of the items.
    // A text whose image is missing reports a size of 0 x 0.
    std::vector<Shown> shown()
    {
        std::vector<Shown> out;
        world().query<const HubText, const Sprite, const Transform>().each(
            [&](Entity e, const HubText&, const Sprite& sprite, const Transform& t) {
                EXPECT_TRUE(world().has<SceneEntity>(e));
                const Image* image = world().resource<Assets<Image>>().get(sprite.image);
                out.push_back({t.translation.x, t.translation.y, t.translation.z, image ? image->width : 0u,
                               image ? image->height : 0u});
            });
        return out;
    }
};

TEST_F(HubTextTest, the_statistics_menu_shows_36_values_with_the_current_user_in_its_own_set)
{
    start("menu03");
    world().insert_resource(hub_test_font());
    // The offset view shows that the items hold screen positions, while the transforms have the
    // view added.
    world().resource<CurrentScene>().view_x = 10.0f;
    world().resource<CurrentScene>().view_y = 4.0f;
    // Sets in_stats_menu from the scene name, which the text system needs to list the values.
    reset_hub_state(world(), "menu03");
    state().user_slot = 2;
    hub().user_stats[2].total = 100;
    hub().user_stats[0].area_percent[1] = -3;
    hub_text_system(world());

    const auto items = world().resource<const HubTextsShown>().items;
    ASSERT_EQ(items.size(), 36u);
    // The items run user by user, five areas and then the total, so the index is 6 * user + row.
    // Columns are 75 apart and rows 36: the total of user 2 is item 6 * 2 + 5 = 17, at x 209 + 2 *
    // 75 = 359 and y 171 + 5 * 36 = 351. The current user is drawn in set 0, the others in set 2.
    EXPECT_EQ(items[1], (HubTextItem{"-3=", 2, 209, 207, false}));
    EXPECT_EQ(items[17], (HubTextItem{"100=", 0, 359, 351, false})) << "the total row of the third column";
    EXPECT_EQ(items[35], (HubTextItem{"0=", 2, 584, 351, false}));

    const auto texts = shown();
    ASSERT_EQ(texts.size(), 36u);
    // "100=": 16 x 5 pixels in set 0, left edge at 359 - 8, top at 351, moved by the view.
    EXPECT_EQ(texts[17].w, 16u);
    EXPECT_EQ(texts[17].h, 5u);
    EXPECT_FLOAT_EQ(texts[17].x, 351.0f + 10.0f + 8.0f);
    EXPECT_FLOAT_EQ(texts[17].y, -(351.0f + 4.0f + 2.5f));
    EXPECT_FLOAT_EQ(texts[17].z, 810.1f);
    // "0=" in set 2: 8 x 7, left edge at 209 - 4.
    EXPECT_EQ(texts[0].h, 7u);
    EXPECT_FLOAT_EQ(texts[0].x, 205.0f + 10.0f + 4.0f);
    EXPECT_FLOAT_EQ(texts[0].y, -(171.0f + 4.0f + 3.5f));
}

TEST_F(HubTextTest, texts_are_rebuilt_only_when_they_change_or_their_entities_are_gone)
{
    start("menu03");
    world().insert_resource(hub_test_font());
    reset_hub_state(world(), "menu03");
    test::step(*app);
    // The entities serve as an identity check, since a rebuild would give new ones even for the
    // same texts.
    const auto first = world().query<const HubText>().entities();
    ASSERT_EQ(first.size(), 36u);
    // Counting the images as well would reveal pictures that are rendered again and pile up.
    const size_t images = world().resource<Assets<Image>>().len();
    test::step(*app, 3);
    EXPECT_EQ(world().query<const HubText>().entities(), first) << "an unchanged list spawns nothing";
    EXPECT_EQ(world().resource<Assets<Image>>().len(), images);

    // Leaving the scene removes them; the same list comes back.
    despawn_scene_entities(world());
    // Applies the queued commands before the texts are counted.
    world().flush_commands();
    EXPECT_EQ(world().query<const HubText>().count(), 0u);
    // The list itself has not changed, so comparing lists is not enough here; the missing entities
    // have to trigger the rebuild.
    test::step(*app);
    EXPECT_EQ(world().query<const HubText>().count(), 36u);

    // One changed value must still leave 36 texts: the new ones replace the old and are not added
    // to them.
    hub().user_stats[3].area_percent[0] = 40;
    test::step(*app);
    const auto after = world().query<const HubText>().entities();
    EXPECT_EQ(after.size(), 36u);
    for (const Entity e : first) EXPECT_FALSE(world().is_alive(e));

    reset_hub_state(world(), "world01");
    test::step(*app);
    EXPECT_EQ(world().query<const HubText>().count(), 0u) << "no texts outside the menu and load scenes";
}

TEST_F(HubTextTest, a_completed_area_shows_two_centred_lines)
{
    start("kfload01");
    world().insert_resource(hub_test_font());
    SceneTexts texts;
    texts.scene = {"AB", "unused"};
    // Index 28, the last of the 29 entries, holds the upper line. The lower line is the first
    // entry of the scene's own texts.
    texts.generic.assign(29, "");
    texts.generic[28] = "ABC";
    world().insert_resource(texts);
    // The flags are set by hand, so the test needs neither a finished area nor an activation.
    hub().in_load_scene = true;
    hub().area_completed = true;
    hub_text_system(world());
    auto lines = shown();
    ASSERT_EQ(lines.size(), 2u);
    // "ABC" is 12 x 6 in set 1: left edge (640 - 12) / 2 = 314.
    EXPECT_EQ(lines[0].w, 12u);
    EXPECT_FLOAT_EQ(lines[0].x, 314.0f + 6.0f);
    EXPECT_FLOAT_EQ(lines[0].y, -(216.0f + 3.0f));
    // Both lines are centred on x 320 whatever their width: "AB" is 8 pixels wide, so its left
    // edge is (640 - 8) / 2 = 316.
    EXPECT_FLOAT_EQ(lines[1].x, 316.0f + 4.0f);
    EXPECT_FLOAT_EQ(lines[1].y, -(245.0f + 3.0f));

    // Twenty generic lines: only the scene's own line is drawn.
    world().resource<SceneTexts>().generic.resize(20);
    // Index 28 is now past the end of the table, which has to give an empty text and not a read
    // out of bounds.
    hub_text_system(world());
    lines = shown();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].y, -(245.0f + 3.0f));

    // Without the tables neither line has text.
    world().remove_resource<SceneTexts>();
    hub_text_system(world());
    EXPECT_TRUE(shown().empty());
    // Both items are still listed, with nothing to draw for them.
    EXPECT_EQ(world().resource<const HubTextsShown>().items.size(), 2u);
}

TEST_F(HubTextTest, a_text_the_font_cannot_draw_is_skipped)
{
    start("menu03");
    world().insert_resource(GameFont{});  // no glyph sets: nothing renders
    reset_hub_state(world(), "menu03");
    hub_text_system(world());
    EXPECT_TRUE(shown().empty());
    // The list is recorded even when no picture could be made from it.
    EXPECT_EQ(world().resource<const HubTextsShown>().items.size(), 36u);
}

}  // namespace
}  // namespace vask
