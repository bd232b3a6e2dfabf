/*
 * Checks which character a left press picks and which text it then sends as a FlowStep message.
 * The hit tests call object_hit_test directly with a camera and one actor. The rest build a World
 * in SetUp, put characters into its ActorWorld slot and press, where each press runs click_actor
 * once and returns the messages sent since the last read. The cursor stays at (0, -50) in all of
 * those, so the cases vary the characters and the state around them instead.
 */
#include "engine/actors/actor_click.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/view.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {
namespace {

// A character placed by its record at `at`, with a click box of
// x -50..50, y -100..0 around where the camera shows that place.
Actor clickable(std::string name, Vec3 at, std::string line)
{
    // The place goes into both the record and position. The box belongs to the place in the
    // record, and a later change of position alone moves it on screen. The three floats sit at
    // byte offsets 38, 42 and 46, which are not multiples of 4, hence memcpy.
    Actor a = new_actor(false, "CHAR", name);
    a.record.assign(64, 0);
    std::memcpy(a.record.data() + 38, &at.x, 4);
    std::memcpy(a.record.data() + 42, &at.y, 4);
    std::memcpy(a.record.data() + 46, &at.z, 4);
    a.position = at;
    a.char_values = {-50, 50, -100, 0};
    a.click_line = std::move(line);
    // Inactive characters still take clicks, as the presses below show.
    a.active = false;
    return a;
}

TEST(ActorHitTest, the_click_box_follows_the_character_on_screen_while_it_is_in_view)
{
    const ActorCamera camera{};  // at the origin, level, focal 600
    Actor a = clickable("a", {0, 0, 1000}, "");
    EXPECT_TRUE(object_hit_test(camera, {10, -50}, a));
    EXPECT_TRUE(object_hit_test(camera, {50, 0}, a));  // edges count
    EXPECT_FALSE(object_hit_test(camera, {60, -50}, a));

    // 100 * 600 / 1000 = 60, so the box now spans x 10..110 and no longer covers 0.
    a.position.x = 100;  // 60 pixels to the right on screen
    EXPECT_TRUE(object_hit_test(camera, {100, -50}, a));
    EXPECT_FALSE(object_hit_test(camera, {0, -50}, a));

    a.position = {100, 0, 5};  // too near the camera to project: the box stays where it was
    EXPECT_TRUE(object_hit_test(camera, {0, -50}, a));

    // Left and right are swapped, so no point can lie between them, not even one that hit before.
    a.char_values = {50, -50, -100, 0};  // not a proper box
    EXPECT_FALSE(object_hit_test(camera, {0, -50}, a));
}

TEST(ActorHitTest, a_tilted_camera_projects_with_its_tilt_taken_below_zero_past_180)
{
    Actor a = clickable("a", {0, 0, 1000}, "");
    a.position.y = 100;
    // Level: up by 100 at 1000 is 60 pixels up the screen; the box moves with it.
    EXPECT_TRUE(object_hit_test(ActorCamera{}, {0, -110}, a));
    // The box has moved from y -100..0 to -160..-60, so a point just above the old bottom edge now
    // misses.
    EXPECT_FALSE(object_hit_test(ActorCamera{}, {0, -10}, a));
    // Tilted by 350 (-10) and by -10 alike.
    ActorCamera a350{0, 0, 0, 350, 600};
    ActorCamera minus10{0, 0, 0, -10, 600};
    // Only agreement between the two ways of writing the tilt is checked, not whether either hits.
    for (float y : {-160.0f, -110.0f, -60.0f, -20.0f})
        EXPECT_EQ(object_hit_test(a350, {0, y}, a), object_hit_test(minus10, {0, y}, a)) << y;
}

class ClickActor : public ::testing::Test {
protected:
    // Tests also call this themselves to start over with a fresh world, so it replaces the world,
    // the camera entity and the reader together.
    void SetUp() override
    {
        owned_ = std::make_unique<World>();
        World& world_ = *owned_;
        SceneFile file;
        CameraSpec spec;
        spec.focal = 600;
        SceneRecord camr;
        camr.bytes = write_camera(spec);
        file.records.push_back(std::move(camr));
        world_.insert_resource(CurrentScene{"s", std::move(file), 0, 0, 640, 480});
        world_.insert_resource(ButtonInput<MouseButton>{});
        world_.insert_resource(ClickTaken{});
        // Lies inside the box of every character these tests place straight ahead, at any depth,
        // because the box is measured in pixels.
        world_.insert_resource(LogicCursor{0, -50});
        world_.register_message<FlowStep>();
        add_world_engine_resources(world_);
        camera_ = world_.spawn(Camera3d{}, SceneEntity{});
        reader_ = MessageReader<FlowStep>{};
        reader_.mark_all_read(world_);
    }
    World& w() { return *owned_; }
    template <class... A>
    ActorWorld& actors(A&&... list)
    {
        // Replaces all characters of the previous call. They keep the order of the arguments, so
        // tests can reach them by index.
        ActorWorld a;
        (push_actor(a, std::forward<A>(list)), ...);
        w().resource<ActorWorldSlot>().world = std::move(a);
        return *w().resource<ActorWorldSlot>().world;
    }
    std::vector<std::string> press()
    {
        auto& mouse = w().resource<ButtonInput<MouseButton>>();
        // Lets go of the button first, so a second press in one test counts as new instead of as a
        // button still held.
        mouse.release_all();
        mouse.clear();
        mouse.press(MouseButton::Left);
        click_actor(w());
        std::vector<std::string> sent;
        for (const FlowStep& s : reader_.read_all(w())) sent.push_back(s.text);
        return sent;
    }

    std::unique_ptr<World> owned_;
    Entity camera_;
    MessageReader<FlowStep> reader_;
};

TEST_F(ClickActor, picks_the_nearest_clickable_character_under_the_press)
{
    // All three stand straight ahead, so their boxes coincide and only the distance decides. The
    // changes below add up: the nearest is hidden, then the next loses blocks_grid, and last the
    // far one becomes a walker, which leaves nobody to pick.
    actors(clickable("far", {0, 0, 2000}, "hfar"), clickable("near", {0, 0, 1000}, "hnear"),
           clickable("nearer", {0, 0, 500}, "hnearer"));
    w().resource<ActorWorldSlot>().world->actors[2].hidden = true;
    EXPECT_EQ(press(), (std::vector<std::string>{"hnear"}));
    w().resource<ActorWorldSlot>().world->actors[1].blocks_grid = 0;
    EXPECT_EQ(press(), (std::vector<std::string>{"hfar"}));
    w().resource<ActorWorldSlot>().world->actors[0].walker = true;
    EXPECT_TRUE(press().empty());
}

TEST_F(ClickActor, leaves_the_press_to_hotspots_the_logic_and_scenes_without_characters)
{
    actors(clickable("a", {0, 0, 1000}, "hline"));
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
    };
    const std::vector<Case> cases = {
        {"a visible hotspot over it",
         [](World& world) {
             Hotspot spot;
             spot.rect = {-10, -60, 10, -40};
             world.spawn(spot);
         }},
        {"the press taken", [](World& world) { world.resource<ClickTaken>().taken = true; }},
        {"no 3D camera", [this](World& world) { world.despawn(camera_); }},
        {"no actor world", [](World& world) { world.resource<ActorWorldSlot>().world.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils the world in its own way, so it needs a new one. The camera case reads
        // camera_ when it runs, after this call, and so removes the new camera.
        SetUp();
        actors(clickable("a", {0, 0, 1000}, "hline"));
        c.setup(w());
        EXPECT_TRUE(press().empty());
    }
    // A hidden hotspot does not count.
    SetUp();
    actors(clickable("a", {0, 0, 1000}, "hline"));
    Hotspot spot;
    spot.rect = {-10, -60, 10, -40};
    w().spawn(spot, Visibility::Hidden);
    // Also shows that the setup shared by the cases does send the line when nothing stands in the
    // way.
    EXPECT_EQ(press(), (std::vector<std::string>{"hline"}));
}

TEST_F(ClickActor, lines_that_say_nothing_send_nothing_and_the_condition_picks_the_alternative)
{
    for (const char* line : {"0", " ", ""}) {
        actors(clickable("a", {0, 0, 1000}, line));
        EXPECT_TRUE(press().empty()) << '"' << line << '"';
    }
    Actor a = clickable("a", {0, 0, 1000}, "hyes");
    // The "!" turns the condition round: with "s" as the previous scene, "from s" holds, so "!from
    // s" fails and alt_line is sent in place of click_line.
    a.line_condition = "!from s";
    a.alt_line = "hno";
    actors(std::move(a));
    GameState state = game_state_default();
    EXPECT_FALSE(actor_line_condition(state, "from s"));
    state.previous_scene = "s";
    EXPECT_TRUE(actor_line_condition(state, "from s"));
    EXPECT_FALSE(actor_line_condition(state, "condition 1 1"));  // no scene logic is asked
    // The state goes into the world only after previous_scene is set, so the press sees "s".
    w().insert_resource(std::move(state));
    EXPECT_EQ(press(), (std::vector<std::string>{"hno"}));
}

}  // namespace
}  // namespace vask
