// Loading a scene: entities, depths, translations, records kept, teardown.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/av/music.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/font.hpp"
#include "engine/screens/ui_images.hpp"
#include "engine/state/app_state.hpp"
#include "platform/hierarchy.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"
#include "tools/sample_game.hpp"

namespace vask::test {
namespace {

// Builds the header-only record the scenes below are made of. Layer 0 and an empty condition are
// the neutral defaults; "front" passes layer 1 and "hidden" passes a condition to take the other
// paths.
SpriteRecord sprite(std::string name, float x, float y, float z, int16_t layer = 0, std::string condition = {})
{
    SpriteRecord r;
    r.header.name = std::move(name);
    r.header.x = x;
    r.header.y = y;
    r.header.z = z;
    r.header.layer = layer;
    r.header.condition = std::move(condition);
    return r;
}

// Records: 0 CAMR, 1 2DOB front, 2 2DOB back, 3 2DOB ghost (no image), 4 ANIM flag, 5 ANIM none,
// 6 FORM boat, 7 LADD, 8 SPOT, 9 CHAR, 10 2DOB hidden (condition false).
Vfs write_layout_game(SceneGame& game)
{
    // With alignment enabled in mode 2 the view is centred on the 800 x 600 background, which
    // gives the offset of 80, 60 checked later.
    CameraSpec camera;
    camera.view_align_enabled = 1;
    camera.view_align_mode = 2;
    camera.music_bank = "amb";
    camera.music_track = "tune";

    AnimRecord flag;
    flag.header.name = "flag";
    flag.header.x = 100;
    flag.header.y = 50;
    flag.header.z = 100;
    // Three frames are declared, but the art below holds only flag01 and flag03, so the loader has
    // to skip a gap rather than stop at it.
    flag.frame_count = 3;
    flag.fps = 0;
    flag.pause = 2;
    AnimRecord none;
    none.header.name = "none";
    none.frame_count = 0;

    SpotRecord spot;
    // The surrounding blanks are deliberate: the object's name must come out trimmed while the
    // hotspot keeps the action exactly as stored.
    spot.action = " scene next ";
    spot.label = "Go";
    // The x edges are stored right to left, so the normalised rectangle differs from the raw one
    // and the test can tell them apart.
    spot.x_a = 300;
    spot.x_b = 200;
    spot.y_a = 100;
    spot.y_b = 140;
    spot.hover_mode = 2;
    spot.score_area = 1;
    spot.score_game = 4;
    spot.value_354 = 77;

    CharRecord kim;
    kim.name = "kim";

    // The position in this list is the record index the tests compare with, and the camera counts
    // as 0. Inserting a record anywhere but at the end shifts the expected indices and the count
    // of 11.
    game.scene("t01", {write_camera(camera), write_sprite(sprite("front", 10, 20, 5, 1)),
                       write_sprite(sprite("back", 0, 0, 19998)), write_sprite(sprite("ghost", 0, 0, 0)),
                       write_anim(flag), write_anim(none), write_form({"boat", 200, 300, 50, 1, 150, 250, 0.0f}),
                       write_edge_object({"LADD", "", 50, 10, 5, 60, 7, 9}), write_spot(spot), write_char(kim),
                       write_sprite(sprite("hidden", 0, 0, 0, 0, "user 3"))});
    // Image sizes feed the expected rectangles and centres, so changing one means recomputing the
    // table in the placement test. "ghost" and flag02 are left out on purpose.
    game.art("t01",
             {solid_canvas_entry(1, "background", 800, 600, 0, 0, 255),
              solid_canvas_entry(2, "front", 40, 30, 255, 0, 0), solid_canvas_entry(3, "back", 20, 10, 0, 255, 0),
              solid_canvas_entry(4, "flag01", 8, 8, 255, 255, 0), solid_canvas_entry(5, "flag03", 8, 8, 0, 255, 255),
              solid_canvas_entry(6, "boat", 30, 20, 255, 0, 255), solid_canvas_entry(7, "hidden", 4, 4, 9, 9, 9)});
    // Glyphs of 4 x 6 make the two-letter label "Go" 8 x 6 pixels, the size its expected position
    // is worked out from.
    game.file("Font.omt", block_font(4, 6));
    return game.open();
}

::testing::AssertionResult at(const Transform& t, float x, float y, float z_base)
{
    // x and y are compared exactly because the expected centres are whole numbers. z gets a window
    // instead: a sprite's tie adds at most 99 * 0.0005 = 0.0495, which stays below 0.05, and the
    // 1e-4 underneath absorbs float rounding near 800.
    const glm::vec3 p = t.translation;
    if (p.x == x && p.y == y && p.z >= z_base - 1e-4f && p.z < z_base + 0.05f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << ", " << p.z << "), expected (" << x << ", "
                                         << y << ", " << z_base << " + tie)";
}

// Writes the layout game once for the whole suite and shares the opened files between tests. Each
// test starts its own app, so changes to a world do not carry over; tests that need other scenes
// build their own game.
class SceneLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        game_ = new SceneGame("scene_load");
        // The game must exist first, since its scenes, art and font are written before it is
        // opened.
        vfs_ = new Vfs(write_layout_game(*game_));
    }
    static void TearDownTestSuite()
    {
        // Released in reverse order of creation, so the opened files go before the game they came
        // from.
        delete vfs_;
        delete game_;
    }
    static SceneGame* game_;
    static Vfs* vfs_;
};
SceneGame* SceneLoad::game_ = nullptr;
Vfs* SceneLoad::vfs_ = nullptr;

TEST_F(SceneLoad, places_every_record_kind_with_its_depth_and_translation)
{
    auto app = play_scene(*vfs_, "t01");
    World& w = app->world();
    ASSERT_EQ(app_state(*app), AppState::Playing);

    const CurrentScene& scene = w.resource<const CurrentScene>();
    ASSERT_TRUE(scene.scene_file.has_value());
    EXPECT_EQ(scene.scene_file->records.size(), 11u);
    EXPECT_EQ(scene.view_x, 80.0f);  // centred: (800 - 640) / 2
    EXPECT_EQ(scene.view_y, 60.0f);
    EXPECT_EQ(scene.background_w, 800.0f);
    EXPECT_EQ(scene.background_h, 600.0f);

    // The background is the only scene sprite without a SceneObject and at z -800.
    int backgrounds = 0;
    // The query also matches the spot's label and the logic canvas, which carry no SceneObject
    // either; the negative z singles out the background. Its expected centre is 800 / 2 and -600 /
    // 2, since world y points up while scene y points down.
    w.query<const SceneEntity, const Sprite, const Transform>().without<SceneObject>().each(
        [&](const SceneEntity&, const Sprite&, const Transform& t) {
            if (t.translation.z < 0) {
                ++backgrounds;
                EXPECT_TRUE(at(t, 400, -300, -800));
            }
        });
    EXPECT_EQ(backgrounds, 1);

    // One expected object: x, y and z are the sprite's centre in the world, rect is in scene
    // pixels with y down, and depth is the value before it is mapped to z.
    struct Want {
        const char* name;
        size_t record;
        std::string_view kind;
        float x, y, z;
        Rect4 rect;
        float depth;
    };
    // Positions are the rectangle's centre with y negated: "front" at 10, 20 with a 40 x 30 image
    // gives 10 + 20 = 30 and -(20 + 15) = -35. z is 800 * (-depth / 9999), held within -800 to
    // 800, so a depth of 100 gives about -8.0. For "back" only z is clamped; its stored depth
    // stays 19998.
    const Want wants[] = {
        {"front", 1, "2DOB", 30, -35, 800, {10, 20, 50, 50}, -9999},  // layer 1 wins over z
        {"back", 2, "2DOB", 10, -5, -800, {0, 0, 20, 10}, 19998},     // clamped
        {"flag", 4, "ANIM", 104, -54, 800 * (-100 / 9999.0f), {100, 50, 108, 58}, 100},
        {"boat", 6, "FORM", 215, -310, 800 * (-50 / 9999.0f), {200, 300, 230, 320}, 50},
        {"hidden", 10, "2DOB", 2, -2, 0, {0, 0, 4, 4}, 0},
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.name);
        auto e = object_named(*app, want.name);
        // Stops the test here because the lines below dereference the entity.
        ASSERT_TRUE(e);
        EXPECT_EQ(w.get<const RecordIndex>(*e).index, want.record);
        const SceneObject& o = w.get<const SceneObject>(*e);
        EXPECT_EQ(o.kind, want.kind);
        EXPECT_EQ(o.rect, want.rect);
        EXPECT_EQ(o.depth, want.depth);
        EXPECT_TRUE(at(w.get<const Transform>(*e), want.x, want.y, want.z));
    }
    EXPECT_FALSE(object_named(*app, "ghost"));  // no image: left out
    EXPECT_FALSE(object_named(*app, "none"));   // no frames: left out

    // Frames 01 and 03 of three; fps 0 runs at 1; a pause above 0 starts it.
    const FrameAnim& flag = w.get<const FrameAnim>(*object_named(*app, "flag"));
    EXPECT_EQ(flag.frames.size(), 2u);
    EXPECT_EQ(flag.fps, 1.0f);
    EXPECT_TRUE(flag.playing);
    EXPECT_EQ(flag.pause, 2.0f);

    const FormMotion& motion = w.get<const FormMotion>(*object_named(*app, "boat"));
    // Speed 0 keeps the logic runner's ping-pong step from moving the boat
    // before these checks; the speed's own reading is pinned with the reader.
    EXPECT_EQ(motion.min, 150.0f);
    EXPECT_EQ(motion.max, 250.0f);
    EXPECT_EQ(motion.speed, 0.0f);
    EXPECT_EQ(motion.direction, 1.0f);
    // The component is there but empty, unlike the ladder's, which holds two values.
    EXPECT_TRUE(w.get<const ObjFields>(*object_named(*app, "boat")).values.empty());

    // A condition that fails hides the object and stays with it.
    const Entity hidden = *object_named(*app, "hidden");
    EXPECT_EQ(w.get<const Visibility>(hidden), Visibility::Hidden);
    EXPECT_EQ(w.get<const ObjCondition>(hidden).text, "user 3");
    EXPECT_FALSE(w.has<Hotspot>(hidden));

    // The ladder: no picture, rectangle from its edges, its two members.
    std::optional<Entity> ladder;
    // Looked up by kind rather than by name; the scene has a single LADD record, so the last match
    // is the only one.
    w.query<const SceneObject>().each([&](Entity e, const SceneObject& o) {
        if (o.kind == "LADD") ladder = e;
    });
    ASSERT_TRUE(ladder);
    // The record was written with 50, 10, 5, 60; 10 ends up as the left edge and 50 as the right
    // one.
    EXPECT_EQ(w.get<const SceneObject>(*ladder).rect, (Rect4{10, 5, 50, 60}));
    EXPECT_EQ(w.get<const RecordIndex>(*ladder).index, 7u);
    // The last two numbers of the record, 7 and 9, are kept under the keys 746 and 748.
    EXPECT_EQ(w.get<const ObjFields>(*ladder).values, (std::map<uint32_t, int32_t>{{746, 7}, {748, 9}}));
    EXPECT_FALSE(w.has<Sprite>(*ladder));

    // The spot: trimmed name, normalised rect, raw rect as stored, its hover and score values.
    auto spot = object_named(*app, "scene next");
    ASSERT_TRUE(spot);
    EXPECT_EQ(w.get<const RecordIndex>(*spot).index, 8u);
    // The spot record sets no depth here, yet its object gets -9000, which maps to a z of about
    // 720, in front of ordinary depths but below its own label.
    EXPECT_EQ(w.get<const SceneObject>(*spot).depth, -9000.0f);
    const Hotspot& h = w.get<const Hotspot>(*spot);
    EXPECT_TRUE(h.is_spot);
    EXPECT_EQ(h.action, " scene next ");
    EXPECT_EQ(h.raw_rect, (Rect4{300, 100, 200, 140}));
    EXPECT_EQ(h.rect, (Rect4{200, 100, 300, 140}));
    EXPECT_EQ(h.hover_mode, 2);
    EXPECT_EQ(h.score_area, 1);
    EXPECT_EQ(h.score_game, 4);
    EXPECT_EQ(h.unread_value, 77);

    // Its label "Go" (8 x 6 in block glyphs) is centred in the unnormalised rectangle: left
    // round(300 + (-100 - 8) / 2) = 246, top round(100 + (40 - 6) / 2) = 117.
    // The logic canvas (a LogicSprite) also lies in front, but belongs to the runner.
    int labels = 0;
    // Skipping everything below 700 drops the background, so only the label is left to count.
    w.query<const SceneEntity, const Sprite, const Transform>().without<SceneObject, LogicSprite>().each(
        [&](const SceneEntity&, const Sprite& s, const Transform& t) {
            if (t.translation.z < 700) return;
            ++labels;
            // The sprite sits at its centre: 246 + 8 / 2 = 250 and -(117 + 6 / 2) = -120. The z of
            // 760.076 is what a depth of -9500 maps to.
            EXPECT_TRUE(at(t, 250, -120, 760.076f));
            const Image* img = w.resource<const Assets<Image>>().get(s.image);
            ASSERT_TRUE(img);
            EXPECT_EQ(img->width, 8u);
            EXPECT_EQ(img->height, 6u);
        });
    EXPECT_EQ(labels, 1);
    EXPECT_FALSE(w.resource<const GameFont>().sets.empty());
}

TEST_F(SceneLoad, equal_depths_keep_their_creation_order)
{
    // A bare counter is enough here, no app needed. Each call hands out the next tie, so of two
    // sprites at the same depth the later one gets the larger z and lies in front.
    SpriteCounter counter;
    const float a = depth_z(5) + next_sprite_tie(counter);
    const float b = depth_z(5) + next_sprite_tie(counter);
    EXPECT_GT(b, a);
    // The tie wraps round every hundred sprites.
    counter.next = 99;
    const float last = depth_z(5) + next_sprite_tie(counter);
    EXPECT_NEAR(last - depth_z(5) - next_sprite_tie(counter), 99 * 0.0005f, 1e-5f);
    EXPECT_EQ(depth_z(-9999), 800.0f);
    EXPECT_EQ(depth_z(1e9f), -800.0f);
    // Not a number maps to the middle of the range instead of spreading into the transform.
    EXPECT_EQ(depth_z(std::nanf("")), 0.0f);
}

TEST_F(SceneLoad, teardown_despawns_exactly_the_scene_entities)
{
    auto app = play_scene(*vfs_, "t01");
    World& w = app->world();
    // A scene entity below another one goes with its parent; a foreign entity stays.
    const Entity parent = *object_named(*app, "front");
    // The child carries the scene tag itself as well as having a tagged parent, so teardown meets
    // it by both routes and must still end with it gone.
    const Entity child = w.spawn(SceneEntity{}, Transform{});
    set_parent(w, child, parent);
    // Without the SceneEntity tag it does not belong to the scene, even though it has a Transform
    // like the scene's sprites.
    const Entity keep = w.spawn(Transform{});
    // Makes sure there is something to tear down; otherwise the empty checks below would pass on a
    // scene that never loaded.
    ASSERT_GT(with<SceneEntity>(*app).size(), 8u);

    leave_scene(*app);
    EXPECT_TRUE(with<SceneEntity>(*app).empty());
    EXPECT_TRUE(with<SceneObject>(*app).empty());
    EXPECT_FALSE(w.is_alive(child));
    EXPECT_TRUE(w.is_alive(keep));
    // The scene file stays until the flow asks for another scene.
    EXPECT_TRUE(w.resource<const CurrentScene>().scene_file.has_value());
}

TEST_F(SceneLoad, a_missing_scene_or_art_archive_loads_nothing_and_activates_nothing)
{
    // "noart" has a scene file but no art archive, and "nofile" has neither. Both must end the
    // same way: still in Playing, with no scene file kept.
    SceneGame game("scene_load_missing");
    game.scene("noart", {write_camera({}), write_sprite(sprite("front", 0, 0, 0))});
    const Vfs vfs = game.open();
    for (const char* name : {"noart", "nofile"}) {
        SCOPED_TRACE(name);
        auto app = play_scene(vfs, name);
        EXPECT_EQ(app_state(*app), AppState::Playing);
        size_t scene_entities = 0;  // the logic canvas is the runner's, made for every scene
        app->world().query<const SceneEntity>().without<LogicSprite>().each(
            [&](const SceneEntity&) { ++scene_entities; });
        EXPECT_EQ(scene_entities, 0u);
        EXPECT_FALSE(app->world().resource<const CurrentScene>().scene_file.has_value());
        EXPECT_TRUE(activations(app->world()).empty());
    }
}

TEST_F(SceneLoad, a_flow_step_to_a_scene_the_game_lacks_keeps_the_player_where_they_are)
{
    // "here" is complete and gets loaded first; "noart" lacks only its art. Here a failed change
    // must leave the old scene whole, whereas a failed first load leaves no scene file at all.
    SceneGame game("scene_load_lacking");
    game.scene("here", {write_camera({}), write_sprite(sprite("front", 0, 0, 0))});
    game.art("here", {solid_canvas_entry(1, "front", 2, 2, 1, 2, 3)});
    game.scene("noart", {write_camera({}), write_sprite(sprite("front", 0, 0, 0))});
    const Vfs vfs = game.open();
    auto app = play_scene(vfs, "here");
    World& w = app->world();
    // All three steps go to the same app, so each one also shows that the refusal before it left
    // the scene in working order.
    for (const char* step_text : {"scene nofile", "scene noart", "scene NOFILEp2"}) {
        SCOPED_TRACE(step_text);
        send_step(*app, step_text);
        step(*app, 5);
        EXPECT_EQ(app_state(*app), AppState::Playing);
        EXPECT_EQ(w.resource<const CurrentScene>().name, "here");
        EXPECT_TRUE(w.resource<const CurrentScene>().scene_file.has_value());
        EXPECT_TRUE(object_named(*app, "front").has_value());
        // The refused request is dropped rather than left pending.
        EXPECT_FALSE(w.resource<const GameState>().pending_scene.has_value());
    }
}

TEST_F(SceneLoad, find_object_entity_ignores_case_and_spots_and_takes_the_earliest_record)
{
    // Record 0 is the camera, 1 the spot "rock", 2 the sprite "Rock" and 3 the sprite "ROCK".
    // Searching for "rock" must pass over the spot although its spelling fits exactly, and then
    // prefer record 2 to record 3.
    SceneGame game("scene_find");
    SpotRecord spot;
    spot.action = "rock";
    spot.x_b = 10;
    spot.y_b = 10;
    game.scene("f01", {write_camera({}), write_spot(spot), write_sprite(sprite("Rock", 5, 5, 0)),
                       write_sprite(sprite("ROCK", 9, 9, 0))});
    game.art("f01", {solid_canvas_entry(1, "Rock", 2, 2, 1, 2, 3), solid_canvas_entry(2, "ROCK", 2, 2, 1, 2, 3)});
    auto app = play_scene(game.open(), "f01");
    World& w = app->world();
    auto found = find_object_entity(w, "rock");
    ASSERT_TRUE(found);
    EXPECT_EQ(w.get<const SceneObject>(*found).name, "Rock");
    EXPECT_EQ(w.get<const RecordIndex>(*found).index, 2u);
    // A mere prefix is no match; the whole name has to agree.
    EXPECT_FALSE(find_object_entity(w, "roc"));
}

TEST_F(SceneLoad, view_alignment_follows_mode_and_variant)
{
    struct Case {
        uint16_t enabled, mode, variant;
        uint16_t w, h;
        float x, y;
    };
    // The window is 640 x 480. Mode 2 centres, so a 320 x 240 background gives (320 - 640) / 2 =
    // -160 and (240 - 480) / 2 = -120, negative rather than clamped to 0. Mode 1 with variant 1
    // gives 0 and 600 - 480 = 120; with variant 0 it gives 800 - 640 = 160 and a centred 60. Mode
    // 3, or alignment switched off, leaves the view at 0, 0.
    const Case cases[] = {
        {0, 2, 0, 800, 600, 0, 0}, {1, 1, 1, 800, 600, 0, 120}, {1, 1, 0, 800, 600, 160, 60},
        {1, 2, 0, 640, 480, 0, 0}, {1, 3, 0, 800, 600, 0, 0},   {1, 2, 0, 320, 240, -160, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.mode << " " << c.variant << " " << c.w);
        SceneGame game("scene_view");
        CameraSpec camera;
        camera.view_align_enabled = c.enabled;
        camera.view_align_mode = c.mode;
        camera.view_align_variant = c.variant;
        game.scene("v01", {write_camera(camera)});
        // The background's size is what the alignment is worked out from, so each case needs its
        // own art.
        game.art("v01", {solid_canvas_entry(1, "background", c.w, c.h, 0, 0, 0)});
        auto app = play_scene(game.open(), "v01");
        const CurrentScene& scene = app->world().resource<const CurrentScene>();
        EXPECT_EQ(scene.view_x, c.x);
        EXPECT_EQ(scene.view_y, c.y);
    }
}

// Runs the generated sample game from disk through the same loading path, then follows a click
// from the input queue to the next scene.
TEST(SampleGameScene, menu01_loads_shows_its_labels_and_clicks_through)
{
    ScratchDir dir("scene_sample_game");
    write_sample_game(dir.path());
    auto vfs = open_game_data(dir.path());
    ASSERT_TRUE(vfs);
    TraceCapture trace;
    auto app = play_scene(*vfs, "menu01", [&](World& w) { trace.attach(w); });
    World& w = app->world();
    ASSERT_TRUE(w.resource<const CurrentScene>().scene_file.has_value());
    EXPECT_TRUE(object_named(*app, "logo"));
    auto bubble = object_named(*app, "bubble");
    ASSERT_TRUE(bubble);
    EXPECT_EQ(w.get<const FrameAnim>(*bubble).frames.size(), 3u);
    EXPECT_TRUE(w.get<const FrameAnim>(*bubble).ping_pong);
    EXPECT_EQ(with<Hotspot>(*app).size(), 4u);
    // Four labels above everything else (the logic canvas and the interface's pictures are no labels).
    size_t labels = 0;
    // Labels sit at 760.076 plus their tie, just above the threshold. The comparison adds 1 or 0,
    // so the sum is the number of labels.
    w.query<const Sprite, const Transform>().without<SceneObject, LogicSprite, UiElem>().each(
        [&](const Sprite&, const Transform& t) { labels += t.translation.z > 760.0f; });
    EXPECT_EQ(labels, 4u);
    EXPECT_EQ(w.resource<const MusicRequest>().music_name, "metheme");

    // "Play" leads to the next menu.
    w.resource<ClickDelay>().ms = 0;
    w.resource<DebugCursor>().point = std::pair(300.0f, 220.0f);
    w.resource<InputQueue>().events.push_back(RawInput::mouse_down(MouseButton::Left));
    step(*app);
    const auto lines = trace.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "event scene menu02"), lines.end());
    // The event only asks for the change; a few more steps let the flow carry it out before the
    // scene's name is checked.
    step(*app, 5);
    EXPECT_EQ(w.resource<const CurrentScene>().name, "menu02");
    EXPECT_TRUE(object_named(*app, "logo"));
}

}  // namespace
}  // namespace vask::test
