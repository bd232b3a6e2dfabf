/*
 * Checks the drawing canvas at two levels. The plain tests draw into a bare LogicCanvas and read
 * its RGBA bytes back as sets of points or single pixels, covering clipping, colour conversion,
 * line stepping and buffer allocation. The fixture tests run a playing app, where create_canvas
 * makes the sprite and its image, drawing calls change the pixel buffer and set dirty, and the
 * next frame step copies the buffer to the image and applies the shown flag to the sprite's
 * visibility. Checks that drawing reached the image therefore follow a step, while checks on the
 * buffer need none.
 */
#include "engine/scene/canvas.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/scene/plugin.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

using Point = std::pair<int, int>;

// Full intensity in each 16-bit channel, so a written pixel differs from a cleared one in all four
// bytes.
constexpr CanvasColour kCanvasWhite{0xffff, 0xffff, 0xffff};

// Every pixel that was drawn (alpha set), row by row.
std::set<Point> drawn_points(const LogicCanvas& canvas)
{
    std::set<Point> out;
    // A buffer of another size gives the empty set instead of being read out of bounds, so an
    // empty result alone does not tell whether a buffer exists.
    if (canvas.pixels.size() != kCanvasBytes) return out;
    // Four bytes per pixel in row order with alpha last: pixel (1, 2) starts at 4 * (1 + 640 * 2)
    // = 5124 and its alpha is byte 5127.
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if (canvas.pixels[4 * (static_cast<size_t>(x) + 640u * y) + 3] != 0) out.insert({x, y});
    return out;
}

// Builds the points of a rectangle whose right and lower ends are excluded, the same convention as
// canvas_fill_rect. block(3, 4, 5, 7) gives x 3 and 4 with y 4 to 6, six points; an end at or
// below its start gives none.
std::set<Point> block(int x0, int y0, int x1, int y1)
{
    std::set<Point> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.insert({x, y});
    return out;
}

// Returns red, green, blue and alpha of one pixel. The index is not checked, so the buffer has to
// be full size and the point on the canvas.
std::array<uint8_t, 4> pixel(const LogicCanvas& canvas, int x, int y)
{
    const size_t at = 4 * (static_cast<size_t>(x) + 640u * y);
    return {canvas.pixels[at], canvas.pixels[at + 1], canvas.pixels[at + 2], canvas.pixels[at + 3]};
}

TEST(CanvasTest, rectangles_are_end_exclusive_and_clipped_to_the_canvas)
{
    struct Case {
        int32_t x0, y0, x1, y1;
        std::set<Point> filled;
    };
    // The width of the INT32_MIN to INT32_MAX row does not fit in 32 signed bits, so clipping has
    // to come before any 32-bit width is computed.
    const Case cases[] = {
        {0, 0, 640, 480, block(0, 0, 640, 480)},
        {10, 10, 10, 50, {}},
        {10, 10, 50, 10, {}},
        {-5, -5, 3, 2, block(0, 0, 3, 2)},
        {600, 470, 700, 500, block(600, 470, 640, 480)},
        {20, 20, 10, 30, {}},  // right edge left of the left edge
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, block(0, 0, 640, 480)},
        {640, 0, 700, 480, {}},
        {3, 4, 5, 7, block(3, 4, 5, 7)},
    };
    for (const Case& c : cases) {
        LogicCanvas canvas;
        // With a full-size zeroed buffer an empty result means that no pixel was written, not that
        // no buffer was allocated.
        canvas.pixels.assign(kCanvasBytes, 0);
        canvas_fill_rect(canvas, kCanvasWhite, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(drawn_points(canvas), c.filled) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
        EXPECT_TRUE(canvas.dirty) << "an empty rectangle still marks the canvas";
    }
}

TEST(CanvasTest, colours_keep_the_high_byte_of_each_channel_and_draw_opaque)
{
    struct Case {
        uint64_t packed;
        std::array<uint8_t, 4> rgba;
    };
    // Red sits in the lowest 16 bits, green in the next and blue above it: 0x8000'abcd'1234 splits
    // into 0x1234, 0xabcd and 0x8000, whose high bytes are 0x12, 0xab and 0x80. A channel of
    // 0x00ff comes out as 0, as nothing is rounded up.
    const Case cases[] = {
        {0xffff, {255, 0, 0, 255}},
        {0x00ff'00ff'00ffull, {0, 0, 0, 255}},
        {0x8000'abcd'1234ull, {0x12, 0xab, 0x80, 255}},
        {0xffff'0000'0000'0000ull, {0, 0, 0, 255}},  // bits above 47 are no channel
    };
    for (const Case& c : cases) {
        // No buffer is assigned here, so the fill allocates it. One pixel from the fill and one
        // from a single-point line show that both calls convert the colour in the same way.
        LogicCanvas canvas;
        canvas_fill_rect(canvas, CanvasColour::from_packed(c.packed), 1, 1, 2, 2);
        canvas_draw_line(canvas, CanvasColour::from_packed(c.packed), 5, 5, 5, 5);
        EXPECT_EQ(pixel(canvas, 1, 1), c.rgba) << std::hex << c.packed;
        EXPECT_EQ(pixel(canvas, 5, 5), c.rgba) << std::hex << c.packed;
        EXPECT_EQ(pixel(canvas, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    }
}

// The walk starts at (x0, y0) and stops after 4096 points. In the shallow case y moves on the
// first step already, giving (1, 1), and then on every second one. The row between the ends of the
// integers uses up its points far left of the canvas, so its expected set is empty.
TEST(CanvasTest, lines_draw_both_ends_and_skip_points_off_the_canvas)
{
    struct Case {
        const char* name;
        int32_t x0, y0, x1, y1;
        std::set<Point> points;
    };
    // Worked out by hand step by step from the error term.
    const Case cases[] = {
        {"one point", 7, 7, 7, 7, {{7, 7}}},
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"backwards", 3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"vertical up", 2, 3, 2, 0, {{2, 3}, {2, 2}, {2, 1}, {2, 0}}},
        {"entering from the left", -10, 5, 10, 5, block(0, 5, 11, 6)},
        {"through the corner", -3, -3, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {"leaving at the bottom right", 637, 477, 642, 482, {{637, 477}, {638, 478}, {639, 479}}},
        {"far past the right edge", 0, 0, 5000, 0, block(0, 0, 640, 1)},
        // 4000 points off the canvas count too: x = 0..95 are the last of the 4096.
        {"cut off after 4096 points", -4000, 9, 100, 9, block(0, 9, 96, 10)},
        {"wholly off the canvas", -100, -5, 700, -5, {}},
        {"from the far ends of the integers", INT32_MIN, 0, INT32_MAX, 0, {}},
    };
    for (const Case& c : cases) {
        LogicCanvas canvas;
        canvas.pixels.assign(kCanvasBytes, 0);
        canvas_draw_line(canvas, kCanvasWhite, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(drawn_points(canvas), c.points) << c.name;
        EXPECT_TRUE(canvas.dirty) << c.name;
    }
}

TEST(CanvasTest, the_first_pixel_written_replaces_a_buffer_of_the_wrong_size)
{
    LogicCanvas canvas;
    canvas_fill_rect(canvas, kCanvasWhite, 10, 10, 10, 20);
    // The line ends at (-1, -1), one step short of the corner pixel.
    canvas_draw_line(canvas, kCanvasWhite, -5, -5, -1, -1);
    EXPECT_TRUE(canvas.pixels.empty()) << "nothing drawn, nothing allocated";
    EXPECT_TRUE(canvas.dirty);

    // Sixteen bytes cover four pixels. Had the buffer been grown in place, pixel (0, 0) would keep
    // 0xaa in its alpha and count as drawn.
    canvas.pixels.assign(16, 0xaa);
    canvas_draw_line(canvas, kCanvasWhite, 1, 0, 1, 0);
    ASSERT_EQ(canvas.pixels.size(), kCanvasBytes);
    EXPECT_EQ(drawn_points(canvas), (std::set<Point>{{1, 0}}));
    EXPECT_EQ(pixel(canvas, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0})) << "the old bytes are gone";
}

// Runs the canvas inside a playing app. The helpers fetch the resources anew on each call, because
// tests replace the LogicCanvas resource and create_canvas changes its sprite and image handles.
class CanvasAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::reset_test_config();
        app = test::make_playing_app("menu01");
        ASSERT_EQ(test::app_state(*app), AppState::Playing);
    }

    World& world() { return app->world(); }
    LogicCanvas& canvas() { return world().resource<LogicCanvas>(); }
    Assets<Image>& images() { return world().resource<Assets<Image>>(); }
    // Dereferences the sprite handle, so create_canvas must have run and the sprite must be alive.
    Visibility sprite_visibility() { return world().get<const Visibility>(*canvas().sprite); }
    const Image& image() { return *images().get(canvas().image); }

    std::unique_ptr<App> app;
};

TEST_F(CanvasAppTest, before_the_first_scene_logic_nothing_is_uploaded)
{
    // Entering the scene already made a canvas; start again from none.
    world().insert_resource(LogicCanvas{});
    EXPECT_FALSE(canvas().sprite);
    EXPECT_FALSE(canvas().image);
    canvas_fill_rect(canvas(), kCanvasWhite, 0, 0, 4, 4);
    test::step(*app);
    EXPECT_TRUE(canvas().dirty) << "kept until a sprite exists";
}

TEST_F(CanvasAppTest, create_canvas_spawns_a_hidden_sprite_over_the_view_with_a_transparent_image)
{
    // A view away from the origin separates screen from world positions. The sprite stays at
    // screen (0, 0), while its centre in the world is 80 + 320 = 400 across and -(60 + 240) = -300
    // down, since world y points up.
    world().resource<CurrentScene>().view_x = 80.0f;
    world().resource<CurrentScene>().view_y = 60.0f;
    canvas_fill_rect(canvas(), kCanvasWhite, 0, 0, 640, 480);  // drawn before: wiped
    create_canvas(world());

    ASSERT_TRUE(canvas().sprite);
    const Entity sprite = *canvas().sprite;
    EXPECT_TRUE(world().has<SceneEntity>(sprite));
    const LogicSprite& size = world().get<const LogicSprite>(sprite);
    EXPECT_EQ(size.w, 640.0f);
    EXPECT_EQ(size.h, 480.0f);
    const ScreenPos& pos = world().get<const ScreenPos>(sprite);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(pos.y, 0.0f);
    const Transform& t = world().get<const Transform>(sprite);
    EXPECT_EQ(t.translation.x, 400.0f);
    EXPECT_EQ(t.translation.y, -300.0f);
    EXPECT_GE(t.translation.z, 800.0f);
    EXPECT_LT(t.translation.z, 800.05f);
    EXPECT_EQ(sprite_visibility(), Visibility::Hidden);
    EXPECT_TRUE(world().get<const Sprite>(sprite).image == canvas().image);

    // Comparing with a full-size zero vector checks both the size and the wiping of the white
    // fill.
    EXPECT_EQ(canvas().pixels, std::vector<uint8_t>(kCanvasBytes, 0));
    EXPECT_FALSE(canvas().shown);
    EXPECT_FALSE(canvas().dirty);
    EXPECT_EQ(image().width, 640u);
    EXPECT_EQ(image().height, 480u);
    ASSERT_EQ(image().levels.size(), 1u);
    EXPECT_EQ(image().levels[0], std::vector<uint8_t>(kCanvasBytes, 0));
}

TEST_F(CanvasAppTest, the_image_is_replaced_only_in_frames_after_drawing)
{
    create_canvas(world());
    const AssetId id = canvas().image.id();
    // One step first, so that anything left over from creating the canvas is settled before the
    // version is noted.
    test::step(*app);
    const uint64_t untouched = images().version(id);
    test::step(*app, 3);
    EXPECT_EQ(images().version(id), untouched) << "nothing drawn, nothing uploaded";

    canvas_fill_rect(canvas(), kCanvasWhite, 0, 0, 2, 2);
    canvas_draw_line(canvas(), CanvasColour{0xffff, 0, 0}, 0, 5, 9, 5);
    EXPECT_EQ(images().version(id), untouched) << "drawing only touches the buffer";
    test::step(*app);
    EXPECT_EQ(images().version(id), untouched + 1) << "two drawing calls, one upload";
    EXPECT_FALSE(canvas().dirty);
    EXPECT_EQ(image().levels[0], canvas().pixels);
    test::step(*app, 2);
    EXPECT_EQ(images().version(id), untouched + 1);
}

TEST_F(CanvasAppTest, the_sprite_shows_after_a_redraw_with_shown_and_a_clear_does_not_hide_it)
{
    create_canvas(world());
    // The engine host's redraw: clear, fill, then the shown flag.
    canvas_clear(canvas());
    canvas_fill_rect(canvas(), kCanvasWhite, 10, 10, 20, 20);
    canvas().shown = true;
    // The flag alone changes nothing yet; the visibility is written by the frame step.
    EXPECT_EQ(sprite_visibility(), Visibility::Hidden);
    test::step(*app);
    EXPECT_EQ(sprite_visibility(), Visibility::Inherited);

    canvas_clear(canvas());
    test::step(*app);
    EXPECT_EQ(sprite_visibility(), Visibility::Inherited);
    // The cleared buffer is uploaded while the sprite stays visible, so what is shown is fully
    // transparent.
    EXPECT_EQ(image().levels[0], std::vector<uint8_t>(kCanvasBytes, 0));

    canvas().shown = false;
    test::step(*app);
    EXPECT_EQ(sprite_visibility(), Visibility::Hidden);
}

TEST_F(CanvasAppTest, a_new_scene_logic_starts_with_a_fresh_transparent_hidden_canvas)
{
    create_canvas(world());
    // Makes the old canvas differ from a fresh one in its pixels, its shown flag and its uploaded
    // image.
    canvas_fill_rect(canvas(), kCanvasWhite, 0, 0, 640, 480);
    canvas().shown = true;
    test::step(*app);
    // Both handles are copied before the second create_canvas overwrites them.
    const AssetId old_image = canvas().image.id();
    const Entity old_sprite = *canvas().sprite;

    despawn_scene_entities(world());
    // Applies the queued commands, so that the liveness check sees their result.
    world().flush_commands();
    EXPECT_FALSE(world().is_alive(old_sprite));
    create_canvas(world());

    EXPECT_NE(*canvas().sprite, old_sprite);
    EXPECT_FALSE(images().contains(old_image)) << "the previous image is released";
    EXPECT_EQ(canvas().pixels, std::vector<uint8_t>(kCanvasBytes, 0));
    EXPECT_FALSE(canvas().shown);
    test::step(*app);
    EXPECT_EQ(sprite_visibility(), Visibility::Hidden);
    EXPECT_EQ(image().levels[0], std::vector<uint8_t>(kCanvasBytes, 0));
}

}  // namespace
}  // namespace vask
