/*
 * Supplies the game folder and the injected input that the interface tests run on. The folder is
 * built once and its opened view is shared, while SetUp starts a fresh app on it. Input goes
 * through the app's own queue and debug cursor, so it takes effect only when a frame is stepped.
 */
#include "tests/engine/screens/ui_fixture.hpp"

#include <fmt/format.h>

#include "engine/logic_host/logic_slot.hpp"
#include "tools/qj3_writer.hpp"

namespace vask::test {

const Vfs& ui_game()
{
    static SceneGame game("ui");
    // Runs after `game` is constructed and is destroyed before it, so the view does not outlive
    // the object that wrote the folder.
    static const Vfs vfs = [] {
        game.file("Font.omt", block_font(8, 10));
        game.file("qj3.omt", write_omt({solid_canvas_entry(1, "namemenu", 301, 100, 0, 0, 200),
                                        solid_canvas_entry(2, "smallmenu", 200, 250, 0, 200, 0),
                                        solid_canvas_entry(3, "news01", 100, 60, 200, 0, 0),
                                        solid_canvas_entry(4, "news02", 100, 60, 200, 200, 0),
                                        solid_canvas_entry(5, "arrow", 32, 32, 255, 255, 255)}));
        game.scene("zrxx01", {write_camera({})});
        game.art("zrxx01", {solid_canvas_entry(1, "dot", 4, 4, 9, 9, 9)});
        game.art("zrxx00", {solid_canvas_entry(1, "background", 640, 480, 90, 90, 0)});
        game.scene("menu01", {write_camera({})});
        game.art("menu01", {solid_canvas_entry(1, "dot", 4, 4, 9, 9, 9)});
        std::vector<std::string> generic;
        for (int i = 0; i < 48; ++i) generic.push_back(fmt::format("g{}", i));
        generic[17] = "Yes";
        generic[18] = "No";
        generic[41] = "Quit?";
        generic[44] = "Leave?";
        generic[45] = "Restart?";
        generic[47] = "Movie?";
        game.file("Text/generic.qj3", write_line_file(generic));
        game.file("Sounds/gear.omt",
                  write_omt({{"Wave", 1, "congrats4", silent_wav(100)}, {"Wave", 2, "name03", silent_wav(1000)}}));
        game.file("Text/menu1.qj3", write_line_file({"Resume", "Help", "Restart", "Leave", "Main menu"}));
        return game.open();
    }();
    return vfs;
}

void UiTest::SetUp()
{
    app_ = play_scene(ui_game(), "zrxx01");
    // Off every menu row and dialog button, so a menu opened later starts with nothing selected.
    point(600, 20);
    frame();
}

void UiTest::click(float x, float y)
{
    point(x, y);
    queue(RawInput::mouse_down(MouseButton::Left));
    frame();
    // Stays queued until the next frame, so callers see the state right after the press.
    queue(RawInput::mouse_up(MouseButton::Left));
}

void UiTest::install_logic()
{
    put_scene_logic(world(), std::make_unique<UiRecordingLogic>(calls_));
}

std::vector<std::string> UiTest::take_calls()
{
    std::vector<std::string> out = std::move(*calls_);
    // A moved-from vector has unspecified contents; clearing it keeps the list shared with the
    // logic usable.
    calls_->clear();
    return out;
}

}  // namespace vask::test
