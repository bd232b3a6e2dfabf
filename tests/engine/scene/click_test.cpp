// Hover and clicks through the harness pointer: record-order picking, locked
// spots, hover objects and voices, empty steps, score info, the click delay.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/trace.hpp"
#include "engine/state/game_state.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {
namespace {

// Builds a spot record over the given rectangle with both score fields at -1; a record that should
// carry score info overwrites them afterwards.
SpotRecord spot(std::string action, int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    SpotRecord s;
    s.action = std::move(action);
    s.x_a = x0;
    s.y_a = y0;
    s.x_b = x1;
    s.y_b = y1;
    s.score_area = -1;
    s.score_game = -1;
    return s;
}

// Builds a sprite record whose hit rectangle comes from rect. An all-zero Rect4 stands for no
// rectangle: has_rect is then false, and the object cannot be hit wherever its picture is placed.
SpriteRecord object(std::string name, std::string action, std::string condition, Rect4 rect, std::string hover = {})
{
    SpriteRecord r;
    r.header.name = std::move(name);
    r.header.action = std::move(action);
    r.header.condition = std::move(condition);
    r.header.x = 600;
    r.header.rect_x_a = static_cast<int16_t>(rect[0]);
    r.header.rect_y_a = static_cast<int16_t>(rect[1]);
    r.header.rect_x_b = static_cast<int16_t>(rect[2]);
    r.header.rect_y_b = static_cast<int16_t>(rect[3]);
    r.header.has_rect = rect != Rect4{};
    r.hover_object = std::move(hover);
    return r;
}

// Writes scene k01 with its art and sounds, then opens the game. The order of the records is part
// of the tests, because it decides between overlapping spots. The conditions are written for a
// starting user slot of 0, so those naming user 3 fail.
Vfs click_game(SceneGame& game)
{
    SpotRecord hover = spot("sound third", 300, 0, 400, 100);
    hover.hover_object = "glow";
    hover.hover_voice = "hello";
    hover.hover_mode = 1;
    SpotRecord locked = spot("sound locked", 0, 300, 100, 400);
    // The lock applies while its condition holds: slot 0 finds the spot locked, and slot 2 opens
    // it.
    locked.lock = "user 0";
    locked.hover_object = "glow";
    locked.hover_text = "a door";
    locked.hover_mode = 1;
    SpotRecord refused = spot("sound refused", 0, 0, 50, 50);
    // Here the condition has to hold for the spot to react. It fails at slot 0 and no second
    // action is given, so the spot behaves as if it were absent.
    refused.arg = "user 3";
    refused.hover_object = "glow";
    refused.hover_mode = 1;
    SpotRecord best = spot("sound best", 400, 400, 450, 450);
    best.score_area = 2;
    best.score_game = 6;
    SpotRecord puzzle = spot("sound puzzle", 450, 400, 500, 450);
    // Same area as the spot before, but game 5 instead of 6, which decides whether figures are
    // reported.
    puzzle.score_area = 2;
    puzzle.score_game = 5;
    SpotRecord game1 = spot("sound game1", 500, 400, 550, 450);
    game1.score_area = 0;
    game1.score_game = 1;
    game1.hover_text = "Game one";
    game.scene("k01", {
                          write_camera({}),                                                          // 0
                          write_spot(spot("sound first", 100, 100, 200, 200)),                       // 1
                          write_spot(spot("sound second", 150, 150, 250, 250)),                      // 2
                          write_sprite(object("glow", "", "user 3", {})),                            // 3
                          write_spot(hover),                                                         // 4
                          write_spot(locked),                                                        // 5
                          write_sprite(object("hid", "sound hid", "user 3", {500, 300, 600, 400})),  // 6
                          write_sprite(object("zero", "sound zero", "", {}, "glow")),                // 7
                          write_spot(refused),                                                       // 8
                          write_spot(spot("0", 50, 400, 100, 450)),                                  // 9
                          write_spot(spot("00", 100, 400, 150, 450)),                                // 10
                          write_spot(spot(" ", 150, 400, 200, 450)),                                 // 11
                          write_spot(best),                                                          // 12
                          write_spot(puzzle),                                                        // 13
                          write_spot(game1),                                                         // 14
                          write_sprite(object("lamp", "sound lamp", "", {200, 300, 260, 360})),      // 15
                      });
    game.art("k01", {solid_canvas_entry(1, "glow", 10, 10, 255, 255, 0), solid_canvas_entry(2, "hid", 4, 4, 1, 1, 1),
                     solid_canvas_entry(3, "zero", 4, 4, 1, 1, 1), solid_canvas_entry(4, "lamp", 4, 4, 1, 1, 1)});
    // The sound hello is a hundred times as long as the other ones, so that it is still playing
    // when the pointer leaves the spot and comes back.
    game.file("Sounds/k.omt",
              write_omt({{"Wave", 1, "hello", silent_wav(5000)}, {"Wave", 2, "locked", silent_wav(50)}}));
    game.file("Sounds/interface.omt", write_omt({{"Wave", 1, "clickselect", silent_wav(50)}}));
    return game.open();
}

// The game files are written once and shared by the tests of the suite, while each test plays its
// own app, so changes to the world do not carry over.
class SceneClick : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        game_ = new SceneGame("scene_click");
        vfs_ = new Vfs(click_game(*game_));
    }
    static void TearDownTestSuite()
    {
        // Deleted in reverse order of creation, as the Vfs was opened from the game.
        delete vfs_;
        delete game_;
    }
    void SetUp() override
    {
        app_ = play_scene(*vfs_, "k01");
        // With a delay still running, a click would be dropped, so the tests start with none.
        app_->world().resource<ClickDelay>().ms = 0;
    }
    World& world() { return app_->world(); }
    // Places the harness pointer and runs one frame, so that hover effects are in place on return.
    void point(float x, float y)
    {
        world().resource<DebugCursor>().point = std::pair(x, y);
        step(*app_);
    }
    // The steps the click ran.
    std::vector<std::string> click(float x, float y)
    {
        // The capture has to begin before the press, or the line of the step would be missed.
        TraceCapture trace(world());
        world().resource<DebugCursor>().point = std::pair(x, y);
        world().resource<InputQueue>().events.push_back(RawInput::mouse_down(MouseButton::Left));
        step(*app_);
        world().resource<InputQueue>().events.push_back(RawInput::mouse_up(MouseButton::Left));
        step(*app_);
        std::vector<std::string> events;
        // Lines about steps begin with "event ", six characters, which are cut off: "event sound
        // first" becomes "sound first".
        for (const std::string& line : trace.lines())
            if (line.starts_with("event ")) events.push_back(line.substr(6));
        return events;
    }
    // Needs the glow object in the scene, since the lookup is dereferenced without a check.
    Visibility glow_visibility() { return world().get<const Visibility>(*object_named(*app_, "glow")); }
    // Counts the sound entities of the hover voice; the comparison adds 1 or 0 for each.
    size_t voices()
    {
        size_t n = 0;
        world().query<const SoundName>().each([&](const SoundName& s) { n += s.name == "voice:hello"; });
        return n;
    }

    // Owned by the suite: made in SetUpTestSuite and freed in TearDownTestSuite.
    static SceneGame* game_;
    static Vfs* vfs_;
    std::unique_ptr<App> app_;
};
SceneGame* SceneClick::game_ = nullptr;
Vfs* SceneClick::vfs_ = nullptr;

using Steps = std::vector<std::string>;

TEST_F(SceneClick, overlapping_spots_pick_the_earlier_record)
{
    // (175, 175) lies in both rectangles, 100 to 200 and 150 to 250, so record 1 wins over record
    // 2. (225, 225) lies in the second alone.
    EXPECT_EQ(click(175, 175), Steps{"sound first"});
    EXPECT_EQ(click(225, 225), Steps{"sound second"});
    EXPECT_EQ(click(620, 20), Steps{});
}

TEST_F(SceneClick, hit_rectangles_include_the_upper_left_edges_only)
{
    // The list is taken once and the points go straight to find_hit_object, so neither a frame nor
    // the pointer is involved.
    const auto list = hotspots_in_record_order(world());
    auto hit = [&](float x, float y) -> std::string {
        auto e = find_hit_object(list, world(), {x, y});
        // An empty string stands for no hit.
        return e ? world().get<const Hotspot>(*e).action : "";
    };
    EXPECT_EQ(hit(100, 100), "sound first");
    EXPECT_EQ(hit(199.9f, 199.9f), "sound first");
    EXPECT_EQ(hit(250, 200), "");  // right edge of the second
    EXPECT_EQ(hit(200, 250), "");  // lower edge
    EXPECT_EQ(hit(99.9f, 120), "");
    EXPECT_EQ(hit(220, 330), "sound lamp");  // a visible object
    EXPECT_EQ(hit(550, 350), "");            // a hidden one is never hit
    // The list is in record order whatever the spawn order (objects were spawned before spots).
    std::vector<size_t> order;
    for (Entity e : list) order.push_back(world().get<const RecordIndex>(e).index);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The count is made up of the eleven spots plus hid, zero and lamp; glow has no action and is
    // left out.
    EXPECT_EQ(order.size(), 14u);
}

TEST_F(SceneClick, hidden_and_unrectangled_objects_are_never_clicked)
{
    // The point lies inside the rectangle of hid, but that object's condition fails and it is
    // hidden, so the click finds nothing.
    EXPECT_EQ(click(550, 350), Steps{});
    EXPECT_EQ(click(230, 330), Steps{"sound lamp"});
}

TEST_F(SceneClick, empty_steps_run_nothing_but_00_runs)
{
    // The actions "0" and " " count as empty, while "00" is passed on as a step. The decision
    // therefore rests on the text and not on its numeric value.
    EXPECT_EQ(click(75, 425), Steps{});
    EXPECT_EQ(click(175, 425), Steps{});
    EXPECT_EQ(click(125, 425), Steps{"00"});
}

TEST_F(SceneClick, a_locked_spot_says_locked_and_shows_nothing)
{
    point(50, 350);
    // The spot names glow as its hover object, yet the lock suppresses it. Its own hover text "a
    // door" is held back too, as the info below shows.
    EXPECT_EQ(glow_visibility(), Visibility::Hidden);
    const HoverInfo info = scene_hover_info(world(), std::pair(50.0f, 350.0f));
    EXPECT_EQ(info.text, std::optional<std::string>(""));  // generic line 3, not loaded here
    EXPECT_EQ(info.anchor, (std::optional<std::pair<int16_t, int16_t>>(std::pair<int16_t, int16_t>(-1, -1))));
    EXPECT_EQ(click(50, 350), Steps{});
    // The lock opens: the click runs the step.
    world().resource<GameState>().user_slot = 2;
    EXPECT_EQ(click(50, 350), Steps{"sound locked"});
}

TEST_F(SceneClick, hover_shows_the_hover_object_and_plays_the_voice_once)
{
    point(350, 50);
    EXPECT_EQ(glow_visibility(), Visibility::Inherited);
    EXPECT_EQ(voices(), 1u);
    point(360, 60);  // still inside
    EXPECT_EQ(voices(), 1u);
    point(620, 10);  // leaves
    EXPECT_EQ(glow_visibility(), Visibility::Hidden);
    point(350, 50);  // back while the voice still plays: not restarted
    EXPECT_EQ(glow_visibility(), Visibility::Inherited);
    EXPECT_EQ(voices(), 1u);
}

TEST_F(SceneClick, a_refused_spot_without_alternative_neither_hovers_nor_clicks)
{
    point(25, 25);
    // The spot has glow as its hover object, so accepting it by mistake would show up here.
    EXPECT_EQ(glow_visibility(), Visibility::Hidden);
    EXPECT_EQ(click(25, 25), Steps{});
}

TEST_F(SceneClick, score_info_reads_the_current_users_progress)
{
    ProgressBlock& progress = world().resource<GameState>().progress_block;
    // An area takes 36 flat values; within it the first figure of game g comes from 7 + g and the
    // second from 14 + g. For area 2 and game 6 that is 72 + 13 = 85, and for area 0 and game 1 it
    // is 8 and 15.
    progress.set_flat_value(2 * 36 + 13, 1234);
    progress.set_flat_value(7 + 1, 300);
    progress.set_flat_value(14 + 1, 4);
    using Score = std::optional<std::array<int16_t, 4>>;
    EXPECT_EQ(scene_hover_info(world(), std::pair(425.0f, 425.0f)).figures, (Score{{1234, -1, -1, -1}}));
    EXPECT_EQ(scene_hover_info(world(), std::pair(475.0f, 425.0f)).figures, Score{});
    const HoverInfo one = scene_hover_info(world(), std::pair(525.0f, 425.0f));
    EXPECT_EQ(one.figures, (Score{{300, 4, 1, 0}}));
    EXPECT_EQ(one.text, std::optional<std::string>("Game one"));
    // No pointer position gives the default info.
    EXPECT_EQ(scene_hover_info(world(), std::nullopt), HoverInfo{});
}

TEST_F(SceneClick, the_click_delay_must_have_run_out)
{
    // The decision falls in the frame of the press. By the release frame 32 ms have passed and the
    // delay is over, yet no step is expected.
    world().resource<ClickDelay>().ms = 20;  // 4 ms left after the 16 ms frame
    EXPECT_EQ(click(175, 175), Steps{});
    world().resource<ClickDelay>().ms = 16;  // exactly used up in the frame
    EXPECT_EQ(click(175, 175), Steps{"sound first"});
}

TEST_F(SceneClick, the_window_cursor_is_used_without_the_harness_pointer)
{
    // 1280 x 960 window, view (0, 0): logical pixel (350, 250) is scene point (175, 125).
    world().resource<DebugCursor>().point.reset();
    world().resource<InputQueue>().events.push_back(RawInput::cursor_moved({350, 250}));
    step(*app_);
    const auto p = scene_pointer(world());
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->first, 175);
    EXPECT_FLOAT_EQ(p->second, 125);
    world().resource<CurrentScene>().view_x = 10;
    // Once set, the harness pointer takes precedence over the window cursor. It is given in screen
    // coordinates, so the view is added: 5 + 10 = 15 across, with y unchanged. No step is needed
    // before the call.
    world().resource<DebugCursor>().point = std::pair(5.0f, 6.0f);
    EXPECT_EQ(scene_pointer(world()), (std::optional<std::pair<float, float>>(std::pair(15.0f, 6.0f))));
}

}  // namespace
}  // namespace vask::test
