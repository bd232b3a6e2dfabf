/*
 * Checks the click-to-walk scene through a fake host: a click or an action key becomes a target
 * cell for the player, and update carries actor output and scene state between the scene and the
 * actor world. ClickWalk gives each test an entered scene, and the world has to be in the host
 * before enter, because enter writes the walk map into it. The tests then call the scene's
 * handlers directly and read the outcome from the host, its world or the scene's base. The world
 * is optional, and one test runs without it.
 */
#include "logic/scenes/cbmgb01.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "gamedata/scn3.hpp"
#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using GridCell = std::pair<int32_t, int32_t>;

// A walking player standing mid-screen, its feet in cell (37, 32).
ActorWorld walker_world()
{
    ActorWorld w;
    w.anims.all_exist = true;
    w.anims.default_length = 1.0f;
    w.idle_variety_off = true;
    Actor a = new_actor(true, "PLAY", "qj");
    a.position = {300, 200, 0};
    if (auto c = make_player_controller(a)) a.controller = std::move(c);
    // The actor is moved away here, so its position and controller have to be set first. Later
    // access goes through the index kept in w.player.
    w.player = push_actor(w, std::move(a));
    return w;
}

struct ClickWalk {
    FakeHost host;
    ClickWalkGame scene;

    explicit ClickWalk(std::optional<ActorWorld> world = walker_world())
    {
        host.scene = "cbmgb01";
        host.number_generic_lines();
        host.world = std::move(world);
        scene.enter(host);
    }
    // Needs a world with a player in it, so tests built with nullopt must not call this or
    // walked_to.
    Actor& player() { return host.world->actors[*host.world->player]; }
    std::optional<GridCell> walked_to()
    {
        // A cell counts only while the player walks; a refused click therefore reads as nullopt,
        // whatever walk_cell holds.
        if (!player().walker_walking) return std::nullopt;
        return GridCell{player().walk_cell[0], player().walk_cell[1]};
    }
};

TEST(ClickWalkGame, the_factory_builds_it_and_enter_loads_its_banks)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("cbmgb01");
    ASSERT_NE(dynamic_cast<ClickWalkGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 4);
    ClickWalk t;
    EXPECT_EQ(t.host.sound_banks, (std::vector<std::string>{"parts", "cbmgb", "qj"}));
}

TEST(ClickWalkGame, enter_cuts_the_walk_window_out_of_the_mask_at_the_view_or_frees_the_whole_map)
{
    ClickWalk free_map;
    const WalkMap& all_free = free_map.host.world->walk_maps[0];
    EXPECT_EQ(all_free.cells, std::vector<uint8_t>(8192, 0));
    EXPECT_EQ(all_free.half, 32.0f);
    EXPECT_EQ(all_free.cell_size, 10.0f);
    EXPECT_EQ(all_free.origin_x, 0.0f);
    EXPECT_EQ(all_free.origin_y, 0.0f);

    ActorWorld w = walker_world();
    std::vector<uint8_t> mask(100 * 48, 0);
    for (size_t row = 0; row < 48; ++row) mask[row * 100 + 30] = 1;  // a wall at mask column 30
    w.walk_mask = mask;
    w.mask_width = 100;
    w.mask_height = 48;
    FakeHost host;
    host.view = {-120, 0};
    host.world = std::move(w);
    ClickWalkGame scene;
    scene.enter(host);
    const std::vector<uint8_t> expected = grid_window(mask, 100, 48, -120, 0).cells;
    EXPECT_EQ(host.world->walk_maps[0].cells, expected);
    // Without this check a scene that ignored the mask and freed the whole map could still pass,
    // should the expected window be empty too.
    EXPECT_NE(expected, std::vector<uint8_t>(8192, 0));
    // The mask is stored by rows (row * 100 + column) but the map by columns (column * 64 + row).
    // The view at -120 skips 12 columns of 10 pixels, so mask column 30 lands in map column 18.
    EXPECT_EQ(host.world->walk_maps[0].cells[18 * 64 + 40], 1);  // the wall, 12 columns in from the view
}

TEST(ClickWalkGame, a_click_walks_the_player_to_the_cell_under_it_counted_from_the_lowest_row)
{
    struct Case {
        int32_t x, y;
        std::optional<GridCell> cell;
    };
    // Column is x / 10 and row is 63 - y / 10: (15, 479) gives 1 and 63 - 47 = 16. Division drops
    // the fraction towards zero, so -1 still lands in column 0 and row 63, while 640 gives 64, one
    // past the last cell, and is refused.
    const Case cases[] = {
        {5, 5, GridCell{0, 63}},     {15, 479, GridCell{1, 16}}, {639, 200, GridCell{63, 43}},
        {-1, -1, GridCell{0, 63}},   {9, 10, GridCell{0, 62}},   {10, 9, GridCell{1, 63}},
        {300, 639, GridCell{30, 0}}, {640, 10, std::nullopt},  // beyond the right edge
        {10, 640, std::nullopt},                               // beyond the lower edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ClickWalk t;
        // Starts at a value other than 0, so that the check below proves the click reset it.
        t.player().final_facing = 4;
        t.scene.button_down(t.host, InputEvent{c.x, c.y, 0, 0});
        EXPECT_EQ(t.walked_to(), c.cell);
        if (c.cell) {
            EXPECT_EQ(t.player().final_facing, 0);
        }
        ASSERT_TRUE(t.host.world.has_value());
    }
}

TEST(ClickWalkGame, no_walk_for_a_frozen_player_after_the_result_or_without_actors)
{
    ClickWalk frozen;
    frozen.player().frozen = true;
    frozen.scene.button_down(frozen.host, InputEvent{100, 100, 0, 0});
    EXPECT_EQ(frozen.walked_to(), std::nullopt);

    ClickWalk recorded;
    recorded.scene.base_mut().result_recorded = true;
    const uint32_t takes = recorded.host.world_takes;
    recorded.scene.button_down(recorded.host, InputEvent{100, 100, 0, 0});
    EXPECT_EQ(recorded.walked_to(), std::nullopt);
    // With the result recorded, the scene must return before it even takes the world out of the
    // host.
    EXPECT_EQ(recorded.host.world_takes, takes);

    ClickWalk no_world(std::nullopt);
    no_world.scene.button_down(no_world.host, InputEvent{100, 100, 0, 0});
    no_world.scene.update(no_world.host, 16.0f);
    EXPECT_FALSE(no_world.host.world.has_value());
}

TEST(ClickWalkGame, a_click_first_cuts_the_intro_and_still_walks)
{
    ClickWalk t;
    t.scene.base_mut().intro_time = 2.0f;
    t.scene.button_down(t.host, InputEvent{5, 5, 0, 0});
    EXPECT_EQ(t.scene.base().intro_time, 0.0f);
    // Unlike the space key in the next test, a click that cuts the intro is not used up by it.
    EXPECT_EQ(t.walked_to(), (GridCell{0, 63}));
}

TEST(ClickWalkGame, enter_and_space_press_the_action_key_then_click_the_top_left_corner)
{
    struct Case {
        InputEvent key;
        float intro, message;
        bool action;
    };
    const Case cases[] = {
        {{0, 0, 0, kKeySpace}, 0, 0, true},
        {{0, 0, kEnterKind, kKeyEnter}, 0, 0, true},
        {{0, 0, 0, 'a'}, 0, 0, false},
        {{0, 0, 0, kKeySpace}, 1.5f, 0, false},    // cuts the intro only
        {{0, 0, 0, kKeySpace}, 0, 900.0f, false},  // takes the message away only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key.code << " intro " << c.intro << " message " << c.message);
        ClickWalk t;
        t.scene.base_mut().intro_time = c.intro;
        t.scene.base_mut().message_time = c.message;
        t.scene.key_down(t.host, c.key);
        EXPECT_EQ(t.host.count("player_action_key"), c.action ? 1u : 0u);
        // The action key acts as a click at (0, 0), which is column 0 and row 63.
        EXPECT_EQ(t.walked_to(), c.action ? std::optional<GridCell>(GridCell{0, 63}) : std::nullopt);
        EXPECT_EQ(t.scene.base().intro_time, 0.0f);
        EXPECT_LE(t.scene.base().message_time, 0.0f);
    }
}

TEST(ClickWalkGame, update_applies_player_calls_drops_anim_ends_and_robot_calls_and_keeps_the_rest_in_order)
{
    ClickWalk t;
    std::vector<ActorOutput>& out = t.host.world->output;
    out.push_back({ActorOutput::Command{cmd::Show{"door"}, 0}});
    out.push_back({ActorOutput::AnimEnded{"qj", "walk", 0}});
    out.push_back({ActorOutput::Robot{0, RobotCall{RobotCall::VrillsHit{}}}});
    out.push_back({ActorOutput::Player{0, PlayerCall{PlayerCall::Score{}}}});
    out.push_back({ActorOutput::ActorEvent{"walk", 0}});
    out.push_back({ActorOutput::Player{0, PlayerCall{PlayerCall::LoseLife{}}}});
    out.push_back({ActorOutput::Command{cmd::Show{"lamp"}, 0}});

    t.scene.update(t.host, 16.0f);
    // The one Score call brings 100 points and the one LoseLife call leaves 4 lives; both entries
    // are gone from the output afterwards.
    EXPECT_EQ(t.scene.base().score, 100);
    EXPECT_EQ(t.scene.base().lives, 4);
    const std::vector<ActorOutput>& left = t.host.world->output;
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(std::get<cmd::Show>(std::get<ActorOutput::Command>(left[0].value).command).object, "door");
    EXPECT_EQ(std::get<ActorOutput::ActorEvent>(left[1].value).event, "walk");
    EXPECT_EQ(std::get<cmd::Show>(std::get<ActorOutput::Command>(left[2].value).command).object, "lamp");

    // The next frame leaves what the engine has not taken yet where it is.
    t.scene.update(t.host, 16.0f);
    EXPECT_EQ(t.host.world->output.size(), 3u);
    // Still 4 lives: a player call left in the output would have been applied a second time.
    EXPECT_EQ(t.scene.base().lives, 4);
}

TEST(ClickWalkGame, update_publishes_the_scene_state_for_the_actors_but_not_the_view)
{
    ClickWalk t;
    SceneBase& b = t.scene.base_mut();
    b.intro_time = 0.75f;
    b.powerup_time = 3.0f;
    b.powerup = PowerupKind::Stop;
    b.lives = 2;
    b.crossings = 6;
    b.started = true;
    b.game_over = true;
    b.round_over = true;
    t.host.world->scroll = {7.0f, 8.0f};
    // A step of 0 ms keeps the timers from running down, so the published times can be compared
    // exactly.
    t.scene.update(t.host, 0.0f);
    const SceneState& s = t.host.world->scene_state;
    EXPECT_EQ(s.intro_time, 0.75f);
    EXPECT_EQ(s.powerup_time, 3.0f);
    EXPECT_EQ(s.powerup_kind, 4);
    EXPECT_EQ(s.lives, 2);
    EXPECT_EQ(s.crossings, 6);
    EXPECT_TRUE(s.scripts_enabled && s.hold && s.start_pending);
    EXPECT_EQ(t.host.world->scroll, (std::array<float, 2>{7.0f, 8.0f}));
}

}  // namespace
}  // namespace vask
