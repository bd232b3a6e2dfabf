// The logic runner in a headless game app: a small scene played by the real
// plugins, a scene logic that writes down every call it gets, and actors
// whose player writes down what the runner hands it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/trace.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "logic/actors/world.hpp"
#include "platform/input.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {

using CallLog = std::shared_ptr<std::vector<std::string>>;

// Actors are move-only: a list of them, for brace lists that would copy.
template <class... A>
std::vector<Actor> actor_list(A&&... actors)
{
    std::vector<Actor> out;
    (out.push_back(std::forward<A>(actors)), ...);
    return out;
}

// An actor world slot holding `world`.
inline ActorWorldSlot slot_with(ActorWorld world)
{
    ActorWorldSlot slot;
    slot.world = std::move(world);
    return slot;
}

// A scene logic recording its calls as "name(args)" (update, input_blocked
// and the HUD are asked every frame and only recorded when `record_every_frame`).
class RecordingLogic final : public BasicSceneLogic {
public:
    explicit RecordingLogic(CallLog log, SceneBase base = new_scene_base(0, 0))
        : BasicSceneLogic(std::move(base)), log_(std::move(log))
    {
    }

    bool blocked = false;
    bool frozen = false;
    bool record_every_frame = false;
    std::vector<HudDrawItem> hud;
    // Runs inside pointer_moved / button_down, for handlers that act on the world.
    std::function<void(EngineHost&)> on_pointer;
    std::function<void(EngineHost&)> on_press;
    std::function<void(EngineHost&, uint32_t)> on_transition_code;

    void enter(EngineHost&) override { note("enter"); }
    void leave(EngineHost& host) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& e) override;
    void button_up(EngineHost& host, const InputEvent& e) override;
    void key_down(EngineHost& host, const InputEvent& e) override;
    void key_up(EngineHost& host, const InputEvent& e) override;
    void update(EngineHost& host, float dt_ms) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view anim) override;
    void talk_ended(EngineHost& host, std::string_view speaker) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    void scroll_done(EngineHost& host) override;
    void on_transition(EngineHost& host, uint32_t code) override;
    void movie_finished(EngineHost& host) override;
    bool condition(EngineHost& host, int32_t a, int32_t b) override;
    void script_function(EngineHost& host, int32_t a, int32_t b) override;
    bool input_blocked(EngineHost& host) override;
    bool motion_frozen() const override { return frozen; }
    void draw_hud(EngineHost& host, std::vector<HudDrawItem>& list) override;

    // Optional: a named entry stored at leave (a scene that wants to come back).
    std::string store_on_leave;

private:
    void note(std::string call);
    CallLog log_;
};

// The runner's scene: "lr01" (camera only) and "lr02" (two sprites and a
// spot), with the text table "Text/lr01", a generic table and the sound bank
// "qj" holding "qjhello".
const Vfs& runner_game();

class LogicRunnerTest : public ::testing::Test {
protected:
    void SetUp() override;

    World& world() { return app_->world(); }
    // Installs a fresh recording logic in the slot; returns it (the slot owns it).
    RecordingLogic& install_logic(SceneBase base = new_scene_base(0, 0));
    RecordingLogic* logic();
    // The calls since the last take, without the per-frame updates.
    std::vector<std::string> take_calls(bool with_updates = false);
    void frame(int n = 1) { step(*app_, n); }
    void queue(RawInput input) { world().resource<InputQueue>().events.push_back(std::move(input)); }
    void point(float x, float y) { world().resource<DebugCursor>().point = std::pair(x, y); }
    // Puts an actor world into the slot with these actors (player: row 0 when `player`).
    ActorWorld& put_actors(std::vector<Actor> actors, bool player = true);
    // Sends "scene {name}" and plays until the scene is loaded and running.
    void go_to(const std::string& name);
    // An inactive PLAY actor: the player hooks answer, but it never moves by itself.
    static Actor quiet_player();

    std::unique_ptr<App> app_;
    CallLog log_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace vask::test
