// The view and its scrolls, the pointer, the bars requests and the canvas.
#include "engine/world_engine/view.hpp"

#include <gtest/gtest.h>

#include "engine/core/components.hpp"
#include "engine/core/trace.hpp"
#include "engine/scene/canvas.hpp"
#include "platform/input.hpp"
#include "platform/window.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

// Drives the view, pointer, bars and canvas operations through the host interface and checks the
// resources they change. Tests often write a resource directly to set up a state, then call the
// host and read the same resource back. View positions run opposite to the offsets and scroll
// amounts passed in: a negative x moves the view right.
class View : public WorldEngineTest {
protected:
    CurrentScene& scene() { return world().resource<CurrentScene>(); }
    std::pair<float, float> view() { return {scene().view_x, scene().view_y}; }
};

TEST_F(View, set_view_offset_takes_the_negated_offset_kept_inside_the_background)
{
    WorldEngine h = host();
    struct Case {
        float w, h;
        int32_t x, y;
        std::pair<float, float> want;
    };
    // The view is 640 x 480, so its furthest position is the background size less that: 1000 - 640
    // = 360 and 900 - 480 = 420. A background smaller than the view, such as 500 x 400, leaves
    // only 0.
    const Case cases[] = {
        {1000, 480, -100, 20, {100, 0}}, {1000, 480, -500, 0, {360, 0}}, {1000, 480, 100, 0, {0, 0}},
        {640, 900, 0, -300, {0, 300}},   {640, 900, 0, -900, {0, 420}},  {500, 400, -50, -50, {0, 0}},
    };
    for (const Case& c : cases) {
        scene().background_w = c.w;
        scene().background_h = c.h;
        h.set_view_offset(c.x, c.y);
        EXPECT_EQ(view(), c.want) << c.x << " " << c.y;
        // What get_view_offset reports goes straight back in.
        const ViewOffset back = h.get_view_offset();
        h.set_view_offset(back.x, back.y);
        EXPECT_EQ(view(), c.want);
    }
    EXPECT_EQ(world().resource<const ScrollDelta>().dx, 0.0f);  // not reported to the logic

    // Written past the bounds on purpose: -40000 does not fit the reported range and stops at
    // -32768, while 0.9 is cut to 0 instead of being rounded.
    scene().view_x = 40000;
    scene().view_y = 0.9f;
    EXPECT_EQ(h.get_view_offset(), (ViewOffset{-32768, 0}));
}

TEST_F(View, scrolling_moves_the_view_within_its_bounds_and_remembers_the_movement)
{
    WorldEngine h = host();
    scene().background_w = 1280;
    scene().view_x = 600;
    // With a width of 1280 the limit is 640, so a request for 100 moves the view only 40, from
    // 600. The movement made is recorded, not the one asked for.
    h.scroll_view_by(-100, 0);
    EXPECT_EQ(view(), (std::pair<float, float>{640, 0}));
    EXPECT_EQ(world().resource<const ScrollDelta>().dx, -40.0f);
    EXPECT_EQ(scroll_view(world(), 10, 0), (std::pair<float, float>{10, 0}));
    scene().view_x = 0;
    EXPECT_EQ(scroll_view(world(), 10, 0), (std::pair<float, float>{0, 0}));
    // Movements add up: -40, then +10, then 0 for the scroll blocked at the left edge. Setting
    // view_x by hand does not count.
    EXPECT_EQ(world().resource<const ScrollDelta>().dx, -30.0f);

    h.queue_scroll(0);
    EXPECT_FALSE(h.scroll_pending());
    h.queue_scroll(-50);
    EXPECT_TRUE(h.scroll_pending());
    // Queued amounts are summed, so 50 cancels the earlier -50 and nothing is left pending.
    h.queue_scroll(50);
    EXPECT_FALSE(h.scroll_pending());
    world().resource<PendingScroll>().speed = 0.25f;
    EXPECT_EQ(h.scroll_speed(), 0.25f);
    // The bit above the low 16 is dropped, leaving 4.
    h.set_scroll_direction(0x10004);
    EXPECT_EQ(world().resource<const PendingScroll>().direction, 4);
}

TEST_F(View, bars_requests_wait_for_the_runner)
{
    WorldEngine h = host();
    EXPECT_FALSE(h.bars_request_pending());
    EXPECT_EQ(h.bars_request(), 0);
    h.request_bars_open();
    h.request_bars_close();
    EXPECT_EQ(h.bars_request(), 1);  // the later request wins
    EXPECT_TRUE(h.bars_request_pending());
    // Puts the request back to none, so the half close is seen on its own.
    world().resource<BarsRequest>().kind = 0;
    h.request_bars_close_half();
    EXPECT_TRUE(h.bars_request_pending());
    // A half close also reads as 0, the value given when nothing is requested; only
    // bars_request_pending tells the two apart.
    EXPECT_EQ(h.bars_request(), 0);
}

TEST_F(View, the_pointer_moves_but_never_clicks)
{
    WorldEngine h = host();
    world().insert_resource(LogicCursor{12.9f, -1.0f});
    EXPECT_EQ(h.cursor_pos(), (PointerPos{12, -1}));
    // Without the resource the position falls back to the origin.
    world().remove_resource<LogicCursor>();
    EXPECT_EQ(h.cursor_pos(), (PointerPos{0, 0}));

    // A scripted pointer takes the point; nothing is pressed.
    world().resource<DebugCursor>().point = std::pair(1.0f, 1.0f);
    h.move_pointer(320, 100);
    EXPECT_EQ(world().resource<const DebugCursor>().point, (std::pair(320.0f, 100.0f)));
    EXPECT_FALSE(world().resource<const ButtonInput<MouseButton>>().pressed(MouseButton::Left));
    // Another frame is run because a press could otherwise show up only once input is processed.
    step(*app_);
    EXPECT_FALSE(world().resource<const ButtonInput<MouseButton>>().just_pressed(MouseButton::Left));

    // Without a scripted pointer the window's pointer goes to the point through the scene camera.
    world().resource<DebugCursor>().point.reset();
    if (!primary_window(world())) world().spawn(Window{}, PrimaryWindow{});
    step(*app_);
    h.move_pointer(160, 120);
    // In this setup the camera maps a scene point to twice its value in window coordinates.
    EXPECT_EQ(world().resource<const CursorPosition>().position, glm::vec2(320, 240));
    EXPECT_FALSE(world().resource<const ButtonInput<MouseButton>>().pressed(MouseButton::Left));
}

TEST_F(View, canvas_rectangles_and_lines)
{
    WorldEngine h = host();
    auto& canvas = world().resource<LogicCanvas>();
    // Filling with 7 makes pixels that were really cleared differ from ones never touched.
    canvas.pixels.assign(kCanvasBytes, 7);
    auto pixel = [&](int x, int y) {
        // Four bytes per pixel in rows of 640: pixel (9, 9) starts at 4 * (9 + 5760) = 23076.
        const uint8_t* p = canvas.pixels.data() + 4 * (x + 640 * y);
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    // Colours hold 16 bits per channel and are stored as 8: 0xCCCC becomes 204. Alpha is written
    // as 255.
    const uint64_t red = canvas_colour(0xffff, 0, 0), grey = 0xCCCCCCCCCCCCull;
    const CanvasRect rects[] = {{0, 0, 10, 10}, {5, 5, 20, 20}};
    h.redraw_canvas_rects(red, rects, true);
    EXPECT_TRUE(canvas.shown);
    EXPECT_EQ(pixel(0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    // The last two numbers of a rectangle are its right and bottom edges, not a size, and they are
    // exclusive: 19 is filled and 20 is not.
    EXPECT_EQ(pixel(19, 19), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(20, 20), (std::array<uint8_t, 4>{0, 0, 0, 0}));  // the rest cleared
    const CanvasRect later[] = {{0, 0, 10, 10}};
    h.fill_canvas_rect(grey, later[0]);
    EXPECT_EQ(pixel(9, 9), (std::array<uint8_t, 4>{204, 204, 204, 255}));

    // Reset by hand so that the check below proves clear_canvas sets it.
    canvas.dirty = false;
    h.clear_canvas();
    EXPECT_TRUE(canvas.shown);  // cleared, still shown
    EXPECT_TRUE(canvas.dirty);
    EXPECT_EQ(pixel(9, 9), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    h.draw_canvas_line(red, -10, 5, 10, 5);
    int drawn = 0;
    for (int x = 0; x < 640; ++x) drawn += pixel(x, 5)[3] == 255;
    // The part left of the canvas is clipped and the end point is drawn, so x runs from 0 to 10.
    EXPECT_EQ(drawn, 11);
    EXPECT_EQ(pixel(10, 5)[0], 255);
    h.redraw_canvas_rects(red, {}, false);
    EXPECT_FALSE(canvas.shown);
    EXPECT_EQ(pixel(10, 5)[3], 0);
}

TEST_F(View, typed_keys_and_the_script_state)
{
    WorldEngine h = host();
    EXPECT_EQ(h.last_two_keys(), 0);
    world().resource<KeyHistory>().keys = 0x6261;
    EXPECT_EQ(h.last_two_keys(), 0x6261);
    EXPECT_FALSE(h.script_running());
}

}  // namespace
}  // namespace vask::test
