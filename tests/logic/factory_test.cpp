/*
 * Checks that scene names lead to logic objects with the right area, game and mode, and that a new
 * base starts out empty. create_scene_logic wants the exact stored name and leaves the mode at
 * None, while open_scene_logic ignores ASCII case and sets the mode from its second argument. Both
 * return null for an unknown name.
 */
#include "logic/factory.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vask {
namespace {

TEST(SceneFactory, knows_36_scenes_of_five_areas_and_seven_games)
{
    std::set<std::pair<int16_t, int16_t>> slots;
    for (const SceneEntry& e : scene_table()) {
        // dgmgc02 repeats the area and game of dgmgc01, so it is left out: the other 35 entries
        // must fill five areas by seven games without a repeat.
        if (e.name != "dgmgc02") slots.insert({e.area, e.game});
        const std::unique_ptr<SceneLogic> scene = create_scene_logic(e.name);
        ASSERT_TRUE(scene) << e.name;
        EXPECT_EQ(scene->base().area, e.area) << e.name;
        EXPECT_EQ(scene->base().game, e.game) << e.name;
        EXPECT_EQ(scene->base().mode, SceneMode::None) << e.name;
    }
    EXPECT_EQ(scene_table().size(), 36u);
    EXPECT_EQ(slots.size(), 35u);
}

TEST(SceneFactory, matches_names_ignoring_only_ascii_case)
{
    struct Case {
        std::string_view name;
        bool known;
    };
    // The non-ASCII name is split into two literals because a hex escape would otherwise take the
    // following "01" as more hex digits.
    const Case cases[] = {
        {"zrmga01", true},
        {"ZRMGA01", true},
        {"ZrMgA01", true},
        {"zrmga01 ", false},
        {" zrmga01", false},
        {"zrmga0", false},
        {"zrmga011", false},
        {"zrmga1", false},
        {"", false},
        {"hub01", false},
        {"zrm\xc3\xa1"
         "01",
         false},
        {"kftriv01", true},
        {"KFTRIV01", true},
        {"zrtriv02", false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<SceneLogic> scene = open_scene_logic(c.name, 5);
        EXPECT_EQ(scene != nullptr, c.known) << c.name;
        if (scene) {
            EXPECT_EQ(scene->base().mode, SceneMode::Rounds) << c.name;
        }
    }
    // create_scene_logic compares exact bytes.
    EXPECT_FALSE(create_scene_logic("ZRMGA01"));
}

TEST(SceneFactory, second_fight_scene_shares_the_first_ones_area_and_game)
{
    const std::unique_ptr<SceneLogic> first = open_scene_logic("dgmgc01", 1);
    const std::unique_ptr<SceneLogic> second = open_scene_logic("DGMGC02", 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->base().area, 3);
    EXPECT_EQ(second->base().game, 4);
    EXPECT_EQ(first->base(), second->base());
}

TEST(SceneFactory, a_new_base_is_empty_but_for_area_game_and_blink)
{
    SceneBase b = new_scene_base(3, 2);
    EXPECT_EQ(b.last_item, -1);
    EXPECT_EQ(b.blink_time, 0.5f);
    EXPECT_EQ(b.item_names, std::vector<std::string>(15));
    EXPECT_EQ(b.lives, 0);
    for (const SceneTextLine& line : b.lines) EXPECT_FALSE(line.visible);
    b.mode = SceneMode::Rounds;
    // Built from the default state plus the listed fields, so the full comparison also catches a
    // field that new_scene_base sets unexpectedly.
    SceneBase expected;
    expected.area = 3;
    expected.game = 2;
    expected.blink_time = 0.5f;
    expected.item_names.assign(15, "");
    expected.mode = SceneMode::Rounds;
    EXPECT_EQ(b, expected);
}

}  // namespace
}  // namespace vask
