/*
 * Prepares the jumping minigame's player, counters and sound banks, then hands input on as the
 * host's player action key; points and the end of the game go to shared helpers. The scene keeps
 * no jump state of its own, just the player object found on entering.
 */
#include "logic/scenes/bcmga01.hpp"

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

JumpGame::JumpGame() : BasicSceneLogic(new_scene_base(2, 0)) {}

void JumpGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    player_object_ = find_player_object(b, host);
    if (player_object_)
        for (const std::string_view anim : {"jump1", "jump2", "jump3", "jump4", "jump5", "Edge1", "Edge2"})
            host.load_char_anim(*player_object_, anim);

    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = 5;
    b.area = 2;
    b.game = 0;
    b.streak = 0;
    // b.area has to be set by now, as it selects the items to hide; the count is clamped to the
    // int16_t range.
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));

    for (const std::string_view bank : {"powerups", "gadgets", "bcmga", "stalagbot", "qj"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
    // While this pause is above zero, button_down dismisses the message but passes no action on to
    // the player.
    b.intro_time = 2.5f;
}

void JumpGame::button_down(EngineHost& host, const InputEvent&)
{
    // A click that ends the opening pause only ends it; while the view still
    // scrolls to the next ledge a click only acknowledges.
    const float intro = base_.intro_time;
    dismiss_message(*this, host);
    if (intro == 0 && !host.scroll_pending() && base_.has_players) host.player_action_key();
}

void JumpGame::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    dismiss_message(*this, host);
    if (!host.scroll_pending() && base_.has_players) host.player_action_key();
}

void JumpGame::score_hit(EngineHost&)
{
    shooting_score_hit(base_);
}

void JumpGame::finish(EngineHost& host, bool won)
{
    finish_game(base_, host, won);
}

std::unique_ptr<SceneLogic> new_bcmga01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<JumpGame>();
}

}  // namespace vask
