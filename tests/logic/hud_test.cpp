/*
 * Checks which text items a scene adds to the interface's draw list for a given state, including
 * their position, depth, highlight and order. Each test sets fields on b or answers on the fake
 * host, and draw returns just what the scene appended. The state is shared between draws within a
 * test, so later expectations build on the flags set earlier. Generic lines appear as "g" plus
 * their number, and the comparisons are exact, so a reordered or extra item fails as well.
 */
#include "logic/hud.hpp"

#include <gtest/gtest.h>

#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Items = std::vector<HudDrawItem>;

HudDrawItem centred(std::string text, int32_t y, uint8_t highlight = 0)
{
    return HudDrawItem{std::move(text), 0, y, 10100, highlight, HudAlign::Centre};
}
// Depth is a parameter here because the floating texts sit at 10101, one step from the rest of the
// HUD at 10100.
HudDrawItem left(std::string text, int32_t x, int32_t y, int32_t depth = 10100)
{
    return HudDrawItem{std::move(text), x, y, depth, 0, HudAlign::Left};
}
HudDrawItem right(std::string text, int32_t x, int32_t y, uint8_t highlight = 0)
{
    return HudDrawItem{std::move(text), x, y, 10100, highlight, HudAlign::Right};
}

class OffsetScene : public DefaultScene {
public:
    using DefaultScene::DefaultScene;
    // The offset is added to each line's own y, so a line at 231 is drawn at 466.
    int32_t message_offset() const override { return 235; }
};

struct Hud : ::testing::Test {
    Hud()
    {
        host.number_generic_lines();
        // Each name spells out its index, so the drawn text shows which entry was picked.
        b.item_names = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "i10", "i11", "i12", "i13", "i14"};
    }
    FakeHost host;
    DefaultScene scene{new_scene_base(0, 0)};
    SceneBase& b = scene.b();

    Items draw(SceneLogic& s)
    {
        Items list{left("ui", 1, 1)};  // the interface's own items come first and stay
        s.draw_hud(host, list);
        list.erase(list.begin());
        return list;
    }
    Items draw() { return draw(scene); }
};

TEST_F(Hud, an_idle_scene_draws_nothing)
{
    EXPECT_TRUE(draw().empty());
    b.float_time = 1.0f;  // a floating score needs points
    EXPECT_TRUE(draw().empty());
}

TEST_F(Hud, message_lines_blink_through_their_highlight)
{
    b.message_time = 10;
    b.lines[0] = SceneTextLine{"hidden", 201, false, true};
    b.lines[1] = SceneTextLine{"one", 216, true, true};
    b.lines[2] = SceneTextLine{"two", 246, true, false};
    EXPECT_EQ(draw(), (Items{centred("one", 216, 0), centred("two", 246, 0)}));
    b.blink_phase = true;
    // A line is highlighted when its flash flag and the blink phase are both set; the second line
    // has no flash and stays at 0. The invisible line is skipped whatever its flash flag says.
    EXPECT_EQ(draw(), (Items{centred("one", 216, 1), centred("two", 246, 0)}));

    OffsetScene offset;
    offset.b().message_time = 10;
    offset.b().lines[1] = SceneTextLine{"low", 231, true, false};
    EXPECT_EQ(draw(offset), Items{centred("low", 466)});
}

TEST_F(Hud, intro_text_shows_only_without_messages)
{
    b.intro_time = 2.0f;
    EXPECT_EQ(draw(), Items{centred("g20", 228)});
    b.message_time = 5;
    b.lines[1] = SceneTextLine{"msg", 231, true, false};
    EXPECT_EQ(draw(), Items{centred("msg", 231)});
}

TEST_F(Hud, game_over_text_replaces_the_status_line_until_a_dialog_opens)
{
    b.game_over = true;
    b.powerup = PowerupKind::Speed;
    b.powerup_time = 5.0f;
    EXPECT_EQ(draw(), Items{centred("g5", 228)});
    host.dialog_is_open = true;
    // The same finished game now gives a line at the status position, y 450, and the running
    // powerup's name still does not appear.
    EXPECT_EQ(draw(), Items{centred("g7", 450)});
    host.dialog_answer_value = 1;  // a scene change is pending: the interface shows its own line
    EXPECT_TRUE(draw().empty());
}

TEST_F(Hud, timed_powerups_blink_their_name_in_the_last_three_seconds)
{
    struct Case {
        PowerupKind kind;
        float time;
        bool flash;
        Items items;
    };
    // Above three seconds the name is steady. Below that it is drawn, highlighted, while the flash
    // flag is set and left out otherwise. Points at 1.0 s with the flag clear still shows, so that
    // kind does not blink.
    for (const Case& c : {Case{PowerupKind::Slomo, 3.2f, false, {centred("g6", 450, 0)}},
                          {PowerupKind::Slomo, 2.9f, false, {}},
                          {PowerupKind::Slomo, 2.9f, true, {centred("g6", 450, 1)}},
                          {PowerupKind::Strong, 0.5f, true, {centred("g11", 450, 1)}},
                          {PowerupKind::Points, 1.0f, false, {centred("g9", 450, 0)}}}) {
        b.powerup = c.kind;
        b.powerup_time = c.time;
        b.powerup_flash = c.flash;
        EXPECT_EQ(draw(), c.items) << static_cast<int>(c.kind) << " " << c.time;
    }
}

TEST_F(Hud, item_names_show_for_the_popup_and_in_puzzle_b)
{
    host.item_popup_is_open = true;
    // last_item is still -1 here and the popup falls back to index 0. The game 5 line below
    // differs: there both -1 and 15, one past the end, draw nothing.
    EXPECT_EQ(draw(), Items{centred("i0", 450)});  // no item yet: the first name
    b.last_item = 4;
    EXPECT_EQ(draw(), Items{centred("i4", 450)});
    host.item_popup_is_open = false;

    b.game = 5;
    EXPECT_EQ(draw(), Items{centred("i4", 365)});
    b.last_item = -1;
    EXPECT_TRUE(draw().empty());
    b.last_item = 15;
    EXPECT_TRUE(draw().empty());
    b.last_item = 3;
    host.bars_pending = true;  // input blocked
    EXPECT_TRUE(draw().empty());
}

TEST_F(Hud, lives_score_and_best_panels)
{
    // Stored under area 1 and game 2, the pair given to the scene below; the best panel looks its
    // number up by them.
    host.progress_block.areas[1].best_score[2] = 777;
    b.area = 1;
    b.game = 2;
    b.show_lives = true;
    b.show_score = true;
    b.lives = 3;
    b.score = 40;
    b.mode = SceneMode::CollectingBest;
    b.new_best = true;
    b.blink_phase = true;
    EXPECT_EQ(draw(), (Items{left("x 3", 320, 13), left("g0", 5, 5), left("40", 5, 29), left("g0", 20, 5),
                             left("40", 20, 29), right("g1", 630, 5), right("777", 630, 29, 1)}));
}

TEST_F(Hud, best_panel_depends_on_mode_area_and_game)
{
    struct Case {
        SceneMode mode;
        int16_t area;
        int16_t game;
        bool shown;
    };
    // Game 5 has no best panel in area 0 but has one in area 1, and Lives mode shows none. The
    // other rows show the panel, also with no mode set.
    for (const Case& c : {Case{SceneMode::Rounds, 0, 5, false},
                          {SceneMode::Rounds, 1, 5, true},
                          {SceneMode::Rounds, 0, 1, true},
                          {SceneMode::Lives, 2, 0, false},
                          {SceneMode::None, 2, 1, true},
                          {SceneMode::CollectingBest, 0, 0, true}}) {
        b.mode = c.mode;
        b.area = c.area;
        b.game = c.game;
        b.last_item = -1;
        const Items items = draw();
        const bool has_best =
            std::any_of(items.begin(), items.end(), [](const HudDrawItem& i) { return i.text == "g1"; });
        EXPECT_EQ(has_best, c.shown) << static_cast<int>(c.mode) << " " << c.area << " " << c.game;
    }
}

TEST_F(Hud, lives_result_panel_lists_bonus_and_score)
{
    b.mode = SceneMode::Lives;
    b.result_recorded = true;
    b.game_over = true;
    b.lives = 3;
    b.score = 1234;
    b.collected = 4;
    // The bonus is 50 for each life left, so 3 lives give 150. The result panel also takes the
    // place of the usual game over text, although game_over is set.
    EXPECT_EQ(draw(), (Items{centred("g13 x 3", 182), centred("150", 211, 1), centred("g13", 245, 0),
                             centred("1234", 274, 1)}));

    host.set_story(true);
    b.collected = 5;
    b.new_best = true;
    b.first_completion = true;
    b.blink_phase = true;
    // With a new best the label changes from g13 to g15 and its highlight follows the blink phase,
    // while the numbers are highlighted in both cases. An extra line follows at y 308.
    EXPECT_EQ(draw(), (Items{centred("g13 x 3", 182), centred("150", 211, 1), centred("g15", 245, 1),
                             centred("1234", 274, 1), centred("g23", 308)}));

    host.dialog_is_open = true;
    EXPECT_TRUE(draw().empty());
}

TEST_F(Hud, picture_puzzle_result_shows_a_beaten_best)
{
    b.game = 1;
    b.result_recorded = true;
    b.new_best = true;
    b.score = 88;
    const Items items = draw();
    // The best panel fills indices 0 and 1, so the result pair starts at 2; the size check keeps
    // the indexing below in range.
    ASSERT_GE(items.size(), 4u);  // the best panel comes first
    EXPECT_EQ(items[2], centred("g15", 245, 0));
    EXPECT_EQ(items[3], centred("88", 274, 0));
    b.first_completion = true;
    // On a first completion the result pair is dropped, which leaves the two items of the best
    // panel.
    EXPECT_EQ(draw().size(), 2u);
}

TEST_F(Hud, collected_counter_and_floating_texts)
{
    b.area = 3;
    b.show_collected = true;
    b.collected = 2;
    b.powerup = PowerupKind::OneUp;
    b.powerup_time = 1.0f;
    b.powerup_anim = 20.5f;
    b.powerup_text = "1UP";
    b.effect_x = 100;
    b.effect_y = 200;
    b.float_time = 0.5f;
    b.float_points = 25;
    b.float_text = "+25";
    b.float_x = -4;
    b.float_y = 60;
    // The rising text goes 25 left of effect_x, held between 290 and 350: 100 gives 75, raised to
    // 290, 500 gives 475, cut to 350, and 340 gives 315. Its y is 200 less 20.5, cut to 179. The
    // floating score is not held in range and keeps its x of -4.
    EXPECT_EQ(draw(), (Items{centred("g8", 450), right("g37", 635, 5), right("2*5", 635, 29),
                             left("1UP", 290, 179, 10101), left("+25", -4, 60, 10101)}));
    b.effect_x = 500;
    EXPECT_EQ(draw()[3].x, 350);
    b.effect_x = 340;
    EXPECT_EQ(draw()[3].x, 315);
}

}  // namespace
}  // namespace vask
