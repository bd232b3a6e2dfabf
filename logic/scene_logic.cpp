// The default bodies of the scene logic operations.
#include "logic/scene_logic.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/hud.hpp"

namespace vask {

SceneBase new_scene_base(int16_t area, int16_t game)
{
    SceneBase b;
    b.area = area;
    b.game = game;
    b.blink_time = 0.5f;
    b.last_item = -1;
    b.item_names.assign(kAreaItemCount, std::string());
    return b;
}

void SceneLogic::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    scroll_scene_base(base_mut(), host, dx, dy);
}

void SceneLogic::draw_hud(EngineHost& host, std::vector<HudDrawItem>& list)
{
    draw_scene_hud(*this, host, list);
}
void SceneLogic::pointer_moved(EngineHost&, int32_t, int32_t) {}
void SceneLogic::button_down(EngineHost& host, const InputEvent&)
{
    dismiss_message(*this, host);
}
void SceneLogic::button_up(EngineHost&, const InputEvent&) {}
void SceneLogic::script_function(EngineHost&, int32_t, int32_t) {}
bool SceneLogic::condition(EngineHost&, int32_t, int32_t)
{
    return true;
}
void SceneLogic::update(EngineHost& host, float dt_ms)
{
    // An override replaces this call, so it has to call scene_base_update itself to keep the
    // shared per-frame work, as DanceGame::update does.
    scene_base_update(*this, host, dt_ms);
}
void SceneLogic::anim_ended(EngineHost&, std::string_view, std::string_view) {}

bool SceneLogic::input_blocked(EngineHost& host)
{
    const SceneBase& b = base();
    if (b.message_time > 0) return true;
    // Compared with 0 for inequality, so a negative intro_time blocks input as well.
    if (b.intro_time != 0) return true;
    return host.bars_request_pending();
}

bool SceneLogic::motion_frozen() const
{
    return false;
}
void SceneLogic::score_hit(EngineHost&) {}
bool SceneLogic::finished() const
{
    // Holds at exactly 0 lives. A scene that never sets lives keeps the initial 0 and counts as
    // finished from the start unless it overrides this.
    return base().lives == 0;
}

void SceneLogic::lose_life(EngineHost& host)
{
    SceneBase& b = base_mut();
    b.lives = wrapping_sub16(b.lives, 1);
    b.streak = 0;
    // A running powerup ends with the life; with none running end_powerup is not called.
    if (b.powerup_time != 0) end_powerup(b, host);
}

void SceneLogic::on_win(EngineHost& host)
{
    // A result already marked as recorded is not recorded again.
    if (!base().result_recorded) record_game_result(base_mut(), host);
}

void SceneLogic::on_lose(EngineHost& host)
{
    SceneBase& b = base_mut();
    // Clearing the intro time keeps input_blocked from holding back input because of an intro that
    // the loss cut short.
    b.intro_time = 0;
    b.game_over = true;
    // The delayed end applies to Lives games, and only while no flow script runs. In other cases
    // the loss just sets game_over, and end_time keeps its value.
    if (b.mode == SceneMode::Lives && !host.script_running()) {
        b.end_time = 2.5f;
        host.request_bars_close_half();
    }
}

void SceneLogic::finish(EngineHost& host, bool won)
{
    if (!won) {
        // Set before the mode is looked at, so the default finished() reports true after every
        // kind of loss. A Rounds game then falls through to on_win, while other modes stop after
        // on_lose. Both are virtual, so a scene's own version runs.
        base_mut().lives = 0;
        // A round game records a loss like a finished game.
        if (base().mode != SceneMode::Rounds) {
            on_lose(host);
            return;
        }
    }
    on_win(host);
}

void SceneLogic::leave(EngineHost&) {}
void SceneLogic::resume_anims(EngineHost&) {}
void SceneLogic::layout_strip(EngineHost&) {}
void SceneLogic::scroll_done(EngineHost&) {}

void SceneLogic::restart(EngineHost& host)
{
    // The restart is only queued as a flow step here; the scene's state is not touched in this
    // call.
    host.queue_flow_step(fmt::format("script trans6 {}", host.scene_name()));
}

void SceneLogic::key_down(EngineHost& host, const InputEvent& event)
{
    scene_key_event(*this, host, event);
}
void SceneLogic::key_up(EngineHost&, const InputEvent&) {}
int32_t SceneLogic::message_offset() const
{
    return 0;
}

void SceneLogic::good_reaction(EngineHost& host)
{
    const uint32_t r = host.host_random();
    host.play_sound(r % 2 == 0 ? "qjgood4" : "qjgood6", "qj", false);
}

void SceneLogic::bad_reaction(EngineHost& host)
{
    const uint32_t r = host.host_random();
    host.play_sound(r % 2 == 0 ? "qjbad2" : "qjbad6", "qj", false);
}

void SceneLogic::movie_finished(EngineHost&) {}
void SceneLogic::intro_ended(EngineHost&) {}

void SceneLogic::restart_with_comment(EngineHost& host)
{
    // The sound is started before the restart step is queued.
    good_reaction(host);
    restart(host);
}

void SceneLogic::quit_with_comment(EngineHost& host)
{
    bad_reaction(host);
    // As in restart, leaving is a queued flow step, with the area's code forming the start of the
    // target's name.
    host.queue_flow_step(fmt::format("script trans5 {}load01", area_code(base().area)));
}

void SceneLogic::talk_ended(EngineHost&, std::string_view) {}
void SceneLogic::dialog_result(EngineHost&) {}
void SceneLogic::cancel_drag(EngineHost&) {}
void SceneLogic::on_transition(EngineHost&, uint32_t) {}
int32_t SceneLogic::poll_bars_request(EngineHost& host)
{
    return host.bars_request();
}
void SceneLogic::release_keys(EngineHost&) {}

}  // namespace vask
