// What the interface shows: the item popup over time, its texts for the HUD,
// its five pictures, and the main archive's loading.
#include <fmt/format.h>

#include "engine/logic_host/logic_slot.hpp"
#include "engine/screens/ui_dialog.hpp"
#include "engine/screens/ui_images.hpp"
#include "engine/screens/ui_menu.hpp"
#include "engine/screens/ui_plugin.hpp"
#include "engine/script/runner.hpp"
#include "engine/world_engine/random.hpp"
#include "engine/world_engine/resources.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"
#include "tests/engine/screens/ui_fixture.hpp"

namespace vask::test {
namespace {

using Lines = std::vector<std::string>;

// The world depth of an interface depth, as the sprites get it.
float world_z(int32_t depth)
{
    // Depth 9999 lands on 800 and each step adds 0.1, so 10200 becomes 820.1 and 10310 becomes
    // 831.1.
    return static_cast<float>(depth - 9999) * 0.1f + 800.0f;
}

Lines popup_lines(const TraceCapture& trace)
{
    Lines out;
    for (std::string& line : trace.lines())
        if (line.starts_with("item popup")) out.push_back(std::move(line));
    return out;
}

class UiShowTest : public UiTest {
protected:
    // Frames until the popup is hidden again (at most `limit`); each phase
    // change as "frame phase", frames counted from 1.
    Lines popup_timeline(int limit)
    {
        Lines out;
        // Starting from 0 makes a popup that is already under way report its current phase as the
        // first entry, "1 1" for a new one.
        uint16_t phase = 0;
        for (int n = 1; n <= limit; ++n) {
            frame();
            const uint16_t now = ui().popup_phase;
            if (now != phase) out.push_back(fmt::format("{} {}", n, now));
            phase = now;
            // A popup that never appeared also ends here, after one frame and with an empty
            // result. The last entry has phase 0 only if the popup went away within `limit`.
            if (phase == 0) break;
        }
        return out;
    }

    // The interface sprite showing picture `index`.
    Entity elem(uint8_t index)
    {
        std::optional<Entity> found;
        world().query<const UiElem>().each([&](Entity e, const UiElem& el) {
            if (el.index == index) found = e;
        });
        // Records the failure first; value() then throws if no sprite has the index, instead of
        // handing out a bad entity.
        EXPECT_TRUE(found);
        return found.value();
    }
    bool shown(uint8_t index) { return world().get<const Visibility>(elem(index)) == Visibility::Visible; }
    // The translation is the picture's centre in world space, not its top left corner.
    glm::vec3 place(uint8_t index) { return world().get<const Transform>(elem(index)).translation; }
};

// 16 ms frames: the panel rises 1.6 px a frame from 480, is up at 420 after
// 38 frames, changes picture every 10 frames, leaves at the first change
// after it is up (frame 40) and is out of sight 38 frames later.
TEST_F(UiShowTest, a_popup_without_voices_rises_blinks_falls_and_tells_the_logic_once)
{
    install_logic();
    TraceCapture trace(world());
    world().resource<UiRequest>().item_popup = std::tuple{int16_t{7}, int16_t{0}, uint8_t{0}};
    // The rise needs 60 / 1.6 = 37.5, so 38 frames. The fall already moves in frame 40, and frames
    // 40 to 77 are its 38 frames.
    EXPECT_EQ(popup_timeline(200), (Lines{"1 1", "38 2", "40 3", "77 0"}));
    EXPECT_EQ(popup_lines(trace), (Lines{"item popup 7 0 owned false", "item popup hidden"}));
    EXPECT_FALSE(world().resource<const UiRequest>().item_popup);
    EXPECT_FALSE(ui().popup_item);
    // The logic hears of the popup only through this call, and exactly once over the whole run,
    // although the popup passed through three phases.
    EXPECT_EQ(take_calls(), (Lines{"dialog_result"}));
}

TEST_F(UiShowTest, a_popup_says_its_congratulation_then_the_item_name_and_then_falls)
{
    install_logic();
    world().resource<RandomSeed>().seed = 0;  // the first draw is 38: "congrats4", or "congrats5" when owned
    TraceCapture trace(world());
    world().resource<UiRequest>().item_popup = std::tuple{int16_t{1}, int16_t{2}, uint8_t{0}};
    frame();
    // The state holds the voice now playing, its bank, and the sound to follow it. The name is
    // therefore settled in the first frame, before the congratulation has ended.
    EXPECT_EQ(ui().popup, (UiPopup{popup::Congrats{"congrats4", "gear", "name03"}}));
    const Lines timeline = popup_timeline(300);
    // back() on an empty vector is undefined, so the test has to stop here if no phase was seen.
    ASSERT_FALSE(timeline.empty());
    // Compares only the phase, cutting "77 0" down to " 0". The frame number is left open because
    // here the voices decide how long the panel stays up.
    EXPECT_EQ(timeline.back().substr(timeline.back().find(' ')), " 0");
    EXPECT_EQ(popup_lines(trace),
              (Lines{"item popup 1 2 owned false",
                     "item popup voice Congrats { name: \"congrats4\", bank: \"gear\", next: \"name03\" }",
                     "item popup name name03 playing true", "item popup hidden"}));
    EXPECT_EQ(take_calls(), (Lines{"dialog_result"}));

    // Once gone, the same item may pop up again; owned, it draws from the other two voices.
    world().resource<RandomSeed>().seed = 0;
    world().resource<UiRequest>().item_popup = std::tuple{int16_t{1}, int16_t{2}, uint8_t{1}};
    frame();
    // A missing voice drops only the sound: the panel still rises, as phase 1 below shows.
    EXPECT_EQ(ui().popup, (UiPopup{popup::None{}}));  // "congrats5" is not in the bank
    EXPECT_EQ(ui().popup_phase, 1);
}

TEST_F(UiShowTest, the_menu_holds_the_popup_where_it_is)
{
    world().resource<UiRequest>().item_popup = std::tuple{int16_t{7}, int16_t{0}, uint8_t{0}};
    frame(5);
    // Five frames at 1.6 pixels bring the top from 480 to about 472, well short of 420, so any
    // movement under the menu would show.
    const int16_t top = ui().popup_top;
    toggle_game_menu(world());
    frame(5);
    EXPECT_EQ(ui().popup_top, top);
    world().resource<UiRequest>().item_popup = std::tuple{int16_t{7}, int16_t{0}, uint8_t{0}};  // no restart
    request_menu_close(world());
    frame(2);
    // A restarted popup would be back near 480 and could reach only about 477 in two frames. A top
    // above the held one proves that it went on from where it stopped.
    EXPECT_LT(ui().popup_top, top);
}

TEST_F(UiShowTest, the_hud_texts_follow_the_state_in_their_order)
{
    using A = HudAlign;
    struct Case {
        const char* name;
        std::function<void(World&, UiState&)> setup;
        std::vector<HudDrawItem> want;
        bool hide_scene_hud;
    };
    // Sets no anchor, so the text is centred at y 450. Another case calls this first and then adds
    // an anchor.
    const auto label = [](World&, UiState& s) {
        s.label_text = "abcde";  // 40 pixels
        s.label_visible = 1;
    };
    const Case cases[] = {
        {"a dialog, the second button under the pointer",
         [](World& w, UiState& s) {
             show_dialog_text(w, "Sure?");
             // The last number of each wanted item is the highlight, so only "No" carries a 1.
             s.dialog_choice = 1;
         },
         {{"Sure?", 0, 201, 10300, 0, A::Centre},
          {"Yes", 270, 260, 10300, 0, A::Left},
          {"No", 349, 260, 10300, 1, A::Left}},
         false},
        {"a label without an anchor", label, {{"abcde", 0, 450, 10100, 0, A::Centre}}, false},
        {"an anchored label with both panels",
         [&](World& w, UiState& s) {
             label(w, s);
             // The anchor is the middle of the text: 100 less half of 40 pixels gives x 80, while
             // y is taken as it is.
             s.label_x = 100;
             s.label_y = 300;
             // Zero is a real value here and still brings up the left panel. "0" is 8 wide under
             // the 16 wide "g1", so 5 + (16 - 8) / 2 puts it at 9.
             s.best = 0;
             s.collected = 2;
             // Written as "2*3", 24 pixels wide like "g38", so both start at 611 and end 5 pixels
             // short of the 640 pixel edge.
             s.item_total = 3;
             s.area = 7;  // clamped to 4: line 38
         },
         {{"abcde", 80, 300, 10100, 0, A::Left},
          {"g1", 5, 5, 10100, 0, A::Left},
          {"0", 9, 29, 10100, 0, A::Left},
          {"g38", 611, 5, 10100, 0, A::Left},
          {"2*3", 611, 29, 10100, 0, A::Left}},
         false},
        {"a dialog while a script runs leaves the label",
         [&](World& w, UiState& s) {
             label(w, s);
             show_dialog_text(w, "Sure?");
             // With a script stepping, the dialog is held back and the label is laid out as if no
             // dialog were there.
             w.insert_resource(ScriptStepping{});
         },
         {{"abcde", 0, 450, 10100, 0, A::Centre}},
         false},
        {"a menu of three items",
         [](World&, UiState& s) {
             GameMenu menu;
             menu.items = {"A", "B", "C"};
             // Five rows against three items: only rows with an item give text. Each row has its
             // own left and top so that a mix-up shows, and the text sits 3 pixels below the top,
             // 103 for row 0.
             for (int32_t i = 0; i < 5; ++i) menu.rows[static_cast<size_t>(i)] = {10 * i, 100 + i, 0, 0};
             menu.selected = 1;
             s.menu = std::move(menu);
         },
         {{"A", 0, 103, 10300, 0, A::Centre}, {"B", 10, 104, 10300, 1, A::Centre}, {"C", 20, 105, 10300, 0, A::Centre}},
         false},
        {"a scene change",
         [](World& w, UiState&) { w.resource<GameState>().scene_changing = true; },
         {{"g4", 0, 450, 10501, 0, A::Centre}},
         true},
        {"a scene change in menu03",
         [](World& w, UiState&) {
             w.resource<GameState>().scene_changing = true;
             // Upper case on purpose: the scene name is matched without regard to case. This scene
             // drops the loading text but still hides the scene's HUD.
             w.resource<CurrentScene>().name = "MENU03";
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_ui_state_keep_cursor(ui());
        // This and the next two values live outside the interface state, so the reset above does
        // not touch them and they would leak into the following cases.
        world().remove_resource<ScriptStepping>();
        world().resource<GameState>().scene_changing = false;
        world().resource<CurrentScene>().name = "zrxx01";
        c.setup(world(), ui());
        // Called straight on the state just set up; no frame runs in between that could change it.
        const auto [items, hide] = layout_menu_text(world());
        EXPECT_EQ(items, c.want);
        EXPECT_EQ(hide, c.hide_scene_hud);
    }
}

TEST_F(UiShowTest, the_pictures_follow_the_state)
{
    // Sprites are placed in world space, so the expected screen positions below are shifted by the
    // camera's offset and have y negated.
    const auto [vx, vy] = camera_view_offset(world());
    point(100, 100);
    show_dialog_text(world(), "Sure?");
    frame();
    ASSERT_TRUE(world().has_resource<UiImages>());
    EXPECT_TRUE(shown(0));
    // 301 x 100, centred at a whole pixel: left 169, top 190.
    EXPECT_EQ(place(0), (glm::vec3{169.0f + vx + 150.5f, -(190.0f + vy + 50.0f), world_z(10200)}));
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(shown(4));
    // With the pointer at 100, the arrow's corner is 35 pixels up and left, at 65, and half of its
    // 32 pixels leads on to the centre.
    EXPECT_EQ(place(4), (glm::vec3{65.0f + vx + 16.0f, -(65.0f + vy + 16.0f), world_z(10310)}));

    world().insert_resource(ScriptStepping{});  // the dialog waits while a script runs; so does the pointer
    frame();
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(4));
    world().remove_resource<ScriptStepping>();
    frame();
    EXPECT_TRUE(shown(0));

    // Removes the question so that its panel is gone while the popup is checked.
    take_dialog_text(world());
    world().resource<UiRequest>().item_popup = std::tuple{int16_t{7}, int16_t{0}, uint8_t{0}};
    const Handle<Image> news01 = world().resource<const UiImages>().pictures[2].image;
    std::vector<bool> first_picture;
    // Samples fall on the frames where the picture changes: after one, two and three changes from
    // "news01" it shows the other picture, "news01" again, and the other.
    for (int n = 0; n < 3; ++n) {
        frame(10);
        EXPECT_TRUE(shown(3));
        first_picture.push_back(world().get<const Sprite>(elem(3)).image == news01);
    }
    EXPECT_EQ(first_picture, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(shown(0));
}

TEST(UiArchiveTest, an_unreadable_main_archive_is_read_once_per_game_folder)
{
    SceneGame game("ui_mend");  // its qj3.omt holds four bytes
    game.scene("zrxx01", {write_camera({})});
    game.art("zrxx01", {solid_canvas_entry(1, "dot", 4, 4, 9, 9, 9)});
    const Vfs vfs = game.open();
    LogCapture log(LogLevel::warn);
    auto app = play_scene(vfs, "zrxx01");
    // Many frames, so that a retry in each of them would show up as more than one report.
    step(*app, 20);
    const auto reports = [&] {
        size_t n = 0;
        for (const LogLine& line : log.lines())
            if (line.text.find("qj3.omt") != std::string::npos) ++n;
        return n;
    };
    EXPECT_EQ(reports(), 1u);
    EXPECT_FALSE(app->world().has_resource<UiImages>());

    // Mended on disk, the archive waits for the folder to be opened again:
    // the frames in between do not read it.
    game.file("qj3.omt", write_omt({solid_canvas_entry(1, "arrow", 8, 8, 255, 255, 255)}));
    step(*app, 5);
    EXPECT_FALSE(app->world().has_resource<UiImages>());
    EXPECT_EQ(reports(), 1u);
    // A newly inserted Vfs is what triggers another read, and one frame is enough for it.
    app->world().insert_resource(game.open());
    step(*app);
    ASSERT_TRUE(app->world().has_resource<UiImages>());
    // All five sprites exist even though the archive held a picture for only one of them.
    EXPECT_EQ(with<UiElem>(*app).size(), 5u);
    // The four missing pictures are reported once each, by name.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::ui", "qj3.omt: canvas namemenu missing"), 1u);
    // One report for the unreadable archive plus four for the missing pictures.
    EXPECT_EQ(reports(), 5u);
}

TEST(UiPluginTest, registers_the_focus_and_question_hooks)
{
    App app;
    app.init_state(AppState::Launcher);
    app.add_plugin<UiPlugin>();
    // No frame is stepped, so the hooks and resources have to be in place as soon as the plugin is
    // added.
    EXPECT_EQ(game_hooks(app.world()).focus_changed, &refresh_scene);
    EXPECT_EQ(game_hooks(app.world()).ask, &open_dialog);
    EXPECT_TRUE(app.world().has_resource<UiRequest>());
    EXPECT_TRUE(app.world().has_resource<UiInputGate>());
}

}  // namespace
}  // namespace vask::test
