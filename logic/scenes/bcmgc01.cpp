/*
 * Connects mouse and keys to a climbing player that the host moves. Left and Right strafe at once,
 * while Up and Down are just noted as held; letting one go, by key_up or by release_keys, tells
 * the host to stop the climb. Clicks go through as the action key once the opening pause is over.
 */
#include "logic/scenes/bcmgc01.hpp"

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

ClimbGame::ClimbGame() : BasicSceneLogic(new_scene_base(2, 4)) {}

void ClimbGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    player_object_ = find_player_object(b, host);
    if (player_object_)
        for (const std::string_view anim : {"climb", "climbdown", "fall01", "fall02", "strafeL", "strafeL2", "strafeL3",
                                            "strafeR", "strafeR2", "strafeR3"})
            host.load_char_anim(*player_object_, anim);

    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = 5;
    b.area = 2;
    b.game = 4;
    // Entering again must not inherit a key held in an earlier run, or release_keys would stop a
    // climb nobody started.
    up_held_ = false;
    down_held_ = false;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));

    for (const std::string_view bank : {"powerups", "gadgets", "oskel", "bcmgc"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
    b.intro_time = 2.5f;
}

void ClimbGame::button_down(EngineHost& host, const InputEvent&)
{
    // The pause is read before dismissing the message, so the click that ends it is not also taken
    // as an action.
    const float intro = base_.intro_time;
    dismiss_message(*this, host);
    if (intro == 0 && base_.has_players) host.player_action_key();
}

void ClimbGame::key_down(EngineHost& host, const InputEvent& event)
{
    // Keys do not end the opening pause here; only a click does.
    if (base_.intro_time != 0) return;
    switch (event.code) {
        case kKeyLeft:
            host.strafe_player(-1);
            break;
        case kKeyRight:
            host.strafe_player(1);
            break;
        case kKeyUp:
            up_held_ = true;
            break;
        case kKeyDown:
            down_held_ = true;
            break;
        default:
            break;
    }
}

void ClimbGame::key_up(EngineHost& host, const InputEvent& event)
{
    // Works during the opening pause too and does not ask whether the press was noted, so a key
    // pressed in the pause still sends a stop when let go.
    if (event.code == kKeyUp) {
        up_held_ = false;
        host.stop_climbing();
    } else if (event.code == kKeyDown) {
        down_held_ = false;
        host.stop_climbing();
    }
}

void ClimbGame::release_keys(EngineHost& host)
{
    // Each flag is cleared as its stop is sent, so a repeated call sends nothing more. With both
    // arrows held the host gets two stops.
    if (up_held_) {
        up_held_ = false;
        host.stop_climbing();
    }
    if (down_held_) {
        down_held_ = false;
        host.stop_climbing();
    }
}

void ClimbGame::score_hit(EngineHost&)
{
    shooting_score_hit(base_);
}

void ClimbGame::good_reaction(EngineHost& host)
{
    host.play_sound("oskelcomment9", "oskel", false);
}

void ClimbGame::bad_reaction(EngineHost& host)
{
    host.play_sound("oskelyay", "oskel", false);
}

void ClimbGame::finish(EngineHost& host, bool won)
{
    finish_game(base_, host, won);
}

std::unique_ptr<SceneLogic> new_bcmgc01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<ClimbGame>();
}

}  // namespace vask
