#include "logic/scenes/dgbg01.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"

namespace vask {

namespace {

constexpr std::array<float, 4> kLaunchX = {43, 193, 343, 494};

constexpr int16_t kWaiting = 0;
constexpr int16_t kPlaying = 1;
constexpr int16_t kOver = 2;

}  // namespace

RowboatGame::RowboatGame() : BasicSceneLogic(new_scene_base(3, 6)) {}

std::unique_ptr<SceneLogic> new_dgbg01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<RowboatGame>();
}

void RowboatGame::good_reaction(EngineHost& host)
{
    host.play_sound("vrillscomment5", "vrills", false);
}
void RowboatGame::bad_reaction(EngineHost& host)
{
    host.play_sound("vrillscomment9", "vrills", false);
}

void RowboatGame::fish_command(EngineHost& host, size_t i, std::string_view command, float value)
{
    if (!s_.fish[i].object) return;
    const float v[] = {value};
    host.object_command(*s_.fish[i].object, command, v);
}

void RowboatGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.lives = 5;
    s_.interval_range = 5;
    s_.level_target = 10;
    s_.play_state = kWaiting;
    s_.last_side = -1;
    s_.catches = 0;
    s_.spawn_interval = 0;
    s_.spawn_time = 0;
    s_.rise_speed = 0.005f;
    s_.interval_base = 1.5f;
    s_.interval_min = 0.5f;

    s_.rowboat = host.find_object("rowboat");
    b.has_players = s_.rowboat.has_value();

    if (!b.started) {
        b.show_score = true;
        b.show_lives = true;
        b.area = 3;
        b.game = 6;
        host.load_sound_bank("dgbg");
        host.load_sound_bank("vrills");
        host.load_sound_bank("qj");
        for (size_t n = 0; n < kFishCount; ++n) {
            s_.fish[n].object = host.find_object_nth("fish01", static_cast<uint32_t>(n));
            fish_command(host, n, "shadow", 0.0f);
        }
        for (FallingFish& f : s_.fish) f.active = false;
        setup_hud_icons(b, host);
    }

    if (s_.rowboat) {
        // The pointer starts on the boat, so the boat does not set off at once.
        if (const std::optional<LogicPos3> p = host.object_position(*s_.rowboat)) {
            const std::optional<ObjectRect> r = host.object_bounds(*s_.rowboat);
            const int32_t w = r ? saturating_cast<int16_t>(r->width) : 0;
            const int32_t h = r ? saturating_cast<int16_t>(r->height) : 0;
            host.move_pointer(saturating_cast<int32_t>(p->x + static_cast<float>(w / 2)),
                              saturating_cast<int32_t>(p->y + static_cast<float>(h / 2)));
        }
        const float scale[] = {0.4f};
        host.object_command(*s_.rowboat, "type3_field3a0", scale);
        host.load_char_anim(*s_.rowboat, "rowr");
        host.load_char_anim(*s_.rowboat, "rowl");
    }

    b.round = 0;
    show_end_message(b, host, 1, false);
    s_.try_pending = true;
}

// ---- fish ----

void RowboatGame::launch_fish(EngineHost& host, size_t i, int16_t side)
{
    FallingFish& f = s_.fish[i];
    f.active = true;
    f.x = kLaunchX[static_cast<size_t>(side & 3)];
    f.y = -5.0f;
    f.state = kFishRising;
    f.rise_speed = s_.rise_speed;
    if (f.object) {
        host.set_actor_pos(*f.object, f.x, -5.0f, -5.0f);
        fish_command(host, i, "state", 0.0f);
        fish_command(host, i, "rise_speed", f.rise_speed);
        host.play_char_anim(*f.object, "walk", 0.25f);
        fish_command(host, i, "shadow", 1.0f);
    }
    s_.spawn_time = 0;
    const int32_t range = std::max<int32_t>(s_.interval_range, 1);
    s_.spawn_interval =
        static_cast<float>(host.host_random() % static_cast<uint32_t>(range)) + s_.interval_min + s_.interval_base;
}

void RowboatGame::update_fish(EngineHost& host, size_t i, float dt)
{
    FallingFish& f = s_.fish[i];
    if (!f.active || !f.object) return;
    if (f.state == kFishRising) {
        f.y += dt * f.rise_speed;
        const float depth_y = f.y;
        if (f.y >= 19.0f) {
            f.y = 19.0f;
            f.state = kFishJumping;
            fish_command(host, i, "state", 1.0f);
            host.play_char_anim(*f.object, "jump", 0.0f);
            host.play_sound(fmt::format("fall{}", host.host_random() % 3 + 1), "dgbg", false);
        }
        host.set_actor_pos(*f.object, f.x, f.y, -depth_y);
        return;
    }
    if (f.state != kFishFalling) return;

    const std::optional<ObjectRect> fr = host.object_bounds(*f.object);
    const float fish_w = fr ? fr->width : 0.0f;
    if (s_.rowboat && !s_.missed) {
        if (const std::optional<LogicPos3> boat = host.object_position(*s_.rowboat)) {
            const std::optional<ObjectRect> br = host.object_bounds(*s_.rowboat);
            const float boat_w = br ? br->width : 0.0f;
            if (boat->x - 25.0f <= f.x && f.x + fish_w <= boat->x + boat_w && boat->y + 5.0f <= f.y &&
                f.y < boat->y + 40.0f) {
                const int16_t px = saturating_cast<int16_t>(f.x + fish_w / 2.0f);
                const int16_t py = saturating_cast<int16_t>(f.y);
                remove_fish(host, i);
                fish_caught(host, px, py);
                return;
            }
        }
    }
    if (f.y >= 480.0f) {
        remove_fish(host, i);
        fish_missed(host);
        return;
    }
    f.y += dt * 0.4f;
    host.set_actor_pos(*f.object, f.x, f.y, -f.y);
}

void RowboatGame::remove_fish(EngineHost& host, size_t i)
{
    s_.fish[i].active = false;
    s_.fish[i].state = kFishGone;
    fish_command(host, i, "shadow", 0.0f);
    fish_command(host, i, "state", 3.0f);
}

void RowboatGame::freeze_rising_fish(EngineHost& host)
{
    for (size_t i = 0; i < kFishCount; ++i) {
        FallingFish& f = s_.fish[i];
        if (!f.active || f.state != kFishRising) continue;
        f.state = kFishHeld;
        fish_command(host, i, "state", -1.0f);
        if (f.object) host.play_char_anim(*f.object, "idle1", 0.0f);
    }
}

void RowboatGame::fish_caught(EngineHost& host, int16_t px, int16_t py)
{
    if (s_.play_state == kWaiting) return;
    SceneBase& b = base_;
    host.play_sound(fmt::format("land{}", host.host_random() % 3 + 1), "dgbg", false);
    if (host.host_random() % 3 == 0)
        host.play_sound(fmt::format("vrillscomment{}", host.host_random() % 3 + 4), "vrills", false);

    // Every fifth catch since the last miss is worth double.
    const int16_t points = b.streak % 5 == 4 ? 50 : 25;
    b.streak = saturate_int<int16_t>(int32_t{b.streak} + 1);
    start_score_tally(b, host, points, px, py);

    const int16_t old_catches = s_.catches;
    s_.catches = wrapping_add16(s_.catches, 1);
    if (old_catches % 5 == 4) {
        s_.rise_speed += 0.001f;
        if (s_.interval_base > 0.25f) s_.interval_base -= 0.25f;
    }
    if (s_.catches != s_.level_target) return;

    // Level done: the random wait shrinks first, then the fixed one.
    if (s_.interval_range < 2) {
        if (s_.interval_min > 0.1f) s_.interval_min -= 0.1f;
        s_.rise_speed += 0.002f;
    } else {
        s_.interval_range = static_cast<int16_t>(s_.interval_range - 1);
    }
    b.round = wrapping_add16(b.round, 1);
    s_.level_target = wrapping_add16(s_.level_target, 5);
    s_.catches = 0;
    s_.play_state = kWaiting;
    s_.try_pending = true;
    show_end_message(b, host, static_cast<int16_t>(b.round + 1), true);
    freeze_rising_fish(host);
}

void RowboatGame::fish_missed(EngineHost& host)
{
    if (s_.missed || s_.play_state == kWaiting) return;
    SceneBase& b = base_;
    b.streak = 0;
    if (s_.rowboat) {
        const float off[] = {0.0f};
        host.play_char_anim(*s_.rowboat, "idle1", 0.0f);
        host.set_frozen(*s_.rowboat, true);
        host.object_command(*s_.rowboat, "field6ae", off);
    }
    s_.missed = true;
    host.stop_sound("row1");
    host.say_line(fmt::format("qjbad{}", host.host_random() % 9 + 1), "qj", "qj");
    freeze_rising_fish(host);
    b.lives = wrapping_sub16(b.lives, 1);
    s_.play_state = kWaiting;
    s_.spawn_time = 0;
    s_.try_pending = true;
    b.lines[1] = SceneTextLine{host.generic_text(33), 231, true, false};
    b.message_time = 3500;
}

// ---- the frame ----

void RowboatGame::update(EngineHost& host, float dt)
{
    for (size_t i = 0; i < kFishCount; ++i) update_fish(host, i, dt);
    scene_base_update(*this, host, dt);
    SceneBase& b = base_;
    if (b.intro_time != 0) return;

    if (s_.play_state == kWaiting) {
        if (b.message_time > 0 || host.bars_request_pending()) return;
        if (b.lives <= 0) {
            if (!b.result_recorded) record_game_result(b, host);
            s_.play_state = kOver;
        } else if (s_.try_pending) {
            s_.try_pending = false;
            b.intro_time = 2.5f;  // a pause before the try
        } else {
            for (size_t i = 0; i < kFishCount; ++i) {
                fish_command(host, i, "shadow", 0.0f);
                s_.fish[i].active = false;
            }
            s_.missed = false;
            if (s_.rowboat) host.set_frozen(*s_.rowboat, false);
            s_.play_state = kPlaying;
            const auto side = static_cast<int16_t>(host.host_random() % 4);
            s_.last_side = side;
            launch_fish(host, host.host_random() % kFishCount, side);
        }
        return;
    }

    if (s_.play_state != kPlaying || s_.missed) return;
    s_.spawn_time += dt / 1000.0f;
    if (s_.spawn_time < s_.spawn_interval) return;
    if (std::all_of(s_.fish.begin(), s_.fish.end(), [](const FallingFish& f) { return f.active; })) {
        s_.spawn_time -= 1.0f;
        return;
    }
    const size_t i = draw_usable(host, kFishCount, [&](uint32_t f) { return !s_.fish[f].active; }).value_or(0);
    const auto side = static_cast<int16_t>(
        draw_usable(host, 4, [&](uint32_t v) { return static_cast<int16_t>(v) != s_.last_side; }).value_or(0));
    launch_fish(host, i, side);
    s_.last_side = side;
}

// ---- the fish's reports ----

void RowboatGame::anim_ended(EngineHost& host, std::string_view actor, std::string_view event)
{
    if (!iequals(actor, "fish01") || !iequals(event, "jump")) return;
    // The one report ends the jump of every fish that has finished jumping.
    for (size_t i = 0; i < kFishCount; ++i) {
        FallingFish& f = s_.fish[i];
        if (f.state != kFishJumping || !f.object || !f.active) continue;
        const std::optional<std::string> anim = host.char_anim_name(*f.object);
        if (anim && iequals(*anim, "jump")) continue;
        f.state = kFishFalling;
        fish_command(host, i, "shadow", 1.0f);
        host.play_char_anim(*f.object, "fall", 0.0f);
        fish_command(host, i, "state", 2.0f);
    }
}

}  // namespace vask
