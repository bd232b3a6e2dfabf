/*
 * Checks how items are collected, hidden when already owned, counted and named, and how the lives
 * icon is chosen and placed. Ownership lives in the fake host's progress block, per area and item
 * index, while the scene holds the slots and the running count. Tests fill both sides and the
 * object list first, then call one function and compare the state and the order of host calls. The
 * scene is in area 2, so its items carry the GADG tag and their flags are in areas[2].
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logic/base.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

struct Collectibles : ::testing::Test {
    Collectibles() { host.number_generic_lines(); }
    FakeHost host;
    DefaultScene scene{new_scene_base(2, 1)};
    SceneBase& b = scene.b();
    // Tied to area 2, as is the scene above; a test that moves the scene to another area would
    // read the wrong flags through this.
    AreaProgress& bc() { return host.progress_block.areas[2]; }

    ObjectId item(std::string name, std::string tag, std::optional<uint16_t> number, bool hidden = false)
    {
        return host.add_object(
            {.name = std::move(name), .tag = std::move(tag), .number = number, .collectible = true, .hidden = hidden});
    }
};

TEST_F(Collectibles, collecting_item_nine_in_area_two_reveals_gadget10)
{
    // The object name counts from one and the item index from zero, so index 9, taken from slot 1,
    // is looked up as gadget10.
    const ObjectId gadget = item("gadget10", "GADG", 9, true);
    b.item_slots = {3, 9};
    b.mode = SceneMode::Collecting;
    collect_item(b, host, 1);
    EXPECT_EQ(bc().item_flags[9], 1);
    EXPECT_EQ(b.collected, 1);
    EXPECT_EQ(b.last_item, 9);
    EXPECT_EQ(b.item_object, gadget);
    EXPECT_EQ(host.popups, (std::vector<FakeHost::Popup>{{2, 9, true}}));
    EXPECT_EQ(host.trace_of({"show_item_popup", "find_object", "set_object_hidden", "reveal_object"}),
              (Trace{"show_item_popup(2, 9, true)", "find_object(gadget10)", "set_object_hidden(1, false)",
                     "reveal_object(1)"}));
    EXPECT_TRUE(host.object(gadget)->revealed);
}

TEST_F(Collectibles, an_owned_item_moves_only_the_first_two_rounds_on)
{
    b.item_slots = {0, 1, 2};
    bc().item_flags = {1, 1, 1};
    for (size_t slot : {0, 1, 2}) {
        host.clear_calls();
        // A stale id, there to show that collecting an owned item clears it.
        b.item_object = 77;
        b.message_time = 0;
        host.random_queue = {0};
        collect_item(b, host, slot);
        EXPECT_EQ(b.item_object, std::nullopt);
        EXPECT_EQ(b.collected, 0);
        EXPECT_TRUE(host.popups.empty());
        if (slot < 2) {
            // The text names the following round counted from one: slot 0 gives 2 and slot 1 gives
            // 3. Slot 2 is the last round, so no message is set.
            EXPECT_EQ(b.lines[2].text, fmt::format("g22 {}", slot + 2));
            EXPECT_EQ(b.message_time, 4000.0f);
        } else {
            EXPECT_EQ(b.message_time, 0.0f);
        }
    }
}

TEST_F(Collectibles, slots_out_of_range_are_ignored)
{
    // Item indices run from 0 to 14, so slot 0 holds one just past the end, and slot 1 does not
    // exist in this one-entry list. Both must be dropped before any host call.
    b.item_slots = {15};
    const SceneBase before = b;
    collect_item(b, host, 0);
    collect_item(b, host, 1);
    EXPECT_EQ(b, before);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Collectibles, hiding_owned_items_looks_only_at_the_areas_own_tag)
{
    // Just the first two can be hidden. prop1 has an owned number but another tag, one gadget has
    // no number, and 65535 lies outside the flags.
    item("gadget1", "GADG", 0);
    item("gadget2", "GADG", 1);
    item("prop1", "PROP", 0);
    item("gadget", "GADG", std::nullopt);
    item("gadgetx", "GADG", 65535);
    EXPECT_EQ(hide_collected_items(host, 2), 0u);
    bc().item_flags[0] = 1;
    bc().item_flags[1] = 1;
    host.progress_block.areas[0].item_flags[0] = 1;
    host.clear_calls();
    EXPECT_EQ(hide_collected_items(host, 2), 2u);
    EXPECT_EQ(host.trace_of({"set_object_hidden"}),
              (Trace{"set_object_hidden(1, true)", "set_object_hidden(2, true)"}));
}

TEST_F(Collectibles, hud_setup_places_the_icon_counts_owned_items_and_loads_names)
{
    host.canvases["oskelicon"] = {40, 30};
    host.text_files["text\\gadgets"] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    item("gadget1", "GADG", 0, true);
    item("gadget4", "GADG", 3);
    item("gadget16", "GADG", 15);
    bc().item_flags[0] = 1;
    bc().item_flags[3] = 1;
    bc().item_flags[5] = 1;
    b = new_scene_base(2, 4);
    b.mode = SceneMode::CollectingBest;
    b.show_lives = true;
    b.collected = 2;
    setup_hud_icons(b, host);
    EXPECT_TRUE(b.started);
    // The icon is shifted left by its own width: 320 less 40 is 280.
    EXPECT_EQ(host.trace_of({"spawn_sprite"}), Trace{"spawn_sprite(oskelicon, 280, 0, 10000)"});
    EXPECT_TRUE(b.lives_icon.has_value());
    // The count adds to the 2 already there: items 0 and 3 are owned and present, giving 4. Item 5
    // is owned too but has no object in the scene.
    EXPECT_EQ(b.collected, 4);  // hidden objects count too; indices past 14 do not
    // The file supplies ten names; the list is padded with empty strings so that each valid item
    // index can be looked up.
    ASSERT_EQ(b.item_names.size(), 15u);
    EXPECT_EQ(b.item_names[9], "j");
    EXPECT_EQ(b.item_names[10], "");
    EXPECT_EQ(b.item_names[14], "");
}

TEST_F(Collectibles, an_icon_without_art_sits_at_320)
{
    b = new_scene_base(1, 6);
    b.show_lives = true;
    setup_hud_icons(b, host);
    // With no canvas registered for the icon its width counts as zero, so x stays at 320.
    EXPECT_EQ(host.trace_of({"spawn_sprite"}), Trace{"spawn_sprite(glimpicon, 320, 0, 10000)"});
    EXPECT_EQ(b.collected, 0);
    EXPECT_EQ(host.count("scene_objects"), 0u);  // counting owned items is for the collecting modes only
}

TEST_F(Collectibles, icon_names_follow_game_and_area)
{
    EXPECT_EQ(hud_icon_name(4, 0), "porvicon");
    EXPECT_EQ(hud_icon_name(4, 3), "vrillicon");
    EXPECT_EQ(hud_icon_name(6, 1), "glimpicon");
    EXPECT_EQ(hud_icon_name(6, 9), "tamsicon");
    EXPECT_EQ(hud_icon_name(6, 2), "qjicon");
    EXPECT_EQ(hud_icon_name(0, 4), "qjicon");
}

TEST_F(Collectibles, round_scenes_award_the_rounds_item_until_recorded)
{
    item("gadget3", "GADG", 2, true);
    // The round number is the index into the slots, so round 1 awards item 2 and then advances to
    // 2.
    b.item_slots = {5, 2};
    b.round = 1;
    round_scene_on_win(b, host);
    EXPECT_EQ(bc().item_flags[2], 1);
    EXPECT_EQ(b.round, 2);
    EXPECT_TRUE(b.round_over);

    // Once the result is recorded, a further win must change neither the round nor round_over.
    b.result_recorded = true;
    b.round_over = false;
    round_scene_on_win(b, host);
    EXPECT_EQ(b.round, 2);
    EXPECT_FALSE(b.round_over);
}

}  // namespace
}  // namespace vask
