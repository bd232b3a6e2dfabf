#include "logic/scenes/dgmgb01.hpp"

#include "base/arith.hpp"
#include "logic/base.hpp"

namespace vask {

namespace {

constexpr int16_t kDgmgb01Area = 3;
constexpr int16_t kDgmgb01Game = 2;
constexpr int16_t kDgmgb01StartLives = 5;

}  // namespace

ScoringShellGame::ScoringShellGame() : BasicSceneLogic(new_scene_base(kDgmgb01Area, kDgmgb01Game)) {}

void ScoringShellGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = kDgmgb01StartLives;
    b.area = kDgmgb01Area;
    b.game = kDgmgb01Game;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));
    for (const std::string_view bank : {"booty", "dgmgb", "qj"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
}

void ScoringShellGame::score_hit(EngineHost&)
{
    // Summed wide and kept in 0..32000, so a long game cannot wrap the score negative.
    base_.score = add_score(base_.score, 50 + 10 * int32_t{base_.lives});
}

void ScoringShellGame::on_win(EngineHost& host)
{
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    host.queue_flow_step("script dgmgb01");
}

void ScoringShellGame::on_lose(EngineHost& host)
{
    SceneLogic::on_lose(host);
    host.queue_flow_step("script dgmglose");
}

std::unique_ptr<SceneLogic> new_dgmgb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<ScoringShellGame>();
}

}  // namespace vask
