/*
 * Sets up the swinging scene on entry and passes hits and the final result to shared helpers. The
 * player must be looked up before its animations load, since they load onto that object. Good and
 * bad reactions each play one fixed QJ line.
 */
#include "logic/scenes/kfmga01.hpp"

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

SwingGame::SwingGame() : BasicSceneLogic(new_scene_base(1, 0)) {}

void SwingGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    player_object_ = host.find_object("qj");
    // Without an object named "qj" the scene still opens: has_players turns false and the
    // animation loads are skipped.
    b.has_players = player_object_.has_value();
    if (player_object_)
        for (const std::string_view anim : {"swing1", "swing2", "swing1b", "swing2b", "fall"})
            host.load_char_anim(*player_object_, anim);

    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = 5;
    b.area = 1;
    b.game = 0;
    b.streak = 0;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));

    for (const std::string_view bank : {"powerups", "gear", "kfmga", "qj", "gatorbot"}) host.load_sound_bank(bank);
    host.say_line("qjtarzan", "kfmga", "qj");
    setup_hud_icons(b, host);
    b.intro_time = 2.5f;
}

void SwingGame::score_hit(EngineHost&)
{
    shooting_score_hit(base_);
}

void SwingGame::good_reaction(EngineHost& host)
{
    host.play_sound("qjgood4", "qj", false);
}

void SwingGame::bad_reaction(EngineHost& host)
{
    host.play_sound("qjbad6", "qj", false);
}

void SwingGame::finish(EngineHost& host, bool won)
{
    finish_game(base_, host, won);
}

std::unique_ptr<SceneLogic> new_kfmga01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<SwingGame>();
}

}  // namespace vask
