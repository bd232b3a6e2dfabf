/*
 * Runs the helicopter scene: entry sets up player, sounds and intro, and updates count down to
 * glimp's next comment. The player's busy field is copied into the state before each step that
 * could depend on it, and motion_frozen combines that copy with round_over. Mouse and keys both
 * dismiss messages, but only keys trigger the player's action. The reactions use the same random
 * comment as the timer and leave the timer alone.
 */
#include "logic/scenes/kfmgc01.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

namespace {

constexpr uint16_t kKfmgc01PlayerBusyField = 1056;
constexpr float kKfmgc01IntroSeconds = 2.5f;

}  // namespace

CopterGame::CopterGame() : BasicSceneLogic(new_scene_base(1, 4)) {}

void CopterGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    // A scene entered again after a suspension keeps its running comment timer.
    if (s_.first_enter) {
        s_.first_enter = false;
        // The remainder is 0 to 4, so the wait is a whole 5 to 9 seconds.
        s_.comment_time = static_cast<float>(host.host_random() % 5 + 5);
    }
    s_.player_object = host.find_object("glimpcopter");
    b.has_players = s_.player_object.has_value();

    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = 5;
    b.area = 1;
    b.game = 4;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));
    b.intro_time = kKfmgc01IntroSeconds;
    // Holds motion_frozen true from entry until round_over is cleared.
    b.round_over = true;

    if (s_.player_object)
        for (const std::string_view anim : {"walk", "walk2", "crawl", "fall1", "fall2"})
            host.load_char_anim(*s_.player_object, anim);
    for (const std::string_view bank : {"powerups", "gear", "kfmgc", "glimp"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
    host.play_sound("chopperloop", "kfmgc", true);
    b.intro_time = kKfmgc01IntroSeconds;
    b.round_over = true;
}

void CopterGame::refresh_player_busy(EngineHost& host)
{
    s_.player_busy = s_.player_object && host.get_object_field(*s_.player_object, kKfmgc01PlayerBusyField) != 0;
}

void CopterGame::glimp_comment(EngineHost& host)
{
    // Picks one of ten sounds, "glimpcomment1" to "glimpcomment10".
    host.play_sound(fmt::format("glimpcomment{}", host.host_random() % 10 + 1), "glimp", false);
}

void CopterGame::update(EngineHost& host, float dt_ms)
{
    refresh_player_busy(host);
    if (s_.comment_time > 0) {
        s_.comment_time -= dt_ms / 1000.0f;
        // Time past zero is dropped: with 0.01 s left, a 16 ms step plays the comment and starts a
        // full new wait.
        if (s_.comment_time <= 0) {
            glimp_comment(host);
            s_.comment_time = static_cast<float>(host.host_random() % 5 + 5);
        }
    }
    scene_base_update(*this, host, dt_ms);
}

void CopterGame::button_down(EngineHost& host, const InputEvent&)
{
    refresh_player_busy(host);
    dismiss_message(*this, host);
}

bool CopterGame::key_pass(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return false;
    host.player_action_key();
    // Read again after the action, which may have changed the field.
    refresh_player_busy(host);
    dismiss_message(*this, host);
    return true;
}

void CopterGame::key_down(EngineHost& host, const InputEvent& event)
{
    // With the intro block or a message up, the first pass only ends it and
    // the second acts on the key, so one press both starts and flies.
    const bool blocked = base_.intro_time != 0 || base_.message_time > 0;
    // The blocked flag has to be taken before this pass, since the pass can end the very state it
    // tests.
    key_pass(host, event);
    if (blocked) key_pass(host, event);
}

bool CopterGame::motion_frozen() const
{
    return base_.round_over || s_.player_busy;
}

void CopterGame::score_hit(EngineHost&)
{
    SceneBase& b = base_;
    b.score = add_score(b.score, 25);
    b.streak = saturate_int<int16_t>(int32_t{b.streak} + 1);
    // Tests the streak after it grew: the third hit in a row gives 25 + 25 = 50 points, the sixth
    // 25 + 50 = 75.
    if (b.streak % 3 == 0) b.score = add_score(b.score, int32_t{b.streak} / 3 * 25);
}

void CopterGame::good_reaction(EngineHost& host)
{
    glimp_comment(host);
}

void CopterGame::bad_reaction(EngineHost& host)
{
    glimp_comment(host);
}

void CopterGame::finish(EngineHost& host, bool won)
{
    finish_game(base_, host, won);
}

std::unique_ptr<SceneLogic> new_kfmgc01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<CopterGame>();
}

}  // namespace vask
