/*
 * Turns a scene's base state into text items appended to the caller's list, with captions, dialog
 * and popup state and the stored best score coming from the host. draw_scene_hud works through
 * groups that mostly test their own conditions: message or intro, game over or powerup and item
 * names, lives, scores, final result, collected count and floating texts. Blinking comes from
 * phase flags in the base, which are read here and not advanced.
 */
#include "logic/hud.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"

namespace vask {

namespace {

constexpr int32_t kHudDepth = 10100;
constexpr int32_t kFloatDepth = 10101;

void centred(std::vector<HudDrawItem>& list, std::string text, int32_t y, uint8_t highlight)
{
    list.push_back(HudDrawItem{std::move(text), 0, y, kHudDepth, highlight, HudAlign::Centre});
}

void right(std::vector<HudDrawItem>& list, std::string text, int32_t x, int32_t y, uint8_t highlight)
{
    list.push_back(HudDrawItem{std::move(text), x, y, kHudDepth, highlight, HudAlign::Right});
}

uint8_t lit(bool on)
{
    return on ? 1 : 0;
}

uint32_t line_of(int32_t n)
{
    return static_cast<uint32_t>(n);
}

}  // namespace

void push_score_panel(EngineHost& host, const SceneBase& b, int32_t x, std::vector<HudDrawItem>& list)
{
    list.push_back(HudDrawItem{host.generic_text(0), x, 5, kHudDepth, 0, HudAlign::Left});
    list.push_back(HudDrawItem{fmt::format("{}", b.score), x, 29, kHudDepth, 0, HudAlign::Left});
}

void draw_scene_hud(SceneLogic& scene, EngineHost& host, std::vector<HudDrawItem>& list)
{
    const SceneBase& b = scene.base();

    // A running message takes the place of the intro caption, even when all its lines are
    // invisible.
    if (b.message_time > 0) {
        const int32_t offset = scene.message_offset();
        for (const SceneTextLine& line : b.lines) {
            if (!line.visible) continue;
            // One offset moves all lines together. A flashing line alternates between highlight 0
            // and 1 with blink_phase.
            centred(list, line.text, wrapping_add32(line.y, offset), line.flash ? lit(b.blink_phase) : 0);
        }
    } else if (b.intro_time != 0) {
        centred(list, host.generic_text(20), 228, 0);
    }

    // The caption gives way once the result is recorded or a dialog opens. While it shows, powerup
    // and item names are left out.
    const bool game_over_text = b.game_over && !b.result_recorded && !host.dialog_open();
    if (game_over_text) {
        centred(list, host.generic_text(5), 228, 0);
    } else {
        // The caption index is 6 plus the kind's number, so the powerup captions must keep the
        // order of PowerupKind.
        const uint16_t kind = static_cast<uint16_t>(b.powerup);
        if (b.powerup_time != 0 && host.dialog_answer() == 0) {
            // Timed powerups blink their name through the last three seconds.
            const bool steady =
                b.powerup_time > 3.0f || b.powerup == PowerupKind::OneUp || b.powerup == PowerupKind::Points;
            // OneUp and Points last 1.5 seconds in all, so without their exemption they would
            // blink from the start. A Stop powerup with 2.9 seconds left is drawn highlighted
            // while powerup_flash is on and not at all while it is off.
            if (steady)
                centred(list, host.generic_text(6u + kind), 450, 0);
            else if (b.powerup_flash)
                centred(list, host.generic_text(6u + kind), 450, 1);
        } else if (host.item_popup_open() && host.dialog_answer() == 0) {
            // A negative last_item is raised to 0 first, since casting it directly would give a
            // huge index.
            const size_t i = static_cast<size_t>(std::max<int16_t>(b.last_item, 0));
            if (i < b.item_names.size()) centred(list, b.item_names[i], 450, 0);
        }

        if (b.game == 5 && !b.game_over && b.last_item != -1 && !scene.input_blocked(host)) {
            // Here -1 means no item. Another negative value, such as -2, becomes 65534 and fails
            // the size test.
            const size_t i = static_cast<uint16_t>(b.last_item);
            if (i < b.item_names.size()) centred(list, b.item_names[i], 365, 0);
        }
    }

    if (b.show_lives) list.push_back(HudDrawItem{fmt::format("x {}", b.lives), 320, 13, kHudDepth, 0, HudAlign::Left});

    if (b.show_score) push_score_panel(host, b, 5, list);
    if (b.mode == SceneMode::CollectingBest) push_score_panel(host, b, 20, list);

    const bool rounds = b.mode == SceneMode::Rounds;
    // In Rounds mode area 0 shows the best score for game 1 alone, while other areas show it for
    // each game.
    const bool show_best = rounds ? (b.area != 0 || b.game == 1) : (b.mode == SceneMode::CollectingBest || b.game == 1);
    if (show_best) {
        const AreaProgress& area = area_progress(host.progress(), b.area);
        // The clamp keeps the index inside best_score: a game of -1 reads entry 0.
        const int16_t best = area.best_score[static_cast<size_t>(std::clamp<int16_t>(b.game, 0, kGameCount - 1))];
        right(list, host.generic_text(1), 630, 5, 0);
        right(list, fmt::format("{}", best), 630, 29, b.new_best ? lit(b.blink_phase) : 0);
    }

    if (b.result_recorded && !host.dialog_open()) {
        if (b.game == 1 && !b.first_completion && b.new_best) {
            centred(list, host.generic_text(15), 245, lit(b.blink_phase));
            centred(list, fmt::format("{}", b.score), 274, 0);
        } else if (b.mode == SceneMode::Lives) {
            centred(list, fmt::format("{} x {}", host.generic_text(13), b.lives), 182, 0);
            // Each remaining life is shown as 50 points, so 3 lives give 150.
            centred(list, fmt::format("{}", int32_t{b.lives} * 50), 211, 1);
            centred(list, host.generic_text(b.new_best ? 15 : 13), 245,
                    lit(b.new_best && b.blink_phase && b.collected == 5));
            centred(list, fmt::format("{}", b.score), 274, 1);
            if (b.collected == 5 && b.first_completion && host.game_var(0) != 0)
                centred(list, host.generic_text(23), 308, 0);
        }
    }

    if (b.show_collected) {
        right(list, host.generic_text(line_of(34 + b.area)), 635, 5, 0);
        right(list, fmt::format("{}*5", b.collected), 635, 29, 0);
    }

    if (b.powerup_time != 0 && b.powerup_anim != 0 && b.powerup == PowerupKind::OneUp) {
        // The text starts 25 left of the effect and is kept near the middle: effect_x 400 gives
        // 375, clamped to 350. Since y runs downwards, a larger powerup_anim places it higher.
        const float x = std::clamp(b.effect_x - 25.0f, 290.0f, 350.0f);
        list.push_back(HudDrawItem{b.powerup_text, saturating_cast<int32_t>(x),
                                   saturating_cast<int32_t>(b.effect_y - b.powerup_anim), kFloatDepth, 0,
                                   HudAlign::Left});
    }

    if (b.float_time > 0 && b.float_points != 0)
        list.push_back(HudDrawItem{b.float_text, b.float_x, b.float_y, kFloatDepth, 0, HudAlign::Left});
}

}  // namespace vask
