/*
 * Runs the rowing scene around actors that play the game themselves. Entry picks the player, finds
 * the water and sorts the river objects by depth; the water must be found before the sorting,
 * which leaves it out. Each update copies the player's busy field into the state, where
 * motion_frozen reads it. Hits raise score and streak together, and a win or loss queues a script.
 */
#include "logic/scenes/kfmgb01.hpp"

#include <array>
#include <vector>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"

namespace vask {

namespace {

constexpr uint16_t kPlayerBusyField = 1056;
constexpr int16_t kKfmgb01StartLives = 5;

}  // namespace

RowingGame::RowingGame() : BasicSceneLogic(new_scene_base(1, 2)) {}

void RowingGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    for (const ObjectInfo& info : host.scene_objects()) {
        // The first object with state_one set becomes the player; later ones are ignored.
        if (!info.state_one) continue;
        s_.player_object = info.object;
        break;
    }
    b.has_players = s_.player_object.has_value();

    b.lives = kKfmgb01StartLives;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.streak = 0;
    b.area = 1;
    b.game = 2;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));

    for (const std::string_view bank : {"gear", "kfmgb", "qj", "munchy"}) host.load_sound_bank(bank);
    s_.water = host.find_object("water");

    // Lower objects are drawn in front: depth follows the lower edge.
    for (const ObjectInfo& info : host.scene_objects()) {
        const bool layered =
            info.tag == "2DOB" || info.tag == "KBOT" || (info.tag == "ANIM" && istarts_with(info.name, "ripp"));
        if (!layered || (s_.water && info.object == *s_.water)) continue;
        // With y 100 and height 50 the depth is -(100 + 50 - 10) = -140; a lower edge at 200 gives
        // -190, further in front. Objects without bounds keep their depth.
        if (const std::optional<ObjectRect> r = host.object_bounds(info.object))
            host.set_object_z(info.object, -(r->y + r->height - 10.0f));
    }

    setup_hud_icons(b, host);
    host.play_sound("rowloop", "kfmgb", true);
}

void RowingGame::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    SceneLogic::scroll_by(host, dx, dy);
    if (!s_.water) return;
    // The water is drawn with the view; moving it back keeps it still on screen.
    if (const std::optional<ObjectRect> r = host.object_bounds(*s_.water))
        host.set_object_pos(*s_.water, r->x - static_cast<float>(dx), r->y);
    const ViewOffset view = host.get_view_offset();
    const std::array<float, 2> offset = {static_cast<float>(view.x), static_cast<float>(view.y)};
    host.object_command(*s_.water, "screen_offset", offset);
}

void RowingGame::update(EngineHost& host, float dt_ms)
{
    // Refreshed before the base update, so a motion_frozen query during it sees this frame's
    // value.
    s_.player_busy = s_.player_object && host.get_object_field(*s_.player_object, kPlayerBusyField) != 0;
    scene_base_update(*this, host, dt_ms);
}

bool RowingGame::motion_frozen() const
{
    return s_.player_busy && s_.player_object.has_value();
}

void RowingGame::score_hit(EngineHost&)
{
    SceneBase& b = base_;
    // The streak counts before it grows: the first hit at streak 0 gives 50, the next 75, then
    // 100.
    b.score = add_score(b.score, 50 + 25 * int32_t{b.streak});
    b.streak = saturate_int<int16_t>(int32_t{b.streak} + 1);
}

void RowingGame::on_win(EngineHost& host)
{
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    host.queue_flow_step("script kfmgb01");
}

void RowingGame::on_lose(EngineHost& host)
{
    SceneLogic::on_lose(host);
    host.queue_flow_step("script kfmglose");
}

std::unique_ptr<SceneLogic> new_kfmgb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<RowingGame>();
}

}  // namespace vask
