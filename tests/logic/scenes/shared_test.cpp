/*
 * Checks helpers for scenes: ending a puzzle or one of its stages, finding free slots, sorting
 * actor output between scene and engine, stacking objects by depth, scrolling and filtering
 * objects. The puzzle tests walk tables of modes and rounds: puzzle_finish raises the round and
 * sets round_over when a level is completed, and finish_puzzle_stage clears that flag again and
 * moves on. The actor tests lend the fake host a world by moving it in and read it back from
 * host.world, where the helper has to return it.
 */
#include "logic/scenes/shared.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/actors/players/play.hpp"
#include "logic/base.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// A puzzle whose own on_lose must not be what puzzle_finish runs.
class PuzzleScene : public DefaultScene {
public:
    using DefaultScene::DefaultScene;
    void on_lose(EngineHost&) override { ++own_losses; }
    int own_losses = 0;
};

TEST(SharedPuzzle, finish_completes_a_level_unless_a_game_with_lives_is_lost)
{
    struct Case {
        SceneMode mode;
        bool won;
        bool script;
        int16_t round;  // before
        int16_t lives, round_after;
        bool game_over;
        float end_time;
    };
    // Losing takes the 2 lives to 0 even where the round still counts as completed, as in Rounds
    // mode. A completed round goes up by one and shows a popup; a lost game in the other modes
    // keeps round 1 and sets game_over.
    for (const Case& c : {
             Case{SceneMode::Lives, true, false, 0, 2, 1, false, 0},
             {SceneMode::Rounds, false, false, 0, 0, 1, false, 0},   // a given-up puzzle still moves on
             {SceneMode::Rounds, true, false, -3, 2, -2, false, 0},  // a negative level awards the first item
             {SceneMode::Lives, false, false, 1, 0, 1, true, 2.5f},
             {SceneMode::Lives, false, true, 1, 0, 1, true, 0},
             {SceneMode::None, false, false, 1, 0, 1, true, 0},
         }) {
        FakeHost host;
        host.number_generic_lines();
        PuzzleScene scene{new_scene_base(3, 1)};
        SceneBase& b = scene.b();
        b.mode = c.mode;
        b.lives = 2;
        b.round = c.round;
        b.item_slots = {4, 5};
        host.script_is_running = c.script;
        puzzle_finish(scene, host, c.won);
        const std::string what = fmt::format("mode {} won {} script {}", static_cast<int>(c.mode), c.won, c.script);
        EXPECT_EQ(b.lives, c.lives) << what;
        EXPECT_EQ(b.round, c.round_after) << what;
        EXPECT_EQ(b.round_over, !c.game_over) << what;
        EXPECT_EQ(b.game_over, c.game_over) << what;
        EXPECT_EQ(b.end_time, c.end_time) << what;
        EXPECT_EQ(host.bars_half_requested, c.end_time != 0) << what;
        EXPECT_EQ(host.popups.size(), c.game_over ? 0u : 1u) << what;
        if (!c.game_over) {
            // Round 0 and round -3 both award item_slots[0], which is 4, so a negative round must
            // not be used as an index.
            EXPECT_EQ(host.popups[0].item, 4) << what;
        }
        EXPECT_EQ(scene.own_losses, 0);
    }

    FakeHost host;
    PuzzleScene scene{new_scene_base(3, 1)};
    // Once the result is recorded the finish does nothing: the round and the flag stay as they
    // are, and the host gets no call.
    scene.b().result_recorded = true;
    scene.b().item_slots = {4};
    puzzle_finish(scene, host, true);
    EXPECT_EQ(scene.b().round, 0);
    EXPECT_FALSE(scene.b().round_over);
    EXPECT_TRUE(host.calls.empty());
}

TEST(SharedPuzzle, a_finished_stage_closes_the_bars_or_ends_the_game_after_the_third)
{
    struct Case {
        int16_t round;
        bool story;
        Trace steps;  // bars and flow requests
        bool recorded;
    };
    // Rounds 1 and 2 close the bars, round 3 queues the next scene and records the result, and
    // rounds 0 and 4 request nothing. In round 3 the story flag picks between the two names passed
    // in: trans2 with the first, trans3 with the second.
    for (const Case& c : {
             Case{0, false, {}, false},
             {1, false, {"request_bars_close()"}, false},
             {2, true, {"request_bars_close()"}, false},
             {3, false, {"queue_flow_step(script trans3 bcload01)"}, true},
             {3, true, {"queue_flow_step(script trans2 bctrivt01)"}, true},
             {4, false, {}, false},
         }) {
        FakeHost host;
        host.number_generic_lines();
        host.set_story(c.story);
        const ObjectId item = host.add_object({.name = "gadget3"});
        SceneBase b = new_scene_base(2, 1);
        b.mode = SceneMode::Rounds;
        b.round = c.round;
        b.round_over = true;
        b.item_object = item;
        EXPECT_EQ(level_three_finished(b), c.round == 3);
        finish_puzzle_stage(b, host, "bctrivt01", "bcload01");
        EXPECT_FALSE(b.round_over);
        EXPECT_EQ(b.item_object, std::nullopt);
        EXPECT_TRUE(host.object(item)->hidden);
        EXPECT_EQ(host.trace_of({"request_bars_close", "queue_flow_step"}), c.steps) << c.round;
        EXPECT_EQ(b.result_recorded, c.recorded) << c.round;
        EXPECT_EQ(host.progress_block.areas[2].completed[1], c.recorded ? 1 : 0);
    }
}

TEST(SharedPuzzle, free_item_slots_start_at_the_offset_and_wrap)
{
    std::array<int16_t, 15> flags{};
    // flags is captured by reference, so the flags set further down count in the later calls.
    // first and end bound the steps from start, end excluded, and the steps wrap round the 15
    // slots.
    const auto slots = [&](int16_t start, int32_t first = 0, int32_t end = 15) {
        return free_item_slots(start, flags, first, end);
    };
    EXPECT_EQ(slots(14), (std::vector<size_t>{14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(slots(-4), slots(0));
    flags[0] = flags[3] = flags[14] = 1;
    EXPECT_EQ(slots(13), (std::vector<size_t>{13, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Steps 0 to 2 from slot 2 reach 2, 3 and 4, of which 3 is taken. In the next line steps -2 to
    // 0 from slot 0 reach 13, 14 and 0, and the last two are taken.
    EXPECT_EQ(slots(2, 0, 3), (std::vector<size_t>{2, 4}));
    EXPECT_EQ(slots(0, -2, 1), (std::vector<size_t>{13}));  // positions before 0 wrap, never index outside
    EXPECT_TRUE(slots(5, 3, 3).empty());
}

TEST(SharedScene, draining_takes_the_scenes_entries_and_leaves_the_engines_in_order)
{
    ActorWorld world;
    world.output = {
        {ActorOutput::ActorEvent{"walk", 0}},
        {ActorOutput::AnimEnded{"qj", "jump", 0}},
        {ActorOutput::Robot{2, RobotCall{RobotCall::VrillsHit{}}}},
        {ActorOutput::Arrived{1, WalkTarget::of_object(5)}},
        {ActorOutput::Player{0, PlayerCall{PlayerCall::Win{}}}},
        {ActorOutput::ApproachStarted{3}},
        {ActorOutput::AnimEnded{"bot", "death", 2}},
    };
    FakeHost host;
    host.world = std::move(world);
    const std::vector<ActorOutput> taken = drain_actor_outputs(host);
    std::vector<int> kinds, left;
    for (const ActorOutput& o : taken) kinds.push_back(o.kind());
    for (const ActorOutput& o : host.world->output) left.push_back(o.kind());
    // 41 is AnimEnded, 46 Robot and 47 Player; the engine keeps 42 ActorEvent, 43 Arrived and 44
    // ApproachStarted. Both sides keep their queue order, so the last one taken is the bot's
    // animation.
    EXPECT_EQ(kinds, (std::vector<int>{41, 46, 47, 41}));
    EXPECT_EQ(std::get<ActorOutput::AnimEnded>(taken[3].value).actor, "bot");
    EXPECT_EQ(left, (std::vector<int>{42, 43, 44}));

    FakeHost empty;
    EXPECT_TRUE(drain_actor_outputs(empty).empty());
    EXPECT_EQ(empty.trace(), Trace{"take_actor_world()"});
}

TEST(SharedScene, powerup_boxes_and_props_stack_by_their_screen_height)
{
    FakeHost host;
    host.view = ViewOffset{0, -40};
    const auto box = [&](std::string tag, ObjectRect bounds, bool hidden = false) {
        return host.add_object({.name = tag, .tag = tag, .hidden = hidden, .bounds = bounds, .z = 99});
    };
    const ObjectId prup = box("PRUP", {10, 100, 20, 31});
    const ObjectId prup_small = box("prup", {0, 0.5f, 5, 5.9f});
    const ObjectId prop = box("prop", {0, 50, 10, 20.7f});
    const ObjectId prop_caps = box("Prop", {0, 60, 10, 10});
    const ObjectId hidden = box("PROP", {0, 60, 10, 10}, true);
    const ObjectId robot = box("BBOT", {0, 60, 10, 10});
    const ObjectId boundless = host.add_object({.name = "p", .tag = "PROP", .z = 99});
    update_flagged_scene_objects(host);
    // Heights are cut to whole numbers before use: 31 / 2 counts as 15, so 100 + 15 - 40 gives
    // -75, and 20.7 counts as 20. Tags match in either case, and 99 marks the objects left alone.
    EXPECT_EQ(host.object(prup)->z, -75.0f);       // middle: 100 + 31 / 2 - 40
    EXPECT_EQ(host.object(prup_small)->z, 37.5f);  // 0.5 + 5 / 2 - 40
    EXPECT_EQ(host.object(prop)->z, -30.0f);       // lower edge: 50 + 20 - 40
    EXPECT_EQ(host.object(prop_caps)->z, -30.0f);
    for (ObjectId unchanged : {hidden, robot, boundless}) EXPECT_EQ(host.object(unchanged)->z, 99.0f);
}

struct Scroll : ::testing::Test {
    Scroll()
    {
        host.view = ViewOffset{-30, -12};
        b.has_players = true;
        b.effect_time = 500;
        b.effect_x = 100;
        b.effect_y = 50;
        // Slot 3 is in use and slot 7 is free but still names a sprite, so a scroll that ignored
        // the slot's first value would move the wrong one too.
        b.effects[3] = EffectSlot{1, *host.spawn_sprite("sparky1", 10, 20, 0)};
        b.effects[7] = EffectSlot{0, *host.spawn_sprite("sparky2", 10, 20, 0)};
        b.float_time = 1;
        b.float_points = 20;
        b.float_x = 300;
        b.float_y = 32767;
    }

    FakeHost host;
    SceneBase b = new_scene_base(0, 2);

    void expect_scene_moved()
    {
        EXPECT_EQ(host.object(b.effects[3].object)->bounds->x, 13.0f);
        EXPECT_EQ(host.object(b.effects[3].object)->bounds->y, 24.0f);
        EXPECT_EQ(host.object(b.effects[7].object)->bounds->x, 10.0f);  // a free slot's leftover stays
        EXPECT_EQ(b.effect_x, 103.0f);
        EXPECT_EQ(b.float_x, 303);
        // 32767 + 4 passes the 16-bit limit and comes out as 32771 - 65536 = -32765.
        EXPECT_EQ(b.float_y, -32765);  // the standard scroll wraps
        EXPECT_EQ(host.count("point_hook"), 0u);
        EXPECT_TRUE(b.has_players);
    }
};

TEST_F(Scroll, the_players_move_once_with_the_view_and_the_effects_follow)
{
    ActorWorld world;
    Actor climber = new_actor(false, "PLAY", "qj");
    climber.mode = 1;
    climber.position.y = 100;
    set_actor_controller(climber, std::make_unique<PlayController>());
    world.actors.push_back(std::move(climber));
    Actor bystander = new_actor(false, "CHAR", "glimp");
    bystander.position.y = 100;
    world.actors.push_back(std::move(bystander));
    host.world = std::move(world);

    scroll_scene_with_players(b, host, 3, 4);
    ASSERT_TRUE(host.world);
    // The player goes up by the 4 pixels while the effects go down by 4; 92 would mean it had been
    // moved twice. The bystander has no controller and stays, and the world takes over the view as
    // its scroll.
    EXPECT_EQ(host.world->actors[0].position.y, 96.0f);
    EXPECT_EQ(host.world->actors[1].position.y, 100.0f);
    EXPECT_EQ(host.world->scroll, (std::array<float, 2>{-30, -12}));
    expect_scene_moved();
}

TEST_F(Scroll, without_an_actor_world_only_the_scene_moves)
{
    scroll_scene_with_players(b, host, 3, 4);
    EXPECT_FALSE(host.world);
    expect_scene_moved();
}

TEST(SharedScene, only_shown_objects_with_the_first_state_flag_are_kept)
{
    const auto info = [](std::string name, bool state_two, bool state_one, bool hidden) {
        ObjectInfo o;
        o.name = std::move(name);
        o.state_two = state_two;
        o.state_one = state_one;
        o.hidden = hidden;
        return o;
    };
    // state_two is the flag that decides: b has just state_one and goes, c has state_two but is
    // hidden and goes, and e stays with both. The filter works in place and keeps the order.
    std::vector<ObjectInfo> objects = {info("a", true, false, false), info("b", false, true, false),
                                       info("c", true, false, true), info("d", false, false, false),
                                       info("e", true, true, false)};
    retain_flagged_objects(objects);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].name, "a");
    EXPECT_EQ(objects[1].name, "e");
}

}  // namespace
}  // namespace vask
