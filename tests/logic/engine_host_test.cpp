/*
 * Pins down the contract between game logic and engine, and checks that the fake host the other
 * tests lean on behaves as they assume. The first tests compare the slot table with a hand-written
 * list and confirm that each recorded call carries its slot's index and printed arguments. The
 * rest cover the fake's own state: hooks without effect, a reproducible random source, a list of
 * objects and game variables. Since scene tests compare traces as text, a change in how the fake
 * records or formats a call would break them too.
 */
#include "logic/engine_host.hpp"

#include <gtest/gtest.h>

#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

// Written out independently of the slot table: logic and engine rely on this order.
constexpr std::string_view kExpectedOrder[] = {
    "queue_flow_step",
    "play_sound",
    "play_voice",
    "stop_sound",
    "sound_playing",
    "game_var",
    "host_random",
    "progress_mut",
    "progress",
    "save_progress",
    "scene_name",
    "scene_text",
    "generic_text",
    "scene_objects",
    "find_object",
    "set_object_hidden",
    "set_frozen",
    "reveal_object",
    "request_bars_close_half",
    "script_running",
    "bars_request_pending",
    "show_dialog",
    "dialog_open",
    "dialog_answer",
    "item_popup_open",
    "show_item_popup",
    "spawn_sprite",
    "move_object_by",
    "remove_object",
    "canvas_size",
    "player_screen_pos",
    "point_hook",
    "player_action_key",
    "toggle_player_flag",
    "set_footsteps",
    "read_text_lines",
    "object_bounds",
    "set_object_pos",
    "set_object_art",
    "restart_anim",
    "anim_playing",
    "move_object_to",
    "swap_object_art",
    "cursor_pos",
    "find_object_nth",
    "object_hidden",
    "load_sound_bank",
    "load_char_anim",
    "play_char_anim",
    "char_anim_name",
    "is_talking",
    "char_move_to",
    "char_turn_to",
    "object_position",
    "set_actor_pos",
    "char_screen_pos",
    "object_z",
    "set_object_z",
    "object_command",
    "set_anim_rate",
    "anim_frame",
    "set_anim_range",
    "step_anim_back",
    "stop_anim",
    "spawn_sceneart_anim",
    "hide_object",
    "show_and_restart_anim",
    "set_anim_speed",
    "reset_anim",
    "move_pointer",
    "request_music_track",
    "stop_music_track",
    "last_two_keys",
    "measure_text",
    "set_anim_mode",
    "set_object_fade",
    "request_bars_close",
    "request_bars_open",
    "bars_request",
    "grab_object",
    "drag_object",
    "grab_offset",
    "set_char_model",
    "object_at",
    "object_name",
    "get_view_offset",
    "queue_scroll",
    "value_hook",
    "actor_walking",
    "actor_turning",
    "char_walk_grid",
    "set_shadow_shown",
    "say_line",
    "set_last_result",
    "set_sound_volume",
    "get_object_field",
    "set_object_field",
    "anim_rate",
    "anim_reversed",
    "scroll_view_by",
    "set_view_offset",
    "scroll_pending",
    "scroll_speed",
    "float_hook",
    "strafe_player",
    "stop_climbing",
    "sprite_size",
    "set_object_depth",
    "take_actor_world",
    "put_actor_world",
    "read_var",
    "write_var",
    "store_named",
    "lookup_named",
    "redraw_canvas_rects",
    "clear_canvas",
    "fill_canvas_rect",
    "draw_canvas_line",
    "set_scroll_direction",
    "anim_playing_again",
    "set_object_talking",
    "question_hook",
};

TEST(EngineHost, slots_keep_their_order)
{
    // The length is checked at compile time, so the loop cannot run past either list. A slot
    // inserted in the middle shifts all that follow, and the printed index shows where the
    // mismatch starts.
    static_assert(std::size(kExpectedOrder) == kEngineHostSlotCount);
    for (size_t i = 0; i < kEngineHostSlotCount; ++i) EXPECT_EQ(kEngineHostSlotNames[i], kExpectedOrder[i]) << i;
}

TEST(EngineHost, fake_records_each_call_under_its_own_slot)
{
    FakeHost host;
    host.queue_flow_step("script trans3 world01");
    host.play_sound("poweralarm", "interface", true);
    const float values[] = {1.5f, -2};
    host.object_command(7, "field2c6", values);
    const CanvasRect rects[] = {{0, 0, 10, 20}};
    // The expected trace prints this colour as 65535, so the first component occupies the low 16
    // bits.
    host.redraw_canvas_rects(canvas_colour(0xffff, 0, 0), rects, true);
    host.set_footsteps(2);
    EXPECT_EQ(host.question_hook(1, 2), 0);

    ASSERT_EQ(host.calls.size(), 6u);
    EXPECT_EQ(host.calls[0].slot, 0u);
    EXPECT_EQ(host.calls[1].slot, 1u);
    // Slots are indices from zero into the order above: object_command is 58 and question_hook,
    // the last of 122, is 121.
    EXPECT_EQ(host.calls[2].slot, 58u);
    EXPECT_EQ(host.calls[5].slot, 121u);
    EXPECT_EQ(host.trace(), (std::vector<std::string>{
                                "queue_flow_step(script trans3 world01)",
                                "play_sound(poweralarm, interface, true)",
                                "object_command(7, field2c6, [1.5, -2])",
                                "redraw_canvas_rects(65535, [(0, 0, 10, 20)], true)",
                                "set_footsteps(2)",
                                "question_hook(1, 2)",
                            }));
}

TEST(EngineHost, the_four_hooks_do_nothing_and_answer_zero_by_default)
{
    FakeHost host;
    EngineHost& base = host;
    const ProgressBlock before = host.progress_block;
    // The qualified name turns off virtual dispatch, so the base version runs instead of the
    // fake's recording one. That is why the call log must stay empty afterwards.
    base.EngineHost::point_hook(3.5f, -1.0f);
    base.EngineHost::value_hook(42);
    base.EngineHost::float_hook(0.25f);
    EXPECT_EQ(base.EngineHost::question_hook(5, 9), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.progress_block, before);
}

TEST(EngineHost, fake_random_follows_the_game_generator_or_a_queue)
{
    FakeHost host;
    // From seed 0 the multiplied part vanishes and the added constant 2531011 becomes the new
    // seed. The result is taken from the upper bits: 2531011 shifted right by 16 is 38.
    host.random_seed = 0;
    EXPECT_EQ(host.host_random(), 38u);
    EXPECT_EQ(host.random_seed, 2531011u);
    EXPECT_EQ(host.host_random(), 7719u);

    // Queued values are handed out first, in order, and leave the seed alone.
    host.random_queue = {5, 6};
    EXPECT_EQ(host.host_random(), 5u);
    EXPECT_EQ(host.host_random(), 6u);
    // The queue spent, the generator carries on from where it was.
    FakeHost reference;
    // Two draws bring this host to the point the first one had reached before its queue was
    // filled, so the third draws must agree. If queued values advanced the seed, they would
    // differ.
    reference.random_seed = 0;
    reference.host_random();
    reference.host_random();
    EXPECT_EQ(host.host_random(), reference.host_random());
}

TEST(EngineHost, fake_answers_object_queries_from_its_objects)
{
    FakeHost host;
    const ObjectId a = host.add_object({.name = "Prop1", .tag = "PROP", .number = 0, .collectible = true});
    const ObjectId b = host.add_object({.name = "prop1", .tag = "PROP", .number = 3, .collectible = true});
    // Lookup ignores case, so both spellings match and the object added first wins. The nth form
    // counts matches from zero, and an index past the last match gives no object.
    EXPECT_EQ(host.find_object("PROP1"), a);
    EXPECT_EQ(host.find_object_nth("prop1", 1), b);
    EXPECT_EQ(host.find_object_nth("prop1", 2), std::nullopt);

    host.canvases["sparky1"] = {8, 6};
    const std::optional<ObjectId> s = host.spawn_sprite("sparky1", 10, 20, 10199);
    ASSERT_TRUE(s);
    host.move_object_by(*s, 2, -3);
    // The position is the spawn point plus the move, 10 + 2 and 20 - 3, and the size comes from
    // the canvas registered under the sprite's name.
    EXPECT_EQ(host.object_bounds(*s), (ObjectRect{12, 17, 8, 6}));
    EXPECT_EQ(host.scene_objects().size(), 2u);  // spawned sprites are not scene objects

    host.set_object_hidden(a, true);
    EXPECT_TRUE(host.object_hidden(a));
    host.remove_object(a);
    // The object was hidden just before it was removed, so this shows that an id no longer present
    // answers false rather than its old state.
    EXPECT_FALSE(host.object_hidden(a));
    // With the first match gone, the same name now finds the second object.
    EXPECT_EQ(host.find_object("prop1"), b);
}

TEST(EngineHost, fake_reads_game_variables_through_the_option_slots)
{
    FakeHost host;
    host.write_var(482, 1);
    host.set_last_result(-1);
    // Option 0 reads variable 482, and option 5 reads the last result as an unsigned 16-bit value,
    // which turns -1 into 0xffff. An option number with nothing behind it reads as 0.
    EXPECT_EQ(host.game_var(0), 1);
    EXPECT_EQ(host.game_var(5), 0xffff);
    EXPECT_EQ(host.game_var(40000), 0);
}

}  // namespace
}  // namespace vask
