/*
 * Plays the dressing puzzle against a fake host and checks its state, call trace and objects.
 * Dressing builds the host's objects first; enter() then queues the random draws that fix which
 * piece lies in which slot and the order of the outfits. An outfit runs through Start, ToScreen,
 * Dressing, WalkingOut, TurningFront and Posing, pushed on by frames, walk ends and drops, so the
 * helpers have to be called in that order. The tests report the end of a walk and clear the
 * playing and turning flags by hand.
 */
#include "logic/scenes/kfpuzb01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "tests/logic/scenes/sprite_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Each row holds the three pieces of one outfit, indexed by the outfit number: outfit 1 wants
// pieces 12, 13 and 14, and piece 5 belongs to outfit 4. The fifteen numbers occur once each, so a
// piece fits one outfit.
constexpr std::array<std::array<int16_t, 3>, 5> kPieces = {
    {{0, 1, 2}, {12, 13, 14}, {6, 7, 8}, {9, 10, 11}, {3, 4, 5}}};

// The dressing scene with fifteen 30-pixel pieces, the character, the
// screen and its four animations.
struct Dressing {
    explicit Dressing(float width = 30)
    {
        host.number_generic_lines();
        host.scene = "kfpuzb01";
        host.scene_lines = {"wanted:", "outfit 0", "outfit 1", "outfit 2", "outfit 3", "outfit 4"};
        // Names count from 1 and the array from 0, so pieces[5] is gear6. Fifteen pieces of the
        // default width take 450 pixels; a width of 50 makes 750, which overflows the tray.
        for (int i = 1; i <= 15; ++i)
            pieces[i - 1] = host.add_object({.name = fmt::format("gear{}", i), .bounds = ObjectRect{0, 0, width, 40}});
        character = host.add_object({.name = "qj", .position = LogicPos3{}});
        for (const char* n : {"screen", "arrowleft", "arrowright"}) host.add_object({.name = n});
        for (const char* n : {"enter", "change", "exit", "idle"}) host.add_object({.name = n, .hidden = true});
    }

    SpriteHost host;
    DressingPuzzle scene;
    // Both references point into scene, so scene has to be declared before them, and a copy of a
    // Dressing would still refer to the original's scene.
    DressingPuzzleState& s = scene.state_mut();
    SceneBase& b = scene.base_mut();
    std::array<ObjectId, 15> pieces{};
    ObjectId character = 0;

    // Slot s holds piece s; the outfits come in the order 0, then `rest`.
    void enter(std::array<uint32_t, 4> rest = {1, 2, 3, 4})
    {
        // The scene draws from one queue, first for the fifteen slots and then for the outfits
        // after outfit 0, so the values must be queued in that order. rest should hold 1 to 4 once
        // each, because a repeat or a 0 is skipped and costs a further draw.
        for (uint32_t i = 0; i < 15; ++i) host.random_queue.push_back(i);
        for (uint32_t r : rest) host.random_queue.push_back(r);
        scene.enter(host);
        host.clear_calls();
    }
    FakeObject& named(std::string_view n) { return *host.object_named(n); }
    void frame(float dt = 16) { scene.update(host, dt); }
    void walked() { scene.anim_ended(host, "qj", "walk"); }
    // Drags piece n (slot n) and drops it at (x, y).
    void put_on(int16_t n, int32_t x = 400, int32_t y = 200)
    {
        // The press lands three pixels inside the corner of the piece, wherever the tray has put
        // it at the moment.
        const ObjectRect r = *host.object(pieces[static_cast<size_t>(n)])->bounds;
        scene.button_down(host, InputEvent{static_cast<int32_t>(r.x) + 3, static_cast<int32_t>(r.y) + 3, 0, 0});
        scene.button_up(host, InputEvent{x, y, 0, 0});
    }
    // Walks to the screen and behind it, ready for pieces.
    void to_screen()
    {
        clear_messages(b);
        // The frame starts the walk, and the reported walk end then leads from ToScreen to
        // Dressing. The message naming the wanted outfit appears on arrival and is cleared last.
        frame();
        walked();
        clear_messages(b);
    }
    // Puts on the wanted outfit and lets the pose run out.
    void dress()
    {
        to_screen();
        for (int16_t n : kPieces[scene.wanted_outfit()]) put_on(n);
        // The third right piece has sent the character out. This walk end starts the turn, and as
        // the fake character's turning flag is not set, the next frame goes straight to the pose.
        walked();
        frame();
        // At 16 ms a frame, 400 frames are 6.4 s, well over the 2.0 s pose, so the limit matters
        // only if the pose fails to end.
        for (int i = 0; i < 400 && s.dress_state == DressState::Posing; ++i) frame();
    }
};

struct DressingPuzzleTest : ::testing::Test, Dressing {};

TEST(DressingPuzzleOrder, outfit_zero_comes_first_and_the_others_in_a_random_order)
{
    struct Case {
        std::array<uint32_t, 4> draws;
        std::array<int16_t, 5> order;
    };
    Dressing a;
    a.host.random_queue = {};
    for (uint32_t i = 0; i < 15; ++i) a.host.random_queue.push_back(i);
    // Redraws of 0 and of outfits already drawn are skipped.
    for (uint32_t r : {5u, 3u, 8u, 4u, 0u, 1u, 2u}) a.host.random_queue.push_back(r);
    // Modulo 5 the draws are 0, 3, 3, 4, 0, 1, 2. Both zeros and the second 3 drop out, which
    // leaves 3, 4, 1, 2 behind the fixed outfit 0.
    a.scene.enter(a.host);
    EXPECT_EQ(a.s.outfit_order, (std::array<int16_t, 5>{0, 3, 4, 1, 2}));

    Dressing stuck;  // a source stuck on one value cannot hang the scene
    stuck.host.random_queue.assign(30000, 5);
    stuck.scene.enter(stuck.host);
    std::array<int16_t, 5> order = stuck.s.outfit_order;
    EXPECT_EQ(order[0], 0);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::array<int16_t, 5>{0, 1, 2, 3, 4}));
}

TEST_F(DressingPuzzleTest, one_outfit_from_the_walk_to_the_screen_to_the_pose)
{
    enter();
    EXPECT_EQ(host.object(pieces[0])->position, (LogicPos3{95, 396, 0}));
    frame();
    EXPECT_EQ(s.dress_state, DressState::ToScreen);
    EXPECT_EQ(host.trace_of({"char_walk_grid"}), Trace{fmt::format("char_walk_grid({}, 17, 12)", character)});
    put_on(0);
    EXPECT_EQ(s.placed[0], 0) << "no pieces before the character is behind the screen";

    // Walk ends of other actors and other animations of the character change nothing. The pair
    // accepted below is spelled QJ and Walk, so both names are matched without regard to case.
    scene.anim_ended(host, "bob", "walk");
    scene.anim_ended(host, "QJ", "idle1");
    EXPECT_EQ(s.dress_state, DressState::ToScreen);
    host.clear_calls();
    scene.anim_ended(host, "QJ", "Walk");
    EXPECT_EQ(s.dress_state, DressState::Dressing);
    EXPECT_EQ(host.object(character)->char_model, "");
    EXPECT_FALSE(named("enter").hidden);
    EXPECT_EQ(b.lines[1].text, "wanted:");
    EXPECT_EQ(b.lines[2].text, "outfit 0");
    EXPECT_EQ(b.message_time, 5000);
    EXPECT_EQ(host.trace_of({"char_walk_grid"}), Trace{fmt::format("char_walk_grid({}, 19, 12)", character)});

    // The idle loop follows the enter animation.
    clear_messages(b);
    frame();
    EXPECT_TRUE(named("idle").hidden);
    named("enter").anim_playing = false;
    frame();
    EXPECT_FALSE(named("idle").hidden);
    EXPECT_TRUE(named("enter").hidden);

    host.clear_calls();
    put_on(0);
    put_on(1);
    EXPECT_EQ(host.trace_of({"play_sound"}).size(), 6u);  // a click, a drop and a cheer each
    EXPECT_EQ(s.correct_pieces, 2);
    EXPECT_FALSE(named("change").hidden);
    EXPECT_TRUE(named("idle").hidden);
    put_on(2);
    EXPECT_EQ(s.dress_state, DressState::WalkingOut);
    EXPECT_EQ(host.object(character)->char_model, "models\\people\\qj\\outfitvd_model");
    EXPECT_FALSE(named("exit").hidden);
    EXPECT_EQ(host.trace_of({"char_walk_grid"}).back(), fmt::format("char_walk_grid({}, 9, 10)", character));
    EXPECT_TRUE(host.object(pieces[2])->hidden);

    walked();
    EXPECT_EQ(s.dress_state, DressState::TurningFront);
    EXPECT_EQ(host.trace_of({"char_turn_to"}), Trace{fmt::format("char_turn_to({}, 5461, 0)", character)});
    host.object(character)->turning = true;
    frame();
    EXPECT_EQ(s.dress_state, DressState::TurningFront);
    host.object(character)->turning = false;
    host.clear_calls();
    frame();
    EXPECT_EQ(s.dress_state, DressState::Posing);
    EXPECT_EQ(host.trace_of({"say_line", "play_char_anim"}),
              (Trace{"say_line(qjpatties, kfpuzb, qj)", fmt::format("play_char_anim({}, imback, 1)", character)}));
    int frames = 0;
    // 2000 ms at 100 ms a frame is 20 frames, and the check below allows 20 to 22. The cap of 1000
    // ends the loop if the pose does not run out.
    while (s.dress_state == DressState::Posing && frames < 1000) {
        frame(100);
        ++frames;
    }
    EXPECT_NEAR(frames, 21, 1) << "2.0 s of pose, then the next outfit";
    EXPECT_EQ(s.dress_state, DressState::Start);
    EXPECT_EQ(s.outfit_step, 1);
    EXPECT_EQ(s.correct_pieces, 0);
    for (const char* n : {"enter", "change", "exit", "idle"}) EXPECT_TRUE(named(n).hidden) << n;
}

TEST_F(DressingPuzzleTest, a_wrong_piece_comes_back_with_a_hint_and_a_drop_off_the_screen_silently)
{
    enter();
    to_screen();
    const LogicPos3 home = *host.object(pieces[5])->position;
    put_on(5);  // outfit 4's piece while outfit 0 is wanted
    EXPECT_EQ(s.placed[5], 0);
    const Trace sounds = host.trace_of({"play_sound"});
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[1], "play_sound(dropclothes, kfpuzb, false)");
    EXPECT_TRUE(sounds[2].starts_with("play_sound(H000"));
    EXPECT_EQ(b.lines[2].text, "outfit 0");
    EXPECT_EQ(host.object(pieces[5])->position, home);

    struct Case {
        int32_t x, y;
    };
    // Each point is outside on one side alone: left, right, top, bottom. Piece 0 belongs to the
    // wanted outfit, so it is the place that rejects it, with the click as the one sound.
    for (const Case& c : {Case{293, 100}, {595, 100}, {400, 22}, {400, 309}}) {
        host.clear_calls();
        put_on(0, c.x, c.y);
        EXPECT_EQ(host.trace_of({"play_sound"}), Trace{"play_sound(itemclick, kfpuzb, false)"}) << c.x << "," << c.y;
        EXPECT_EQ(s.placed[0], 0);
    }
    put_on(0, 294, 308);  // the corners of the screen area count
    EXPECT_EQ(s.placed[0], 1);
}

TEST_F(DressingPuzzleTest, five_outfits_end_the_game_with_the_last_one_in_variable_492)
{
    for (bool story : {true, false}) {
        // A new game is built for each story setting, as the first has used up its outfits. The
        // order is 0, 3, 1, 4, 2, so variable 492 ends as 2.
        Dressing t;
        t.host.set_story(story);
        t.enter({3, 1, 4, 2});
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(t.scene.finished());
            t.dress();
        }
        EXPECT_TRUE(t.scene.finished());
        EXPECT_EQ(t.s.dress_state, DressState::Done);
        EXPECT_EQ(t.host.read_var(492), 2);
        EXPECT_TRUE(t.b.result_recorded);
        EXPECT_EQ(t.host.flow_steps, Trace{story ? "script trans2 kfbgt01" : "script trans3 kfload01"});
        t.scene.on_win(t.host);
        EXPECT_EQ(t.host.flow_steps.size(), 1u);
    }
}

TEST_F(DressingPuzzleTest, the_jellyfishing_outfit_has_no_pose_but_keeps_its_line_and_time)
{
    enter({4, 1, 2, 3});
    dress();
    host.clear_calls();
    // The second outfit is played by hand and not with dress(), which would run the pose time
    // down. Stopping at the frame that starts it shows the timer still at its full 2.0.
    to_screen();
    for (int16_t n : kPieces[4]) put_on(n);
    walked();
    frame();
    EXPECT_EQ(host.trace_of({"say_line", "play_char_anim"}), Trace{"say_line(qjjellyfishing, kfpuzb, qj)"});
    EXPECT_EQ(s.outfit_timer, 2.0f);
}

TEST_F(DressingPuzzleTest, the_hint_function_names_the_wanted_outfit_and_the_arrows_scroll_a_full_tray)
{
    enter({2, 1, 3, 4});
    s.outfit_step = 1;
    scene.script_function(host, 1, -1);
    EXPECT_EQ(b.lines[2].text, "outfit 2");
    EXPECT_EQ(host.trace_of({"say_line"}), Trace{"say_line(qjmurkmere2, qj, qj)"});

    scene.script_function(host, 30, -1);
    EXPECT_EQ(s.tray_start, 0) << "450 pixels fit";
    EXPECT_TRUE(named("arrowleft").hidden);

    Dressing wide(50);
    wide.enter();
    EXPECT_FALSE(wide.named("arrowleft").hidden);
    EXPECT_TRUE(wide.host.object(wide.pieces[11])->hidden);
    // With slot 14 marked as placed, one step back from slot 0 goes round the end and passes over
    // it to slot 13, whose piece then stands first in the tray.
    wide.s.placed[14] = 1;
    wide.scene.script_function(wide.host, 20, -1);
    EXPECT_EQ(wide.s.tray_start, 13);
    EXPECT_EQ(wide.host.object(wide.pieces[13])->position->x, 45);
}

TEST_F(DressingPuzzleTest, a_held_piece_goes_home_on_a_key_release_or_when_the_interface_takes_the_pointer)
{
    enter();
    to_screen();
    const LogicPos3 home = *host.object(pieces[0])->position;
    const ObjectRect r = *host.object(pieces[0])->bounds;
    scene.pointer_moved(host, static_cast<int32_t>(r.x) + 3, 399);
    EXPECT_EQ(b.last_item, 0);
    scene.button_down(host, InputEvent{static_cast<int32_t>(r.x) + 3, 399, 0, 0});
    EXPECT_EQ(host.object(pieces[0])->position->z, -400);
    EXPECT_TRUE(scene.input_blocked(host));
    const InputEvent enter_key{-1, -1, kEnterKind, kKeyEnter};
    scene.key_down(host, enter_key);
    scene.key_up(host, enter_key);
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(host.object(pieces[0])->position, home);

    // r is still right for the second press because the key release put the piece back at its old
    // place.
    scene.button_down(host, InputEvent{static_cast<int32_t>(r.x) + 3, 399, 0, 0});
    scene.cancel_drag(host);
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(b.last_item, -1);
    EXPECT_EQ(host.object(pieces[0])->position, home);
}

TEST(DressingPuzzleScene, the_factory_builds_it_with_the_shared_reactions)
{
    FakeHost host;
    std::unique_ptr<SceneLogic> scene = open_scene_logic("kfpuzb01", 5);
    ASSERT_NE(dynamic_cast<DressingPuzzle*>(scene.get()), nullptr);
    host.random_queue = {1, 2};
    scene->restart_with_comment(host);
    scene->quit_with_comment(host);
    EXPECT_EQ(host.trace_without({"host_random", "scene_name"}),
              (Trace{"play_sound(qjgood6, qj, false)", "queue_flow_step(script trans6 testscene)",
                     "play_sound(qjbad2, qj, false)", "queue_flow_step(script trans5 kfload01)"}));
}

}  // namespace
}  // namespace vask
