/*
 * Checks text layout and node layout through their results. The text test calls FontCache directly
 * and inspects the lines, block size and glyphs it returns. The UiApp tests spawn nodes in a
 * headless app, run update() and read back computed boxes, interaction states and the quads of the
 * render frame. Nodes, components and queued input have to be in place before the update() that is
 * meant to see them.
 */
#include "platform/ui.hpp"

#include <gtest/gtest.h>

#include "platform/hierarchy.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "tests/platform/media_fixture.hpp"

namespace vask {
namespace {

TEST(TextLayout, breaks_lines_wraps_at_spaces_and_aligns)
{
    Assets<Image> images;
    Assets<Font> fonts;
    FontCache cache;
    TextLayout lay;
    cache.layout(images, fonts, {}, "Hi\nthere", TextStyle{.size = 20}, lay);
    EXPECT_EQ(lay.lines, 2u);
    EXPECT_FLOAT_EQ(lay.size.y, 48.0f);  // two lines of 1.2 x 20
    const float one_line = cache.measure(fonts, {}, "aaaa aaaa", 20);
    // A measured width of zero would turn the wrap test below into a wrap at 1 pixel, so this is
    // ruled out first.
    EXPECT_GT(one_line, 0.0f);

    // The width holds two words with one pixel to spare, so the third word has to move to a second
    // line.
    cache.layout(images, fonts, {}, "aaaa aaaa aaaa", TextStyle{.size = 20, .wrap = one_line + 1}, lay);
    EXPECT_EQ(lay.lines, 2u);
    EXPECT_LE(lay.size.x, one_line + 1);
    // A word longer than the width stays whole on its own line.
    cache.layout(images, fonts, {}, "aaaaaaaaaaaa", TextStyle{.size = 20, .wrap = 5.0f}, lay);
    EXPECT_EQ(lay.lines, 1u);

    // Centred lines share a centre; the block's left edge is at 0.
    cache.layout(images, fonts, {}, "W\nWWW", TextStyle{.size = 20, .align = TextAlign::Center}, lay);
    // The newline yields no glyph: index 0 is the lone W and 1 to 3 are the wide line. ASSERT
    // stops here because the lines below index up to 3.
    ASSERT_EQ(lay.glyphs.size(), 4u);
    float wide_mid = (lay.glyphs[1].pos.x + lay.glyphs[3].pos.x + lay.glyphs[3].size.x) * 0.5f;
    float narrow_mid = lay.glyphs[0].pos.x + lay.glyphs[0].size.x * 0.5f;
    EXPECT_NEAR(wide_mid, narrow_mid, 1.0f);
    for (const auto& g : lay.glyphs) {
        EXPECT_GE(g.pos.x, -1.0f);
        EXPECT_NE(g.atlas, 0u);
        EXPECT_NE(images.find(g.atlas), nullptr);
    }
}

struct UiApp : ::testing::Test {
    std::unique_ptr<App> app = test::headless_app();
    World& w = app->world();

    Entity node(Node n, std::optional<Entity> parent = std::nullopt)
    {
        Entity e = w.spawn(std::move(n));
        if (parent) set_parent(w, e, *parent);
        return e;
    }
    // Returns a copy, so a box taken before a later update() keeps its old values for comparison.
    ComputedNode at(Entity e) { return w.get<const ComputedNode>(e); }
};

TEST_F(UiApp, a_centred_column_panel_with_a_row_of_buttons)
{
    Node root_n;
    root_n.width = Val::percent(100);
    root_n.height = Val::percent(100);
    root_n.justify_content = JustifyContent::Center;
    root_n.align_items = AlignItems::Center;
    Entity root = node(root_n);
    Node panel_n;
    panel_n.flex_direction = FlexDirection::Column;
    panel_n.align_items = AlignItems::Center;
    panel_n.padding = Edges::axes(48, 36);
    panel_n.border = Edges::all(4);
    panel_n.row_gap = 18;
    Entity panel = node(panel_n, root);
    Node box;
    box.width = Val::px(100);
    box.height = Val::px(50);
    Entity title = node(box, panel);
    Node row_n;
    row_n.column_gap = 16;
    row_n.margin = Edges::top_only(12);
    Entity row = node(row_n, panel);
    Node button;
    button.width = Val::px(60);
    button.height = Val::px(30);
    Entity b1 = node(button, row);
    Entity b2 = node(button, row);
    w.insert(b2, Button{});
    app->update();

    EXPECT_EQ(at(root).width, 1280.0f);
    // Panel: 136 wide (row 60 + 16 + 60) + 2 x (48 + 4); 50 + 18 + 12 + 30 tall + 2 x (36 + 4).
    const ComputedNode p = at(panel);
    EXPECT_FLOAT_EQ(p.width, 240.0f);
    EXPECT_FLOAT_EQ(p.height, 190.0f);
    EXPECT_FLOAT_EQ(p.x, (1280.0f - 240.0f) / 2);
    EXPECT_FLOAT_EQ(p.y, (960.0f - 190.0f) / 2);
    EXPECT_FLOAT_EQ(at(title).x, p.x + (240.0f - 100.0f) / 2);
    EXPECT_FLOAT_EQ(at(title).y, p.y + 40.0f);
    EXPECT_FLOAT_EQ(at(row).y, p.y + 40.0f + 50.0f + 18.0f + 12.0f);
    // One button width plus the column gap: 60 + 16 = 76.
    EXPECT_FLOAT_EQ(at(b2).x - at(b1).x, 76.0f);

    // The pointer over the button hovers it; the left button presses it.
    const ComputedNode bn = at(b2);
    w.resource<InputQueue>().events.push_back(RawInput::cursor_moved({bn.x + 5, bn.y + 5}));
    app->update();
    EXPECT_EQ(w.get<const Interaction>(b2), Interaction::Hovered);
    w.resource<InputQueue>().events.push_back(RawInput::mouse_down(MouseButton::Left));
    app->update();
    EXPECT_EQ(w.get<const Interaction>(b2), Interaction::Pressed);
    app->update();  // still held: stays pressed
    EXPECT_EQ(w.get<const Interaction>(b2), Interaction::Pressed);
    w.resource<InputQueue>().events.push_back(RawInput::cursor_moved({0, 0}));
    app->update();
    EXPECT_EQ(w.get<const Interaction>(b2), Interaction::None);
    // b1 got no Button, and it has no Interaction even after the pointer events, unlike b2.
    EXPECT_FALSE(w.has<Interaction>(b1));
}

TEST_F(UiApp, text_nodes_wrap_within_their_max_width_and_draw_with_a_shadow)
{
    Node n;
    n.max_width = Val::px(200);
    Entity text = node(n);
    w.insert(
        text,
        UiText{.text = "one two three four five six seven eight nine ten", .font_size = 20, .shadow = TextShadow{}});
    w.insert(text, BackgroundColor{Color::srgb(0, 0, 1)});
    app->update();
    const ComputedNode c = at(text);
    EXPECT_LE(c.width, 200.0f);
    // A 20 pixel font has 24 pixel lines, so a height above 48 means at least a third line.
    EXPECT_GT(c.height, 24.0f * 2);  // wrapped onto more than two lines
    const auto& f = w.resource<const RenderFrame>();
    ASSERT_GT(f.ui.size(), 3u);
    EXPECT_EQ(f.ui[0].texture, 0u);  // the background first
    // Quad 0 is the background; the rest splits into equal halves, shadow then text, so the quad
    // at 1 + glyphs is the text twin of shadow quad 1.
    EXPECT_EQ(f.ui[0].color, Color::srgb(0, 0, 1));
    // Shadow glyphs come before the text glyphs, offset 4 right and 4 down.
    const size_t glyphs = (f.ui.size() - 1) / 2;
    EXPECT_EQ(f.ui[1].color, TextShadow{}.color);
    EXPECT_FLOAT_EQ(f.ui[1].x - f.ui[1 + glyphs].x, 4.0f);
    EXPECT_FLOAT_EQ(f.ui[1].y - f.ui[1 + glyphs].y, 4.0f);
}

}  // namespace
}  // namespace vask
