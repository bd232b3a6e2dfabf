/*
 * Implements a scene logic that writes the engine's calls down as text, and a fixture that plays a
 * tiny generated game around it without a window. Fixture and logic share one log through a shared
 * pointer, so a call made while a logic is being removed, such as leave, can still be read when
 * the logic is gone. A test installs a logic, queues input, steps frames and then drains the log
 * with take_calls.
 */
#include "tests/engine/logic_host/runner_fixture.hpp"

#include <fmt/format.h>

#include "engine/core/trace.hpp"
#include "logic/actors/players/player.hpp"
#include "tools/qj3_writer.hpp"

namespace vask::test {

void RecordingLogic::note(std::string call)
{
    log_->push_back(std::move(call));
}

void RecordingLogic::leave(EngineHost& host)
{
    note("leave");
    // Nothing is stored unless the test has set a name.
    if (!store_on_leave.empty()) host.store_named(store_on_leave, std::make_unique<LogicValue<std::string>>("state"));
}

void RecordingLogic::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    note(fmt::format("pointer_moved({}, {})", x, y));
    // The note comes first, so calls provoked by the handler are logged after it. Calling an unset
    // std::function would throw, hence the check.
    if (on_pointer) on_pointer(host);
}

void RecordingLogic::button_down(EngineHost& host, const InputEvent& e)
{
    note(fmt::format("button_down({}, {}, {}, {})", e.x, e.y, e.kind, e.code));
    if (on_press) on_press(host);
}

void RecordingLogic::button_up(EngineHost&, const InputEvent& e)
{
    note(fmt::format("button_up({}, {}, {}, {})", e.x, e.y, e.kind, e.code));
}

void RecordingLogic::key_down(EngineHost&, const InputEvent& e)
{
    note(fmt::format("key_down({}, {}, {}, {})", e.x, e.y, e.kind, e.code));
}

void RecordingLogic::key_up(EngineHost&, const InputEvent& e)
{
    note(fmt::format("key_up({}, {}, {}, {})", e.x, e.y, e.kind, e.code));
}

void RecordingLogic::update(EngineHost&, float dt_ms)
{
    note(fmt::format("update({})", dt_ms));
}

void RecordingLogic::anim_ended(EngineHost&, std::string_view actor, std::string_view anim)
{
    note(fmt::format("anim_ended({}, {})", actor, anim));
}

void RecordingLogic::talk_ended(EngineHost&, std::string_view speaker)
{
    note(fmt::format("talk_ended({})", speaker));
}

void RecordingLogic::scroll_by(EngineHost&, int32_t dx, int32_t dy)
{
    note(fmt::format("scroll_by({}, {})", dx, dy));
}

void RecordingLogic::scroll_done(EngineHost&)
{
    note("scroll_done");
}

void RecordingLogic::on_transition(EngineHost& host, uint32_t code)
{
    note(fmt::format("on_transition({})", code));
    if (on_transition_code) on_transition_code(host, code);
}

void RecordingLogic::movie_finished(EngineHost&)
{
    note("movie_finished");
}

// True when both numbers match, so the arguments choose the branch: (4, 4) holds, (4, 5) does not.
bool RecordingLogic::condition(EngineHost&, int32_t a, int32_t b)
{
    note(fmt::format("condition({}, {})", a, b));
    return a == b;
}

void RecordingLogic::script_function(EngineHost&, int32_t a, int32_t b)
{
    note(fmt::format("script_function({}, {})", a, b));
}

bool RecordingLogic::input_blocked(EngineHost&)
{
    if (record_every_frame) note("input_blocked");
    return blocked;
}

void RecordingLogic::draw_hud(EngineHost&, std::vector<HudDrawItem>& list)
{
    // Appends, so items already in the list stay, and copies, so hud serves the next frame again.
    list.insert(list.end(), hud.begin(), hud.end());
}

namespace {

Vfs make_runner_game()
{
    // Static, so it outlives this call; its construction ends before that of the Vfs in
    // runner_game, so it is also destroyed later.
    static SceneGame game("logic_runner");
    game.scene("lr01", {write_camera({})});
    // The two sprite names differ only in case and have a spot between them, so finding the second
    // lamp means ignoring case and passing over another record.
    game.scene("lr02", {write_camera({}), write_sprite(sprite_record("lamp", 10, 20, 5)),
                        write_spot(door_spot(200, 300, 260, 360)), write_sprite(sprite_record("Lamp", 100, 20, 5))});
    game.art("lr01", {solid_canvas_entry(1, "dot", 4, 4, 9, 9, 9)});
    game.art("lr02",
             {solid_canvas_entry(1, "lamp", 8, 8, 200, 200, 0), solid_canvas_entry(2, "Lamp", 8, 8, 0, 0, 200)});
    // Unlike lr01 and lr02, this name is known to the logic factory.
    game.scene("zrmga01", {write_camera({})});
    game.art("zrmga01", {solid_canvas_entry(1, "dot", 4, 4, 9, 9, 9)});
    game.file("Text/lr01.qj3", write_line_file({"first line", "second line"}));
    game.file("Text/generic.qj3", write_line_file({"g0", "g1", "g2"}));
    // A sound only the character "qj" has.
    game.file("Sounds/qj.omt", write_omt({{"Wave", 1, "qjhello", silent_wav(50)}}));
    return game.open();
}

}  // namespace

const Vfs& runner_game()
{
    // The game is built on the first call; later calls return the same Vfs.
    static const Vfs vfs = make_runner_game();
    return vfs;
}

void LogicRunnerTest::SetUp()
{
    app_ = play_scene(runner_game(), "lr01");
}

RecordingLogic& LogicRunnerTest::install_logic(SceneBase base)
{
    auto logic = std::make_unique<RecordingLogic>(log_, std::move(base));
    // The reference stays valid after the move, since only the ownership changes hands and not the
    // object's address.
    RecordingLogic& out = *logic;
    put_scene_logic(world(), std::move(logic));
    // The headless app has no pointer: as if the step had already seen it
    // outside the window, so a test's first frame reports only what it points at.
    world().resource<LastPointer>().point = std::pair(-1.0f, -1.0f);
    return out;
}

RecordingLogic* LogicRunnerTest::logic()
{
    auto* slot = world().get_resource<SceneLogicSlot>();
    // Null without a slot, with an empty slot and with a logic of another type.
    return slot ? dynamic_cast<RecordingLogic*>(slot->logic.get()) : nullptr;
}

std::vector<std::string> LogicRunnerTest::take_calls(bool with_updates)
{
    std::vector<std::string> out;
    for (std::string& c : *log_)
        if (with_updates || !c.starts_with("update(")) out.push_back(std::move(c));
    // The kept strings have been moved from, so the log must be emptied. The vector itself stays,
    // because the logic holds the same one.
    log_->clear();
    return out;
}

ActorWorld& LogicRunnerTest::put_actors(std::vector<Actor> actors, bool player)
{
    ActorWorld w;
    for (Actor& a : actors) push_actor(w, std::move(a));
    // An empty list leaves the world without a player even when one is asked for.
    if (player && !w.actors.empty()) w.player = 0;
    auto& slot = world().resource<ActorWorldSlot>();
    // Replaces the previous actor world; references from an earlier call must not be used any
    // more.
    slot.world = std::move(w);
    return *slot.world;
}

void LogicRunnerTest::go_to(const std::string& name)
{
    send_step(*app_, "scene " + name);
    // Loading takes several frames, so the state is polled, for 30 frames at the most. One further
    // step then runs the scene in its playing state.
    for (int i = 0; i < 30; ++i) {
        step(*app_);
        const auto& scene = world().resource<const CurrentScene>();
        if (scene.name == name && scene.scene_file && app_state(*app_) == AppState::Playing) {
            step(*app_);
            return;
        }
    }
    // FAIL returns from this function only; the calling test goes on.
    FAIL() << "did not reach " << name;
}

Actor LogicRunnerTest::quiet_player()
{
    Actor a = new_actor(true, "PLAY", "qj");
    a.controller = make_player_controller(a);
    a.active = false;
    return a;
}

}  // namespace vask::test
