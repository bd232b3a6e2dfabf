/*
 * Tests the helpers that player kinds share: dispatch from the world to a player's hooks, and the
 * functions for voices, lives, pick-ups, object boxes, the walk mask and walking. The dispatch
 * tests put several kinds in one world and check which rows react and which are refused. The
 * pick-up and object tests need no player and work on a bare FakeHost, with an ActorWorld where
 * calls are queued. The walking tests call the movement functions directly on a LABP actor,
 * without running frames, so each result belongs to one call.
 */
#include "logic/actors/players/services.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/players/kelp.hpp"
#include "logic/actors/players/play.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::PlayerWorld;

// ---- dispatch -----------------------------------------------------------------------------

TEST(PlayerDispatch, reaches_every_player_kind_and_refuses_other_controllers_and_stale_rows)
{
    PlayerWorld t("PLAY", 0, {100, 100, 0});
    // The fixture's own player is row 0 and these four become rows 1 to 4, which is the range the
    // loop below covers. The robot and the character come after them.
    for (const char* tag : {"KELP", "ZRPL", "DGPL", "LABP"}) t.add(tag, 0, {100, 100, 0});
    const size_t robot = t.add_robot("CBOT", {0, 0, 0});
    const size_t character = test::add_char(t.w, "bob");
    for (size_t row = 0; row < 5; ++row) {
        // player_hooks gives null for a controller that is not a player's, so this must hold
        // before the result is used below.
        ASSERT_NE(player_hooks(*t.w.actors[row].controller), nullptr) << t.w.actors[row].tag;
        EXPECT_TRUE(actor_player_halt(t.w, t.host, row)) << t.w.actors[row].tag;
        EXPECT_TRUE(actor_controller_call(t.w, row, true, false));
        EXPECT_TRUE(player_hooks(*t.w.actors[row].controller)->player_state().up_held);
    }
    // A controller of another sort, an actor without player hooks and a row past the end must all
    // be refused in the same way, by returning false.
    for (size_t row : {robot, character, size_t{99}}) {
        EXPECT_FALSE(actor_player_halt(t.w, t.host, row));
        EXPECT_FALSE(actor_player_steer_to(t.w, t.host, row, 1, 2));
        EXPECT_FALSE(actor_controller_call(t.w, row, true, true));
    }
    // A nested call on a player whose controller is out for a call finds no hooks.
    with_controller(t.w, 0, [&](Controller*) { EXPECT_FALSE(actor_player_action_key(t.w, t.host, 0)); });
    EXPECT_NE(t.w.actors[0].controller, nullptr) << "the controller goes back after the call";
}

TEST(PlayerDispatch, clicks_move_the_target_only_with_both_coordinates_not_negative)
{
    // A KELP chopper answers every click by starting to climb, so the hook call shows.
    PlayerWorld t("KELP", 2, {400, 200, 0});
    auto& k = t.kind<KelpController>();
    player_click_at(t.w, t.host, InputEvent{-1, 50, 0, 0});
    // (320, 240) is the target from before the click. One negative coordinate blocks both, so the
    // valid 50 is not taken either.
    EXPECT_EQ(k.player.target_x, 320);
    EXPECT_EQ(k.player.target_y, 240);
    EXPECT_TRUE(k.climbing) << "the hook still runs";
    player_click_at(t.w, t.host, InputEvent{12, 34, 0, 0});
    EXPECT_EQ(k.player.target_x, 12);
    EXPECT_EQ(k.player.target_y, 34);
    player_steer_to(t.w, t.host, 500, 60);
    EXPECT_EQ(k.player.target_x, 500);
    EXPECT_EQ(k.player.target_y, 60);

    t.w.player.reset();
    player_steer_to(t.w, t.host, 1, 1);
    EXPECT_EQ(k.player.target_x, 500) << "no player, nothing happens";
}

TEST(PlayerDispatch, scrolls_reach_every_player_actor_and_only_move_a_climbing_play_player)
{
    PlayerWorld t("PLAY", 1, {100, 300, 0});
    const size_t roper = t.add("PLAY", 2, {100, 300, 0});
    const size_t rower = t.add("KELP", 1, {100, 300, 0});
    t.w.player.reset();  // scrolls do not depend on the focus
    // Scrolling is subtracted from the position: the wall climber goes from 300 to 290 by dy
    // alone, the rope climber stays, and the boat goes from 100 to 93 by dx.
    scroll_players(t.w, t.host, 7.0f, 10.0f);
    EXPECT_EQ(t.a().position.y, 290.0f);
    EXPECT_EQ(t.a().position.x, 100.0f) << "the climber ignores dx";
    EXPECT_EQ(t.w.actors[roper].position.y, 300.0f);
    EXPECT_EQ(t.w.actors[rower].position.x, 93.0f) << "the boat moves with the view";
}

TEST(PlayerDispatch, setup_stores_whether_the_scene_has_a_logic_before_the_kind_runs_its_own)
{
    PlayerWorld t("DGPL", 0, {100, 100, 0});
    // Moves him away from where he was created, so that a start that was kept, 100, differs from
    // one that was taken again, 250.
    t.a().position = {250, 260, 0};
    t.w.scene_state.scripts_enabled = false;
    setup_players(t.w, t.host, false);
    auto& d = t.kind<DgplController>();
    EXPECT_FALSE(d.player.has_scene_logic);
    EXPECT_EQ(d.start_x, 100.0f) << "without a scene logic the start stays";
    // The flag must be stored before the kind's own setup reads it. In the other order this call
    // would still see false from the first setup and leave the start at 100.
    setup_players(t.w, t.host, true);
    EXPECT_EQ(d.start_x, 250.0f);
    EXPECT_EQ(d.start_y, 260.0f);
}

TEST(ActorRows, a_row_past_the_actors_is_refused_by_the_calls_that_take_rows_from_outside)
{
    PlayerWorld t("PLAY", 0, {100, 100, 0});
    // The world has a single actor, so row 7 does not exist. None of these calls may touch the
    // host or queue output, and reading a field gives 0.
    const size_t stale = 7;
    set_actor_pending_name(t.w, stale, "models\\people\\qj\\x_model");
    start_actor_anim(t.w, t.host, stale, "walk", 0);
    actor_go_idle(t.w, t.host, stale);
    switch_footsteps(t.w, t.host, stale, 1);
    post_anim_ended(t.w, stale, "walk");
    post_actor_event(t.w, t.host, stale, "walk");
    EXPECT_FALSE(set_actor_field(t.w, stale, 572, 0.0f));
    EXPECT_TRUE(t.w.output.empty());
    EXPECT_TRUE(t.host.calls.empty());
    EXPECT_EQ(actor_controller_field(t.w, stale, 1022), 0.0f);
}

// ---- voices, calls, pick-ups ---------------------------------------------------------------

TEST(PlayerVoices, variants_are_numbered_from_one_and_remembered)
{
    FakeHost host;
    std::string voice;
    // With a single variant, whatever random number comes up must lead to number 1.
    for (int i = 0; i < 5; ++i) {
        play_random_variant(voice, host, "qjpain", 1, "qj");
        EXPECT_EQ(voice, "qjpain1");
    }
    // The 7 is brought into the range of the variants and ends as the third one, written with two
    // digits in this set of names.
    host.random_queue = {7};
    play_pain_voice_variant(voice, host);
    EXPECT_EQ(voice, "porvicpain03");
    EXPECT_TRUE(voice_playing(voice, host));
    host.stop_sound(voice);
    EXPECT_FALSE(voice_playing(voice, host));
    // An empty name means that no voice was started, which counts as not playing.
    EXPECT_FALSE(voice_playing("", host));
}

TEST(PlayerLives, a_lost_life_is_queued_and_taken_from_the_world)
{
    ActorWorld w;
    w.scene_state.lives = 2;
    // The result tells whether the last life is gone: false at 2 to 1, true at 1 to 0. LoseLife is
    // queued both times.
    EXPECT_FALSE(lose_player_life(w, 0));
    EXPECT_TRUE(lose_player_life(w, 0));
    EXPECT_EQ(w.scene_state.lives, 0);
    EXPECT_EQ(call_names(w), (std::vector<std::string>{"LoseLife", "LoseLife"}));
}

TEST(PlayerPickUps, items_are_collected_once_and_only_with_an_item_number_below_15)
{
    struct Case {
        std::optional<uint16_t> number;
        bool owned;
        std::vector<std::string> calls;
    };
    // An item below 15 that is not yet owned queues Collect; an owned one, number 15 or no number
    // queues only the emitter. The box's centre in whole numbers is (20, 30), and the scroll of
    // -5.7 counts as -5, which gives the emitter x of 15.
    const std::vector<Case> cases = {
        {3, false, {"Emitter { x: 15, y: 30, colour: 0 }", "Collect(3)"}},
        {3, true, {"Emitter { x: 15, y: 30, colour: 0 }"}},
        {15, false, {"Emitter { x: 15, y: 30, colour: 0 }"}},
        {std::nullopt, false, {"Emitter { x: 15, y: 30, colour: 0 }"}},
    };
    for (const Case& c : cases) {
        FakeHost host;
        ActorWorld w;
        w.scroll = {-5.7f, 0.0f};
        const ObjectId id = host.add_object({.tag = "GADG", .number = c.number});
        // Flags are touched only for numbers below 15, the same limit the pick-up uses. Area 2 is
        // the one passed as the last argument of the call.
        if (c.number && *c.number < 15) host.progress_block.areas[2].item_flags[*c.number] = c.owned ? 1 : 0;
        pick_up_item(w, host, 0, host.object(id)->info(), ObjectBox{10, 20, 31, 41}, 2);
        EXPECT_EQ(call_names(w), c.calls);
        // The object is hidden with a single command in every case, even when nothing is
        // collected, so it cannot be picked up again.
        EXPECT_TRUE(host.object(id)->hidden);
        EXPECT_EQ(host.count("object_command"), 1u);
        if (c.number && *c.number < 15) {
            EXPECT_EQ(host.progress_block.areas[2].item_flags[*c.number], 1);
        }
    }
}

TEST(PlayerPickUps, a_powerup_raises_its_number_as_the_kind_and_hides)
{
    FakeHost host;
    ActorWorld w;
    const ObjectId id = host.add_object({.tag = "PRUP", .number = 4});
    pick_up_powerup(w, host, 0, host.object(id)->info(), ObjectBox{0, 0, 10, 10});
    EXPECT_EQ(call_names(w), (std::vector<std::string>{"Emitter { x: 5, y: 5, colour: 1 }", "PowerUp(4)"}));
    EXPECT_TRUE(host.object(id)->hidden);
}

TEST(PlayerObjects, tagged_objects_need_bounds_and_are_saturated_to_16_bits)
{
    FakeHost host;
    // The tag matches without regard to case but only as a whole, so ROPES is left out. The edges
    // 40000 and 40010 both become 32767, and -40000 and -39990 both become -32768, instead of
    // wrapping around.
    host.add_object({.name = "a", .tag = "rope", .bounds = ObjectRect{40000, -40000, 10, 10}});
    host.add_object({.name = "b", .tag = "ROPE"});
    host.add_object({.name = "c", .tag = "ROPES", .bounds = ObjectRect{0, 0, 1, 1}});
    const auto ropes = collect_tagged_objects(host, "ROPE");
    ASSERT_EQ(ropes.size(), 1u);
    EXPECT_EQ(ropes[0].info.name, "a");
    EXPECT_EQ(ropes[0].rect, (ObjectBox{32767, -32768, 32767, -32768}));
    EXPECT_FALSE(object_rect(host, host.object_named("b")->info()));
}

TEST(PlayerObjects, unblocking_clears_mask_cells_under_the_rectangle_inside_the_mask)
{
    ActorWorld w;
    w.mask_width = 8;
    w.mask_height = 6;
    w.walk_mask = std::vector<uint8_t>(48, 1);
    // The box reaches past the mask on the left and at the bottom. It is cut to columns 0 to 3, as
    // 35 / 10 is 3, and rows 1 to 5, which makes 4 * 5 = 20 cells.
    unblock_walk_rect(w, ObjectBox{-5, 15, 35, 200});
    int cleared = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool inside = c <= 3 && r >= 1;
            EXPECT_EQ((*w.walk_mask)[r * 8 + c], inside ? 0 : 1) << c << "," << r;
            cleared += inside;
        }
    EXPECT_EQ(cleared, 20);
    w.walk_mask = std::vector<uint8_t>(48, 1);
    // The right edge lies left of the left edge, so there is nothing to clear; the edges must not
    // be swapped.
    unblock_walk_rect(w, ObjectBox{50, 0, 30, 10});  // empty across
    EXPECT_EQ(std::count(w.walk_mask->begin(), w.walk_mask->end(), 0), 0);
}

// ---- free movement ---------------------------------------------------------------------

TEST(PlayerWalkToPoint, starts_running_from_25_pixels_and_refuses_a_repeated_point)
{
    PlayerWorld t("LABP", 0, {100, 100, 0});  // centre (175, 175)
    auto& kind = *t.a().controller;
    // A point 24 pixels from the centre is too near to start a walk, while 25 is enough.
    EXPECT_FALSE(walk_to_point(t.w, t.host, t.row, 175 + 24, 175, false, kind));
    EXPECT_FALSE(t.a().walker_walking);
    EXPECT_TRUE(walk_to_point(t.w, t.host, t.row, 175, 175 + 25, false, kind));
    EXPECT_EQ(t.anim(), "run");
    EXPECT_TRUE(t.a().walker_walking && t.a().walker_fast && t.a().feet_centred);
    EXPECT_EQ(t.a().waypoint, (Vec3{175, 200, 0}));
    // This point is about 26.6 pixels from the centre, far enough to walk to. It is refused only
    // because it lies 9 pixels from the current way point.
    EXPECT_FALSE(walk_to_point(t.w, t.host, t.row, 175 + 9, 200, true, kind)) << "within 10 of the way point";
    t.w.scroll = {-100, 0};  // the pointer is in screen space
    // The pointer's 100 minus the scroll of -100 gives 200 in the world, exactly 25 from the
    // centre at 175.
    EXPECT_TRUE(walk_to_point(t.w, t.host, t.row, 100, 175, true, kind));
    EXPECT_EQ(t.a().waypoint.x, 200.0f);
}

TEST(PlayerWalkToPoint, sets_the_shortest_turn_toward_the_point_unless_below_the_turn_speed)
{
    struct Case {
        int32_t dx, dy;
        uint16_t heading;  // facing along -x is heading 0
        int16_t turn;
    };
    // A full turn is 16384. From heading 0 to 12288 the difference wraps to -4096, so the turn
    // goes the short way round. From 16383 to 0 it is a single unit, less than the turn speed, and
    // is left at 0.
    const Case cases[] = {
        {-100, 0, 0, 0},        // straight ahead
        {100, 0, 0, 8192},      // behind: half a turn
        {0, -100, 0, -4096},    // up the screen is heading 12288
        {0, 100, 0, 4096},      // down the screen
        {-100, 0, 16383, 0},    // one step off: below the turn speed
        {0, -100, 4096, 8192},  // behind, facing down
    };
    for (const Case& c : cases) {
        PlayerWorld t("LABP", 0, {100, 100, 0});
        t.a().heading = c.heading;
        ASSERT_TRUE(walk_to_point(t.w, t.host, t.row, 175 + c.dx, 175 + c.dy, false, *t.a().controller));
        EXPECT_EQ(std::abs(t.a().walker_turn), std::abs(c.turn)) << c.dx << "," << c.dy << " from " << c.heading;
        // Both directions are equally short for half a turn, so only its size is fixed and the
        // sign is left open.
        if (std::abs(c.turn) != 8192) {
            EXPECT_EQ(t.a().walker_turn, c.turn);
        }
    }
}

TEST(PlayerSlidingMove, keeps_to_the_side_it_found_free_and_stays_when_none_is)
{
    // Heading 0 faces -x: a deviation of +d puts the probe below the centre, -d above it.
    const BlockedTest only_below = [](const ActorWorld&, float, float py, float, float cy) { return py <= cy + 1; };
    const BlockedTest only_above = [](const ActorWorld&, float, float py, float, float cy) { return py >= cy - 1; };
    struct Case {
        int16_t side;
        const BlockedTest* test;
        int16_t side_after;
        bool moved;
    };
    // Side -1 tries both sides and keeps the one that is free, 0 for below and 1 for above. Once a
    // side is chosen only that one is tried, so a blocked side 0 stays put although above is free.
    const Case cases[] = {
        {-1, &only_below, 0, true}, {-1, &only_above, 1, true}, {0, &only_below, 0, true},
        {0, &only_above, 0, false}, {1, &only_below, 1, false}, {1, &only_above, 1, true},
    };
    for (const Case& c : cases) {
        PlayerWorld t("LABP", 0, {100, 100, 0});
        // Starts with leftover fractions of a step, so that their reset on a blocked move can be
        // seen; a move that succeeds is not checked for them.
        t.a().step_carry = {0.5f, 0.5f};
        // A copy, because the call writes the side it settles on back into this variable.
        int16_t side = c.side;
        move_forward_sliding(t.w, t.row, 4.0f, 25.0f, side, *c.test);
        EXPECT_EQ(side, c.side_after) << "from side " << c.side;
        EXPECT_EQ(t.a().position != (Vec3{100, 100, 0}), c.moved) << "from side " << c.side;
        EXPECT_EQ(t.a().heading, 0) << "the heading never changes";
        if (!c.moved) {
            EXPECT_EQ(t.a().step_carry, (std::array<float, 2>{0, 0}));
        }
    }
}

}  // namespace
}  // namespace vask
