// The interface over a playing scene: a small game with the interface's
// pictures, texts and a help page, a scene logic that writes down the calls
// the interface makes, and injected input.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/screens/ui.hpp"
#include "platform/input.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {

using UiCalls = std::shared_ptr<std::vector<std::string>>;

// Records the operations the interface calls on a scene logic.
class UiRecordingLogic final : public BasicSceneLogic {
public:
    explicit UiRecordingLogic(UiCalls calls) : BasicSceneLogic(new_scene_base(0, 0)), calls_(std::move(calls)) {}
    void enter(EngineHost&) override {}
    void dialog_result(EngineHost&) override { calls_->push_back("dialog_result"); }
    void restart_with_comment(EngineHost&) override { calls_->push_back("restart_with_comment"); }
    void quit_with_comment(EngineHost&) override { calls_->push_back("quit_with_comment"); }
    void cancel_drag(EngineHost&) override { calls_->push_back("cancel_drag"); }
    void resume_anims(EngineHost&) override { calls_->push_back("resume_anims"); }

private:
    UiCalls calls_;
};

// Glyphs are 8 pixels wide (a space 5): "Yes" is 24 wide, "No" 16, so the
// dialog buttons sit at x 270 and 349; "Main menu" is 69 wide, so the menu
// rows span x 285..354. Lines 17/18 "Yes"/"No", 41 "Quit?", 44 "Leave?",
// 45 "Restart?", 47 "Movie?", every other line n "g{n}". The bank "gear"
// holds "congrats4" (100 ms) and "name03" (1 s).
// Scenes: "zrxx01" (a game scene of area zr without a logic of its own, with
// the help page "Sceneart/zrxx00.omt") and "menu01".
const Vfs& ui_game();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;

    World& world() { return app_->world(); }
    UiState& ui() { return world().resource<UiState>(); }
    UiInputGate gate() { return world().resource<const UiInputGate>(); }
    void frame(int n = 1) { step(*app_, n); }
    void queue(RawInput input) { world().resource<InputQueue>().events.push_back(std::move(input)); }
    void key(KeyCode code)
    {
        queue(RawInput::key_down(code));
        frame();
        queue(RawInput::key_up(code));
    }
    void point(float x, float y) { world().resource<DebugCursor>().point = std::pair(x, y); }
    // A left click at the point, in one frame.
    void click(float x, float y);
    // Puts a fresh recording logic in the slot.
    void install_logic();
    std::vector<std::string> take_calls();

    std::unique_ptr<App> app_;
    UiCalls calls_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace vask::test
