/*
 * Draws hitboxes onto a LogicCanvas and reads single pixels back to check their place and colour.
 * draw_hitboxes takes walking actors from the actor world and objects from the spawned SceneObject
 * entities, and shifts both by the view's scroll. restore_hitbox_underlay then puts back the
 * pixels that the boxes covered, so the two calls work as a pair around each upload.
 */
#include "engine/logic_debug/hitboxes.hpp"

#include <gtest/gtest.h>

#include <array>

#include "engine/core/components.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "platform/app.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"

namespace vask {
namespace {

using Rgba = std::array<uint8_t, 4>;
// kNone is a pixel nobody has drawn on: all four bytes, alpha included, are zero.
constexpr Rgba kNone{0, 0, 0, 0}, kBoxWhite{255, 255, 255, 255}, kBoxRed{255, 0, 0, 255}, kBoxGreen{0, 255, 0, 255},
    kYellow{255, 255, 0, 255}, kCyan{0, 255, 255, 255};

// Pixels lie row by row, 640 to a row and four bytes each, so (600, 400) starts at byte 4 * (600 +
// 640 * 400) = 1026400. There is no range check: an x of 640 or more reads from a later row.
Rgba pixel(const World& world, int x, int y)
{
    const auto& p = world.resource<const LogicCanvas>().pixels;
    const size_t at = 4 * (static_cast<size_t>(x) + 640u * static_cast<size_t>(y));
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

// The position is the top left corner of the actor's box, and w and h reach from there to the
// right and down.
Actor walker(std::string tag, float x, float y, int16_t w, int16_t h)
{
    Actor a = new_actor(true, tag, "a");
    a.position = {x, y, 0};
    a.sprite_size = {w, h};
    return a;
}

// The rect is given as left, top, right, bottom, in scene coordinates before scrolling.
void add_object(World& world, std::string_view kind, Rect4 rect)
{
    SceneObject o;
    o.kind = kind;
    o.rect = rect;
    world.spawn(std::move(o));
}

TEST(Hitboxes, outline_walking_actors_the_players_centre_and_the_robots_reach_moved_by_the_view)
{
    World world;
    world.insert_resource(LogicCanvas{});
    world.resource<LogicCanvas>().pixels.assign(kCanvasBytes, 0);
    world.resource<LogicCanvas>().pixels[4 * (600 + 640 * 400)] = 77;  // the scene's own drawing
    ActorWorld actors;
    // Everything below appears 5 to the right and 10 down from where it is placed: the rope's
    // corner (500, 0) is looked up at (505, 10).
    actors.scroll = {5, 10};
    actors.actors.push_back(walker("ZRPL", 100, 100, 40, 60));
    actors.actors.push_back(walker("BBOT", 300, 200, 20, 20));
    Actor hidden = walker("GBOT", 10, 10, 20, 20);
    hidden.hidden = true;
    actors.actors.push_back(std::move(hidden));
    Actor unseen_robot = walker("BBOT", 400, 50, 20, 20);
    unseen_robot.visible = false;
    actors.actors.push_back(std::move(unseen_robot));
    actors.actors.push_back(new_actor(false, "CHAR", "standing"));
    world.insert_resource(test::slot_with(std::move(actors)));
    add_object(world, "CREV", {20, 300, 60, 320});
    add_object(world, "ROPE", {500, 0, 510, 100});
    add_object(world, "2DOB", {200, 400, 260, 440});

    draw_hitboxes(world);
    const LogicCanvas& canvas = world.resource<const LogicCanvas>();
    EXPECT_TRUE(canvas.shown);
    EXPECT_TRUE(canvas.dirty);
    EXPECT_EQ(pixel(world, 600, 400)[0], 77);  // the boxes go over the scene's drawing
    // The player's box from (105, 110) to (145, 170) and its cross at (125, 140).
    EXPECT_EQ(pixel(world, 105, 110), kBoxWhite);
    EXPECT_EQ(pixel(world, 145, 170), kBoxWhite);
    EXPECT_EQ(pixel(world, 125, 110), kBoxWhite);
    EXPECT_EQ(pixel(world, 125, 140), kBoxGreen);
    EXPECT_EQ(pixel(world, 119, 140), kBoxGreen);
    // The cross reaches six pixels from the centre: 125 - 6 = 119 is the last green one.
    EXPECT_EQ(pixel(world, 118, 140), kNone);
    // The robot at (305, 210), its reach from the player's half size: (285, 200) to (455, 295).
    EXPECT_EQ(pixel(world, 305, 210), kBoxWhite);
    EXPECT_EQ(pixel(world, 285, 200), kBoxRed);
    EXPECT_EQ(pixel(world, 455, 295), kBoxRed);
    // Hidden actors, an unseen robot and objects of other kinds get nothing.
    EXPECT_EQ(pixel(world, 15, 20), kNone);
    EXPECT_EQ(pixel(world, 405, 60), kNone);
    EXPECT_EQ(pixel(world, 205, 410), kNone);
    EXPECT_EQ(pixel(world, 25, 310), kYellow);
    EXPECT_EQ(pixel(world, 505, 10), kCyan);
}

// A scene that draws once (the boxing game's health bars) keeps its drawing,
// and boxes of actors that moved leave nothing behind.
TEST(Hitboxes, after_the_upload_the_canvas_is_again_what_the_scene_drew)
{
    World world;
    world.insert_resource(LogicCanvas{});
    LogicCanvas& canvas = world.resource<LogicCanvas>();
    canvas.pixels.assign(kCanvasBytes, 0);
    // Colour channels have 16 bits here and 8 in the pixels, so 0xffff reads back as 255.
    canvas_fill_rect(canvas, CanvasColour{0xffff, 0, 0}, 100, 100, 200, 110);  // a bar under the first box
    canvas.dirty = false;
    ActorWorld actors;
    actors.actors.push_back(walker("DGPL", 100, 100, 40, 60));
    world.insert_resource(test::slot_with(std::move(actors)));

    draw_hitboxes(world);
    EXPECT_EQ(pixel(world, 100, 100), kBoxWhite);
    // The box ends at x = 140, so here the bar shows through unchanged.
    EXPECT_EQ(pixel(world, 150, 105), kBoxRed);
    EXPECT_EQ(pixel(world, 100, 150), kBoxWhite);
    restore_hitbox_underlay(world);
    EXPECT_FALSE(world.resource<const LogicCanvas>().shown);
    // The box's top edge lay over the bar, so the bar's red must return here, while the point
    // below it goes back to empty.
    EXPECT_EQ(pixel(world, 100, 100), kBoxRed);
    EXPECT_EQ(pixel(world, 100, 150), kNone);

    // The actor walks on: the next frame's box is drawn afresh over the scene's bar alone.
    actor_world_mut(world)->actors[0].position = {300, 300, 0};
    draw_hitboxes(world);
    // This was on the left edge of the first box; a saved copy that included boxes would bring it
    // back.
    EXPECT_EQ(pixel(world, 100, 150), kNone);
    EXPECT_EQ(pixel(world, 300, 300), kBoxWhite);
    EXPECT_EQ(pixel(world, 120, 105), kBoxRed);
    restore_hitbox_underlay(world);
    EXPECT_EQ(pixel(world, 300, 300), kNone);
    // A second restore without a drawing between changes nothing.
    restore_hitbox_underlay(world);
    EXPECT_EQ(pixel(world, 120, 105), kBoxRed);
}

// An actor world slot with nothing in it gives no scroll, so the object stands at its own
// coordinates.
TEST(Hitboxes, without_actors_only_the_objects_show_where_the_scene_put_them)
{
    World world;
    world.insert_resource(LogicCanvas{});
    world.insert_resource(ActorWorldSlot{});
    add_object(world, "LADD", {10, 10, 20, 30});
    draw_hitboxes(world);
    EXPECT_EQ(pixel(world, 10, 10), kCyan);
    EXPECT_EQ(pixel(world, 20, 30), kCyan);
    // The middle of the box stays empty, as only the outline is drawn.
    EXPECT_EQ(pixel(world, 15, 20), kNone);
}

// Both corners belong to the box, so a width of 40 covers 41 pixels and a width of 0 still covers
// one.
TEST(Hitboxes, an_actor_of_no_size_is_one_pixel)
{
    World world;
    world.insert_resource(LogicCanvas{});
    ActorWorld actors;
    actors.actors.push_back(walker("LBOT", 50, 60, 0, 0));
    world.insert_resource(test::slot_with(std::move(actors)));
    draw_hitboxes(world);
    EXPECT_EQ(pixel(world, 50, 60), kBoxWhite);
    EXPECT_EQ(pixel(world, 51, 60), kNone);
    EXPECT_EQ(pixel(world, 50, 61), kNone);
}

}  // namespace
}  // namespace vask
